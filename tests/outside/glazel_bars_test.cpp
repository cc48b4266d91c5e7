// Glazel's toolbar, caption bar, splitter and the tab control's items,
// each made through the engine's control creation in a test frame and
// driven by mouse messages at the rectangles the controls report: the
// commands and notifications the frame receives, the states the items
// report after the frame's update handlers ran at idle time, and pixels read
// back from the windows (the null driver keeps them).
#include "outside/glazel/include/glazel_controls.h"
#include "shell/skin_engine.h"
#include "shell/skin_listener.h"

#include "fx/app.h"
#include "fx/frame.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// These colours repeat the attributes of the theme written in SetUp (bkColor:205090 is RGB(0x20,
// 0x50, 0x90)), so the two must be changed together.
const COLORREF kCaptionBack = RGB(0x20, 0x50, 0x90);
const COLORREF kCaptionItem = RGB(0x30, 0x60, 0xA0);
const COLORREF kToolbarBack = RGB(0xD0, 0xE0, 0xF0);
const COLORREF kToolbarItem = RGB(0xB0, 0xC0, 0xD0);
const COLORREF kSplitBar = RGB(0x90, 0xA0, 0xB0);
// The image colours occur nowhere in the theme, so a pixel that has one can come only from an
// image.
const COLORREF kImageRed = RGB(0xE0, 0x10, 0x10);
const COLORREF kImageGreen = RGB(0x10, 0xC0, 0x10);

// The folder of the running program without a trailing backslash; the caller adds its own.
std::string ProgramFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\'));
}

// Answers the engine's question for a window's section key from a table. A window that is not in
// the table is reported as not to be skinned.
class KeyTable : public CSkinChangeListener {
public:
    std::map<HWND, std::string> keys;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override
    {
        auto it = keys.find(window);
        // Questions of another kind are declined before skinIt or text is touched.
        if (kind != SKIN_QUERY_NAME)
            return FALSE;
        if (it == keys.end()) {
            *skinIt = FALSE;
            return FALSE;
        }
        text = it->second.c_str();
        *skinIt = TRUE;
        return TRUE;
    }
};

// One notification from the tab control. The index is -1 when the click hit no item, and the point
// is in the tab control's client coordinates.
struct TabNotice {
    UINT code;
    int index;
    POINT point;
};

// The frame the controls live in: it records what they send and has
// update handlers for two commands, following a logged-in flag.
class CTestFrame : public CFrameWnd {
public:
    // commands and commandSources grow together, so the same index gives a command and the window
    // that sent it.
    std::vector<UINT> commands;
    std::vector<HWND> commandSources;
    std::vector<UINT> sysCommands;
    std::vector<TabNotice> tabNotices;
    // Read by the update handlers alone, so a change shows on the items after the next OnIdle and
    // not before.
    bool loggedIn = false;

protected:
    FX_DECLARE_MESSAGE_MAP()
    void OnUpdateStrongbox(CCmdUI* ui) { ui->Enable(loggedIn); }
    // Sets the state, the check mark and the text on every pass, in both directions, so logging
    // out would restore what logging in changed.
    void OnUpdateSettings(CCmdUI* ui)
    {
        ui->Enable(loggedIn);
        ui->SetCheck(loggedIn ? 1 : 0);
        ui->SetText(loggedIn ? "设置中" : "设置");
    }
    LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam)
    {
        // Stored whole, without masking the low four bits that Windows uses itself, because a test
        // compares the exact values.
        sysCommands.push_back(static_cast<UINT>(wParam));
        // Maximise and restore are carried out so that the caption follows
        // the frame's state; the others are only recorded.
        if (wParam == SC_MAXIMIZE || wParam == SC_RESTORE)
            return ::DefWindowProcA(m_hWnd, WM_SYSCOMMAND, wParam, lParam);
        // Ends here without the default handling, so a close command is recorded but does not
        // destroy the frame in the middle of a test.
        return 0;
    }
    // Returning TRUE marks the command as handled. The id is in the low word, and lParam is the
    // control that sent it.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        commands.push_back(LOWORD(wParam));
        commandSources.push_back(reinterpret_cast<HWND>(lParam));
        result = 0;
        return TRUE;
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Every notification begins with the common header, so hdr can be read before the sender
        // is known; index and point are read only once both ids say it is the tab control, 1003.
        auto* record = reinterpret_cast<SKIN_TAB_NOTIFY*>(lParam);
        if (wParam == 1003 && record->hdr.idFrom == 1003)
            tabNotices.push_back({record->hdr.code, record->index, record->point});
        *result = 0;
        return TRUE;
    }
};

// Ids without an entry here, such as 1200 or 105, have no update handler, so the idle pass leaves
// those items as they were.
FX_BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
FX_ON_UPDATE_COMMAND_UI(1203, OnUpdateStrongbox)
FX_ON_UPDATE_COMMAND_UI(1205, OnUpdateSettings)
FX_ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
FX_END_MESSAGE_MAP()

class CBarsApp : public CWinApp { };

