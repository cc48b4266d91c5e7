// The "GlazelListCtrl" window behind CSkinListCtrl and CPlayerListCtrl: a
// header line of skinned columns over rows of player records, drawn in the
// list's colours. The user's own row is kept first under every insertion
// and sort; the other rows follow in the current sort order.
#include "outside/glazel/room_controls.h"

#include "outside/glazel/skin_colours.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

namespace glazel {

namespace {

// Mouse presses with y below 20 count as the header, in HitRow and in the click handlers; the rows
// start right under it.
const int kHeaderHeight = 20;
const int kRowHeight = 20;
const UINT_PTR kRepaintTimer = 1;
// Program changes lead to at most about 20 repaints a second; scrolling, clicking and resizing do
// not wait for it.
const DWORD kRepaintIntervalMs = 50;

// A column shows a player record's field by its flag, or (flag 0, put in
// by SKIN_LCM_INSERTCOLUMN) the row's text at the column's position.
struct Column {
    // Read as hexadecimal from the skin text. Flag 0 also tells Arrange that there is no record
    // field to sort by.
    DWORD flag = 0;
    int width = 0;
    std::string title;
    int format = LVCFMT_LEFT;
};

// Holds either of two kinds of row. AddRow fills info and tableText and enters the id in
// ListState::ids; SKIN_LCM_INSERTITEM fills cells, leaves info empty and enters no id.
struct Row {
    CPlayerListPlayerInfo info;
    std::string tableText;
    // Rows of texts by column position: the texts, their own colours and
    // their data word.
    std::vector<std::string> cells;
    // Until SKIN_LCM_SETITEMCOLOR sets this, colour is meaningless and RowColour picks from the
    // list's colours.
    bool ownColours = false;
    SKIN_LIST_ITEM_COLOR colour = {};
    // The caller's own value, stored and handed back untouched. It moves with the row through
    // sorting.
    LPARAM data = 0;
};

// The picture a paint is drawn on before it reaches the window in one copy.
// Drawn straight onto a window's DC, every image-list icon makes Wine ask
// the server about the display.
class BackBuffer {
public:
    BackBuffer() = default;
    // A copy would hold the same GDI handles, and both destructors would delete them.
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;
    ~BackBuffer() { Release(); }

    // A memory DC of at least the size given; null when none can be made.
    HDC Get(int width, int height)
    {
        // A larger picture serves a smaller request. One of 300 by 200 serves 280 by 150, but a
        // request for 400 by 100 fails the width test and makes a new picture of exactly that
        // size.
        if (m_dc && width <= m_size.cx && height <= m_size.cy)
            return m_dc;
        Release();
        if (width <= 0 || height <= 0)
            return nullptr;
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // The negative height makes a top-down bitmap, with its first line at the top.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_dc = m_bitmap ? CreateCompatibleDC(nullptr) : nullptr;
        if (!m_dc) {
            // The bitmap may exist although the DC could not be made, so Release has to clear it
            // away.
            Release();
            return nullptr;
        }
        // The DC's first bitmap is kept because Release must put it back before ours can be
        // deleted.
        m_old = SelectObject(m_dc, m_bitmap);
        m_size = SIZE{width, height};
        return m_dc;
    }

