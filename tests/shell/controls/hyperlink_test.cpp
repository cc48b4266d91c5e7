/*
 * Exercises a static control turned into a web link: its size, colours, clicks, tooltip and set
 * up, and at the end a host window that stretches one child. Opening an address is redirected to
 * RecordOpen, so a click leaves an entry in g_opened and starts no browser. The parent window
 * records what the link sends it, which lets a test tell a refused address from a lost click. Size
 * and colours are read after Paint has forced a repaint.
 */
#include "shell/controls/hyperlink.h"
#include "tests/shell/controls/control_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const int kLinkId = 1040;

// Global because the opener is handed over as a plain function, which cannot carry a fixture
// pointer. SetUp empties it so that one test does not see the addresses of another.
std::vector<std::string> g_opened;
void RecordOpen(const char* address)
{
    g_opened.push_back(address);
}

// The extent of a text in the link's own font.
CSize LinkTextExtent(const char* text)
{
    LOGFONTA font = {};
    // A positive height asks for a cell of 14 pixels, internal leading included; -14 would ask for
    // the character height and give other extents. These values have to match the link's font, or
    // the size checks fail.
    font.lfHeight = 14;
    font.lfWeight = FW_NORMAL;
    font.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
    HFONT handle = CreateFontIndirectA(&font);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, handle);
    SIZE size = {};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    // The font must leave the device context before it is deleted, since GDI does not delete a
    // selected object properly.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(handle);
    return CSize(size.cx, size.cy);
}

class HyperLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_opened.clear();
        previous = SetLinkShellOpen(&RecordOpen);
        ASSERT_TRUE(parent.CreateHidden(400, 200, WS_POPUP));
        // A hidden window gets no WM_PAINT, so the parent has to be shown for Paint to work; this
        // way it does not take the activation.
        parent.ShowWindow(SW_SHOWNOACTIVATE);
        // Starts at 200 x 60, larger than its text needs, so a link that failed to size itself
        // would be noticed.
        HWND stat = CreateWindowExA(0, "STATIC", "同意条款", WS_CHILD | WS_VISIBLE | SS_LEFT, 20,
                                    30, 200, 60, parent, reinterpret_cast<HMENU>(kLinkId),
                                    GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(stat, nullptr);
        ASSERT_TRUE(link.SubclassWindow(stat));
        link.SetLinkURL("http://www.example.com/terms.html");
    }
    void TearDown() override { SetLinkShellOpen(previous); }

    void Paint()
    {
        // UpdateWindow sends WM_PAINT at once for the invalidated area, so the new size and the
        // last colours can be read as soon as this returns.
        link.Invalidate(false);
        link.UpdateWindow();
    }
    void Send(UINT msg, int x, int y, WPARAM flags = 0)
    {
        link.SendMessage(msg, flags, MAKELPARAM(x, y));
    }
    CRect LinkInParent() const
    {
        CRect rect = link.GetWindowRect();
        parent.ScreenToClient(&rect);
        return rect;
    }

    LinkShellOpenFn previous = nullptr;
    CRecordingWnd parent;
    CHyperLink link;
};

