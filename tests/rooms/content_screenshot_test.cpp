// The content window on a real display in the default theme: the tab strip
// with the home tab and two rooms, the caption strip and the right pane
// showing a room, then the home page; pictures saved under
// build/artifacts for a person to look at.
#include "fx/gdi.h"
#include "rooms/content_wnd.h"
#include "shell/home_page.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

const auto* g_theme = ::testing::AddGlobalTestEnvironment(new CControlsThemeEnvironment);
const COLORREF kRoomColour = RGB(0x30, 0x90, 0x50);

class PaintedRoom : public CRoomWndBase {
public:
    bool CreateRoom(HWND parent, UINT id, const RECT& rect) override
    {
        return CreateEx(0, nullptr, "", WS_CHILD, rect, parent, id);
    }
    bool BuildTables() override { return true; }
    void ApplyListColours() override { }
    void RepaintTables(bool) override { }
    void AddFriends(const uint64_t*, int) override { }
    void RemoveFriends(const uint64_t*, int) override { }

protected:
    FX_DECLARE_MESSAGE_MAP()
    void OnPaint()
    {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(m_hWnd, &paint);
        CDC target;
        target.Attach(dc);
        target.FillSolidRect(GetClientRect(), kRoomColour);
        target.Detach();
        EndPaint(m_hWnd, &paint);
    }
};

FX_BEGIN_MESSAGE_MAP(PaintedRoom, CRoomWndBase)
FX_ON_WM_PAINT(OnPaint)
FX_END_MESSAGE_MAP()

class PaintedFactory : public CRoomWndFactory {
public:
    CRoomWndBase* MakeRoomWnd(PUBLIC_CFG*, ROOM_TAB_RECORD*, HWND) override
    {
        return new PaintedRoom;
    }
};

using testsupport::PumpMessagesFor;
using testsupport::Screenshot;

// The window's area of the screen, saved as PNG at path.
bool CaptureAndSave(HWND window, const std::string& path, Screenshot& shot)
{
    const bool copied = testsupport::CaptureWindow(window, shot);
    return testsupport::SavePng(shot, path) && copied;
}

using testsupport::CountColour;

TEST(ContentWndScreenshot, RoomTabAndHomeTab)
{
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(WS_EX_TOPMOST, nullptr, "", WS_POPUP | WS_CLIPCHILDREN,
                               RECT{0, 0, 800, 560}, nullptr, 0));
    LOBBY_USER_CONTEXT context = {};
    context.loginInfo.login.rightsLow = 0x80;
    PaintedFactory factory;
    CContentWnd content;
    content.SetUserContext(&context);
    content.SetRoomWndFactory(&factory);
    ASSERT_TRUE(content.Create(frame.m_hWnd, RECT{0, 0, 800, 560}));
    // After a login the event carries the game-kind list (here one without
    // kinds).
    GAME_KIND_LIST noKinds = {};
    g_listeners.NotifyAll(LE_LOGIN_STATE, 0, 0,
                          static_cast<int>(reinterpret_cast<INT_PTR>(&noKinds)));
    const char* rooms[] = {"新手房", "高手房"};
    for (int i = 0; i < 2; ++i) {
        auto* record = new ROOM_TAB_RECORD();
        record->roomId = 100 + static_cast<uint32_t>(i);
        strcpy(record->roomName, rooms[i]);
        strcpy(record->serverName, "电信一区");
        strcpy(record->kindName, i ? "中国象棋" : "斗地主");
        record->onlineCount = 40u + 30u * static_cast<uint32_t>(i);
        record->capacity = 100;
        ASSERT_EQ(0, content.OnOwnerCall(OC_ROOM_TAB, RT_PREPARE, reinterpret_cast<int>(record)));
        ASSERT_EQ(0, content.OnOwnerCall(OC_ROOM_TAB, RT_SHOW, 0));
    }
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    PumpMessagesFor(800);

    Screenshot room;
    ASSERT_TRUE(CaptureAndSave(frame.m_hWnd, testsupport::ArtifactPath(".room.png"), room));
    // The room's window fills most of the right pane.
    EXPECT_GT(CountColour(room, kRoomColour), room.width * room.height / 3);

    content.OnOwnerCall(OC_ROOM_TAB, RT_SELECT, 100);
    content.CloseAllRooms();
    content.GetHomePage()->GetView()->Navigate("about:blank");
    PumpMessagesFor(800);
    Screenshot home;
    ASSERT_TRUE(CaptureAndSave(frame.m_hWnd, testsupport::ArtifactPath(".home.png"), home));
    EXPECT_EQ(0, CountColour(home, kRoomColour));
    content.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
