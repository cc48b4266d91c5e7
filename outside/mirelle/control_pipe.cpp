// The control pipe: the test control reachable from a test process that
// drives a program which loaded the stand-in (Lobby.exe). It opens only when
// MIRELLE_CONTROL_PIPE names a pipe of the form
// \\.\pipe\mirelle_control_<process id>_<use>, and only as the first
// instance of that name; otherwise there is no pipe at all.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "outside/mirelle/control_pipe.h"
#include "outside/mirelle/include/mirelle.h"
#include "outside/mirelle/include/mirelle_test.h"

namespace mirelle {

namespace {

constexpr char kVariable[] = "MIRELLE_CONTROL_PIPE";
constexpr char kPrefix[] = "\\\\.\\pipe\\mirelle_control_";
// Limits a request and the pipe's buffers, and also the length of the pipe name with its
// terminator.
constexpr DWORD kMessageBytes = 256;

// Accepts one to ten digits, the length of the largest 32-bit number, without checking the value.
bool AllDigits(const std::string& text)
{
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Reads one unsigned decimal word from `text` at `at`, skipping blanks.
bool ReadWord(const char*& at, uint32_t* value)
{
    while (*at == ' ')
        ++at;
    // strtoull would skip other white space and accept a sign, so the first character has to be a
    // digit.
    if (*at < '0' || *at > '9')
        return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(at, &end, 10);
    // The length limit also refuses long runs of leading zeros. On failure the value is not
    // written, though the position may already be past the blanks.
    if (end == at || end - at > 10 || v > 0xFFFFFFFFull)
        return false;
    at = end;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool AtEnd(const char* at)
{
    while (*at == ' ')
        ++at;
    return *at == '\0';
}

std::string Reply(uint32_t value)
{
    return "ok " + std::to_string(value);
}

// Serves one client after another for the life of the process and owns the pipe handle. Commands
// run on this thread, one reply for each request.
DWORD WINAPI ServePipe(void* param)
{
    HANDLE pipe = static_cast<HANDLE>(param);
    for (;;) {
        // A client that connected before this call makes it fail with ERROR_PIPE_CONNECTED, which
        // counts as connected. Other failures pause briefly so that the loop does not spin.
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            Sleep(50);
            continue;
        }
        for (;;) {
            // One byte more than is read, so a request of the full 256 bytes still has room for
            // its terminator.
            char request[kMessageBytes + 1] = {};
            DWORD got = 0;
            if (!ReadFile(pipe, request, kMessageBytes, &got, nullptr)) {
                if (GetLastError() != ERROR_MORE_DATA)
                    break;
                // Longer than any command: drain it and refuse.
                char rest[kMessageBytes];
                while (!ReadFile(pipe, rest, sizeof rest, &got, nullptr) &&
                       GetLastError() == ERROR_MORE_DATA) {
                }
                // An empty request matches no command, so the client gets "error" instead of
                // waiting for a reply.
                request[0] = '\0';
            } else {
                request[got] = '\0';
            }
            const std::string answer = RunControlCommand(request);
            DWORD written = 0;
            if (!WriteFile(pipe, answer.data(), static_cast<DWORD>(answer.size()), &written,
                           nullptr))
                break;
        }
        // Needed before the same instance can accept the next client.
        DisconnectNamedPipe(pipe);
    }
}

}  // namespace

bool IsControlPipeName(const std::string& name)
{
    const size_t prefix = sizeof kPrefix - 1;
    if (name.size() <= prefix || name.compare(0, prefix, kPrefix) != 0)
        return false;
    const std::string rest = name.substr(prefix);
    const size_t split = rest.find('_');
    // The split is at the first underscore, so "12_3" passes, while "12_3_4" fails because "3_4"
    // is not all digits.
    return split != std::string::npos && AllDigits(rest.substr(0, split)) &&
        AllDigits(rest.substr(split + 1));
}

std::string RunControlCommand(const char* request)
{
    const char* at = request;
    uint32_t a = 0, b = 0;
    // The prefixes include the blank, so a bare "lose" matches nothing. A command with missing,
    // extra or out-of-range words falls through to the "error" at the end: "lose 7 2" runs, "lose
    // 7 2 x" does not.
    if (std::strncmp(at, "lose ", 5) == 0) {
        at += 5;
        if (ReadWord(at, &a) && ReadWord(at, &b) && AtEnd(at))
            return Reply(MRLT_LoseRoom(a, b));
    } else if (std::strncmp(at, "step ", 5) == 0) {
        at += 5;
        if (ReadWord(at, &a) && AtEnd(at) && a > 0 && a <= 1000)
            return Reply(MRLT_StepWorld(a));
    } else if (std::strcmp(at, "violations") == 0) {
        return Reply(MRLT_GetViolations());
    } else if (std::strncmp(at, "activity ", 9) == 0) {
        at += 9;
        if (ReadWord(at, &a) && AtEnd(at) && a <= 1)
            return Reply(MRLT_SetWorldActivity(a));
    } else if (std::strncmp(at, "game ", 5) == 0) {
        at += 5;
        if (!ReadWord(at, &a))
            return "error";
        while (*at == ' ')
            ++at;
        // The rest must match exactly, so a blank after "start" is refused.
        const bool start = std::strcmp(at, "start") == 0;
        if (!start && std::strcmp(at, "end") != 0)
            return "error";
        uint32_t steps = 0;
        const uint32_t r = MRLT_StepUserTable(a, start ? 1 : 0, &steps);
        if (r == MRL_E_BAD_ARGUMENT)
            return "none";
        // A zero result gives "ok" and other codes "later", both followed by the steps.
        return (r == 0 ? "ok " : "later ") + std::to_string(steps);
    }
    return "error";
}

void StartControlPipeIfNamed()
{
    static std::once_flag once;
    // The variable is read on the first call alone; setting it later has no effect.
    std::call_once(once, [] {
        char name[kMessageBytes] = {};
        const DWORD length = GetEnvironmentVariableA(kVariable, name, sizeof name);
        // The length is 0 when the variable is absent, and at least the buffer size when the value
        // does not fit.
        if (length == 0 || length >= sizeof name || !IsControlPipeName(name))
            return;
        // The first instance only: a pipe of that name made by anyone else
        // means the name is not this use's, and nothing is opened.
        HANDLE pipe = CreateNamedPipeA(
            name, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
            kMessageBytes, kMessageBytes, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE)
            return;
        // The thread takes over the pipe handle; it is closed here only if there is no thread.
        HANDLE thread = CreateThread(nullptr, 0, ServePipe, pipe, 0, nullptr);
        if (thread)
            CloseHandle(thread);
        else
            CloseHandle(pipe);
    });
}

}  // namespace mirelle
