// The owner-drawn tree in a real window, driven by window messages: clicks,
// keys, scrolling, deletion, sorting and the notifications its owner gets.
#include "tests/shell/controls/owner_tree_fixture.h"
#include "tests/support/wait.h"

#include <malloc.h>

#include <cstring>
#include <string>

namespace {

using OwnerTree = OwnerTreeFixture;

TEST_F(OwnerTree, RowsAreLaidOutWithTheirHeightsIndentsAndTextPlaces)
{
    OWNER_TREE_NODE* group = AddGroup("好友");
    OWNER_TREE_NODE* big = AddFriend(group, "张三");
    m_tree.SetItemSecondText(big, "签名");
    OWNER_TREE_NODE* small = AddFriend(group, "李四", FALSE);
    OWNER_TREE_NODE* noSecond = AddFriend(group, "王五");
    // The friends get their places once the group is open, so the rectangles are read after this.
    m_tree.Expand(group, COwnerTreeCtrl::kExpand);
    const int width = m_tree.GetClientRect().right;

    EXPECT_EQ(group->depth, 1u);
    EXPECT_EQ(big->depth, 2u);
    // Each top is the sum of the heights above it: 28, then 28 + 40 = 68, then 68 + 28 = 96. A
    // friend's picture starts 10 further right than its group's.
    struct {
        const OWNER_TREE_NODE* item;
        int top, height, imageX, icon;
    } rows[] = {
        {group, 0, 28, 2, 20},
        {big, 28, 40, 12, 32},
        {small, 68, 28, 12, 20},
        {noSecond, 96, 40, 12, 32},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.item->text);
        EXPECT_EQ(r.item->itemRect.left, 1);
        EXPECT_EQ(r.item->itemRect.right, width);
        EXPECT_EQ(r.item->itemRect.top, r.top);
        EXPECT_EQ(r.item->itemRect.bottom, r.top + r.height);
        EXPECT_EQ(static_cast<int>(r.item->height), r.height);
        EXPECT_EQ(r.item->imageX, r.imageX);
        // The text starts 4 pixels after the icon: 2 + 20 + 4 = 26 for the group and 12 + 32 + 4 =
        // 48 for a large friend. The icon's room is kept even though no image list is set.
        EXPECT_EQ(r.item->textRect.left, r.imageX + r.icon + 4);
        // The text height depends on the font, so it is measured and not fixed. A small row
        // centres its text: 12 pixels of text would start 8 below the row's top. A large row
        // starts it 4 below, which leaves room for the second line.
        const int textHeight = r.item->textRect.bottom - r.item->textRect.top;
        EXPECT_GT(textHeight, 0);
        if (r.item->large)
            EXPECT_EQ(r.item->textRect.top, r.top + 4);
        else
            EXPECT_EQ(r.item->textRect.top, r.top + (28 - textHeight) / 2);
    }
    EXPECT_EQ(big->secondRect.top, big->textRect.bottom + 1);
    EXPECT_EQ(big->secondRect.left, big->textRect.left);
    // Without a second text the row keeps its 40 pixels but has no place for a second line.
    EXPECT_TRUE(IsRectEmpty(&noSecond->secondRect));
    // The icon size comes from the measuring list (none given here).
    EXPECT_EQ(big->iconWidth, 0u);

    // The display chain follows the rows.
    EXPECT_EQ(group->nextVisible, big);
    EXPECT_EQ(big->nextVisible, small);
    EXPECT_EQ(noSecond->prevVisible, small);
    EXPECT_EQ(noSecond->nextVisible, nullptr);

    EXPECT_TRUE(m_tree.SetItemLarge(small, TRUE));
    // Asking for the size a row already has changes nothing and is answered with FALSE.
    EXPECT_FALSE(m_tree.SetItemLarge(small, TRUE));
    EXPECT_EQ(small->height, 40u);
}

