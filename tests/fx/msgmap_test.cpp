// Every kind of message map entry reaches its handler with its arguments
// unpacked; the compiler checks each handler's signature.
#include "fx/wnd.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The button, edit and combo box entries all share this id, so only the notification code tells
// them apart.
const int kButtonId = 301;
const int kTreeId = 302;

// Each handler writes its name and its unpacked arguments as one line of text, so the test can
// check a handler and its arguments with a single string comparison. Handlers with a result return
// a known value, which must come back from SendMessage.
class CEntryWnd : public CWnd {
public:
    std::vector<std::string> log;
    // A stock object, so nobody has to delete it. The colour handler returns it, and the table
    // expects it as the result.
    HBRUSH brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));

protected:
    void OnSize(UINT type, int cx, int cy) { Log("size", type, cx, cy); }
    void OnMove(int x, int y) { Log("move", x, y); }
    void OnShow(BOOL show, UINT status) { Log("show", show, status); }
    void OnTimer(UINT_PTR id) { Log("timer", static_cast<int>(id)); }
    BOOL OnErase(HDC)
    {
        Log("erase");
        return TRUE;
    }
    // For this message, 1 in place of a region handle means that the whole frame is to be painted.
    // The line logs whether it arrived unchanged.
    void OnNcPaint(HRGN region) { Log("ncpaint", region == reinterpret_cast<HRGN>(1)); }
    void OnClose() { Log("close"); }
    void OnLButtonDown(UINT keys, CPoint p) { Log("ldown", keys, p.x, p.y); }
    void OnLButtonUp(UINT keys, CPoint p) { Log("lup", keys, p.x, p.y); }
    void OnMouseMove(UINT keys, CPoint p) { Log("mousemove", keys, p.x, p.y); }
    void OnPosChanging(WINDOWPOS* pos) { Log("poschanging", pos->cx); }
    HCURSOR OnQueryDragIcon()
    {
        Log("dragicon");
        return LoadCursor(nullptr, IDC_ARROW);
    }
    // A single map entry covers the whole family of colour messages, so the handler is told which
    // one came. The log has 1 for a static control and 0 for any other.
    HBRUSH OnCtlColor(HDC, HWND, UINT msg)
    {
        Log("ctlcolor", msg == WM_CTLCOLORSTATIC);
        return brush;
    }
    void OnButton() { Log("clicked"); }
    void OnEditChange() { Log("editchange"); }
    void OnMenu() { Log("menu"); }
    void OnSelChange() { Log("selchange"); }
    void OnSelEndOk() { Log("selendok"); }
    // What is written through the result pointer becomes the return value of the WM_NOTIFY
    // message, here 5.
    void OnTreeSel(NMHDR* header, LRESULT* result)
    {
        Log("notify", static_cast<int>(header->idFrom));
        *result = 5;
    }
    void OnIdleUpdate() { Log("idle"); }

    FX_DECLARE_MESSAGE_MAP()

private:
    template <typename... Args>
    void Log(const char* what, Args... args)
    {
        std::string line = what;
        // The leading 0 keeps the array from being empty when there are no arguments, and the loop
        // skips it by starting at 1. Thus 2, 640, 480 after "size" gives "size 2 640 480", and
        // "erase" alone stays "erase".
        int values[] = {0, static_cast<int>(args)...};
        for (size_t i = 1; i < sizeof values / sizeof values[0]; ++i)
            line += " " + std::to_string(values[i]);
        log.push_back(line);
    }
};

// Command and notify entries match on both the id and the code; the others match on the message
// alone.
FX_BEGIN_MESSAGE_MAP(CEntryWnd, CWnd)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_MOVE(OnMove)
FX_ON_WM_SHOWWINDOW(OnShow)
FX_ON_WM_TIMER(OnTimer)
FX_ON_WM_ERASEBKGND(OnErase)
FX_ON_WM_NCPAINT(OnNcPaint)
FX_ON_WM_CLOSE(OnClose)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_ON_WM_LBUTTONUP(OnLButtonUp)
FX_ON_WM_MOUSEMOVE(OnMouseMove)
FX_ON_WM_WINDOWPOSCHANGING(OnPosChanging)
FX_ON_WM_QUERYDRAGICON(OnQueryDragIcon)
FX_ON_WM_CTLCOLOR(OnCtlColor)
FX_ON_BN_CLICKED(kButtonId, OnButton)
FX_ON_EN_CHANGE(kButtonId, OnEditChange)
FX_ON_COMMAND(40001, OnMenu)
FX_ON_CBN_SELCHANGE(kButtonId, OnSelChange)
FX_ON_CBN_SELENDOK(kButtonId, OnSelEndOk)
FX_ON_NOTIFY(TVN_SELCHANGEDA, kTreeId, OnTreeSel)
FX_ON_IDLE_UPDATE_CMDUI(OnIdleUpdate)
FX_END_MESSAGE_MAP()

