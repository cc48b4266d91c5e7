#include "core/base/instance_guard.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

const char kBlockPrefix[] = "__SA_FM_";
const char kLockPrefix[] = "__SA_OBJ_";
constexpr size_t kMaxObjectName = 255;

// The cross-process lock, held from construction to destruction. The event
// is created (or opened, when another instance is inside an access) for this
// one access and closed afterwards.
class CGuardLock {
public:
    explicit CGuardLock(const char* name) : m_event(CreateEventA(nullptr, FALSE, TRUE, name))
    {
        m_held = m_event.Valid() && WaitForSingleObject(m_event.Get(), INFINITE) == WAIT_OBJECT_0;
    }
    ~CGuardLock()
    {
        if (m_held)
            SetEvent(m_event.Get());
    }
    CGuardLock(const CGuardLock&) = delete;
    CGuardLock& operator=(const CGuardLock&) = delete;

    bool Held() const { return m_held; }

private:
    COwnedHandle m_event;
    bool m_held = false;
};

// A mapped view of the whole block, unmapped when it goes.
COwnedMapView MapBlock(HANDLE mapping)
{
    return COwnedMapView(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0,
                                       CSingleInstanceGuard::kBlockSize));
}

}  // namespace

uint32_t CSingleInstanceGuard::Create(const char* name)
{
    Close();
    if (!name)
        return SIG_NO_BLOCK;
    const size_t length = std::strlen(name);
    if (length + std::strlen(kBlockPrefix) >= kMaxObjectName ||
        length + std::strlen(kLockPrefix) >= kMaxObjectName)
        return SIG_NO_BLOCK;

    char blockName[kMaxObjectName + 1];
    std::snprintf(blockName, sizeof blockName, "%s%s", kBlockPrefix, name);

    bool existed = true;
    COwnedHandle mapping(OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, blockName));
    if (!mapping.Valid()) {
        HANDLE created = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            kBlockSize, blockName);
        // Two instances starting at once: the system tells the later one.
        existed = GetLastError() == ERROR_ALREADY_EXISTS;
        mapping.Reset(created);
        if (!mapping.Valid())
            return SIG_SYSTEM_FAILURE;
    }

    m_mapping = std::move(mapping);
    std::snprintf(m_lockName, sizeof m_lockName, "%s%s", kLockPrefix, name);
    return existed ? SIG_ALREADY_EXISTS : SIG_OK;
}

uint32_t CSingleInstanceGuard::StoreWindow(HWND window)
{
    if (!m_mapping.Valid())
        return SIG_NO_BLOCK;
    CGuardLock lock(m_lockName);
    if (!lock.Held())
        return SIG_SYSTEM_FAILURE;
    const COwnedMapView view = MapBlock(m_mapping.Get());
    if (!view.Valid())
        return SIG_SYSTEM_FAILURE;
    const uint32_t value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    std::memcpy(view.Get(), &value, sizeof value);
    return SIG_OK;
}

uint32_t CSingleInstanceGuard::ActivateOther()
{
    if (!m_mapping.Valid())
        return SIG_NO_BLOCK;
    uint32_t result = SIG_OK;
    uint32_t value = 0;
    {
        CGuardLock lock(m_lockName);
        if (!lock.Held())
            return SIG_SYSTEM_FAILURE;
        const COwnedMapView view = MapBlock(m_mapping.Get());
        if (view.Valid())
            std::memcpy(&value, view.Get(), sizeof value);
        else
            result = SIG_SYSTEM_FAILURE;
    }

    // The window is brought forward outside the lock: showing a window of
    // another process waits for that process, which may itself be waiting
    // for the lock.
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
    if (window && IsWindow(window)) {
        ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
        SetForegroundWindow(window);
    }
    return result;
}

uint32_t CSingleInstanceGuard::Close()
{
    if (!m_mapping.Valid())
        return SIG_NO_BLOCK;
    m_mapping.Reset();
    m_lockName[0] = '\0';
    return SIG_OK;
}
