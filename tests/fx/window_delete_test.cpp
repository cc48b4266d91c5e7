// A window object deleted by its parent while one of its own handlers is
// still on the stack: the child sends a notification as its last act, the
// parent deletes the child inside it. Under the quarantine heap any write
// into the freed object on the way back out shows.
#include "fx/wnd.h"
#include "tests/support/quarantine_heap.h"

#include <gtest/gtest.h>

namespace {

const UINT WM_TEST_FINISH = WM_APP + 20;  // to the child: report and end
const UINT WM_TEST_DONE = WM_APP + 21;    // to the parent: lParam the child
const UINT WM_TEST_NESTED = WM_APP + 22;  // to the child: send FINISH to itself

class CReportingChild : public CWnd {
protected:
    LRESULT OnFinish(WPARAM, LPARAM)
    {
        // The last act: nothing of this object is touched afterwards.
        return ::SendMessageA(::GetParent(m_hWnd), WM_TEST_DONE, 0,
                              reinterpret_cast<LPARAM>(this));
    }
    LRESULT OnNested(WPARAM, LPARAM) { return ::SendMessageA(m_hWnd, WM_TEST_FINISH, 0, 0); }

    FX_DECLARE_MESSAGE_MAP()
};

FX_BEGIN_MESSAGE_MAP(CReportingChild, CWnd)
FX_ON_MESSAGE(WM_TEST_FINISH, OnFinish)
FX_ON_MESSAGE(WM_TEST_NESTED, OnNested)
FX_END_MESSAGE_MAP()

class CDeletingParent : public CWnd {
public:
    int deleted = 0;

protected:
    LRESULT OnDone(WPARAM, LPARAM lParam)
    {
        delete reinterpret_cast<CReportingChild*>(lParam);
        ++deleted;
        return 7;
    }

    FX_DECLARE_MESSAGE_MAP()
};

FX_BEGIN_MESSAGE_MAP(CDeletingParent, CWnd)
FX_ON_MESSAGE(WM_TEST_DONE, OnDone)
FX_END_MESSAGE_MAP()

TEST(WindowDelete, AParentMayDeleteAChildInsideTheChildsOwnNotification)
{
    // Directly from the child's handler, and from two nested frames of it.
    for (UINT first : {WM_TEST_FINISH, WM_TEST_NESTED}) {
        SCOPED_TRACE(first);
        CDeletingParent parent;
        ASSERT_TRUE(parent.Create(nullptr, "parent", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
        quarantine::Start();
        auto* child = new CReportingChild;
        ASSERT_TRUE(child->Create(nullptr, "child", WS_CHILD, CRect(0, 0, 10, 10), parent.m_hWnd, 1));
        HWND childWindow = child->m_hWnd;
        EXPECT_EQ(7, ::SendMessageA(childWindow, first, 0, 0));
        EXPECT_EQ(1, parent.deleted);
        EXPECT_FALSE(::IsWindow(childWindow));
        size_t kept = 0;
        EXPECT_TRUE(quarantine::StopAndCheck(&kept)) << "the deleted child was written to";
        EXPECT_GT(kept, 0u);
        parent.DestroyWindow();
    }
}

}  // namespace
