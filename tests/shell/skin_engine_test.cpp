/*
 * Runs the skin engine library through CSkinEngine against two small themes written to a temporary
 * folder, and checks which questions it asks, what it paints and what its exported functions
 * return. The fixture writes the themes, loads the library and marks the test's thread as the UI
 * thread; tests that need skinned windows then call Start with a theme file. Questions that reach
 * the two recording listeners are logged in g_queries, and ErasedColour reads back the background
 * a window paints. TearDown unloads the library before it deletes the files.
 */
#include "shell/skin_engine.h"

#include "shell/none_frame_dlg.h"
#include "shell/skin_listener.h"
#include "tests/shell/shell_test_res.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/unique_name.h"

namespace {

using testsupport::ProgramFolder;

// Returns nothing because ASSERT_NE needs a void function. A failed open is reported and ends only
// this helper, so the caller carries on. Binary mode keeps the bitmap bytes from being changed by
// newline translation.
void WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// A 2 x 2 24-bit bitmap file of one colour.
void WriteBitmapFile(const std::string& path, unsigned char r, unsigned char g, unsigned char b)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    // With the 14 and 40 byte headers in front, the two rows give a file of 14 + 40 + 16 = 70
    // bytes.
    const DWORD rowBytes = 8;  // 2 pixels * 3 bytes, padded to 4
    info.biSize = sizeof info;
    info.biWidth = 2;
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = rowBytes * 2;
    // Stored low byte first, so the file starts with the letters BM, as a bitmap file must.
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    for (int row = 0; row < 2; ++row) {
        // Pixels of a 24-bit bitmap are stored blue first, hence the reversed order. Both rows are
        // equal, so it does not matter that a positive height stores the bottom row first.
        const char pixel[] = {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
        bytes.append(pixel, 3);
        bytes.append(pixel, 3);
        // Two zero bytes bring the six bytes of pixels up to the eight of rowBytes.
        bytes.append(2, '\0');
    }
    WriteFile(path, bytes);
}

struct Query {
    std::string who;
    int kind;
    HWND window;
    std::string text;
};
// One log shared by both recording classes, so its order shows which listener was asked first.
// Tests clear it right before the step they measure.
std::vector<Query> g_queries;

// Records every question; answers those about its own window.
class RecordingPage : public CNoneFrameDlg {
public:
    RecordingPage(HWND parent) : CNoneFrameDlg(IDD_TEST_PAGE, parent) { }
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override
    {
        // Logged before the base class is called, because text is passed by reference and may hold
        // the answer afterwards.
        g_queries.push_back({"page", kind, window, text.GetString()});
        return CNoneFrameDlg::OnSkinQuery(kind, window, text, skinIt);
    }
};

// Declines whatever it is asked. Since it returns FALSE, the question moves on to the next
// listener, so both can appear in the log for the same question.
class Bystander : public CSkinChangeListener {
public:
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override
    {
        g_queries.push_back({"bystander", kind, window, text.GetString()});
        *skinIt = FALSE;
        return FALSE;
    }
};

// A window of another module that names itself.
LRESULT CALLBACK SelfNamingProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // wParam is the size of the buffer and lParam its address. Returning 0 with a key filled in
    // means the window wants to be skinned under that key.
    if (msg == WM_SKIN_CHANGE_CHECK) {
        lstrcpynA(reinterpret_cast<char*>(lParam), "Lobby.EnterRoom.Dlg", static_cast<int>(wParam));
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

// A procedure another part of the program puts in front of a skinned one.
WNDPROC g_covered = nullptr;
// WM_NCDESTROY is the last message a window receives, so seeing it here shows that the covering
// procedure stayed in the chain to the end.
bool g_coverSawNcDestroy = false;
LRESULT CALLBACK CoveringProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCDESTROY)
        g_coverSawNcDestroy = true;
    // CallWindowProcA is needed because the value SetWindowLongPtrA returned may be a handle
    // rather than a plain function address.
    return CallWindowProcA(g_covered, window, msg, wParam, lParam);
}

// Gets the colour by sending WM_ERASEBKGND with a memory DC of its own, so the window need not be
// visible or in front.
COLORREF ErasedColour(HWND window)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC: a new memory DC holds a 1 x 1 monochrome bitmap, and one compatible
    // with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    COLORREF colour = GetPixel(dc, 4, 4);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return colour;
}

class SkinEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_queries.clear();
        themes = testsupport::NewTempFolder("skin_engine_test");
        // Must stand before pop_back, which is undefined on an empty string. A fatal failure here
        // also keeps the test body from running.
        ASSERT_FALSE(themes.empty());
        themes.pop_back();  // the paths below add their own backslash
        // The second theme is written first, so the order the listing test expects is not the
        // order of creation.
        MakeTheme("b_second", "第二主题", "bkColor:000080", "");
        // The extra section gives the self-naming windows a green background of their own. The
        // image "escape" points into the neighbouring theme's folder.
        MakeTheme("a_first", "测试主题", "bkColor:102030",
                  "<section key=\"Lobby.EnterRoom.Dlg\" attributes=\"bkColor:00FF00\"/>"
                  "<image name=\"close\" file=\"close.bmp\"/><image name=\"escape\" "
                  "file=\"..\\b_second\\close.bmp\"/>");
        // A folder without a Skin.xml, which the listing must leave out.
        CreateDirectoryA((themes + "\\no_theme").c_str(), nullptr);
        WriteBitmapFile(themes + "\\a_first\\close.bmp", 255, 0, 0);
        // This file exists, so when "escape" fails to load, the cause is its place outside the
        // theme's folder and not a missing file.
        WriteBitmapFile(themes + "\\b_second\\close.bmp", 0, 0, 255);
        ASSERT_TRUE(engine.Load());
        // Windows created on a thread with another id are not asked about, so this must be set
        // before a test creates its windows.
        g_uiThreadId = GetCurrentThreadId();
    }
    void TearDown() override
    {
        engine.Unload();
        g_uiThreadId = 0;
        // RemoveDirectoryA fails on a folder that is not empty, so files go first, then the theme
        // folders, and the root last.
        for (const char* dir : {"a_first", "b_second"}) {
            DeleteFileA((themes + "\\" + dir + "\\Skin.xml").c_str());
            DeleteFileA((themes + "\\" + dir + "\\close.bmp").c_str());
            RemoveDirectoryA((themes + "\\" + dir).c_str());
        }
        RemoveDirectoryA((themes + "\\no_theme").c_str());
        RemoveDirectoryA(themes.c_str());
    }
    // Name and attributes go into the XML as they are, with no escaping and no conversion, so the
    // bytes of the name must be GBK to agree with the declaration.
    void MakeTheme(const char* folder, const char* name, const char* pageAttributes,
                   const std::string& more)
    {
        std::string dir = themes + "\\" + folder;
        CreateDirectoryA(dir.c_str(), nullptr);
        WriteFile(dir + "\\Skin.xml",
                  std::string("<?xml version=\"1.0\" encoding=\"GBK\"?><theme name=\"") + name +
                      "\">" + "<section key=\"noneframedlg\" attributes=\"" + pageAttributes +
                      "\"/>" + more + "</theme>");
    }
    std::string Path(const char* folder) const { return themes + "\\" + folder + "\\Skin.xml"; }

    std::string themes;
    CSkinEngine engine;
};

TEST_F(SkinEngineTest, MissingLibraryIsReported)
{
    // A separate object, because the fixture's engine is already loaded. After the failed load its
    // function pointers must still be null.
    CSkinEngine none;
    EXPECT_FALSE(none.Load("NoSuchSkinLibrary.dll"));
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_EQ(nullptr, none.SkinEngineCreate);
}

TEST_F(SkinEngineTest, AsksTheWindowThenTheListenersInAttachOrder)
{
    ASSERT_TRUE(engine.Start(Path("a_first").c_str()));
    HWND host =
        CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(host);
    Bystander bystander;
    // Attached before the page exists, so it stands ahead of the page in the list.
    bystander.Attach(&g_skinListeners);
    g_queries.clear();

    RecordingPage page(host);
    ASSERT_TRUE(page.Create());
    // The page: named by its own listener after the bystander said no, then
    // handed its section's attributes, then told to lay out again.
    std::vector<std::string> aboutPage;
    // Keeps only questions about the page itself, since its controls raise questions too. An entry
    // reads who:kind:text; a name question to the page arrives with no text and becomes "page:0:".
    for (const auto& q : g_queries)
        if (q.window == page.m_hWnd)
            aboutPage.push_back(q.who + ":" + std::to_string(q.kind) + ":" + q.text);
    EXPECT_EQ((std::vector<std::string>{"bystander:0:", "page:0:", "bystander:2:bkColor:102030",
                                        "page:2:bkColor:102030", "bystander:3:", "page:3:"}),
              aboutPage);
    // Its controls are asked after it, in template order.
    HWND firstChild = GetWindow(page.m_hWnd, GW_CHILD);
    ASSERT_TRUE(firstChild);
    bool childAsked = false;
    for (const auto& q : g_queries)
        childAsked = childAsked || (q.window == firstChild && q.kind == SKIN_QUERY_NAME);
    EXPECT_TRUE(childAsked);
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), ErasedColour(page.m_hWnd));

    // A theme change hands the skinned page the new attributes.
    g_queries.clear();
    // The page is not created again: the same window must get the new attributes and paint 000080
    // where it painted 102030 before.
    engine.ChangeTheme(Path("b_second").c_str());
    bool gotNew = false;
    for (const auto& q : g_queries)
        gotNew = gotNew ||
            (q.who == "page" && q.kind == SKIN_QUERY_ATTRIBUTES && q.text == "bkColor:000080");
    EXPECT_TRUE(gotNew);
    EXPECT_EQ(RGB(0, 0, 0x80), ErasedColour(page.m_hWnd));

    // The page goes before its parent, whose destruction would take the page's window with it.
    page.DestroyWindow();
    bystander.Detach();
    DestroyWindow(host);
}