    void Release()
    {
        // The order matters: a bitmap still selected into a DC cannot be deleted, so it is taken
        // out, then the DC goes, then the bitmap. Clearing the fields lets Release run again
        // without harm, as it does when Get and later the destructor call it.
        if (m_dc) {
            SelectObject(m_dc, m_old);
            DeleteDC(m_dc);
        }
        if (m_bitmap)
            DeleteObject(m_bitmap);
        m_dc = nullptr;
        m_bitmap = nullptr;
        m_old = nullptr;
        m_size = SIZE{0, 0};
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    SIZE m_size = {0, 0};
};

// Everything one list window knows. ListProc makes it at WM_NCCREATE, keeps its pointer in the
// window's extra bytes and deletes it at WM_NCDESTROY. The ids in the set must match the player
// rows, so code that adds or removes such a row has to change both.
struct ListState {
    CPlayerListCtrl* owner = nullptr;
    BackBuffer buffer;
    std::vector<Column> columns;
    std::map<size_t, HIMAGELIST> columnImages;  // by column index, kept across skins
    std::vector<Row> rows;
    std::unordered_set<uint64_t> ids;  // the rows' ids, for refusing duplicates at once
    // Meaningless until hasSelf is set, since 0 could also be a row's id.
    uint64_t selfId = 0;
    bool hasSelf = false;
    uint64_t rights = 0;
    // The player the menu commands act on. It is an id and not a row index, so sorting or removals
    // while a menu is open cannot turn a command on another player.
    uint64_t menuPlayer = 0;
    std::set<uint64_t> friends;
    int friendCount = 0;
    COLORREF colours[SKIN_LC_COUNT] = {RGB(255, 255, 255), RGB(0, 0, 0),   RGB(200, 220, 255),
                                       RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    // With -1 no order is chosen, and Arrange merely brings the own row to the front.
    int sortColumn = -1;
    bool ascending = true;
    int selected = -1;
    // Index of the first row drawn. Handlers may push it out of range, because SetScrollBars
    // brings it back before the next paint.
    int top = 0;
    int rowHeight = kRowHeight;
    PFN_PlayerPicture profile = nullptr;
    PFN_PlayerPicture head = nullptr;
    DWORD lastPaint = 0;          // GetTickCount at the end of the last paint
    bool repaintPending = false;  // the repaint timer runs
    bool frameChanged = false;    // the scroll bars await their paint
};

// Null before WM_NCCREATE and after WM_NCDESTROY. Windows sends some messages, such as
// WM_GETMINMAXINFO, that early, so callers must check the result.
ListState* State(HWND window)
{
    return reinterpret_cast<ListState*>(GetWindowLongPtrA(window, 0));
}

// The text of a cell as drawn, searched and copied out. A flag without a case here, PLC_STATE
// among them, gives empty text, so such a column shows at most its image.
std::string CellText(const Row& row, DWORD flag)
{
    char buffer[64] = {};
    switch (flag) {
    case PLC_NAME:
        return row.info.name;
    case PLC_SECOND_NAME:
        return row.info.secondName;
    case PLC_LEVEL:
        return row.info.levelText;
    case PLC_TABLE:
        return row.tableText;
    case PLC_AMOUNT:
        snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(row.info.amount));
        return buffer;
    case PLC_SCORE:
        snprintf(buffer, sizeof buffer, "%u", row.info.u4);
        return buffer;
    case PLC_STATUS:
        snprintf(buffer, sizeof buffer, "%u", row.info.status);
        return buffer;
    default:
        return std::string();
    }
}

// A text column's text in place; null for the columns shown as numbers.
const char* CellChars(const Row& row, DWORD flag)
{
    switch (flag) {
    case PLC_NAME: return row.info.name;
    case PLC_SECOND_NAME: return row.info.secondName;
    case PLC_LEVEL: return row.info.levelText;
    case PLC_TABLE: return row.tableText.c_str();
    default: return nullptr;
    }
}

// Orders two rows by a column: numbers as numbers, texts byte-wise without
// regard to ASCII case. Equal rows keep their order (stable sort).
int CompareRows(const Row& a, const Row& b, DWORD flag)
{
    // Compares instead of subtracting, as the difference of two large amounts could overflow.
    auto cmp = [](long long x, long long y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (flag) {
    case PLC_AMOUNT:
        return cmp(a.info.amount, b.info.amount);
    case PLC_SCORE:
        return cmp(a.info.u4, b.info.u4);
    case PLC_STATUS:
    case PLC_STATE:
        return cmp(a.info.status, b.info.status);
    case PLC_TABLE:
        // Tables are ordered by their number in the record, not by the text shown. Changing that
        // text with SKIN_LCM_SETITEMTEXT therefore has no effect on a row's place.
        return cmp(a.info.table, b.info.table);
    default: {
        const char* x = CellChars(a, flag);
        const char* y = CellChars(b, flag);
        if (x && y)
            return lstrcmpiA(x, y);
        return lstrcmpiA(CellText(a, flag).c_str(), CellText(b, flag).c_str());
    }
    }
}

bool IsSelf(const ListState& s, const Row& row)
{
    // The hasSelf test keeps rows with id 0 from passing as the user's own before
    // SKIN_LCM_SETSELFID has come.
    return s.hasSelf && row.info.id == s.selfId;
}

// The own row first, then the others in the current order.
void Arrange(ListState& s)
{
    // The selection is an index, which sorting makes stale, so the selected row's id is noted
    // first and looked up again afterwards.
    uint64_t selectedId = s.selected >= 0 && s.selected < static_cast<int>(s.rows.size())
        ? s.rows[static_cast<size_t>(s.selected)].info.id
        : 0;
    bool hadSelection = s.selected >= 0;
    // No sort column, or a text column with flag 0, gives 0 here. The comparison below then treats
    // all rows but the own one as equal, and they keep their order.
    DWORD flag = s.sortColumn >= 0 && s.sortColumn < static_cast<int>(s.columns.size())
        ? s.columns[static_cast<size_t>(s.sortColumn)].flag
        : 0;
    // The rows are large: their places are sorted, then each row moved once.
    std::vector<uint32_t> order(s.rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t i, uint32_t j) {
        const Row& a = s.rows[i];
        const Row& b = s.rows[j];
        bool sa = IsSelf(s, a), sb = IsSelf(s, b);
        // This comes before the look at the direction, so the own row leads in descending order
        // too.
        if (sa != sb)
            return sa;
        if (!flag)
            return false;
        int c = CompareRows(a, b, flag);
        // Turning the test round, instead of reversing the result, keeps equal rows in their order
        // both ways. For amounts 5, 9, 5 in rows A, B, C, ascending gives A, C, B and descending
        // gives B, A, C.
        return s.ascending ? c < 0 : c > 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(s.rows.size());
    // Rows may be moved out only now, since the sort above still read them through their indices.
    for (uint32_t i : order)
        sorted.push_back(std::move(s.rows[i]));
    s.rows.swap(sorted);
    s.selected = -1;
    if (hadSelection)
        for (size_t i = 0; i < s.rows.size(); ++i)
            if (s.rows[i].info.id == selectedId)
                s.selected = static_cast<int>(i);
}

int Find(const ListState& s, uint64_t id)
{
    for (size_t i = 0; i < s.rows.size(); ++i)
        if (s.rows[i].info.id == id)
            return static_cast<int>(i);
    return -1;
}

// Columns from "flag,width,title;..." limited to the wanted flags.
void BuildColumns(ListState& s, const char* text, DWORD wanted)
{
    s.columns.clear();
    std::string all = text ? text : "";
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(';', start);
        // The last item needs no closing semicolon. Its start then moves past the end of the text,
        // which ends the loop.
        if (end == std::string::npos)
            end = all.size();
        std::string item = all.substr(start, end - start);
        start = end + 1;
        size_t c1 = item.find(',');
        size_t c2 = c1 == std::string::npos ? c1 : item.find(',', c1 + 1);
        if (c2 == std::string::npos)
            continue;
        Column column;
        column.flag = static_cast<DWORD>(strtoul(item.substr(0, c1).c_str(), nullptr, 16));
        column.width = atoi(item.substr(c1 + 1, c2 - c1 - 1).c_str());
        // The title is all that follows the second comma, so it may hold commas itself but no
        // semicolon.
        column.title = item.substr(c2 + 1);
        // All bits of the flag must be wanted. With wanted 5, flag 4 stays while flag 6 goes,
        // because its bit 2 is missing. Flag 0 is refused, as it marks text columns.
        if (column.flag && (column.flag & wanted) == column.flag)
            s.columns.push_back(column);
    }
}

// Runs the same parser on a throwaway state with each flag wanted, so that the flags found here
// cannot differ from what BuildColumns later reads.
DWORD FlagsOf(const char* text)
{
    ListState probe;
    BuildColumns(probe, text, 0xFFFFFFFFu);
    DWORD flags = 0;
    for (const Column& c : probe.columns)
        flags |= c.flag;
    return flags;
}

int VisibleRows(HWND window, const ListState& s)
{
    RECT client;
    GetClientRect(window, &client);
    // Counts whole rows. A client height of 210 gives (210 - 20) / 20 = 9, leaving 10 pixels for a
    // part of a tenth, which Paint adds itself. At least 1 is returned, even when the window is
    // lower than its header.
    return std::max(1, static_cast<int>((client.bottom - kHeaderHeight) / s.rowHeight));
}

// The scroll bars follow the rows and columns; they are drawn with the
// list's next paint.
void SetScrollBars(HWND window, ListState& s)
{
    int count = static_cast<int>(s.rows.size());
    int page = VisibleRows(window, s);
    // Clamped so that the last page stays full. With 25 rows, a page of 9 and top 30 this gives
    // 16; with 3 rows, count - page is -6 and top becomes 0. The outer max has to come last for
    // that.
    s.top = std::max(0, std::min(s.top, count - page));
    // Windows limits the thumb to range end - page + 1, here 24 - 9 + 1 = 16 for 25 rows, the same
    // limit as for top.
    SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1),
                     static_cast<UINT>(page), s.top, 0};
    SetScrollInfo(window, SB_VERT, &si, FALSE);
    // The horizontal bar, when the style asks for one, shows only while the
    // columns are wider than the list.
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_HSCROLL) {
        RECT client;
        GetClientRect(window, &client);
        int width = 0;
        for (const Column& c : s.columns)
            width += c.width;
        SCROLLINFO hi = {sizeof hi, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, width - 1),
                         static_cast<UINT>(std::max<LONG>(client.right, 0)), 0, 0};
        SetScrollInfo(window, SB_HORZ, &hi, FALSE);
    }
}

