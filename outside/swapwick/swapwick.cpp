// Stand-in for the helper program that finishes an update: it is started
// with the number of an inherited shared-memory block on its command line,
// reads the options and the pending-file list from it, moves every file of
// each listed group record onto its target and deletes the record. Not
// waited for, it first waits for the caller to end (its files may be in
// use; and a new lobby started while the old one runs would hand itself
// over to the old one) and then starts the program to restart. Waited for,
// it writes its result into the block.
//
// For tests: SWAPWICK_RECORD names a file where it records its command
// line, the block as it found it and each step; SWAPWICK_RESULT gives the
// result it writes in waiting mode.
#include <windows.h>
#include <msxml2.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compat/compat.h"
#include "outside/swapwick/include/swapwick_block.h"

namespace {

LOBBY_DEFINE_GUID(kClsidDomDocument30, 0xF5078F32, 0xC551, 0x11D3, 0x89, 0xB9, 0x00, 0x00, 0xF8,
                  0x1F, 0xE2, 0x21);
LOBBY_DEFINE_GUID(kIidXmlDomDocument2, 0x2933BF95, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F,
                  0x98, 0x3E, 0x60);

// The block's list text arrives in this code page, and the record is written in it too, so both
// conversions below share the one constant.
const UINT kCodePage = 936;
// The limit applies to each file separately, not to the whole update.
const DWORD kMoveRetryMs = 10000;

// The first call only measures and the second fills a string of exactly that size. Lengths are
// passed explicitly, so no terminating NUL is counted. A failed conversion gives an empty string.
std::string ToAnsi(const std::wstring& text)
{
    // The API treats a zero length as an error, so empty text is answered here.
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(kCodePage, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(kCodePage, 0, text.c_str(), static_cast<int>(text.size()), &result[0],
                            size, nullptr, nullptr);
    return result;
}

// The length is in bytes, and the result may have fewer characters: four bytes holding two
// double-byte characters become two.
std::wstring ToWide(const char* text, size_t length)
{
    if (length == 0)
        return std::wstring();
    const int size = MultiByteToWideChar(kCodePage, 0, text, static_cast<int>(length), nullptr, 0);
    std::wstring result(size > 0 ? static_cast<size_t>(size) : 0, L'\0');
    if (size > 0)
        MultiByteToWideChar(kCodePage, 0, text, static_cast<int>(length), &result[0], size);
    return result;
}

// Bytes appear in memory order, high digit first, so a little-endian cbSize of 544 (0x220) reads
// "20020000".
std::string Hex(const void* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    // Unsigned bytes keep the shifted value within 0 to 15; a negative char would index outside
    // the digits.
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Read as UTF-16: the ANSI form cuts double-byte values short under Wine.
std::wstring Environment(const wchar_t* name, bool* present)
{
    wchar_t value[MAX_PATH] = {};
    // On success the count leaves out the NUL; for a value that is too long it is the size needed,
    // NUL included. So 259 characters fit, while 260 return 261 and count as not present, as does
    // an empty value.
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    *present = length > 0 && length < MAX_PATH;
    return *present ? std::wstring(value, length) : std::wstring();
}

// The record for tests: one line per step, appended as it happens.
class CRecord {
public:
    CRecord()
    {
        bool present = false;
        // The empty wide literal joins with the macro's narrow one and makes the whole name wide.
        m_path = Environment(L"" SWAPWICK_RECORD_VARIABLE, &present);
    }

    // The file is opened and closed for each line, so earlier steps stay recorded if the helper
    // ends abruptly. Failures are ignored: recording must not change how the update runs.
    void Line(const std::string& text) const
    {
        if (m_path.empty())
            return;
        // Append access alone makes each write land at the end of the file, and the sharing flags
        // let another process have the file open meanwhile.
        HANDLE file =
            CreateFileW(m_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        const std::string line = text + "\n";
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }

private:
    std::wstring m_path;
};

// A DOMDocument 3.0, released when it goes.
class CDocument {
public:
    // COM must already be initialised on this thread, which WinMain sees to. If creation fails the
    // pointer stays null; the loads then return false and Files returns an empty list.
    CDocument()
    {
        if (FAILED(CoCreateInstance(kClsidDomDocument30, nullptr, CLSCTX_INPROC_SERVER,
                                    kIidXmlDomDocument2, reinterpret_cast<void**>(&m_document))))
            m_document = nullptr;
        // Synchronous loading makes load return only after parsing, so its result is final and the
        // elements can be read at once.
        if (m_document)
            m_document->put_async(VARIANT_FALSE);
    }
    ~CDocument()
    {
        if (m_document)
            m_document->Release();
    }
    // The object owns one COM reference; a copy would release it a second time.
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    bool LoadText(const std::wstring& text)
    {
        BSTR xml = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        VARIANT_BOOL done = VARIANT_FALSE;
        // Malformed XML yields S_FALSE, which SUCCEEDED accepts, so the separate done flag must be
        // checked as well.
        const bool ok =
            m_document && xml && SUCCEEDED(m_document->loadXML(xml, &done)) && done == VARIANT_TRUE;
        SysFreeString(xml);
        return ok;
    }

    bool LoadFile(const std::wstring& path)
    {
        VARIANT source;
        VariantInit(&source);
        source.vt = VT_BSTR;
        source.bstrVal = SysAllocString(path.c_str());
        VARIANT_BOOL done = VARIANT_FALSE;
        const bool ok = m_document && source.bstrVal &&
            SUCCEEDED(m_document->load(source, &done)) && done == VARIANT_TRUE;
        // Clearing the variant also frees the path string it holds.
        VariantClear(&source);
        return ok;
    }

    // For every "File" element, the values of the attributes named.
    std::vector<std::vector<std::wstring>> Files(const std::vector<const wchar_t*>& names) const
    {
        std::vector<std::vector<std::wstring>> files;
        IXMLDOMNodeList* list = nullptr;
        BSTR tag = SysAllocString(L"File");
        if (m_document && tag && SUCCEEDED(m_document->getElementsByTagName(tag, &list)) && list) {
            long count = 0;
            list->get_length(&count);
            for (long i = 0; i < count; ++i) {
                IXMLDOMNode* node = nullptr;
                if (FAILED(list->get_item(i, &node)) || !node)
                    continue;
                std::vector<std::wstring> values;
                IXMLDOMNamedNodeMap* attributes = nullptr;
                if (SUCCEEDED(node->get_attributes(&attributes)) && attributes) {
                    // Values keep the order of the names asked for, with an empty string for an
                    // absent attribute, so callers can pick them by position.
                    for (const wchar_t* name : names)
                        values.push_back(Attribute(attributes, name));
                    attributes->Release();
                }
                node->Release();
                files.push_back(values);
            }
            list->Release();
        }
        SysFreeString(tag);
        return files;
    }

private:
    static std::wstring Attribute(IXMLDOMNamedNodeMap* attributes, const wchar_t* name)
    {
        std::wstring value;
        BSTR key = SysAllocString(name);
        IXMLDOMNode* item = nullptr;
        // For an absent attribute the call returns S_FALSE with a null item, so success alone does
        // not prove there is something to read.
        if (key && SUCCEEDED(attributes->getNamedItem(key, &item)) && item) {
            BSTR text = nullptr;
            if (SUCCEEDED(item->get_text(&text)) && text)
                value.assign(text, SysStringLen(text));
            SysFreeString(text);
            item->Release();
        }
        SysFreeString(key);
        return value;
    }

    IXMLDOMDocument2* m_document = nullptr;
};

// Creates the missing folders from the outermost inwards. Results are ignored because a folder
// that already exists also reports failure; a path that really cannot be made shows up when the
// move fails.
void CreateFolderPath(const std::wstring& file)
{
    const size_t end = file.find_last_of(L"\\/");
    if (end == std::wstring::npos)
        return;
    // Starting at index 3 skips the root of a drive path. For "C:\Game\bin\a.dll" the separators
    // found are at 7 and 11, which creates "C:\Game" and then "C:\Game\bin".
    for (size_t at = file.find_first_of(L"\\/", 3); at != std::wstring::npos && at <= end;
         at = file.find_first_of(L"\\/", at + 1))
        CreateDirectoryW(file.substr(0, at).c_str(), nullptr);
}

// The caller's files may be held for a moment after it has ended.
bool MoveOnto(const std::wstring& source, const std::wstring& target)
{
    CreateFolderPath(target);
    const DWORD start = GetTickCount();
    for (;;) {
        // A read-only target would refuse to be replaced. If there is no target yet, this call
        // just fails without effect.
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Allowing a copy lets the move cross volumes, where a plain rename is impossible.
        if (MoveFileExW(source.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
            return true;
        // Retrying is pointless once the source is gone. The unsigned difference stays right when
        // the tick counter wraps: from 0xFFFFFF00 to 0x100 is 0x200, or 512 ms.
        if (GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES ||
            GetTickCount() - start >= kMoveRetryMs)
            return false;
        Sleep(100);
    }
}

// Moves the files of every listed group record; false when one failed.
bool ReplaceFiles(const std::wstring& pendingXml, const CRecord& record)
{
    CDocument pending;
    if (!pending.LoadText(pendingXml)) {
        record.Line("refused pending list");
        return false;
    }
    bool allMoved = true;
    // The list is read in two levels: each PFN names a group record, itself an XML file, whose
    // entries give a source (TFN) and a target (FFN).
    for (const auto& entry : pending.Files({L"PFN"})) {
        const std::wstring& groupPath = entry[0];
        CDocument group;
        if (groupPath.empty() || !group.LoadFile(groupPath)) {
            record.Line("missing " + ToAnsi(groupPath));
            allMoved = false;
            // An unreadable group makes the overall result false, but the remaining groups are
            // still processed.
            continue;
        }
        for (const auto& file : group.Files({L"TFN", L"FFN"})) {
            // The emptiness tests come first, so MoveOnto is not called with a blank path.
            const bool moved = !file[0].empty() && !file[1].empty() && MoveOnto(file[0], file[1]);
            // The move has already been made at this point, so an earlier failure does not keep
            // later files from being tried.
            allMoved = allMoved && moved;
            record.Line("move " + ToAnsi(file[0]) + "\t" + ToAnsi(file[1]) + "\t" +
                        (moved ? "1" : "0"));
        }
        DeleteFileW(groupPath.c_str());
        record.Line("removed " + ToAnsi(groupPath));
    }
    return allMoved;
}

void Restart(const SWAPWICK_BLOCK& block, const CRecord& record)
{
    const std::string program(block.restartProgram);
    // The quotes keep a program path with spaces together as the first argument.
    const std::string commandLine = "\"" + program + "\" " + block.restartCommandLine;
    // "C:\Game\lobby.exe" gives the folder "C:\Game". Without a separator the folder stays empty,
    // and the new process inherits the helper's current directory.
    const size_t slash = program.find_last_of("\\/");
    const std::string folder =
        slash == std::string::npos ? std::string() : program.substr(0, slash);
    // CreateProcessA takes a writable, NUL-terminated buffer, hence the copy with its own
    // terminator.
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const bool started =
        CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process) != FALSE;
    if (started) {
        // Closing these handles does not end the new program; the helper simply does not wait for
        // it.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    record.Line("restart " + commandLine + "\t" + folder + "\t" + (started ? "1" : "0"));
}

// Tells whether a NUL lies within the given size, so that later string reads stop inside the field
// or block.
bool Terminated(const char* text, size_t size)
{
    return std::memchr(text, '\0', size) != nullptr;
}

// Returns 2 when the command line or block is refused, before any listed file is touched, and 0
// otherwise, even if moves failed. A waiting caller learns of such failures from the result in the
// block.
int Run()
{
    const CRecord record;
    // The raw line is needed because the number stands where a program name usually does, and the
    // runtime strips that first word from WinMain's argument.
    const char* commandLine = GetCommandLineA();
    record.Line(std::string("command ") + commandLine);

    // The command line is the block's handle and nothing else.
    const size_t length = std::strlen(commandLine);
    // Ten digits are enough for the largest 32-bit value, 4294967295. Requiring digits throughout
    // rules out signs, spaces and quotes.
    if (length == 0 || length > 10 || std::strspn(commandLine, "0123456789") != length) {
        record.Line("refused command line");
        return 2;
    }
    const unsigned long long value = std::strtoull(commandLine, nullptr, 10);
    HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value));
    // Ten digits can still exceed 32 bits, as 9999999999 does, so the range is tested before
    // mapping. The zero size maps the whole block.
    void* view = value <= 0xFFFFFFFFull ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    MEMORY_BASIC_INFORMATION region = {};
    if (!view || VirtualQuery(view, &region, sizeof region) != sizeof region) {
        record.Line("refused block");
        return 2;
    }
    // Mapping does not report a size, so it is queried. It comes in whole pages: with 4096-byte
    // pages, a 1000-byte block shows as 4096.
    const size_t blockSize = region.RegionSize;
    volatile SWAPWICK_BLOCK* shared = static_cast<SWAPWICK_BLOCK*>(view);
    // Options are checked and used from this private copy; only the result is written back through
    // the shared pointer.
    SWAPWICK_BLOCK block;
    std::memcpy(&block, view, sizeof block < blockSize ? sizeof block : blockSize);
    const char* text = static_cast<const char*>(view) + block.cbSize;
    // The order matters: the sizes are tested before Terminated reads at the text. A cbSize above
    // 544 is accepted, which leaves room for a longer header.
    if (blockSize < sizeof block || block.cbSize < sizeof block || block.cbSize >= blockSize ||
        !Terminated(text, blockSize - block.cbSize) ||
        !Terminated(block.restartProgram, sizeof block.restartProgram) ||
        !Terminated(block.restartCommandLine, sizeof block.restartCommandLine)) {
        record.Line("refused block");
        return 2;
    }
    record.Line("options " + Hex(view, block.cbSize));
    record.Line("at16 " + std::to_string(block.resultOrHandle));
    const size_t textLength = std::strlen(text);
    record.Line("xml " + Hex(text, textLength));

    // In waiting mode this field is the result slot, so it is taken as a handle only when nobody
    // waits.
    if (!block.waitForHelper && block.resultOrHandle != 0) {
        WaitForSingleObject(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(block.resultOrHandle)),
                            INFINITE);
        record.Line("waited");
    }
    const bool allMoved = ReplaceFiles(ToWide(text, textLength), record);

    // An empty program name means no restart. Failed moves do not prevent one.
    if (!block.waitForHelper) {
        if (block.restartProgram[0])
            Restart(block, record);
    } else {
        bool present = false;
        const std::string wanted = ToAnsi(Environment(L"" SWAPWICK_RESULT_VARIABLE, &present));
        if (present && wanted == "none") {
            record.Line("result none");
        } else {
            // A result set through the environment takes precedence over the real outcome.
            const int32_t result =
                present ? std::atoi(wanted.c_str()) : (allMoved ? 0 : SWAPWICK_FAILED);
            shared->resultOrHandle = static_cast<uint32_t>(result);
            record.Line("result " + std::to_string(result));
        }
    }
    record.Line("end");
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Any success, S_FALSE included, must be balanced by CoUninitialize. The documents are locals
    // of functions under Run, so they are released before that happens.
    const bool com = SUCCEEDED(CoInitialize(nullptr));
    const int exitCode = Run();
    if (com)
        CoUninitialize();
    return exitCode;
}
