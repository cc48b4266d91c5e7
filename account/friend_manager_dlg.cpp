/*
 * Runs the friend window: a tree with one group and a row for each friend, two buttons above it
 * and a details panel beside it. Item data holds the address of a heap FRIEND_INFO, which the
 * tree's delete notification frees. Adding and removing go to the platform first through
 * CSetFriendsDlg, then to the tree, then to the open rooms through the main frame. A change of
 * selection fills the details panel and a click shows it. The skin text supplies the colours,
 * border pens and button pictures.
 */
#include "account/friend_manager_dlg.h"

#include "account/add_friend_dlg.h"
#include "account/pinyin.h"
#include "account/set_friends_dlg.h"
#include "account/skin_answer.h"
#include "core/lobby/lobby_api.h"
#include "core/platform/lobby_events.h"
#include "core/room/room_api.h"
#include "core/room/room_store.h"
#include "res/account_res.h"
#include "shell/controls/skin_images.h"
#include "shell/lobby_message.h"
#include "shell/op_dlg.h"
#include "shell/player_pictures.h"
#include "shell/skin_engine.h"
#include "shell/window_messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kGroupName[] = "好友";
const UINT kGroupIndent = 10;
const int kAddButtonWidth = 63;
const int kSortButtonWidth = 35;

BOOL TrackMenu(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    return ::TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

// One variable for the whole program, so a tracker set through SetMenuTracker serves every friend
// window.
CFriendManagerDlg::MenuTracker g_menuTracker = &TrackMenu;

// Reads no more than fromSize bytes, so the source needs no terminator, and always ends the copy
// with a zero. A full 64-byte source gives 63 characters in a 64-byte target and all 64 in a
// 65-byte one.
template <size_t N>
void CopyField(char (&to)[N], const char* from, size_t fromSize)
{
    const size_t length = strnlen(from, fromSize < N ? fromSize : N - 1);
    memcpy(to, from, length);
    to[length] = '\0';
}

// Compares the names only; the direction held in the sort record is not applied here.
int CompareNames(const char* a, const char* b, const OWNER_TREE_SORT*)
{
    return ComparePinyin(a, b);
}

// "RRGGBB"; an empty value is black.
COLORREF SkinColour(const std::string& value)
{
    COLORREF colour = 0;
    if (!value.empty())
        ParseSkinColour(value, colour);
    return colour;
}

// Makes a new font at each call, so the two buttons do not share a handle. The positive height
// sets the height of the character cell, not of the character alone.
HFONT MakeButtonFont()
{
    LOGFONTA font = {};
    font.lfHeight = 12;
    font.lfCharSet = GB2312_CHARSET;
    lstrcpynA(font.lfFaceName, "宋体", LF_FACESIZE);
    return ::CreateFontIndirectA(&font);
}

// A name matches a letter key by its first byte, or by the pinyin initial
// of its first double-byte character.
bool NameMatches(const char* name, char key)
{
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (first == 0)
        return false;
    if (first < 0x80) {
        const bool alnum = (first >= '0' && first <= '9') || (first >= 'a' && first <= 'z') ||
            (first >= 'A' && first <= 'Z');
        // Setting bit 0x20 turns a capital into a small letter and leaves a digit alone: 'A'
        // (0x41) becomes 'a' (0x61), '5' (0x35) stays. The key must therefore come in lower case,
        // as JumpToInitial passes it.
        return alnum && (first | 0x20) == static_cast<unsigned char>(key);
    }
    // A lead byte with nothing after it is not a whole character and has no initial.
    if (!name[1])
        return false;
    char character[3] = {name[0], name[1], '\0'};
    char initial = 0;
    return GetPinyinInitial(character, &initial) == 1 && initial == key;
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CFriendManagerDlg, CDialog)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_MOVE(OnMove)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_WM_NCPAINT(OnNcPaint)
FX_ON_WM_LBUTTONDOWN(OnLButtonDown)
FX_ON_WM_LBUTTONUP(OnLButtonUp)
FX_ON_WM_MOUSEMOVE(OnMouseMove)
FX_ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
FX_ON_MESSAGE(WM_OWNERTREE_NOTIFY, OnTreeNotify)
FX_ON_MESSAGE(WM_FRIEND_ADD, OnFriendAddMessage)
FX_ON_MESSAGE(WM_FRIEND_REMOVE, OnFriendRemoveMessage)
FX_ON_MESSAGE(WM_LOBBY_EVENT, OnLobbyEventMessage)
FX_ON_COMMAND(ID_ADD, OnAdd)
FX_ON_COMMAND(ID_MENU_ADD, OnAdd)
FX_ON_COMMAND(ID_SORT, OnSort)
FX_ON_COMMAND(ID_MENU_DELETE, OnMenuDelete)
FX_ON_COMMAND(ID_MENU_LARGE, OnMenuLarge)
FX_ON_COMMAND(ID_MENU_SMALL, OnMenuSmall)
FX_END_MESSAGE_MAP()

CFriendManagerDlg::CFriendManagerDlg() : CDialog(IDD_FRIEND_MANAGER, nullptr)
{
    LoadPinyinTable();
    // Starting colours; ApplySkinAttributes replaces the pens when the skin names border colours.
    m_outerPen = ::CreatePen(PS_SOLID, 1, RGB(0x3E, 0xB2, 0xE2));
    m_innerPen = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    m_addButton.SetFont(MakeButtonFont());
    m_sortButton.SetFont(MakeButtonFont());
}

CFriendManagerDlg::~CFriendManagerDlg()
{
    // Destroyed here, while the members are still alive, because OnDestroy works with the tree,
    // the panel and the buttons.
    if (IsWindow())
        DestroyWindow();
    if (m_outerPen)
        ::DeleteObject(m_outerPen);
    if (m_innerPen)
        ::DeleteObject(m_innerPen);
}

// Null brings back the system menu. The former tracker is returned so that the caller can restore
// it.
CFriendManagerDlg::MenuTracker CFriendManagerDlg::SetMenuTracker(MenuTracker tracker)
{
    MenuTracker previous = g_menuTracker;
    g_menuTracker = tracker ? tracker : &TrackMenu;
    return previous;
}

// ---- Window ----

int CFriendManagerDlg::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    // The panel has no parent, so it does not go away with this window; OnDestroy has to destroy
    // it.
    m_info.Create(IDD_FRIEND_INFO, nullptr);
    CRect client = GetClientRect();
    client.DeflateRect(5, 5);
    // The tree is made here because WM_CREATE comes before OnInitDialog, which already inserts the
    // group. Returning -1 gives up the window.
    if (!m_tree.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, client, m_hWnd, IDC_FRIEND_TREE))
        return -1;
    return 0;
}

