// Glazel's tab control, made through the engine's control creation inside
// a dialog, and the frames the engine paints for skinned dialogs: pixels
// read back from the windows' device contexts (the null driver keeps them).
#include "outside/glazel/include/glazel_controls.h"
#include "shell/skin_engine.h"
#include "shell/skin_listener.h"
#include "tests/outside/glazel_test_res.h"

#include "fx/dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// These colours repeat the theme that SetUp writes: captionColor:204080 is red 20, green 40, blue
// 80, so it is compared as RGB(0x20, 0x40, 0x80). A COLORREF keeps red in its low byte, so the
// theme's digits can't be used as one hex number. Change the theme text and these together.
const COLORREF kCaption = RGB(0x20, 0x40, 0x80);
const COLORREF kCaptionInactive = RGB(0x80, 0x90, 0xA0);
const COLORREF kBorder = RGB(0x10, 0x20, 0x30);
const COLORREF kTabSelected = RGB(0xFF, 0xF0, 0xC0);
const COLORREF kTabItem = RGB(0xC0, 0xD0, 0xE0);
// Appears nowhere in the theme, so a pixel that still has it after a message was not repainted.
const COLORREF kJunk = RGB(0x01, 0xFE, 0x02);

// Folder of the running test program, without the trailing backslash; SetUp adds "\\Glazel.dll" to
// it.
std::string ProgramFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\'));
}

// The skin keys of the test's windows, answered through the listener list.
class KeyTable : public CSkinChangeListener {
public:
    std::map<HWND, std::string> keys;
    std::map<HWND, int> named;  // windows that were given their key
    // Answers only name queries, and only for windows entered in keys. A name query for any other
    // window sets skinIt to FALSE; other kinds of query leave both outputs untouched.
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override
    {
        auto it = keys.find(window);
        if (kind != SKIN_QUERY_NAME || it == keys.end()) {
            if (kind == SKIN_QUERY_NAME)
                *skinIt = FALSE;
            return FALSE;
        }
        text = it->second.c_str();
        *skinIt = TRUE;
        ++named[window];
        return TRUE;
    }
};
// Points at the running fixture's m_keys from SetUp to TearDown. TestDialog::OnInitDialog uses it
// without a null check, so dialogs can only be created in between.
KeyTable* g_keys = nullptr;

// One notification from the tab control. selectionThen is the selection read while the
// notification was being handled, which is what tells a notice before the change from one after
// it.
struct Notice {
    UINT code;
    int index;
    POINT point;
    int selectionThen;
};

// A modeless test dialog; it names itself to the engine with the given key
// and may make the tab control while it is initialised, as the login
// dialog does.
class TestDialog : public CDialog {
public:
    // The engine is kept by reference and has to outlive the dialog. The tests hold the dialog as
    // a local, so it is gone before TearDown unloads the engine.
    TestDialog(CSkinEngine& engine, const char* key, bool withTab)
        : CDialog(IDD_GLAZEL_TEST_DLG), m_engine(engine), m_key(key), m_withTab(withTab)
    { }

    CSkinTabCtrl tab;
    HWND created = nullptr;
    std::vector<Notice> notices;

    BOOL OnInitDialog() override
    {
        // The window handle is first known here. A name query for this window before this line
        // finds no entry and is answered with FALSE.
        g_keys->keys[m_hWnd] = m_key;
        if (m_withTab) {
            RECT rect = {11, 40, 194, 62};
            created = m_engine.SkinEngineCreateControl(
                &tab, "tabctrl", m_hWnd, WS_CHILD | WS_VISIBLE | 0x204, 1003, &rect, nullptr);
            if (!created)
                return -1;
            // The control's handle exists only once creation has returned, so its key is added
            // afterwards, and a name query during the creation gets FALSE.
            g_keys->keys[created] = "Login.ContentWnd.Tab";
            tab.InsertItem(0, "用户名");
            tab.InsertItem(1, "用户ID");
            tab.SetCurSel(0);
        }
        return TRUE;
    }

protected:
    bool ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (msg == WM_NOTIFY) {
            // Other controls' WM_NOTIFY records may be shorter than SKIN_TAB_NOTIFY. Only the
            // common header is read until the id and window show that the record is the tab's.
            auto* record = reinterpret_cast<SKIN_TAB_NOTIFY*>(lParam);
            if (record->hdr.idFrom == 1003 && record->hdr.hwndFrom == tab.m_hWnd) {
                // GetCurSel is asked inside the handler; asked after the click it would give the
                // final selection for both notices.
                notices.push_back(
                    {record->hdr.code, record->index, record->point, tab.GetCurSel()});
                result = 0;
                return true;
            }
        }
        return CDialog::ProcessWindowMessage(msg, wParam, lParam, result);
    }