TEST_F(OwnerTree, HitTestTakesTheLeftEdgeAndNotTheRightOrBottom)
{
    OWNER_TREE_NODE* a = AddGroup("a");
    OWNER_TREE_NODE* b = AddGroup("b");
    const int right = a->itemRect.right;
    // Row a covers y 0 to 27 and row b 28 to 55, so y 28 already belongs to b and y 56 to nobody.
    // Across, x 1 is the first column that hits and right - 1 the last.
    struct {
        POINT p;
        const OWNER_TREE_NODE* hit;
    } cases[] = {
        {{1, 0}, a},  {{0, 0}, nullptr}, {{right - 1, 27}, a}, {{right, 5}, nullptr},
        {{5, 28}, b}, {{5, 55}, b},      {{5, 56}, nullptr},   {{5, -1}, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_tree.HitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
}

TEST_F(OwnerTree, ClickOnTheGroupTogglesItAndSelectsIt)
{
    OWNER_TREE_NODE* group = AddGroup("好友");
    OWNER_TREE_NODE* first = AddFriend(group, "甲");
    AddFriend(group, "乙");
    AddFriend(group, "丙");
    m_tree.Expand(group, COwnerTreeCtrl::kExpand);
    ASSERT_TRUE(group->state & OTS_EXPANDED);
    // nMax is the height of the open rows in pixels: 28 + 3 * 40 = 148 here, and 28 once the group
    // is closed.
    EXPECT_EQ(Scroll().nMax, 28 + 3 * 40);

    Click(group);
    EXPECT_FALSE(group->state & OTS_EXPANDED);
    EXPECT_EQ(m_tree.GetSelectedItem(), group);
    EXPECT_TRUE(group->state & OTS_SELECTED);
    EXPECT_EQ(first->visible, 0u);
    EXPECT_EQ(m_tree.HitTest(POINT{10, 40}), nullptr);  // where the first friend was
    EXPECT_EQ(Scroll().nMax, 28);
    // The click is told after the toggle, then the selection changes.
    ASSERT_EQ(m_notices.size(), 2u);
    EXPECT_EQ(m_notices[0].code, OTN_CLICK);
    EXPECT_EQ(m_notices[0].param, reinterpret_cast<UINT_PTR>(group));
    EXPECT_EQ(m_notices[1].code, OTN_SELCHANGING);

    Click(group);
    EXPECT_TRUE(group->state & OTS_EXPANDED);
    EXPECT_EQ(first->visible, 1u);
    EXPECT_EQ(m_tree.HitTest(POINT{10, 40}), first);
    EXPECT_EQ(Scroll().nMax, 28 + 3 * 40);
    // Selecting the selected item again tells nothing.
    EXPECT_EQ(Codes(), (std::vector<UINT>{OTN_CLICK, OTN_SELCHANGING, OTN_CLICK}));

    // A friend row: no toggle, it is selected, the group loses the selection.
    Click(first);
    EXPECT_EQ(m_tree.GetSelectedItem(), first);
    EXPECT_FALSE(group->state & OTS_SELECTED);
    EXPECT_TRUE(group->state & OTS_EXPANDED);

    // A right click selects first, then tells.
    m_notices.clear();
    // The rows stay put when the selection moves, so the second friend can be aimed at through its
    // rectangle.
    OWNER_TREE_NODE* second = first->nextSibling;
    m_tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, second->itemRect.top + 5));
    EXPECT_EQ(m_tree.GetSelectedItem(), second);
    EXPECT_EQ(Codes(), (std::vector<UINT>{OTN_SELCHANGING, OTN_RCLICK}));
}

TEST_F(OwnerTree, DeletingTheLastFriendWhileScrolledToTheEndScrollsBack)
{
    OWNER_TREE_NODE* group = AddGroup("好友");
    OWNER_TREE_NODE* last = nullptr;
    for (int i = 0; i < 8; ++i)
        last = AddFriend(group, ("friend" + std::to_string(i)).c_str());
    m_tree.Expand(group, COwnerTreeCtrl::kExpand);
    const int bottom = ClientBottom();
    // Eight large friends make 348 pixels of rows, which must exceed the client height or there
    // would be nothing to scroll.
    ASSERT_GT(28 + 8 * 40, bottom);

    // Line down until the view no longer moves: the content ends at the
    // client bottom, nothing empty below it.
    int previous = -1;
    // The limit of 100 ends the loop even if the position never settles.
    for (int i = 0; i < 100 && Scroll().nPos != previous; ++i) {
        previous = Scroll().nPos;
        m_tree.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    }
    EXPECT_EQ(last->itemRect.bottom, bottom);
    // The largest position is the content height less the client height. With a client 150 high
    // that is 348 - 150 = 198, and 158 after one friend of 40 is deleted.
    EXPECT_EQ(Scroll().nPos, 28 + 8 * 40 - bottom);

    // Fetched before the deletion, as last must not be read afterwards.
    OWNER_TREE_NODE* before = last->prevSibling;
    m_tree.DeleteItem(last);
    EXPECT_EQ(before->itemRect.bottom, bottom);
    EXPECT_EQ(before->nextVisible, nullptr);
    EXPECT_EQ(Scroll().nPos, 28 + 7 * 40 - bottom);
    EXPECT_EQ(Scroll().nMax, 28 + 7 * 40);
    ASSERT_FALSE(m_notices.empty());
    EXPECT_EQ(m_notices.back().code, OTN_DELETED);
    // The deleted item's address is compared as a number; nothing is read through it.
    EXPECT_EQ(m_notices.back().param, reinterpret_cast<UINT_PTR>(last));

    // Once everything fits, the view goes back to the top.
    while (group->firstChild && group->firstChild != before)
        m_tree.DeleteItem(group->firstChild);
    EXPECT_EQ(group->itemRect.top, 0);
    EXPECT_EQ(Scroll().nPos, 0);
    m_tree.DeleteItem(before);
    EXPECT_FALSE(group->state & OTS_EXPANDED);  // a parent left without children
}

