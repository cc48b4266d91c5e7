/*
 * Shows the gift log page by page in a skinned list. OnQuery fixes a time range and empties the
 * cache, and the paging buttons then go through ShowPage, which takes a page from the cache or
 * fetches it with operation 9. RunOperation reads its request from the members ShowPage has set
 * and lets the platform write the answer into m_buffer, m_count and m_total. AddRow gives each row
 * its own heap copy of the record, which the double click opens in the detail dialog and ClearList
 * frees.
 */
#include "account/bank_log_dlg.h"

#include "account/page_fields.h"
#include "account/skin_answer.h"
#include "core/lobby/lobby_api.h"
#include "fx/gdi.h"
#include "res/bank_pages_res.h"
#include "shell/controls/skin_images.h"
#include "shell/skin_engine.h"

#include <commctrl.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The list's styles: child, visible, both scroll bars, tab stop, owner-drawn
// report rows always showing the selection.
constexpr DWORD kListStyle = 0x50310409;
constexpr int kRowHeight = 18;
// OLE dates count in days, so subtracting 7.0 goes back exactly one week.
constexpr double kSevenDays = 7.0;

struct Column {
    const char* title;
    int format;
    int width;
};
// AddRow fills these by position: the number is column 0, then name, kind, amount and date. The
// other side's ID has no column and appears only in the detail dialog.
const Column kColumns[] = {
    {"编号", LVCFMT_RIGHT, 55},    {"对方用户名", LVCFMT_LEFT, 75}, {"类型", LVCFMT_LEFT, 33},
    {"赠送数量", LVCFMT_RIGHT, 70}, {"赠送日期", LVCFMT_LEFT, 108},
};

uint32_t Word(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// a - b as text, empty when the difference leaves the signed 64-bit range.
CString Difference(int64_t a, int64_t b)
{
    int64_t d = 0;
    // Checked subtraction is needed because plain signed overflow is undefined in C++.
    if (__builtin_sub_overflow(a, b, &d))
        return CString();
    CString text;
    text.Format("%lld", static_cast<long long>(d));
    return text;
}

CString DateText(double date)
{
    SYSTEMTIME t{};
    // A date that cannot be converted gives an empty text; the year is cut to two digits, so 2024
    // shows as 24.
    if (!VariantTimeToSystemTime(date, &t))
        return CString();
    CString text;
    text.Format("%02d-%02d-%02d %02d:%02d:%02d", t.wYear % 100, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
    return text;
}

}  // namespace

// Takes the amount from the user's own side of the gift, as a positive number: a sender going from
// 500 to 300 sent 200, a receiver going from 100 to 300 got 200. The sender is tested first, so a
// gift to oneself counts as sent. When the user is neither side, only the number and the date are
// filled.
BANK_LOG_TEXTS DescribeGift(const BANK_LOG_RECORD& r, uint64_t ownId)
{
    BANK_LOG_TEXTS t;
    t.number.Format("%llu", static_cast<unsigned long long>(r.number));
    if (ownId == r.fromId) {
        t.name = FieldText(r.toName);
        t.id.Format("%lld", static_cast<long long>(r.toId));
        t.kind = "送出";
        t.amount = Difference(r.fromBefore, r.fromAfter);
    } else if (ownId == r.toId) {
        t.name = FieldText(r.fromName);
        t.id.Format("%lld", static_cast<long long>(r.fromId));
        t.kind = "收到";
        t.amount = Difference(r.toAfter, r.toBefore);
    }
    t.date = DateText(r.date);
    return t;
}

// The texts are copied into the controls once, so SetRecord must be called before DoModal.
BOOL CBankLogDetailDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_DETAIL_NUMBER, m_texts.number);
    SetDlgItemText(IDC_DETAIL_NAME, m_texts.name);
    SetDlgItemText(IDC_DETAIL_ID, m_texts.id);
    SetDlgItemText(IDC_DETAIL_KIND, m_texts.kind);
    SetDlgItemText(IDC_DETAIL_AMOUNT, m_texts.amount);
    SetDlgItemText(IDC_DETAIL_DATE, m_texts.date);
    return TRUE;
}

CBankLogDlg::CBankLogDlg(HWND parent) : CModifyPage(IDD_BANK_LOG, parent)
{ }

CBankLogDlg::~CBankLogDlg() = default;

FX_BEGIN_MESSAGE_MAP(CBankLogDlg, CModifyPage)
FX_ON_BN_CLICKED(IDC_LOG_QUERY, OnQuery)
FX_ON_BN_CLICKED(IDC_LOG_FIRST, OnFirst)
FX_ON_BN_CLICKED(IDC_LOG_PREVIOUS, OnPrevious)
FX_ON_BN_CLICKED(IDC_LOG_NEXT, OnNext)
FX_ON_BN_CLICKED(IDC_LOG_LAST, OnLast)
FX_ON_WM_SIZE(OnSize)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_NOTIFY(NM_DBLCLK, IDC_LOG_LIST, OnListDoubleClick)
FX_END_MESSAGE_MAP()