private:
    CSkinEngine& m_engine;
    std::string m_key;
    bool m_withTab;
};

// Like the login dialog: it answers WM_NCPAINT itself and draws nothing.
class NcEatingDialog : public TestDialog {
public:
    using TestDialog::TestDialog;
    FX_DECLARE_MESSAGE_MAP()
    void OnNcPaint(HRGN) { }
};
// Messages without an entry here go on to TestDialog, so its WM_NOTIFY and initialisation code
// still work. OnNcPaint doesn't call the base class, so nothing is drawn from it.
FX_BEGIN_MESSAGE_MAP(NcEatingDialog, TestDialog)
FX_ON_WM_NCPAINT(OnNcPaint)
FX_END_MESSAGE_MAP()

COLORREF WindowPixel(HWND window, int x, int y)
{
    // A window DC covers the caption and borders too, with 0,0 at the window's outer corner;
    // ClientPixel counts from the client area instead.
    HDC dc = GetWindowDC(window);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

COLORREF ClientPixel(HWND window, int x, int y)
{
    HDC dc = GetDC(window);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

void FillWindow(HWND window, COLORREF colour)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // GetWindowRect gives screen coordinates but the DC starts at 0,0: a window at 100,50 to
    // 300,200 becomes 0,0 to 200,150.
    OffsetRect(&rect, -rect.left, -rect.top);
    HDC dc = GetWindowDC(window);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

// The client area's top and left edge in window coordinates.
POINT ClientOrigin(HWND window)
{
    RECT outer;
    GetWindowRect(window, &outer);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // With the window at 100,50 and its client area starting at 103,76 on the screen, this gives
    // 3,26: the left border's width and the height of the frame above the client area.
    return POINT{origin.x - outer.left, origin.y - outer.top};
}

// Sum of the three channels, from 0 for black to 765 for white.
int Brightness(COLORREF colour)
{
    return GetRValue(colour) + GetGValue(colour) + GetBValue(colour);
}

// Pixels of the (smoothed) light caption text at the caption's start.
int CaptionTextPixels(HWND window)
{
    POINT origin = ClientOrigin(window);
    HDC dc = GetWindowDC(window);
    int count = 0;
    // Row 0 is skipped because it belongs to the border. The limit of 450 lies above both caption
    // backgrounds (active 32+64+128 = 224, inactive 128+144+160 = 432) and kJunk (257), while the
    // white caption text reaches 765.
    for (int y = 1; y < origin.y; ++y)
        for (int x = origin.x; x < origin.x + 60; ++x)
            count += Brightness(GetPixel(dc, x, y)) > 450;
    ReleaseDC(window, dc);
    return count;
}

// Gives each test its own theme file, loaded engine and key table. If an ASSERT in SetUp fails,
// the test body is skipped but TearDown still runs.
class GlazelControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        static int serial = 0;
        // The process id keeps parallel runs apart and the serial number keeps apart the tests of
        // one run, since CreateDirectoryA fails on a folder that already exists.
        m_folder = std::string(temp) + "glazel_controls_test_" +
            std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
        ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr));
        m_theme = m_folder + "\\Skin.xml";
        const char* frame = "bkColor:E0E0E0|borderColor:102030|captionColor:204080|"
                            "captionInactiveColor:8090A0|captionTextColor:FFFFFF";
        // "Test.Unknown.Dlg" must stay out of this theme; one test depends on its having no
        // section.
        std::string xml =
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<theme name=\"t\">\n") +
            "<default attributes=\"bkColor:F0F0F0|textColor:000000|borderColor:808080\"/>\n" +
            "<section key=\"Test.Frame.Dlg\" attributes=\"" + frame + "\"/>\n" +
            "<section key=\"Test.Eater.Dlg\" attributes=\"" + frame + "\"/>\n" +
            "<section key=\"Login.ContentWnd.Tab\" attributes=\"bkColor:E8E8E8|tabColor:C0D0E0|"
            "selColor:FFF0C0|textColor:101010|borderColor:305070\"/>\n</theme>\n";
        // Binary mode keeps the line ends as written. The file is closed before Start is given its
        // path, so the whole text is on disk by then.
        FILE* file = std::fopen(m_theme.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(xml.data(), 1, xml.size(), file);
        std::fclose(file);

        ASSERT_TRUE(m_engine.Load((ProgramFolder() + "\\Glazel.dll").c_str()));
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        // The key table is attached and g_keys set before Start, so name queries can be answered
        // from the moment the engine runs.
        m_keys.Attach(&g_skinListeners);
        g_keys = &m_keys;
        ASSERT_TRUE(m_engine.Start(m_theme.c_str()));
    }
    void TearDown() override
    {
        // Unloading comes first, while the key table is still attached and can answer a query made
        // meanwhile.
        m_engine.Unload();
        m_keys.Detach();
        g_keys = nullptr;
        g_skinListeners.SetUiThreadId(0);
        // RemoveDirectoryA only removes an empty folder, so the theme file has to go first.
        DeleteFileA(m_theme.c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    CSkinEngine m_engine;
    KeyTable m_keys;
    std::string m_folder;
    std::string m_theme;
};

// The point is in client coordinates. SendMessageA returns after the window has handled the
// message, so notices sent while handling the click are already recorded when this returns.
void Click(HWND window, POINT point)
{
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

POINT Centre(const RECT& rect)
{
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST_F(GlazelControlsTest, TabCtrlMadeThroughTheEngineTellsItsParentBeforeAndAfterAClick)
{
    TestDialog dialog(m_engine, "Test.Frame.Dlg", true);
    ASSERT_TRUE(dialog.Create(IDD_GLAZEL_TEST_DLG));
    ASSERT_NE(nullptr, dialog.created);
    EXPECT_EQ(dialog.created, dialog.tab.m_hWnd);
    EXPECT_EQ(dialog.m_hWnd, GetParent(dialog.created));
    EXPECT_EQ(1003, GetDlgCtrlID(dialog.created));
    EXPECT_EQ(0x204u, static_cast<DWORD>(GetWindowLongPtrA(dialog.created, GWL_STYLE)) & 0x204u);
    EXPECT_EQ(2, dialog.tab.GetItemCount());
    EXPECT_EQ(0, dialog.tab.GetCurSel());

    RECT first, second;
    ASSERT_TRUE(dialog.tab.GetItemRect(0, &first));
    ASSERT_TRUE(dialog.tab.GetItemRect(1, &second));
    EXPECT_LE(first.right, second.left);
    // The rectangle is used again for the click below, so the test also relies on a failed call
    // leaving it as it was.
    EXPECT_FALSE(dialog.tab.GetItemRect(2, &second));

    // A click on the second item: code 5 while item 0 is still selected,
    // then code 0 with item 1 selected, both with the item and the point.
    POINT at = Centre(second);
    Click(dialog.created, at);
    // An ASSERT, because the lines below index both notices.
    ASSERT_EQ(2u, dialog.notices.size());
    EXPECT_EQ(5u, dialog.notices[0].code);
    EXPECT_EQ(0, dialog.notices[0].selectionThen);
    EXPECT_EQ(0u, dialog.notices[1].code);
    EXPECT_EQ(1, dialog.notices[1].selectionThen);
    for (const Notice& n : dialog.notices) {
        EXPECT_EQ(1, n.index);
        EXPECT_EQ(at.x, n.point.x);
        EXPECT_EQ(at.y, n.point.y);
    }
    EXPECT_EQ(1, dialog.tab.GetCurSel());

    // The selected item again, or beside every item: nothing changes.
    Click(dialog.created, at);
    RECT client;
    GetClientRect(dialog.created, &client);
    // Two pixels from the right edge, which counts on the two items not filling the control's
    // width.
    Click(dialog.created, POINT{client.right - 2, client.bottom / 2});
    EXPECT_EQ(2u, dialog.notices.size());
    EXPECT_EQ(1, dialog.tab.GetCurSel());

    // Setting the selection tells nothing; an item it lacks keeps it.
    EXPECT_EQ(-1, dialog.tab.SetCurSel(-1000));
    EXPECT_EQ(-1, dialog.tab.SetCurSel(2));
    EXPECT_EQ(1, dialog.tab.GetCurSel());
    // A successful call returns the previous selection, here 1, while the refused ones above
    // return -1.
    EXPECT_EQ(1, dialog.tab.SetCurSel(0));
    EXPECT_EQ(0, dialog.tab.GetCurSel());
    EXPECT_EQ(2u, dialog.notices.size());

    // Inserting in front moves the selected item along.
    EXPECT_EQ(0, dialog.tab.InsertItem(0, "新"));
    EXPECT_EQ(3, dialog.tab.GetItemCount());
    EXPECT_EQ(1, dialog.tab.GetCurSel());
    // An index past the end appends: with three items, 99 becomes 3.
    EXPECT_EQ(3, dialog.tab.InsertItem(99, "末"));
    dialog.DestroyWindow();
}

TEST_F(GlazelControlsTest, TabCtrlDrawsInItsSkinSectionsColours)
{
    TestDialog dialog(m_engine, "Test.Frame.Dlg", true);
    ASSERT_TRUE(dialog.Create(IDD_GLAZEL_TEST_DLG));
    dialog.ShowWindow(SW_SHOWNOACTIVATE);
    // RDW_UPDATENOW has the control painted before the call returns, so its pixels can be read at
    // once. The dialog is shown first because a hidden window gets no WM_PAINT.
    RedrawWindow(dialog.created, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT first, second;
    ASSERT_TRUE(dialog.tab.GetItemRect(0, &first));
    ASSERT_TRUE(dialog.tab.GetItemRect(1, &second));
    // Just inside each item's left edge, below the text's band.
    EXPECT_EQ(kTabSelected, ClientPixel(dialog.created, first.left + 3, first.bottom - 3));
    EXPECT_EQ(kTabItem, ClientPixel(dialog.created, second.left + 3, second.bottom - 3));
    // The item texts are drawn (the smoothed dark text inside the light
    // items, away from their edges).
    int dark = 0;
    // The text colour 101010 sums to 48, while the item fills sum to 687 (selected) and 624, so a
    // limit of 250 separates text from background.
    for (int y = first.top + 3; y < first.bottom - 1; ++y)
        for (int x = first.left + 2; x < second.right - 2; ++x)
            dark += Brightness(ClientPixel(dialog.created, x, y)) < 250;
    EXPECT_GT(dark, 20);
    dialog.DestroyWindow();
}

// The class word must match exactly: another case, a trailing space or an empty word makes no
// control.
TEST_F(GlazelControlsTest, OtherClassWordsStillFail)
{
    TestDialog dialog(m_engine, "Test.Frame.Dlg", false);
    ASSERT_TRUE(dialog.Create(IDD_GLAZEL_TEST_DLG));
    RECT rect = {0, 0, 100, 20};
    for (const char* word :
         {"Toolbar", "OutlookBar", "ListCtrl", "sysmsgwnd ", "TabCtrl", "tabctrl ", ""}) {
        CSkinTabCtrl object;
        EXPECT_EQ(nullptr,
                  m_engine.SkinEngineCreateControl(&object, word, dialog.m_hWnd, WS_CHILD, 1003,
                                                   &rect, nullptr))
            << word;
        EXPECT_EQ(nullptr, object.m_hWnd) << word;
    }
    // A refused creation must leave no window behind. This also needs a dialog template without
    // controls of its own.
    EXPECT_EQ(nullptr, GetWindow(dialog.m_hWnd, GW_CHILD));
    // An object already on a window is not taken again.
    CSkinTabCtrl object;
    ASSERT_NE(nullptr,
              m_engine.SkinEngineCreateControl(&object, "tabctrl", dialog.m_hWnd, WS_CHILD, 1,
                                               &rect, nullptr));
    HWND first = object.m_hWnd;
    EXPECT_EQ(nullptr,
              m_engine.SkinEngineCreateControl(&object, "tabctrl", dialog.m_hWnd, WS_CHILD, 2,
                                               &rect, nullptr));
    EXPECT_EQ(first, object.m_hWnd);
    dialog.DestroyWindow();
}

TEST_F(GlazelControlsTest, SkinnedCaptionedDialogGetsItsFrameFromTheEngine)
{
    TestDialog dialog(m_engine, "Test.Frame.Dlg", false);
    ASSERT_TRUE(dialog.Create(IDD_GLAZEL_TEST_DLG));
    dialog.ShowWindow(SW_SHOWNOACTIVATE);
    HWND window = dialog.m_hWnd;
    POINT origin = ClientOrigin(window);
    ASSERT_GT(origin.y, 4);
    RECT outer = dialog.GetWindowRect();
    // A spot halfway down the caption and 40 pixels from the right edge, away from the caption's
    // start where CaptionTextPixels looks for text.
    int captionX = outer.right - outer.left - 40, captionY = origin.y / 2;

    FillWindow(window, kJunk);
    // Sent directly, so the result doesn't depend on whether the test's window can really become
    // active.
    SendMessageA(window, WM_NCACTIVATE, TRUE, 0);
    EXPECT_EQ(kCaption, WindowPixel(window, captionX, captionY));
    EXPECT_EQ(kBorder, WindowPixel(window, 0, 0));
    EXPECT_EQ(kBorder, WindowPixel(window, 0, captionY));
    EXPECT_GT(CaptionTextPixels(window), 10) << "caption text";

    SendMessageA(window, WM_NCACTIVATE, FALSE, 0);
    EXPECT_EQ(kCaptionInactive, WindowPixel(window, captionX, captionY));

    // WM_NCPAINT, and a new caption text, paint the frame again.
    FillWindow(window, kJunk);
    // A wParam of 1 stands for the whole frame. The message doesn't say whether the window is
    // active, so the inactive colour expected next has to be remembered from the WM_NCACTIVATE
    // above.
    SendMessageA(window, WM_NCPAINT, 1, 0);
    EXPECT_EQ(kCaptionInactive, WindowPixel(window, captionX, captionY));
    FillWindow(window, kJunk);
    SetWindowTextA(window, "登录中");
    EXPECT_EQ(kCaptionInactive, WindowPixel(window, captionX, captionY));
    EXPECT_GT(CaptionTextPixels(window), 10);
    dialog.DestroyWindow();
}

// A dialog that answers WM_NCPAINT by drawing nothing itself, as the login
// dialog does, still gets the engine's frame.
TEST_F(GlazelControlsTest, DialogThatAnswersNcPaintItselfStillGetsTheEnginesFrame)
{
    NcEatingDialog dialog(m_engine, "Test.Eater.Dlg", false);
    ASSERT_TRUE(dialog.Create(IDD_GLAZEL_TEST_DLG));
    dialog.ShowWindow(SW_SHOWNOACTIVATE);
    HWND window = dialog.m_hWnd;
    POINT origin = ClientOrigin(window);
    RECT outer = dialog.GetWindowRect();
    int captionX = outer.right - outer.left - 40, captionY = origin.y / 2;

    FillWindow(window, kJunk);
    SendMessageA(window, WM_NCACTIVATE, TRUE, 0);
    EXPECT_EQ(kCaption, WindowPixel(window, captionX, captionY));
    EXPECT_EQ(kBorder, WindowPixel(window, 0, 0));
    FillWindow(window, kJunk);
    SendMessageA(window, WM_NCACTIVATE, FALSE, 0);
    EXPECT_EQ(kCaptionInactive, WindowPixel(window, captionX, captionY));
    FillWindow(window, kJunk);
    SendMessageA(window, WM_NCPAINT, 1, 0);
    EXPECT_EQ(kCaptionInactive, WindowPixel(window, captionX, captionY));
    // count on a map is 0 or 1, so this says the window was given its key at least once, not how
    // often.
    EXPECT_EQ(1u, m_keys.named.count(window));
    dialog.DestroyWindow();
}

// The key table does name this window, but the theme has no section for that name. The checks only
// rule out the two skin caption colours, as the system's own colour isn't fixed.
TEST_F(GlazelControlsTest, DialogWhoseKeyTheThemeLacksKeepsTheSystemFrame)
{
    TestDialog dialog(m_engine, "Test.Unknown.Dlg", false);
    ASSERT_TRUE(dialog.Create(IDD_GLAZEL_TEST_DLG));
    dialog.ShowWindow(SW_SHOWNOACTIVATE);
    HWND window = dialog.m_hWnd;
    POINT origin = ClientOrigin(window);
    RECT outer = dialog.GetWindowRect();
    FillWindow(window, kJunk);
    SendMessageA(window, WM_NCACTIVATE, TRUE, 0);
    COLORREF caption = WindowPixel(window, outer.right - outer.left - 40, origin.y / 2);
    EXPECT_NE(kCaption, caption);
    EXPECT_NE(kCaptionInactive, caption);
    dialog.DestroyWindow();
}

}  // namespace