BOOL CFriendManagerDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow(FriendMainWindow());
    // Small icons in the first list, large ones in the second. Icons are added to both in the same
    // order, so that one index serves both sizes.
    m_images[0] = ImageList_Create(20, 20, ILC_COLOR32 | ILC_MASK, 20, 25);
    m_images[1] = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 20, 25);
    // These two icons come first, at index 0 and 1, which the group row uses below. The friends'
    // heads follow them.
    for (UINT id : {IDI_FRIEND_GROUP_OPEN, IDI_FRIEND_GROUP_CLOSED}) {
        HICON icon = static_cast<HICON>(::LoadImageA(GetResourceModule(), MAKEINTRESOURCEA(id),
                                                     IMAGE_ICON, 16, 16, 0));
        for (HIMAGELIST list : m_images)
            ImageList_AddIcon(list, icon);
        if (icon)
            ::DestroyIcon(icon);
    }
    m_tree.SetImageLists(m_images, 2);
    OWNER_TREE_NODE* group =
        m_tree.InsertItem(kGroupName, OTI_ROOT, OTI_LAST, FALSE, kGroupIndent, 0, 0, 1);
    if (group) {
        // The group has a record like a friend's, since the other methods recognise a row by its
        // record's kind. OnTreeNotify frees it when the row is deleted. The address is stored as a
        // 32-bit value and must fit in it.
        auto* record = new FRIEND_INFO{};
        record->kind = FRIEND_KIND_GROUP;
        lstrcpynA(record->name, kGroupName, sizeof record->name);
        m_tree.SetItemData(group, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record)));
        m_tree.Expand(group, COwnerTreeCtrl::kExpand);
    }
    LayOut();
    return TRUE;
}

void CFriendManagerDlg::OnDestroy()
{
    if (m_info.IsWindow())
        m_info.DestroyWindow();
    // The tree goes before the image lists it uses, and while this window can still receive its
    // notifications.
    if (m_tree.IsWindow())
        m_tree.DestroyWindow();
    m_addButton.Destroy();
    m_sortButton.Destroy();
    if (m_marisol)
        ::FreeLibrary(m_marisol);
    m_marisol = nullptr;
    // Lets AddFriendItem load the library again if the window is created a second time.
    m_marisolTried = false;
    for (HIMAGELIST& list : m_images) {
        if (list)
            ImageList_Destroy(list);
        list = nullptr;
    }
    CSkinChangeListener::Detach();
    Default();
}

void CFriendManagerDlg::OnCancel()
{
    // Closing only hides the window, so the friends stay loaded and the add and remove messages
    // still find the tree.
    HideInfoPanel();
    ShowWindow(SW_HIDE);
}

void CFriendManagerDlg::OnMove(int, int)
{
    // The panel gets its place only when it is shown and does not follow the window, so a move
    // hides it.
    HideInfoPanel();
    Default();
}

void CFriendManagerDlg::OnSize(UINT, int, int)
{
    LayOut();
}