TEST(MessageMapEntries, EachEntryUnpacksItsMessage)
{
    CEntryWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // Creating the window already sends it messages that have entries here, such as the size one,
    // so the log is emptied before counting.
    wnd.log.clear();
    struct Case {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        const char* logged;
        LRESULT result;
    };
    WINDOWPOS pos = {};
    pos.cx = 33;
    NMHDR header = {};
    header.idFrom = kTreeId;
    header.code = TVN_SELCHANGEDA;
    // Differs from the first header in its id only, so if it is ignored, the id was the reason.
    NMHDR otherTree = header;
    otherTree.idFrom = kTreeId + 1;
    // Negative coordinates test sign extension: -5 is packed as the 16-bit value 0xFFFB and must
    // come out as -5, not as 65531. The two colour rows go through the same handler and differ
    // only in the message.
    const Case cases[] = {
        {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480), "size 2 640 480", 0},
        {WM_MOVE, 0, MAKELPARAM(-5, 7), "move -5 7", 0},
        {WM_SHOWWINDOW, TRUE, SW_PARENTOPENING, "show 1 3", 0},
        {WM_TIMER, 9, 0, "timer 9", 0},
        {WM_ERASEBKGND, 0, 0, "erase", TRUE},
        {WM_NCPAINT, 1, 0, "ncpaint 1", 0},
        {WM_CLOSE, 0, 0, "close", 0},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4), "ldown 1 3 4", 0},
        {WM_LBUTTONUP, 0, MAKELPARAM(-3, 4), "lup 0 -3 4", 0},
        {WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(1, 2), "mousemove 4 1 2", 0},
        {WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos), "poschanging 33", 0},
        {WM_CTLCOLORSTATIC, 0, 0, "ctlcolor 1", reinterpret_cast<LRESULT>(wnd.brush)},
        {WM_CTLCOLORDLG, 0, 0, "ctlcolor 0", reinterpret_cast<LRESULT>(wnd.brush)},
        {WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), 0, "clicked", 0},
        {WM_COMMAND, MAKEWPARAM(kButtonId, EN_CHANGE), 0, "editchange", 0},
        {WM_COMMAND, MAKEWPARAM(40001, 0), 0, "menu", 0},
        {WM_COMMAND, MAKEWPARAM(kButtonId, CBN_SELCHANGE), 0, "selchange", 0},
        {WM_COMMAND, MAKEWPARAM(kButtonId, CBN_SELENDOK), 0, "selendok", 0},
        {WM_NOTIFY, kTreeId, reinterpret_cast<LPARAM>(&header), "notify 302", 5},
        {WM_FX_IDLEUPDATECMDUI, 0, 0, "idle", 0},
    };
    for (const auto& c : cases) {
        wnd.log.clear();
        LRESULT result = SendMessageA(wnd.m_hWnd, c.msg, c.wParam, c.lParam);
        // Exactly one line means that one handler ran, once. It is an ASSERT because the next
        // check reads the first element.
        ASSERT_EQ(1u, wnd.log.size()) << c.logged;
        EXPECT_EQ(c.logged, wnd.log[0]);
        EXPECT_EQ(c.result, result) << c.logged;
    }
    // Codes and ids that no entry names reach nobody.
    wnd.log.clear();
    // Three near misses: a known code with the wrong id, the menu id with code 1 where its entry
    // takes 0, and a notification from the neighbouring tree id.
    SendMessageA(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(kButtonId + 1, BN_CLICKED), 0);
    SendMessageA(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(40001, 1), 0);
    SendMessageA(wnd.m_hWnd, WM_NOTIFY, kTreeId + 1, reinterpret_cast<LPARAM>(&otherTree));
    EXPECT_TRUE(wnd.log.empty());
    // Checked apart from the table, by its result only. Loading a system cursor again gives the
    // same shared handle, so the two can be compared.
    EXPECT_EQ(reinterpret_cast<LRESULT>(LoadCursor(nullptr, IDC_ARROW)),
              SendMessageA(wnd.m_hWnd, WM_QUERYDRAGICON, 0, 0));
    wnd.DestroyWindow();
}

}  // namespace