POINT Centre(const RECT& rect)
{
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Sent and not posted, so the control has finished with the message, and the frame has recorded
// any command it sent at once, when this returns. Only a button press carries MK_LBUTTON; the
// moves in the splitter tests arrive without it.
void Mouse(HWND window, UINT msg, POINT at)
{
    SendMessageA(window, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(at.x, at.y));
}

// Press and release at the same point, which is what an item needs to send its command.
void Click(HWND window, POINT at)
{
    Mouse(window, WM_LBUTTONDOWN, at);
    Mouse(window, WM_LBUTTONUP, at);
}

// Repaints the whole window before reading, so the colour reflects the present state and not an
// earlier painting.
COLORREF ClientPixel(HWND window, int x, int y)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(window);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

// An item without an image; whatever is not named here stays zero.
_ITEM_INFO Item(UINT id, const char* text, UINT32 style)
{
    _ITEM_INFO info = {};
    info.id = id;
    info.text = text;
    info.image = -1;
    info.style = style;
    return info;
}

class GlazelBarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        // Counts across tests, since each test gets a new fixture object and needs a folder of its
        // own.
        static int serial = 0;
        m_folder = std::string(temp) + "glazel_bars_test_" + std::to_string(GetCurrentProcessId()) +
            "_" + std::to_string(++serial);
        ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), nullptr));
        m_theme = m_folder + "\\Skin.xml";
        // One section for each kind of control, with colours that differ between them, so a
        // control drawn with the wrong section shows up in the pixel checks. Tests refer to the
        // sections by key through SkinAs.
        std::string xml =
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<theme name=\"t\">\n") +
            "<default attributes=\"bkColor:F0F0F0|textColor:000000|borderColor:808080\"/>\n" +
            "<section key=\"Test.Caption\" attributes=\"bkColor:205090|itemColor:3060A0|"
            "textColor:FFFFFF|borderColor:102040\"/>\n" +
            "<section key=\"Test.Toolbar\" attributes=\"bkColor:D0E0F0|itemColor:B0C0D0|"
            "textColor:101010|borderColor:506070|disabledTextColor:A0A0A0\"/>\n" +
            "<section key=\"Test.Splitter\" attributes=\"barColor:90A0B0|borderColor:405060\"/>\n" +
            "<section key=\"Test.Tab\" attributes=\"bkColor:E8E8E8|tabColor:C0D0E0|"
            "selColor:FFF0C0|textColor:101010|borderColor:305070\"/>\n</theme>\n";
        FILE* file = std::fopen(m_theme.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(xml.data(), 1, xml.size(), file);
        std::fclose(file);

        // The library is loaded by its full path beside the test program, so no copy elsewhere on
        // the search path is taken.
        ASSERT_TRUE(m_engine.Load((ProgramFolder() + "\\Glazel.dll").c_str()));
        g_skinListeners.SetUiThreadId(GetCurrentThreadId());
        // Attached before Start, so that questions asked while the theme starts already have an
        // answer.
        m_keys.Attach(&g_skinListeners);
        ASSERT_TRUE(m_engine.Start(m_theme.c_str()));
        ASSERT_TRUE(
            m_frame.Create("测试大厅", WS_POPUP | WS_CLIPCHILDREN, CRect(30, 30, 630, 430)));
        m_frame.ShowWindow(SW_SHOWNOACTIVATE);
    }
    // The windows go while the library that runs them is still loaded; only then is it unloaded
    // and the listener detached. The frame is checked first because SetUp may have stopped before
    // making it.
    void TearDown() override
    {
        if (m_frame.IsWindow())
            m_frame.DestroyWindow();
        m_engine.Unload();
        m_keys.Detach();
        g_skinListeners.SetUiThreadId(0);
        DeleteFileA(m_theme.c_str());
        RemoveDirectoryA(m_folder.c_str());
    }

    // Makes a control as a child of the test frame, with rect in the frame's client coordinates.
    // creation is handed on to the control; the splitter needs its record there and the others
    // pass nothing.
    HWND Create(CWnd* object, const char* word, UINT id, RECT rect, void* creation = nullptr,
                DWORD style = WS_CHILD | WS_VISIBLE)
    {
        return m_engine.SkinEngineCreateControl(object, word, m_frame.m_hWnd, style, id, &rect,
                                                creation);
    }
    // The engine asks a new window its key before its handle is known
    // here, so the tests skin their controls by key afterwards.
    void SkinAs(HWND window, const char* key)
    {
        m_engine.SkinEngineSkinWindow(window, m_engine.GetHandle(), key, 0);
    }

    std::string m_folder;
    std::string m_theme;
    CSkinEngine m_engine;
    KeyTable m_keys;
    CTestFrame m_frame;
};

TEST_F(GlazelBarsTest, ToolbarItemsSendTheirCommandsToTheParentUnlessDisabled)
{
    CSkinToolbar bar;
    HWND window = Create(&bar, "toolbar", 1000, RECT{0, 0, 600, 26});
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, bar.m_hWnd);
    EXPECT_EQ(m_frame.m_hWnd, GetParent(window));
    EXPECT_EQ(1000, GetDlgCtrlID(window));
    SkinAs(window, "Test.Toolbar");

    const char* texts[] = {"后退", "前进", "停止", "刷新", "主页", "论坛"};
    for (UINT i = 0; i < 6; ++i) {
        _ITEM_INFO info = Item(100 + i, texts[i], SKIN_ITEM_STYLE_FLAT);
        EXPECT_EQ(static_cast<int>(i), bar.Add(&info));
    }
    // An id already on the bar is refused with -1, and so is a null item. The count of 6 below
    // shows that neither left anything behind.
    _ITEM_INFO again = Item(103, "再刷新", SKIN_ITEM_STYLE_FLAT);
    EXPECT_EQ(-1, bar.Add(&again));
    EXPECT_EQ(-1, bar.Add(nullptr));
    ASSERT_EQ(6, bar.GetItemCount());
    EXPECT_EQ(104u, bar.GetItemID(4));
    // Position 6 is one past the end: the id comes back as 0, and further down its rectangle is
    // refused. Looking up an unknown id gives a null pointer, so callers must check before using
    // it.
    EXPECT_EQ(0u, bar.GetItemID(6));
    ASSERT_NE(nullptr, bar.GetID(105));
    EXPECT_STREQ("论坛", bar.GetID(105)->GetText());
    EXPECT_EQ(105u, bar.GetID(105)->GetCmdID());
    EXPECT_EQ(nullptr, bar.GetID(99));

    std::vector<RECT> rects(6);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(bar.GetItemRect(i, &rects[static_cast<size_t>(i)]));
    RECT none;
    EXPECT_FALSE(bar.GetItemRect(6, &none));
    // Items run from left to right in the order they were added and do not overlap, so the centre
    // of a rectangle belongs to exactly one item.
    for (int i = 1; i < 6; ++i)
        EXPECT_LE(rects[static_cast<size_t>(i - 1)].right, rects[static_cast<size_t>(i)].left);

    // Positions 2 and 5 hold ids 102 and 105: the command carries the id, not the position.
    Click(window, Centre(rects[2]));
    Click(window, Centre(rects[5]));
    ASSERT_EQ((std::vector<UINT>{102, 105}), m_frame.commands);
    EXPECT_EQ(window, m_frame.commandSources[0]);

    // Pressed on one item and released on another: no command. Outside
    // every item: none either.
    Mouse(window, WM_LBUTTONDOWN, Centre(rects[0]));
    Mouse(window, WM_LBUTTONUP, Centre(rects[1]));
    // x = 590 lies on the bar but to the right of the last item.
    Click(window, POINT{590, 13});
    EXPECT_EQ(2u, m_frame.commands.size());

    // A disabled item sends nothing until enabled again.
    CSkinBarItem* back = bar.GetID(100);
    // The pointer from GetID is the bar's own item, so a change made through it affects the next
    // click directly.
    back->Enable(FALSE);
    EXPECT_FALSE(back->IsEnabled());
    Click(window, Centre(rects[0]));
    EXPECT_EQ(2u, m_frame.commands.size());
    back->Enable(TRUE);
    // The same click as before now gets through as the third command, which shows that the
    // disabled one was dropped and not kept for later.
    Click(window, Centre(rects[0]));
    ASSERT_EQ(3u, m_frame.commands.size());
    EXPECT_EQ(100u, m_frame.commands[2]);
}

