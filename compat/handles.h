// Owning handles and the in-process lock, header-only so that every module
// (Trapwell too) uses the same ones. Owning types close what they hold when
// they go; they move but never copy. Non-owning code passes the raw value.
#pragma once

#include "compat/compat.h"

// Traits: Type, None() (the empty value), Valid(h), Close(h).
template <typename Traits>
class CUniqueHandle {
public:
    using Type = typename Traits::Type;

    CUniqueHandle() = default;
    explicit CUniqueHandle(Type handle) : m_handle(handle) { }
    ~CUniqueHandle() { Reset(); }
    CUniqueHandle(const CUniqueHandle&) = delete;
    CUniqueHandle& operator=(const CUniqueHandle&) = delete;
    CUniqueHandle(CUniqueHandle&& other) noexcept : m_handle(other.Release()) { }
    CUniqueHandle& operator=(CUniqueHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    Type Get() const { return m_handle; }
    bool Valid() const { return Traits::Valid(m_handle); }
    explicit operator bool() const { return Valid(); }

    // Gives the handle up without closing it.
    Type Release()
    {
        Type handle = m_handle;
        m_handle = Traits::None();
        return handle;
    }

    // Closes what is held and takes the new handle.
    void Reset(Type handle = Traits::None())
    {
        if (Traits::Valid(m_handle))
            Traits::Close(m_handle);
        m_handle = handle;
    }

private:
    Type m_handle = Traits::None();
};

// Kernel objects: null and INVALID_HANDLE_VALUE both mean "none".
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type None() { return nullptr; }
    static bool Valid(Type h) { return h && h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) { CloseHandle(h); }
};
using COwnedHandle = CUniqueHandle<KernelHandleTraits>;

// A loaded library.
struct ModuleTraits {
    using Type = HMODULE;
    static Type None() { return nullptr; }
    static bool Valid(Type h) { return h != nullptr; }
    static void Close(Type h) { FreeLibrary(h); }
};
using COwnedModule = CUniqueHandle<ModuleTraits>;

// A mapped view of a file mapping.
struct MapViewTraits {
    using Type = void*;
    static Type None() { return nullptr; }
    static bool Valid(Type h) { return h != nullptr; }
    static void Close(Type h) { UnmapViewOfFile(h); }
};
using COwnedMapView = CUniqueHandle<MapViewTraits>;

// The in-process lock: a critical section. Held only through CLockHold.
class CLock {
public:
    CLock() { InitializeCriticalSection(&m_section); }
    ~CLock() { DeleteCriticalSection(&m_section); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void Enter() { EnterCriticalSection(&m_section); }
    void Leave() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

// Holds a lock for its scope.
class CLockHold {
public:
    explicit CLockHold(CLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CLockHold() { m_lock.Leave(); }
    CLockHold(const CLockHold&) = delete;
    CLockHold& operator=(const CLockHold&) = delete;

private:
    CLock& m_lock;
};