TEST_F(OwnerTree, WheelAndScrollBarStopAtTheirLimits)
{
    OWNER_TREE_NODE* group = AddGroup("好友");
    for (int i = 0; i < 6; ++i)
        AddFriend(group, "x");
    m_tree.Expand(group, COwnerTreeCtrl::kExpand);
    // The view is at the top already, so a notch up has nowhere to go.
    m_tree.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(Scroll().nPos, 0);
    m_tree.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    // One notch moves 20 pixels. The rows are 28 + 6 * 40 = 268 high, so this is well short of the
    // lower limit.
    EXPECT_EQ(Scroll().nPos, 20);
    EXPECT_EQ(group->itemRect.top, -20);
    // A page is more than the 20 pixels left above, so the position has to stop at 0 and not go
    // negative.
    m_tree.SendMessage(WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(Scroll().nPos, 0);
    m_tree.SendMessage(WM_VSCROLL, SB_TOP, 0);  // not one of the handled requests
    EXPECT_EQ(Scroll().nPos, 0);
}

TEST_F(OwnerTree, UpAndDownWalkTheRowsSkippingCollapsedChildren)
{
    OWNER_TREE_NODE* closed = AddGroup("closed");
    AddFriend(closed, "hidden1");
    AddFriend(closed, "hidden2");
    OWNER_TREE_NODE* open = AddGroup("open");
    OWNER_TREE_NODE* shown = AddFriend(open, "shown");
    m_tree.Expand(open, COwnerTreeCtrl::kExpand);
    ASSERT_FALSE(closed->state & OTS_EXPANDED);

    m_tree.SelectItem(closed);
    Key(VK_DOWN);
    EXPECT_EQ(m_tree.GetSelectedItem(), open);
    Key(VK_DOWN);
    EXPECT_EQ(m_tree.GetSelectedItem(), shown);
    // Shown is the last row, so another step down keeps the selection where it is.
    Key(VK_DOWN);
    EXPECT_EQ(m_tree.GetSelectedItem(), shown);
    Key(VK_UP);
    EXPECT_EQ(m_tree.GetSelectedItem(), open);
    Key(VK_UP);
    EXPECT_EQ(m_tree.GetSelectedItem(), closed);

    // Right opens, left closes, left again on a child goes to its group.
    Key(VK_RIGHT);
    EXPECT_TRUE(closed->state & OTS_EXPANDED);
    Key(VK_DOWN);
    EXPECT_STREQ(m_tree.GetSelectedItem()->text, "hidden1");
    Key(VK_LEFT);
    EXPECT_EQ(m_tree.GetSelectedItem(), closed);
    Key(VK_LEFT);
    EXPECT_FALSE(closed->state & OTS_EXPANDED);
    Key(VK_LEFT);  // a top-level item has no parent to go to
    EXPECT_EQ(m_tree.GetSelectedItem(), closed);
}

TEST_F(OwnerTree, LettersAreSentAndTheDeleteKeyIsPosted)
{
    AddGroup("g");
    // A letter's notice is sent and not posted, so it is already recorded when Key returns.
    Key('K');
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].code, OTN_KEY);
    EXPECT_EQ(m_notices[0].param, static_cast<UINT_PTR>('K'));
    Key('5');  // not a letter
    EXPECT_EQ(m_notices.size(), 1u);

    Key(VK_DELETE);
    EXPECT_EQ(m_notices.size(), 1u);  // not yet: it waits in the queue
    EXPECT_TRUE(testsupport::PumpUntil([&] { return m_notices.size() == 2; }));
    EXPECT_EQ(m_notices[1].code, OTN_KEY);
    EXPECT_EQ(m_notices[1].param, static_cast<UINT_PTR>(VK_DELETE));
}

// Blocks of the C library's heap in use.
size_t UsedHeapBlocks()
{
    // A zeroed record makes _heapwalk start at the first block. Each call then moves on from where
    // the record stands, so the same one is used for the whole loop.
    _HEAPINFO info = {};
    size_t used = 0;
    // The walk also stops at an error, not just at the heap's end, so the count holds only for a
    // heap that can be walked; the caller probes that first.
    while (_heapwalk(&info) == _HEAPOK)
        if (info._useflag == _USEDENTRY)
            ++used;
    return used;
}