TEST_F(GlazelBarsTest, ToolbarDrawsFramedAndFlatItemsAndGreyTextInItsSectionsColours)
{
    CSkinToolbar bar;
    HWND window = Create(&bar, "toolbar", 1000, RECT{0, 0, 600, 26});
    ASSERT_NE(nullptr, window);
    SkinAs(window, "Test.Toolbar");
    _ITEM_INFO framed = Item(1, "登录", SKIN_ITEM_STYLE_BUTTON);
    _ITEM_INFO flat = Item(2, "赠送", SKIN_ITEM_STYLE_FLAT);
    ASSERT_EQ(0, bar.Add(&framed));
    ASSERT_EQ(1, bar.Add(&flat));
    RECT first, second;
    ASSERT_TRUE(bar.GetItemRect(0, &first));
    ASSERT_TRUE(bar.GetItemRect(1, &second));
    // Two pixels inside the corner is past the frame and before the text. The button style fills
    // the item with itemColor there, while the flat one lets the bar's background show.
    EXPECT_EQ(kToolbarItem, ClientPixel(window, first.left + 2, first.top + 2));
    EXPECT_EQ(kToolbarBack, ClientPixel(window, second.left + 2, second.top + 2));
    EXPECT_EQ(kToolbarBack, ClientPixel(window, 590, 10));

    // The text is dark while enabled and in the grey colour once disabled
    // (smoothed text: the grey, A0A0A0, blended with the lighter background
    // never comes below its own brightness).
    auto pixelsDarkerThan = [&](const RECT& r, int brightness) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        HDC dc = GetDC(window);
        int count = 0;
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = r.left + 3; x < r.right - 3; ++x) {
                COLORREF c = GetPixel(dc, x, y);
                count += GetRValue(c) + GetGValue(c) + GetBValue(c) < brightness;
            }
        ReleaseDC(window, dc);
        return count;
    };
    // The text 101010 adds up to 48 and the background D0E0F0 to 672, so 400 separates the letters
    // from the ground.
    EXPECT_GT(pixelsDarkerThan(second, 400), 20);
    bar.GetID(2)->Enable(FALSE);
    // The grey A0A0A0 adds up to 480. With a limit of 470, just below it, a single pixel left over
    // from the dark text would be counted.
    EXPECT_EQ(0, pixelsDarkerThan(second, 470));
    EXPECT_GT(pixelsDarkerThan(second, 690), 20);
}

