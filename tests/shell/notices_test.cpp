/*
 * Checks the modeless notice dialogs: captions that count down, the results they end with, what
 * their opener is told, the invitation's seat call and the layout fitted to the text. The opener
 * creates and shows a notice and, when WM_POPUP_DONE arrives, records its result and visibility
 * before destroying it. Timer ticks and button clicks are sent directly, so no test waits for real
 * seconds. The object of a closed notice is freed only when later messages are pumped, and the
 * quarantine heap makes that release visible.
 */
#include "shell/notices.h"

#include "fx/gdi.h"
#include "res/shell_res.h"
#include "shell/window_messages.h"
#include "tests/support/quarantine_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// An opener as the room window is: it keeps its modeless notices in a list
// and, on WM_POPUP_DONE, destroys and frees the one that closed.
class Opener : public CWnd {
public:
    // State copied while the notice still exists. After the report the pointer serves only for
    // comparison, or for Freed while the quarantine holds the block.
    struct Report {
        CNoticeDlg* notice;
        int result;
        bool visible;
    };
    std::vector<CNoticeDlg*> open;
    std::vector<Report> reports;

    bool Make() { return CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0); }

    template <class Notice>
    Notice* Open(Notice* notice)
    {
        if (!notice->Create(0, m_hWnd))
            return nullptr;
        notice->ShowWindow(SW_SHOWNA);
        open.push_back(notice);
        return notice;
    }

    // Notices still in the list never reported, so the opener still owns them. They are deleted
    // before its own window goes.
    ~Opener() override
    {
        for (CNoticeDlg* notice : open)
            delete notice;
        DestroyWindow();
    }

protected:
    LRESULT OnPopupDone(WPARAM, LPARAM lParam)
    {
        // The message carries the notice itself. One that is not in the list is ignored, so a
        // repeated message cannot record or destroy it twice.
        auto* notice = reinterpret_cast<CNoticeDlg*>(lParam);
        auto found = std::find(open.begin(), open.end(), notice);
        if (found == open.end())
            return 0;
        // Result and visibility are read before DestroyAndDelete, because the window is gone
        // afterwards.
        reports.push_back({notice, notice->GetEndResult(), notice->IsWindowVisible() != FALSE});
        open.erase(found);
        // The window goes now; the object with the next message (the
        // notice's handler is still running).
        notice->DestroyAndDelete();
        return 0;
    }

    FX_DECLARE_MESSAGE_MAP()
};

FX_BEGIN_MESSAGE_MAP(Opener, CWnd)
FX_ON_MESSAGE(WM_POPUP_DONE, OnPopupDone)
FX_END_MESSAGE_MAP()

std::string Caption(HWND dialog, int id)
{
    // A missing control leaves the buffer zeroed, so the result is then an empty string and the
    // comparison fails.
    char text[64] = {};
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// Delivers what is queued, the deletes of closed notices among it.
void Pump()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// A block released under quarantine is filled with 0xDD.
bool Freed(const void* object)
{
    // One byte is enough: a live notice begins with its virtual table pointer, whose aligned low
    // byte cannot be the odd value 0xDD.
    return *static_cast<const unsigned char*>(object) == 0xDD;
}

// The message is sent, not posted, so the notice has dealt with the second when this returns. On
// the last second its window may already be destroyed by then.
void Tick(HWND notice)
{
    ::SendMessageA(notice, WM_TIMER, 1, 0);
}

class NoticesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The opener's window is made before the quarantine starts, so the watched releases are
        // those of the test itself.
        ASSERT_TRUE(opener.Make());
        quarantine::Start();
    }
    void TearDown() override
    {
        // Deletes still queued must run while the quarantine is on, or a late write to a notice
        // they free would go unnoticed.
        Pump();
        size_t kept = 0;
        EXPECT_TRUE(quarantine::StopAndCheck(&kept)) << "a freed notice was written to";
    }
    Opener opener;
};