void CFriendManagerDlg::LayOut()
{
    // A size message can arrive before OnCreate has made the tree.
    if (!m_tree.IsWindow())
        return;
    CRect client = GetClientRect();
    CRect tree = client;
    tree.DeflateRect(2, 2);
    // The strip above the tree holds the buttons. In a client area 200 wide the add button covers
    // 101 to 163 and the sort button starts at 165, which leaves one pixel between them.
    tree.top = 26;
    m_tree.MoveWindow(tree);
    m_sortButton.MoveTo(client.right - 35, 0);
    m_addButton.MoveTo(client.right - 99, 0);
    Invalidate();
}

void CFriendManagerDlg::OnPaint()
{
    // BeginPaint and EndPaint only validate the window. The drawing then uses GetDC, so the
    // buttons and the border are drawn whole, whichever part was invalid.
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
    HDC dc = ::GetDC(m_hWnd);
    for (CSkinBitmapBtn* button : m_buttons)
        button->Paint(dc);
    if (m_border)
        DrawBorder(dc);
    ::ReleaseDC(m_hWnd, dc);
}

void CFriendManagerDlg::DrawBorder(HDC dc)
{
    if (!m_tree.IsWindow())
        return;
    CRect tree = m_tree.GetWindowRect();
    ScreenToClient(&tree);
    HGDIOBJ old = ::SelectObject(dc, m_innerPen);
    // The rectangle grown by 1 takes the inner pen and the one grown by 2 the outer pen. The first
    // corner is repeated at the end to close each frame.
    for (int grow : {1, 2}) {
        CRect r = tree;
        r.InflateRect(grow, grow);
        ::SelectObject(dc, grow == 1 ? m_innerPen : m_outerPen);
        const POINT corners[] = {{r.right, r.top},    {r.left, r.top},  {r.left, r.bottom},
                                 {r.right, r.bottom}, {r.right, r.top}};
        ::Polyline(dc, corners, 5);
    }
    ::SelectObject(dc, old);
}

BOOL CFriendManagerDlg::OnEraseBkgnd(HDC dc)
{
    // The tree paints its own area. Taking it out of the clip region keeps the default erase from
    // wiping it, which would flicker.
    if (m_tree.IsWindow()) {
        CRect tree = m_tree.GetWindowRect();
        ScreenToClient(&tree);
        ::ExcludeClipRect(dc, tree.left, tree.top, tree.right, tree.bottom);
    }
    return static_cast<BOOL>(Default());
}

// Default is not called, so the system draws no caption or border for this message.
void CFriendManagerDlg::OnNcPaint(HRGN)
{
}

void CFriendManagerDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // The buttons are not child windows with their own messages here; this window passes each
    // mouse event to both of them.
    for (CSkinBitmapBtn* button : m_buttons)
        button->OnLButtonDown(flags, point);
    Default();
}

void CFriendManagerDlg::OnLButtonUp(UINT flags, CPoint point)
{
    for (CSkinBitmapBtn* button : m_buttons)
        button->OnLButtonUp(flags, point);
    Default();
}

void CFriendManagerDlg::OnMouseMove(UINT flags, CPoint point)
{
    for (CSkinBitmapBtn* button : m_buttons)
        button->OnMouseMove(flags, point);
    // A leave request holds for one WM_MOUSELEAVE only, so each move asks again. Without it the
    // buttons would not learn that the pointer has left the window.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    Default();
}

LRESULT CFriendManagerDlg::OnMouseLeave(WPARAM, LPARAM)
{
    for (CSkinBitmapBtn* button : m_buttons)
        button->OnMouseLeave();
    return 0;
}

// The window is the notify window of its platform calls: keep waiting.
LRESULT CFriendManagerDlg::OnLobbyEventMessage(WPARAM, LPARAM)
{
    return 1;
}

// ---- Skin ----

BOOL CFriendManagerDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (!window)
        return FALSE;
    if (kind == SKIN_QUERY_NAME) {
        if (window == m_hWnd) {
            *skinIt = TRUE;
            text = "FriendManager.Dlg";
            return TRUE;
        }
        if (window == m_tree.m_hWnd) {
            // Only the tree's scroll bar takes the skin.
            SkinScrollbarsOnly(window);
            *skinIt = TRUE;
            return TRUE;
        }
        *skinIt = FALSE;
        return FALSE;
    }
    // Only the window itself takes attributes; the tree gets its colours from the same text in
    // ApplySkinAttributes.
    if (kind != SKIN_QUERY_ATTRIBUTES || window != m_hWnd)
        return FALSE;
    ApplySkinAttributes(text);
    return TRUE;
}

