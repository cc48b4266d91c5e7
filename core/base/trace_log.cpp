#include "core/base/trace_log.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The number of bytes of `s` that fit in `capacity` bytes without cutting a
// double-byte character of the ANSI code page.
size_t FittingLength(const char* s, size_t capacity)
{
    size_t n = 0;
    while (s[n] != '\0') {
        const bool lead = IsDBCSLeadByte(static_cast<BYTE>(s[n])) && s[n + 1] != '\0';
        const size_t width = lead ? 2 : 1;
        if (n + width > capacity)
            break;
        n += width;
    }
    return n;
}

// Copies `src` into `dst` of `size` bytes, cut to fit, zero-terminated.
void CopyBounded(char* dst, size_t size, const char* src)
{
    const size_t n = FittingLength(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// The folder followed by exactly one path separator. The last character is
// looked at as a character: the second byte of a double-byte character may
// be 0x5C, which is not a backslash.
std::string FolderPrefix(const char* folder)
{
    std::string prefix = folder != nullptr ? folder : "";
    bool endsWithSeparator = false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = prefix[i];
        endsWithSeparator = c == '\\' || c == '/';
        if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < prefix.size())
            ++i;
    }
    if (!prefix.empty() && !endsWithSeparator)
        prefix += '\\';
    return prefix;
}

void Configure(CTraceLog& log, const std::string& logFile, const std::string& settingsFile)
{
    log.SetPath(logFile.c_str());
    log.SetLevel(GetPrivateProfileIntA("trace", "level", 1, settingsFile.c_str()));
}

}  // namespace

CTraceLog g_appTrace;
CTraceLog g_coreTrace;

CTraceLog::CTraceLog() : m_level(6)
{
    m_path[0] = '\0';
}

void CTraceLog::SetPath(const char* path)
{
    CLockHold hold(m_lock);
    CopyBounded(m_path, sizeof m_path, path != nullptr ? path : "");
}

void CTraceLog::SetLevel(uint32_t level)
{
    m_level.store(level, std::memory_order_relaxed);
}

uint32_t CTraceLog::GetLevel() const
{
    return m_level.load(std::memory_order_relaxed);
}

void CTraceLog::GetPath(char* out, size_t size) const
{
    if (out == nullptr || size == 0)
        return;
    CLockHold hold(m_lock);
    CopyBounded(out, size, m_path);
}

void ConfigureAppTrace(const char* programFolder)
{
    const std::string folder = FolderPrefix(programFolder);
    Configure(g_appTrace, folder + "Lobby_Trace.txt", folder + "lobbytrace.cfg");
}

void ConfigureCoreTrace(const char* programFolder)
{
    const std::string folder = FolderPrefix(programFolder);
    char pid[32];
    std::snprintf(pid, sizeof pid, "PID%u_", static_cast<unsigned>(GetCurrentProcessId()));
    Configure(g_coreTrace, folder + pid + "QZ_Trace.txt", folder + "QZ_Trace.cfg");
}
