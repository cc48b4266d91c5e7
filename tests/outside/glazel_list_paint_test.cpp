// The player list's repaints, read back from the screen: a change after a
// quiet spell is painted at once; a burst of changes, each followed by the
// thread's messages as a room's events are, is painted a few times by the
// list's timer instead of after every change, and once the burst ends the
// list shows its last rows within the deadline.
#include "outside/glazel/include/glazel_room_controls.h"

#include "fx/msgmap.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "tests/support/screenshot.h"
#include "tests/outside/glazel_loaded.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

namespace {

const auto* g_glazel = ::testing::AddGlobalTestEnvironment(new CGlazelLoaded);

const COLORREF kBackground = RGB(255, 255, 255);
const COLORREF kOther = RGB(0, 0, 200);
const COLORREF kFriend = RGB(200, 0, 0);
const int kHeader = 20, kRow = 20;

// Counts the paints the list is asked for.
class CCountingList : public CPlayerListCtrl {
public:
    int paints = 0;

protected:
    FX_DECLARE_MESSAGE_MAP()
    LRESULT OnPaintMessage(WPARAM, LPARAM)
    {
        ++paints;
        return Default();
    }
};

FX_BEGIN_MESSAGE_MAP(CCountingList, CPlayerListCtrl)
FX_ON_MESSAGE(WM_PAINT, OnPaintMessage)
FX_END_MESSAGE_MAP()

CPlayerListPlayerInfo Row(uint64_t id)
{
    CPlayerListPlayerInfo row;
    memset(&row, 0, sizeof row);
    row.id = id;
    snprintf(row.name, sizeof row.name, "玩家%u", static_cast<unsigned>(id));
    row.table = row.seat = -1;
    return row;
}

// What was queued for this thread, handled without waiting for more.
void HandlePending()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// The colour of each row's place on the screen, right of the columns: 'o'
// another player, 'f' a friend, '-' no row, '?' anything else.
std::string ShownRows(HWND list, int places)
{
    testsupport::Screenshot shot;
    RECT area;
    GetWindowRect(list, &area);
    if (!testsupport::CaptureScreen(area, shot))
        return "(no capture)";
    std::string out;
    for (int i = 0; i < places; ++i) {
        DWORD pixel = shot.At(380, kHeader + i * kRow + kRow / 2);
        out += testsupport::Near(pixel, kOther) ? 'o'
            : testsupport::Near(pixel, kFriend) ? 'f'
            : testsupport::Near(pixel, kBackground) ? '-' : '?';
    }
    return out;
}

struct Shown {
    HWND top = nullptr;
    ~Shown()
    {
        if (top)
            DestroyWindow(top);
    }
};

TEST(GlazelListPaint, ABurstIsPaintedByTheTimerAndEndsOnItsLastRows)
{
    Shown shown;
    shown.top = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC",
                                testsupport::UniqueName("GlazelListPaint").c_str(),
                                WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 400, 300, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(shown.top, nullptr);
    CCountingList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, shown.top, 1));
    ASSERT_TRUE(list.LoadSkin("2,100,名字;80,40,桌", "", "", "", "", nullptr));
    list.SetSkinBkColor(kBackground);
    list.SetColor(SKIN_LC_OTHER_ROW, kOther);
    list.SetColor(SKIN_LC_FRIEND_ROW, kFriend);
    ASSERT_TRUE(testsupport::PumpUntilEq([&] { return ShownRows(list, 3); }, std::string("---")));

    // Eight players come, then the friend changes 200 times; one leaves.
    const int before = list.paints;
    const DWORD start = GetTickCount();
    int changes = 0;
    for (uint64_t id = 1; id <= 8; ++id, ++changes) {
        list.AddPlayer(Row(id));
        HandlePending();
    }
    for (int step = 0; step < 200; ++step, ++changes) {
        const uint64_t id = 1 + static_cast<uint64_t>(step % 8);
        list.SetFriends(&id, 1);
        HandlePending();
    }
    const uint64_t last = 3;
    list.SetFriends(&last, 1);
    list.RemovePlayer(8);
    changes += 2;
    HandlePending();
    const DWORD elapsed = GetTickCount() - start;
    const int paints = list.paints - before;
    // A paint at most every 50 ms, plus the first one and one under way.
    EXPECT_LE(paints, static_cast<int>(elapsed / 50) + 3)
        << changes << " changes in " << elapsed << " ms";
    EXPECT_LT(paints, changes);

    // Once the burst is over the screen shows where it ended.
    EXPECT_TRUE(testsupport::PumpUntilEq([&] { return ShownRows(list, 9); },
                                         std::string("oofoooo--")));

    // After a quiet spell one change is in the update region at once.
    const DWORD quiet = GetTickCount();
    while (GetTickCount() - quiet < 120)
        testsupport::PumpFor(20);
    const uint64_t other = 6;
    list.SetFriends(&other, 1);
    RECT update = {};
    EXPECT_TRUE(GetUpdateRect(list, &update, FALSE));
    EXPECT_TRUE(testsupport::PumpUntilEq([&] { return ShownRows(list, 9); },
                                         std::string("ooooofo--")));
}

}  // namespace
