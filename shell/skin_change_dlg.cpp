/*
 * Fills a tree with the themes the engine can read and switches the lobby to the one picked.
 * OnInitDialog builds one heap record per theme and stores its pointer as the tree item's lParam;
 * OnNotify turns a selection back into that record, OnPaint draws its preview, and Apply hands its
 * path to the engine and the host. m_selected and m_currentTheme only point into m_themes, which
 * owns the records, so they are valid until FreeThemes. Colours come from the engine through
 * OnSkinQuery, which works while the dialog is attached to g_skinListeners.
 */
#include "shell/skin_change_dlg.h"

#include "core/base/program_folder.h"
#include "shell/controls/skin_images.h"
#include "shell/lobby_message.h"
#include "shell/skin_engine.h"

#include <commctrl.h>

#include <cstdint>
#include <new>

namespace {

constexpr int kApplyId = 3;
constexpr int kTreeId = 1067;
constexpr int kGroupId = 1068;
const char kSkinKey[] = "SkinChangeDlg";
const char kLoadFailed[] = "皮肤“%s”无法加载，仍使用原来的皮肤。";

void FillRectColour(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CPlainTreeCtrl, CTreeCtrl)
    FX_ON_WM_NCPAINT(OnNcPaint)
FX_END_MESSAGE_MAP()

void CPlainTreeCtrl::OnNcPaint(HRGN)
{ }

FX_BEGIN_MESSAGE_MAP(CSkinChangeDlg, CDialog)
    FX_ON_WM_CREATE(OnCreate)
    FX_ON_WM_DESTROY(OnDestroy)
    FX_ON_WM_SIZE(OnSize)
    FX_ON_WM_ERASEBKGND(OnEraseBkgnd)
    FX_ON_WM_PAINT(OnPaint)
    FX_ON_BN_CLICKED(kApplyId, OnApply)
FX_END_MESSAGE_MAP()

CSkinChangeDlg::CSkinChangeDlg(HWND parent) : CDialog(kTemplateId, parent)
{ }

CSkinChangeDlg::~CSkinChangeDlg()
{
    FreeThemes();
}

// May return null; LoadThemes and Apply both check for that and for a loaded library before
// calling through it.
CSkinEngine* CSkinChangeDlg::Engine() const
{
    return m_engine ? m_engine : GetSkinImageEngine();
}

std::string CSkinChangeDlg::ThemeFolder() const
{
    // A folder "C:\Lobby" and the same folder with a trailing backslash both give
    // "C:\Lobby\SkinTheme".
    std::string folder = m_folder.empty() ? ProgramFolder() : m_folder;
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder + "SkinTheme";
}

int CSkinChangeDlg::OnCreate(LPCREATESTRUCTA)
{
    // Default handling goes first: a window whose creation fails must not be left in the listener
    // list.
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void CSkinChangeDlg::OnDestroy()
{
    CSkinChangeListener::Detach();
    FreeThemes();
    Default();
}

void CSkinChangeDlg::FreeThemes()
{
    // Each record owns its preview bitmap, so both go together. The list is empty afterwards,
    // which lets the destructor call this again after OnDestroy without freeing twice.
    for (ThemeRecord* record : m_themes) {
        if (record->info.preview)
            DeleteObject(record->info.preview);
        delete record;
    }
    m_themes.clear();
    // Both pointed at records just deleted; OnPaint and Apply test them for null.
    m_selected = nullptr;
    m_currentTheme = nullptr;
}

// Every theme whose information the engine can read, in the engine's order.
void CSkinChangeDlg::LoadThemes()
{
    CSkinEngine* engine = Engine();
    if (!engine || !engine->IsLoaded())
        return;
    SKIN_THEME_ENTRY* entries = nullptr;
    uint32_t count = 0;
    std::string folder = ThemeFolder();
    if (!engine->SkinEngineEnumThemes(folder.c_str(), &entries, &count) || !entries) {
        // The call can fail and still have set the array, which is the caller's to free with
        // LocalFree.
        if (entries)
            LocalFree(entries);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Zeroed so that preview is null unless the engine supplies a bitmap.
        SKIN_THEME_INFO info = {};
        if (!engine->SkinEngineGetThemeInfo(entries[i].path, &info))
            continue;
        auto* record = new (std::nothrow) ThemeRecord;
        if (!record) {
            // No record will own this bitmap, so it is released here and the theme is left out.
            if (info.preview)
                DeleteObject(info.preview);
            continue;
        }
        record->entry = entries[i];
        record->info = info;
        m_themes.push_back(record);
    }
    LocalFree(entries);
}

BOOL CSkinChangeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FreeThemes();
    m_tree.SubclassDlgItem(kTreeId, m_hWnd);
    // The rectangles must be known before an item is selected below, because OnNotify invalidates
    // m_groupRect.
    KeepRects();
    LoadThemes();

    m_tree.SetItemHeight(20);
    m_tree.SetBkColor(0xFFFFFF);
    CString current;
    if (m_host)
        m_host->GetSkinFile(FALSE, current);
    HTREEITEM select = nullptr;
    for (ThemeRecord* record : m_themes) {
        HTREEITEM item = m_tree.InsertItem(record->info.name, reinterpret_cast<LPARAM>(record),
                                           TVI_ROOT, TVI_LAST);
        // The stored path is matched without regard to case, as Windows paths are. With no match
        // m_currentTheme stays null, and Apply then asks the host for the running theme's path.
        if (!current.IsEmpty() && current.CompareNoCase(record->entry.path) == 0) {
            select = item;
            m_currentTheme = record;
        }
    }
    if (select)
        m_tree.SelectItem(select);
    m_tree.SetFocus();
    return TRUE;
}

BOOL CSkinChangeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The control may notify in either character set. The two structures differ only in the type
    // of the text pointer, so lParam is read the same way from both.
    if (header && header->idFrom == kTreeId &&
        (header->code == TVN_SELCHANGEDA || header->code == TVN_SELCHANGEDW)) {
        auto* change = reinterpret_cast<NMTREEVIEWA*>(lParam);
        auto* record = reinterpret_cast<ThemeRecord*>(change->itemNew.lParam);
        // A cleared selection carries no record and leaves the last theme shown; selecting the
        // same theme again causes no repaint.
        if (record && record != m_selected) {
            m_selected = record;
            SetDlgItemText(kGroupId, record->info.name);
            InvalidateRect(&m_groupRect, true);
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

void CSkinChangeDlg::OnOK()
{
    // Apply still needs m_selected, which OnDestroy clears, so the window has to be alive until
    // Apply returns.
    EndDialog(IDOK);
    Apply();
}

void CSkinChangeDlg::OnApply()
{
    Apply();
}

// Only a selection other than the running theme is applied: the main
// window is minimised while the engine prepares, loads and applies, then
// restored, and the choice stored. A theme that does not load leaves the
// running one in place (loaded again) and nothing stored.
void CSkinChangeDlg::Apply()
{
    if (!m_selected || m_selected == m_currentTheme || !m_host)
        return;
    CSkinEngine* engine = Engine();
    if (!engine || !engine->IsLoaded() || !engine->GetHandle())
        return;
    void* handle = engine->GetHandle();
    m_host->MinimizeWindow(nullptr);
    engine->SkinEnginePrepareChange();
    BOOL loaded = engine->SkinEngineLoadTheme(handle, m_selected->entry.path);
    if (!loaded) {
        CString running;
        // The running theme may not be in the list, for instance when its information could not be
        // read; the host's stored path then stands in for it.
        if (m_currentTheme)
            running = m_currentTheme->entry.path;
        else
            m_host->GetSkinFile(FALSE, running);
        engine->SkinEngineLoadTheme(handle, running);
    }
    // Runs after a failed load too, since by then the former theme has been loaded again.
    engine->SkinEngineApplyTheme(handle);
    m_host->RestoreWindow();
    // Reported only after the main window is restored. m_currentTheme is left alone, so the same
    // selection can be tried again.
    if (!loaded) {
        CString text;
        text.Format(kLoadFailed, m_selected->info.name);
        ShowLobbyMessage(m_hWnd, {text, 0, MB_OK | MB_ICONWARNING, kLobbyCaption});
        SetFocus();
        return;
    }
    CString path = m_selected->entry.path;
    m_host->GetSkinFile(TRUE, path);
    SetFocus();
    // From here on a second Apply with this selection returns at the first test.
    m_currentTheme = m_selected;
}

void CSkinChangeDlg::KeepRects()
{
    HWND group = GetDlgItem(kGroupId);
    if (!group)
        return;
    ::GetWindowRect(group, &m_groupRect);
    ScreenToClient(&m_groupRect);
    // The wider top margin leaves room for the group box caption. A group at (200, 10, 400, 210)
    // gives a preview rectangle of (210, 25, 395, 205).
    m_previewRect.SetRect(m_groupRect.left + 10, m_groupRect.top + 15, m_groupRect.right - 5,
                          m_groupRect.bottom - 5);
}

void CSkinChangeDlg::OnSize(UINT, int, int)
{
    Default();
    // WM_SIZE can arrive before the group box exists; KeepRects then leaves the rectangles as they
    // are.
    KeepRects();
}

BOOL CSkinChangeDlg::OnEraseBkgnd(HDC dc)
{
    // The clip set below applies to a DC that belongs to the caller, so it is undone before
    // returning. The preview area is left out because OnPaint covers it completely, which avoids
    // flicker.
    int saved = SaveDC(dc);
    ExcludeClipRect(dc, m_previewRect.left, m_previewRect.top, m_previewRect.right,
                    m_previewRect.bottom);
    FillRectColour(dc, GetClientRect(), m_background);
    RestoreDC(dc, saved);
    return TRUE;
}

// The preview at its own size from the preview rectangle's top-left corner
// (cut at the rectangle's edges), then a one-pixel frame around the tree.
void CSkinChangeDlg::OnPaint()
{
    // Validates this window's own update region only: ValidateRect would
    // take the children's share with it (the dialog does not clip them),
    // and they would never paint.
    PAINTSTRUCT paint;
    BeginPaint(m_hWnd, &paint);
    EndPaint(m_hWnd, &paint);
    // A window DC is not limited to the update region, so the whole preview and frame are drawn at
    // every paint.
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    int width = m_previewRect.Width();
    int height = m_previewRect.Height();
    if (width > 0 && height > 0) {
        HDC memory = CreateCompatibleDC(dc);
        // Made from the window's DC: a fresh memory DC holds a monochrome bitmap, and a canvas
        // compatible with it would have no colours.
        HBITMAP canvas = CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ oldCanvas = SelectObject(memory, canvas);
        FillRectColour(memory, CRect(0, 0, width, height), m_background);
        if (m_selected && m_selected->info.preview) {
            BITMAP info = {};
            GetObjectA(m_selected->info.preview, sizeof info, &info);
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ oldSource = SelectObject(source, m_selected->info.preview);
            BitBlt(memory, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
            // The preview must be deselected before its DC goes, as it lives on in the record and
            // a bitmap can be selected into only one DC at a time.
            SelectObject(source, oldSource);
            DeleteDC(source);
        }
        BitBlt(dc, m_previewRect.left, m_previewRect.top, width, height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, oldCanvas);
        DeleteObject(canvas);
        DeleteDC(memory);
    }

    if (m_tree.m_hWnd) {
        CRect tree = m_tree.GetWindowRect();
        ScreenToClient(&tree);
        // With the tree clipped out, the solid block copied below leaves just its outer pixel. A
        // tree 100 wide gets a block 102 wide, of which one column shows on each side.
        ExcludeClipRect(dc, tree.left, tree.top, tree.right, tree.bottom);
        CRect frame = tree;
        frame.InflateRect(1, 1);
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP ring = CreateCompatibleBitmap(dc, frame.Width(), frame.Height());
        HGDIOBJ old = SelectObject(memory, ring);
        FillRectColour(memory, CRect(0, 0, frame.Width(), frame.Height()), m_treeBorder);
        BitBlt(dc, frame.left, frame.top, frame.Width(), frame.Height(), memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(ring);
        DeleteDC(memory);
    }
    ::ReleaseDC(m_hWnd, dc);
}

BOOL CSkinChangeDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind == SKIN_QUERY_NAME) {
        // Returning 0 with the flag cleared lets the callback go on to the next listener.
        if (!m_hWnd || window != m_hWnd) {
            if (skinIt)
                *skinIt = 0;
            return 0;
        }
        if (skinIt)
            *skinIt = 1;
        text = kSkinKey;
        return 1;
    }
    if (kind != SKIN_QUERY_ATTRIBUTES || !m_hWnd || window != m_hWnd)
        return 0;
    std::string rest = text.str();
    std::string key;
    std::string value;
    // Each pass takes one pair off the front of rest, so the loop ends when no colon is left.
    // Unknown keys are skipped, and colours not named keep their value.
    while (ParseSkinAttr(rest, key, value)) {
        CString name(key);
        if (name.CompareNoCase("bkClr") == 0)
            ParseSkinColour(value, m_background);
        else if (name.CompareNoCase("treeBorderClr") == 0)
            ParseSkinColour(value, m_treeBorder);
    }
    Invalidate();
    return 1;
}