TEST_F(NoticesTest, HintCountsDownOnOkAndReportsOk)
{
    // Unset, a notice says "提示信息" and counts five seconds.
    auto* unset = opener.Open(new CHintDlg(opener.m_hWnd));
    ASSERT_NE(unset, nullptr);
    EXPECT_EQ(Caption(unset->m_hWnd, IDC_HINT_TEXT), "提示信息");
    EXPECT_EQ(Caption(unset->m_hWnd, IDOK), "确定(5)");

    auto* hint = new CHintDlg(opener.m_hWnd);
    hint->SetMessage("三秒后关闭", 3, MB_ICONINFORMATION);
    ASSERT_EQ(opener.Open(hint), hint);
    HWND window = hint->m_hWnd;
    EXPECT_NE(hint->GetIcon(), nullptr);
    EXPECT_EQ(Caption(window, IDOK), "确定(3)");
    Tick(window);
    EXPECT_EQ(Caption(window, IDOK), "确定(2)");
    Tick(window);
    EXPECT_EQ(Caption(window, IDOK), "确定(1)");
    EXPECT_TRUE(opener.reports.empty());
    // The caption went 3, 2, 1; this third tick uses up the last second and closes the notice as
    // if OK had been pressed.
    Tick(window);
    ASSERT_EQ(opener.reports.size(), 1u);
    EXPECT_EQ(opener.reports[0].notice, hint);
    EXPECT_EQ(opener.reports[0].result, IDOK);
    // The window goes within the tick, but the object stays until the queue is pumped, so Freed
    // can only be checked after Pump.
    EXPECT_FALSE(::IsWindow(window));
    Pump();
    EXPECT_TRUE(Freed(hint));
}

