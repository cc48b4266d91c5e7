// A frame with Glazel's caption bar, the home page's toolbar, the content
// tab strip with images and the splitter below it, drawn in the basic theme
// on a real display and saved as build/artifacts/glazel_bars.png for a
// person to look at.
#include "outside/glazel/include/glazel_controls.h"
#include "shell/skin_engine.h"
#include "shell/skin_listener.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"

#include "fx/app.h"
#include "fx/frame.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>

namespace {

using testsupport::ProgramFolder;

// The lobby's frame in small: its two strongbox-like items are enabled
// only while "logged in", which this frame is not.
class CShowcaseFrame : public CFrameWnd {
protected:
    FX_DECLARE_MESSAGE_MAP()
    void OnUpdateLoggedIn(CCmdUI* ui) { ui->Enable(FALSE); }
};

// The two ids are those of the third and fifth caption items below. The handlers run from
// app.OnIdle, not when the items are added.
FX_BEGIN_MESSAGE_MAP(CShowcaseFrame, CFrameWnd)
FX_ON_UPDATE_COMMAND_UI(1203, OnUpdateLoggedIn)
FX_ON_UPDATE_COMMAND_UI(1205, OnUpdateLoggedIn)
FX_END_MESSAGE_MAP()

class CShowcaseApp : public CWinApp { };

// Returns a 16x16 bitmap that the caller must delete. The inner square covers pixels 5 to 10,
// since FillRect leaves out the right and bottom edge, so a border of 5 pixels in the given colour
// remains.
HBITMAP SolidBitmap(COLORREF colour)
{
    HDC screen = GetDC(nullptr);
    // Made to match the screen and not the memory DC: a new memory DC holds a monochrome bitmap,
    // and one made to match it would lose the colour.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 16, 16};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // A white square in the middle, so that the image reads as a picture.
    RECT inner = {5, 5, 11, 11};
    FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The bitmap has to be out of the DC before the DC is deleted and the bitmap is handed to the
    // image list.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

TEST(GlazelBarsScreenshot, CaptionToolbarTabsAndSplitterInTheBasicTheme)
{
    CSkinEngine engine;
    ASSERT_TRUE(engine.Load());
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    ASSERT_TRUE(engine.Start((ProgramFolder() + "SkinTheme\\basic\\Skin.xml").c_str()));
    auto skin = [&](HWND window, const char* key) {
        engine.SkinEngineSkinWindow(window, engine.GetHandle(), key, 0);
    };

    CShowcaseFrame frame;
    // A popup without a border, so its client area is the full 640 by 360 and the controls can be
    // placed by plain numbers.
    ASSERT_TRUE(frame.Create("Tev游戏大厅", WS_POPUP | WS_CLIPCHILDREN, CRect(20, 20, 660, 380)));
    const int width = 640;

    CSkinLobbyCaption caption;
    RECT captionRect = {0, 0, width, 28};
    ASSERT_NE(nullptr,
              engine.SkinEngineCreateControl(&caption, "captionbar", frame.m_hWnd,
                                             WS_CHILD | WS_VISIBLE, 1001, &captionRect, nullptr));
    skin(caption.m_hWnd, "Lobby.MainFrame.CaptionBar");
    // Ids in display order, which is not numeric order; Add returns the position, so item 5 is
    // 1206.
    const UINT captionIds[] = {1200, 1202, 1203, 1201, 1205, 1206};
    const char* captionTexts[] = {"登录", "赠送", "保管箱", "商城", "设置", "退出"};
    for (int i = 0; i < 6; ++i) {
        _ITEM_INFO info = {};
        info.id = captionIds[i];
        info.text = captionTexts[i];
        info.image = -1;
        ASSERT_EQ(i, caption.GetToolBar()->Add(&info));
    }

    CSkinToolbar toolbar;
    RECT toolbarRect = {0, 28, width, 54};
    ASSERT_NE(nullptr,
              engine.SkinEngineCreateControl(&toolbar, "toolbar", frame.m_hWnd,
                                             WS_CHILD | WS_VISIBLE, 1000, &toolbarRect, nullptr));
    skin(toolbar.m_hWnd, "Lobby.IndexWnd.Toolbar");
    const char* toolbarTexts[] = {"后退", "前进", "停止", "刷新", "主页", "论坛"};
    for (UINT i = 0; i < 6; ++i) {
        _ITEM_INFO info = {};
        info.id = 100 + i;
        info.text = toolbarTexts[i];
        info.image = -1;
        info.style = SKIN_ITEM_STYLE_FLAT;
        ASSERT_EQ(static_cast<int>(i), toolbar.Add(&info));
    }
    // Disabled by hand so that the picture also shows a greyed item. The frame has no update
    // handler for 100, so the idle pass below leaves it so.
    toolbar.GetID(100)->Enable(FALSE);

    CSkinTabCtrl tab;
    RECT tabRect = {8, 58, width - 200, 84};
    ASSERT_NE(nullptr,
              engine.SkinEngineCreateControl(&tab, "tabctrl", frame.m_hWnd,
                                             WS_CHILD | WS_VISIBLE | 0x204, 1003, &tabRect,
                                             nullptr));
    skin(tab.m_hWnd, "Lobby.ContentWnd.TopTab");
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 255);
    // The colours become images 0, 1 and 2, matching the tabs inserted below. Magenta is the
    // transparent colour and occurs in none of them. The list keeps its own copy, so each bitmap
    // can be deleted at once.
    for (COLORREF colour : {RGB(0x2B, 0x5F, 0x9E), RGB(0xD0, 0x30, 0x30), RGB(0x30, 0xA0, 0x40)}) {
        HBITMAP bitmap = SolidBitmap(colour);
        ImageList_AddMasked(images, bitmap, RGB(0xFF, 0x00, 0xFF));
        DeleteObject(bitmap);
    }
    tab.SetImageList(images);
    tab.SetItemHeight(22);
    tab.InsertItem(0, "游戏大厅", 0, 0);
    tab.InsertItem(1, "斗地主", 1, 1);
    tab.InsertItem(2, "中国象棋", 2, 2);
    tab.SetCurSel(1);

    CSkinSplitWnd splitter;
    SKIN_SPLIT_CREATE record = {1, 2, 0};
    RECT splitRect = {0, 84, width, 360};
    // Creation returns the outer host window; the splitter itself is splitter.m_hWnd inside it,
    // and that is the one to skin.
    HWND host = engine.SkinEngineCreateControl(&splitter, "SplitterWnd", frame.m_hWnd,
                                               WS_CHILD | WS_VISIBLE, 1002, &splitRect, &record);
    ASSERT_NE(nullptr, host);
    skin(splitter.m_hWnd, "Lobby.Content.SplitterWnd");
    splitter.SetColumnInfo(0, 200, 0);
    splitter.SetColWidth(0, 200, 5000);

    CShowcaseApp app;
    app.m_pMainWnd = &frame;
    // The application's message loop does not run in this test, so the idle pass that calls the
    // frame's update handlers is made by hand.
    app.OnIdle(0);
    EXPECT_FALSE(caption.GetToolBar()->GetID(1203)->IsEnabled());
    EXPECT_FALSE(caption.GetToolBar()->GetID(1205)->IsEnabled());
    EXPECT_TRUE(caption.GetToolBar()->GetID(1200)->IsEnabled());

    // Kept on top because the picture is taken from the screen, where another window could cover
    // the frame.
    frame.SetWindowPos(HWND_TOPMOST, 20, 20, 0, 0, SWP_NOSIZE);
    frame.ShowWindow(SW_SHOW);
    RedrawWindow(frame.m_hWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testsupport::PumpMessagesFor(500);

    CRect rect = frame.GetWindowRect();
    testsupport::Screenshot shot;
    ASSERT_TRUE(testsupport::CaptureScreen(rect, shot));

    // Reads a colour at a point in a control's client area: the point goes to screen coordinates
    // and then to the picture's, whose origin is the frame's corner. With the frame at (20, 20),
    // the caption's (600, 2) is (620, 22) on the screen and (600, 2) in the picture.
    auto at = [&](HWND window, int x, int y) {
        POINT point = {x, y};
        MapWindowPoints(window, nullptr, &point, 1);
        return shot.ColourAt(point.x - rect.left, point.y - rect.top);
    };
    // The theme's colours where each control draws its own background.
    RECT item;
    // Item 5 is the last one, so 20 pixels to its right is bare caption, while 2 pixels inside its
    // corner is the item's own fill.
    ASSERT_TRUE(caption.GetItemRect(5, &item));
    EXPECT_EQ(RGB(0x2B, 0x5F, 0x9E), at(caption.m_hWnd, item.right + 20, 2));
    EXPECT_EQ(RGB(0x3A, 0x6E, 0xA5), at(caption.m_hWnd, item.left + 2, item.top + 2));
    EXPECT_EQ(RGB(0xDC, 0xE8, 0xF6), at(toolbar.m_hWnd, width - 10, 10));
    ASSERT_TRUE(tab.GetItemRect(1, &item));
    EXPECT_EQ(RGB(0xFF, 0xFF, 0xFF), at(tab.m_hWnd, item.right - 3, item.bottom - 3));
    // The selected tab's image: its red border around a white middle.
    EXPECT_EQ(RGB(0xD0, 0x30, 0x30), at(tab.m_hWnd, item.left + 11, (item.top + item.bottom) / 2));
    // The image starts 10 pixels into the item: 11 falls on its column 1, in the red border, and
    // 18 on its column 8, in the white square.
    EXPECT_EQ(RGB(0xFF, 0xFF, 0xFF), at(tab.m_hWnd, item.left + 18, (item.top + item.bottom) / 2));
    EXPECT_EQ(RGB(0xC9, 0xDB, 0xF0), at(splitter.m_hWnd, 200 + splitter.GetBarWidth() / 2, 20));

    std::string png = testsupport::ArtifactFolder() + "glazel_bars.png";
    // Last run's picture is removed first, so that a failed save cannot leave an old one to be
    // taken for the new.
    DeleteFileA(png.c_str());
    EXPECT_TRUE(testsupport::SavePng(shot, png));

    // The frame is a local object, so the application lets go of it before its window is
    // destroyed. The image list follows after the window that draws from it.
    app.m_pMainWnd = nullptr;
    frame.DestroyWindow();
    ImageList_Destroy(images);
    engine.Shutdown();
}

}  // namespace