// Goes through the key and value pairs of the skin text, comparing keys without regard to case and
// passing over unknown ones. Colours and pens are set as they are met, but the button pictures are
// collected first, since a button needs all three.
void CFriendManagerDlg::ApplySkinAttributes(const CString& text)
{
    std::string list = text.str();
    std::string key, value;
    std::string bitmaps[3];
    bool given[3] = {false, false, false};
    while (ParseSkinAttr(list, key, value)) {
        const char* k = key.c_str();
        if (!lstrcmpiA(k, "TreeBkClr")) {
            m_tree.SetBkColour(SkinColour(value));
        } else if (!lstrcmpiA(k, "TreeSelBkClr")) {
            m_tree.SetSelectedFillColour(SkinColour(value));
        } else if (!lstrcmpiA(k, "TreeSelBorderClr")) {
            m_tree.SetSelectedFrameColour(SkinColour(value));
        } else if (!lstrcmpiA(k, "TreeHoverBkClr")) {
            m_tree.SetHoverFillColour(SkinColour(value));
        } else if (!lstrcmpiA(k, "TreeHoverBorderClr")) {
            m_tree.SetHoverFrameColour(SkinColour(value));
        } else if (!lstrcmpiA(k, "OuterBorderClr") || !lstrcmpiA(k, "InnerBorderClr")) {
            // The reference selects the member itself, so the old pen is deleted and the new one
            // stored in its place.
            HPEN& pen = !lstrcmpiA(k, "OuterBorderClr") ? m_outerPen : m_innerPen;
            if (pen)
                ::DeleteObject(pen);
            pen = ::CreatePen(PS_SOLID, 1, SkinColour(value));
        } else if (!lstrcmpiA(k, "TreeHeadBorder")) {
            m_tree.SetHeadBorderBitmap(LoadSkinImage(GetSkinImageSource(), value.c_str()));
        } else {
            for (int i = 0; i < 3; ++i) {
                // Forms btn0, btn1 and btn2 in turn; they are used below as the normal, hover and
                // pressed picture.
                const char name[] = {'b', 't', 'n', static_cast<char>('0' + i), '\0'};
                if (!lstrcmpiA(k, name)) {
                    bitmaps[i] = value;
                    given[i] = true;
                }
            }
        }
    }
    // If one picture is missing, both buttons stay as they were.
    if (given[0] && given[1] && given[2]) {
        void* source = GetSkinImageSource();
        SetUpButton(m_addButton, ID_ADD, "添加好友", kAddButtonWidth,
                    LoadSkinImage(source, bitmaps[0].c_str()),
                    LoadSkinImage(source, bitmaps[1].c_str()),
                    LoadSkinImage(source, bitmaps[2].c_str()));
        // The pictures are loaded again for this button instead of handing it the handles given to
        // the first.
        SetUpButton(m_sortButton, ID_SORT, "排序", kSortButtonWidth,
                    LoadSkinImage(source, bitmaps[0].c_str()),
                    LoadSkinImage(source, bitmaps[1].c_str()),
                    LoadSkinImage(source, bitmaps[2].c_str()));
        // The buttons get their places only now, after they have been created.
        LayOut();
    }
    if (m_tree.IsWindow())
        m_tree.Invalidate(false);
}

void CFriendManagerDlg::SetUpButton(CSkinBitmapBtn& button, UINT id, const char* text, int width,
                                    HBITMAP normal, HBITMAP hover, HBITMAP pressed)
{
    button.SetStretch(CSkinBitmapBtn::MODE_STRETCH3, width, 0, 0, 15, 24, 16, 0, 17, 24, 30, 0, 36,
                      24);
    button.Create(m_hWnd, id, normal, hover, pressed, nullptr, RGB(255, 0, 255),
                  CSkinBitmapBtn::IMAGE_BITMAPS);
    button.SetText(text);
}

// ---- Reading the friend list ----

int CFriendManagerDlg::LoadFriends()
{
    // Once the list is read, further calls do nothing until ClearFriends resets the flag.
    if (m_loaded)
        return 0;
    // Starts as a failure, in case the dialog ends before the operation has given a result.
    int result = -1;
    COPProgressDlg progress(m_hWnd);
    progress.SetOperation(this, OP_READ_FRIENDS, "正在读取好友信息...", &result);
    if (progress.DoModal() == IDOK)
        return 0;
    ShowLobbyMessage(m_hWnd, LOBBY_MESSAGE{"读取好友信息失败。", static_cast<uint32_t>(result),
                                           MB_ICONINFORMATION, kLobbyCaption});
    // 0 would tell the caller that the list was read, so a failed dialog with result 0 returns -1.
    return result ? result : -1;
}

// Carries out the read that LoadFriends gave to the progress dialog; other calls get -1.
int CFriendManagerDlg::OnOwnerCall(int kind, int code, int)
{
    if (kind != OC_RUN_OPERATION || code != OP_READ_FRIENDS)
        return -1;
    return ReadFriendList();
}

