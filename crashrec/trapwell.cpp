// The crash recorder: its filter for unhandled exceptions, the interception
// that keeps it in place, dump writing and the reporter start.
#include "crashrec/trapwell.h"

#include "compat/handles.h"
#include "crashrec/crash_text.h"
#include "outside/detour/include/inline_hook.h"

#include <dbghelp.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Copies at most the field's size - 1 bytes, so a field without its zero
// still gives a terminated copy; the copy ends on a whole character.
template <size_t N, size_t M>
void CopyField(char (&to)[N], const char (&from)[M])
{
    const size_t length = trapwell::WholeCharLength(from, (N < M ? N : M) - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

template <size_t N>
void CopyText(char (&to)[N], const char* from)
{
    size_t length = 0;
    if (from) {
        length = trapwell::WholeCharLength(from, N - 1);
        std::memcpy(to, from, length);
    }
    to[length] = '\0';
}

// The installation and crash handling; guarded by its lock (the filter lock).
struct FilterState {
    CLock lock;
    DWORD flags = 0;  // installed dump flags, 0 = not installed
    HMODULE moduleFilter = nullptr;
    char miniDumpPath[MAX_PATH] = {};
    char fullDumpPath[MAX_PATH] = {};
    SEH_AFTER_DUMP afterDump = nullptr;
    int afterDumpArgument = 0;
    LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
    CInlineHook interception;
};

// EnableSEH's copies of the configuration and the reporter start; guarded
// by its lock (the reporter lock), taken after the filter lock on a crash and
// never held while taking the filter lock.
struct ReporterState {
    CLock lock;
    char reporter[MAX_PATH] = {};
    char version[2048] = {};
    WORD port = 0;
    char userName[256] = {};
    char password[32] = {};
    char commandLine[trapwell::kCommandLineMax + 1] = {};
};

FilterState g_filter;
ReporterState g_reporter;

LONG WINAPI TrapwellFilter(EXCEPTION_POINTERS* pointers);

typedef LPTOP_LEVEL_EXCEPTION_FILTER(WINAPI* SetFilterFunction)(LPTOP_LEVEL_EXCEPTION_FILTER);

// Sets the process's filter past the interception.
LPTOP_LEVEL_EXCEPTION_FILTER SetFilterDirectly(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    if (g_filter.interception.IsActive())
        return reinterpret_cast<SetFilterFunction>(g_filter.interception.Trampoline())(filter);
    return SetUnhandledExceptionFilter(filter);
}

// Called instead of SetUnhandledExceptionFilter by anyone in the process
// while the filter is installed: only our own filter gets through.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
Tramp_SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    char text[96];
    std::snprintf(text, sizeof text,
                  "Tramp_SetUnhandledExceptionFilter lpTopLevelExceptionFilter=0x%08X \n",
                  static_cast<unsigned>(reinterpret_cast<UINT_PTR>(filter)));
    OutputDebugStringA(text);
    if (filter == TrapwellFilter || g_filter.flags == 0)
        return reinterpret_cast<SetFilterFunction>(g_filter.interception.Trampoline())(filter);
    return TrapwellFilter;
}

void* RealSetFilterEntry()
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? reinterpret_cast<void*>(GetProcAddress(kernel, "SetUnhandledExceptionFilter"))
                  : nullptr;
}

BOOL CALLBACK ReadOwnMemory(HANDLE process, DWORD64 address, PVOID buffer, DWORD size, LPDWORD read)
{
    SIZE_T done = 0;
    const BOOL ok = ReadProcessMemory(
        process, reinterpret_cast<LPCVOID>(static_cast<UINT_PTR>(address)), buffer, size, &done);
    *read = static_cast<DWORD>(done);
    return ok;
}

