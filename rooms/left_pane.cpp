/*
 * Builds and runs the left side of the lobby: a personal-information strip on top and, below it, a
 * host window that holds an outlook bar, which in turn holds the game tree. OnCreate makes these
 * windows from the outside in, and Layout places them. A login event fills the tree, and the
 * recently played games can only be copied in afterwards, because they are looked up among the
 * kinds already there. The tree reports to the pane through OnOwnerCall, which handles loading,
 * mirroring and recording and passes other calls on to the pane's own owner.
 */
#include "rooms/left_pane.h"

#include "core/base/program_folder.h"
#include "core/platform/core_records.h"
#include "rooms/game_tree_node.h"
#include "rooms/recent_games.h"
#include "rooms/skin_tree.h"
#include "shell/controls/skin_images.h"
#include "shell/player_pictures.h"
#include "shell/skin_engine.h"

#include "fx/gdi.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

const UINT kHostId = 1;
const UINT kOutlookId = 1004;
const UINT kPopUpId = 1004;
const UINT kTreeId = 110;
const int kItemHeight = 22;
const int kPopUpGap = 5;
const int kImageRecent = 5;

const char* const kCategoryTexts[] = {"新游戏", "牌类游戏", "棋类游戏", "骨牌游戏", "休闲游戏"};
const char kRecentText[] = "最近玩过的游戏";
const char kLoadingText[] = "正在读取站点信息...";

typedef HICON(WINAPI* PFN_GetGameTreeIco)(uint32_t group, uint32_t index);
typedef HICON(WINAPI* PFN_GetCtrlPanelIco)(uint32_t index);
typedef HICON(WINAPI* PFN_GetMiscInfo)(uint32_t kind, uint32_t index);

template <typename F>
F Export(HMODULE module, const char* name)
{
    // A library that did not load and an export that is not there both end as null, so callers
    // need only one test.
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

BOOL AnswerKey(const char* key, CString& text, BOOL* skinIt)
{
    text = key;
    *skinIt = TRUE;
    return TRUE;
}

void AddIcon(HIMAGELIST list, HICON icon)
{
    // The image list keeps its own copy of the picture, so the icon handle is destroyed here and
    // must not be used by the caller afterwards.
    ImageList_AddIcon(list, icon);
    if (icon)
        DestroyIcon(icon);
}

// A fresh zero-filled record (the tree deletes it with the item).
GAME_TREE_NODE* NewNode(uint32_t type, uint32_t id, const char* name)
{
    // The parentheses zero every field, so callers set only what differs from zero; a failed
    // allocation gives null instead of an exception.
    auto* node = new (std::nothrow) GAME_TREE_NODE();
    if (!node)
        return nullptr;
    node->type = type;
    node->id = id;
    // Names longer than 99 bytes are cut here, and the field is terminated.
    lstrcpynA(node->name, name, sizeof node->name);
    return node;
}

}  // namespace

// ---------------------------------------------------------------------------
// Control-panel host

FX_BEGIN_MESSAGE_MAP(CControlPanelSheetWnd, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_END_MESSAGE_MAP()

int CControlPanelSheetWnd::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void CControlPanelSheetWnd::OnDestroy()
{
    CSkinChangeListener::Detach();
    Default();
}

BOOL CControlPanelSheetWnd::OnEraseBkgnd(HDC dc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The clip exclusion below must not outlive this call, or later painting on the same context
    // would miss the child's area.
    int saved = ::SaveDC(dc);
    // GW_CHILD gives the child at the top of the Z order; its rectangle is left out of the fill so
    // that it does not flicker.
    HWND child = ::GetWindow(m_hWnd, GW_CHILD);
    if (child && ::IsWindowVisible(child)) {
        RECT rect;
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        ::ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    }
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
    ::RestoreDC(dc, saved);
    return TRUE;
}

BOOL CControlPanelSheetWnd::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    // A name query for another window is answered with skinIt cleared; other kinds of query leave
    // skinIt as it was.
    if (kind != SKIN_QUERY_NAME || !window || window != m_hWnd) {
        if (kind == SKIN_QUERY_NAME)
            *skinIt = FALSE;
        return FALSE;
    }
    return AnswerKey("Lobby.Content.LeftPane.Sheet", text, skinIt);
}

