// Stand-in for the crash reporter that the crash recorder starts: shows the
// user what was collected about the crash. With CRASH_REPORTER_RECORD set in
// its environment it writes its command line, exactly as given, to that file
// instead (for tests) and shows nothing.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

const char kRecordVariable[] = "CRASH_REPORTER_RECORD";

// Written beside and then moved over the target, so that a reader never sees
// half a record.
bool WriteRecord(const std::string& path, const char* text)
{
    const std::string temporary = path + ".tmp";
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const DWORD length = lstrlenA(text);
    const BOOL ok = WriteFile(file, text, length, &written, nullptr) && written == length;
    CloseHandle(file);
    return ok && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string ToAnsi(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &result[0], size, nullptr, nullptr);
    result.resize(static_cast<size_t>(size - 1));
    return result;
}

// The switches and their values: "-name value" pairs.
std::string SwitchValue(const std::vector<std::string>& args, const char* name)
{
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (lstrcmpiA(args[i].c_str(), name) == 0)
            return args[i + 1];
    }
    return std::string();
}

std::string FileSizeText(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return "（没有找到）";
    const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    char text[64];
    wsprintfA(text, "%I64u 字节", size);
    return text;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char recordPath[MAX_PATH] = {};
    if (GetEnvironmentVariableA(kRecordVariable, recordPath, sizeof recordPath) > 0)
        return WriteRecord(recordPath, GetCommandLineA()) ? 0 : 1;

    // The recorder's command line has no program name in front: every
    // argument, the first one too, is a switch or its value.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; wide && i < count; ++i)
        args.push_back(ToAnsi(wide[i]));
    LocalFree(wide);

    const std::string dumpFile = SwitchValue(args, "-dmpfile");
    std::string text =
        "程序 " + SwitchValue(args, "-appname") + " 意外终止，已经收集了以下信息：\r\n\r\n";
    text += "程序文件：" + SwitchValue(args, "-appexe") + "\r\n";
    text += "转储文件：" + dumpFile + "\r\n";
    text += "文件大小：" + FileSizeText(dumpFile) + "\r\n";
    const std::string version = SwitchValue(args, "-rcver");
    if (!version.empty())
        text += "版本：" + version + "\r\n";
    const std::string user = SwitchValue(args, "-username");
    if (!user.empty())
        text += "用户：" + user + "\r\n";
    MessageBoxA(nullptr, text.c_str(), "错误报告", MB_OK | MB_ICONINFORMATION);
    return 0;
}
