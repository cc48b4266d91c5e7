// Glazel's outlook bar and personal-info strip, made through the engine's
// control creation in a test frame: the folder layout and captions read
// back from the windows, the folders' notifications arriving at the tree
// parent, the strip's own message map handling its window, its pictures
// and part widths from its theme section, and scroll-bar skinning leaving
// a window's client size alone.
#include "outside/glazel/include/glazel_controls.h"
#include "shell/skin_engine.h"
#include "shell/skin_listener.h"
#include "tests/support/unique_name.h"

#include "fx/app.h"
#include "fx/frame.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A 24-bit bitmap file of one colour.
void WriteBitmap(const std::string& path, int width, int height, COLORREF colour)
{
    // Bitmap rows are padded to a multiple of four bytes: a width of 90 takes 270 bytes of colour,
    // (270 + 3) & ~3 gives 272.
    int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, at 14 + 40 = 54 bytes. A 90 by 58 picture then
    // fills 54 + 272 * 58 = 15830 bytes.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
    // The vector starts zeroed, so the padding bytes at each row's end, which the loop below
    // skips, are written as zeros.
    std::vector<unsigned char> pixels(static_cast<size_t>(stride * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The step along a row is three bytes but the step between rows is the padded stride.
            // A 24-bit bitmap stores blue first, hence the order of the three writes.
            unsigned char* p = &pixels[static_cast<size_t>(y * stride + x * 3)];
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    FILE* out = std::fopen(path.c_str(), "wb");
    // A fatal assertion leaves just this helper: SetUp goes on to its next step, with the test
    // already marked as failed.
    ASSERT_NE(nullptr, out);
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    std::fclose(out);
}

// Binary mode keeps the text byte for byte, so a newline is not turned into a carriage return and
// newline.
void WriteText(const std::string& path, const std::string& text)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

// Records what the folders' windows send.
class CTestFrame : public CFrameWnd {
public:
    std::vector<UINT> notifyCodes;
    std::vector<UINT> commands;

protected:
    // Keeps the low word of wParam, the control's id, and drops the notification code in the high
    // word, so LBN_SELCHANGE and LBN_DBLCLK from list 110 both record 110.
    BOOL OnCommand(WPARAM wParam, LPARAM, LRESULT& result) override
    {
        commands.push_back(LOWORD(wParam));
        result = 0;
        return TRUE;
    }
    // Answers with 77, a value a test can recognise when it comes back through the bar to the
    // sender of the notification.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        notifyCodes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        *result = 77;
        return TRUE;
    }
};

// A strip whose own map counts what reaches it.
class CTestStrip : public CPersonalInfoWnd {
public:
    int paints = 0;
    std::vector<UINT> presses;

protected:
    FX_DECLARE_MESSAGE_MAP()
    void OnPaint()
    {
        // BeginPaint validates the update region. Without it the window would stay invalid and
        // WM_PAINT would come again and again.
        PAINTSTRUCT ps;
        BeginPaint(m_hWnd, &ps);
        EndPaint(m_hWnd, &ps);
        ++paints;
    }
    LRESULT OnPress(WPARAM, LPARAM lParam)
    {
        // The packed position is stored as it came, so a test can compare it with the MAKELPARAM
        // value it sent.
        presses.push_back(static_cast<UINT>(lParam));
        return 0;
    }
};

FX_BEGIN_MESSAGE_MAP(CTestStrip, CPersonalInfoWnd)
FX_ON_WM_PAINT(OnPaint)
FX_ON_MESSAGE(WM_LBUTTONDOWN, OnPress)
FX_END_MESSAGE_MAP()


class GlazelOutlookTest : public ::testing::Test {
protected:
    // The order matters: the pictures and the theme must be on disk and the DLL loaded before
    // Start reads Skin.xml. The frame comes last and stays hidden, so tests that need visible
    // windows or pixels show it themselves.
    void SetUp() override
    {
        m_folder = testsupport::NewTempFolder("glazel_outlook_");
        ASSERT_FALSE(m_folder.empty());
        // All three pictures are 90 by 58, the numbers the strip test reads back as the bitmap's
        // width and the strip's new height.
        WriteBitmap(m_folder + "normal.bmp", 90, 58, RGB(0x10, 0x20, 0x30));
        WriteBitmap(m_folder + "hover.bmp", 90, 58, RGB(0x40, 0x50, 0x60));
        WriteBitmap(m_folder + "open.bmp", 90, 58, RGB(0x70, 0x80, 0x90));
        // The theme holds one deliberate gap: bkOpenHover names the image "missing", which has no
        // image element. Colours are written as red, green, blue in hex, so captionColor:C08040 is
        // read back as RGB(0xC0, 0x80, 0x40).
        WriteText(m_folder + "Skin.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<theme name=\"t\">\n"
                  "<default attributes=\"bkColor:F0F0F0|textColor:000000\"/>\n"
                  "<section key=\"Test.Bar\" attributes=\"captionColor:C08040|borderColor:204060\"/>\n"
                  "<section key=\"Test.Strip\" attributes=\"bkNormal:n|bkHover:h|bkOpen:o|"
                  "bkOpenHover:missing|leftWidth:30|rightWidth:25\"/>\n"
                  "<section key=\"Common.Scrollbar\" attributes=\"bkColor:C8D8EC\"/>\n"
                  "<image name=\"n\" file=\"normal.bmp\"/>\n<image name=\"h\" file=\"hover.bmp\"/>\n"
                  "<image name=\"o\" file=\"open.bmp\"/>\n</theme>\n");
        ASSERT_TRUE(m_engine.Load((testsupport::ProgramFolder() + "Glazel.dll").c_str()));
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        ASSERT_TRUE(m_engine.Start((m_folder + "Skin.xml").c_str()));
        ASSERT_TRUE(m_frame.Create("测试", WS_POPUP | WS_CLIPCHILDREN, CRect(40, 40, 340, 540)));
    }
    // Runs even when an assertion in SetUp failed, hence the check for a window. The frame and its
    // child windows go before the engine is unloaded, because the controls' window classes come
    // with the DLL.
    void TearDown() override
    {
        if (m_frame.IsWindow())
            m_frame.DestroyWindow();
        m_engine.Unload();
        // The listeners object is a global that outlasts this fixture, so the thread id set in
        // SetUp is taken back.
        g_skinListeners.SetUiThreadId(0);
        testsupport::RemoveFolderTree(m_folder);
    }
    // Makes a control the way the lobby's code would, through the engine: the word picks the kind
    // and the object is the one to be bound. Null comes back when the engine refuses, which some
    // tests expect.
    HWND Create(CWnd* object, const char* word, RECT rect, HWND parent = nullptr)
    {
        return m_engine.SkinEngineCreateControl(object, word, parent ? parent : m_frame.m_hWnd,
                                                WS_CHILD | WS_VISIBLE, 1004, &rect, nullptr);
    }
    // The engine's answer is dropped, so a test has to judge by what changed: colours, pictures or
    // sizes.
    void SkinAs(HWND window, const char* key)
    {
        m_engine.SkinEngineSkinWindow(window, m_engine.GetHandle(), key, 0);
    }
    // LBS_NOINTEGRALHEIGHT stops the list box from rounding its height to whole items, which would
    // break the exact comparison with the caption's edge. The 10 by 10 size is a placeholder that
    // the bar's layout replaces.
    HWND ChildList(HWND parent, UINT id)
    {
        return CreateWindowExA(0, WC_LISTBOXA, "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0, 10, 10,
                               parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                               nullptr);
    }

    // File names are appended directly, so the path has to end in a separator. The members are
    // destroyed in reverse order, the frame before the engine.
    std::string m_folder;
    CSkinEngine m_engine;
    CTestFrame m_frame;
};

TEST_F(GlazelOutlookTest, FoldersStackTheirCaptionsAndTheCurrentWindowFillsTheRest)
{
    COutlook2Ctrl bar;
    // IsWindowVisible is true for a child just when its ancestors are visible too, so the frame
    // must be shown before the lists are judged.
    m_frame.ShowWindow(SW_SHOWNOACTIVATE);
    HWND window = Create(&bar, "outlookbar", RECT{0, 0, 200, 300});
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, bar.m_hWnd);
    EXPECT_EQ(-1, bar.GetCurFolder());
    EXPECT_EQ(0, bar.AddFolderRes("游戏列表", 0, 0));
    EXPECT_EQ(0, bar.AddFolderItem("", 0, -1));
    EXPECT_EQ(1, bar.AddFolderRes("好友", 0, 0));
    // The last argument 5 matches none of the two folders and gives -1, while the -1 passed above
    // was accepted.
    EXPECT_EQ(-1, bar.AddFolderItem("", 0, 5));
    // Both lists start as children of the frame, so finding the bar as the parent afterwards
    // proves that AddSubItem moved them.
    HWND first = ChildList(m_frame.m_hWnd, 110);
    HWND second = ChildList(m_frame.m_hWnd, 111);
    EXPECT_TRUE(bar.AddSubItem(first, true, 0, -1));
    // Passing -1 as the folder means the last one added: this list lands in folder 1, which is why
    // it is hidden while folder 0 is current.
    EXPECT_TRUE(bar.AddSubItem(second, true, -1, -1));
    EXPECT_FALSE(bar.AddSubItem(nullptr, true, 0, -1));
    EXPECT_EQ(window, GetParent(first));
    EXPECT_EQ(2, bar.GetFolderCount());
    EXPECT_EQ(0, bar.GetCurFolder());

    // Folder 0 current: its caption on top, folder 1's at the bottom, the
    // list between them; the other folder's window hidden.
    RECT caption0, caption1;
    ASSERT_TRUE(bar.GetFolderRect(0, &caption0));
    ASSERT_TRUE(bar.GetFolderRect(1, &caption1));
    EXPECT_EQ(0, caption0.top);
    EXPECT_EQ(300, caption1.bottom);
    RECT body;
    GetWindowRect(first, &body);
    // Converts from screen to the bar's client coordinates, those GetFolderRect uses. A RECT is
    // passed as its two corner points.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&body), 2);
    EXPECT_EQ(caption0.bottom, body.top);
    EXPECT_EQ(caption1.top, body.bottom);
    EXPECT_EQ(200, body.right - body.left);
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_FALSE(IsWindowVisible(second));

    // A click on folder 1's caption makes it current.
    POINT at = {100, (caption1.top + caption1.bottom) / 2};
    // SendMessageA returns after the bar has handled the click, so the results can be checked
    // without pumping messages.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(1, bar.GetCurFolder());
    EXPECT_FALSE(IsWindowVisible(first));
    EXPECT_TRUE(IsWindowVisible(second));
    // The layout has changed, so the rectangle is read again: caption 1 has moved from the bottom
    // up to 24, under caption 0, and its window has the space below.
    ASSERT_TRUE(bar.GetFolderRect(1, &caption1));
    EXPECT_EQ(24, caption1.top);
    // The call returns 1, the folder that was current until then; subtracting 1 gives the expected
    // 0. Index 2 is past the last folder and gives -1.
    EXPECT_EQ(0, bar.SetCurFolder(0, true) - 1);
    EXPECT_EQ(-1, bar.SetCurFolder(2, true));
    EXPECT_FALSE(bar.GetFolderRect(2, &caption1));
}

