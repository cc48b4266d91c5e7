// What the lobby session's source files share: the time limit of its
// platform calls, the conversions of wait parameters and the small helpers
// of the request methods. Only the files of core/lobby include this.
#pragma once

#include "core/lobby/lobby_core.h"

#include <winsock2.h>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/bounded_text.h"
#include "core/base/no_memory.h"
#include "core/base/program_folder.h"
#include "core/base/result_codes.h"
#include "core/platform/host_address.h"

namespace lobby_impl {

constexpr int32_t kTimeLimit = 15000;

inline uint32_t Word(HWND window)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
}

inline uint32_t Word(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

inline HWND WindowOf(uint32_t parameter)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(parameter));
}

template <class T>
inline T* PointerOf(uint32_t word)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

// A request method given no record to fill or send: a caller's mistake.
// Nothing is asked of the platform.
inline uint32_t MissingRecord()
{
    assert(!"request record missing");
    return LR_CANCELLED;
}

// Entry hosts whose address words point to host texts, as library entries.
inline void ResolveHosts(const HOST_PORT* hosts, uint32_t count, std::vector<HOST_PORT>* out)
{
    out->resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const char* text = PointerOf<const char>(hosts[i].address);
        (*out)[i].address = text ? ResolveHostAddress(text) : INADDR_NONE;
        (*out)[i].port = hosts[i].port;
    }
}

// A random start index below `count` (0 for an empty list).
inline int32_t RandomStart(uint32_t count)
{
    return count == 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(rand()) % count);
}

inline const MRL_PROXY* LibraryProxy(const PROXY_INFO* proxy, LIB_PROXY* storage)
{
    if (!proxy || !ProxyToLibrary(*proxy, storage))
        return nullptr;
    return reinterpret_cast<const MRL_PROXY*>(storage);
}

// Entries of a list query as the library counted them, bounded by the
// 128-entry array it filled.
inline uint32_t ReturnedServers(int32_t count)
{
    if (count <= 0)
        return 0;
    return static_cast<uint32_t>(count) > kMaxLoginServers ? kMaxLoginServers
                                                           : static_cast<uint32_t>(count);
}

// Guarded requests: LR_BUSY when another runs, busy held for the call. An
// unguarded one neither looks at busy nor holds it.
class BusyScope {
public:
    explicit BusyScope(uint32_t& busy, bool guarded = true)
        : m_busy(busy), m_guarded(guarded), m_taken(!guarded || busy == 0)
    {
        if (m_guarded && m_taken)
            m_busy = 1;
    }
    ~BusyScope()
    {
        if (m_guarded && m_taken)
            m_busy = 0;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    bool Taken() const { return m_taken; }

private:
    uint32_t& m_busy;
    bool m_guarded;
    bool m_taken;
};

inline CORE_ARGS Args(HWND window)
{
    CORE_ARGS a;
    memset(&a, 0, sizeof a);
    a.window = window;
    return a;
}

inline ENUM_REQUEST EnumRequest(HWND askWindow, uint32_t kind, uint32_t id, void* output)
{
    ENUM_REQUEST e;
    memset(&e, 0, sizeof e);
    e.askWindow = askWindow;
    e.kind = kind;
    e.id = id;
    e.output = output;
    return e;
}

}  // namespace lobby_impl
