/*
 * These tests check the drawing wrappers and the control wrappers against the real Windows objects
 * behind them. The GDI tests keep raw handles past a wrapper's scope, so that Windows can be asked
 * whether the object was deleted, moved or put back. The control tests share a fixture that
 * registers the common controls and makes a parent window for each test; they then set values
 * through a wrapper and read them back.
 */
#include "fx/controls.h"
#include "fx/gdi.h"

#include <gtest/gtest.h>

namespace {

TEST(GdiObjects, OwnersDeleteWhatTheyHoldAndMovesTransfer)
{
    HGDIOBJ raw;
    {
        CBrush brush(RGB(1, 2, 3));
        // Kept outside the scope so that it can be looked up after the brush object is gone.
        raw = brush.GetSafeHandle();
        ASSERT_NE(nullptr, raw);
        EXPECT_EQ(OBJ_BRUSH, static_cast<int>(GetObjectType(raw)));
    }
    // Windows reports type 0 for a handle that no longer names an object, so the destructor did
    // delete the brush.
    EXPECT_EQ(0u, GetObjectType(raw));

    CBitmap a;
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(a.CreateCompatibleBitmap(screen, 16, 8));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(16, a.GetSize().cx);
    EXPECT_EQ(8, a.GetSize().cy);
    HGDIOBJ bitmap = a.GetSafeHandle();
    // The move goes into the base type and takes the handle along. The source is left with null,
    // so just one of the two deletes the bitmap.
    CGdiObject b(std::move(a));
    EXPECT_EQ(nullptr, a.GetSafeHandle());
    EXPECT_EQ(bitmap, b.GetSafeHandle());
    // After Detach the wrapper no longer deletes the handle, so the test must do it; its success
    // also shows that nobody had deleted it before.
    EXPECT_EQ(bitmap, b.Detach());
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiObjects, SelectionIsPutBackAtTheEndOfItsScope)
{
    CMemoryDC dc(nullptr);
    ASSERT_NE(nullptr, dc.GetSafeHdc());
    HGDIOBJ before = GetCurrentObject(dc, OBJ_PEN);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    {
        // The pen is declared outside this scope, so it is deselected before it is deleted.
        // Windows doesn't properly delete a pen that is still selected into a device context.
        CSelectObject selected(dc, pen.GetSafeHandle());
        EXPECT_EQ(pen.GetSafeHandle(), GetCurrentObject(dc, OBJ_PEN));
    }
    EXPECT_EQ(before, GetCurrentObject(dc, OBJ_PEN));
}

TEST(GdiDrawing, FillSolidRectPaintsTheBitmap)
{
    CMemoryDC dc(nullptr);
    CBitmap bitmap;
    HDC screen = GetDC(nullptr);
    // Made from the screen's context because a fresh memory context holds a monochrome bitmap,
    // which couldn't keep these colours.
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(screen, 10, 10));
    ReleaseDC(nullptr, screen);
    // Declared after the context and the bitmap, so it is destroyed first and takes the bitmap out
    // before either goes.
    CSelectObject selected(dc, bitmap.GetSafeHandle());
    dc.FillSolidRect(CRect(0, 0, 10, 10), RGB(0, 0, 255));
    // Right and bottom edges are not part of a rectangle: this one covers pixels 2 and 3 each way,
    // so (3,3) is red and (4,4) is still blue.
    dc.FillSolidRect(CRect(2, 2, 4, 4), RGB(255, 0, 0));
    EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(0, 0));
    EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(3, 3));
    EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(4, 4));
}

TEST(Geometry, RectangleArithmetic)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(100, r.Width());
    EXPECT_EQ(50, r.Height());
    // Each side moves in by one, giving 11, 21, 109, 69. The offset then brings the top left
    // corner to 0, 0.
    r.DeflateRect(1, 1);
    EXPECT_EQ(CRect(11, 21, 109, 69), r);
    r.OffsetRect(-11, -21);
    EXPECT_EQ(CPoint(0, 0).x, r.TopLeft().x);
    EXPECT_TRUE(CRect().IsRectEmpty());
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tree, progress and tooltip window classes must be registered before such a control
        // can be created.
        FxInitCommonControls();
        parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_TRUE(parent);
    }
    void TearDown() override { DestroyWindow(parent); }
    HWND parent = nullptr;
};