int CFriendManagerDlg::ReadFriendList()
{
    PLAYER_LIST list = {};
    const uint32_t result = LC_EnumPlayerList2(1, m_hWnd, &list);
    if (result != 0)
        return static_cast<int>(result);
    // Set as soon as the call succeeds, even for an empty list, so a user without friends does not
    // cause a new read each time.
    m_loaded = TRUE;
    OWNER_TREE_NODE* group = nullptr;
    bool added = false;
    for (uint32_t i = 0; i < list.count; ++i) {
        const PLAYER_LIST_ENTRY& entry = list.entries[i];
        // Entries with another relation get no row.
        if (entry.relation != 1)
            continue;
        FRIEND_INFO info = {};
        info.kind = FRIEND_KIND_FRIEND;
        info.userId = entry.playerId;
        info.shownId = entry.secondId;
        CopyField(info.name, entry.name, sizeof entry.name);
        CopyField(info.signature, entry.text, sizeof entry.text);
        info.listValue = entry.word;
        // The entry's word at "online" is the friend's sex word here.
        info.sex = info.headIcon = entry.online == 1 ? 1 : 0;
        info.profile = entry.picture;
        // The result is 0 only for a new row. A duplicate returns 1 and leaves group unset, so the
        // group is opened only when something was added.
        if (AddFriendItem(info, FRIEND_KIND_GROUP, &group) == 0)
            added = true;
    }
    // The array is released here; the rows keep their own copies of the entries.
    free(list.entries);
    if (added && group)
        m_tree.Expand(group, COwnerTreeCtrl::kExpand);
    // Sorted once at the end, not after each row.
    SortFriends();
    return 0;
}

void CFriendManagerDlg::ClearFriends()
{
    HideInfoPanel();
    OWNER_TREE_NODE* group = GetGroup();
    if (group) {
        // Takes the first child again each time, because a deleted row can no longer lead to its
        // sibling. The group itself stays for the next LoadFriends.
        while (OWNER_TREE_NODE* child = m_tree.GetChildItem(group))
            m_tree.DeleteItem(child);
    }
    m_loaded = FALSE;
}

// Recognises the group by its record's kind, not by its text. Returns null when there is none, and
// the callers then do nothing.
OWNER_TREE_NODE* CFriendManagerDlg::GetGroup() const
{
    for (OWNER_TREE_NODE* item = m_tree.GetRootItem(); item; item = m_tree.GetNextSibling(item)) {
        const FRIEND_INFO* info = InfoOf(item);
        if (info && info->kind == FRIEND_KIND_GROUP)
            return item;
    }
    return nullptr;
}

// Returns 0 for a new row, and 1 when the group is missing, the user is already in it or the tree
// refuses the row. The record is copied, so the caller keeps its own. groupOut is written only on
// success and may be null.
int CFriendManagerDlg::AddFriendItem(const FRIEND_INFO& info, uint32_t groupKind,
                                     OWNER_TREE_NODE** groupOut)
{
    OWNER_TREE_NODE* group = nullptr;
    for (OWNER_TREE_NODE* item = m_tree.GetRootItem(); item && !group;
         item = m_tree.GetNextSibling(item)) {
        const FRIEND_INFO* record = InfoOf(item);
        if (record && record->kind == groupKind)
            group = item;
    }
    if (!group)
        return 1;
    // Only userId decides about a duplicate; two friends may have the same name.
    for (OWNER_TREE_NODE* child = m_tree.GetChildItem(group); child;
         child = m_tree.GetNextSibling(child)) {
        const FRIEND_INFO* record = InfoOf(child);
        if (record && record->userId == info.userId)
            return 1;
    }
    auto* record = new FRIEND_INFO(info);
    if (groupKind >= 2 && groupKind <= 4)
        record->kind = FRIEND_KIND_FRIEND;
    // The flag is set before the attempt, so a library that fails to load is not tried again for
    // each friend.
    if (!m_marisolTried) {
        m_marisolTried = true;
        m_marisol = LoadPlayerPictureLibrary();
    }
    // Without a head icon the item draws no picture rather than another
    // friend's.
    int image = -1;
    if (HICON icon = PlayerHeadIcon(m_marisol, record->headIcon)) {
        // Added to both lists, so that the index fits either size.
        for (HIMAGELIST list : m_images)
            ImageList_AddIcon(list, icon);
        ::DestroyIcon(icon);
        // The icon just added is the last one. After the two group icons the first friend brings
        // the count to 3 and gets index 2.
        image = ImageList_GetImageCount(m_images[1]) - 1;
    }
    // One byte longer than the field, so that a name filling all 64 bytes is not cut.
    char name[sizeof record->name + 1];
    CopyField(name, record->name, sizeof record->name);
    OWNER_TREE_NODE* item = m_tree.InsertItem(name, group, OTI_LAST, m_largeIcons, kGroupIndent,
                                              1, image, image);
    if (!item) {
        // Without a row there will be no delete notification to free the record.
        delete record;
        return 1;
    }
    m_tree.SetItemData(item, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record)));
    if (record->signature[0]) {
        char signature[sizeof record->signature + 1];
        CopyField(signature, record->signature, sizeof record->signature);
        m_tree.SetItemSecondText(item, signature);
    }
    if (groupOut)
        *groupOut = group;
    return 0;
}

