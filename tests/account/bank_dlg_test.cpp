// The strongbox window, its options page and its close options dialog as a
// user meets them, over the real core and the Mirelle stand-in.
#include "tests/account/bank_test_support.h"

#include <string>
#include <vector>

namespace {

using accounttest::Boxes;
using accounttest::Said;

// Drives the strongbox window through the commands and tree selections a user would cause, then
// checks its controls, the settings record and the calls its owner receives. The window works on
// pointers to the fixture's settings, so a test can write the record directly and hide and show
// the window to have it read again. Callbacks for the modal close question are armed before the
// command that opens it, because that command returns only once the question is answered. What the
// owner hears is kept in a list and compared whole, so a missing or extra call fails as well.
struct OwnerCalls : COwnerCallback {
    int OnOwnerCall(int kind, int code, int param) override
    {
        calls.push_back({kind, code, param});
        return 0;
    }
    std::vector<std::vector<int>> calls;
};

// The window keeps the addresses of the members below. It is declared last and therefore destroyed
// first, before the record, the balance, the game list and the owner it points to.
class BankWindow : public banktest::BankFixture {
protected:
    void SetUp() override
    {
        BankFixture::SetUp();
        // Handed over by address: a later write to m_settings reaches the window without another
        // SetContext call.
        m_bank.SetContext(&m_kinds, &m_balance, &m_settings);
        m_bank.SetOwner(&m_owner);
    }
    void TearDown() override
    {
        // Goes before the base tears down what it set up. Some tests never create the window, so
        // this also runs with none.
        m_bank.DestroyWindow();
        BankFixture::TearDown();
    }
    // Creates the window once per test and afterwards only shows it, so a loop may call this on
    // each round. A failed ASSERT here leaves only this helper, not the calling test.
    void Open()
    {
        if (!m_bank.m_hWnd) {
            ASSERT_TRUE(m_bank.Create(IDD_BANK, m_window.Get()));
        }
        m_bank.ShowWindow(SW_SHOW);
        m_bank.UpdateWindow();
    }
    HWND Options() { return m_bank.GetPage(BANK_PAGE_OPTIONS)->GetDialog().m_hWnd; }
    // Finds an item by the record stored as its item data, not by its text or position. It walks
    // the top level only and passes over items without a record; a type that is not found fails
    // the test and gives null.
    HTREEITEM TreeItem(uint32_t type)
    {
        CTreeCtrl& tree = m_bank.GetTree();
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
            auto* record = reinterpret_cast<const BANK_NAV_ITEM*>(tree.GetItemData(item));
            if (record && record->type == type)
                return item;
        }
        ADD_FAILURE() << "no tree item of type " << type;
        return nullptr;
    }
    // Selects in the tree control itself, so the page change has to come from the window reacting
    // to its tree.
    void Pick(uint32_t type) { m_bank.GetTree().SelectItem(TreeItem(type)); }
    const BANK_NAV_ITEM* Record(uint32_t type)
    {
        return reinterpret_cast<const BANK_NAV_ITEM*>(m_bank.GetTree().GetItemData(TreeItem(type)));
    }
    // The index of the checked logout choice, in the same numbering as logoutType: 0 now, 1 idle,
    // 2 at exit; -1 when none is checked. The options page and the close dialog share these
    // control ids, so it serves both.
    int Radio(HWND dialog)
    {
        const int ids[] = {IDC_BANK_LOGOUT_NOW, IDC_BANK_LOGOUT_IDLE, IDC_BANK_LOGOUT_AT_EXIT};
        for (int i = 0; i < 3; ++i) {
            if (Checked(dialog, ids[i]))
                return i;
        }
        return -1;
    }

    // The second field is showLogoutDlg (0 closes without a question), the third logoutType, the
    // fourth logoutTime in seconds.
    STRONGBOX_SETTINGS m_settings = {1, 0, 0, 180};
    int64_t m_balance = 0;
    GAME_KIND_LIST m_kinds = {0, nullptr};
    OwnerCalls m_owner;
    CBankDlg m_bank;
};

