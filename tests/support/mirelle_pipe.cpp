/*
 * Opens the pipe as a client, retrying until the deadline, then trades one request for one reply
 * and closes the handle, so each call is a connection of its own.
 */
#include "tests/support/mirelle_pipe.h"

#include "tests/support/unique_name.h"

namespace testsupport {

const char* const kMirellePipeVariable = "MIRELLE_CONTROL_PIPE";

std::string NewMirellePipeName()
{
    return UniqueName("\\\\.\\pipe\\mirelle_control");
}

std::string AskMirelle(const std::string& name, const std::string& request, DWORD limitMs)
{
    const DWORD start = GetTickCount();
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (;;) {
        pipe = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            break;
        if (GetTickCount() - start >= limitMs)
            return "";
        // WaitNamedPipeA returns at once when the pipe does not exist, so only a busy one is
        // waited for this way; otherwise the loop would spin.
        if (GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeA(name.c_str(), 100);
        else
            Sleep(50);
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    char reply[256] = {};
    DWORD got = 0;
    std::string answer;
    // A client handle starts in byte mode, and TransactNamedPipe needs message mode. A reply
    // longer than 255 bytes fails the call and leaves the answer empty.
    if (SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) &&
        TransactNamedPipe(pipe, const_cast<char*>(request.data()),
                          static_cast<DWORD>(request.size()), reply, sizeof reply - 1, &got,
                          nullptr))
        answer.assign(reply, got);
    CloseHandle(pipe);
    return answer;
}

}  // namespace testsupport
