// The room's own dialogs on the real display, saved to build/artifacts:
// room_settings.png, find_seat.png (with its notice), wait_sitdown.png,
// wait_lookon.png, table_password.png and player_tip.png (over a player
// entered through the stand-in). A few pixels are checked: the settings'
// samples, the look-on box's colour and the tip's frame.
#include "core/room/room_call.h"
#include "res/room_dlgs_res.h"
#include "rooms/config_dlg.h"
#include "rooms/find_dlg.h"
#include "rooms/room_tip_dlg.h"
#include "rooms/room_wait_dlgs.h"
#include "tests/rooms/room_dlg_support.h"
#include "tests/rooms/table_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <string>

using namespace roomdlgtest;

namespace {

// Captures the window into the caller's shot, so the caller can check its pixels afterwards, and
// writes the same image to the artifact folder. The checks are EXPECT because gtest's ASSERT
// macros cannot be used in a function that returns a value.
std::string Save(HWND window, const char* name, testsupport::Screenshot& shot)
{
    EXPECT_TRUE(testsupport::CaptureWindow(window, shot));
    const std::string path = testsupport::ArtifactFolder() + name;
    EXPECT_TRUE(testsupport::SavePng(shot, path)) << path;
    return path;
}

// Pixels are stored row by row: in an image 200 wide, (40, 60) is index 60 * 200 + 40 = 12040.
// Nothing is bounds-checked, so the point must lie inside the captured image.
DWORD PixelAt(const testsupport::Screenshot& shot, int x, int y)
{
    return shot.pixels[static_cast<size_t>(y * shot.width + x)];
}

TEST(RoomDialogsOnScreen, SettingsDialog)
{
    PUBLIC_CFG publicCfg{1, 0, RGB(200, 40, 40), RGB(40, 140, 40)};
    GAME_CFG gameCfg{};
    strcpy(gameCfg.sitdownPassword, "table8");
    gameCfg.sameAddressLimit = 2;
    tabletest::RecordingOwner owner;
    CConfigDlg dialog;
    dialog.Setup(nullptr, &publicCfg, &owner, kKind, &gameCfg);
    DWORD ownSample = 0;
    // DoModal does not return while the dialog is open, so the capture runs in this callback. It
    // writes ownSample by reference, and the colour is checked once DoModal has returned.
    ModalScript script(nullptr, [&](CDialog* shown) {
        testsupport::PumpMessagesFor(400);
        testsupport::Screenshot shot;
        Save(shown->m_hWnd, "room_settings.png", shot);
        // The own sample's colour, read in the page's place on the dialog.
        CRect sample = dialog.GetPage().GetOwnSample();
        // A null target window means screen coordinates. The count of 2 treats the rectangle as
        // its two corner points.
        MapWindowPoints(dialog.GetPage().m_hWnd, nullptr, reinterpret_cast<POINT*>(&sample), 2);
        const CRect window = dialog.GetWindowRect();
        // The image starts at the dialog's top-left corner, so the window's origin is taken off: a
        // sample at screen x 300 in a dialog at 100 is read at 202. The 2 pixels step in from the
        // sample's edge.
        ownSample = PixelAt(shot, sample.left + 2 - window.left, sample.top + 2 - window.top);
        // Without this the modal loop would go on running; the code given here is what DoModal
        // returns.
        shown->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_TRUE(testsupport::Near(ownSample, RGB(200, 40, 40))) << std::hex << ownSample;
}

TEST(RoomDialogsOnScreen, FindDialogWithItsNotice)
{
    tabletest::RecordingOwner area;  // finds nothing
    CWnd room;
    ASSERT_TRUE(room.CreateEx(0, nullptr, "", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    CFindDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_ROOM_FIND, room.m_hWnd));
    dialog.SetOwner(&area);
    dialog.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.ShowWindow(SW_SHOW);
    // SendMessage returns only after the click has been handled, so the notice can be counted on
    // the next line without pumping messages.
    SendMessageA(dialog.GetDlgItem(IDC_FIND_SEARCH), BM_CLICK, 0, 0);
    ASSERT_EQ(1, dialog.GetNotices().GetCount());
    CHintDlg* notice = dialog.GetNotices().GetAt(0);
    const CRect box = dialog.GetWindowRect();
    // Placed 10 pixels to the right of the dialog and level with its top, so that neither covers
    // the other and one rectangle can hold both.
    notice->SetWindowPos(HWND_TOP, box.right + 10, box.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    testsupport::PumpMessagesFor(400);
    // The left and top stay the dialog's, because the notice starts level with it and further
    // right. Only the right edge and the lower of the two bottoms have to be taken over.
    CRect both = box;
    const CRect hint = notice->GetWindowRect();
    both.right = hint.right;
    both.bottom = std::max(box.bottom, hint.bottom);
    testsupport::Screenshot shot;
    // The dialog and its notice are separate windows, so the picture is taken from the screen area
    // and not from one window.
    ASSERT_TRUE(testsupport::CaptureScreen(both, shot));
    const std::string path = testsupport::ArtifactFolder() + "find_seat.png";
    ASSERT_TRUE(testsupport::SavePng(shot, path)) << path;
    EXPECT_EQ(1, area.Count(OC_ROOM_ACTION, RA_FIND_SEAT));
    dialog.DestroyWindow();
    room.DestroyWindow();
}

TEST(RoomDialogsOnScreen, WaitBoxesAndTablePassword)
{
    CWnd area;
    ASSERT_TRUE(
        area.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, RECT{200, 200, 600, 500}, nullptr, 0));
    DWORD lookOnPixel = 0;
    // The boxes end by themselves without a room; each is pictured as it
    // shows itself, before its operation runs.
    ModalScript script(
        [&](CDialog* started) {
            // The cast tells the boxes apart. The password dialog matches neither type and is left
            // to the second callback.
            auto* look = dynamic_cast<CLookonDlg*>(started);
            if (!look && !dynamic_cast<CSitDownDlg*>(started))
                return;
            // At this point the box has not shown itself yet, so it is made visible before the
            // messages are pumped and the picture is taken.
            started->ShowWindow(SW_SHOW);
            testsupport::PumpMessagesFor(300);
            testsupport::Screenshot shot;
            Save(started->m_hWnd, look ? "wait_lookon.png" : "wait_sitdown.png", shot);
            if (look)
                lookOnPixel = PixelAt(shot, 2, 2);
        },
        [&](CDialog* shown) {
            // The wait boxes are passed over here because they close by themselves; only the
            // password dialog has to be ended by the script.
            if (!dynamic_cast<CEnterPSWDlg*>(shown))
                return;
            HWND edit = shown->GetDlgItem(IDC_PSWD_EDIT);
            // Each character goes through the edit's own WM_CHAR handling, as typing would, so the
            // picture shows the field as it looks while in use.
            for (char c : std::string("secret"))
                SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 0);
            testsupport::PumpMessagesFor(300);
            testsupport::Screenshot shot;
            Save(shown->m_hWnd, "table_password.png", shot);
            shown->EndDialog(IDCANCEL);
        });
    CSitDownDlg sit;
    sit.Setup(nullptr, area.m_hWnd);
    EXPECT_EQ(IDCANCEL, sit.DoModal());
    CLookonDlg look;
    look.Setup(nullptr, 400, 350);
    EXPECT_EQ(IDCANCEL, look.DoModal());
    CEnterPSWDlg password(area.m_hWnd);
    EXPECT_EQ(IDCANCEL, password.DoModal());
    EXPECT_TRUE(testsupport::Near(lookOnPixel, CLookonDlg::kBackColour)) << std::hex << lookOnPixel;
    area.DestroyWindow();
}

TEST(RoomDialogsOnScreen, PlayerTip)
{
    EnteredRoom entered;
    // A fatal failure inside Enter only leaves Enter. This wrapper makes it end the test as well,
    // before entered.room is used.
    ASSERT_NO_FATAL_FAILURE(entered.Enter());
    MRL_ROOM_PLAYER player{};
    player.id = 7770011;
    strcpy(player.name, "一个名字很长很长很长很长的玩家");
    player.score = 2480;
    player.beans = 125000;
    player.counter1 = 30;
    player.counter2 = 5;
    player.counter3 = 12;
    player.counter4 = 3;
    player.table = ~0u;
    player.seat = ~0u;
    // The event is pushed with its player field null; the player record goes along as a separate
    // block, together with that field's offset.
    MRL_EV_ENTER_DATA enter{kRoom, nullptr};
    MRLT_PushRoomEvent(entered.room->link->roomHandle, RE_PLAYER_ENTER, &enter, sizeof enter,
                       &player, MRL_ROOM_PLAYER_ENTER_BYTES, offsetof(MRL_EV_ENTER_DATA, player));
    PLAYER_INFO info{};
    // The player turns up only after messages have been pumped, and the tip looks the player up by
    // this id, so the test waits until the lookup answers 1.
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] { return LC_FindPlayer(entered.room, 7770011, 0, &info) == 1; }));

    CWnd room;
    ASSERT_TRUE(
        room.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 400}, nullptr, 0));
    HBRUSH dark = CreateSolidBrush(RGB(30, 80, 60));
    HDC dc = GetDC(room.m_hWnd);
    RECT all = {0, 0, 400, 300};
    FillRect(dc, &all, dark);
    ReleaseDC(room.m_hWnd, dc);
    CRoomTipDlg tip;
    ASSERT_TRUE(tip.CreateTip(room.m_hWnd));
    // ShowFor takes the address of a room pointer, so the pointer needs a variable that lives as
    // long as the tip.
    ENTERED_ROOM* roomPointer = entered.room;
    tip.ShowFor(true, &roomPointer, 7770011, RECT{150, 150, 180, 180});
    ASSERT_TRUE(testsupport::PumpUntil([&] { return tip.IsShown(); }));
    testsupport::PumpMessagesFor(300);
    testsupport::Screenshot shot;
    const CRect at = tip.GetWindowRect();
    // The picture starts 40 pixels left of and above the tip, which puts the tip's corner at (40,
    // 40) in the image. So (40, 60) is on its left edge, 20 rows down, and (42, 60) is two pixels
    // further in.
    CRect around(at.left - 40, at.top - 40, at.right + 10, at.bottom + 10);
    ASSERT_TRUE(testsupport::CaptureScreen(around, shot));
    const std::string path = testsupport::ArtifactFolder() + "player_tip.png";
    ASSERT_TRUE(testsupport::SavePng(shot, path)) << path;
    // The frame, 1 pixel along the edge, and the tip's inside next to it.
    const DWORD edge = PixelAt(shot, 40, 60);
    const DWORD inside = PixelAt(shot, 42, 60);
    // The frame may differ a little from its nominal colour, hence the tolerance of 24. The inside
    // must differ from it by more than 8, which shows that the frame has not spread inward.
    EXPECT_TRUE(testsupport::Near(edge, CRoomTipDlg::kFrameColour, 24)) << std::hex << edge;
    EXPECT_FALSE(testsupport::Near(inside, CRoomTipDlg::kFrameColour, 8)) << std::hex << inside;
    // The tip goes first, while the window it was created on still exists.
    tip.DestroyWindow();
    room.DestroyWindow();
    DeleteObject(dark);
}

}  // namespace