void CFriendManagerDlg::SortFriends()
{
    OWNER_TREE_NODE* group = GetGroup();
    if (!group)
        return;
    OWNER_TREE_SORT sort = {group, 1, m_ascending, m_hWnd};
    m_tree.SortChildren(&CompareNames, &sort);
}

void CFriendManagerDlg::OnSort()
{
    // The direction is kept, so friends loaded or added later are sorted the same way.
    m_ascending = !m_ascending;
    SortFriends();
}

void CFriendManagerDlg::SetLargeIcons(BOOL large)
{
    if (large == m_largeIcons)
        return;
    // Kept even when there is no group yet, because AddFriendItem uses it for new rows.
    m_largeIcons = large;
    OWNER_TREE_NODE* group = GetGroup();
    if (!group)
        return;
    for (OWNER_TREE_NODE* child = m_tree.GetChildItem(group); child;
         child = m_tree.GetNextSibling(child))
        m_tree.SetItemLarge(child, large);
    // One layout after all rows have their new size.
    m_tree.Layout();
}

// ---- Adding and removing ----

bool CFriendManagerDlg::AtFriendLimit() const
{
    // With 255 friends one more may be added, with 256 none. Without a frame there is no count,
    // and the limit does not apply.
    CFriendFrame* frame = Frame();
    return frame && frame->GetFriendCount() >= kFriendLimit;
}

// The request counts as finished once the user has been told, so the callers get ADD_DONE although
// nothing was added.
int CFriendManagerDlg::FriendLimitMessage()
{
    ShowLobbyMessage(m_hWnd,
                     LOBBY_MESSAGE{"您的好友人数已达上限。", 0, MB_ICONINFORMATION, kLobbyCaption});
    return ADD_DONE;
}

LRESULT CFriendManagerDlg::OnFriendAddMessage(WPARAM, LPARAM lParam)
{
    // The request is read through the pointer, so the sender has to keep it alive until the
    // message has been handled. Null counts as done.
    const auto* request = reinterpret_cast<const FRIEND_REQUEST*>(lParam);
    return request ? OnFriendAdd(*request) : ADD_DONE;
}

// Adds one friend to the platform, then to the tree, then to the rooms, and stops at the first
// platform failure. Without a room the lookup both adds the friend and returns the details in
// entry. With a room the ID is added first and the details come from the room's session.
int CFriendManagerDlg::OnFriendAdd(const FRIEND_REQUEST& request)
{
    if (AtFriendLimit())
        return FriendLimitMessage();
    if (!request.ids)
        return ADD_FAILED;
    FRIEND_INFO info = {};
    info.kind = FRIEND_KIND_FRIEND;
    if (!request.room) {
        PLAYER_LIST_ENTRY entry = {};
        CSetFriendsDlg runner(Frame());
        runner.SetLookup(FOP_ADD_LOOKUP, request.lookupKind, request.ids, 1, &entry, m_hWnd);
        if (runner.Run() != 0)
            return ADD_FAILED;
        info.userId = entry.playerId;
        info.shownId = entry.secondId;
        CopyField(info.name, entry.name, sizeof entry.name);
        CopyField(info.signature, entry.text, sizeof entry.text);
        info.sex = info.headIcon = entry.online == 1 ? 1 : 0;
        info.profile = entry.picture;
    } else {
        // Only the first ID of the request is taken.
        const uint64_t id = request.ids[0];
        CSetFriendsDlg runner(Frame());
        runner.SetIds(FOP_ADD_IDS, &id, 1, m_hWnd);
        if (runner.Run() != 0)
            return ADD_FAILED;
        // The ID is passed as its low and high 32 bits: 0x100000002 goes in as 2 and 1.
        PLAYER_INFO player = {};
        // 1 when the room session knows the player, 0 when not.
        if (LC_FindPlayer(request.room, static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32),
                          &player) == 0)
            return ADD_NOT_IN_ROOM;
        info.userId = player.userId;
        info.shownId = player.secondId;
        CopyField(info.name, player.name, sizeof player.name);
        CopyField(info.signature, player.secondName, sizeof player.secondName);
        info.sex = player.value1;
        info.headIcon = player.value2;
        info.profile = player.value3;
    }
    OWNER_TREE_NODE* group = nullptr;
    // The result is not needed: a friend already in the tree keeps the old row, and the rooms are
    // told in either case.
    AddFriendItem(info, FRIEND_KIND_GROUP, &group);
    SortFriends();
    if (CFriendFrame* frame = Frame())
        frame->AddFriendsToRooms(&info.userId, 1);
    return ADD_DONE;
}