TEST_F(BankWindow, OpensOnTheGiftPageWithTheTreeInItsOrder)
{
    // The second round shows that a destroyed window can be created again and starts from the same
    // state, gift page first.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(m_bank.Create(IDD_BANK, m_window.Get()));
        // The first show is pending only between Create and the first ShowWindow.
        EXPECT_TRUE(m_bank.IsFirstShowPending());
        m_bank.ShowWindow(SW_SHOW);
        EXPECT_FALSE(m_bank.IsFirstShowPending());
        EXPECT_EQ(CString("用户保管箱"), m_bank.GetWindowText());
        std::vector<std::string> texts;
        CTreeCtrl& tree = m_bank.GetTree();
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
            texts.push_back(tree.GetItemText(item).str());
        EXPECT_EQ((std::vector<std::string>{"欢乐豆赠送", "赠送日志", "游戏存取", "密码修改", "选项"}),
                  texts);
        EXPECT_EQ(20, static_cast<int>(tree.SendMessage(TVM_GETITEMHEIGHT)));
        EXPECT_EQ(BANK_PAGE_SEND, m_bank.GetCurrentType());
        EXPECT_EQ(CString("欢乐豆赠送"), m_bank.GetDlgItemText(IDC_BANK_FRAME));
        // The pages lie in the frame, 5 right of its left edge and 13 below
        // its top, to its right and bottom edges.
        CRect frame;
        ::GetWindowRect(m_bank.GetDlgItem(IDC_BANK_FRAME), &frame);
        // GetWindowRect gives screen coordinates; both rectangles are brought into the window's
        // client area so that they can be compared.
        m_bank.ScreenToClient(&frame);
        CRect page;
        ::GetWindowRect(Options(), &page);
        m_bank.ScreenToClient(&page);
        EXPECT_EQ(CRect(frame.left + 5, frame.top + 13, frame.right, frame.bottom), page);
        // The options page already exists with its final place while another page is shown;
        // selecting it only has to make it visible.
        EXPECT_FALSE(::IsWindowVisible(Options()));
        Pick(BANK_PAGE_OPTIONS);
        EXPECT_TRUE(::IsWindowVisible(Options()));
        EXPECT_EQ(CString("选项"), m_bank.GetDlgItemText(IDC_BANK_FRAME));
        // Destroyed at the strongbox logout; the next opening starts again.
        EXPECT_TRUE(m_bank.DestroyWindow());
        EXPECT_FALSE(m_bank.IsFirstShowPending());
    }
}

TEST_F(BankWindow, ThePageShownAgainIsNotRefreshedShowingTheWindowAgainIs)
{
    Open();
    Pick(BANK_PAGE_OPTIONS);
    // The check box is the inverse of the record: showLogoutDlg 0 shows as checked.
    EXPECT_TRUE(Checked(Options(), IDC_BANK_NO_ASK));
    EXPECT_FALSE(Enabled(Options(), IDOK));
    // Every value differs from what the page shows, so a refresh at the wrong moment would be
    // seen.
    m_settings = {1, 1, 1, 600};
    m_bank.SelectItem(Record(BANK_PAGE_OPTIONS));  // the same page: nothing
    EXPECT_EQ(0, Radio(Options()));
    EXPECT_TRUE(Checked(Options(), IDC_BANK_NO_ASK));
    // Hidden and shown again: the page shows the record as it is now.
    m_bank.ShowWindow(SW_HIDE);
    m_bank.ShowWindow(SW_SHOW);
    EXPECT_FALSE(Checked(Options(), IDC_BANK_NO_ASK));
    EXPECT_EQ(1, Radio(Options()));
    // 600 seconds are 10 minutes, item 3. The list stays disabled although the type is idle,
    // because showLogoutDlg 1 turns the whole choice off.
    EXPECT_EQ(3, Item(Options(), IDC_BANK_MINUTES));
    EXPECT_FALSE(Enabled(Options(), IDC_BANK_MINUTES));
    EXPECT_TRUE(::IsWindowVisible(Options()));
}

