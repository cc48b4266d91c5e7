// The friend requests without the friend window: the runner over the real
// core and the Mirelle stand-in (logged in as demo), the add dialog as a
// user fills it, and the details panel's texts and picture.
#include "tests/account/modify_test_support.h"
#include "tests/account/fake_friend_frame.h"

#include "account/add_friend_dlg.h"
#include "account/friend_info_dlg.h"
#include "account/set_friends_dlg.h"
#include "outside/mirelle/include/mirelle.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using accounttest::Boxes;
using accounttest::Said;

using FakeFrame = accounttest::FakeFriendFrame;

// Checks adding and removing friends at three levels: the runner against the platform's player
// list, the add dialog's parsing and finished request, and the details panel's texts and drawing.
// The runner test compares two lists, the ids held by the fake frame and the ids the platform
// enumerates, so a change that reaches just one of them is noticed. The dialog test lets a modal
// hook act as the user and reads the request back once DoModal has returned. Collected message
// boxes are not cleared between steps, which is why their indexes count up.
class FriendRequests : public accounttest::ModifyDlgFixture {
protected:
    // Copies the ids out before free, because the enumeration hands its buffer over to the caller.
    // The list starts zeroed, so a call that fails without filling it gives an empty vector and a
    // free of null, which does nothing.
    std::vector<uint64_t> PlatformFriends()
    {
        PLAYER_ID_LIST list = {};
        EXPECT_EQ(0u, LC_EnumPlayerList(1, m_window.Get(), &list));
        std::vector<uint64_t> ids(list.ids, list.ids + list.count);
        free(list.ids);
        return ids;
    }
    FakeFrame m_frame;
};

TEST_F(FriendRequests, RunnerChangesTheFramesListOnlyWhenThePlatformAccepts)
{
    // By name: the found player's id enters the list.
    PLAYER_LIST_ENTRY entry = {};
    CSetFriendsDlg byName(&m_frame);
    byName.SetLookup(FOP_ADD_LOOKUP, FRIEND_LOOKUP_NAME, "阿强", 1, &entry, m_window.Get());
    ASSERT_EQ(0, byName.Run());
    EXPECT_EQ(90002u, entry.playerId);
    EXPECT_STREQ("阿强", entry.name);
    EXPECT_EQ(1u, entry.relation);
    // By id, and by a room's id list.
    const uint64_t check = 10002, bot = 90005;
    CSetFriendsDlg byId(&m_frame);
    // The same argument carries a pointer to the id here, where the lookup by name passed the text
    // itself, so the lookup kind has to match what is pointed at.
    byId.SetLookup(FOP_ADD_LOOKUP, FRIEND_LOOKUP_ID, &check, 1, &entry, m_window.Get());
    ASSERT_EQ(0, byId.Run());
    EXPECT_STREQ("check", entry.name);
    CSetFriendsDlg ids(&m_frame);
    ids.SetIds(FOP_ADD_IDS, &bot, 1, m_window.Get());
    ASSERT_EQ(0, ids.Run());
    // Order counts in both comparisons: the ids stand in the order the three runs added them, by
    // name, by id and from the id list.
    EXPECT_EQ((std::vector<uint64_t>{90002, 10002, 90005}), m_frame.ids);
    EXPECT_EQ((std::vector<uint64_t>{90002, 10002, 90005}), PlatformFriends());
    EXPECT_TRUE(Boxes().empty());

    // An unknown name: the failure without a full stop, nothing changed.
    CSetFriendsDlg unknown(&m_frame);
    unknown.SetLookup(FOP_ADD_LOOKUP, FRIEND_LOOKUP_NAME, "nobody", 1, &entry, m_window.Get());
    EXPECT_NE(0, unknown.Run());
    ASSERT_EQ(1u, Boxes().size());
    // A find result of 0 means the box begins with this text. The result text after the line break
    // is left open, as is the exact code Run returns.
    EXPECT_EQ(0u, Boxes()[0].find(std::string(kLobbyCaption) + "|添加好友失败\n")) << Boxes()[0];
    EXPECT_EQ(3u, m_frame.ids.size());

    // A refused removal keeps everything; an accepted one of two ids
    // takes both from the list.
    Script("MRL_DeleteFromPlayerList", MRL_E_TIMEOUT);
    const uint64_t both[] = {90002, 90005};
    CSetFriendsDlg refused(&m_frame);
    refused.SetIds(FOP_REMOVE, both, 2, m_window.Get());
    EXPECT_EQ(static_cast<int>(LR_TIMEOUT), refused.Run());
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_EQ("Tev游戏|删除好友失败\n" + GetResultText(LR_TIMEOUT) + "|" +
                  std::to_string(MB_ICONINFORMATION),
              Boxes()[1]);
    EXPECT_EQ(3u, m_frame.ids.size());
    // The scripted timeout was used up by the refused run, so the same operation on the same ids
    // reaches the normal answer here. Of 90002, 10002 and 90005 only 10002 is left.
    CSetFriendsDlg removal(&m_frame);
    removal.SetIds(FOP_REMOVE, both, 2, m_window.Get());
    ASSERT_EQ(0, removal.Run());
    EXPECT_EQ((std::vector<uint64_t>{10002}), m_frame.ids);
    EXPECT_EQ((std::vector<uint64_t>{10002}), PlatformFriends());
}