// ---------------------------------------------------------------------------
// Game-list pane

FX_BEGIN_MESSAGE_MAP(CContentSheetLeftPane, CWnd)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
FX_ON_MESSAGE(WM_OUTLOOK_NOTIFY, OnOutlookNotify)
FX_END_MESSAGE_MAP()

CContentSheetLeftPane::CContentSheetLeftPane() : m_tree(new CSkinTreeCtrl) { }

CContentSheetLeftPane::~CContentSheetLeftPane()
{
    // Deletes the tree object; its window has been destroyed in OnDestroy. ReleasePictures may run
    // here a second time, which does nothing because it clears its handles.
    delete m_tree;
    ReleasePictures();
}

void CContentSheetLeftPane::SetOwner(COwnerCallback* owner)
{
    m_owner = owner;
    // The tree's owner is this pane and not the owner passed in, so each tree call reaches
    // OnOwnerCall first and goes further only from there. The tree object exists from the
    // constructor on, so this works before any window is made.
    m_tree->SetOwner(this);
}

void CContentSheetLeftPane::SetUserContext(LOBBY_USER_CONTEXT* context)
{
    m_context = context;
    m_tree->SetUserContext(context);
}

HWND CContentSheetLeftPane::GetGameTreeWnd() const
{
    return m_tree->GetSafeHwnd();
}

int CContentSheetLeftPane::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    // Only a starting size for the host, the bar and the tree; Layout gives the host and the bar
    // their real places at the end.
    RECT small = {0, 0, 200, 20};
    if (!m_host.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, small, m_hWnd,
                       kHostId))
        return -1;
    // Room for 100 images, growing by 10, because BuildTree adds the program icons of the kinds to
    // the fixed ones from LoadTreeIcons.
    m_treeImages = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 100, 10);
    m_panelImages = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 1);
    // Returning -1 from WM_CREATE makes the creation of the pane's window fail, so the tree does
    // not come up without its icon library.
    if (!m_treeImages || !m_panelImages || !LoadTreeIcons())
        return -1;

    CSkinEngine* engine = GetSkinImageEngine();
    if (!engine || !engine->SkinEngineCreateControl ||
        !engine->SkinEngineCreateControl(&m_outlook, "outlookbar", m_host.m_hWnd,
                                         WS_CHILD | WS_VISIBLE, kOutlookId, &small, nullptr))
        return -1;
    m_outlook.SetTreeParent(m_hWnd);

    m_tree->SetOwner(this);
    m_tree->SetUserContext(m_context);
    DWORD treeStyle = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT |
        TVS_SHOWSELALWAYS | TVS_NOTOOLTIPS | TVS_INFOTIP | TVS_FULLROWSELECT;
    if (!m_tree->Create(treeStyle, small, m_outlook.m_hWnd, kTreeId))
        return -1;
    // A tree view does not destroy the normal image list it is given, so the pane keeps ownership
    // and frees it in OnDestroy.
    TreeView_SetImageList(m_tree->m_hWnd, m_treeImages, TVSIL_NORMAL);
    m_tree->SetMainTree(true);
    TreeView_SetItemHeight(m_tree->m_hWnd, kItemHeight);

    // The same rights bit that ShowCaption tests, so the first caption has the form that later
    // totals will have.
    bool counts = (UserContextRights(m_context) & 0x80) != 0;
    m_outlook.AddFolderRes(counts ? "同时在线人数:0" : "游戏列表", 0, 0);
    m_outlook.AddFolderItem("", 0, -1);
    m_outlook.AddSubItem(m_tree->m_hWnd, true, -1, -1);
    m_outlook.SetCurFolder(0, true);

    // Attached only now because the handlers work on the bar and the tree. The strip is still to
    // come, and Layout returns early until it is there.
    CSkinChangeListener::Attach(&g_skinListeners);
    CEventListener::Attach(&g_listeners);

    // Layout keeps this left edge, top and height and changes only the width, so these numbers
    // also decide where the host begins.
    RECT strip = {3, 0, 200, 20};
    if (!engine->SkinEngineCreateControl(&m_popup, "personalinfownd", m_hWnd,
                                         WS_CHILD | WS_VISIBLE, kPopUpId, &strip, nullptr))
        return -1;
    // Failure is not fatal here: ShowLoggedOutHead and RefreshPersonalInfo try again and go on
    // without pictures.
    LoadPlayerLibrary();
    m_popup.CreateButtons();
    ShowLoggedOutHead();
    Layout();
    return 0;
}

