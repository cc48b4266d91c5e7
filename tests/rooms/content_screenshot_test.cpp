// The content window on a real display in the default theme: the tab strip
// with the home tab and two rooms, the caption strip and the right pane
// showing a room, then the home page; pictures saved under
// build/artifacts for a person to look at.
#include "fx/gdi.h"
#include "rooms/content_wnd.h"
#include "shell/home_page.h"
#include "tests/shell/skin_theme_fixture.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>
#include <windows.h>
// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <string>
#include <vector>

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

void Pump(DWORD milliseconds)
{
    testsupport::PumpFor(0);
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds)
        testsupport::PumpFor(10);
}

struct Shot {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
};

// The window's area of the screen, saved as PNG at path.
bool CaptureAndSave(HWND window, const std::string& path, Shot& shot)
{
    RECT rect;
    GetWindowRect(window, &rect);
    shot.width = rect.right - rect.left;
    shot.height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BOOL copied = BitBlt(dc, 0, 0, shot.width, shot.height, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    shot.pixels.assign(static_cast<const DWORD*>(bits),
                       static_cast<const DWORD*>(bits) + shot.width * shot.height);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    static const CLSID kPngEncoder = {
        0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    bool saved = false;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
        {
            Gdiplus::Bitmap image(bitmap, nullptr);
            std::wstring wide(path.begin(), path.end());
            saved = image.Save(wide.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
        }
        Gdiplus::GdiplusShutdown(token);
    }
    DeleteObject(bitmap);
    return copied && saved;
}

int CountColour(const Shot& shot, COLORREF colour)
{
    int count = 0;
    for (DWORD pixel : shot.pixels)
        count += ((pixel >> 16) & 0xFF) == GetRValue(colour) &&
            ((pixel >> 8) & 0xFF) == GetGValue(colour) && (pixel & 0xFF) == GetBValue(colour);
    return count;
}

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
    g_listeners.NotifyAll(LE_LOGIN_STATE, 0, 0, 1);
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
    Pump(800);

    Shot room;
    ASSERT_TRUE(CaptureAndSave(frame.m_hWnd, testsupport::ArtifactPath(".room.png"), room));
    // The room's window fills most of the right pane.
    EXPECT_GT(CountColour(room, kRoomColour), room.width * room.height / 3);

    content.OnOwnerCall(OC_ROOM_TAB, RT_SELECT, 100);
    content.CloseAllRooms();
    content.GetHomePage()->GetView()->Navigate("about:blank");
    Pump(800);
    Shot home;
    ASSERT_TRUE(CaptureAndSave(frame.m_hWnd, testsupport::ArtifactPath(".home.png"), home));
    EXPECT_EQ(0, CountColour(home, kRoomColour));
    content.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