void CFriendManagerDlg::OnAdd()
{
    // Checked before the dialog opens, so that nobody fills it in for nothing. OnFriendAdd checks
    // again because requests also reach it by message.
    if (AtFriendLimit()) {
        FriendLimitMessage();
        return;
    }
    CAddFriendDlg dialog;
    if (dialog.DoModal() != IDOK)
        return;
    FRIEND_REQUEST request;
    dialog.GetRequest(&request);
    OnFriendAdd(request);
    // The request still holds the IDs while OnFriendAdd runs, so it is released only afterwards.
    CAddFriendDlg::FreeRequest(&request);
}

LRESULT CFriendManagerDlg::OnFriendRemoveMessage(WPARAM wParam, LPARAM lParam)
{
    return OnFriendRemove(reinterpret_cast<const uint64_t*>(lParam), static_cast<uint32_t>(wParam));
}

// Removes the friends from the platform first; if that fails, the tree and the rooms stay
// unchanged. The return value is 0 in each case and does not tell success from failure.
int CFriendManagerDlg::OnFriendRemove(const uint64_t* ids, uint32_t count)
{
    if (!ids || count == 0)
        return 0;
    CSetFriendsDlg runner(Frame());
    runner.SetIds(FOP_REMOVE, ids, count, m_hWnd);
    if (runner.Run() != 0)
        return 0;
    // The IDs are read again after rows have been deleted, so they must not point into a row's
    // record. OnMenuDelete passes a copy for this reason.
    for (uint32_t i = 0; i < count; ++i)
        RemoveFriendItem(ids[i]);
    if (CFriendFrame* frame = Frame())
        frame->RemoveFriendsFromRooms(ids, static_cast<int>(count));
    return 0;
}

void CFriendManagerDlg::RemoveFriendItem(uint64_t id)
{
    OWNER_TREE_NODE* group = GetGroup();
    if (!group)
        return;
    for (OWNER_TREE_NODE* child = m_tree.GetChildItem(group); child;
         child = m_tree.GetNextSibling(child)) {
        const FRIEND_INFO* info = InfoOf(child);
        if (!info || info->userId != id)
            continue;
        // The panel would otherwise go on showing a friend who is no longer in the list.
        if (m_info.IsWindow() && m_info.GetFriendId() == id)
            m_info.ShowWindow(SW_HIDE);
        // Fetched before the deletion, since the row cannot be asked afterwards. The selection
        // moves on to it; when the last row is removed, no other row is selected here.
        OWNER_TREE_NODE* next = m_tree.GetNextSibling(child);
        // The member must not keep the address of a deleted row.
        if (m_menuItem == child)
            m_menuItem = nullptr;
        m_tree.DeleteItem(child);
        if (next)
            m_tree.SelectItem(next);
        return;
    }
}

void CFriendManagerDlg::OnMenuDelete()
{
    // The Delete key leads here too, so the selected row is used. The group cannot be deleted this
    // way.
    OWNER_TREE_NODE* item = m_tree.GetSelectedItem();
    const FRIEND_INFO* info = InfoOf(item);
    if (!info || info->kind != FRIEND_KIND_FRIEND)
        return;
    char name[sizeof info->name + 1];
    CopyField(name, info->name, sizeof info->name);
    char question[160];
    std::snprintf(question, sizeof question, "确定要删除好友\"%s\"吗？", name);
    // Copied before the question, because the row and its record may go while the message box is
    // open, and OnFriendRemove deletes them in any case.
    const uint64_t id = info->userId;
    if (ShowLobbyMessage(m_hWnd, LOBBY_MESSAGE{question, 0, MB_OKCANCEL | MB_ICONQUESTION,
                                               kLobbyCaption}) != IDOK)
        return;
    OnFriendRemove(&id, 1);
}

// ---- The tree's notifications ----

LRESULT CFriendManagerDlg::OnTreeNotify(WPARAM, LPARAM lParam)
{
    auto* notify = reinterpret_cast<OWNER_TREE_NOTIFY*>(lParam);
    if (!notify)
        return 0;
    // The parameter is a row for the mouse, selection and deletion codes, but a key code for
    // OTN_KEY, where item must not be used.
    auto* item = reinterpret_cast<OWNER_TREE_NODE*>(notify->param);
    switch (notify->code) {
    case OTN_CLICK: {
        const FRIEND_INFO* info = InfoOf(item);
        if (info && info->kind == FRIEND_KIND_FRIEND)
            ShowInfoPanel();
        else
            HideInfoPanel();
        break;
    }
    case OTN_RCLICK:
        ShowMenu(item);
        break;
    case OTN_DELETED:
        // Frees the record made for the row. Clearing the item data keeps a later InfoOf from
        // returning the freed address.
        delete InfoOf(item);
        if (item)
            item->data = 0;
        break;
    case OTN_SELCHANGING: {
        const FRIEND_INFO* info = InfoOf(item);
        // Filled on each change of selection even while hidden, so that a click finds the panel
        // ready. SetPicture takes over the bitmap and deletes the previous one.
        if (info && m_info.IsWindow()) {
            m_info.SetFriend(*info);
            m_info.SetPicture(PlayerProfilePicture(m_marisol, info->profile));
        }
        break;
    }
    case OTN_KEY: {
        // Copied out first, because the Delete branch frees notify before it goes on.
        const UINT key = static_cast<UINT>(notify->param);
        if (key == VK_DELETE) {
            // The delete key's record was posted and is ours to free.
            free(notify);
            OnMenuDelete();
            return 0;
        }
        if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'))
            JumpToInitial(key);
        break;
    }
    default:
        break;
    }
    return 0;
}