bool CContentSheetLeftPane::LoadTreeIcons()
{
    std::string path = ProgramFolder() + "common\\Pendrake.dll";
    m_pendrake = LoadLibraryA(path.c_str());
    auto treeIcon = Export<PFN_GetGameTreeIco>(m_pendrake, "GetGameTreeIco");
    if (!treeIcon)
        return false;
    // The order of these calls fixes the image numbers. The five category icons take 0 to 4, which
    // lets BuildTree use the category number as the image, and the next one takes 5, which is
    // kImageRecent. A new icon belongs after the existing ones.
    for (uint32_t i = 0; i < 5; ++i)
        AddIcon(m_treeImages, treeIcon(1, i));
    AddIcon(m_treeImages, treeIcon(0, 0));
    AddIcon(m_treeImages, treeIcon(2, 0));
    AddIcon(m_treeImages, treeIcon(3, 0));
    AddIcon(m_treeImages, treeIcon(4, 0));
    auto panelIcon = Export<PFN_GetCtrlPanelIco>(m_pendrake, "GetCtrlPanelIco");
    if (!panelIcon)
        return false;
    for (uint32_t i = 0; i < 3; ++i)
        AddIcon(m_panelImages, panelIcon(i));
    return true;
}

bool CContentSheetLeftPane::LoadPlayerLibrary()
{
    // The library is loaded once and kept until OnDestroy; after a failure the next call tries
    // again.
    if (!m_marisol)
        m_marisol = LoadPlayerPictureLibrary();
    return m_marisol != nullptr;
}

void CContentSheetLeftPane::OnDestroy()
{
    // Detached first, so that no login or settings event can reach a tree that is being taken
    // down.
    CEventListener::Detach();
    if (m_tree->IsWindow())
        m_tree->DestroyWindow();
    // The bar's window goes with the host; the wrapper forgets it.
    m_outlook.Detach();
    m_recentCount = 0;
    // Freed only after the tree's window is gone, since it draws from this list.
    if (m_treeImages)
        ImageList_Destroy(m_treeImages);
    if (m_panelImages)
        ImageList_Destroy(m_panelImages);
    m_treeImages = m_panelImages = nullptr;
    ReleasePictures();
    if (m_pendrake)
        FreeLibrary(m_pendrake);
    if (m_marisol)
        FreeLibrary(m_marisol);
    m_pendrake = m_marisol = nullptr;
    Default();
    CSkinChangeListener::Detach();
}

void CContentSheetLeftPane::ReleasePictures()
{
    if (m_headIcon)
        DestroyIcon(m_headIcon);
    if (m_loggedOutHead)
        DestroyIcon(m_loggedOutHead);
    // Cleared so that the second call, from OnDestroy and then the destructor, finds nothing left
    // to destroy.
    m_headIcon = m_loggedOutHead = nullptr;
}

void CContentSheetLeftPane::OnSize(UINT, int, int)
{
    Layout();
}

void CContentSheetLeftPane::Layout()
{
    // WM_SIZE already arrives while the pane is being created, before the children exist; OnCreate
    // calls Layout itself once they do.
    if (!m_hWnd || !m_popup.IsWindow() || !m_host.IsWindow())
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    RECT strip;
    ::GetWindowRect(m_popup.m_hWnd, &strip);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&strip), 2);
    // The strip runs from its left edge to the pane's right edge: a client width of 200 with the
    // strip at 3 gives 197. Widths and heights that would be negative become 0.
    int stripWidth = client.right - strip.left;
    m_popup.MoveWindow(strip.left, strip.top, stripWidth > 0 ? stripWidth : 0,
                       strip.bottom - strip.top);
    // With a strip from 0 to 20 the host starts at 25; a client height of 500 and a bottom offset
    // of 10 then leave it 465 high.
    int top = strip.bottom + kPopUpGap;
    int bottom = client.bottom - m_bottomOffset;
    m_host.MoveWindow(strip.left, top, stripWidth > 0 ? stripWidth : 0,
                      bottom > top ? bottom - top : 0);
    if (m_outlook.IsWindow()) {
        RECT host;
        ::GetClientRect(m_host.m_hWnd, &host);
        int width = host.right - 2 * m_outlookMargin;
        int height = host.bottom - 2 * m_outlookMargin;
        m_outlook.MoveWindow(m_outlookMargin, m_outlookMargin, width > 0 ? width : 0,
                             height > 0 ? height : 0);
    }
}