TEST_F(SkinEngineTest, WindowOfAnotherModuleNamesItselfWithoutListeners)
{
    ASSERT_TRUE(engine.Start(Path("a_first").c_str()));
    Bystander bystander;
    // Attached so that a question to the listeners would leave a trace; without it the loop below
    // would prove nothing.
    bystander.Attach(&g_skinListeners);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = SelfNamingProc;
    wc.lpszClassName = "SelfNamingTestWnd";
    // The result is ignored because two tests register this class. The second call fails on the
    // existing name, and the class already there has the same procedure.
    RegisterClassA(&wc);
    g_queries.clear();
    HWND window = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(window);
    for (const auto& q : g_queries)
        EXPECT_NE(window, q.window) << q.who << " was asked about the window";
    // Skinned with its own key: its section's colour.
    EXPECT_EQ(RGB(0, 0xFF, 0), ErasedColour(window));
    DestroyWindow(window);
    bystander.Detach();
}

// Uses two windows because stopping differs by who is in front. For plain, the engine's procedure
// is the current one and can be taken out. For covered, CoveringProc is in front, and putting the
// old procedure back would cut it out of the chain.
TEST_F(SkinEngineTest, StoppedEngineLeavesSkinnedWindowsWorkingWithTheirOwnProcedures)
{
    ASSERT_TRUE(engine.Start(Path("a_first").c_str()));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = SelfNamingProc;
    wc.lpszClassName = "SelfNamingTestWnd";
    RegisterClassA(&wc);
    HWND plain = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
    HWND covered = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(plain && covered);
    // Both must be green first, or the "not green" checks after the shutdown would pass without
    // the engine ever having painted.
    ASSERT_EQ(RGB(0, 0xFF, 0), ErasedColour(plain));
    ASSERT_EQ(RGB(0, 0xFF, 0), ErasedColour(covered));
    g_coverSawNcDestroy = false;
    // The returned value is the procedure the engine installed when the window was created.
    // CoveringProc needs it to pass messages on.
    g_covered = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(covered, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CoveringProc)));

    // Shutdown leaves the library loaded, which matters because covered still calls through the
    // engine's procedure. Unload follows in TearDown, after both windows are destroyed.
    engine.Shutdown();
    // The window the engine was in front of has its own procedure again.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&SelfNamingProc), GetWindowLongPtrA(plain, GWLP_WNDPROC));
    // The class has no background brush, so the default procedure does not fill the background
    // either.
    EXPECT_NE(RGB(0, 0xFF, 0), ErasedColour(plain));
    // Behind the other procedure the engine only passes messages on.
    EXPECT_NE(RGB(0, 0xFF, 0), ErasedColour(covered));
    char name[64] = {};
    // The question passes the cover, then the stopped engine, then SelfNamingProc; the right key
    // shows the whole chain still works.
    SendMessageA(covered, WM_SKIN_CHANGE_CHECK, sizeof name, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ("Lobby.EnterRoom.Dlg", name);
    EXPECT_TRUE(DestroyWindow(covered));
    EXPECT_TRUE(g_coverSawNcDestroy);
    EXPECT_TRUE(DestroyWindow(plain));
}

TEST_F(SkinEngineTest, WorkerThreadWindowsStayPlain)
{
    ASSERT_TRUE(engine.Start(Path("a_first").c_str()));
    Bystander bystander;
    bystander.Attach(&g_skinListeners);
    g_queries.clear();
    bool created = false;
    std::thread worker([&] {
        HWND window =
            CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        created = window != nullptr;
        // Destroyed on the worker, since a window can be destroyed only by the thread that created
        // it.
        DestroyWindow(window);
    });
    // After the join the worker no longer runs, so created and g_queries can be read without a
    // lock.
    worker.join();
    EXPECT_TRUE(created);
    EXPECT_TRUE(g_queries.empty()) << g_queries.size();
    bystander.Detach();
}

