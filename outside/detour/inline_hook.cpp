#include "outside/detour/include/inline_hook.h"

#include <cstring>

namespace {

const BYTE kJmpRel32 = 0xE9;
const BYTE kNop = 0x90;

// Length of one recognised instruction at code, 0 when not recognised.
// Every instruction here is position-independent, so it runs unchanged from
// the trampoline.
size_t InstructionLength(const BYTE* code)
{
    switch (code[0]) {
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:  // push reg
    case 0x55:
    case 0x56:
    case 0x57:
    case 0x90:  // nop
        return 1;
    case 0x6A:  // push imm8
        return 2;
    case 0x68:  // push imm32
        return 5;
    case 0x8B:
    case 0x89:
        if (code[1] == 0xFF || code[1] == 0xEC || code[1] == 0xE5)
            return 2;  // mov edi,edi / mov ebp,esp
        if ((code[1] & 0xC7) == 0x45)
            return 3;  // mov reg,[ebp+disp8] and back
        if ((code[1] & 0xC7) == 0x44 && code[2] == 0x24)
            return 4;  // mov reg,[esp+disp8] and back
        return 0;
    case 0x83: return code[1] == 0xEC ? 3 : 0;  // sub esp,imm8
    case 0x81: return code[1] == 0xEC ? 6 : 0;  // sub esp,imm32
    default: return 0;
    }
}

// A jmp [address] through an import table.
bool IsIndirectJump(const BYTE* code)
{
    return code[0] == 0xFF && code[1] == 0x25;
}

BYTE* IndirectJumpTarget(const BYTE* code)
{
    BYTE** slot;
    std::memcpy(&slot, code + 2, sizeof slot);
    return *slot;
}

BYTE* RelativeJumpTarget(const BYTE* code)
{
    LONG rel;
    std::memcpy(&rel, code + 1, sizeof rel);
    return const_cast<BYTE*>(code) + 5 + rel;
}

// Writes to `at` a jump that will run at address `runsAt`.
void WriteJump(BYTE* at, const BYTE* runsAt, const void* to)
{
    const LONG rel = static_cast<LONG>(reinterpret_cast<const BYTE*>(to) - (runsAt + 5));
    at[0] = kJmpRel32;
    std::memcpy(at + 1, &rel, sizeof rel);
}

// Copies bytes into code of this process.
bool PatchCode(BYTE* at, const BYTE* bytes, size_t size)
{
    DWORD oldProtect = 0;
    if (!VirtualProtect(at, size, PAGE_EXECUTE_READWRITE, &oldProtect))
        return false;
    std::memcpy(at, bytes, size);
    DWORD ignored = 0;
    VirtualProtect(at, size, oldProtect, &ignored);
    FlushInstructionCache(GetCurrentProcess(), at, size);
    return true;
}

}  // namespace

size_t HookPrologueLength(const BYTE* code, size_t needed)
{
    size_t total = 0;
    while (total < needed) {
        const size_t length = InstructionLength(code + total);
        if (length == 0)
            return 0;
        total += length;
    }
    return total;
}

void* HookResolveEntry(void* function)
{
    BYTE* code = static_cast<BYTE*>(function);
    for (int hops = 0; code && hops < 4; ++hops) {
        if (IsIndirectJump(code)) {
            code = IndirectJumpTarget(code);
            continue;
        }
        // mov edi,edi; push ebp; mov ebp,esp; pop ebp; then a jump: a stub
        // that only forwards to the function that does the work.
        static const BYTE kForwardStub[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D};
        if (std::memcmp(code, kForwardStub, sizeof kForwardStub) == 0) {
            const BYTE* jump = code + sizeof kForwardStub;
            if (IsIndirectJump(jump)) {
                code = IndirectJumpTarget(jump);
                continue;
            }
            if (jump[0] == kJmpRel32) {
                code = RelativeJumpTarget(jump);
                continue;
            }
        }
        break;
    }
    return code;
}

HookResult CInlineHook::Install(void* function, void* replacement)
{
    if (!function || !replacement)
        return HOOK_BAD_ARGUMENT;
    if (m_target)
        return HOOK_ALREADY_ACTIVE;

    BYTE* target = static_cast<BYTE*>(HookResolveEntry(function));
    const size_t saved = HookPrologueLength(target, kJumpSize);
    if (saved == 0 || saved > kMaxSaved)
        return HOOK_UNKNOWN_ENTRY;

    BYTE* trampoline = static_cast<BYTE*>(VirtualAlloc(
        nullptr, kMaxSaved + kJumpSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (!trampoline)
        return HOOK_NO_MEMORY;
    std::memcpy(trampoline, target, saved);
    WriteJump(trampoline + saved, trampoline + saved, target + saved);
    DWORD ignored = 0;
    VirtualProtect(trampoline, kMaxSaved + kJumpSize, PAGE_EXECUTE_READ, &ignored);
    FlushInstructionCache(GetCurrentProcess(), trampoline, kMaxSaved + kJumpSize);

    BYTE patch[kMaxSaved];
    WriteJump(patch, target, replacement);
    std::memset(patch + kJumpSize, kNop, saved - kJumpSize);
    std::memcpy(m_saved, target, saved);
    if (!PatchCode(target, patch, saved)) {
        VirtualFree(trampoline, 0, MEM_RELEASE);
        return HOOK_PROTECT_FAILED;
    }
    m_target = target;
    m_replacement = static_cast<BYTE*>(replacement);
    m_trampoline = trampoline;
    m_savedSize = saved;
    return HOOK_OK;
}

HookResult CInlineHook::Remove()
{
    if (!m_target)
        return HOOK_NOT_ACTIVE;
    // Someone patched the entry over ours: putting our bytes back would cut
    // their jump in half, so the entry stays as it is.
    if (m_target[0] != kJmpRel32 || RelativeJumpTarget(m_target) != m_replacement)
        return HOOK_ENTRY_CHANGED;
    if (!PatchCode(m_target, m_saved, m_savedSize))
        return HOOK_PROTECT_FAILED;
    VirtualFree(m_trampoline, 0, MEM_RELEASE);
    m_target = nullptr;
    m_replacement = nullptr;
    m_trampoline = nullptr;
    m_savedSize = 0;
    return HOOK_OK;
}