TEST_F(GlazelBarsTest, ItemStatesFollowTheOwnersUpdateHandlersWhenTheLoopGoesIdle)
{
    CSkinLobbyCaption caption;
    HWND captionWindow = Create(&caption, "captionbar", 1001, RECT{0, 0, 600, 28});
    ASSERT_NE(nullptr, captionWindow);
    CSkinToolbar toolbar;
    HWND toolbarWindow = Create(&toolbar, "toolbar", 1000, RECT{0, 30, 600, 56});
    ASSERT_NE(nullptr, toolbarWindow);

    CSkinBarCtrl* bar = caption.GetToolBar();
    ASSERT_NE(nullptr, bar);
    const UINT ids[] = {1200, 1202, 1203, 1201, 1205, 1206};
    const char* texts[] = {"登录", "赠送", "保管箱", "商城", "设置", "退出"};
    for (int i = 0; i < 6; ++i) {
        _ITEM_INFO info = Item(ids[i], texts[i], SKIN_ITEM_STYLE_BUTTON);
        ASSERT_EQ(i, bar->Add(&info));
    }
    // The strongbox id is on the caption and on the toolbar, so the frame's one handler for 1203
    // has to reach both items.
    _ITEM_INFO strongbox = Item(1203, "保管箱", SKIN_ITEM_STYLE_FLAT);
    ASSERT_EQ(0, toolbar.Add(&strongbox));
    _ITEM_INFO forum = Item(105, "论坛", SKIN_ITEM_STYLE_FLAT);
    ASSERT_EQ(1, toolbar.Add(&forum));

    CBarsApp app;
    // The idle pass starts from the application's main window, so without this the frame's
    // handlers would not be found.
    app.m_pMainWnd = &m_frame;
    app.OnIdle(0);
    struct Case {
        CSkinBarCtrl* bar;
        UINT id;
        BOOL loggedOut;
        BOOL loggedIn;
    };
    // Just 1203, on both bars, and 1205 change with the login; the rest have no handler and stay
    // enabled in both columns.
    const Case cases[] = {
        {bar, 1200, TRUE, TRUE},       {bar, 1202, TRUE, TRUE},     {bar, 1203, FALSE, TRUE},
        {bar, 1201, TRUE, TRUE},       {bar, 1205, FALSE, TRUE},    {bar, 1206, TRUE, TRUE},
        {&toolbar, 1203, FALSE, TRUE}, {&toolbar, 105, TRUE, TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.loggedOut, c.bar->GetID(c.id)->IsEnabled()) << c.id;
    EXPECT_STREQ("设置", bar->GetID(1205)->GetText());
    EXPECT_EQ(0, bar->GetID(1205)->GetCheck());

    // A disabled item's click sends nothing.
    RECT settings;
    // Position 4 in ids is 1205, which is disabled while logged out.
    ASSERT_TRUE(bar->GetItemRect(4, &settings));
    Click(captionWindow, Centre(settings));
    EXPECT_TRUE(m_frame.commands.empty());

    m_frame.loggedIn = true;
    // Setting the flag alone changes nothing on the bars; this pass carries it to the items.
    app.OnIdle(0);
    for (const Case& c : cases)
        EXPECT_EQ(c.loggedIn, c.bar->GetID(c.id)->IsEnabled()) << c.id;
    EXPECT_STREQ("设置中", bar->GetID(1205)->GetText());
    EXPECT_EQ(1, bar->GetID(1205)->GetCheck());
    // Asked for again because the handler has just changed the text to a longer one, and the item
    // may have another size now.
    ASSERT_TRUE(bar->GetItemRect(4, &settings));
    Click(captionWindow, Centre(settings));
    ASSERT_EQ(1u, m_frame.commands.size());
    EXPECT_EQ(1205u, m_frame.commands[0]);
    EXPECT_EQ(captionWindow, m_frame.commandSources[0]);

    // An item the frame has no handler for keeps what it was told directly;
    // one with a handler takes the handler's state at the next idle time.
    toolbar.GetID(105)->Enable(FALSE);
    bar->GetID(1203)->Enable(FALSE);
    // Both items were switched off directly. The handler for 1203 sets it to loggedIn, which is
    // still true, so it comes back on, while 105 stays off.
    app.OnIdle(0);
    EXPECT_FALSE(toolbar.GetID(105)->IsEnabled());
    EXPECT_TRUE(bar->GetID(1203)->IsEnabled());
    // The application is local to this test and the frame is not, so the link is cut before the
    // application goes away.
    app.m_pMainWnd = nullptr;
}

TEST_F(GlazelBarsTest, CaptionSystemButtonsSendTheirCommandsAndBlankPartsLetTheFrameBeDragged)
{
    CSkinLobbyCaption caption;
    HWND window = Create(&caption, "captionbar", 1001, RECT{0, 0, 600, 28});
    ASSERT_NE(nullptr, window);
    SkinAs(window, "Test.Caption");
    EXPECT_EQ(window, caption.m_hWnd);
    EXPECT_EQ(1001, GetDlgCtrlID(window));
    _ITEM_INFO login = Item(1200, "登录", SKIN_ITEM_STYLE_BUTTON);
    // Added through the caption itself, where the test before this one goes through GetToolBar.
    ASSERT_EQ(0, caption.Add(&login));

    caption.SetAdviseURL("http://ad.example/caption.htm");
    EXPECT_EQ("http://ad.example/caption.htm", std::string(caption.GetAdviseURL()));
    // An empty string is accepted and replaces the earlier address.
    caption.SetAdviseURL("");
    EXPECT_EQ("", std::string(caption.GetAdviseURL()));

    RECT buttons[SKIN_SYSBTN_COUNT];
    // The system buttons are numbered from left to right without overlapping, and
    // SKIN_SYSBTN_COUNT itself is already out of range. The skin button is the leftmost, so
    // comparing an item with it is enough to show that items keep clear of the whole group.
    for (int b = 0; b < SKIN_SYSBTN_COUNT; ++b)
        ASSERT_TRUE(caption.GetSysBtnRect(b, &buttons[b])) << b;
    RECT none;
    EXPECT_FALSE(caption.GetSysBtnRect(SKIN_SYSBTN_COUNT, &none));
    EXPECT_LE(buttons[SKIN_SYSBTN_CLOSE].right, 600);
    for (int b = 1; b < SKIN_SYSBTN_COUNT; ++b)
        EXPECT_LE(buttons[b - 1].right, buttons[b].left);
    RECT item;
    ASSERT_TRUE(caption.GetItemRect(0, &item));
    EXPECT_LE(item.right, buttons[SKIN_SYSBTN_SKIN].left);

    Click(window, Centre(buttons[SKIN_SYSBTN_SKIN]));
    Click(window, Centre(buttons[SKIN_SYSBTN_MINIMIZE]));
    Click(window, Centre(buttons[SKIN_SYSBTN_MAXIMIZE]));
    // The frame is really maximised, because its OnSysCommand hands this command on to the default
    // handling.
    EXPECT_TRUE(::IsZoomed(m_frame.m_hWnd));
    // The frame grew; the bar is laid out again at the new width.
    caption.MoveWindow(0, 0, m_frame.GetClientRect().Width(), 28);
    caption.UpdateSysBtns(TRUE);
    RECT maximise;
    // The width has changed and the buttons sit at the right, so the old rectangles are out of
    // date. The same button now sends SC_RESTORE, since the frame is zoomed.
    ASSERT_TRUE(caption.GetSysBtnRect(SKIN_SYSBTN_MAXIMIZE, &maximise));
    Click(window, Centre(maximise));
    EXPECT_FALSE(::IsZoomed(m_frame.m_hWnd));
    caption.MoveWindow(0, 0, m_frame.GetClientRect().Width(), 28);
    // Fetched after the bar has been brought back to the restored width, for the same reason.
    RECT close;
    ASSERT_TRUE(caption.GetSysBtnRect(SKIN_SYSBTN_CLOSE, &close));
    Click(window, Centre(close));
    // Exactly 0xF01F, never masked to a move.
    EXPECT_EQ((std::vector<UINT>{0xF01F, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_CLOSE}),
              m_frame.sysCommands);
    // System buttons go out as system commands and never as ordinary ones; the login item was not
    // clicked.
    EXPECT_TRUE(m_frame.commands.empty());

    // WM_NCHITTEST takes screen coordinates, so the client point is converted first.
    auto hitTest = [&](POINT at) {
        ClientToScreen(window, &at);
        return SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
    };
    // HTTRANSPARENT passes the mouse on to the window underneath, here the frame, and that is what
    // lets it be dragged by the blank parts. The title at the left counts as blank; items and
    // buttons keep the mouse for themselves.
    EXPECT_EQ(HTTRANSPARENT, hitTest(POINT{item.right + 20, 14}));
    EXPECT_EQ(HTTRANSPARENT, hitTest(POINT{4, 14}));
    EXPECT_EQ(HTCLIENT, hitTest(Centre(item)));
    EXPECT_EQ(HTCLIENT, hitTest(Centre(close)));

    // Drawn in the section's colours: the background, the framed item and
    // the frame's title in light text at the left.
    EXPECT_EQ(kCaptionBack, ClientPixel(window, item.right + 20, 2));
    EXPECT_EQ(kCaptionItem, ClientPixel(window, item.left + 2, item.top + 2));
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(window);
    // The background 205090 adds up to 256 and white to 765, so a sum above 600 means title text.
    // The scan ends 4 pixels before the first item, so the item's own white label is not counted.
    int light = 0;
    for (int y = 4; y < 24; ++y)
        for (int x = 4; x < item.left - 4; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            light += GetRValue(c) + GetGValue(c) + GetBValue(c) > 600;
        }
    ReleaseDC(window, dc);
    EXPECT_GT(light, 20);
}

// An image list of two 16x16 images: solid red, solid green.
HIMAGELIST TwoImages()
{
    // The caller owns the list and must destroy it. Magenta is the transparent colour and neither
    // image contains it, so both are drawn solid.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 255);
    for (COLORREF colour : {kImageRed, kImageGreen}) {
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all = {0, 0, 16, 16};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // The old bitmap goes back in first, because the new one must not be in a DC when it is
        // added to the list.
        SelectObject(dc, old);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        // The list copies the pixels, so the bitmap can be deleted right after.
        ImageList_AddMasked(list, bitmap, RGB(0xFF, 0x00, 0xFF));
        DeleteObject(bitmap);
    }
    return list;
}

TEST_F(GlazelBarsTest, TabItemsCarryImagesAndDataAndAreDeleted)
{
    CSkinTabCtrl tab;
    HWND window =
        Create(&tab, "tabctrl", 1003, RECT{8, 40, 500, 66}, nullptr, WS_CHILD | WS_VISIBLE | 0x204);
    ASSERT_NE(nullptr, window);
    SkinAs(window, "Test.Tab");
    HIMAGELIST images = TwoImages();
    // SetImageList returns the list that was set before, here none. The list stays the test's
    // property, which destroys it at the end.
    EXPECT_EQ(nullptr, tab.SetImageList(images));
    EXPECT_EQ(images, tab.GetImageList());

    // Positions past the end (or negative) append.
    EXPECT_EQ(0, tab.InsertItem(0, "游戏大厅", 0, 0x1000));
    EXPECT_EQ(1, tab.InsertItem(9, "斗地主", 1, 0x2000));
    EXPECT_EQ(2, tab.InsertItem(-1, "象棋", -1, 0x3000));
    // A position inside the range pushes the later items along: the order 1000, 2000, 3000 becomes
    // 1000, 4000, 2000, 3000, as the tables below expect.
    EXPECT_EQ(1, tab.InsertItem(1, "麻将", 1, 0x4000));
    const LPARAM data[] = {0x1000, 0x4000, 0x2000, 0x3000};
    const int image[] = {0, 1, 1, -1};
    ASSERT_EQ(4, tab.GetItemCount());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(data[i], tab.GetItemData(i)) << i;
        EXPECT_EQ(image[i], tab.GetItemImage(i)) << i;
    }
    ASSERT_TRUE(tab.DeleteItem(0));
    // Items now: 麻将 (image 1), 斗地主 (1), 象棋 (none).
    ASSERT_EQ(3, tab.GetItemCount());
    EXPECT_EQ(0x4000, tab.GetItemData(0));
    ASSERT_TRUE(tab.SetItemData(2, 0x5000));
    EXPECT_EQ(0x5000, tab.GetItemData(2));
    // Three items are left, so 3 is out of range: setting fails, the data reads as 0 and the image
    // as -1. As 0 can also be real data, it does not by itself prove that an item is missing.
    EXPECT_FALSE(tab.SetItemData(3, 1));
    EXPECT_EQ(0, tab.GetItemData(3));
    EXPECT_EQ(-1, tab.GetItemImage(3));
    tab.SetCurSel(1);

    // The item's image is drawn at its left, inside the item.
    RECT item;
    ASSERT_TRUE(tab.GetItemRect(1, &item));
    // The image begins 10 pixels into the item and is 16 wide, so adding 8 reaches its centre.
    POINT imageAt = {item.left + 10 + 8, (item.top + item.bottom) / 2};
    EXPECT_EQ(kImageGreen, ClientPixel(window, imageAt.x, imageAt.y));

    // Removing image 0 leaves the items of image 1 on image 0; removing that
    // leaves them without one.
    tab.RemoveImage(0);
    // The picture is taken out of the shared list itself, not just out of the tab's items.
    EXPECT_EQ(1, ImageList_GetImageCount(images));
    EXPECT_EQ(0, tab.GetItemImage(0));
    EXPECT_EQ(0, tab.GetItemImage(1));
    EXPECT_EQ(-1, tab.GetItemImage(2));
    // Still green: the item's number went from 1 to 0 together with the picture, so it shows the
    // same image as before.
    EXPECT_EQ(kImageGreen, ClientPixel(window, imageAt.x, imageAt.y));
    tab.RemoveImage(0);
    EXPECT_EQ(-1, tab.GetItemImage(0));

    // Deletion keeps the selection on its item, or leaves none.
    struct Case {
        int selected;
        int deleted;
        int selectedAfter;
    };
    // With three items, selecting 2 and deleting 0 leaves the same item selected at position 1.
    // Deleting 2 behind a selected 0 changes nothing, and deleting the selected item leaves -1,
    // not a neighbour.
    for (const Case& c : {Case{2, 0, 1}, Case{0, 2, 0}, Case{1, 1, -1}}) {
        // Also clears the selection, so each case starts without one from the case before.
        tab.DeleteAllItems();
        EXPECT_EQ(0, tab.GetItemCount());
        EXPECT_EQ(-1, tab.GetCurSel());
        for (int i = 0; i < 3; ++i)
            tab.InsertItem(i, "房间", -1, i);
        tab.SetCurSel(c.selected);
        ASSERT_TRUE(tab.DeleteItem(c.deleted));
        EXPECT_EQ(c.selectedAfter, tab.GetCurSel()) << c.selected << " " << c.deleted;
        EXPECT_EQ(2, tab.GetItemCount());
    }
    // Two items remain from the last case, so 2 is just past the end. A negative position is
    // refused here, although InsertItem takes it as append.
    EXPECT_FALSE(tab.DeleteItem(2));
    EXPECT_FALSE(tab.DeleteItem(-1));
    // The tab control gives up the list before it is destroyed, so it cannot draw from a dead one.
    tab.SetImageList(nullptr);
    ImageList_Destroy(images);
}