// True when the fault lies in the module or the module is on the faulting
// thread's stack.
bool FaultInModule(HMODULE module, EXCEPTION_POINTERS* pointers)
{
    if (!pointers || !pointers->ExceptionRecord || !pointers->ContextRecord)
        return false;
    UINT_PTR base = 0;
    UINT_PTR size = 0;
    {
        COwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId()));
        if (!snapshot.Valid())
            return false;
        MODULEENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Module32First(snapshot.Get(), &entry); more;
             more = Module32Next(snapshot.Get(), &entry)) {
            if (entry.hModule == module) {
                base = reinterpret_cast<UINT_PTR>(entry.modBaseAddr);
                size = entry.modBaseSize;
                break;
            }
        }
    }
    if (size == 0)
        return false;
    auto inModule = [&](UINT_PTR address) { return address >= base && address - base < size; };
    if (inModule(reinterpret_cast<UINT_PTR>(pointers->ExceptionRecord->ExceptionAddress)))
        return true;

    HANDLE process = GetCurrentProcess();
    if (!SymInitialize(process, nullptr, TRUE))
        return false;
    CONTEXT context = *pointers->ContextRecord;  // the walk changes it
    STACKFRAME64 frame = {};
    frame.AddrPC.Offset = context.Eip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context.Ebp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = context.Esp;
    frame.AddrStack.Mode = AddrModeFlat;
    bool found = false;
    // A broken stack can loop; no real stack is this deep.
    for (int depth = 0; depth < 1024 && !found; ++depth) {
        if (!StackWalk64(IMAGE_FILE_MACHINE_I386, process, GetCurrentThread(), &frame, &context,
                         ReadOwnMemory, SymFunctionTableAccess64, SymGetModuleBase64, nullptr))
            break;
        if (frame.AddrReturn.Offset == 0)
            break;
        found = inModule(static_cast<UINT_PTR>(frame.AddrPC.Offset));
    }
    SymCleanup(process);
    return found;
}

LONG PassOn(LPTOP_LEVEL_EXCEPTION_FILTER previous, EXCEPTION_POINTERS* pointers)
{
    return previous ? previous(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

// Writes the dumps and runs the after-dump callback; the filter lock is held.
void RecordCrash(EXCEPTION_POINTERS* pointers)
{
    if (g_filter.flags & SEH_MINI_DUMP)
        RecordException(pointers, g_filter.miniDumpPath, 0);
    if (g_filter.flags & SEH_FULL_DUMP)
        RecordException(pointers, g_filter.fullDumpPath, 1);
    if (g_filter.afterDump && g_filter.afterDump(g_filter.afterDumpArgument) == 0) {
        // The process ends with the exception's code, as it would without
        // us, so that a parent sees a crash and not a success. The lock stays
        // held: a crash on another thread must not overwrite these dumps.
        // The process is terminated, not exited: after a crash its state
        // cannot be trusted to run the modules' shutdown code.
        const DWORD code = (pointers && pointers->ExceptionRecord)
            ? pointers->ExceptionRecord->ExceptionCode
            : static_cast<DWORD>(EXCEPTION_NONCONTINUABLE_EXCEPTION);
        Sleep(100);
        TerminateProcess(GetCurrentProcess(), code);
    }
}

LONG WINAPI TrapwellFilter(EXCEPTION_POINTERS* pointers)
{
    const DWORD unwinding = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;
    if (pointers && pointers->ExceptionRecord &&
        (pointers->ExceptionRecord->ExceptionFlags & unwinding))
        return PassOn(g_filter.previous, pointers);

    // The previous filter is called after the lock is let go.
    LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
    {
        CLockHold hold(g_filter.lock);
        previous = g_filter.previous;
        if (!g_filter.moduleFilter || FaultInModule(g_filter.moduleFilter, pointers))
            RecordCrash(pointers);
    }
    return PassOn(previous, pointers);
}

// Reads the product version from the program's version resource; false when
// there is none.
bool ReadProductVersion(const char* programPath, std::vector<char>* version)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(programPath, &ignored);
    if (size == 0)
        return false;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(programPath, 0, size, data.data()))
        return false;
    void* translation = nullptr;
    UINT translationSize = 0;
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &translation,
                        &translationSize) ||
        translationSize < 4)
        return false;
    WORD language = 0;
    WORD codePage = 0;
    std::memcpy(&language, translation, sizeof language);
    std::memcpy(&codePage, static_cast<char*>(translation) + 2, sizeof codePage);
    char key[64];
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\ProductVersion", language,
                  codePage);
    void* value = nullptr;
    UINT valueSize = 0;
    if (!VerQueryValueA(data.data(), key, &value, &valueSize))
        return false;
    const char* text = static_cast<const char*>(value);
    version->assign(text, text + strnlen(text, valueSize));
    version->push_back('\0');
    return true;
}

void BuildDumpBaseName(char (&base)[MAX_PATH])
{
    char program[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::vector<char> version;
    const bool haveVersion = ReadProductVersion(program, &version);
    trapwell::MakeDumpBaseName(program, haveVersion ? version.data() : nullptr, base, sizeof base);
}

// The after-dump callback of EnableSEH: starts the reporter and answers 0 so
// that the filter ends the process; 1 when the reporter cannot be started,
// which leaves the crash to the previous filter. Runs inside the filter, so
// the filter lock (for the mini dump path) is held already.
int WINAPI StartReporter(int)
{
    CLockHold hold(g_reporter.lock);
    const DWORD attributes = GetFileAttributesA(g_reporter.reporter);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 1;
    char program[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    char appName[MAX_PATH];
    if (!trapwell::MakeAppName(program, appName, sizeof appName))
        return 1;
    trapwell::ReporterArgs args = {appName,
                                   program,
                                   g_filter.miniDumpPath,
                                   g_reporter.version,
                                   g_reporter.port,
                                   g_reporter.userName};
    trapwell::BuildReporterCommandLine(args, g_reporter.commandLine);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(g_reporter.reporter, g_reporter.commandLine, nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process))
        return 1;
    COwnedHandle thread(process.hThread);
    COwnedHandle reporter(process.hProcess);
    return 0;
}

}  // namespace

