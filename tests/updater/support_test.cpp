/*
 * Checks the updater's small support classes against what Windows itself reports or against fixed
 * inputs. The helpers at the top ask the system's version functions directly, so the user agent
 * tests compare two separate readings instead of numbers that would differ from one machine to the
 * next. The sorted list is tried on one thread for its order and then with two threads adding at
 * once. The GDI+ test depends on process-wide state: no start-up token may be out when it begins.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <objidl.h>
#include <shlobj.h>

#include <gdiplus.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/updater/test_folder.h"
#include "updater/support/file_version_info.h"
#include "updater/support/locked_sorted_list.h"
#include "updater/support/upgrade_app.h"
#include "updater/support/user_agent.h"

namespace {

// A null module handle means the running executable, so the version test reads the resource linked
// into this test program.
std::string OwnPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// The file version's high dword as the system's version functions give it;
// 0 when the file has none.
DWORD SystemFileVersionMs(const std::string& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0)
        return 0;
    std::vector<char> data(size);
    // `fixed` will point into `data`, so the version has to be read out before that buffer goes
    // out of scope.
    void* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data()) ||
        !VerQueryValueA(data.data(), "\\", &fixed, &length) || !fixed)
        return 0;
    return static_cast<VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS;
}

// The major number is the high word and the minor the low one: 0x00070005 gives "7.5".
std::string VersionText(DWORD ms)
{
    return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms));
}

// SHDOCVW.DLL's version as the loader's search finds the file.
std::string ShdocvwVersion()
{
    char path[MAX_PATH] = {};
    // SearchPathA returns 0 when it finds nothing; the answer is then the same "0.0" that a file
    // without a version gives.
    if (!SearchPathA(nullptr, "SHDOCVW.DLL", nullptr, MAX_PATH, path, nullptr))
        return "0.0";
    return VersionText(SystemFileVersionMs(path));
}

std::string Text(BROWSER_VERSION version)
{
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

}  // namespace

TEST(LockedSortedList, KeepsUnsignedKeyOrderAndFindsAndRemoves)
{
    CLockedSortedList<int> list;
    ASSERT_TRUE(list.Valid());
    // The values number the adds, so the two entries under key 5 can be told apart: value 1 went
    // in first, value 5 later.
    const struct {
        uint32_t key;
        int value;
    } adds[] = {{5, 1}, {0xFFFFFFFFu, 2}, {1, 3}, {0x80000000u, 4}, {5, 5}, {0, 6}};
    for (const auto& add : adds)
        ASSERT_TRUE(list.Add(add.key, add.value));

    // Keys above 0x7FFFFFFF sort after the small ones; equal keys keep the
    // order they were added in.
    const int expected[] = {6, 3, 1, 5, 4, 2};
    ASSERT_EQ(list.Count(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        int value = 0;
        ASSERT_TRUE(list.ValueAt(i, value));
        EXPECT_EQ(value, expected[i]) << "index " << i;
    }
    int value = 0;
    // Index 6 equals the count, so it is the first one out of range.
    EXPECT_FALSE(list.ValueAt(6, value));
    EXPECT_TRUE(list.Find(0x80000000u, value));
    EXPECT_EQ(value, 4);
    // Among equal keys Find gives the entry that was added first.
    EXPECT_TRUE(list.Find(5, value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(list.Find(2, value));

    // One call removes one entry, the first with that key, so the later entry with value 5 is
    // still found.
    EXPECT_TRUE(list.RemoveKey(5));
    EXPECT_TRUE(list.Find(5, value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(list.RemoveKey(7));
    // Five values are left here: 6, 3, 5, 4, 2. Taking index 0 leaves four, so index 4 is out of
    // range and value 3 moves to the front.
    EXPECT_TRUE(list.RemoveAt(0));
    EXPECT_FALSE(list.RemoveAt(4));
    ASSERT_EQ(list.Count(), 4u);
    ASSERT_TRUE(list.ValueAt(0, value));
    EXPECT_EQ(value, 3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.Find(1, value));
}

namespace {

// Each thread gets its own copy, so `failures` needs no lock; the test reads it after waiting for
// both threads.
struct AdderArgs {
    CLockedSortedList<uint32_t>* list;
    HANDLE go;
    uint32_t first;
    unsigned failures;
};

// Adds 3000 keys from `first` upwards in steps of two, high bit set on
// every third, in descending order so that each lands before the others.
DWORD WINAPI AddKeys(void* param)
{
    auto* args = static_cast<AdderArgs*>(param);
    WaitForSingleObject(args->go, INFINITE);
    for (int i = 2999; i >= 0; --i) {
        // With `first` 1, i = 2999 gives 5999 and i = 2997 gives 5995 with the high bit set. The
        // high bit leaves odd and even as they were, so the two threads never add the same key.
        uint32_t key = args->first + 2 * static_cast<uint32_t>(i);
        if (i % 3 == 0)
            key |= 0x80000000u;
        // The key is stored as its own value too, since ValueAt hands back values and the test
        // wants to see the keys.
        if (!args->list->Add(key, key))
            ++args->failures;
    }
    return 0;
}

}  // namespace

TEST(LockedSortedList, TwoThreadsAddingAtOnceBothSucceedInKeyOrder)
{
    CLockedSortedList<uint32_t> list;
    // Manual reset, so that the one SetEvent below releases both threads; an auto-reset event
    // would let only one through.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(go, nullptr);
    AdderArgs even{&list, go, 0, 0};
    AdderArgs odd{&list, go, 1, 0};
    HANDLE threads[2] = {CreateThread(nullptr, 0, AddKeys, &even, 0, nullptr),
                         CreateThread(nullptr, 0, AddKeys, &odd, 0, nullptr)};
    ASSERT_NE(threads[0], nullptr);
    ASSERT_NE(threads[1], nullptr);
    SetEvent(go);
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 60000), WAIT_OBJECT_0);
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
    CloseHandle(go);

    EXPECT_EQ(even.failures + odd.failures, 0u);
    ASSERT_EQ(list.Count(), 6000u);
    uint32_t previous = 0;
    for (size_t i = 0; i < 6000; ++i) {
        uint32_t key = 0;
        ASSERT_TRUE(list.ValueAt(i, key));
        // The comparison is strict because the 6000 keys are all different; a repeated or
        // misplaced entry fails here.
        if (i > 0) {
            ASSERT_LT(previous, key) << "index " << i;
        }
        previous = key;
    }
}

TEST(FileVersionInfo, ReadsTheFixedPartAndTranslationsOrGivesThree)
{
    CFileVersionInfo info;
    ASSERT_EQ(info.Open(OwnPath().c_str()), CFileVersionInfo::FVI_OK);
    DWORD ms = 0;
    DWORD ls = 0;
    ASSERT_TRUE(info.FileVersion(&ms, &ls));
    EXPECT_EQ(ms, MAKELONG(5, 7));
    EXPECT_EQ(ls, MAKELONG(8, 6));
    unsigned count = 0;
    const DWORD* translations = info.Translations(&count);
    ASSERT_EQ(count, 1u);
    // The low word is the language, 0x804, and the high word the code page, 936.
    EXPECT_EQ(translations[0], MAKELONG(0x804, 936));

    CTestFolder folder;
    const std::string text = folder.Write("plain.txt", "no version resource here");
    // The same object is opened again on purpose: a failed Open must also drop the version read
    // before, as the next line checks.
    EXPECT_EQ(info.Open(text.c_str()), CFileVersionInfo::FVI_NO_VERSION);
    EXPECT_FALSE(info.FileVersion(&ms, &ls));
    EXPECT_EQ(info.Open(folder.Path("missing.dll").c_str()), CFileVersionInfo::FVI_NO_VERSION);
}

TEST(UserAgent, FollowsTheSystemsOwnAnswers)
{
    // The browser: iexplore.exe under the program-files folder when it is
    // 7.0 or higher, else SHDOCVW.DLL.
    char programFiles[MAX_PATH] = {};
    ASSERT_NE(GetEnvironmentVariableA("ProgramFiles", programFiles, MAX_PATH), 0u);
    // A missing iexplore.exe reads as 0, which is below 7 and so leads to SHDOCVW.DLL.
    const DWORD ie =
        SystemFileVersionMs(std::string(programFiles) + "\\Internet Explorer\\iexplore.exe");
    const std::string browser = HIWORD(ie) >= 7 ? VersionText(ie) : ShdocvwVersion();

    // The system: GetVersion packs major, minor and (high bit clear) NT.
    const DWORD packed = GetVersion();
    // For version 6.1 the low word is 0x0106: its low byte is the major number and its high byte
    // the minor.
    const std::string os = std::string((packed & 0x80000000u) ? "Windows 9x " : "Windows NT ") +
        std::to_string(LOBYTE(LOWORD(packed))) + "." + std::to_string(HIBYTE(LOWORD(packed)));

    EXPECT_EQ(Text(GetBrowserVersion()), browser);
    EXPECT_EQ(GetOsText(), os);
    EXPECT_EQ(GetUserAgent(), "Mozilla/4.0 (compatible; MSIE " + browser + "; " + os + ")");
}

TEST(UserAgent, BrowserVersionFallsBackToShdocvw)
{
    CTestFolder folder;
    // An empty name gives the folder's own path with a backslash at the end.
    const std::string root = folder.Path("");
    const std::string ieFolder = folder.Path("Internet Explorer");
    // Path only makes up the name and notes it for removal; the folder must exist before Write can
    // put a file in it.
    ASSERT_TRUE(CreateDirectoryA(ieFolder.c_str(), nullptr));

    // No iexplore.exe at all.
    EXPECT_EQ(Text(GetBrowserVersionIn(root.c_str())), ShdocvwVersion());
    // One without a version resource.
    folder.Write("Internet Explorer\\iexplore.exe", "MZ but nothing more");
    EXPECT_EQ(Text(GetBrowserVersionIn(root.c_str())), ShdocvwVersion());
    // Guards the two checks above, which would also pass if both sides had merely failed to find
    // the DLL.
    EXPECT_NE(ShdocvwVersion(), "0.0");
}

TEST(UserAgent, OsTextByPlatformId)
{
    const struct {
        DWORD platform;
        const char* text;
    } cases[] = {{0, "Windows 3x 3.10"},
                 {1, "Windows 9x 3.10"},
                 {2, "Windows NT 3.10"},
                 {3, "Unknown OS 3.10"},
                 {0xFFFFFFFF, "Unknown OS 3.10"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatOsText(c.platform, 3, 10), c.text) << c.platform;
    EXPECT_EQ(FormatUserAgent(BROWSER_VERSION{8, 0}, "Windows NT 6.1"),
              "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1)");
}

TEST(UpgradeApp, GdiplusRunsWhileAnyStartUpTokenIsOut)
{
    // The state belongs to the whole process, so a token left out by an earlier test would show
    // here.
    ASSERT_FALSE(CUpgradeApp::Instance().GdiplusRunning());
    // On the heap, so that it can go before the token that was taken after it.
    auto* first = new CGdiplusToken;
    ASSERT_TRUE(first->Held());
    {
        CGdiplusToken second;
        ASSERT_TRUE(second.Held());
        delete first;
        // The second dialog run still draws.
        EXPECT_TRUE(CUpgradeApp::Instance().GdiplusRunning());
        Gdiplus::GpBitmap* bitmap = nullptr;
        EXPECT_EQ(Gdiplus::DllExports::GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat32bppARGB,
                                                                 nullptr, &bitmap),
                  Gdiplus::Ok);
        // GDI+ objects have to be released before GDI+ shuts down, which happens when `second`
        // leaves this block.
        if (bitmap)
            Gdiplus::DllExports::GdipDisposeImage(bitmap);
    }
    EXPECT_FALSE(CUpgradeApp::Instance().GdiplusRunning());
    // Starting up must work again after a full shutdown.
    CGdiplusToken again;
    EXPECT_TRUE(again.Held());
}