BOOL CBankLogDlg::OnInitDialog()
{
    CModifyPage::OnInitDialog();
    // The cache is still empty, so this disables all four paging buttons, also when the list
    // cannot be created below.
    UpdateButtons();
    CSkinEngine* engine = GetSkinImageEngine();
    // Only a starting size; PlaceList moves the list to its real place once it exists.
    const RECT start = {0, 0, 20, 20};
    if (!engine || !engine->SkinEngineCreateControl ||
        !engine->SkinEngineCreateControl(&m_list, "listctrl", m_hWnd, kListStyle, IDC_LOG_LIST,
                                         &start, nullptr))
        return FALSE;
    m_list.SetSkinItemHeight(kRowHeight);
    for (int i = 0; i < static_cast<int>(sizeof kColumns / sizeof kColumns[0]); ++i)
        m_list.SkinInsertColumn(i, kColumns[i].title, kColumns[i].format, kColumns[i].width);
    PlaceList();
    SetDlgItemText(IDC_LOG_PAGE_TEXT, "第0/0页");
    return TRUE;
}

// Answers for the list window only and leaves other windows to the base class. The name query
// returns the skin key; the attributes query brings the colours in text and applies them.
BOOL CBankLogDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (!window || window != m_list.m_hWnd)
        return CModifyPage::OnSkinQuery(kind, window, text, skinIt);
    if (kind == SKIN_QUERY_NAME) {
        SkinScrollbarsOnly(window);
        if (skinIt)
            *skinIt = TRUE;
        text = "Lobby.BankLog.ListCtrl";
        return TRUE;
    }
    if (kind != SKIN_QUERY_ATTRIBUTES)
        return FALSE;
    // A background or text colour the attributes do not give is black.
    COLORREF background = 0, textColour = 0, selected = m_list.GetColor(SKIN_LC_SELECTED);
    ReadSkinColours(text, {{"border", &m_border},
                           {"defaultbk", &background},
                           {"defaulttext", &textColour},
                           {"selected", &selected}});
    m_rowBackground = background;
    m_rowText = textColour;
    m_list.SetSkinBkColor(background);
    m_list.SetSkinTextColor(textColour);
    m_list.SetSkinSelectedColor(selected);
    // Rows carry their own colours, so those already in the list must be recoloured; later ones
    // get the stored colours in AddRow.
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        m_list.SetSkinItemColor(row, m_rowBackground, m_rowText);
    Invalidate();
    return TRUE;
}

uint64_t CBankLogDlg::OwnId() const
{
    if (!m_login)
        return 0;
    uint64_t id = 0;
    // Copied bytewise from offset 8, so no alignment or field layout is assumed.
    std::memcpy(&id, reinterpret_cast<const uint8_t*>(m_login) + 8, sizeof id);
    return id;
}

void CBankLogDlg::ClearList()
{
    if (!m_list.m_hWnd)
        return;
    const int rows = m_list.GetItemCount();
    // The rows own their records through the item data, so they are freed before DeleteAllItems
    // drops the pointers.
    for (int i = 0; i < rows; ++i)
        delete reinterpret_cast<BANK_LOG_RECORD*>(m_list.GetItemData(i));
    m_list.DeleteAllItems();
}

void CBankLogDlg::AddRow(const BANK_LOG_RECORD& record)
{
    if (!m_list.m_hWnd)
        return;
    const BANK_LOG_TEXTS t = DescribeGift(record, OwnId());
    const int row = m_list.InsertItem(m_list.GetItemCount(), t.number.GetString());
    if (row < 0)
        return;
    const CString* texts[] = {&t.name, &t.kind, &t.amount, &t.date};
    for (int i = 0; i < 4; ++i)
        m_list.SetItemText(row, i + 1, texts[i]->GetString());
    m_list.SetSkinItemColor(row, m_rowBackground, m_rowText);
    // The row needs its own copy because the next ShowPage overwrites m_buffer.
    m_list.SetItemData(row, reinterpret_cast<LPARAM>(new BANK_LOG_RECORD(record)));
}

void CBankLogDlg::UpdateButtons()
{
    const bool none = m_cache.HasNoData();
    const bool first = none || m_cache.IsFirst();
    const bool last = none || m_cache.IsLast();
    ::EnableWindow(GetDlgItem(IDC_LOG_FIRST), !first);
    ::EnableWindow(GetDlgItem(IDC_LOG_PREVIOUS), !first);
    ::EnableWindow(GetDlgItem(IDC_LOG_NEXT), !last);
    ::EnableWindow(GetDlgItem(IDC_LOG_LAST), !last);
}