extern "C" {

int WINAPI InstallSEH(HMODULE moduleFilter, DWORD flags, const char* miniDumpPath,
                      const char* fullDumpPath, SEH_AFTER_DUMP afterDump, int afterDumpArgument)
{
    flags &= SEH_MINI_DUMP | SEH_FULL_DUMP;
    if (flags == 0)
        return 0;
    CLockHold hold(g_filter.lock);
    if (flags == g_filter.flags)
        return static_cast<int>(flags);
    const bool installed = g_filter.flags != 0;
    g_filter.flags = flags;
    g_filter.moduleFilter = moduleFilter;
    if (flags & SEH_MINI_DUMP)
        CopyText(g_filter.miniDumpPath, miniDumpPath);
    if (flags & SEH_FULL_DUMP)
        CopyText(g_filter.fullDumpPath, fullDumpPath);
    g_filter.afterDump = afterDump;
    g_filter.afterDumpArgument = afterDumpArgument;
    if (!installed) {
        g_filter.previous = SetFilterDirectly(TrapwellFilter);
        if (!moduleFilter)
            g_filter.interception.Install(
                RealSetFilterEntry(), reinterpret_cast<void*>(Tramp_SetUnhandledExceptionFilter));
    }
    return 0;
}

BOOL WINAPI RecordException(EXCEPTION_POINTERS* pointers, const char* path, int full)
{
    if (!path || !path[0])
        return FALSE;
    COwnedHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!file.Valid())
        return FALSE;
    MINIDUMP_EXCEPTION_INFORMATION exception = {};
    exception.ThreadId = GetCurrentThreadId();
    exception.ExceptionPointers = pointers;
    exception.ClientPointers = FALSE;
    return MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.Get(),
                             full ? MiniDumpWithFullMemory : MiniDumpNormal,
                             pointers ? &exception : nullptr, nullptr, nullptr);
}

int WINAPI RestoreSEH(void)
{
    CLockHold hold(g_filter.lock);
    g_filter.interception.Remove();
    // Put back what was there, also when that was no filter at all: our
    // filter must not outlive its installation.
    if (g_filter.flags != 0)
        SetFilterDirectly(g_filter.previous);
    g_filter.flags = 0;
    g_filter.moduleFilter = nullptr;
    g_filter.afterDump = nullptr;
    g_filter.afterDumpArgument = 0;
    g_filter.previous = nullptr;
    return 0;
}

int WINAPI EnableSEH(int on, const SEH_CONFIG* config)
{
    if (!on)
        return RestoreSEH();
    if (!config)
        return 0;
    char miniDumpPath[MAX_PATH] = {};
    char fullDumpPath[MAX_PATH] = {};
    DWORD flags = 0;
    {
        CLockHold hold(g_reporter.lock);
        char base[MAX_PATH];
        BuildDumpBaseName(base);
        flags = config->flags;
        if (flags & SEH_MINI_DUMP) {
            if (config->miniDumpPath[0])
                CopyField(miniDumpPath, config->miniDumpPath);
            else
                trapwell::MakeDumpPath(base, ".mini.dmp", miniDumpPath, sizeof miniDumpPath);
        }
        if (flags & SEH_FULL_DUMP) {
            if (config->fullDumpPath[0])
                CopyField(fullDumpPath, config->fullDumpPath);
            else
                trapwell::MakeDumpPath(base, ".full.dmp", fullDumpPath, sizeof fullDumpPath);
        }
        CopyField(g_reporter.reporter, config->reporter);
        CopyField(g_reporter.version, config->reporterVersion);
        CopyField(g_reporter.userName, config->userName);
        CopyField(g_reporter.password, config->password);
        g_reporter.port = config->port;
    }
    // Installed outside the reporter lock: a crash takes the filter lock and
    // then the reporter lock, so holding them the other way round here could
    // deadlock against a crash on another thread.
    InstallSEH(nullptr, flags, miniDumpPath, fullDumpPath, StartReporter, 0);
    return 0;
}

}  // extern "C"