TEST_F(NoticesTest, HintWithoutCountdownNeverClosesItselfNorReports)
{
    auto* hint = new CHintDlg(opener.m_hWnd);
    hint->SetMessage("信息", 0, MB_ICONINFORMATION);
    ASSERT_EQ(opener.Open(hint), hint);
    EXPECT_EQ(Caption(hint->m_hWnd, IDOK), "确定");
    // Six ticks are one more than the default five seconds, so a notice that took 0 for "use the
    // default" would have closed by now.
    for (int i = 0; i < 6; ++i)
        Tick(hint->m_hWnd);
    EXPECT_EQ(Caption(hint->m_hWnd, IDOK), "确定");
    EXPECT_TRUE(hint->IsWindowVisible());
    ::SendMessageA(hint->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(hint->IsWindowVisible());
    EXPECT_EQ(hint->GetEndResult(), IDCANCEL);
    // Without a countdown the notice only hides. It stays in the opener's list, and the opener's
    // destructor deletes it.
    EXPECT_TRUE(opener.reports.empty());
}

TEST_F(NoticesTest, HintButtonsReportWithCountdown)
{
    for (int button : {IDOK, IDCANCEL}) {
        auto* hint = new CHintDlg(opener.m_hWnd);
        hint->SetMessage("信息", 5, MB_ICONINFORMATION);
        ASSERT_EQ(opener.Open(hint), hint);
        ::SendMessageA(hint->m_hWnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        ASSERT_EQ(opener.reports.size(), 1u) << button;
        EXPECT_EQ(opener.reports[0].result, button);
        // Cleared so that the second button also finds exactly one report, at index 0.
        opener.reports.clear();
    }
}

// With `free` left null the table has no free seat. The counter shows whether the invitation
// looked for one at all.
struct FakeTable : CInvitingTable {
    CGameSeat* free = nullptr;
    int asked = 0;
    CGameSeat* FindFreeSeat() override
    {
        ++asked;
        return free;
    }
};

// Keeps each call as "kind/code/param" and samples the notice's visibility during the call, the
// only moment that shows whether hiding came first. `noticeVisible` starts true, so a false value
// must come from a call.
struct FakeOwner : COwnerCallback {
    std::vector<std::string> calls;
    HWND notice = nullptr;
    bool noticeVisible = true;
    int OnOwnerCall(int kind, int code, int param) override
    {
        calls.push_back(std::to_string(kind) + "/" + std::to_string(code) + "/" +
                        std::to_string(param));
        noticeVisible = ::IsWindowVisible(notice) != FALSE;
        return 0;
    }
};

TEST_F(NoticesTest, InvitationDeclinesByItselfAfterItsSeconds)
{
    struct Case {
        int seconds;
        const char* first;
        int ticks;
    };
    // Twenty seconds take twenty ticks, the last one declining. Zero does not switch the countdown
    // off as it does for a hint: the caption shows 0 and the first tick declines.
    for (const Case& c : {Case{20, "取消(20)", 20}, Case{0, "取消(0)", 1}}) {
        FakeTable table;
        FakeOwner owner;
        auto* invite = new CHint2Dlg(opener.m_hWnd);
        invite->SetMessage("邀请你加入第 3 桌", c.seconds, &table, &owner);
        ASSERT_EQ(opener.Open(invite), invite);
        HWND window = invite->m_hWnd;
        EXPECT_EQ(Caption(window, IDCANCEL), c.first);
        EXPECT_EQ(Caption(window, IDOK), "确定");
        // Runs one time fewer than there are ticks. For 20 seconds it sees captions 19 down to 1,
        // and for 0 seconds it does not run, leaving the closing tick to the code below.
        for (int i = 1; i < c.ticks; ++i) {
            Tick(window);
            EXPECT_EQ(Caption(window, IDCANCEL), "取消(" + std::to_string(c.seconds - i) + ")");
        }
        EXPECT_TRUE(opener.reports.empty()) << c.seconds;
        Tick(window);
        ASSERT_EQ(opener.reports.size(), 1u) << c.seconds;
        EXPECT_EQ(opener.reports[0].result, IDCANCEL);
        // Running out of time declines without looking for a seat or calling the owner.
        EXPECT_EQ(table.asked, 0);
        EXPECT_TRUE(owner.calls.empty());
        opener.reports.clear();
    }
}

TEST_F(NoticesTest, AcceptingSeatsAtTheFreeSeatOrOnlyCloses)
{
    // There is no seat object behind this pointer; only its address matters. 0x1230 is 4656 in
    // decimal, which is the last number of the expected call "2/3/4656".
    CGameSeat* seat = reinterpret_cast<CGameSeat*>(static_cast<uintptr_t>(0x1230));
    struct Case {
        bool withMessage;
        bool freeSeat;
        const char* call;
    };
    // The cases are a table with a free seat, a full table, and an invitation that was never given
    // a message and so has no table or owner to ask. The last two just close.
    for (const Case& c : {Case{true, true, "2/3/4656"}, Case{true, false, nullptr},
                          Case{false, false, nullptr}}) {
        FakeTable table;
        table.free = c.freeSeat ? seat : nullptr;
        FakeOwner owner;
        auto* invite = new CHint2Dlg(opener.m_hWnd);
        if (c.withMessage)
            invite->SetMessage("邀请", 10, &table, &owner);
        ASSERT_EQ(opener.Open(invite), invite);
        // The window exists only after Open, so the owner learns of it here, before the click that
        // leads to its call.
        owner.notice = invite->m_hWnd;
        ::SendMessageA(invite->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ASSERT_EQ(opener.reports.size(), 1u);
        EXPECT_EQ(opener.reports[0].result, IDOK);
        EXPECT_FALSE(opener.reports[0].visible);
        // The table is asked exactly once, and its answer decides whether the owner is called.
        EXPECT_EQ(table.asked, c.withMessage ? 1 : 0);
        if (c.call) {
            ASSERT_EQ(owner.calls.size(), 1u);
            EXPECT_EQ(owner.calls[0], c.call);
            EXPECT_FALSE(owner.noticeVisible) << "hidden before the seat is taken";
        } else {
            EXPECT_TRUE(owner.calls.empty());
        }
        opener.reports.clear();
    }
}

TEST_F(NoticesTest, QuestionCaptionsAndCountdown)
{
    auto* yesNo = new CHint4Dlg(opener.m_hWnd);
    // Zero seconds means no countdown for this question: the tick below changes no caption and
    // sends no report.
    yesNo->SetMessage("你已在其他房间，是否进入？", 0, MB_YESNO);
    ASSERT_EQ(opener.Open(yesNo), yesNo);
    EXPECT_EQ(Caption(yesNo->m_hWnd, IDOK), "是");
    EXPECT_EQ(Caption(yesNo->m_hWnd, IDCANCEL), "否");
    Tick(yesNo->m_hWnd);
    EXPECT_EQ(Caption(yesNo->m_hWnd, IDCANCEL), "否");
    EXPECT_TRUE(opener.reports.empty());
    ::SendMessageA(yesNo->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_EQ(opener.reports.size(), 1u);
    EXPECT_EQ(opener.reports[0].result, IDOK);
    EXPECT_FALSE(opener.reports[0].visible);
    opener.reports.clear();

    auto* okCancel = new CHint4Dlg(opener.m_hWnd);
    // Without a third argument the captions are OK and cancel. The seconds stand on the cancel
    // button, because running out of time counts as cancel.
    okCancel->SetMessage("确认？", 5);
    ASSERT_EQ(opener.Open(okCancel), okCancel);
    HWND window = okCancel->m_hWnd;
    EXPECT_EQ(Caption(window, IDOK), "确定");
    EXPECT_EQ(Caption(window, IDCANCEL), "取消(5)");
    // Starting from 5, four ticks show 4, 3, 2 and 1, and the fifth, after the loop, closes the
    // question.
    for (int left = 4; left >= 1; --left) {
        Tick(window);
        EXPECT_EQ(Caption(window, IDCANCEL), "取消(" + std::to_string(left) + ")");
    }
    EXPECT_TRUE(opener.reports.empty());
    Tick(window);
    ASSERT_EQ(opener.reports.size(), 1u);
    EXPECT_EQ(opener.reports[0].result, IDCANCEL);
}

TEST_F(NoticesTest, PlainQuestionNeverReports)
{
    for (int button : {IDOK, IDCANCEL}) {
        auto* question = new CHint3Dlg(opener.m_hWnd);
        question->SetText("确定删除？");
        ASSERT_EQ(opener.Open(question), question);
        EXPECT_NE(question->GetIcon(), nullptr);
        EXPECT_EQ(question->GetText().GetString(), std::string("确定删除？"));
        ::SendMessageA(question->m_hWnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        // The question is hidden but not destroyed, so its result is read from the object itself
        // and not from a report.
        EXPECT_EQ(question->GetEndResult(), button);
        EXPECT_FALSE(question->IsWindowVisible());
        EXPECT_TRUE(opener.reports.empty());
    }
}

// ---- Fitting to the text, with a fixed font on the text static ----

HFONT FixedFont()
{
    // Stock fonts belong to the system, so nobody has to delete this one.
    return static_cast<HFONT>(::GetStockObject(ANSI_FIXED_FONT));
}

// A notice whose text static has the fixed font before it fits itself.
template <class Notice>
class FixedFontNotice : public Notice {
public:
    using Notice::Notice;
    // If the font were set after the base handler, the layout would already have been measured
    // with the dialog's own font, and the sizes from Measure would not match it.
    BOOL OnInitDialog() override
    {
        ::SendMessageA(this->GetDlgItem(IDC_HINT_TEXT), WM_SETFONT,
                       reinterpret_cast<WPARAM>(FixedFont()), FALSE);
        return Notice::OnInitDialog();
    }
};

// Gives the child's rectangle in the dialog's client coordinates. GetWindowRect answers in screen
// coordinates, and mapping the rectangle as two points converts both corners.
CRect ChildRect(HWND dialog, int id)
{
    CRect rect;
    ::GetWindowRect(::GetDlgItem(dialog, id), &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Computes the size the notice should find for the text, in the same font. DT_CALCRECT only grows
// the empty rectangle and draws nothing; lines break just at newlines, since no word wrap is
// requested. DT_NOPREFIX makes an ampersand count as a visible character.
CSize Measure(const char* text)
{
    CClientDC dc(nullptr);
    CSelectObject selected(dc, FixedFont());
    CRect rect(0, 0, 0, 0);
    dc.DrawText(text, rect, DT_CALCRECT | DT_NOPREFIX);
    return rect.Size();
}

// The text's place in the template (7 dialog units down), in pixels.
CPoint TemplateTextOrigin(HWND dialog, int leftUnits)
{
    // The rectangle is empty, so it stands for a single point. Dialog units depend on the dialog's
    // font, which is why the pixels are asked of the dialog and not written here as constants.
    CRect rect(leftUnits, 7, leftUnits, 7);
    ::MapDialogRect(dialog, &rect);
    return rect.TopLeft();
}

TEST_F(NoticesTest, FitToTextWidthFollowsTextOrButtons)
{
    // Sixty of a fixed-width letter make a text wider than one or two buttons, while "a" is
    // narrower than either row.
    const std::string wide(60, 'W');
    struct Case {
        const char* text;
        int buttons;
        bool textWider;
    };
    for (const Case& c : {Case{wide.c_str(), 1, true}, Case{"a", 1, false},
                          Case{wide.c_str(), 2, true}, Case{"a", 2, false}}) {
        SCOPED_TRACE(std::string(c.text).substr(0, 3) + " " + std::to_string(c.buttons));
        CNoticeDlg* notice = nullptr;
        if (c.buttons == 1) {
            auto* hint = new FixedFontNotice<CHintDlg>(opener.m_hWnd);
            hint->SetMessage(c.text, 0, MB_ICONINFORMATION);
            notice = hint;
        } else {
            auto* question = new FixedFontNotice<CHint3Dlg>(opener.m_hWnd);
            question->SetText(c.text);
            notice = question;
        }
        ASSERT_EQ(opener.Open(notice), notice);
        HWND window = notice->m_hWnd;
        // The text starts at 32 units in the hint's template and at 35 in the question's.
        const CPoint origin = TemplateTextOrigin(window, c.buttons == 1 ? 32 : 35);

        const CSize text = Measure(c.text);
        const CRect ok = ChildRect(window, IDOK);
        const CRect staticRect = ChildRect(window, IDC_HINT_TEXT);
        const CRect icon = notice->GetIconRect();
        const CRect client = notice->GetClientRect();
        // A margin of 10 pixels on both sides and a gap of 6 between two buttons. With buttons 75
        // wide, one needs 95 pixels and two need 176.
        const int buttonsWidth = c.buttons == 1 ? ok.Width() + 2 * 10 : 2 * ok.Width() + 6 + 2 * 10;

        EXPECT_EQ(staticRect.left, origin.x);
        EXPECT_EQ(staticRect.Width(), text.cx);
        EXPECT_EQ(staticRect.Height(), text.cy);
        if (c.textWider) {
            // Makes sure the case really is one where the text decides the width; otherwise the
            // next check would prove nothing about that branch.
            ASSERT_GT(origin.x + text.cx + 10, buttonsWidth);
            EXPECT_EQ(client.Width(), staticRect.right + 10);
        } else {
            ASSERT_LT(origin.x + text.cx + 10, buttonsWidth);
            EXPECT_EQ(client.Width(), buttonsWidth);
        }
        // Three equal gaps: above the content, between content and buttons, and below the buttons.
        // With text 16, icon 32, button 23 and gap 11, the height is 32 + 23 + 33 = 88.
        EXPECT_EQ(client.Height(), std::max<int>(text.cy, icon.Height()) + ok.Height() + 3 * origin.y);
        EXPECT_EQ(ok.top, std::max(icon.bottom, staticRect.bottom) + origin.y);
        if (c.buttons == 1) {
            EXPECT_EQ(ok.left, (client.Width() - ok.Width()) / 2);
        } else {
            const CRect cancel = ChildRect(window, IDCANCEL);
            // The two buttons are centred as one group with their gap. In a client 300 wide with
            // buttons of 75, OK starts at (300 - 6 - 150) / 2 = 72 and cancel at 72 + 75 + 6 =
            // 153.
            EXPECT_EQ(ok.left, (client.Width() - 6 - 2 * ok.Width()) / 2);
            EXPECT_EQ(cancel.left, ok.left + ok.Width() + 6);
            EXPECT_EQ(cancel.Width(), ok.Width());
            EXPECT_EQ(cancel.Height(), ok.Height());
            EXPECT_EQ(cancel.top, ok.top);
        }
    }
}

TEST_F(NoticesTest, FitToTextCentresTextOnTallerIconAndTakesEveryLine)
{
    auto* oneLine = new FixedFontNotice<CHintDlg>(opener.m_hWnd);
    oneLine->SetMessage("one", 0, MB_ICONINFORMATION);
    ASSERT_EQ(opener.Open(oneLine), oneLine);
    const CPoint origin = TemplateTextOrigin(oneLine->m_hWnd, 32);
    const CRect icon = oneLine->GetIconRect();
    const CSize line = Measure("one");
    // The centring below needs an icon taller than one line of text.
    ASSERT_GT(icon.Height(), line.cy);
    const CRect moved = ChildRect(oneLine->m_hWnd, IDC_HINT_TEXT);
    // Half of the spare height goes above the text. An icon of 32 and a line of 16 move it down by
    // 8 pixels.
    EXPECT_EQ(moved.top, origin.y + (icon.Height() - line.cy) / 2);
    EXPECT_EQ(ChildRect(oneLine->m_hWnd, IDOK).top, icon.bottom + origin.y);

    const char* lines = "short\nthe much longer second line\nthird\nfourth";
    auto* several = new FixedFontNotice<CHintDlg>(opener.m_hWnd);
    several->SetMessage(lines, 0, MB_ICONINFORMATION);
    ASSERT_EQ(opener.Open(several), several);
    const CRect text = ChildRect(several->m_hWnd, IDC_HINT_TEXT);
    // The longest line sets the width, wherever it stands in the text.
    EXPECT_EQ(text.Width(), Measure("the much longer second line").cx);
    // Three newlines make four lines, so the height is four times that of the single line measured
    // above.
    EXPECT_EQ(text.Height(), 4 * line.cy);
    ASSERT_GT(text.Height(), icon.Height());
    EXPECT_EQ(text.top, origin.y) << "a text taller than the icon stays at the top";
    EXPECT_EQ(ChildRect(several->m_hWnd, IDOK).top, text.bottom + origin.y);
}

}  // namespace