BOOL CContentSheetLeftPane::OnEraseBkgnd(HDC dc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int saved = ::SaveDC(dc);
    // Both children are left out of the fill, and a child that has not been made yet is skipped.
    for (HWND child : {m_host.m_hWnd, m_popup.m_hWnd}) {
        if (!child)
            continue;
        RECT rect;
        ::GetWindowRect(child, &rect);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        ::ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    }
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    ::RestoreDC(dc, saved);
    return TRUE;
}

BOOL CContentSheetLeftPane::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    // Needed before the comparisons below: a child that does not exist yet has a null handle and
    // would match a null window.
    if (!window)
        return FALSE;
    switch (kind) {
    case SKIN_QUERY_NAME:
        if (window == m_hWnd)
            return AnswerKey("Lobby.Content.LeftPane", text, skinIt);
        if (window == m_outlook.m_hWnd)
            return AnswerKey("Lobby.Content.LeftPane.OutlookBar", text, skinIt);
        if (window == m_popup.m_hWnd)
            return AnswerKey("Lobby.Content.LeftPane.PersonalInfo", text, skinIt);
        if (window == m_tree->m_hWnd) {
            // Only the tree's scroll bars take the skin; the tree then lays
            // itself out again.
            CSkinEngine* engine = GetSkinImageEngine();
            if (engine && engine->SkinEngineSkinScrollbars)
                engine->SkinEngineSkinScrollbars(engine->GetHandle(), window, "Common.Scrollbar");
            RECT client;
            ::GetClientRect(window, &client);
            ::SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
            *skinIt = FALSE;
            return TRUE;
        }
        *skinIt = FALSE;
        return FALSE;
    case SKIN_QUERY_ATTRIBUTES: {
        if (window != m_hWnd)
            return FALSE;
        // Works on a copy, because ParseSkinAttr takes one pair after another off the list until
        // none is left.
        std::string list = text.GetString();
        std::string key, value;
        COLORREF colour = 0;
        while (ParseSkinAttr(list, key, value)) {
            if (key == "outlookmargin") {
                // atoi turns an empty or non-numeric value into 0, so an empty margin or offset
                // resets it, whereas an empty colour further down is skipped.
                m_outlookMargin = atoi(value.c_str());
                continue;
            }
            if (key == "bottomoffset") {
                m_bottomOffset = atoi(value.c_str());
                continue;
            }
            if (value.empty())
                continue;
            // Reset for each pair so that the colour of one attribute cannot carry over to the
            // next.
            colour = 0;
            ParseSkinColour(value, colour);
            if (key == "treebkclr")
                TreeView_SetBkColor(m_tree->m_hWnd, colour);
            else if (key == "crItemSelBk")
                m_tree->SetItemSelBkColor(colour);
            else if (key == "ItemDefaultBk")
                m_tree->SetItemDefaultBkColor(colour);
            else if (key == "crItemHighLight")
                m_tree->SetItemHighlightColor(colour);
            else if (key == "crInnerLine")
                m_tree->SetInnerLineColor(colour);
            else if (key == "crSplitLine")
                m_tree->SetSplitLineColor(colour);
            else if (key == "crText")
                m_tree->SetTextColor(colour);
            else if (key == "crSelText")
                m_tree->SetSelTextColor(colour);
        }
        // The panel below the strip has no window of its own yet: its frame
        // colour comes from its section's first pair.
        CSkinEngine* engine = GetSkinImageEngine();
        if (engine && engine->SkinEngineGetAttributes) {
            char buffer[1024] = {};
            SKIN_TEXT panel = {buffer, sizeof buffer};
            engine->SkinEngineGetAttributes(engine->GetHandle(),
                                            "Lobby.Content.LeftPane.PersonalInfo.PopUp", &panel);
            std::string pairs = buffer;
            if (ParseSkinAttr(pairs, key, value) && key == "profilebd" && !value.empty()) {
                // Kept in the member as well, because RefreshPersonalInfo hands the frame colour
                // over again together with the user's picture.
                ParseSkinColour(value, m_profileFrame);
                m_popup.GetPanel().SetPicture(nullptr, m_profileFrame);
            }
        }
        // The margin and the bottom offset may have changed above, and both take effect only in
        // Layout.
        Layout();
        return TRUE;
    }
    case SKIN_QUERY_RELAYOUT:
        if (window != m_hWnd && window != m_host.m_hWnd)
            return FALSE;
        // The pane fills its parent's whole client area; a change of size comes back through
        // OnSize, which places the children.
        if (HWND parent = GetParent()) {
            RECT rect;
            ::GetClientRect(parent, &rect);
            MoveWindow(rect);
        }
        return TRUE;
    }
    return FALSE;
}

