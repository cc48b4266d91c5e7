// The owner-drawn tree on the real display: a small group row and large and
// small friend rows with both icon sizes, a selected and a hovered row, read
// back from the screen and saved as build/artifacts/owner_tree.png.
#include "tests/shell/controls/owner_tree_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/unique_name.h"
#include "tests/support/wait.h"

#include <string>

namespace {

// An image list of n square pictures: a filled circle in each colour on a
// magenta (transparent) ground.
HIMAGELIST MakeList(int size, const std::vector<COLORREF>& colours)
{
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 4, 4);
    HDC screen = GetDC(nullptr);
    for (COLORREF colour : colours) {
        HDC dc = CreateCompatibleDC(screen);
        // Made from the screen's context, because a new memory context holds a monochrome bitmap
        // and a bitmap compatible with it would lose the colours.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all = {0, 0, size, size};
        HBRUSH ground = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &all, ground);
        DeleteObject(ground);
        HBRUSH fill = CreateSolidBrush(colour);
        HGDIOBJ oldBrush = SelectObject(dc, fill);
        // The circle stays one pixel inside the square, so the magenta around it becomes
        // transparent in the list.
        Ellipse(dc, 1, 1, size - 1, size - 1);
        SelectObject(dc, oldBrush);
        DeleteObject(fill);
        // The bitmap must be out of the context before the image list can take it.
        SelectObject(dc, old);
        DeleteDC(dc);
        ImageList_AddMasked(list, bitmap, RGB(255, 0, 255));
        // The list has copied the picture, so the bitmap is no longer needed.
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    return list;
}

class OwnerTreeScreen : public OwnerTreeFixture {
protected:
    void SetUp() override
    {
        OwnerTreeFixture::SetUp();
        // The order matters: items name their picture by its index, and the pixel checks expect 0
        // to be the gold circle, 2 the blue one and 3 the green one.
        const std::vector<COLORREF> colours = {RGB(0xE0, 0xA0, 0x20), RGB(0x90, 0x90, 0x90),
                                               RGB(0x30, 0x70, 0xD0), RGB(0x20, 0xA0, 0x40)};
        // List 0 holds the 20 pixel icons for small rows and list 1 the 32 pixel ones for large
        // rows.
        m_lists[0] = MakeList(20, colours);
        m_lists[1] = MakeList(32, colours);
        m_tree.SetImageLists(m_lists, 2);
        // Topmost, because the picture is read from the screen and a window lying above would end
        // up in it.
        SetWindowPos(m_owner.Get(), HWND_TOPMOST, 0, 0, kWidth + 40, kHeight + 120,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
        // Now 210 high: the five rows take 28 + 40 + 40 + 28 + 40 = 176, which leaves bare
        // background below them to check.
        m_tree.MoveWindow(5, 5, kWidth, kHeight + 60);
    }
    void TearDown() override
    {
        // The tree goes first, as it uses the lists until then. They belong to the test, which
        // destroys them itself.
        OwnerTreeFixture::TearDown();
        ImageList_Destroy(m_lists[0]);
        ImageList_Destroy(m_lists[1]);
    }

    void Capture(testsupport::Screenshot& shot)
    {
        m_tree.Invalidate(false);
        m_tree.UpdateWindow();
        // Gives the screen time to show the new picture and handles waiting messages. The second
        // UpdateWindow paints whatever these have invalidated.
        testsupport::PumpFor(200);
        m_tree.UpdateWindow();
        // A failed ASSERT leaves this helper but not the test that called it, so the test would go
        // on with the shot as it is.
        ASSERT_TRUE(testsupport::CaptureWindow(m_tree.GetSafeHwnd(), shot));
    }
    // A pixel of the client area (the window has no border).
    static COLORREF At(const testsupport::Screenshot& shot, int x, int y)
    {
        return shot.ColourAt(x, y);
    }

    HIMAGELIST m_lists[2] = {};
};

TEST_F(OwnerTreeScreen, GroupLargeAndSmallRowsWithSelectionHoverAndColours)
{
    OWNER_TREE_NODE* group = AddGroup("好友");
    OWNER_TREE_NODE* a = m_tree.InsertItem("阿宝", group, OTI_LAST, TRUE, 10, 1, 2, 2);
    m_tree.SetItemSecondText(a, "今天下午三点开一局");
    OWNER_TREE_NODE* b = m_tree.InsertItem("八戒", group, OTI_LAST, TRUE, 10, 1, 3, 3);
    m_tree.SetItemSecondText(b, "这是一条很长很长很长很长很长很长的签名，放不下就省略");
    OWNER_TREE_NODE* c = m_tree.InsertItem("小张", group, OTI_LAST, FALSE, 10, 0, 3, 3);
    m_tree.InsertItem("无签名的大图标", group, OTI_LAST, TRUE, 10, 1, 2, 2);
    m_tree.Expand(group, COwnerTreeCtrl::kExpand);
    // With image lists set, the icon width is that of the list the item uses.
    EXPECT_EQ(a->iconWidth, 32u);
    EXPECT_EQ(c->iconWidth, 20u);
    m_tree.SelectItem(a);
    m_tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(100, b->itemRect.top + 20));
    // Stops here if the hover did not take, since the hover colours below would mean nothing.
    ASSERT_TRUE(b->state & OTS_HOT);

