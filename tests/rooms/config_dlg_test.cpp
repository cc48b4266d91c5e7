// The room settings dialog as the user meets it, on the real core and the
// Mirelle stand-in: the page's first look from the records, the controls'
// rules, the colour dialogs, the skin answers, and OK with scripted
// platform results — what each record holds afterwards, what the platform
// and the room window were told, the failure notice, and an end from
// outside while the platform call runs.
#include "core/base/result_codes.h"
#include "res/room_dlgs_res.h"
#include "rooms/config_dlg.h"
#include "rooms/room_records.h"
#include "shell/op_dlg.h"
#include "shell/window_messages.h"
#include "tests/rooms/room_dlg_support.h"
#include "tests/rooms/table_fixture.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace roomdlgtest;

namespace {

void Command(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Click(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

int ListIndex(HWND page)
{
    return static_cast<int>(SendMessageA(GetDlgItem(page, IDC_CFG_IP_COUNT), CB_GETCURSEL, 0, 0));
}

// The user picks entry `index` of the address-parts list.
void PickListEntry(HWND page, int index)
{
    HWND list = GetDlgItem(page, IDC_CFG_IP_COUNT);
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_CFG_IP_COUNT, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

struct ColourSearch {
    HWND config, found;
};

BOOL CALLBACK CheckColourDialog(HWND window, LPARAM context)
{
    auto* s = reinterpret_cast<ColourSearch*>(context);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    HWND owner = GetWindow(window, GW_OWNER);
    if (strcmp(name, "#32770") == 0 && IsWindowVisible(window) && owner &&
        (owner == s->config || GetParent(owner) == s->config) && GetDlgItem(window, 706)) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

// A visible system colour dialog owned by the window or its page.
HWND FindColourDialog(HWND config)
{
    ColourSearch search = {config, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &CheckColourDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What a colour dialog started from, and what the user picks in it (none:
// Cancel).
struct ColourPick {
    HWND config;
    COLORREF startedFrom = CLR_INVALID;
    bool pick = false;
    COLORREF picked = 0;
};

ColourPick* g_pick = nullptr;

void CALLBACK AnswerColourDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dialog = FindColourDialog(g_pick->config);
    if (!dialog)
        return;
    KillTimer(nullptr, id);
    const int r = static_cast<int>(GetDlgItemInt(dialog, 706, nullptr, FALSE));
    const int g = static_cast<int>(GetDlgItemInt(dialog, 707, nullptr, FALSE));
    const int b = static_cast<int>(GetDlgItemInt(dialog, 708, nullptr, FALSE));
    g_pick->startedFrom = RGB(r, g, b);
    if (g_pick->pick) {
        SetDlgItemInt(dialog, 706, GetRValue(g_pick->picked), FALSE);
        SetDlgItemInt(dialog, 707, GetGValue(g_pick->picked), FALSE);
        SetDlgItemInt(dialog, 708, GetBValue(g_pick->picked), FALSE);
        Command(dialog, IDOK);
    } else {
        Command(dialog, IDCANCEL);
    }
}

// Presses a button (or double-clicks a point) that opens the colour
// dialog and answers the dialog as `pick` says.
void RunColourDialog(ColourPick& pick, const std::function<void()>& open)
{
    g_pick = &pick;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &AnswerColourDialog);
    open();
    KillTimer(nullptr, timer);
    g_pick = nullptr;
}

class RoomSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(entered.Enter());
        publicCfg = PUBLIC_CFG{0, 0, 0xFF8080, 0x40FF00};
        gameCfg = entered.gameCfg;
        memset(gameCfg.sitdownPassword, 0, sizeof gameCfg.sitdownPassword);
        gameCfg.sameAddressLimit = 0;
        gameCfg.option = 7;
    }
    void TearDown() override { entered.Leave(); }
    // Runs the dialog; `script` acts on it once it is shown.
    INT_PTR Run(const std::function<void(CConfigDlg&, HWND page)>& script,
                const std::function<void(CDialog*)>& started = nullptr)
    {
        return Run(dialog, script, started);
    }
    INT_PTR Run(CConfigDlg& config, const std::function<void(CConfigDlg&, HWND page)>& script,
                const std::function<void(CDialog*)>& started = nullptr)
    {
        config.Setup(entered.room, &publicCfg, &owner, kKind, &gameCfg);
        ModalScript modal(started, [&](CDialog* shown) {
            if (shown == &config)
                script(config, config.GetPage().m_hWnd);
        });
        return config.DoModal();
    }

    EnteredRoom entered;
    PUBLIC_CFG publicCfg{};
    GAME_CFG gameCfg{};
    tabletest::RecordingOwner owner;
    CConfigDlg dialog;
};

TEST_F(RoomSettings, OpensFromTheRecordsWithTheRulesOfItsControls)
{
    strcpy(gameCfg.sitdownPassword, "");
    publicCfg.inviteMode = 1;
    publicCfg.callMode = 2;
    bool passwordCheck = true, editEnabled = true, listEnabled = true, enabledAfterCheck = false;
    int indexAfterCheck = -2;
    std::string caption, okText, closeText;
    CRect page, client;
    ColourPick pick{};
    std::string unskinned, own;
    BOOL unskinnedAnswer = TRUE;
    LRESULT lobbyAnswer = 0;
    const INT_PTR result = Run([&](CConfigDlg& config, HWND p) {
        caption = config.GetWindowText().GetString();
        char text[32] = {};
        GetDlgItemTextA(config.m_hWnd, IDOK, text, sizeof text);
        okText = text;
        GetDlgItemTextA(config.m_hWnd, IDCANCEL, text, sizeof text);
        closeText = text;
        page = config.GetPage().GetWindowRect();
        client = config.GetClientRect();
        ClientToScreen(config.m_hWnd, reinterpret_cast<POINT*>(&client));
        ClientToScreen(config.m_hWnd, reinterpret_cast<POINT*>(&client) + 1);
        passwordCheck = Checked(p, IDC_CFG_PASSWORD_CHECK);
        editEnabled = Enabled(p, IDC_CFG_PASSWORD);
        listEnabled = Enabled(p, IDC_CFG_IP_COUNT);
        EXPECT_TRUE(Checked(p, IDC_CFG_INVITE_FRIENDS));
        EXPECT_FALSE(Checked(p, IDC_CFG_INVITE_ALL));
        EXPECT_TRUE(Checked(p, IDC_CFG_CALL_NONE));
        // The password needs its check first.
        Click(p, IDC_CFG_PASSWORD_CHECK);
        EXPECT_TRUE(Enabled(p, IDC_CFG_PASSWORD));
        Click(p, IDC_CFG_PASSWORD_CHECK);
        EXPECT_FALSE(Enabled(p, IDC_CFG_PASSWORD));
        // The address rule with nothing selected selects "1".
        SendMessageA(GetDlgItem(p, IDC_CFG_IP_COUNT), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        Click(p, IDC_CFG_IP_CHECK);
        enabledAfterCheck = Enabled(p, IDC_CFG_IP_COUNT);
        indexAfterCheck = ListIndex(p);
        Click(p, IDC_CFG_IP_CHECK);
        EXPECT_FALSE(Enabled(p, IDC_CFG_IP_COUNT));

        // The colour dialog is left to itself by the skin engine; the page
        // is a frameless page.
        pick.config = config.m_hWnd;
        RunColourDialog(pick, [&] { Click(p, IDC_CFG_OWN_COLOUR); });
        HWND colourLike = CreateWindowExA(0, "STATIC", "颜色", WS_POPUP, 0, 0, 10, 10, nullptr,
                                          nullptr, nullptr, nullptr);
        char buffer[64] = {};
        SKIN_TEXT skinText = {buffer, sizeof buffer};
        unskinnedAnswer =
            SkinQueryCallback(&g_skinListeners, SKIN_QUERY_NAME, colourLike, &skinText);
        unskinned = buffer;
        DestroyWindow(colourLike);
        buffer[0] = '\0';
        SkinQueryCallback(&g_skinListeners, SKIN_QUERY_NAME, p, &skinText);
        own = buffer;
        lobbyAnswer = SendMessageA(config.m_hWnd, WM_LOBBY_EVENT, 0, 0);
        Command(config.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ("设置房间", caption);
    EXPECT_EQ("确定", okText);
    EXPECT_EQ("关闭", closeText);
    // The page covers the client area but its bottom 30 pixels.
    EXPECT_EQ(client.left, page.left);
    EXPECT_EQ(client.top, page.top);
    EXPECT_EQ(client.right, page.right);
    EXPECT_EQ(client.bottom - 30, page.bottom);
    EXPECT_FALSE(passwordCheck);
    EXPECT_FALSE(editEnabled);
    EXPECT_FALSE(listEnabled);
    EXPECT_TRUE(enabledAfterCheck);
    EXPECT_EQ(0, indexAfterCheck);
    EXPECT_EQ(COLORREF(0xFF8080), pick.startedFrom);
    EXPECT_EQ("notskined", unskinned);
    EXPECT_FALSE(unskinnedAnswer);
    EXPECT_EQ("noneframedlg", own);
    EXPECT_EQ(1, lobbyAnswer);
    // Closing applied nothing.
    EXPECT_EQ(0u, CountCalls("MRL_SetPublicCfg"));
    EXPECT_EQ(0, owner.Count(OC_ROOM_ACTION, RA_SETTINGS_APPLIED));
}

TEST_F(RoomSettings, ColourDialogsStartFromTheStoredColourAndSamplesTakeThePick)
{
    ColourPick first{}, second{}, friends{};
    COLORREF ownAfterFirst = 0, ownAfterSecond = 0, friendsAfter = 0;
    Run([&](CConfigDlg& config, HWND p) {
        first.config = second.config = friends.config = config.m_hWnd;
        first.pick = true;
        first.picked = RGB(10, 20, 30);
        RunColourDialog(first, [&] { Click(p, IDC_CFG_OWN_COLOUR); });
        ownAfterFirst = config.GetPage().GetOwnColour();
        // Again, cancelled: it starts from the stored colour, not the pick.
        RunColourDialog(second, [&] { Click(p, IDC_CFG_OWN_COLOUR); });
        ownAfterSecond = config.GetPage().GetOwnColour();
        // A double click inside the friends' sample opens the friends' one.
        friends.pick = true;
        friends.picked = RGB(200, 100, 50);
        const CRect sample = config.GetPage().GetFriendsSample();
        RunColourDialog(friends, [&] {
            SendMessageA(p, WM_LBUTTONDBLCLK, 0, MAKELPARAM(sample.left + 3, sample.top + 3));
        });
        friendsAfter = config.GetPage().GetFriendsColour();
        Command(config.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(COLORREF(0xFF8080), first.startedFrom);
    EXPECT_EQ(RGB(10, 20, 30), ownAfterFirst);
    EXPECT_EQ(COLORREF(0xFF8080), second.startedFrom);
    EXPECT_EQ(RGB(10, 20, 30), ownAfterSecond);
    EXPECT_EQ(COLORREF(0x40FF00), friends.startedFrom);
    EXPECT_EQ(RGB(200, 100, 50), friendsAfter);
}

CConfigDlg* g_ending = nullptr;
bool g_forcedClosed = false;
UINT_PTR g_guardTimer = 0;

// When the colour dialog outlives the end by the ceiling, the test closes
// it itself (and fails) rather than wait for ever.
void CALLBACK CloseLeftColourDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    g_guardTimer = 0;
    if (HWND left = g_ending ? FindColourDialog(g_ending->m_hWnd) : nullptr) {
        g_forcedClosed = true;
        Command(left, IDCANCEL);
    }
}

// The room window's WM_ROOM_LEAVE while the colour dialog is open.
void CALLBACK EndWhileColourDialogOpen(HWND, UINT, UINT_PTR id, DWORD)
{
    if (!FindColourDialog(g_ending->m_hWnd))
        return;
    KillTimer(nullptr, id);
    g_ending->EndStep();
    g_guardTimer = SetTimer(nullptr, 0, testsupport::kCeilingMs, &CloseLeftColourDialog);
}

TEST_F(RoomSettings, EndedFromOutsideWithTheColourDialogOpenBothClose)
{
    bool colourDialogLeft = true;
    COLORREF own = 0;
    g_ending = &dialog;
    g_forcedClosed = false;
    const INT_PTR result = Run([&](CConfigDlg& d, HWND p) {
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, &EndWhileColourDialogOpen);
        Click(p, IDC_CFG_OWN_COLOUR);
        KillTimer(nullptr, timer);
        colourDialogLeft = FindColourDialog(d.m_hWnd) != nullptr;
        own = d.GetPage().GetOwnColour();
    });
    if (g_guardTimer)
        KillTimer(nullptr, g_guardTimer);
    g_guardTimer = 0;
    g_ending = nullptr;
    EXPECT_EQ(IDABORT, result);
    EXPECT_TRUE(dialog.WasStepEnded());
    EXPECT_FALSE(colourDialogLeft);
    EXPECT_FALSE(g_forcedClosed) << "the colour dialog stayed open";
    EXPECT_EQ(COLORREF(0xFF8080), own);
    EXPECT_EQ(0u, CountCalls("MRL_SetPublicCfg"));
}

// OK with the platform's answers scripted: what the records hold, what the
// platform and the room window were told, and whether the dialog stays.
TEST_F(RoomSettings, ApplyRestoresTheRecordsAsEachFailureLeavesThem)
{
    struct Case {
        const char* name;
        uint32_t publicResult, gameResult;
        // Expected after OK.
        const char* password;
        uint32_t sameAddress;
        bool coreHasPublic, stays;
        uint32_t gameCalls;
    } cases[] = {
        // In this order: nothing was applied before the first.
        {"public fails", 5, 0, "oldpass", 0, false, true, 0},
        {"game fails", 0, 5, "oldpass", 3, true, true, 1},
        {"both succeed", 0, 0, "newpass", 3, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        entered.Leave();
        ASSERT_NO_FATAL_FAILURE(entered.Enter());
        owner.calls.clear();
        publicCfg = PUBLIC_CFG{0, 0, 0xFF8080, 0x40FF00};
        strcpy(gameCfg.sitdownPassword, "oldpass");
        gameCfg.sameAddressLimit = 0;
        gameCfg.option = 7;
        if (c.publicResult) {
            MRLT_ANSWER answer{c.publicResult, 0, nullptr, 0, nullptr, 0, 0};
            MRLT_PushAnswer("MRL_SetPublicCfg", &answer);
        }
        if (c.gameResult) {
            MRLT_ANSWER answer{c.gameResult, 0, nullptr, 0, nullptr, 0, 0};
            MRLT_PushAnswer("MRL_SetGameCfg", &answer);
        }
        CConfigDlg config;
        bool stayed = false;
        std::string notice, noticeButton;
        const INT_PTR result = Run(config, [&](CConfigDlg& d, HWND p) {
            EXPECT_TRUE(Checked(p, IDC_CFG_PASSWORD_CHECK));
            SetDlgItemTextA(p, IDC_CFG_PASSWORD, "newpass");
            Click(p, IDC_CFG_IP_CHECK);
            PickListEntry(p, 2);
            Click(p, IDC_CFG_INVITE_FRIENDS);
            Click(p, IDC_CFG_CALL_NONE);
            Command(d.m_hWnd, IDOK);
            stayed = d.IsWindowVisible() && d.GetNotices().GetCount() == 1;
            if (d.GetNotices().GetCount() == 1) {
                CHintDlg* hint = d.GetNotices().GetAt(0);
                notice = hint->GetText().GetString();
                char text[32] = {};
                GetDlgItemTextA(hint->m_hWnd, IDOK, text, sizeof text);
                noticeButton = text;
            }
            if (stayed)
                Command(d.m_hWnd, IDCANCEL);
        });
        EXPECT_EQ(c.stays ? IDCANCEL : IDOK, result);
        EXPECT_EQ(c.stays, stayed);
        EXPECT_EQ(c.stays ? "设置失败，请重试。" : "", notice);
        EXPECT_EQ(c.stays ? "确定(10)" : "", noticeButton);
        EXPECT_EQ(c.stays ? 0 : 1, owner.Count(OC_ROOM_ACTION, RA_SETTINGS_APPLIED));
        EXPECT_STREQ(c.password, gameCfg.sitdownPassword);
        EXPECT_EQ(c.sameAddress, gameCfg.sameAddressLimit);
        EXPECT_EQ(7, gameCfg.option);
        // The public settings keep the edited values in every case.
        EXPECT_EQ(1, publicCfg.inviteMode);
        EXPECT_EQ(2, publicCfg.callMode);
        // In force on the platform, and in the core's copy, only when sent.
        const PUBLIC_CFG core = g_core.PublicCfgCopy();
        EXPECT_EQ(c.coreHasPublic, core.inviteMode == 1 && core.callMode == 2);
        PUBLIC_CFG platform{};
        ASSERT_EQ(0u, LC_GetPublicCfg(entered.window.Get(), &platform));
        EXPECT_EQ(c.coreHasPublic, platform.inviteMode == 1 && platform.callMode == 2);
        EXPECT_EQ(1u, CountCalls("MRL_SetPublicCfg"));
        EXPECT_EQ(c.gameCalls, CountCalls("MRL_SetGameCfg"));
        // The entered room is marked as protected only after a saved password.
        EXPECT_EQ(c.gameResult == 0 && c.publicResult == 0 ? 1u : 0u,
                  entered.room->ownTablePassword);
    }
}

TEST_F(RoomSettings, EndedFromOutsideDuringTheFirstCallItCallsAndShowsNothingMore)
{
    MRLT_SetLatency("MRL_SetPublicCfg", 300);
    strcpy(gameCfg.sitdownPassword, "oldpass");
    // The room window, ending its running step when the room goes.
    CTestWindow room;
    room.OnMessage([&](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_ROOM_LEAVE)
            dialog.EndStep();
        return false;
    });
    bool boxSeen = false;
    const INT_PTR result = Run(
        [&](CConfigDlg& d, HWND p) {
            SetDlgItemTextA(p, IDC_CFG_PASSWORD, "newpass");
            Command(d.m_hWnd, IDOK);
        },
        [&](CDialog* started) {
            if (dynamic_cast<COPProgressDlg*>(started) == nullptr)
                return;
            boxSeen = true;
            // The room goes while the platform call runs.
            PostMessageA(room.Get(), WM_ROOM_LEAVE, 0, 0);
        });
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(IDABORT, result);
    EXPECT_TRUE(dialog.WasStepEnded());
    EXPECT_EQ(1u, CountCalls("MRL_SetPublicCfg"));
    EXPECT_EQ(0u, CountCalls("MRL_SetGameCfg"));
    EXPECT_EQ(0, owner.Count(OC_ROOM_ACTION, RA_SETTINGS_APPLIED));
    EXPECT_EQ(0, dialog.GetNotices().GetCount());
    EXPECT_STREQ("oldpass", gameCfg.sitdownPassword);
}

}  // namespace
