#include "outside/detour/include/inline_hook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(HookPrologueLength, RecognisedAndRefusedEntries)
{
    struct Case {
        std::vector<BYTE> code;
        size_t length;
    };
    const Case cases[] = {
        {{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10}, 5},  // hot-patch prologue
        {{0x55, 0x89, 0xE5, 0x57, 0x56, 0x53}, 5},  // push ebp; mov ebp,esp; push edi, esi
        {{0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x20}, 6},  // ... sub esp,20h: whole instruction
        {{0x6A, 0x10, 0x68, 1, 2, 3, 4}, 7},        // push imm8; push imm32
        {{0x8B, 0x44, 0x24, 0x04, 0x56}, 5},        // mov eax,[esp+4]; push esi
        {{0xE9, 0, 0, 0, 0}, 0},                    // a jump: position-dependent
        {{0x55, 0xE8, 0, 0, 0, 0}, 0},              // a call after push ebp
        {{0x55, 0xEB, 0xF9, 0x90, 0x90}, 0},        // short jump
        {{0xB8, 0x2A, 0, 0, 0}, 0},                 // mov eax,imm32: not in the set
        {{0x8B, 0xFF, 0xC3, 0x90, 0x90}, 0},        // ret within the bytes
    };
    for (const Case& c : cases) {
        std::vector<BYTE> code = c.code;
        code.resize(16, 0xCC);
        EXPECT_EQ(c.length, HookPrologueLength(code.data(), 5)) << "first byte " << int(c.code[0]);
    }
}

// Functions assembled into executable memory, so that their entries are
// known bytes.
class CodePage {
public:
    CodePage()
    {
        m_page = static_cast<BYTE*>(
            VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    }
    ~CodePage() { VirtualFree(m_page, 0, MEM_RELEASE); }
    BYTE* Put(size_t offset, const std::vector<BYTE>& bytes)
    {
        std::memcpy(m_page + offset, bytes.data(), bytes.size());
        return m_page + offset;
    }

private:
    BYTE* m_page;
};

typedef int(WINAPI* IntFunction)(int);

// mov edi,edi; push ebp; mov ebp,esp; mov eax,[ebp+8]; add eax,eax; pop ebp; ret 4
const std::vector<BYTE> kDoubleIt = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x8B, 0x45,
                                     0x08, 0x01, 0xC0, 0x5D, 0xC2, 0x04, 0x00};

CInlineHook* g_hook = nullptr;

int WINAPI AddHundredToOriginal(int value)
{
    return reinterpret_cast<IntFunction>(g_hook->Trampoline())(value) + 100;
}

TEST(InlineHook, RedirectsRunsTheOriginalAndRestores)
{
    CodePage page;
    BYTE* function = page.Put(0, kDoubleIt);
    const IntFunction call = reinterpret_cast<IntFunction>(function);
    ASSERT_EQ(42, call(21));

    CInlineHook hook;
    g_hook = &hook;
    ASSERT_EQ(HOOK_OK, hook.Install(function, reinterpret_cast<void*>(AddHundredToOriginal)));
    EXPECT_EQ(function, hook.Target());
    EXPECT_EQ(0xE9, function[0]);
    EXPECT_EQ(142, call(21));
    EXPECT_EQ(HOOK_ALREADY_ACTIVE,
              hook.Install(function, reinterpret_cast<void*>(AddHundredToOriginal)));

    ASSERT_EQ(HOOK_OK, hook.Remove());
    EXPECT_EQ(0, std::memcmp(function, kDoubleIt.data(), kDoubleIt.size()));
    EXPECT_EQ(42, call(21));
    EXPECT_EQ(HOOK_NOT_ACTIVE, hook.Remove());
    g_hook = nullptr;
}

TEST(InlineHook, PatchesTheFunctionBehindAnImportThunk)
{
    CodePage page;
    BYTE* function = page.Put(64, kDoubleIt);
    // jmp [slot], the slot holding the function's address.
    BYTE** slot = reinterpret_cast<BYTE**>(page.Put(32, std::vector<BYTE>(4)));
    *slot = function;
    std::vector<BYTE> thunk = {0xFF, 0x25, 0, 0, 0, 0};
    std::memcpy(&thunk[2], &slot, 4);
    BYTE* entry = page.Put(0, thunk);

    CInlineHook hook;
    g_hook = &hook;
    ASSERT_EQ(HOOK_OK, hook.Install(entry, reinterpret_cast<void*>(AddHundredToOriginal)));
    EXPECT_EQ(function, hook.Target());
    EXPECT_EQ(0xFF, entry[0]);  // the thunk itself is untouched
    EXPECT_EQ(142, reinterpret_cast<IntFunction>(entry)(21));
    ASSERT_EQ(HOOK_OK, hook.Remove());
    EXPECT_EQ(42, reinterpret_cast<IntFunction>(entry)(21));
    g_hook = nullptr;
}

TEST(InlineHook, RefusesAnUnknownEntryAndLeavesItAlone)
{
    CodePage page;
    // mov eax,42; ret 4: mov eax,imm32 is not one of the known instructions.
    const std::vector<BYTE> code = {0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC2, 0x04, 0x00};
    BYTE* function = page.Put(0, code);
    CInlineHook hook;
    EXPECT_EQ(HOOK_UNKNOWN_ENTRY,
              hook.Install(function, reinterpret_cast<void*>(AddHundredToOriginal)));
    EXPECT_FALSE(hook.IsActive());
    EXPECT_EQ(0, std::memcmp(function, code.data(), code.size()));
    EXPECT_EQ(HOOK_BAD_ARGUMENT,
              hook.Install(nullptr, reinterpret_cast<void*>(AddHundredToOriginal)));
}

TEST(InlineHook, LeavesAnEntryThatWasPatchedOverOurs)
{
    CodePage page;
    BYTE* function = page.Put(0, kDoubleIt);
    CInlineHook hook;
    g_hook = &hook;
    ASSERT_EQ(HOOK_OK, hook.Install(function, reinterpret_cast<void*>(AddHundredToOriginal)));
    // Another hook jumps elsewhere now.
    const std::vector<BYTE> other = {0xE9, 0x10, 0x00, 0x00, 0x00};
    page.Put(0, other);
    EXPECT_EQ(HOOK_ENTRY_CHANGED, hook.Remove());
    EXPECT_EQ(0, std::memcmp(function, other.data(), other.size()));
    g_hook = nullptr;
}

}  // namespace