// The rows again, and the frame with its scroll bars when they changed.
void Invalidate(HWND window, ListState& s)
{
    // This only marks the window; the drawing follows with WM_PAINT. RDW_FRAME is added just when
    // needed, as changed texts or colours leave the scroll bars as they were.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | (s.frameChanged ? RDW_FRAME : 0));
    s.frameChanged = false;
}

// What the program changes is painted at once after a quiet spell, and
// then at most once per interval: a busy room's events come one at a time,
// and a whole repaint after each of them would cost more than the events.
void Repaint(HWND window, ListState& s)
{
    // The waiting timer's paint will show this change as well.
    if (s.repaintPending)
        return;
    // Unsigned subtraction gives the right span even when the tick count has wrapped to 0 in
    // between.
    const DWORD since = GetTickCount() - s.lastPaint;
    // A change 20 ms after the last paint sets the timer for the remaining 30 ms. If no timer can
    // be had, the condition fails and the list is marked for painting at once, so the change is
    // not lost.
    if (since < kRepaintIntervalMs &&
        SetTimer(window, kRepaintTimer, kRepaintIntervalMs - since, nullptr)) {
        s.repaintPending = true;
        return;
    }
    Invalidate(window, s);
}

// Rows or columns came or went by the program's call.
void Changed(HWND window, ListState& s)
{
    SetScrollBars(window, s);
    // Stays set while Repaint puts the work off, so the timer's Invalidate still knows to draw the
    // frame.
    s.frameChanged = true;
    Repaint(window, s);
}

// The user scrolled, clicked or resized: painted at once.
void Moved(HWND window, ListState& s)
{
    SetScrollBars(window, s);
    s.frameChanged = true;
    Invalidate(window, s);
}

// The row under a client point, or -1 for the header, the area beyond the sides and the space
// below the last row. With top 5 and rows of 20, y = 65 gives 5 + (65 - 20) / 20 = 7.
int HitRow(HWND window, const ListState& s, POINT p)
{
    RECT client;
    GetClientRect(window, &client);
    if (p.y < kHeaderHeight || p.x < 0 || p.x >= client.right)
        return -1;
    int row = s.top + (p.y - kHeaderHeight) / s.rowHeight;
    return row < static_cast<int>(s.rows.size()) ? row : -1;
}

int HitColumn(const ListState& s, int x)
{
    int left = 0;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        // The left edge belongs to the column and the right edge to the next one. With widths 80
        // and 60, x = 80 is in column 1 and x = 140 in none.
        if (x >= left && x < left + s.columns[i].width)
            return static_cast<int>(i);
        left += s.columns[i].width;
    }
    return -1;
}

