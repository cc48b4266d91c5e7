/*
 * Exercises a paint context that draws into an off-screen bitmap the size of a window's client
 * area. Each fixture test builds the context over a fresh, hidden 100 x 50 popup, then resizes,
 * saves or restores it and checks the buffer's rectangle, its bitmap and single pixels. The last
 * test gives it no window.
 */
#include "shell/buffer_dc.h"

#include "fx/wnd.h"

#include <gtest/gtest.h>

namespace {

CSize BitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    return CSize(info.bmWidth, info.bmHeight);
}

class BufferDCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "", WS_POPUP, CRect(0, 0, 100, 50), nullptr, 0));
    }
    CWnd wnd;
};

TEST_F(BufferDCTest, DrawsIntoABufferOfTheClientArea)
{
    CBufferDC dc(wnd.m_hWnd);
    ASSERT_TRUE(dc.IsBuffered());
    EXPECT_EQ(CRect(0, 0, 100, 50), dc.GetBufferRect());
    EXPECT_EQ(100, BitmapSize(dc.GetBufferBitmap()).cx);
    EXPECT_EQ(dc.m_hDC, dc.m_hAttribDC);
    EXPECT_EQ(OBJ_MEMDC, static_cast<int>(GetObjectType(dc.m_hDC)));
    EXPECT_FALSE(dc.IsBufferReplaced());
}

TEST_F(BufferDCTest, SmallerInOneDimensionKeepsSizeAndContent)
{
    CBufferDC dc(wnd.m_hWnd);
    ASSERT_TRUE(dc.IsBuffered());
    dc.FillSolidRect(CRect(0, 0, 100, 50), RGB(0, 0, 255));
    dc.FillSolidRect(CRect(90, 40, 91, 41), RGB(255, 0, 0));
    // Taller than the 100 x 50 buffer but narrower, 80 against 100. Being smaller in one dimension
    // is enough to leave the buffer and its pixels as they were.
    CRect narrow(0, 0, 80, 200);
    dc.ResizeBuffer(&narrow, DCB_RESET);
    EXPECT_EQ(CRect(0, 0, 100, 50), dc.GetBufferRect());
    CSize size = BitmapSize(dc.GetBufferBitmap());
    EXPECT_EQ(100, size.cx);
    EXPECT_EQ(50, size.cy);
    EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(90, 40));
    EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(10, 10));
}

TEST_F(BufferDCTest, RestoringAStateKeepsTheEnlargedBuffer)
{
    CBufferDC dc(wnd.m_hWnd);
    ASSERT_TRUE(dc.IsBuffered());
    dc.FillSolidRect(CRect(0, 0, 100, 50), RGB(0, 255, 0));
    int saved = dc.SaveDC();
    CRect bigger(0, 0, 200, 120);
    dc.ResizeBuffer(&bigger, DCB_RESET);
    EXPECT_TRUE(dc.IsBufferReplaced());
    EXPECT_EQ(bigger, dc.GetBufferRect());
    EXPECT_TRUE(dc.RestoreDC(saved));
    // A saved GDI state includes the bitmap selected at the time, so a plain restore would select
    // the old 100 x 50 one again. The enlarged buffer must still be selected.
    EXPECT_EQ(dc.GetBufferBitmap(), GetCurrentObject(dc.m_hDC, OBJ_BITMAP));
    dc.FillSolidRect(CRect(150, 100, 151, 101), RGB(255, 0, 0));
    EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(150, 100));
    EXPECT_EQ(RGB(0, 255, 0), dc.GetPixel(5, 5));
}

TEST(BufferDC, WithoutAWindowItIsAPlainPaintContext)
{
    CBufferDC dc(nullptr);
    EXPECT_FALSE(dc.IsBuffered());
    EXPECT_EQ(nullptr, dc.m_hDC);
}

}  // namespace