void CBankLogDlg::OnQuery()
{
    // Cached pages belong to the old range and must not be served for the new one.
    m_cache.Reset();
    ClearList();
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    double to = 0;
    SystemTimeToVariantTime(&now, &to);
    // The range stays fixed until the next query, so that every page fetched later is cut from the
    // same period.
    m_range[0] = to - kSevenDays;
    m_range[1] = to;
    // ShowPage has already reported a nonzero result, so this message is left for a query that
    // worked but found nothing.
    if (ShowPage(0) == 0 && m_cache.HasNoData())
        ShowMessage("未找到相关记录。");
}

void CBankLogDlg::OnLast()
{
    const int total = m_cache.GetTotalPages();
    // Without a known page count this falls back to the highest page stored; if that is -1,
    // ShowPage ignores it.
    ShowPage(total >= 1 ? total - 1 : m_cache.GetHighestPage());
}

// A cached page is copied into m_buffer and becomes current; otherwise it is fetched, stored and
// made current. Both ways end in the same code that fills the list from m_buffer.
int CBankLogDlg::ShowPage(int p)
{
    if (p < 0)
        return 0;
    std::memset(m_buffer, 0, sizeof m_buffer);
    int count = CBankLogCache::kPageSize;
    if (!m_cache.GetPage(p, m_buffer, &count)) {
        ClearList();
        // The platform is asked by record index, not by page: page 2 starts at record 18.
        m_first = static_cast<uint32_t>(p) * CBankLogCache::kPageSize;
        m_count = CBankLogCache::kPageSize;
        m_total = 0;
        int result = 0;
        if (!Run(9, "正在读取赠送日志...", &result)) {
            ShowMessage("查询失败,", static_cast<uint32_t>(result));
            return result;
        }
        const int total = m_total > 0 ? m_total : 0;
        // Rounds up, so 20 records make 3 pages and 18 make 2.
        m_cache.SetTotalPages(total / CBankLogCache::kPageSize +
                              (total % CBankLogCache::kPageSize != 0 ? 1 : 0));
        UpdateButtons();
        // Never more than the page holds, whatever the count says.
        count = m_count < 0 ? 0 : m_count > CBankLogCache::kPageSize ? CBankLogCache::kPageSize
                                                                      : m_count;
        // An empty page is not stored and does not become current, so asking for it again fetches
        // again.
        if (count == 0)
            return 0;
        m_cache.StorePage(p, m_buffer, count);
        m_cache.SetCurrentPage(p);
    }
    ClearList();
    for (int i = 0; i < count; ++i)
        AddRow(m_buffer[i]);
    UpdateButtons();
    CString text;
    text.Format("第%d/%d页", p + 1, m_cache.GetTotalPages());
    SetDlgItemText(IDC_LOG_PAGE_TEXT, text);
    return 0;
}

int CBankLogDlg::RunOperation(int operation)
{
    if (operation != 9)
        return 0;
    return static_cast<int>(LC_QueryBankTransferLog(Word(m_range), m_first, m_hWnd, Word(m_buffer),
                                                    Word(&m_count), Word(&m_total)));
}

void CBankLogDlg::PlaceList()
{
    HWND place = GetDlgItem(IDC_LOG_PLACE);
    if (!m_list.m_hWnd || !place)
        return;
    RECT r{};
    ::GetWindowRect(place, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    m_list.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    // Rectangle leaves out its right and bottom edges, so growing by 2 puts the line one pixel
    // clear of the list on all sides: a list from 10 to 210 gets lines at 8 and 211.
    m_borderRect = {r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
}

void CBankLogDlg::OnSize(UINT, int, int)
{
    Default();
    // A size message may come before the list exists; PlaceList then does nothing.
    PlaceList();
}

void CBankLogDlg::OnPaint()
{
    {
        // Beginning and ending the paint validates the window. The frame is then drawn through an
        // ordinary DC, which is not clipped to the update region, so it comes out whole.
        CPaintDC paint(m_hWnd);
    }
    HDC dc = ::GetDC(m_hWnd);
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_border);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    // The hollow brush keeps Rectangle from filling the area inside the frame.
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, m_borderRect.left, m_borderRect.top, m_borderRect.right, m_borderRect.bottom);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    ::ReleaseDC(m_hWnd, dc);
}

void CBankLogDlg::OnDestroy()
{
    // The records hang on the list's rows, so they must be freed while the list window still
    // exists.
    ClearList();
    m_cache.Reset();
    if (m_list.m_hWnd)
        m_list.DestroyWindow();
    CModifyPage::OnDestroy();
}

void CBankLogDlg::OnListDoubleClick(NMHDR* header, LRESULT*)
{
    const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(header);
    // A double click outside the rows carries index -1.
    if (activate->iItem < 0)
        return;
    const auto* record = reinterpret_cast<const BANK_LOG_RECORD*>(m_list.GetItemData(activate->iItem));
    if (!record)
        return;
    CBankLogDetailDlg detail;
    detail.SetRecord(*record, OwnId());
    detail.DoModal();
}
