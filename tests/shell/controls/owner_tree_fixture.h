// A hidden owner window with a COwnerTreeCtrl child, the notifications it
// received, and helpers to click and press keys through window messages.
#pragma once

#include "shell/controls/owner_tree_ctrl.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <vector>

// The two fields are copied out of each notification, because the record itself may be gone by the
// time a test looks.
struct TreeNotice {
    UINT code;
    UINT_PTR param;
};

class OwnerTreeFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 150;

    void SetUp() override
    {
        m_owner.OnMessage([this](UINT msg, WPARAM wParam, LPARAM lParam, LRESULT*) {
            // False leaves the message to the window's usual handling.
            if (msg != WM_OWNERTREE_NOTIFY)
                return false;
            auto* n = reinterpret_cast<OWNER_TREE_NOTIFY*>(lParam);
            // Both ids are 1, although the tree is created with 1001.
            EXPECT_EQ(wParam, 1u);
            EXPECT_EQ(n->id, 1u);
            EXPECT_EQ(n->tree, m_tree.GetSafeHwnd());
            m_notices.push_back({n->code, n->param});
            // The fields were copied just above, so the record can go now. Notices that are sent
            // stay with the tree and must not be freed here.
            if (n->code == OTN_KEY && n->param == VK_DELETE)
                free(n);  // the posted record is the owner's
            return true;
        });
        SetWindowPos(m_owner.Get(), nullptr, 0, 0, kWidth + 40, kHeight + 60,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(m_tree.Create(WS_VISIBLE | WS_VSCROLL, RECT{5, 5, 5 + kWidth, 5 + kHeight},
                                  m_owner.Get(), 1001));
    }

    // The tree tells of each item it frees, and the handler stores that in m_notices. Members are
    // destroyed in reverse order, m_notices first, so the tree has to go while the list still
    // exists.
    void TearDown() override { m_tree.DestroyWindow(); }

    // The rows a friend window makes: a small group and large friends.
    OWNER_TREE_NODE* AddGroup(const char* text)
    {
        // FALSE makes the row small, 28 pixels high; a large row has 40.
        return m_tree.InsertItem(text, OTI_ROOT, OTI_LAST, FALSE, 10, 0, 0, 1);
    }
    OWNER_TREE_NODE* AddFriend(OWNER_TREE_NODE* group, const char* text, BOOL large = TRUE)
    {
        // A large friend takes its icon from image list 1 and a small one from list 0.
        return m_tree.InsertItem(text, group, OTI_LAST, large, 10, large ? 1 : 0, 2, 2);
    }

    void Click(const OWNER_TREE_NODE* item)
    {
        const RECT& r = item->itemRect;
        // The point is worked out before the first message, since the press can open or close a
        // group and move the rows. Both messages go to the same place.
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        m_tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        m_tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    void Key(UINT key) { m_tree.SendMessage(WM_KEYDOWN, key, 1); }

    SCROLLINFO Scroll() const
    {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        GetScrollInfo(m_tree.GetSafeHwnd(), SB_VERT, &si);
        return si;
    }
    int ClientBottom() const { return m_tree.GetClientRect().bottom; }

    std::vector<UINT> Codes() const
    {
        // Codes in order of arrival, so a test can compare a whole sequence at once.
        std::vector<UINT> codes;
        for (const TreeNotice& n : m_notices)
            codes.push_back(n.code);
        return codes;
    }

    CTestWindow m_owner;
    COwnerTreeCtrl m_tree;
    std::vector<TreeNotice> m_notices;
};
