// The security reminder as a user meets it: its numbered lines, its links
// and "设置" asking for the page that completes the missing setting.
#include "account/security_tip_dlg.h"

#include "res/account_res.h"
#include "shell/skin_listener.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The zeroed buffer makes a failed read come back as an empty string. GetWindowTextA cuts longer
// text to 255 bytes plus the terminator, so expected texts must stay below that.
std::string Text(HWND window)
{
    char text[256] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

// A click on a window as the mouse makes it, at its centre.
void ClickWindow(HWND window)
{
    RECT r;
    ::GetClientRect(window, &r);
    // Mouse messages carry client coordinates, x in the low word and y in the high word.
    // SendMessageA returns only after the window has handled the message, so the effects of a
    // click can be checked straight after it.
    const LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
    ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(window, WM_LBUTTONUP, 0, at);
}

// DoModal blocks its caller, so a test hands Run a body and the modal hook executes that body
// while the dialog exists. Results leave the body through m_pages and the variables its lambda
// captures.
class SecurityTip : public ::testing::Test {
protected:
    void SetUp() override { g_skinListeners.SetUiThreadId(GetCurrentThreadId()); }
    // The hook holds a raw pointer to this fixture, so it must not outlast the test. This covers a
    // Run left early by an exception.
    void TearDown() override { CDialog::SetModalHook(nullptr, nullptr); }

    // Shows the reminder for the given missing settings, lets `drive` act on it and returns
    // DoModal's result. m_pages is emptied at the start only, so a test can still read the
    // requested pages after the dialog has ended.
    INT_PTR Run(uint32_t flags, std::function<void(CSecurityTipDlg&)> drive)
    {
        m_body = std::move(drive);
        m_pages.clear();
        CDialog::SetModalHook(&Hook, this);
        CSecurityTipDlg tip;
        tip.SetMissingFlags(flags);
        // Records the page numbers asked for instead of opening anything.
        tip.SetPageOpener([this](int page) { m_pages.push_back(page); });
        INT_PTR result = tip.DoModal();
        CDialog::SetModalHook(nullptr, nullptr);
        return result;
    }
    static void Hook(CDialog* dialog, void* context)
    {
        auto* self = static_cast<SecurityTip*>(context);
        // The hook is handed a plain CDialog, so the template id has to match before the downcast
        // below is valid.
        if (dialog->GetTemplateId() != IDD_SECURITY_TIP)
            return;
        auto& tip = *static_cast<CSecurityTipDlg*>(dialog);
        tip.ShowWindow(SW_SHOW);
        if (self->m_body)
            self->m_body(tip);
        // An end result of -1 means nothing has ended the dialog yet. Cancelling here lets DoModal
        // return even when the body only looked at the dialog or was left early by a failed
        // ASSERT.
        if (tip.IsWindow() && tip.GetEndResult() == -1)
            tip.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }

    std::function<void(CSecurityTipDlg&)> m_body;
    std::vector<int> m_pages;
};

TEST_F(SecurityTip, LinesAreNumberedOverTheSettingsMissing)
{
    const std::string protect = "没有填写保护信息（核对您帐号身份的依据）,请及时";
    const std::string bind = "没有进行主机绑定（绑定后帐号只能在绑定的主机登录），请及时";
    // The flags are bits: 1 is the protection information, 2 the host binding, and 3 both. With
    // both missing, the lines are numbered 1 and 2, each link asks for its own page, and the set
    // button asks for page 1.
    const struct {
        uint32_t flags;
        std::vector<std::string> lines;
        std::vector<std::string> links;
        std::vector<int> linkPages;
        int setPage;
    } cases[] = {
        {1, {"1、" + protect}, {"填写保护信息"}, {1}, 1},
        {2, {"1、" + bind}, {"绑定主机"}, {2}, 2},
        {3, {"1、" + protect, "2、" + bind}, {"填写保护信息", "绑定主机"}, {1, 2}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines, links;
        std::vector<int> linkPages;
        int setPage = 0;
        Run(c.flags, [&](CSecurityTipDlg& tip) {
            EXPECT_EQ("Tev安全中心", Text(tip.m_hWnd));
            int previousBottom = -1;
            for (const auto& line : tip.GetLines()) {
                lines.push_back(Text(line.text));
                // A failed ASSERT leaves only this lambda, not the test; the comparisons after Run
                // still take place.
                ASSERT_TRUE(line.link);
                links.push_back(line.link->GetLinkText());
                RECT text, link;
                ::GetWindowRect(line.text, &text);
                ::GetWindowRect(line.link->m_hWnd, &link);
                EXPECT_EQ(text.right, link.left);  // the link follows its text
                EXPECT_GT(text.top, previousBottom);
                previousBottom = text.bottom;
            }
            for (const auto& line : tip.GetLines()) {
                // Emptied before each click and appended afterwards, so a link that asked for no
                // page or for two would change the length of linkPages.
                m_pages.clear();
                ClickWindow(line.link->m_hWnd);
                linkPages.insert(linkPages.end(), m_pages.begin(), m_pages.end());
            }
            m_pages.clear();
            tip.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TIP_SET, BN_CLICKED),
                            reinterpret_cast<LPARAM>(tip.GetDlgItem(IDC_TIP_SET)));
            ASSERT_EQ(1u, m_pages.size());
            setPage = m_pages[0];
            EXPECT_EQ(-1, tip.GetEndResult());  // the reminder stays open
        });
        EXPECT_EQ(c.lines, lines) << c.flags;
        EXPECT_EQ(c.links, links) << c.flags;
        EXPECT_EQ(c.linkPages, linkPages) << c.flags;
        EXPECT_EQ(c.setPage, setPage) << c.flags;
    }
}