TEST_F(SkinEngineTest, ThemesAreListedInFolderOrderWithTheirInformation)
{
    SKIN_THEME_ENTRY* entries = nullptr;
    uint32_t count = 0;
    // Start is not called in this test: listing themes and reading their information need only the
    // loaded library.
    ASSERT_TRUE(engine.SkinEngineEnumThemes(themes.c_str(), &entries, &count));
    // Three folders exist, but no_theme has no Skin.xml and is not counted.
    ASSERT_EQ(2u, count);
    EXPECT_EQ(Path("a_first"), entries[0].path);
    EXPECT_EQ(Path("b_second"), entries[1].path);
    SKIN_THEME_INFO info = {};
    ASSERT_TRUE(engine.SkinEngineGetThemeInfo(entries[1].path, &info));
    EXPECT_STREQ("第二主题", info.name);
    ASSERT_NE(nullptr, info.preview);
    EXPECT_EQ(OBJ_BITMAP, static_cast<int>(GetObjectType(info.preview)));
    // The preview bitmap belongs to the caller, and so does the single block of entries released
    // next.
    DeleteObject(info.preview);
    LocalFree(entries);

    SKIN_THEME_INFO none = {};
    EXPECT_FALSE(engine.SkinEngineGetThemeInfo((themes + "\\no_theme\\Skin.xml").c_str(), &none));
    // An existing folder without themes is a success with a count of 0, while a folder that does
    // not exist is a failure.
    EXPECT_TRUE(engine.SkinEngineEnumThemes((themes + "\\no_theme").c_str(), &entries, &count));
    EXPECT_EQ(0u, count);
    EXPECT_FALSE(engine.SkinEngineEnumThemes((themes + "\\absent").c_str(), &entries, &count));
}

TEST_F(SkinEngineTest, NamedImagesOfTheLoadedTheme)
{
    ASSERT_TRUE(engine.Start(Path("a_first").c_str()));
    void* source = engine.SkinEngineGetImageSource(engine.GetHandle());
    ASSERT_NE(nullptr, source);
    // A value that is neither null nor a real handle. It shows that a successful load replaces it
    // and, when set again below, that a failed load clears it.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    ASSERT_TRUE(engine.SkinEngineLoadImage(source, "close", &bitmap));
    ASSERT_NE(nullptr, bitmap);
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    EXPECT_EQ(2, info.bmWidth);
    DeleteObject(bitmap);
    bitmap = reinterpret_cast<HBITMAP>(1);
    EXPECT_FALSE(engine.SkinEngineLoadImage(source, "missing", &bitmap));
    EXPECT_EQ(nullptr, bitmap);
    // A file outside the theme's folder is not read.
    EXPECT_FALSE(engine.SkinEngineLoadImage(source, "escape", &bitmap));
    EXPECT_EQ(nullptr, bitmap);
}

TEST_F(SkinEngineTest, AttributesOfAKeyAndControlsWithoutAClass)
{
    ASSERT_TRUE(engine.Start(Path("a_first").c_str()));
    char buffer[128] = {};
    // Pairs the buffer with its capacity. For an unknown key the call returns FALSE and empties
    // the buffer, so the earlier text does not remain.
    SKIN_TEXT text = {buffer, sizeof buffer};
    EXPECT_TRUE(engine.SkinEngineGetAttributes(engine.GetHandle(), "noneframedlg", &text));
    EXPECT_STREQ("bkColor:102030", buffer);
    EXPECT_FALSE(engine.SkinEngineGetAttributes(engine.GetHandle(), "Absent.Key", &text));
    EXPECT_STREQ("", buffer);
    RECT rect = {0, 0, 10, 10};
    EXPECT_EQ(nullptr,
              engine.SkinEngineCreateControl(nullptr, "unknownclass", nullptr, WS_CHILD, 1, &rect,
                                             nullptr));
}

TEST_F(SkinEngineTest, ShippedDefaultThemeIsFound)
{
    // ProgramFolder already ends in a backslash, so the name is appended directly.
    std::string folder = ProgramFolder() + "SkinTheme";
    SKIN_THEME_ENTRY* entries = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(engine.SkinEngineEnumThemes(folder.c_str(), &entries, &count));
    // Other themes may lie beside the default one, so the count has only a lower bound and the
    // entry is looked up by path.
    ASSERT_GE(count, 1u);
    bool found = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (std::string(entries[i].path) != folder + "\\basic\\Skin.xml")
            continue;
        found = true;
        SKIN_THEME_INFO info = {};
        ASSERT_TRUE(engine.SkinEngineGetThemeInfo(entries[i].path, &info));
        EXPECT_STREQ("经典蓝", info.name);
        DeleteObject(info.preview);
    }
    LocalFree(entries);
    EXPECT_TRUE(found);
}

}  // namespace