    testsupport::Screenshot shot;
    Capture(shot);
    const int right = m_tree.GetClientRect().right;
    // The last row ends at 176, so this is y 186, inside the client area but under the rows.
    const int below = c->nextSibling->itemRect.bottom + 10;
    EXPECT_EQ(At(shot, 20, below), RGB(0xD2, 0xD7, 0xD2)) << "background";
    EXPECT_EQ(At(shot, right - 10, a->itemRect.top + 20), RGB(0xFF, 0xE4, 0x9F)) << "selected";
    // The top line of a row belongs to its frame, while 20 pixels further down the fill is read.
    EXPECT_EQ(At(shot, right - 10, a->itemRect.top), RGB(0xFE, 0xE6, 0x9E)) << "selected frame";
    EXPECT_EQ(At(shot, right - 10, b->itemRect.top + 30), RGB(0xED, 0xF8, 0xFF)) << "hover";
    // The group's open icon (list 0, 20 pixels) and a large friend's icon.
    EXPECT_EQ(At(shot, group->imageX + 10, group->itemRect.top + 14), RGB(0xE0, 0xA0, 0x20));
    // The offsets are the icon centres: 16 and 20 are half of a 32 pixel icon and a 40 pixel row,
    // as 10 and 14 are half of 20 and 28.
    EXPECT_EQ(At(shot, a->imageX + 16, a->itemRect.top + 20), RGB(0x30, 0x70, 0xD0));
    EXPECT_EQ(At(shot, c->imageX + 10, c->itemRect.top + 14), RGB(0x20, 0xA0, 0x40));
    const std::string file = testsupport::ArtifactFolder() + "owner_tree.png";
    // Removes the picture of an earlier run, so a file found there afterwards comes from this one.
    DeleteFileA(file.c_str());
    EXPECT_TRUE(testsupport::SavePng(shot, file));

    // A new colour takes; white is ignored and the previous one stays.
    m_tree.SetBkColour(RGB(0xC0, 0xD0, 0xE0));
    m_tree.SetSelectedFillColour(RGB(0xF0, 0xC0, 0xC0));
    Capture(shot);
    EXPECT_EQ(At(shot, 20, below), RGB(0xC0, 0xD0, 0xE0));
    EXPECT_EQ(At(shot, right - 10, a->itemRect.top + 20), RGB(0xF0, 0xC0, 0xC0));
    // White is passed to all five setters. The first two colours were changed above and must keep
    // those values; the frame and hover colours were not, so they must keep their initial ones.
    m_tree.SetBkColour(RGB(0xFF, 0xFF, 0xFF));
    m_tree.SetSelectedFillColour(RGB(0xFF, 0xFF, 0xFF));
    m_tree.SetSelectedFrameColour(RGB(0xFF, 0xFF, 0xFF));
    m_tree.SetHoverFillColour(RGB(0xFF, 0xFF, 0xFF));
    m_tree.SetHoverFrameColour(RGB(0xFF, 0xFF, 0xFF));
    Capture(shot);
    EXPECT_EQ(At(shot, 20, below), RGB(0xC0, 0xD0, 0xE0));
    EXPECT_EQ(At(shot, right - 10, a->itemRect.top + 20), RGB(0xF0, 0xC0, 0xC0));
    // The frame still has the colour read in the first shot, although the fill inside it has
    // changed since.
    EXPECT_EQ(At(shot, right - 10, a->itemRect.top), RGB(0xFE, 0xE6, 0x9E));
    EXPECT_EQ(At(shot, right - 10, b->itemRect.top + 30), RGB(0xED, 0xF8, 0xFF));
}

}  // namespace
