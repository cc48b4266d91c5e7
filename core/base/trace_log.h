// Trace objects: where a trace log would go and how verbose it would be.
// Nothing writes lines through them; a writer would read the path with
// GetPath, under the same lock that SetPath takes.
#pragma once

#include "compat/handles.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class CTraceLog {
public:
    enum : size_t { kPathSize = 260 };  // a path of up to 259 bytes

    CTraceLog();
    CTraceLog(const CTraceLog&) = delete;
    CTraceLog& operator=(const CTraceLog&) = delete;

    // Copies the path; one longer than 259 bytes is cut before the first
    // character that does not fit (never inside a double-byte character).
    // A null path empties it.
    void SetPath(const char* path);
    void SetLevel(uint32_t level);

    uint32_t GetLevel() const;
    // Copies the path into `out` (cut to fit like SetPath, always
    // zero-terminated when size > 0).
    void GetPath(char* out, size_t size) const;

private:
    std::atomic<uint32_t> m_level;  // set on the UI thread
    char m_path[kPathSize];         // guarded by m_lock
    mutable CLock m_lock;
};

// The user interface's and the platform session core's trace objects.
extern CTraceLog g_appTrace;
extern CTraceLog g_coreTrace;

// Configure the objects from the program folder (with or without its
// trailing backslash): g_appTrace gets folder + "Lobby_Trace.txt" and the
// level of "lobbytrace.cfg"; g_coreTrace gets folder + "PID<process id>_"
// + "QZ_Trace.txt" and the level of "QZ_Trace.cfg". The level is key
// "level" of section [trace], 1 when the file or the key is missing.
void ConfigureAppTrace(const char* programFolder);
void ConfigureCoreTrace(const char* programFolder);