TEST(AddFriendDlg, TypedIdsAreReadFromTheirLeadingDigits)
{
    // Reading stops at the first character that is no digit, so "12ab" gives 12, and text without
    // leading digits gives 0. A minus sign is honoured and the result kept unsigned: "-5" becomes
    // 2 to the power 64 minus 5.
    const struct {
        const char* text;
        uint64_t id;
    } cases[] = {
        {"000123", 123}, {"90001", 90001}, {"12ab", 12}, {"ab", 0},
        {"", 0},         {"-5", static_cast<uint64_t>(-5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, CAddFriendDlg::ParseUserId(c.text)) << c.text;
}

// Plays the add dialog: the kind, the text typed, then "添加".
struct AddPlay {
    // Sent as the row to select in the combo, so the KIND_ constants have to match the order of
    // the combo's rows.
    int kind;
    const char* text;
    // Filled by PlayAdd in a fixed order that the test relies on: the label before the kind is
    // chosen, the label after it, then what is left in the edit.
    std::vector<std::string> labels;
};

// Runs as the modal hook while DoModal has the dialog up, and ends it by pressing OK. The context
// is the AddPlay of the current turn.
void PlayAdd(CDialog* dialog, void* context)
{
    // The hook is set for CDialog as a whole, not for one dialog, so another template is left
    // alone instead of being filled in.
    if (dialog->GetTemplateId() != IDD_ADD_FRIEND)
        return;
    auto* play = static_cast<AddPlay*>(context);
    play->labels.push_back(dialog->GetDlgItemText(IDC_ADD_FRIEND_LABEL).str());
    // Gives the edit something to lose, so that clearing it on a change of kind can be told from
    // an edit that was empty all along.
    dialog->SetDlgItemText(IDC_ADD_FRIEND_NAME, "leftover");
    HWND combo = dialog->GetDlgItem(IDC_ADD_FRIEND_KIND);
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(play->kind), 0);
    // CB_SETCURSEL does not send CBN_SELCHANGE to the parent, so the notification a user's choice
    // would cause is sent by hand.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ADD_FRIEND_KIND, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(combo));
    play->labels.push_back(dialog->GetDlgItemText(IDC_ADD_FRIEND_LABEL).str());
    // Changing the kind empties the edit.
    play->labels.push_back(dialog->GetDlgItemText(IDC_ADD_FRIEND_NAME).str());
    // An empty edit keeps the dialog up with its message.
    if (dialog->GetDlgItemText(IDC_ADD_FRIEND_NAME).IsEmpty()) {
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // An end result of -1 means the dialog is still open. If OK closed it in spite of the
        // empty edit, typing on would act on a finished dialog, so the hook stops here and the
        // checks in the test fail instead.
        if (dialog->GetEndResult() != -1)
            return;
    }
    dialog->SetDlgItemText(IDC_ADD_FRIEND_NAME, play->text);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST(AddFriendDlg, KindLabelAndRequestAsTheUserFillsIt)
{
    std::vector<std::string> boxes;
    // A lambda converts to a plain function pointer only when it captures nothing, so the local
    // vector is reached through this static pointer.
    static std::vector<std::string>* seen;
    seen = &boxes;
    LobbyMessageBoxFn previous = SetLobbyMessageBox([](HWND, const char* text, const char*, UINT) {
        seen->push_back(text);
        return IDOK;
    });
    for (int kind : {CAddFriendDlg::KIND_ID, CAddFriendDlg::KIND_NAME}) {
        // The typed id has leading zeros on purpose: "000123" has to arrive in the request as 123.
        AddPlay play{kind, kind == CAddFriendDlg::KIND_ID ? "000123" : "小明", {}};
        CDialog::SetModalHook(&PlayAdd, &play);
        CAddFriendDlg dialog;
        EXPECT_EQ(IDOK, dialog.DoModal());
        // The hook holds the address of play, which ends with this turn of the loop, so it is
        // removed before the results are checked.
        CDialog::SetModalHook(nullptr, nullptr);
        const bool byId = kind == CAddFriendDlg::KIND_ID;
        EXPECT_EQ("用户名:", play.labels[0]);
        EXPECT_EQ(byId ? "用户ID:" : "用户名:", play.labels[1]);
        // Only a real change of the kind empties the edit.
        EXPECT_EQ(byId ? "" : "leftover", play.labels[2]);
        FRIEND_REQUEST request;
        dialog.GetRequest(&request);
        EXPECT_EQ(nullptr, request.room);
        EXPECT_EQ(1u, request.count);
        if (byId) {
            EXPECT_EQ(static_cast<uint32_t>(FRIEND_LOOKUP_ID), request.lookupKind);
            EXPECT_EQ(123u, *request.ids);
        } else {
            EXPECT_EQ(static_cast<uint32_t>(FRIEND_LOOKUP_NAME), request.lookupKind);
            EXPECT_STREQ("小明", request.name);
        }
        // The request's ids and name are read through pointers, so the checks come first and
        // nothing may use the request after this call.
        CAddFriendDlg::FreeRequest(&request);
    }
    // Put back before boxes goes out of scope, since the replacement writes through a pointer to
    // it.
    SetLobbyMessageBox(previous);
    // Only the dialog by id had an empty edit when "添加" was pressed.
    EXPECT_EQ((std::vector<std::string>{"用户ID不能为空。"}), boxes);
}

TEST(FriendInfoDlg, TextsSexIdAndThePictureFrame)
{
    CFriendInfoDlg panel;
    ASSERT_TRUE(panel.Create());
    EXPECT_EQ(nullptr, panel.GetParent());
    EXPECT_FALSE(panel.IsWindowVisible());
    FRIEND_INFO info = {};
    info.kind = FRIEND_KIND_FRIEND;
    // The two ids differ on purpose: GetFriendId has to give 90002 while the id text on the panel
    // comes from shownId.
    info.userId = 90002;
    info.shownId = 0xFFFFFFFFFFFFFFFFull;  // shown signed
    strcpy(info.name, "阿强");
    strcpy(info.signature, "今天手气好");
    panel.SetFriend(info);
    EXPECT_EQ(CString("阿强"), panel.GetDlgItemText(IDC_FRIEND_INFO_NAME));
    EXPECT_EQ(CString("-1"), panel.GetDlgItemText(IDC_FRIEND_INFO_ID));
    EXPECT_EQ(CString("女"), panel.GetDlgItemText(IDC_FRIEND_INFO_SEX));
    EXPECT_EQ(CString("今天手气好"), panel.GetDlgItemText(IDC_FRIEND_INFO_SIGNATURE));
    EXPECT_EQ(90002u, panel.GetFriendId());
    // The first pass left sex at 0 from the zeroed record, which is shown as 女; 1 is shown as 男.
    // The second SetFriend also has to replace the texts of the first.
    info.sex = 1;
    info.shownId = 123;
    panel.SetFriend(info);
    EXPECT_EQ(CString("男"), panel.GetDlgItemText(IDC_FRIEND_INFO_SEX));
    EXPECT_EQ(CString("123"), panel.GetDlgItemText(IDC_FRIEND_INFO_ID));

    // The frame is drawn around a picture only.
    panel.ShowWindow(SW_SHOWNOACTIVATE);
    HDC screen = GetDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(screen, 20, 30);
    ReleaseDC(nullptr, screen);
    panel.SetPicture(picture);
    // The picture keeps its own size and starts at (5, 8), so 20 by 30 pixels end at 5 + 20 = 25
    // and 8 + 30 = 38.
    EXPECT_EQ(CRect(5, 8, 25, 38), CRect(panel.GetPictureRect()));
    // Samples one pixel just left of the picture, which starts at x = 5, at a height inside its
    // rows 8 to 37. RDW_UPDATENOW makes the repaint finish before GetPixel reads, and the window
    // has to be visible by then, as a hidden one has no pixels to read.
    auto frameAt = [&] {
        RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        HDC dc = GetDC(panel);
        COLORREF colour = GetPixel(dc, 4, 20);
        ReleaseDC(panel, dc);
        return colour;
    };
    EXPECT_EQ(RGB(0x00, 0x78, 0xB0), frameAt());
    panel.SetPicture(nullptr);
    EXPECT_NE(RGB(0x00, 0x78, 0xB0), frameAt());

    // Escape hides the panel, Enter leaves it.
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(panel.IsWindowVisible());
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(panel.IsWindowVisible());
    // The panel is hidden and not destroyed, so the same window can be shown again.
    EXPECT_TRUE(panel.IsWindow());
}

}  // namespace