TEST_F(BankWindow, EnterKeepsItOpenClosingFollowsTheAskOnCloseField)
{
    struct Case {
        const char* name;
        uint32_t ask;
        int answer;  // in the close options dialog
        bool closed;
    } cases[] = {{"no question", 0, 0, true},
                 {"question cancelled", 1, IDCANCEL, false},
                 {"question confirmed", 1, IDOK, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_owner.calls.clear();
        m_settings = {1, c.ask, 1, 300};
        Open();
        // Enter reaches a dialog as an IDOK command.
        m_bank.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(m_bank.IsWindowVisible());
        // Counts how often the question opens. The callback is armed in each case, also where ask
        // is 0 and it must not run, so the count has to equal ask.
        int asked = 0;
        Drive(IDD_BANK_LOGOUT, [&](CDialog& d) {
            ++asked;
            EXPECT_EQ(1, Radio(d));
            // 300 seconds are 5 minutes, item 2.
            EXPECT_EQ(2, Item(d, IDC_BANK_MINUTES));
            EXPECT_FALSE(Checked(d, IDC_BANK_DONT_SHOW));
            if (c.answer == IDOK) {
                ::CheckRadioButton(d, IDC_BANK_LOGOUT_NOW, IDC_BANK_LOGOUT_AT_EXIT,
                                   IDC_BANK_LOGOUT_NOW);
                // CheckRadioButton only moves the mark; the click command is what makes the dialog
                // enable or disable the minutes.
                Click(d, IDC_BANK_LOGOUT_NOW);
                EXPECT_FALSE(Enabled(d, IDC_BANK_MINUTES));
            }
            Click(d, c.answer);
        });
        // Escape and the close box arrive as IDCANCEL. The call returns after the question has
        // been answered, so the outcome can be checked right below.
        m_bank.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_EQ(static_cast<int>(c.ask), asked);
        EXPECT_EQ(!c.closed, m_bank.IsWindowVisible());
        if (c.closed) {
            // Exactly one call when the window closes; a cancelled question must not reach the
            // owner.
            EXPECT_EQ((std::vector<std::vector<int>>{{OC_BANK_CLOSED, 0, 0}}), m_owner.calls);
        } else {
            EXPECT_TRUE(m_owner.calls.empty());
        }
        if (c.answer == IDOK) {
            EXPECT_EQ(0u, m_settings.logoutType);
            EXPECT_EQ(300u, m_settings.logoutTime);  // type 0 keeps the time
            // The box for not showing the question again was left unchecked, so it stays on.
            EXPECT_EQ(1u, m_settings.showLogoutDlg);
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

// Each case starts from type 0 and 180 seconds. With idle and item 3 the time becomes 10 x 60 =
// 600; with the other two types the chosen item is ignored and 180 remains. A checked "don't show"
// box stores showLogoutDlg 0.
TEST_F(BankWindow, CloseOptionsStoreTheMinutesOnlyWithTheIdleLogout)
{
    struct Case {
        const char* name;
        int radio;
        int item;
        bool dontShow;
        STRONGBOX_SETTINGS stored;
    } cases[] = {{"idle 10", IDC_BANK_LOGOUT_IDLE, 3, true, {1, 0, 1, 600}},
                 {"at exit", IDC_BANK_LOGOUT_AT_EXIT, 3, false, {1, 1, 2, 180}},
                 {"now", IDC_BANK_LOGOUT_NOW, 6, false, {1, 1, 0, 180}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_settings = {1, 1, 0, 180};
        Drive(IDD_BANK_LOGOUT, [&](CDialog& d) {
            EXPECT_FALSE(Enabled(d, IDC_BANK_MINUTES));
            // Idle comes first to enable the minutes, so that picking another type afterwards can
            // be seen to disable them again.
            Click(d, IDC_BANK_LOGOUT_IDLE);
            EXPECT_TRUE(Enabled(d, IDC_BANK_MINUTES));
            ::CheckRadioButton(d, IDC_BANK_LOGOUT_NOW, IDC_BANK_LOGOUT_AT_EXIT, c.radio);
            Click(d, c.radio);
            EXPECT_EQ(c.radio == IDC_BANK_LOGOUT_IDLE, Enabled(d, IDC_BANK_MINUTES));
            ::SendDlgItemMessageA(d, IDC_BANK_MINUTES, CB_SETCURSEL, c.item, 0);
            ::CheckDlgButton(d, IDC_BANK_DONT_SHOW, c.dontShow ? BST_CHECKED : BST_UNCHECKED);
            Click(d, IDOK);
        });
        // The dialog runs without the strongbox window here: it needs only the record, and writes
        // to it on OK.
        CBankLogoutDlg ask(m_window.Get());
        ask.SetSettings(&m_settings);
        EXPECT_EQ(IDOK, ask.DoModal());
        EXPECT_EQ(c.stored.showLogoutDlg, m_settings.showLogoutDlg);
        EXPECT_EQ(c.stored.logoutType, m_settings.logoutType);
        EXPECT_EQ(c.stored.logoutTime, m_settings.logoutTime);
    }
}

TEST_F(BankWindow, OptionsPageEnablesAndStoresAsTheRecordSays)
{
    m_settings = {1, 1, 0, 600};
    Open();
    Pick(BANK_PAGE_OPTIONS);
    HWND page = Options();
    // The item follows the stored time even while the type is 0 and the list is disabled.
    EXPECT_EQ(3, Item(page, IDC_BANK_MINUTES));
    // 240 s matches no minutes item: the item shown before stays.
    m_bank.ShowWindow(SW_HIDE);
    m_settings.logoutTime = 240;
    m_bank.ShowWindow(SW_SHOW);
    EXPECT_FALSE(Checked(page, IDC_BANK_NO_ASK));
    EXPECT_EQ(0, Radio(page));
    EXPECT_EQ(3, Item(page, IDC_BANK_MINUTES));
    char text[8] = {};
    ::SendDlgItemMessageA(page, IDC_BANK_MINUTES, CB_GETLBTEXT, 6, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ("60", text);
    for (int id : {IDC_BANK_LOGOUT_NOW, IDC_BANK_LOGOUT_IDLE, IDC_BANK_LOGOUT_AT_EXIT,
                   IDC_BANK_MINUTES, IDOK})
        EXPECT_FALSE(Enabled(page, id)) << id;

    // Checking "关闭时不询问" opens the choice; the minutes only with 1069.
    ::CheckDlgButton(page, IDC_BANK_NO_ASK, BST_CHECKED);
    Click(page, IDC_BANK_NO_ASK);
    EXPECT_TRUE(Enabled(page, IDOK));
    EXPECT_TRUE(Enabled(page, IDC_BANK_LOGOUT_AT_EXIT));
    // The choice is open now, but the type is still 0, and the minutes belong to idle alone.
    EXPECT_FALSE(Enabled(page, IDC_BANK_MINUTES));
    ::CheckRadioButton(page, IDC_BANK_LOGOUT_NOW, IDC_BANK_LOGOUT_AT_EXIT, IDC_BANK_LOGOUT_IDLE);
    Click(page, IDC_BANK_LOGOUT_IDLE);
    EXPECT_TRUE(Enabled(page, IDC_BANK_MINUTES));
    Click(page, IDOK);
    EXPECT_EQ(0u, m_settings.showLogoutDlg);
    EXPECT_EQ(1u, m_settings.logoutType);
    EXPECT_EQ(600u, m_settings.logoutTime);  // the item shown: 10 minutes
    // Once saved, OK is off again.
    EXPECT_FALSE(Enabled(page, IDOK));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Said("操作成功。"), Boxes()[0]);

    // Type 2 stores no time.
    Choose(page, 4);
    ::CheckRadioButton(page, IDC_BANK_LOGOUT_NOW, IDC_BANK_LOGOUT_AT_EXIT, IDC_BANK_LOGOUT_AT_EXIT);
    Click(page, IDC_BANK_LOGOUT_AT_EXIT);
    Click(page, IDOK);
    EXPECT_EQ(2u, m_settings.logoutType);
    // Item 4 was chosen just before, yet the 600 from the previous save stays.
    EXPECT_EQ(600u, m_settings.logoutTime);

    // Unchecked: the choice greys out, the close asks again, the time stays.
    ::CheckDlgButton(page, IDC_BANK_NO_ASK, BST_UNCHECKED);
    Click(page, IDC_BANK_NO_ASK);
    for (int id : {IDC_BANK_LOGOUT_NOW, IDC_BANK_LOGOUT_IDLE, IDC_BANK_LOGOUT_AT_EXIT,
                   IDC_BANK_MINUTES})
        EXPECT_FALSE(Enabled(page, id)) << id;
    Click(page, IDOK);
    EXPECT_EQ(1u, m_settings.showLogoutDlg);
    EXPECT_EQ(600u, m_settings.logoutTime);
}

TEST_F(BankWindow, SkinGivesTheKeyAndTheTreeColours)
{
    Open();
    CString key;
    BOOL skinIt = FALSE;
    EXPECT_TRUE(m_bank.OnSkinQuery(SKIN_QUERY_NAME, m_bank.m_hWnd, key, &skinIt));
    EXPECT_EQ(CString("Bank.Dlg"), key);
    EXPECT_TRUE(skinIt);
    // A query for a window other than its own is refused, and skinIt, TRUE from the call before,
    // is set back to FALSE.
    EXPECT_FALSE(m_bank.OnSkinQuery(SKIN_QUERY_NAME, m_window.Get(), key, &skinIt));
    EXPECT_FALSE(skinIt);
    // The border colour in use before a skin gives one.
    EXPECT_EQ(RGB(255, 255, 0), m_bank.GetTreeBorderColour());
    // The attributes are name:value pairs parted by a bar. The empty background value must not
    // keep the border after it from being read.
    CString attributes("treeBKClr:|treeBorderClr:FF0000");
    EXPECT_TRUE(m_bank.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, m_bank.m_hWnd, attributes, &skinIt));
    EXPECT_EQ(RGB(255, 0, 0), m_bank.GetTreeBorderColour());
    // Three different bytes show the order: the text is red, green, blue, while a COLORREF holds
    // red in its lowest byte. The colour is read back from the tree control itself.
    CString background("treeBKClr:102030");
    m_bank.OnSkinQuery(SKIN_QUERY_ATTRIBUTES, m_bank.m_hWnd, background, &skinIt);
    EXPECT_EQ(RGB(0x10, 0x20, 0x30),
              static_cast<COLORREF>(m_bank.GetTree().SendMessage(TVM_GETBKCOLOR)));
}

}  // namespace
