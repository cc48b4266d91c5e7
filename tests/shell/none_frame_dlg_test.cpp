/*
 * Runs a CNoneFrameDlg page inside a visible host window and checks how it treats keys, its owner
 * and skin queries. Keys are posted to the page's edit control and pumped through FxPreTranslate,
 * so the page can take them before normal dispatch, and the calls that reach the owner are
 * collected for comparison. The fixture makes a fresh host for every test, and the page must be
 * created before keys or queries are sent.
 */
#include "shell/none_frame_dlg.h"

#include "tests/shell/shell_test_res.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Owner : public COwnerCallback {
public:
    std::vector<int> kinds;
    int OnOwnerCall(int kind, int code, int param) override
    {
        // The page passes nothing but the kind, so the kind is what the tests compare.
        EXPECT_EQ(0, code);
        EXPECT_EQ(0, param);
        kinds.push_back(kind);
        return 0;
    }
};

void PressKey(HWND window, UINT key)
{
    // Through the message loop, as a real key press arrives.
    PostMessageA(window, WM_KEYDOWN, key, 0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A message that FxPreTranslate takes is not dispatched, so the edit control never gets
        // it.
        if (!FxPreTranslate(&msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

class NoneFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
        ASSERT_TRUE(host);
    }
    void TearDown() override { DestroyWindow(host); }
    HWND host = nullptr;
};

TEST_F(NoneFrameTest, EnterTellsTheOwnerAndNeitherKeyClosesThePage)
{
    CNoneFrameDlg page(IDD_TEST_PAGE, host);
    Owner owner;
    page.SetOwner(&owner);
    ASSERT_TRUE(page.Create());
    page.ShowWindow(SW_SHOWNA);
    EXPECT_EQ(&g_skinListeners, page.GetBroadcaster());
    HWND edit = page.GetDlgItem(IDC_TEST_PAGE_EDIT);
    PressKey(edit, VK_RETURN);
    PressKey(edit, VK_ESCAPE);
    // The single entry covers both keys: Enter made one call and Escape made none.
    EXPECT_EQ((std::vector<int>{OC_PAGE_ENTER}), owner.kinds);
    EXPECT_TRUE(page.IsWindow());
    EXPECT_TRUE(page.IsWindowVisible());
    page.DestroyWindow();
    EXPECT_EQ(nullptr, page.GetBroadcaster());
}

TEST_F(NoneFrameTest, EnterWithoutOwnerDoesNothing)
{
    CNoneFrameDlg page(IDD_TEST_PAGE, host);
    ASSERT_TRUE(page.Create());
    page.ShowWindow(SW_SHOWNA);
    PressKey(page.GetDlgItem(IDC_TEST_PAGE_EDIT), VK_RETURN);
    EXPECT_TRUE(page.IsWindowVisible());
}

TEST_F(NoneFrameTest, AnswersItsKeyThroughTheQueryCallback)
{
    CNoneFrameDlg page(IDD_TEST_PAGE, host);
    ASSERT_TRUE(page.Create());
    std::vector<char> buffer(64, '\0');
    SKIN_TEXT text = {buffer.data(), 64};
    EXPECT_EQ(1, SkinQueryCallback(&g_skinListeners, SKIN_QUERY_NAME, page.m_hWnd, &text));
    EXPECT_STREQ("noneframedlg", buffer.data());
    // Not its own window, and not a kind it answers: nobody claims them.
    buffer[0] = '\0';
    // The call returns 1 even when nobody answers, so only the cleared buffer shows that the query
    // went unclaimed.
    EXPECT_EQ(1, SkinQueryCallback(&g_skinListeners, SKIN_QUERY_NAME, host, &text));
    EXPECT_STREQ("", buffer.data());
    EXPECT_EQ(1, SkinQueryCallback(&g_skinListeners, SKIN_QUERY_RELAYOUT, page.m_hWnd, &text));
}

}  // namespace