TEST_F(GlazelBarsTest, TabHeightHitTestAndDoubleAndRightClicksWithThePoint)
{
    CSkinTabCtrl tab;
    HWND window =
        Create(&tab, "tabctrl", 1003, RECT{8, 40, 500, 70}, nullptr, WS_CHILD | WS_VISIBLE | 0x204);
    ASSERT_NE(nullptr, window);
    tab.InsertItem(0, "游戏大厅", -1, 0);
    tab.InsertItem(1, "斗地主", -1, 0);
    tab.SetCurSel(0);
    RECT item;
    ASSERT_TRUE(tab.GetItemRect(1, &item));
    // Without a set height an item fills the control, which is 70 - 40 = 30 high.
    EXPECT_EQ(0, item.top);
    EXPECT_EQ(30, item.bottom);
    // Returns the earlier height, with 0 for none set. Items now stand on the bottom edge, so
    // their top moves to 30 - 22 = 8.
    EXPECT_EQ(0, tab.SetItemHeight(22));
    ASSERT_TRUE(tab.GetItemRect(1, &item));
    EXPECT_EQ(8, item.top);
    EXPECT_EQ(30, item.bottom);
    EXPECT_EQ(22, tab.SetItemHeight(22));

    POINT inSecond = {item.left + 5, item.top + 5};
    EXPECT_EQ(1, tab.HitTest(inSecond));
    // Three pixels above the item's top is y = 5, inside the control but in the strip that the
    // lower tabs leave free, so it hits nothing. At x = 480 the height is right but no tab reaches
    // that far.
    EXPECT_EQ(-1, tab.HitTest(POINT{item.left + 5, item.top - 3}));
    EXPECT_EQ(-1, tab.HitTest(POINT{480, 20}));

    SendMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(inSecond.x, inSecond.y));
    // One pixel lower than the double click, so that the recorded points tell the two apart.
    SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(inSecond.x, inSecond.y + 1));
    SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(inSecond.x, inSecond.y + 1));
    SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(480, 20));
    // Four messages give three notices: the press and release of the right button make one between
    // them. A release beside the tabs is still reported, with index -1 and its point, so the owner
    // can act on the empty part too.
    ASSERT_EQ(3u, m_frame.tabNotices.size());
    EXPECT_EQ(static_cast<UINT>(-3), m_frame.tabNotices[0].code);
    EXPECT_EQ(1, m_frame.tabNotices[0].index);
    EXPECT_EQ(inSecond.x, m_frame.tabNotices[0].point.x);
    EXPECT_EQ(inSecond.y, m_frame.tabNotices[0].point.y);
    EXPECT_EQ(static_cast<UINT>(-5), m_frame.tabNotices[1].code);
    EXPECT_EQ(1, m_frame.tabNotices[1].index);
    EXPECT_EQ(inSecond.y + 1, m_frame.tabNotices[1].point.y);
    EXPECT_EQ(static_cast<UINT>(-5), m_frame.tabNotices[2].code);
    EXPECT_EQ(-1, m_frame.tabNotices[2].index);
    EXPECT_EQ(480, m_frame.tabNotices[2].point.x);
    // Neither changes the selection.
    EXPECT_EQ(0, tab.GetCurSel());
}