// ---- Owner calls and events ----

int CContentSheetLeftPane::OnOwnerCall(int kind, int code, int param)
{
    switch (kind) {
    case OC_TREE_ACTION:
        switch (code) {
        case TA_LOAD_GROUPS:
            // FindKindItem looks only under the category folders, so the groups are loaded into
            // the original kind even when the request comes from its copy among the recent games.
            if (HTREEITEM item = FindKindItem(static_cast<uint32_t>(param)))
                m_tree->LoadServerGroups(item);
            return 0;
        case TA_LOAD_ROOMS: {
            const auto* ids = reinterpret_cast<const TREE_GROUP_IDS*>(param);
            if (!ids)
                return 0;
            // A group is found by kind and group id together, since the search for the group goes
            // only through that kind's children. If either is not in the tree, nothing is loaded.
            if (HTREEITEM group = FindGroupItem(ids->kindId, ids->groupId))
                m_tree->LoadRooms(group);
            return 0;
        }
        case TA_MIRROR_COUNT:
            m_tree->ApplyOnlineCountToRecent(reinterpret_cast<const ONLINE_COUNT*>(param));
            return 0;
        case TA_ADD_RECENT:
            RecordRecent(reinterpret_cast<HTREEITEM>(param));
            return 0;
        case TA_ENTER_ROOM:
            // The room is entered through its item under the category
            // folders, which holds the entered-room bookkeeping.
            if (HTREEITEM room = m_tree->FindRoomItem(static_cast<uint32_t>(param), GTN_ROOM))
                m_tree->EnterRoom(room);
            return 0;
        }
        // Tree actions not listed above go to the pane's owner; without one the answer is 0.
        return m_owner ? m_owner->OnOwnerCall(kind, code, param) : 0;
    case OC_MIRROR_GROUPS:
        // In both mirror calls code says which branch is meant and param is the tree item: a kind
        // id here, the address of a TREE_GROUP_IDS for rooms.
        m_tree->MirrorServerGroups(static_cast<uint32_t>(code), reinterpret_cast<HTREEITEM>(param));
        return 0;
    case OC_MIRROR_ROOMS:
        m_tree->MirrorRooms(reinterpret_cast<const TREE_GROUP_IDS*>(code),
                            reinterpret_cast<HTREEITEM>(param));
        return 0;
    case OC_ONLINE_TOTAL:
        ShowCaption(param);
        return 0;
    }
    return m_owner ? m_owner->OnOwnerCall(kind, code, param) : 0;
}

void CContentSheetLeftPane::ShowCaption(int total)
{
    if (!m_outlook.IsWindow())
        return;
    char caption[64];
    // Without the right to see counts the total is dropped and the fixed title is shown.
    if (UserContextRights(m_context) & 0x80)
        std::snprintf(caption, sizeof caption, "同时在线人数:%d", total);
    else
        lstrcpynA(caption, "游戏列表", sizeof caption);
    m_outlook.SetFolderText(0, caption);
}

