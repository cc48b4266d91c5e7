// A program that installs the crash recorder and then faults, for the tests
// in trapwell_test.cpp. Usage: crash_child <mode> <flags> <reporter>
//   lobby      configured as the lobby does (flags and reporter only)
//   filled     also a reporter version, port, user name and password
//   intercept  another component then sets its own filter, through kernel32
//              and through kernelbase's own entry
//   restore    RestoreSEH, then a filter of our own that must run
//   previous   a filter of our own before EnableSEH (with a missing reporter
//              it must run after the dumps)
// The child's own filters end it with codes 42-45 so the test can tell which
// one ran.
#include "crashrec/trapwell.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

const UINT_PTR kFaultAddress = 0x24;

LONG WINAPI PreviousFilter(EXCEPTION_POINTERS*)
{
    TerminateProcess(GetCurrentProcess(), 42);
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG WINAPI ForeignFilter(EXCEPTION_POINTERS*)
{
    TerminateProcess(GetCurrentProcess(), 43);
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG WINAPI ForeignFilterViaKernelBase(EXCEPTION_POINTERS*)
{
    TerminateProcess(GetCurrentProcess(), 44);
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG WINAPI FilterAfterRestore(EXCEPTION_POINTERS*)
{
    TerminateProcess(GetCurrentProcess(), 45);
    return EXCEPTION_EXECUTE_HANDLER;
}

void Fault()
{
    // Through a volatile pointer, so the compiler neither sees nor drops the
    // write to a fixed address.
    volatile int* volatile target = reinterpret_cast<int*>(kFaultAddress);
    *target = 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const char* mode = argv[1];
    static SEH_CONFIG config;  // zero, as the lobby leaves it
    config.flags = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    lstrcpynA(config.reporter, argv[3], sizeof config.reporter);
    if (std::strcmp(mode, "filled") == 0) {
        lstrcpynA(config.reporterVersion, "1.0 \"beta\"", sizeof config.reporterVersion);
        config.port = 8080;
        lstrcpynA(config.userName, "张 三", sizeof config.userName);
        lstrcpynA(config.password, "secret", sizeof config.password);
    }
    if (std::strcmp(mode, "previous") == 0)
        SetUnhandledExceptionFilter(PreviousFilter);

    EnableSEH(1, &config);

    if (std::strcmp(mode, "intercept") == 0) {
        SetUnhandledExceptionFilter(ForeignFilter);
        typedef LPTOP_LEVEL_EXCEPTION_FILTER(WINAPI * SetFilter)(LPTOP_LEVEL_EXCEPTION_FILTER);
        HMODULE kernelBase = GetModuleHandleA("kernelbase.dll");
        void* entry = kernelBase
            ? reinterpret_cast<void*>(GetProcAddress(kernelBase, "SetUnhandledExceptionFilter"))
            : nullptr;
        SetFilter direct = reinterpret_cast<SetFilter>(entry);
        if (!direct)
            return 3;
        direct(ForeignFilterViaKernelBase);
    } else if (std::strcmp(mode, "restore") == 0) {
        RestoreSEH();
        SetUnhandledExceptionFilter(FilterAfterRestore);
    }
    Fault();
    return 0;
}