TEST_F(GlazelBarsTest, SplitterIsMadeOnlyForOneRowOfTwoColumns)
{
    RECT rect = {0, 0, 20, 20};
    struct Case {
        SKIN_SPLIT_CREATE record;
        bool made;
    };
    // Only one row of two columns with a zero third member is accepted; {1, 2, 1} shows that the
    // third member alone is enough to refuse.
    const Case cases[] = {{{1, 2, 0}, true},  {{1, 1, 0}, false}, {{2, 2, 0}, false},
                          {{2, 1, 0}, false}, {{1, 2, 1}, false}, {{0, 0, 0}, false}};
    for (const Case& c : cases) {
        CSkinSplitWnd splitter;
        // A copy, because the creation parameter is not const and the table is.
        SKIN_SPLIT_CREATE record = c.record;
        HWND host = Create(&splitter, "SplitterWnd", 5, rect, &record);
        EXPECT_EQ(c.made, host != nullptr) << c.record.rows << "x" << c.record.columns;
        // After a refusal the object is not attached to any window either.
        EXPECT_EQ(c.made, splitter.m_hWnd != nullptr);
        // Destroys the host, and with it the splitter inside, while the splitter object still
        // exists.
        if (host)
            DestroyWindow(host);
    }
    // Without a record the splitter cannot know its shape and is refused like a wrong one.
    CSkinSplitWnd withoutRecord;
    EXPECT_EQ(nullptr, Create(&withoutRecord, "SplitterWnd", 5, rect, nullptr));
}