TEST_F(SecurityTip, EnterDoesNothingCloseEnds)
{
    INT_PTR result = Run(3, [&](CSecurityTipDlg& tip) {
        // IDOK is the command a dialog gets for Enter; the end result staying at -1 shows that it
        // was swallowed.
        tip.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_EQ(-1, tip.GetEndResult());
        tip.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        reinterpret_cast<LPARAM>(tip.GetDlgItem(IDCANCEL)));
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(m_pages.empty());
}

TEST_F(SecurityTip, SkinNameAndBarColours)
{
    Run(3, [&](CSecurityTipDlg& tip) {
        CString name;
        BOOL skinIt = FALSE;
        EXPECT_TRUE(tip.OnSkinQuery(SKIN_QUERY_NAME, tip.m_hWnd, name, &skinIt));
        EXPECT_EQ(CString("SecurityTip.Dlg"), name);
        EXPECT_TRUE(skinIt);
        // Read before any attributes are sent, to compare with after the empty value.
        const COLORREF defaultBottom = tip.GetBottomLineColour();
        // Entries are key:value pairs separated by '|', with colours as RRGGBB hex digits: 102030
        // becomes RGB(0x10, 0x20, 0x30). The odd letter case shows that keys match regardless of
        // case.
        CString attributes("BARTOPCLR:102030|barbottomclr:|bmpnotifysecurity:x");
        EXPECT_TRUE(tip.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, tip.m_hWnd, attributes, &skinIt));
        EXPECT_EQ(RGB(0x10, 0x20, 0x30), tip.GetTopLineColour());
        EXPECT_EQ(defaultBottom, tip.GetBottomLineColour());  // an empty value is ignored
        EXPECT_EQ(nullptr, tip.GetHeaderPicture());  // no skin engine, no picture
        CString bottom("barBottomClr:405060");
        EXPECT_TRUE(tip.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, tip.m_hWnd, bottom, &skinIt));
        EXPECT_EQ(RGB(0x40, 0x50, 0x60), tip.GetBottomLineColour());
    });
}

}  // namespace
