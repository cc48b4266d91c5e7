// Makes one call into the stand-in (which opens its control pipe if the
// environment asks for it), then tries the pipe named on the command line.
// Exit code: 0 the pipe is this process's and answers "violations" with
// "ok 0"; 1 no such pipe; 2 another process serves that name; 3 a wrong
// reply; 4 bad arguments.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "outside/mirelle/include/mirelle.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 4;
    MRL_ExitRoom(0, 1000, nullptr, nullptr);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 100 && pipe == INVALID_HANDLE_VALUE; ++tries) {
        pipe = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
        if (pipe == INVALID_HANDLE_VALUE && GetLastError() != ERROR_PIPE_BUSY)
            return 1;
        if (pipe == INVALID_HANDLE_VALUE)
            Sleep(50);
    }
    if (pipe == INVALID_HANDLE_VALUE)
        return 1;
    ULONG server = 0;
    if (!GetNamedPipeServerProcessId(pipe, &server) || server != GetCurrentProcessId()) {
        CloseHandle(pipe);
        return 2;
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    char request[] = "violations";
    char reply[64] = {};
    DWORD got = 0;
    const bool ok = SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) &&
        TransactNamedPipe(pipe, request, sizeof request - 1, reply, sizeof reply - 1, &got,
                          nullptr) &&
        std::strcmp(reply, "ok 0") == 0;
    CloseHandle(pipe);
    return ok ? 0 : 3;
}