class SplitterTest : public GlazelBarsTest {
protected:
    // The splitter is made tiny, given its column width and then resized to 600 by 400. The tests
    // therefore start from a layout made by resizing, as a real frame would do it.
    void SetUp() override
    {
        GlazelBarsTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so going on without
        // this check would use a frame that may not exist.
        if (HasFatalFailure())
            return;
        SKIN_SPLIT_CREATE record = {1, 2, 0};
        m_host = Create(&m_splitter, "SplitterWnd", 1001, RECT{0, 0, 20, 20}, &record);
        ASSERT_NE(nullptr, m_host);
        SkinAs(m_splitter.m_hWnd, "Test.Splitter");
        ASSERT_TRUE(m_splitter.SetColumnInfo(0, 290, 0));
        ASSERT_TRUE(m_splitter.SetColWidth(0, 290, 5000));
        ::MoveWindow(m_host, 0, 0, 600, 400, TRUE);
        // Asked from the control and used in all expected positions, so the tests do not depend on
        // how wide the bar is.
        m_bar = m_splitter.GetBarWidth();
    }
    // A pane's rectangle in the splitter's client coordinates. The rectangle is converted as its
    // two corner points, hence the count of 2.
    CRect PaneRect(int column) const
    {
        CRect rect;
        ::GetWindowRect(m_splitter.GetPane(0, column), &rect);
        ::MapWindowPoints(nullptr, m_splitter.m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // The outer window that carries the control id and is moved by the tests; the splitter fills
    // it as its child.
    HWND m_host = nullptr;
    CSkinSplitWnd m_splitter;
    int m_bar = 0;
};

TEST_F(SplitterTest, HostSplitterAndPanesAreLaidOutFromColumnZerosWidth)
{
    EXPECT_EQ(m_frame.m_hWnd, GetParent(m_host));
    EXPECT_EQ(1001, GetDlgCtrlID(m_host));
    EXPECT_EQ(m_host, GetParent(m_splitter.m_hWnd));
    EXPECT_EQ(CRect(0, 0, 600, 400), m_splitter.GetClientRect());
    EXPECT_GT(m_bar, 0);
    HWND left = m_splitter.GetPane(0, 0);
    HWND right = m_splitter.GetPane(0, 1);
    ASSERT_NE(nullptr, left);
    ASSERT_NE(nullptr, right);
    EXPECT_EQ(nullptr, m_splitter.GetPane(0, 2));
    EXPECT_EQ(nullptr, m_splitter.GetPane(1, 0));
    EXPECT_EQ(CRect(0, 0, 290, 400), PaneRect(0));
    // Column 1 gets what the other parts leave: it starts at 290 plus the bar and runs to the
    // right edge.
    EXPECT_EQ(CRect(290 + m_bar, 0, 600, 400), PaneRect(1));
    EXPECT_EQ(290, m_splitter.SkinGetColumnInfo(0));
    EXPECT_EQ(600 - 290 - m_bar, m_splitter.SkinGetColumnInfo(1));
    // A column that does not exist is reported as -1, so it cannot be confused with a hidden
    // column, whose width is 0.
    EXPECT_EQ(-1, m_splitter.SkinGetColumnInfo(2));
    EXPECT_FALSE(m_splitter.SetColumnInfo(2, 10, 0));

    // A pane keeps its first child as large as itself.
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), right, 2));
    ::MoveWindow(m_host, 0, 0, 700, 300, TRUE);
    EXPECT_EQ(CRect(290 + m_bar, 0, 700, 300), PaneRect(1));
    // The child was made 20 by 20 and nobody sized it here: it follows its pane when the host is
    // resized.
    EXPECT_EQ(CRect(0, 0, 700 - 290 - m_bar, 300), child.GetClientRect());

    // The width is kept within the column's minimum and maximum.
    m_splitter.SetColumnInfo(0, 290, 100);
    // The minimum 100 comes from SetColumnInfo and the maximum 400 from this call, so 6000 ends at
    // 400 and, below, 50 ends at 100.
    m_splitter.SetColWidth(0, 6000, 400);
    EXPECT_EQ(400, m_splitter.SkinGetColumnInfo(0));
    m_splitter.SetColWidth(0, 50, 400);
    EXPECT_EQ(100, m_splitter.SkinGetColumnInfo(0));
    m_splitter.SetColWidth(0, 250, 400);
    EXPECT_EQ(CRect(0, 0, 250, 300), PaneRect(0));

    // The bar dragged: column 0 follows within its limits.
    HWND window = m_splitter.m_hWnd;
    // Column 0 is 250 wide, so this presses 2 pixels into the bar. That distance is kept while
    // dragging: a move to 202 gives 200. Moves to 12 and 602 would give 10 and 600, which the
    // limits turn into 100 and 400.
    Mouse(window, WM_LBUTTONDOWN, POINT{252, 150});
    Mouse(window, WM_MOUSEMOVE, POINT{202, 150});
    EXPECT_EQ(200, m_splitter.SkinGetColumnInfo(0));
    Mouse(window, WM_MOUSEMOVE, POINT{12, 150});
    EXPECT_EQ(100, m_splitter.SkinGetColumnInfo(0));
    Mouse(window, WM_MOUSEMOVE, POINT{602, 150});
    EXPECT_EQ(400, m_splitter.SkinGetColumnInfo(0));
    Mouse(window, WM_LBUTTONUP, POINT{602, 150});
    // The button is up, so this move must not size anything: 302 would otherwise have given 300.
    Mouse(window, WM_MOUSEMOVE, POINT{302, 150});
    EXPECT_EQ(400, m_splitter.SkinGetColumnInfo(0));
    EXPECT_EQ(CRect(400 + m_bar, 0, 700, 300), PaneRect(1));

    // The bar in its section's colour.
    EXPECT_EQ(kSplitBar, ClientPixel(window, 400 + m_bar / 2, 20));
}