BOOL CContentSheetLeftPane::OnLobbyEvent(int event, int a, int, int param)
{
    // Events with a non-zero first argument are not for this pane; they too are answered with
    // TRUE.
    if (a != 0)
        return TRUE;
    if (event == LE_BANK_SETTINGS && param != 0) {
        LoadRecentGames();
    } else if (event == LE_LOGIN_STATE) {
        // For a login, param is the address of the list of kinds; zero means logged out, which
        // empties the tree and brings back the default head.
        if (param) {
            BuildTree(reinterpret_cast<const GAME_KIND_LIST*>(static_cast<INT_PTR>(param)));
        } else {
            ShowLoggedOutHead();
            ClearTree();
        }
    }
    return TRUE;
}

LRESULT CContentSheetLeftPane::OnOutlookNotify(WPARAM, LPARAM lParam)
{
    // The notification carries a tree item; RecordRecent itself turns away a null item and
    // anything that is not a kind.
    RecordRecent(reinterpret_cast<HTREEITEM>(lParam));
    return 0;
}

// ---- The tree's top levels ----

void CContentSheetLeftPane::ClearTree()
{
    // The tree frees the records and removes the program icons.
    if (m_tree->IsWindow())
        m_tree->DeleteAllNodes();
    m_recentCount = 0;
}

void CContentSheetLeftPane::BuildTree(const GAME_KIND_LIST* kinds)
{
    if (!kinds || kinds->count == 0 || !kinds->entries || !m_tree->IsWindow())
        return;
    // A second login without a logout in between starts from an empty tree.
    ClearTree();
    HWND tree = m_tree->m_hWnd;
    // The recent folder must be the first root item: RecentFolder takes the tree's root for it,
    // and FindKindItem starts at the item after it.
    GAME_TREE_NODE* recent = NewNode(GTN_RECENT_FOLDER, 0, kRecentText);
    if (!recent)
        return;
    recent->loaded = 1;
    if (m_context)
        lstrcpynA(recent->pageAddress, m_context->loginInfo.scheme.texts[SCHEME_HOME_PAGE],
                  sizeof recent->pageAddress);
    if (!m_tree->InsertNodeItem(kRecentText, kImageRecent, recent, TVI_ROOT)) {
        // The record belongs to the tree only once its item exists, so after a failed insert it is
        // deleted here; the folders and kinds below follow the same rule.
        delete recent;
        return;
    }

    // Walking the categories outside and the entries inside gives the folders a fixed order,
    // whatever the order of the list. Entries with a category of 5 or more match no pass and are
    // not shown.
    for (uint32_t category = 0; category < 5; ++category) {
        HTREEITEM folder = nullptr;
        for (uint32_t i = 0; i < kinds->count; ++i) {
            const GAME_KIND_ENTRY& entry = kinds->entries[i];
            if (entry.category != category)
                continue;
            // The folder is made at its first kind, so a category without games gets none.
            if (!folder) {
                GAME_TREE_NODE* node = NewNode(GTN_CATEGORY, category, kCategoryTexts[category]);
                if (!node)
                    return;
                node->loaded = 1;
                folder = m_tree->InsertNodeItem(kCategoryTexts[category],
                                                static_cast<int>(category), node, TVI_ROOT);
                if (!folder) {
                    delete node;
                    return;
                }
            }
            // The entry's name may fill its field without a terminator; the extra zero byte ends
            // it.
            char name[sizeof entry.name + 1] = {};
            memcpy(name, entry.name, sizeof entry.name);
            GAME_TREE_NODE* node = NewNode(GTN_KIND, entry.kindId, name);
            if (!node)
                return;
            lstrcpynA(node->programPath, entry.programPath, sizeof node->programPath);
            lstrcpynA(node->pageAddress, entry.text1, sizeof node->pageAddress);
            lstrcpynA(node->updateServers, entry.text2, sizeof node->updateServers);
            node->kindMode = entry.notMode1;
            // No server remembered yet: the zero left by NewNode would mean the first address,
            // while -1 makes CGameUpdateCheck::Run draw one.
            node->lastUpdateServer = -1;
            int image = GTI_PLACEHOLDER;
            HICON small = nullptr;
            // A program that is not installed or has no icon keeps the placeholder image. The
            // image list copies the icon, so the handle is destroyed at once.
            if (ExtractIconExA(entry.programPath, 0, nullptr, &small, 1) > 0 && small) {
                image = ImageList_AddIcon(m_treeImages, small);
                DestroyIcon(small);
                if (image < 0)
                    image = GTI_PLACEHOLDER;
            }
            HTREEITEM kind = m_tree->InsertNodeItem(name, image, node, folder);
            if (!kind) {
                delete node;
                return;
            }
            // This child without a record gives the kind its expand button before any group is
            // loaded. Code walking the tree must therefore expect GetNode to return null.
            m_tree->InsertNodeItem(kLoadingText, GTI_PLACEHOLDER, nullptr, kind);
        }
    }
    // Every category folder opens; the recently played folder waits for
    // its games.
    for (HTREEITEM item = TreeView_GetNextSibling(tree, TreeView_GetRoot(tree)); item;
         item = TreeView_GetNextSibling(tree, item))
        TreeView_Expand(tree, item, TVE_EXPAND);
}

