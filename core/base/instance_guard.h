// Keeps the lobby to one instance per session: a small named shared block
// holds the owner's main window, guarded across processes by a named
// auto-reset event used as a lock.
#pragma once

#include "compat/handles.h"

#include <cstdint>

// Results of the guard's operations.
enum : uint32_t {
    SIG_OK = 0,              // done; for Create: this instance is the first
    SIG_SYSTEM_FAILURE = 1,  // a system call failed
    SIG_ALREADY_EXISTS = 2,  // Create: another instance holds the block
    SIG_NO_BLOCK = 4,        // Create: the name is too long; others: no block held
};

// Shared block: "__SA_FM_" + name, 256 bytes backed by the page file; bytes
// 0-3 hold the owner's main window (0 until stored), the rest stays zero.
// Lock: the event "__SA_OBJ_" + name, auto-reset, created signalled and
// opened anew for each access, so it exists only while an access runs.
class CSingleInstanceGuard {
public:
    static constexpr uint32_t kBlockSize = 256;

    CSingleInstanceGuard() = default;
    ~CSingleInstanceGuard() { Close(); }
    CSingleInstanceGuard(const CSingleInstanceGuard&) = delete;
    CSingleInstanceGuard& operator=(const CSingleInstanceGuard&) = delete;

    // Claims or finds the block: 0 first instance, 2 another one runs,
    // 1 a system call failed, 4 the name is too long (246 characters or more).
    uint32_t Create(const char* name);

    // Writes the window into the block under the lock.
    uint32_t StoreWindow(HWND window);

    // Reads the stored window under the lock and brings it forward: restored
    // when minimised, else shown, then made the foreground window. A stored 0
    // or a window that is gone is left alone; the result is still 0.
    uint32_t ActivateOther();

    // Lets the block go; it disappears with the last instance's handle.
    uint32_t Close();

private:
    COwnedHandle m_mapping;
    char m_lockName[256] = {};
};