TEST_F(SplitterTest, ToggleHidesColumnZeroAndShowsItWithAGivenOrTheHiddenSize)
{
    EXPECT_FALSE(m_splitter.IsHide());
    // Only column 0 can be hidden; for column 1 the call fails.
    EXPECT_FALSE(m_splitter.Toggle(1, -1, FALSE));

    // Hidden: no width, the pane gone, column 1 from the bar at the left;
    // the width it had is the hidden size.
    ASSERT_TRUE(m_splitter.Toggle(0, -1, FALSE));
    EXPECT_TRUE(m_splitter.IsHide());
    EXPECT_EQ(0, m_splitter.SkinGetColumnInfo(0));
    EXPECT_EQ(290, m_splitter.GetHidePaneSize());
    EXPECT_FALSE(IsWindowVisible(m_splitter.GetPane(0, 0)));
    // The bar stays visible at x = 0, so the user still has something to bring the pane back with.
    EXPECT_EQ(CRect(m_bar, 0, 600, 400), PaneRect(1));

    // Shown with a width, hidden again: that width becomes the hidden size.
    ASSERT_TRUE(m_splitter.Toggle(0, 200, FALSE));
    EXPECT_FALSE(m_splitter.IsHide());
    EXPECT_EQ(200, m_splitter.SkinGetColumnInfo(0));
    EXPECT_TRUE(IsWindowVisible(m_splitter.GetPane(0, 0)));
    EXPECT_EQ(CRect(0, 0, 200, 400), PaneRect(0));
    ASSERT_TRUE(m_splitter.Toggle(0, -1, FALSE));
    // Showing with 200 replaced the earlier 290, and hiding stores the width that was on screen at
    // the time.
    EXPECT_EQ(200, m_splitter.GetHidePaneSize());

    // A hidden size set from outside is the width that -1 shows.
    m_splitter.SetHidePaneSize(150);
    ASSERT_TRUE(m_splitter.Toggle(0, -1, FALSE));
    // The pane was last shown 200 wide, yet -1 uses the hidden size of 150 that was set while it
    // was hidden.
    EXPECT_EQ(150, m_splitter.SkinGetColumnInfo(0));
    EXPECT_EQ(CRect(150 + m_bar, 0, 600, 400), PaneRect(1));

    // Hiding with keepHiddenSize leaves the hidden size alone.
    m_splitter.SetHidePaneSize(260);
    ASSERT_TRUE(m_splitter.Toggle(0, -1, TRUE));
    // Column 0 was 150 wide when it was hidden; without the TRUE that width would have replaced
    // 260.
    EXPECT_EQ(260, m_splitter.GetHidePaneSize());

    // A double click on the bar toggles too.
    Mouse(m_splitter.m_hWnd, WM_LBUTTONDBLCLK, POINT{m_bar / 2, 100});
    EXPECT_FALSE(m_splitter.IsHide());
    EXPECT_EQ(260, m_splitter.SkinGetColumnInfo(0));
    Mouse(m_splitter.m_hWnd, WM_LBUTTONDBLCLK, POINT{260 + m_bar / 2, 100});
    EXPECT_TRUE(m_splitter.IsHide());
    // With the pane hidden the bar is at the left edge, so 300 is off the bar and the double click
    // has no effect.
    Mouse(m_splitter.m_hWnd, WM_LBUTTONDBLCLK, POINT{300, 100});
    EXPECT_TRUE(m_splitter.IsHide());
}

// Limits on column 1 turn the layout round: its width is now the fixed one, and column 0 gets the
// rest after the bar.
TEST_F(SplitterTest, LimitsOnColumnOneKeepItsWidthAndGiveColumnZeroTheRest)
{
    ASSERT_TRUE(m_splitter.SetColumnInfo(1, 300, 0));
    ASSERT_TRUE(m_splitter.SetColLimits(1, 300, 500));
    EXPECT_FALSE(m_splitter.SetColLimits(2, 0, 10));
    // Measured from the right edge: column 1 takes the last 300 of 600 and the bar lies just
    // before it.
    EXPECT_EQ(CRect(600 - 300, 0, 600, 400), PaneRect(1));
    EXPECT_EQ(CRect(0, 0, 600 - 300 - m_bar, 400), PaneRect(0));
    EXPECT_EQ(300, m_splitter.SkinGetColumnInfo(1));
    EXPECT_EQ(600 - 300 - m_bar, m_splitter.SkinGetColumnInfo(0));

    // Resizing the splitter moves only column 0.
    ::MoveWindow(m_host, 0, 0, 900, 400, TRUE);
    EXPECT_EQ(CRect(900 - 300, 0, 900, 400), PaneRect(1));
    // All of the 300 added pixels went to column 0, while column 1 kept its width and moved right.
    EXPECT_EQ(900 - 300 - m_bar, m_splitter.SkinGetColumnInfo(0));

    // Dragging the bar sizes column 1 within 300 to 500.
    HWND window = m_splitter.m_hWnd;
    // The bar's left edge in the 900 wide splitter; the press below lands one pixel inside it.
    int bar = 900 - 300 - m_bar;
    Mouse(window, WM_LBUTTONDOWN, POINT{bar + 1, 150});
    // Dragging 120 to the left widens column 1 from 300 to 420. The moves after it go far past
    // both ends and stop at 500 and 300.
    Mouse(window, WM_MOUSEMOVE, POINT{bar + 1 - 120, 150});
    EXPECT_EQ(420, m_splitter.SkinGetColumnInfo(1));
    Mouse(window, WM_MOUSEMOVE, POINT{10, 150});
    EXPECT_EQ(500, m_splitter.SkinGetColumnInfo(1));
    Mouse(window, WM_MOUSEMOVE, POINT{890, 150});
    EXPECT_EQ(300, m_splitter.SkinGetColumnInfo(1));
    Mouse(window, WM_LBUTTONUP, POINT{890, 150});
    // The release leaves the layout where the last move put it, at the minimum.
    EXPECT_EQ(CRect(900 - 300, 0, 900, 400), PaneRect(1));
}

}  // namespace