// The first match wins, so the order of the tests is the rule: selection, the row's own colour,
// the user's row, friends, the rest.
COLORREF RowColour(const ListState& s, const Row& row, int index)
{
    if (index == s.selected)
        return s.colours[SKIN_LC_SELECTED];
    if (row.ownColours)
        return row.colour.background;
    if (IsSelf(s, row))
        return s.colours[SKIN_LC_OWN_ROW];
    if (s.friends.count(row.info.id))
        return s.colours[SKIN_LC_FRIEND_ROW];
    return s.colours[SKIN_LC_OTHER_ROW];
}

void Paint(HWND window, ListState& s)
{
    PAINTSTRUCT ps;
    HDC target = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // The picture outlives the paint and still holds the last one. That is why the background is
    // filled over the whole client area and not just over the part to be updated.
    HDC dc = s.buffer.Get(client.right, client.bottom);
    if (!dc)
        dc = target;  // no memory for the picture: painted straight
    HBRUSH bk = CreateSolidBrush(s.colours[SKIN_LC_BACKGROUND]);
    FillRect(dc, &client, bk);
    DeleteObject(bk);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(window));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, s.colours[SKIN_LC_TEXT]);
    COLORREF headerColour = SkinColour(window, "headerColor", RGB(220, 228, 240));
    RECT header = {0, 0, client.right, kHeaderHeight};
    HBRUSH hb = CreateSolidBrush(headerColour);
    FillRect(dc, &header, hb);
    DeleteObject(hb);
    int left = 0;
    for (const Column& c : s.columns) {
        RECT r = {left + 4, 0, left + c.width - 4, kHeaderHeight};
        const UINT align = c.format == LVCFMT_RIGHT ? DT_RIGHT : DT_LEFT;
        DrawTextA(dc, c.title.c_str(), -1, &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        left += c.width;
    }
    // One more than the whole rows, for the row cut off at the bottom edge.
    int shown = VisibleRows(window, s) + 1;
    for (int i = s.top; i < static_cast<int>(s.rows.size()) && i < s.top + shown; ++i) {
        const Row& row = s.rows[static_cast<size_t>(i)];
        int y = kHeaderHeight + (i - s.top) * s.rowHeight;
        RECT line = {0, y, client.right, y + s.rowHeight};
        HBRUSH rb = CreateSolidBrush(RowColour(s, row, i));
        FillRect(dc, &line, rb);
        DeleteObject(rb);
        // A selected row gives up its own text colour along with its background, so the two
        // colours still belong together.
        SetTextColor(dc, row.ownColours && i != s.selected ? row.colour.text
                                                            : s.colours[SKIN_LC_TEXT]);
        left = 0;
        for (size_t ci = 0; ci < s.columns.size(); ++ci) {
            const Column& c = s.columns[ci];
            int x = left + 2;
            auto images = s.columnImages.find(ci);
            if (images != s.columnImages.end() && images->second) {
                // The player's status picks the image. The text then starts 18 pixels further
                // right, and the column's right edge stays where it is.
                ImageList_Draw(images->second, static_cast<int>(row.info.status), dc, x, y + 2,
                               ILD_TRANSPARENT);
                x += 18;
            }
            RECT r = {x, y, left + c.width - 4, y + s.rowHeight};
            // Flagged columns read the record, the others the cell at the same position. A row
            // with fewer cells than columns shows blanks for the rest.
            std::string text = c.flag ? CellText(row, c.flag)
                                      : ci < row.cells.size() ? row.cells[ci] : std::string();
            const UINT align = c.format == LVCFMT_RIGHT ? DT_RIGHT : DT_LEFT;
            DrawTextA(dc, text.c_str(), -1, &r,
                      align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            left += c.width;
        }
    }
    // The memory DC is used again for the next paint and must not keep a font selected that may be
    // deleted by then.
    SelectObject(dc, oldFont);
    // When dc is the window's own DC the rows are already on screen, and nothing needs copying.
    if (dc != target)
        BitBlt(target, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, dc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    EndPaint(window, &ps);
    s.lastPaint = GetTickCount();
}

// Sends the notification to the list's own window instead of its parent, so code that subclasses
// the window can catch it; Handle itself answers 0. The header must be the first member of its
// structure for the receiver's cast to work. SendMessage returns after the handling, so the caller
// may keep the structure on its stack.
void Reflect(HWND window, NMHDR* hdr, UINT code)
{
    hdr->hwndFrom = window;
    hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
    hdr->code = code;
    SendMessageA(window, SKIN_LCM_REFLECTNOTIFY, 0, reinterpret_cast<LPARAM>(hdr));
}

void CopyName(HWND window, const ListState& s)
{
    // The player may have left the list since the menu was opened; then nothing is copied.
    int row = Find(s, s.menuPlayer);
    if (row < 0 || !OpenClipboard(window))
        return;
    const char* name = s.rows[static_cast<size_t>(row)].info.name;
    size_t length = strnlen(name, sizeof s.rows[0].info.name);
    // The clipboard takes movable global memory, hence GMEM_MOVEABLE.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    if (memory) {
        char* copy = static_cast<char*>(GlobalLock(memory));
        memcpy(copy, name, length);
        copy[length] = '\0';
        GlobalUnlock(memory);
        // Must come before SetClipboardData: it drops the old contents and makes this window the
        // clipboard's owner.
        EmptyClipboard();
        // Once accepted, the memory belongs to the system and may not be freed here.
        if (!SetClipboardData(CF_TEXT, memory))
            GlobalFree(memory);
    }
    CloseClipboard();
}

// The menu player's record in a message box owned by the list's top-level
// window.
void ShowDetails(HWND window, const ListState& s)
{
    int row = Find(s, s.menuPlayer);
    if (row < 0)
        return;
    const CPlayerListPlayerInfo& p = s.rows[static_cast<size_t>(row)].info;
    char text[1024];
    // The text is finished before the box opens, because the box runs a message loop in which rows
    // can come and go and p can go stale. Longer text is cut to fit the buffer.
    snprintf(text, sizeof text, "昵称: %s\n编号: %llu\n等级: %s\n欢乐豆: %lld\n局数: %u / %u / %u / %u",
             p.name, static_cast<unsigned long long>(p.id), p.levelText,
             static_cast<long long>(p.amount), p.games[0], p.games[1], p.games[2], p.games[3]);
    MessageBoxA(GetAncestor(window, GA_ROOT), text, "详细信息", MB_OK | MB_ICONINFORMATION);
}

// Appended at the end, except that the own row goes first; the row's
// index, -1 for no record or a duplicate id.
int AddRow(ListState& s, const CPlayerListPlayerInfo* info, const char* tableText)
{
    if (!info || s.ids.count(info->id))
        return -1;
    Row row;
    row.info = *info;
    // The record comes from the caller; its texts are ended here because later code reads them as
    // C strings.
    row.info.name[sizeof row.info.name - 1] = '\0';
    row.info.secondName[sizeof row.info.secondName - 1] = '\0';
    row.info.levelText[sizeof row.info.levelText - 1] = '\0';
    if (tableText)
        row.tableText = tableText;
    s.ids.insert(row.info.id);
    if (IsSelf(s, row)) {
        // All other rows move down by one, and the selection has to follow its row.
        s.rows.insert(s.rows.begin(), std::move(row));
        if (s.selected >= 0)
            ++s.selected;
        return 0;
    }
    s.rows.push_back(std::move(row));
    return static_cast<int>(s.rows.size()) - 1;
}

LRESULT Handle(HWND window, ListState& s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Ids are passed by address because 64 bits do not fit an LPARAM in a 32-bit process. A null
    // address reads as id 0.
    auto id = [&]() { return lParam ? *reinterpret_cast<const uint64_t*>(lParam) : 0; };
    auto put = [&](uint64_t value) {
        if (lParam)
            *reinterpret_cast<uint64_t*>(lParam) = value;
        return 0;
    };
    // WPARAM is unsigned, so an index of -1 turns into a huge number and is refused as well.
    auto validRow = [&](WPARAM r) { return r < s.rows.size(); };
    switch (msg) {
    case SKIN_LCM_LOADSKIN: {
        const SKIN_LIST_SKIN* skin = reinterpret_cast<const SKIN_LIST_SKIN*>(lParam);
        if (!skin || !skin->texts[0])
            return FALSE;
        DWORD flags = FlagsOf(skin->texts[0]);
        // The owner's hook runs twice, with false before the columns are built and with true once
        // they stand.
        if (s.owner)
            s.owner->OnBuildColFlag(flags, false);
        BuildColumns(s, skin->texts[0], flags);
        if (s.owner)
            s.owner->OnBuildColFlag(flags, true);
        // Fewer columns than before can leave the sort column past the end; it is then forgotten.
        if (s.sortColumn >= static_cast<int>(s.columns.size()))
            s.sortColumn = -1;
        Changed(window, s);
        return TRUE;
    }
    case SKIN_LCM_GETCOLUMNCOUNT:
        return static_cast<LRESULT>(s.columns.size());
    case SKIN_LCM_FINDCOLUMN:
        // The first match counts. Text columns all have flag 0, so asking for 0 finds the first of
        // them.
        for (size_t i = 0; i < s.columns.size(); ++i)
            if (s.columns[i].flag == static_cast<DWORD>(wParam))
                return static_cast<LRESULT>(i);
        return -1;
    case SKIN_LCM_GETCOLUMNFLAG:
        return wParam < s.columns.size() ? s.columns[wParam].flag : 0;
    case SKIN_LCM_SETCOLUMNWIDTH:
        if (wParam >= s.columns.size())
            return FALSE;
        s.columns[wParam].width = static_cast<int>(lParam);
        Repaint(window, s);
        return TRUE;
    case SKIN_LCM_GETCOLUMNWIDTH:
        return wParam < s.columns.size() ? s.columns[wParam].width : -1;
    case SKIN_LCM_ADDPLAYER: {
        int index = AddRow(s, reinterpret_cast<const CPlayerListPlayerInfo*>(lParam), nullptr);
        if (index >= 0)
            Changed(window, s);
        return index;
    }
    case SKIN_LCM_ADDPLAYERS: {
        const SKIN_LIST_ROW* rows = reinterpret_cast<const SKIN_LIST_ROW*>(lParam);
        int added = 0;
        // Duplicates and null records are skipped and not counted. A null array adds nothing, and
        // the whole batch ends in one Changed.
        for (WPARAM i = 0; rows && i < wParam; ++i)
            added += AddRow(s, rows[i].info, rows[i].tableText) >= 0;
        if (added)
            Changed(window, s);
        return added;
    }
    case SKIN_LCM_REMOVEPLAYER: {
        int row = Find(s, id());
        if (row < 0)
            return FALSE;
        // The id has to be read before the row is erased. Taking it out of the set lets the player
        // be added again later.
        s.ids.erase(s.rows[static_cast<size_t>(row)].info.id);
        s.rows.erase(s.rows.begin() + row);
        // With row 5 selected, removing row 2 makes the selection 4, and removing row 5 itself
        // clears it.
        if (s.selected == row)
            s.selected = -1;
        else if (s.selected > row)
            --s.selected;
        Changed(window, s);
        return TRUE;
    }
    case SKIN_LCM_FINDPLAYER:
        return Find(s, id());
    case SKIN_LCM_GETPLAYER:
        // The address points into the list's own storage. Adding, removing or sorting rows makes
        // it invalid, so callers should not keep it.
        return validRow(wParam) ? reinterpret_cast<LRESULT>(&s.rows[wParam].info) : 0;
    case SKIN_LCM_GETCOUNT:
        return static_cast<LRESULT>(s.rows.size());
    case SKIN_LCM_SETITEMTEXT: {
        const SKIN_LIST_TEXT* t = reinterpret_cast<const SKIN_LIST_TEXT*>(lParam);
        if (!validRow(wParam) || !t || t->flag != PLC_TABLE)
            return FALSE;
        s.rows[wParam].tableText = t->text ? t->text : "";
        Repaint(window, s);
        return TRUE;
    }
    case SKIN_LCM_GETITEMTEXT: {
        SKIN_LIST_TEXT* t = reinterpret_cast<SKIN_LIST_TEXT*>(lParam);
        if (!validRow(wParam) || !t || !t->text || t->capacity <= 0)
            return FALSE;
        // Cuts the text to capacity - 1 characters and ends it with a null.
        lstrcpynA(t->text, CellText(s.rows[wParam], t->flag).c_str(), t->capacity);
        return TRUE;
    }
    case SKIN_LCM_SETSTATUS:
        if (!validRow(wParam))
            return FALSE;
        // The status is also the image index and a sort key, yet the row keeps its place until the
        // next Arrange.
        s.rows[wParam].info.status = static_cast<uint32_t>(lParam);
        Repaint(window, s);
        return TRUE;
    case SKIN_LCM_REFRESHITEM:
        Repaint(window, s);
        return 0;
    case SKIN_LCM_SORT:
        if (wParam >= s.columns.size())
            return FALSE;
        s.sortColumn = static_cast<int>(wParam);
        s.ascending = lParam != 0;
        Arrange(s);
        Changed(window, s);
        return TRUE;
    case SKIN_LCM_GETSORT:
        // Column in the low word, direction in the high word: column 2 ascending gives 0x00010002.
        // Without a sort column the low word is 0xFFFF.
        return MAKELONG(static_cast<WORD>(s.sortColumn), s.ascending ? 1 : 0);
    case SKIN_LCM_SETSELFID:
        s.selfId = id();
        s.hasSelf = true;
        // The own row may be in the list already and is brought to the front now; one that comes
        // later is put there by AddRow.
        Arrange(s);
        Changed(window, s);
        return 0;
    case SKIN_LCM_GETSELFID:
        return put(s.selfId);
    case SKIN_LCM_SETRIGHT:
        s.rights = id();
        return 0;
    case SKIN_LCM_GETRIGHT:
        return put(s.rights);
    case SKIN_LCM_SETFRIENDS: {
        const uint64_t* ids = reinterpret_cast<const uint64_t*>(lParam);
        // A null address empties the friends whatever count is given.
        int count = ids ? static_cast<int>(wParam) : 0;
        s.friends.clear();
        for (int i = 0; i < count; ++i)
            s.friends.insert(ids[i]);
        s.friendCount = count;
        Repaint(window, s);
        return 0;
    }
    case SKIN_LCM_GETFRIENDCOUNT:
        return s.friendCount;
    case SKIN_LCM_ISFRIEND:
        return s.friends.count(id()) ? TRUE : FALSE;
    case SKIN_LCM_SETCOLOR:
        if (wParam < SKIN_LC_COUNT) {
            s.colours[wParam] = static_cast<COLORREF>(lParam);
            Repaint(window, s);
        }
        return 0;
    case SKIN_LCM_GETCOLOR:
        return wParam < SKIN_LC_COUNT ? s.colours[wParam] : 0;
    case SKIN_LCM_SETCOLUMNIMAGELIST:
        // The index is not checked against the columns, so images can be set before a skin is
        // loaded. The list draws from the image list and does not destroy it, so it must outlive
        // its use here. Null turns the images off.
        s.columnImages[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
        Repaint(window, s);
        return 0;
    case SKIN_LCM_HITTEST:
        return lParam ? HitRow(window, s, *reinterpret_cast<const POINT*>(lParam)) : -1;
    case SKIN_LCM_GETITEMRECT: {
        int row = static_cast<int>(wParam);
        // Accepts the row cut off at the bottom too, matching the extra row that Paint draws.
        if (!validRow(wParam) || !lParam || row < s.top || row > s.top + VisibleRows(window, s))
            return FALSE;
        RECT client;
        GetClientRect(window, &client);
        RECT* out = reinterpret_cast<RECT*>(lParam);
        int y = kHeaderHeight + (row - s.top) * s.rowHeight;
        *out = {0, y, client.right, y + s.rowHeight};
        return TRUE;
    }
    case SKIN_LCM_SETMENUPLAYER:
        s.menuPlayer = id();
        return 0;
    case SKIN_LCM_GETMENUPLAYER:
        return put(s.menuPlayer);
    case SKIN_LCM_SETPICTUREFUNCS:
        s.profile = reinterpret_cast<PFN_PlayerPicture>(wParam);
        s.head = reinterpret_cast<PFN_PlayerPicture>(lParam);
        return 0;
    case SKIN_LCM_FINDTEXT: {
        const SKIN_LIST_TEXT* t = reinterpret_cast<const SKIN_LIST_TEXT*>(lParam);
        if (!t || !t->text)
            return -1;
        // The search starts at wParam itself and needs the whole text with the same case. To find
        // the next match, pass the last result plus 1.
        for (size_t i = wParam; i < s.rows.size(); ++i)
            if (CellText(s.rows[i], t->flag) == t->text)
                return static_cast<LRESULT>(i);
        return -1;
    }
    case SKIN_LCM_GETSELECTED:
        return s.selected;
    case SKIN_LCM_GETTOPINDEX:
        return s.top;
    case SKIN_LCM_REFLECTNOTIFY:
        return 0;
    case SKIN_LCM_INSERTCOLUMN: {
        const SKIN_LIST_COLUMN* c = reinterpret_cast<const SKIN_LIST_COLUMN*>(lParam);
        if (!c)
            return -1;
        Column column;
        column.title = c->title ? c->title : "";
        column.width = c->width;
        column.format = c->format == LVCFMT_RIGHT ? LVCFMT_RIGHT : LVCFMT_LEFT;
        // A position past the end appends.
        const size_t at = std::min<size_t>(wParam, s.columns.size());
        s.columns.insert(s.columns.begin() + static_cast<std::ptrdiff_t>(at), column);
        for (Row& row : s.rows) {
            // Cells from this position on move along with their columns. With cells a, b a column
            // put in at 1 gives a, blank, b; at 2 the row needs no change, as missing cells read
            // as empty.
            if (at < row.cells.size())
                row.cells.insert(row.cells.begin() + static_cast<std::ptrdiff_t>(at),
                                 std::string());
        }
        Changed(window, s);
        return static_cast<LRESULT>(at);
    }
    case SKIN_LCM_INSERTITEM: {
        Row row = {};
        // The text given becomes the first cell; the others are filled by SKIN_LCM_SETCELLTEXT.
        row.cells.push_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        const size_t at = std::min<size_t>(wParam, s.rows.size());
        s.rows.insert(s.rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
        // A row put in at or above the selection pushes it down: with row 3 selected, inserting at
        // 3 makes it 4.
        if (s.selected >= static_cast<int>(at))
            ++s.selected;
        Changed(window, s);
        return static_cast<LRESULT>(at);
    }
    case SKIN_LCM_SETCELLTEXT: {
        const SKIN_LIST_CELL* c = reinterpret_cast<const SKIN_LIST_CELL*>(lParam);
        if (!validRow(wParam) || !c || c->column < 0 ||
            c->column >= static_cast<int>(s.columns.size()))
            return FALSE;
        std::vector<std::string>& cells = s.rows[wParam].cells;
        // Cells grow on demand, and the ones skipped are empty. Setting column 3 in a row with one
        // cell makes four.
        if (cells.size() <= static_cast<size_t>(c->column))
            cells.resize(static_cast<size_t>(c->column) + 1);
        cells[static_cast<size_t>(c->column)] = c->text ? c->text : "";
        Repaint(window, s);
        return TRUE;
    }
    case SKIN_LCM_GETCELLTEXT: {
        SKIN_LIST_CELL* c = reinterpret_cast<SKIN_LIST_CELL*>(lParam);
        if (!validRow(wParam) || !c || !c->text || c->capacity <= 0 || c->column < 0)
            return FALSE;
        const std::vector<std::string>& cells = s.rows[wParam].cells;
        const size_t column = static_cast<size_t>(c->column);
        lstrcpynA(c->text, column < cells.size() ? cells[column].c_str() : "", c->capacity);
        return TRUE;
    }
    case SKIN_LCM_SETITEMCOLOR: {
        const auto* c = reinterpret_cast<const SKIN_LIST_ITEM_COLOR*>(lParam);
        if (!validRow(wParam) || !c)
            return FALSE;
        s.rows[wParam].colour = *c;
        s.rows[wParam].ownColours = true;
        Repaint(window, s);
        return TRUE;
    }
    case SKIN_LCM_GETITEMCOLOR: {
        auto* c = reinterpret_cast<SKIN_LIST_ITEM_COLOR*>(lParam);
        if (!validRow(wParam) || !c || !s.rows[wParam].ownColours)
            return FALSE;
        *c = s.rows[wParam].colour;
        return TRUE;
    }
    case SKIN_LCM_SETITEMDATA:
        if (!validRow(wParam))
            return FALSE;
        s.rows[wParam].data = lParam;
        return TRUE;
    case SKIN_LCM_GETITEMDATA:
        return validRow(wParam) ? s.rows[wParam].data : 0;
    case SKIN_LCM_DELETEALLITEMS:
        s.rows.clear();
        // Must go together with the rows, or the same players would be refused as duplicates when
        // added again. Columns, sort order, own id and friends stay.
        s.ids.clear();
        s.selected = -1;
        s.top = 0;
        Changed(window, s);
        return TRUE;
    case SKIN_LCM_SETITEMHEIGHT:
        // Row heights are divided by in VisibleRows and HitRow, so zero or less must not get in.
        if (static_cast<int>(wParam) <= 0)
            return FALSE;
        s.rowHeight = static_cast<int>(wParam);
        Changed(window, s);
        return TRUE;
    case SKIN_LCM_GETITEMHEIGHT:
        return s.rowHeight;
    case WM_COMMAND:
        // A high word of 0 and no control handle mean a menu choice. Accelerators and control
        // notifications go to the default handling.
        if (HIWORD(wParam) != 0 || lParam != 0)
            break;
        if (s.owner) {
            switch (LOWORD(wParam)) {
            case PLM_CALL:
                s.owner->OnCall(s.menuPlayer);
                return 0;
            case PLM_INVITE:
                s.owner->OnInvite(s.menuPlayer);
                return 0;
            case PLM_ADD_FRIEND:
                s.owner->OnAddFriend(s.menuPlayer);
                return 0;
            case PLM_DEL_FRIEND:
                s.owner->OnDelFriend(s.menuPlayer);
                return 0;
            case PLM_KICK:
                s.owner->OnKick(s.menuPlayer);
                return 0;
            default:
                // Leaves just the inner switch, so copying the name and showing details also work
                // in a list with an owner.
                break;
            }
        }
        if (LOWORD(wParam) == PLM_COPY_NAME) {
            CopyName(window, s);
            return 0;
        }
        if (LOWORD(wParam) == PLM_DETAILS) {
            ShowDetails(window, s);
            return 0;
        }
        break;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased. Paint fills the whole area anyway, and erasing first
        // would flicker.
        return 1;
    case WM_SIZE:
        Moved(window, s);
        return 0;
    case WM_TIMER:
        if (wParam != kRepaintTimer)
            break;
        // Window timers repeat until killed, and one paint is enough. Clearing the flag next lets
        // a later change set the timer again.
        KillTimer(window, kRepaintTimer);
        s.repaintPending = false;
        Invalidate(window, s);
        return 0;
    case WM_VSCROLL: {
        int page = VisibleRows(window, s);
        switch (LOWORD(wParam)) {
        // None of these steps checks its bounds, as Moved brings top back into range through
        // SetScrollBars.
        case SB_LINEUP: --s.top; break;
        case SB_LINEDOWN: ++s.top; break;
        case SB_PAGEUP: s.top -= page; break;
        case SB_PAGEDOWN: s.top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: s.top = HIWORD(wParam); break;
        default: break;
        }
        Moved(window, s);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // One notch of 120 moves three rows; -240 gives -2 * 3 and moves the list down by six.
        s.top -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
        Moved(window, s);
        return 0;
    case WM_LBUTTONDOWN: {
        // Wheel messages go to the window with the focus, so a click makes the list ready for
        // them.
        SetFocus(window);
        POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (p.y < kHeaderHeight) {
            int column = HitColumn(s, p.x);
            if (column < 0)
                return 0;
            // The same column again turns the order round, and another one starts ascending. This
            // must be worked out before sortColumn is overwritten.
            s.ascending = column == s.sortColumn ? !s.ascending : true;
            s.sortColumn = column;
            Arrange(s);
            Moved(window, s);
            NMLISTVIEW nm = {};
            nm.iItem = -1;
            nm.iSubItem = column;
            // Sent after the sort, so a receiver that reads the rows sees the new order.
            Reflect(window, &nm.hdr, LVN_COLUMNCLICK);
            return 0;
        }
        // A click below the last row gives -1 and so clears the selection.
        s.selected = HitRow(window, s, p);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // The second press of a quick pair arrives as this message and not as WM_LBUTTONDOWN, so a
        // double click on a header sorts once.
        if (p.y < kHeaderHeight)
            return 0;
        const int row = HitRow(window, s, p);
        s.selected = row;
        InvalidateRect(window, nullptr, TRUE);
        NMITEMACTIVATE nm = {};
        nm.hdr.hwndFrom = window;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
        nm.hdr.code = NM_DBLCLK;
        nm.iItem = row;
        nm.ptAction = p;
        // Goes straight to the parent as WM_NOTIFY, unlike the column and right clicks, which
        // Reflect sends to the list itself. iItem is -1 when no row was hit.
        SendMessageA(GetParent(window), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
        return 0;
    }
    case WM_RBUTTONDOWN: {
        POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        int row = HitRow(window, s, p);
        // A right click on empty space keeps the selection, where a left click clears it. The
        // notification still reports -1.
        if (row >= 0)
            s.selected = row;
        InvalidateRect(window, nullptr, TRUE);
        NMITEMACTIVATE nm = {};
        nm.iItem = row;
        nm.ptAction = p;
        Reflect(window, &nm.hdr, NM_RCLICK);
        return 0;
    }
    case WM_GETDLGCODE:
        // Keeps a dialog from using the arrow keys to move between its controls.
        return DLGC_WANTARROWS;
    default:
        break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK ListProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    try {
        if (msg == WM_NCCREATE) {
            const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            ListState* s = new ListState;
            // The creation parameter is cast without a check: whoever creates the window must pass
            // a CPlayerListCtrl pointer or null. Null means no owner, and the owner's hooks are
            // then skipped.
            s->owner = static_cast<CPlayerListCtrl*>(cs->lpCreateParams);
            SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(s));
        }
        ListState* s = State(window);
        if (msg == WM_NCDESTROY) {
            // Cleared before the delete, so that a message arriving afterwards finds no state
            // instead of a dead one.
            SetWindowLongPtrA(window, 0, 0);
            delete s;
            return DefWindowProcA(window, msg, wParam, lParam);
        }
        if (s)
            return Handle(window, *s, msg, wParam, lParam);
    } catch (...) {
        // Nothing may leave a window procedure; a failed step answers 0.
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

bool RegisterListClass(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    // CS_GLOBALCLASS lets other modules of the process create the window by its class name.
    // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would come.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = ListProc;
    wc.cbWndExtra = sizeof(LONG_PTR);  // the state (a property read is a server call under Wine)
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = GLAZEL_LIST_CLASS;
    // A class registered earlier counts as success, so calling this again does no harm.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace glazel