TEST_F(HyperLinkTest, SizesItselfToItsText)
{
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    // The static type is a number in the low bits and not a set of flags, so it is masked out and
    // compared whole.
    EXPECT_EQ(link.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
    Paint();
    CSize text = LinkTextExtent("同意条款");
    ASSERT_GT(text.cx, 0);
    // The corner stays at (20, 30) while the size becomes the text plus 6 across and 3 down: a
    // text of 48 x 14 would give 54 x 17.
    EXPECT_EQ(LinkInParent(), CRect(20, 30, 20 + text.cx + 6, 30 + text.cy + 3));

    link.SetLinkText("点击这里阅读");
    Paint();
    CSize longer = LinkTextExtent("点击这里阅读");
    EXPECT_EQ(LinkInParent().Size(), CSize(longer.cx + 6, longer.cy + 3));
}

TEST_F(HyperLinkTest, LineFeedsOnlyDrawNothing)
{
    link.SetLinkText("\n\n");
    Paint();
    // Line feeds alone add 2 pixels to the measured height, where ordinary text adds 3.
    EXPECT_EQ(LinkInParent().Height(), LinkTextExtent("\n\n").cy + 2);
}

TEST_F(HyperLinkTest, ClickOpensTheAddressAndTellsTheParent)
{
    Paint();
    CRect client = link.GetClientRect();
    Send(WM_MOUSEMOVE, 2, 2);
    EXPECT_TRUE(link.IsHovering());
    Paint();
    // A COLORREF keeps red in its low byte, so 0x0000FF is red and 0xFF0000, the normal text
    // colour, is blue.
    EXPECT_EQ(link.GetLastTextColour(), 0x0000FFu);
    EXPECT_EQ(link.GetLastUnderlineColour(), 0x0000FFu);
    Send(WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), link.m_hWnd);
    Paint();
    EXPECT_EQ(link.GetLastTextColour(), 0xE100C8u);
    // Released exactly on the bottom-right edge: still on the link.
    Send(WM_LBUTTONUP, client.right, client.bottom);
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], "http://www.example.com/terms.html");
    ASSERT_EQ(parent.sent.size(), 1u);
    // The parent gets the bare control id, with nothing in the high word, and the link's window
    // handle beside it.
    EXPECT_EQ(parent.sent[0].wParam, static_cast<WPARAM>(kLinkId));
    EXPECT_EQ(parent.sent[0].lParam, reinterpret_cast<LPARAM>(link.m_hWnd));
}