TEST_F(GlazelOutlookTest, FolderCaptionSetterRedrawsTheCaptionInTheSkinColours)
{
    COutlook2Ctrl bar;
    HWND window = Create(&bar, "outlookbar", RECT{0, 0, 200, 300});
    ASSERT_NE(nullptr, window);
    SkinAs(window, "Test.Bar");
    ASSERT_EQ(0, bar.AddFolderRes("游戏列表", 0, 0));
    // Pixels can be read from the window's DC only while the window is visible.
    m_frame.ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_EQ(CString("游戏列表"), bar.GetFolderText(0));
    EXPECT_TRUE(bar.SetFolderText(0, "同时在线人数:42"));
    EXPECT_EQ(CString("同时在线人数:42"), bar.GetFolderText(0));
    EXPECT_FALSE(bar.SetFolderText(1, "x"));
    // An index without a folder gives an empty text, not an error, so a caller that must tell the
    // two apart has to check the count.
    EXPECT_EQ(CString(""), bar.GetFolderText(1));
    // RDW_UPDATENOW makes the window paint before the call returns, so the pixels below show the
    // new caption.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(window);
    EXPECT_EQ(RGB(0x20, 0x40, 0x60), GetPixel(dc, 0, 0));    // border
    EXPECT_EQ(RGB(0xC0, 0x80, 0x40), GetPixel(dc, 190, 3));  // caption
    ReleaseDC(window, dc);
}

