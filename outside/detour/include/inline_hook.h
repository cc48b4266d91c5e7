// An inline hook of one function in this process: the entry's first whole
// instructions are replaced by a jump to a replacement, and a trampoline runs
// the saved instructions and then the rest of the original function.
//
// Only entries made of a small set of position-independent instructions are
// patched; anything else is refused, so that code we do not understand is
// never overwritten.
#pragma once

#include <windows.h>

#include <cstddef>

enum HookResult {
    HOOK_OK = 0,
    HOOK_BAD_ARGUMENT,    // no function or no replacement
    HOOK_ALREADY_ACTIVE,  // this object holds a hook already
    HOOK_UNKNOWN_ENTRY,   // the entry's instructions are not recognised
    HOOK_NO_MEMORY,       // no executable memory for the trampoline
    HOOK_PROTECT_FAILED,  // the code page could not be made writable
    HOOK_NOT_ACTIVE,      // Remove without a hook
    HOOK_ENTRY_CHANGED,   // the entry no longer holds our jump; left alone
};

// Length of the whole recognised instructions at code that cover at least
// `needed` bytes; 0 when an instruction on the way is not recognised.
size_t HookPrologueLength(const BYTE* code, size_t needed);

// Follows import thunks (jmp [address]) and forwarding stubs to the function
// that really runs; answers the address unchanged when it is neither.
void* HookResolveEntry(void* function);

class CInlineHook {
public:
    CInlineHook() = default;
    ~CInlineHook() = default;  // a live hook stays: the process may still call it
    CInlineHook(const CInlineHook&) = delete;
    CInlineHook& operator=(const CInlineHook&) = delete;

    // Patches the real entry of `function` (after HookResolveEntry).
    HookResult Install(void* function, void* replacement);
    // Puts the saved bytes back and frees the trampoline.
    HookResult Remove();

    bool IsActive() const { return m_target != nullptr; }
    BYTE* Target() const { return m_target; }
    // Calls the original function; valid while the hook is active.
    void* Trampoline() const { return m_trampoline; }

private:
    static const size_t kJumpSize = 5;
    static const size_t kMaxSaved = 16;

    BYTE* m_target = nullptr;
    BYTE* m_replacement = nullptr;
    BYTE* m_trampoline = nullptr;
    BYTE m_saved[kMaxSaved] = {};
    size_t m_savedSize = 0;
};