HTREEITEM CContentSheetLeftPane::RecentFolder() const
{
    // The first root item is the recent folder because BuildTree inserts it first; an empty tree
    // or one without a window gives null.
    return m_tree->IsWindow() ? TreeView_GetRoot(m_tree->m_hWnd) : nullptr;
}

HTREEITEM CContentSheetLeftPane::FindKindItem(uint32_t kindId) const
{
    HWND tree = m_tree->m_hWnd;
    HTREEITEM recent = RecentFolder();
    // The search starts behind the recent folder, so it returns the original item of a kind and
    // not its copy. In an empty tree the loop does not run.
    for (HTREEITEM folder = recent ? TreeView_GetNextSibling(tree, recent) : nullptr; folder;
         folder = TreeView_GetNextSibling(tree, folder)) {
        for (HTREEITEM kind = TreeView_GetChild(tree, folder); kind;
             kind = TreeView_GetNextSibling(tree, kind)) {
            const GAME_TREE_NODE* node = m_tree->GetNode(kind);
            // The null test passes over items without a record.
            if (node && node->type == GTN_KIND && node->id == kindId)
                return kind;
        }
    }
    return nullptr;
}

HTREEITEM CContentSheetLeftPane::FindGroupItem(uint32_t kindId, uint32_t groupId) const
{
    HWND tree = m_tree->m_hWnd;
    HTREEITEM kind = FindKindItem(kindId);
    for (HTREEITEM group = kind ? TreeView_GetChild(tree, kind) : nullptr; group;
         group = TreeView_GetNextSibling(tree, group)) {
        const GAME_TREE_NODE* node = m_tree->GetNode(group);
        if (node && node->type == GTN_SERVER_GROUP && node->id == groupId)
            return group;
    }
    return nullptr;
}

// ---- Personal information ----

void CContentSheetLeftPane::ShowLoggedOutHead()
{
    // Fetched once and kept until ReleasePictures. When the library or its export is not
    // available, the strip is given a null picture.
    if (!m_loggedOutHead && LoadPlayerLibrary()) {
        if (auto misc = Export<PFN_GetMiscInfo>(m_marisol, "GetMiscInfo"))
            m_loggedOutHead = misc(1, 0);
    }
    m_popup.SetHeadPicture(m_loggedOutHead, TRUE);
}