TEST_F(OwnerTree, TheDeleteKeysRecordIsFreedWhenItCannotBePosted)
{
    // The tree moves to another window and its owner goes: posting fails.
    CTestWindow other;
    // Destroying a window destroys its children, so the tree has to be moved away before its owner
    // goes.
    SetParent(m_tree.GetSafeHwnd(), other.Get());
    m_owner.Destroy();
    ASSERT_TRUE(m_tree.IsWindow());
    _HEAPINFO probe = {};
    if (_heapwalk(&probe) != _HEAPOK)
        GTEST_SKIP() << "the C library cannot walk its heap here";

    Key(VK_DELETE);  // the first may allocate what the library keeps
    const size_t before = UsedHeapBlocks();
    for (int i = 0; i < 200; ++i)
        Key(VK_DELETE);
    const size_t after = UsedHeapBlocks();
    // A record lost per failed post would add at least 200 blocks. The bound is loose so that a
    // few unrelated blocks do not matter.
    EXPECT_LT(after, before + 200) << "one record kept per failed post";
    // Done here because the tree's new parent is a local and goes at the end of this test, before
    // TearDown runs.
    m_tree.DestroyWindow();
}

int CompareFirstByte(const char* a, const char* b, const OWNER_TREE_SORT*)
{
    // Only the first byte counts, so b1, b2 and b3 are equal and their order shows whether the
    // sort is stable. The casts put bytes above 127 after ASCII where char is signed.
    return static_cast<unsigned char>(a[0]) - static_cast<unsigned char>(b[0]);
}

std::string ChildTexts(const COwnerTreeCtrl& tree, OWNER_TREE_NODE* parent)
{
    // Besides joining the texts, the walk checks each back link and finally the parent's
    // lastChild, so a sort that broke the list is caught even when the texts look right. The
    // parent has to be a real node, since its lastChild is read.
    std::string out;
    const OWNER_TREE_NODE* previous = nullptr;
    for (OWNER_TREE_NODE* c = tree.GetChildItem(parent); c; c = tree.GetNextSibling(c)) {
        EXPECT_EQ(c->prevSibling, previous);
        if (!out.empty())
            out += ' ';
        out += c->text;
        previous = c;
    }
    EXPECT_EQ(parent->lastChild, previous);
    return out;
}

TEST_F(OwnerTree, SortIsStableBothWaysAndKeepsEveryChild)
{
    OWNER_TREE_NODE* group = AddGroup("g");
    for (const char* t : {"b1", "a1", "c1", "b2", "a2", "b3", "c2", "a3"})
        AddFriend(group, t);
    m_tree.Expand(group, COwnerTreeCtrl::kExpand);

    OWNER_TREE_SORT up = {group, 1, TRUE, m_owner.Get()};
    m_tree.SortChildren(CompareFirstByte, &up);
    EXPECT_EQ(ChildTexts(m_tree, group), "a1 a2 a3 b1 b2 b3 c1 c2");
    OWNER_TREE_SORT down = {group, 1, FALSE, m_owner.Get()};
    m_tree.SortChildren(CompareFirstByte, &down);
    // Equal items keep their order downwards too. Merely reversing the ascending list would give
    // c2 c1 b3 b2 b1 instead.
    EXPECT_EQ(ChildTexts(m_tree, group), "c1 c2 b1 b2 b3 a1 a2 a3");
    // The rows follow the new order.
    EXPECT_STREQ(group->nextVisible->text, "c1");
    // The group's own top is added because rectangles move with scrolling: the content ends 348
    // pixels below it wherever the view stands.
    EXPECT_EQ(group->lastChild->itemRect.bottom, 28 + 8 * 40 + group->itemRect.top);

    // OTI_ROOT as the parent sorts the top level, where the group added last has to come first.
    OWNER_TREE_SORT top = {OTI_ROOT, 1, TRUE, m_owner.Get()};
    AddGroup("a");
    m_tree.SortChildren(CompareFirstByte, &top);
    EXPECT_STREQ(m_tree.GetRootItem()->text, "a");
}

TEST_F(OwnerTree, ItemsFreedOneByOneEachTold)
{
    OWNER_TREE_NODE* group = AddGroup("g");
    OWNER_TREE_NODE* child = AddFriend(group, "c");
    AddFriend(child, "grandchild");
    AddGroup("h");
    m_tree.DeleteItem(group);  // children first
    ASSERT_EQ(Codes(), (std::vector<UINT>{OTN_DELETED, OTN_DELETED, OTN_DELETED}));
    // The grandchild goes first, then its parent, then the group, so no item outlives its parent
    // in the notices.
    EXPECT_EQ(m_notices[1].param, reinterpret_cast<UINT_PTR>(child));
    EXPECT_EQ(m_notices[2].param, reinterpret_cast<UINT_PTR>(group));
    EXPECT_STREQ(m_tree.GetRootItem()->text, "h");

    m_notices.clear();
    // Only h is left, so destroying the window tells of one deletion. TearDown destroys the tree
    // again, which has to be harmless.
    m_tree.DestroyWindow();
    EXPECT_EQ(Codes(), (std::vector<UINT>{OTN_DELETED}));
}

}  // namespace