void CFriendManagerDlg::ShowInfoPanel()
{
    if (!m_info.IsWindow())
        return;
    CRect window = GetWindowRect();
    CRect panel = m_info.GetWindowRect();
    CRect tree = m_tree.GetWindowRect();
    // To the left if there is room between the window and x = 0, otherwise to the right. A panel
    // 200 wide goes to x = 100 beside a window at 300, but to the right edge of a window at 150.
    const int x = panel.Width() <= window.left ? window.left - panel.Width() : window.right;
    // On top, as the window beside it: the frame may lie over the hidden panel.
    m_info.SetWindowPos(HWND_TOP, x, tree.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    m_info.ShowWindow(SW_SHOWNOACTIVATE);
    // The panel is shown without being activated and the focus goes to the tree, so that the
    // letter and Delete keys keep working.
    m_tree.SetFocus();
}

void CFriendManagerDlg::HideInfoPanel()
{
    if (m_info.IsWindow())
        m_info.ShowWindow(SW_HIDE);
}

void CFriendManagerDlg::ShowMenu(OWNER_TREE_NODE* item)
{
    const FRIEND_INFO* info = InfoOf(item);
    if (!info || info->kind == FRIEND_KIND_GROUP)
        return;
    // Only a friend directly under the group gets a menu.
    const FRIEND_INFO* parent = InfoOf(m_tree.GetParentItem(item));
    if (!parent || parent->kind != FRIEND_KIND_GROUP)
        return;
    m_menuItem = item;
    HMENU menu = ::CreatePopupMenu();
    // Appended to menu as a submenu below, so DestroyMenu on menu releases it as well.
    HMENU icons = ::CreatePopupMenu();
    ::AppendMenuA(menu, MF_STRING, ID_MENU_ADD, "添加好友");
    ::AppendMenuA(menu, MF_STRING, ID_MENU_DELETE, "删除好友");
    ::AppendMenuA(icons, MF_STRING | (m_largeIcons ? MF_CHECKED : 0), ID_MENU_LARGE, "大头像");
    ::AppendMenuA(icons, MF_STRING | (m_largeIcons ? 0 : MF_CHECKED), ID_MENU_SMALL, "小头像");
    ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(icons), "头像显示");
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    // The choice is not taken from a return value; it arrives at this window as a command and goes
    // through the message map.
    g_menuTracker(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, m_hWnd);
    ::DestroyMenu(menu);
}

// Selects the next friend whose name begins with the key, and goes round to the top once. With
// Anna, Alan and Bob listed in this order and Anna selected, 'a' goes to Alan and another 'a' back
// to Anna.
void CFriendManagerDlg::JumpToInitial(UINT key)
{
    // Both 'A' and 'a' become 'a', the form NameMatches expects.
    const char k = static_cast<char>(key | 0x20);
    OWNER_TREE_NODE* selected = m_tree.GetSelectedItem();
    OWNER_TREE_NODE* start = nullptr;
    OWNER_TREE_NODE* group = nullptr;
    if (selected) {
        OWNER_TREE_NODE* parent = m_tree.GetParentItem(selected);
        const FRIEND_INFO* parentInfo = InfoOf(parent);
        if (!parentInfo || parentInfo->kind != FRIEND_KIND_GROUP)
            return;
        group = parent;
        // Null when the last row is selected; the first pass then finds nothing and the second
        // starts at the top.
        start = m_tree.GetNextSibling(selected);
    } else {
        OWNER_TREE_NODE* first = m_tree.GetRootItem();
        const FRIEND_INFO* firstInfo = InfoOf(first);
        if (!firstInfo || firstInfo->kind != FRIEND_KIND_GROUP)
            return;
        group = first;
        start = m_tree.GetChildItem(first);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (OWNER_TREE_NODE* item = start; item; item = m_tree.GetNextSibling(item)) {
            const FRIEND_INFO* info = InfoOf(item);
            if (info && info->kind == FRIEND_KIND_FRIEND && NameMatches(item->text, k)) {
                m_tree.SelectItem(item);
                return;
            }
        }
        // Without a selection the first pass began at the top and has already seen all rows.
        if (!selected)
            return;
        // Once more from the top: the items before the selection and the
        // selection itself.
        start = m_tree.GetChildItem(group);
    }
}