void CContentSheetLeftPane::RefreshPersonalInfo()
{
    if (m_headIcon)
        DestroyIcon(m_headIcon);
    m_headIcon = nullptr;
    if (!m_context)
        return;
    const LOGIN_INFO& login = m_context->loginInfo.login;
    m_popup.SetUserRight(login.userType);
    // The login's text fields may fill their whole width, so they are copied into buffers one zero
    // byte longer; the signature below is handled the same way.
    char name[sizeof login.name + 1] = {};
    memcpy(name, login.name, sizeof login.name);
    m_popup.SetUserName(name);
    HBITMAP profile = nullptr;
    // Without the library both pictures stay null and are passed on like that. The head icon
    // remains the pane's to destroy, unlike the profile picture.
    if (LoadPlayerLibrary()) {
        profile = PlayerProfilePicture(m_marisol, login.profile);
        m_headIcon = PlayerHeadIcon(m_marisol, login.headIcon);
    }
    // The panel owns the picture from now on.
    CUnderPopUpWnd& panel = m_popup.GetPanel();
    panel.SetPicture(profile, m_profileFrame);
    panel.SetAccountContext(&m_context->loginInfo.login);
    panel.SetUserIdText(std::to_string(login.loginId).c_str());
    char signature[sizeof login.signature + 1] = {};
    memcpy(signature, login.signature, sizeof login.signature);
    panel.SetSignatureText(signature);
    m_popup.SetHeadPicture(m_headIcon, FALSE);
}

// ---- Recently played games ----

void CContentSheetLeftPane::LoadRecentGames()
{
    RefreshPersonalInfo();
    if (!m_context || !m_tree->IsWindow())
        return;
    // The store is opened for this user's id, so users sharing a path are told apart by it.
    CRecentGameStore store(m_context->favouritePath,
                           static_cast<int64_t>(m_context->loginInfo.login.userId));
    RECENT_GAME_LIST games;
    // When nothing can be loaded, the items shown and the count stay as they were.
    if (!store.Load(games))
        return;
    // Starts again from 0, because RecordRecent adds items only while the count is below
    // RECENT_GAME_MAX.
    m_recentCount = 0;
    // Shown as stored: recording while loading would move every kind the
    // list no longer offers to the front and give the rest the time now.
    m_loadingRecent = true;
    for (const RECENT_GAME_ENTRY& game : games) {
        if (HTREEITEM kind = FindKindItem(static_cast<uint32_t>(game.kindId)))
            RecordRecent(kind);
        // Counted after the call, so that the last allowed game still finds the count one below
        // the limit. Stored games whose kind is no longer offered count too: five stored with one
        // of them gone shows four items and a count of 5.
        ++m_recentCount;
    }
    m_loadingRecent = false;
    if (HTREEITEM recent = RecentFolder())
        TreeView_Expand(m_tree->m_hWnd, recent, TVE_EXPAND);
}

void CContentSheetLeftPane::RecordRecent(HTREEITEM kindItem)
{
    const GAME_TREE_NODE* node = kindItem ? m_tree->GetNode(kindItem) : nullptr;
    HTREEITEM recent = RecentFolder();
    // Only a kind with a record can be recorded, and only with a recent folder and a user;
    // anything else is ignored without a message.
    if (!node || node->type != GTN_KIND || !recent || !m_context)
        return;
    HWND tree = m_tree->m_hWnd;
    // With the count at the limit no copy is added to the folder, but the store below is still
    // brought up to date.
    if (m_recentCount < static_cast<int>(RECENT_GAME_MAX)) {
        bool shown = false;
        for (HTREEITEM item = TreeView_GetChild(tree, recent); item && !shown;
             item = TreeView_GetNextSibling(tree, item)) {
            const GAME_TREE_NODE* copy = m_tree->GetNode(item);
            // Compared by kind id, because the copy has an item and a record of its own. A game
            // played again is found here and gets no second entry.
            shown = copy && copy->type == GTN_KIND && copy->id == node->id;
        }
        if (!shown)
            m_tree->CopyBranch(kindItem, recent, TVI_LAST);
    }
    if (m_loadingRecent)
        return;
    CRecentGameStore store(m_context->favouritePath,
                           static_cast<int64_t>(m_context->loginInfo.login.userId));
    // Must be asked before Store, after which the id would be found in any case and the count
    // would not rise for a new game.
    bool isNew = !store.Holds(static_cast<int32_t>(node->id));
    store.Store(static_cast<int32_t>(node->id));
    // Only a game that is new to the store raises the count, and not beyond RECENT_GAME_MAX;
    // playing a stored one again leaves it alone.
    if (isNew && m_recentCount < static_cast<int>(RECENT_GAME_MAX))
        ++m_recentCount;
}