TEST_F(HyperLinkTest, ReleaseElsewhereDoesNothing)
{
    Paint();
    CRect client = link.GetClientRect();
    Send(WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
    // One pixel past the right edge is already outside, whereas a release on the edge itself
    // counts as a click.
    Send(WM_LBUTTONUP, client.right + 1, 2);
    EXPECT_FALSE(link.IsHovering());
    EXPECT_TRUE(g_opened.empty());
    EXPECT_TRUE(parent.sent.empty());
    Paint();
    // Not hovering: normal text and an underline in the background colour.
    EXPECT_EQ(link.GetLastTextColour(), 0xFF0000u);
    EXPECT_EQ(link.GetLastUnderlineColour(), GetSysColor(COLOR_BTNFACE));
}

TEST_F(HyperLinkTest, OnlyWebAddressesReachTheShell)
{
    const char* refused[] = {"file:///C:/windows/system32/cmd.exe", "C:\\Windows\\notepad.exe",
                             "cmd.exe /c del *", "javascript:alert(1)"};
    for (const char* address : refused) {
        link.SetLinkURL(address);
        Send(WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
        Send(WM_LBUTTONUP, 2, 2);
    }
    EXPECT_TRUE(g_opened.empty());
    // The parent is still told of each click.
    EXPECT_EQ(parent.sent.size(), 4u);
    // A null address behaves like a refused one: nothing opens, but the parent hears of the fifth
    // click.
    link.SetLinkURL(nullptr);
    Send(WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
    Send(WM_LBUTTONUP, 2, 2);
    EXPECT_TRUE(g_opened.empty());
    EXPECT_EQ(parent.sent.size(), 5u);
    // An accepted address at the end shows that clicks still reach the opener, so the empty list
    // above comes from the address check.
    link.SetLinkURL("https://pay.example.com/");
    Send(WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
    Send(WM_LBUTTONUP, 2, 2);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], "https://pay.example.com/");
}

TEST_F(HyperLinkTest, DisabledLinkIgnoresClicks)
{
    link.EnableWindow(false);
    EXPECT_TRUE(link.IsDisabledLink());
    Paint();
    EXPECT_EQ(link.GetLastTextColour(), GetSysColor(COLOR_BTNSHADOW));
    // Windows keeps real mouse input from a disabled window, but sent messages arrive all the
    // same, so the link itself has to ignore them.
    Send(WM_MOUSEMOVE, 2, 2);
    Send(WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
    Send(WM_LBUTTONUP, 2, 2);
    EXPECT_TRUE(g_opened.empty());
    EXPECT_TRUE(parent.sent.empty());
    link.EnableWindow(true);
    EXPECT_FALSE(link.IsDisabledLink());
}

TEST_F(HyperLinkTest, TooltipCarriesTheAddress)
{
    ASSERT_NE(link.GetToolTip(), nullptr);
    TOOLINFOA info = {};
    // The V2 size leaves out the last reserved field, which older common controls do not accept.
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.hwnd = parent.m_hWnd;
    // The tool is registered under the parent, with the link's window handle as its id; both must
    // match or no text comes back.
    info.uId = reinterpret_cast<UINT_PTR>(link.m_hWnd);
    char text[256] = {};
    info.lpszText = text;
    SendMessageA(link.GetToolTip(), TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(text, "http://www.example.com/terms.html");
    // Times are in milliseconds: the tip appears after 1200 and stays for 1600.
    EXPECT_EQ(SendMessageA(link.GetToolTip(), TTM_GETDELAYTIME, TTDT_INITIAL, 0), 1200);
    EXPECT_EQ(SendMessageA(link.GetToolTip(), TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 1600);
}

// Data exchange binds with the framework's plain subclassing: the link sets
// itself up at its first message.
TEST(HyperLinkBinding, PlainSubclassingSetsTheLinkUp)
{
    CRecordingWnd parent;
    ASSERT_TRUE(parent.CreateHidden());
    HWND stat =
        CreateWindowExA(0, "STATIC", "帮助", WS_CHILD | WS_DISABLED | SS_LEFT, 0, 0, 80, 20, parent,
                        reinterpret_cast<HMENU>(kLinkId), GetModuleHandleA(nullptr), nullptr);
    CHyperLink link;
    // Through CWnd& the name lookup starts in the framework's class, so a SubclassWindow declared
    // in CHyperLink is not picked.
    CWnd& plain = link;
    ASSERT_TRUE(plain.SubclassWindow(stat));
    // WM_NULL asks for nothing, so it serves purely as the first message. The static was created
    // disabled, and the link has to take that state over.
    link.SendMessage(WM_NULL);
    EXPECT_EQ(link.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    EXPECT_TRUE(link.IsDisabledLink());
    EXPECT_NE(link.GetToolTip(), nullptr);
}

TEST(HostWnd, KeepsChildFiveFillingIt)
{
    CRecordingWnd top;
    ASSERT_TRUE(top.CreateHidden());
    CHostWnd host;
    ASSERT_TRUE(host.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 80), top, 77));
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 5, 5, 10, 10, host,
                                 reinterpret_cast<HMENU>(5), GetModuleHandleA(nullptr), nullptr);
    HWND other = CreateWindowExA(0, "STATIC", "", WS_CHILD, 5, 5, 10, 10, host,
                                 reinterpret_cast<HMENU>(6), GetModuleHandleA(nullptr), nullptr);
    // The resize is what triggers the layout: child 5 is stretched over the client area, while
    // child 6 keeps its 10 x 10 pixels at (5, 5).
    host.MoveWindow(0, 0, 300, 120);
    CRect rect;
    GetWindowRect(child, &rect);
    host.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(0, 0, 300, 120));
    GetWindowRect(other, &rect);
    host.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(5, 5, 15, 15));

    // Erasing paints nothing: a canvas keeps its colour.
    CTestCanvas canvas(300, 120, RGB(7, 8, 9));
    // A nonzero answer tells Windows that the background is dealt with, so it does no erasing of
    // its own.
    EXPECT_TRUE(host.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc())));
    EXPECT_EQ(canvas.At(150, 60), RGB(7, 8, 9));

    // With no child 5 to stretch, a resize must still go through.
    CHostWnd empty;
    ASSERT_TRUE(empty.Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), top, 78));
    empty.MoveWindow(0, 0, 50, 50);
    EXPECT_EQ(empty.GetClientRect(), CRect(0, 0, 50, 50));
}

}  // namespace