TEST_F(GlazelOutlookTest, FolderWindowsSpeakToTheTreeParentElseToTheBarsParent)
{
    CTestFrame treeParent;
    ASSERT_TRUE(treeParent.Create("树", WS_POPUP, CRect(0, 0, 50, 50)));
    COutlook2Ctrl bar;
    HWND window = Create(&bar, "outlookbar", RECT{0, 0, 200, 300});
    ASSERT_NE(nullptr, window);
    bar.AddFolderRes("游戏列表", 0, 0);
    HWND list = ChildList(window, 110);
    bar.AddSubItem(list, true, 0, -1);

    NMHDR hdr = {list, 110, static_cast<UINT>(NM_DBLCLK)};
    // Getting 77 back shows two things: the frame received the notification, and the bar returned
    // the frame's result and not one of its own.
    EXPECT_EQ(77, SendMessageA(window, WM_NOTIFY, 110, reinterpret_cast<LPARAM>(&hdr)));
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(110, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    // Whole vectors are compared, so a notification delivered twice would fail as well as a lost
    // one.
    EXPECT_EQ(std::vector<UINT>{static_cast<UINT>(NM_DBLCLK)}, m_frame.notifyCodes);
    EXPECT_EQ(std::vector<UINT>{110u}, m_frame.commands);

    bar.SetTreeParent(treeParent.m_hWnd);
    hdr.code = static_cast<UINT>(NM_RCLICK);
    SendMessageA(window, WM_NOTIFY, 110, reinterpret_cast<LPARAM>(&hdr));
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(110, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(std::vector<UINT>{static_cast<UINT>(NM_RCLICK)}, treeParent.notifyCodes);
    EXPECT_EQ(std::vector<UINT>{110u}, treeParent.commands);
    // The frame still has its single notification from before, so the tree parent replaces the
    // bar's parent and is not merely added to it.
    EXPECT_EQ(1u, m_frame.notifyCodes.size());
    treeParent.DestroyWindow();
}

TEST_F(GlazelOutlookTest, PersonalInfoStripIsTheCallersObjectWithItsThemePictures)
{
    CTestStrip strip;
    HWND window = Create(&strip, "personalinfownd", RECT{3, 0, 200, 20});
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, strip.m_hWnd);
    // The handle maps to the caller's own object, not to a temporary wrapper, so its overridden
    // message map is the one in use.
    EXPECT_EQ(&strip, CWnd::FromHandle(window));
    // Its own map gets the window's messages.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9));
    EXPECT_EQ(std::vector<UINT>{static_cast<UINT>(MAKELPARAM(7, 9))}, strip.presses);
    m_frame.ShowWindow(SW_SHOWNOACTIVATE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // At least one paint: showing the frame may already have caused another before the forced
    // redraw.
    EXPECT_GE(strip.paints, 1);
    // Not skinned yet: no pictures.
    EXPECT_EQ(nullptr, strip.GetBackground(0));

    SkinAs(window, "Test.Strip");
    BITMAP info = {};
    ASSERT_NE(nullptr, strip.GetBackground(0));
    ASSERT_TRUE(GetObjectA(strip.GetBackground(0), sizeof info, &info));
    EXPECT_EQ(90, info.bmWidth);
    EXPECT_NE(nullptr, strip.GetBackground(1));
    EXPECT_NE(nullptr, strip.GetBackground(2));
    EXPECT_EQ(nullptr, strip.GetBackground(3));  // names an image the theme lacks
    EXPECT_EQ(30, strip.GetLeftWidth());
    EXPECT_EQ(25, strip.GetRightWidth());
    // The strip takes the picture's height and keeps its place and width.
    RECT rect;
    GetWindowRect(window, &rect);
    // Into the frame's client coordinates, the ones the strip was created with, so left and right
    // can be compared with 3 and 200.
    MapWindowPoints(nullptr, m_frame.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    // The strip was made 20 high and now ends at 58, the picture's height, since its top is at 0.
    EXPECT_EQ((RECT{3, 0, 200, 58}).bottom, rect.bottom);
    EXPECT_EQ(3, rect.left);
    EXPECT_EQ(200, rect.right);

    // Applying the theme again hands out fresh pictures, the old ones freed.
    HBITMAP before = strip.GetBackground(0);
    ASSERT_TRUE(m_engine.SkinEngineLoadTheme(m_engine.GetHandle(), (m_folder + "Skin.xml").c_str()));
    ASSERT_TRUE(m_engine.SkinEngineApplyTheme(m_engine.GetHandle()));
    ASSERT_NE(nullptr, strip.GetBackground(0));
    EXPECT_NE(before, strip.GetBackground(0));
    // GetObjectA returns 0 for a handle that no longer names an object. A bitmap from
    // GetBackground is therefore good only until the theme is applied again, and callers must
    // fetch it anew.
    EXPECT_EQ(0, GetObjectA(before, sizeof info, &info));

    // Without an object there is no strip.
    RECT small = {0, 0, 10, 10};
    EXPECT_EQ(nullptr, m_engine.SkinEngineCreateControl(nullptr, "personalinfownd", m_frame.m_hWnd,
                                                        WS_CHILD, 1, &small, nullptr));
    // An object that has its window is not taken again.
    EXPECT_EQ(nullptr, Create(&strip, "personalinfownd", small));
}

TEST_F(GlazelOutlookTest, SkinningScrollBarsKeepsTheClientSize)
{
    HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 180,
                                240, m_frame.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, tree);
    RECT before, after;
    GetClientRect(tree, &before);
    EXPECT_TRUE(m_engine.SkinEngineSkinScrollbars(m_engine.GetHandle(), tree, "Common.Scrollbar"));
    GetClientRect(tree, &after);
    // Skinned bars must take exactly the room of the system's own, otherwise the tree's contents
    // would be laid out anew.
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_FALSE(m_engine.SkinEngineSkinScrollbars(m_engine.GetHandle(), tree, "No.Such.Section"));
}

}  // namespace