TEST_F(ControlsTest, ComboBoxItemsDataAndSelection)
{
    CComboBox box;
    ASSERT_TRUE(box.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), parent, 11));
    box.AddString("自动");
    box.AddString("电信一区");
    // Goes between the two items, so the last one moves from index 1 to 2. The style doesn't sort,
    // so positions stay as inserted.
    box.InsertString(1, "网通");
    EXPECT_EQ(3, box.GetCount());
    EXPECT_EQ(CString("网通"), box.GetLBText(1));
    // An index past the end gives an empty string, not an error.
    EXPECT_EQ(CString(""), box.GetLBText(7));
    EXPECT_EQ(2, box.FindStringExact(-1, "电信一区"));
    // The start of an item's text is not a match; the whole text has to be equal.
    EXPECT_EQ(CB_ERR, box.FindStringExact(-1, "电信"));
    box.SetItemData(2, 77);
    EXPECT_EQ(77u, box.GetItemData(2));
    EXPECT_EQ(CB_ERR, box.GetCurSel());
    box.SetCurSel(2);
    EXPECT_EQ(2, box.GetCurSel());
    // Removing an item above the selected one moves the selection from 2 to 1, so it stays on the
    // same item.
    box.DeleteString(0);
    EXPECT_EQ(1, box.GetCurSel());
    box.ResetContent();
    EXPECT_EQ(0, box.GetCount());
}

TEST_F(ControlsTest, TreeItemsCarryTheirData)
{
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD, CRect(0, 0, 100, 200), parent, 12));
    // The second argument is the item's data value, which the calls below read back.
    HTREEITEM first = tree.InsertItem("欢乐豆赠送", 1, TVI_ROOT, TVI_LAST);
    HTREEITEM second = tree.InsertItem("赠送日志", 5, TVI_ROOT, TVI_LAST);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first, tree.GetRootItem());
    EXPECT_EQ(second, tree.GetNextSiblingItem(first));
    EXPECT_EQ(5u, tree.GetItemData(second));
    EXPECT_TRUE(tree.SetItemData(second, 6));
    EXPECT_EQ(6u, tree.GetItemData(second));
    EXPECT_EQ(CString("赠送日志"), tree.GetItemText(second));
    EXPECT_TRUE(tree.SelectItem(second));
    EXPECT_EQ(second, tree.GetSelectedItem());
    EXPECT_EQ(2, tree.GetCount());
    tree.DeleteAllItems();
    EXPECT_EQ(0, tree.GetCount());
}

TEST_F(ControlsTest, ProgressEditStaticAndButton)
{
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD, CRect(0, 0, 100, 10), parent, 13));
    // The range goes first, since a position outside it would be clamped.
    progress.SetRange(0, 100);
    progress.SetPos(40);
    int low = -1, high = -1;
    progress.GetRange(low, high);
    EXPECT_EQ(0, low);
    EXPECT_EQ(100, high);
    EXPECT_EQ(40, progress.GetPos());

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | ES_AUTOHSCROLL, CRect(0, 20, 100, 40), parent, 14));
    edit.SetLimitText(16);
    EXPECT_EQ(16, edit.GetLimitText());
    edit.SetWindowText("密码");
    // Selects the whole text, so ReplaceSel replaces it; with no selection it would insert.
    edit.SetSel(0, -1);
    edit.ReplaceSel("口令");
    EXPECT_EQ(CString("口令"), edit.GetWindowText());

    CButton check;
    ASSERT_TRUE(
        check.Create("记住密码", WS_CHILD | BS_AUTOCHECKBOX, CRect(0, 50, 100, 70), parent, 15));
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(BST_CHECKED, check.GetCheck());

    CStatic label;
    ASSERT_TRUE(label.Create("服务器：", WS_CHILD, CRect(0, 80, 100, 90), parent));
    EXPECT_EQ(CString("服务器："), label.GetWindowText());
}

TEST_F(ControlsTest, ToolTipKeepsTheTextOfEachTool)
{
    CButton clear;
    ASSERT_TRUE(clear.Create("清除记录", WS_CHILD, CRect(0, 0, 60, 20), parent, 16));
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(parent));
    tips.Activate(false);
    tips.SetMaxTipWidth(400);
    // A tool is known by its window handle, and the same handle finds its text for reading and
    // updating.
    EXPECT_TRUE(tips.AddTool(clear.m_hWnd, "将保存在本地的登录信息清楚"));
    tips.Activate(true);
    EXPECT_EQ(1, tips.GetToolCount());
    EXPECT_EQ(CString("将保存在本地的登录信息清楚"), tips.GetText(clear.m_hWnd));
    tips.UpdateTipText(clear.m_hWnd, "新提示");
    EXPECT_EQ(CString("新提示"), tips.GetText(clear.m_hWnd));
    tips.DestroyWindow();
}

}  // namespace
