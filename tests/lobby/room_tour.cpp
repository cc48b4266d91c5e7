/*
 * Drives a real lobby process from a test: starts it, works its windows with window messages and
 * reads back what they show. Messages that carry a pointer go through a block of memory allocated
 * in the lobby's process, written before the send and read after it. Window searches hand a small
 * context record or value to an enumeration callback, and the first match ends the search. Clicks
 * and button presses are posted, so they return before the lobby has acted, and a caller waits for
 * the effect by polling. Table positions are worked out in the test process from the room schema
 * library, to be compared with the screen or clicked on.
 */
#include "tests/lobby/room_tour.h"

#include "outside/glazel/include/glazel_controls.h"
#include "outside/glazel/include/glazel_room_controls.h"
#include "res/shell_res.h"
#include "rooms/room_tables.h"
#include "tests/lobby/tour.h"
#include "tests/support/mirelle_pipe.h"
#include "tests/support/screenshot.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

namespace roomtour {

namespace {

// Limit for one waiting step, not for a whole operation: LogInAsDemo may use it three times, for
// the dialog, the reminder and the main frame, so about 90 seconds.
constexpr DWORD kStepMs = 30000;
constexpr int kCaptionBarId = 1001;

using tour::WaitFor;

// A block of memory in the lobby's process for a message that carries a
// pointer.
class CRemoteBlock {
public:
    // The process handle is borrowed and must stay open until the block is destroyed, since the
    // destructor frees the memory through it.
    CRemoteBlock(HANDLE process, size_t size) : m_process(process), m_size(size)
    {
        // A failed allocation leaves m_at null. Write and Read then return false, so callers learn
        // of it from their first transfer.
        m_at = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~CRemoteBlock()
    {
        if (m_at)
            VirtualFreeEx(m_process, m_at, 0, MEM_RELEASE);
    }
    // A copy would free the same remote address a second time.
    CRemoteBlock(const CRemoteBlock&) = delete;
    CRemoteBlock& operator=(const CRemoteBlock&) = delete;
    char* At() const { return static_cast<char*>(m_at); }
    bool Write(size_t offset, const void* bytes, size_t size) const
    {
        SIZE_T done = 0;
        // A transfer must fit in the block and be complete. ItemText's read, for example, starts
        // at sizeof(TVITEMA) and takes 260 bytes, which ends exactly at the block's end.
        return m_at && offset + size <= m_size &&
            WriteProcessMemory(m_process, At() + offset, bytes, size, &done) && done == size;
    }
    bool Read(size_t offset, void* bytes, size_t size) const
    {
        SIZE_T done = 0;
        return m_at && offset + size <= m_size &&
            ReadProcessMemory(m_process, At() + offset, bytes, size, &done) && done == size;
    }

private:
    HANDLE m_process;
    size_t m_size;
    void* m_at = nullptr;
};

// Lays out the remote block as a TVITEMA with the text buffer right behind it. Both processes must
// agree on the layout of TVITEMA, pointer width included. A failed step gives "".
std::string ItemText(HANDLE process, HWND tree, HTREEITEM item)
{
    CRemoteBlock block(process, sizeof(TVITEMA) + 260);
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = item;
    // The tree follows this pointer in its own process, so it has to be the remote address, not
    // that of a local buffer.
    tv.pszText = block.At() + sizeof tv;
    tv.cchTextMax = 260;
    // One byte more than is read back, so the text is terminated even if all 260 bytes are filled.
    char text[261] = {};
    if (!block.Write(0, &tv, sizeof tv) ||
        !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(block.At())) ||
        !block.Read(sizeof tv, text, 260))
        return "";
    return text;
}

// Lets a label carry more after the name: "Chess (12)" starts with "Chess". A text shorter than
// the start does not match, and an empty start matches everything.
bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// Item handles are plain values that belong to the tree, so this message needs no remote block.
// Null comes back when there is no further item, which ends the callers' loops.
HTREEITEM Next(HWND tree, HTREEITEM item, UINT how)
{
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// Criteria and result of one EnumChildWindows call; found stays null when nothing matches.
struct DescendantSearch {
    const char* className;
    int id;
    DWORD style;
    HWND found;
};

// EnumChildWindows also visits nested children, so a match may lie at any depth. Returning FALSE
// stops it, which keeps the first match from being overwritten.
BOOL CALLBACK MatchDescendant(HWND window, LPARAM param)
{
    auto* s = reinterpret_cast<DescendantSearch*>(param);
    // A null class and a negative id each switch their test off. The style test wants every
    // requested bit set, so a style of 0 passes for any window.
    if (IsWindowVisible(window) && (!s->className || ClassOf(window) == s->className) &&
        (s->id < 0 || GetDlgCtrlID(window) == s->id) &&
        (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & s->style) == s->style) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

// A notice whose text (control 1070) holds the part given as context.
bool IsQuestion(HWND window, void* part)
{
    HWND text = GetDlgItem(window, 1070);
    return text && TextOf(text).find(*static_cast<const std::string*>(part)) != std::string::npos;
}

// The title alone is not enough: the frame must also have its caption bar and be maximised, so a
// poll with this test goes on until the window has reached that state.
bool IsMainFrame(HWND window, void*)
{
    return TextOf(window) == "Tev游戏大厅" && GetDlgItem(window, kCaptionBarId) && IsZoomed(window);
}

// #32770 is the window class Windows gives to dialogs.
bool IsReminder(HWND window, void*)
{
    return ClassOf(window) == "#32770" && TextOf(window) == "Tev安全中心";
}

struct ShownList {
    DWORD pid;
    std::string text;
};

// Returns TRUE throughout so that no window is skipped. Each adds an entry such as [#32770
// "Notice" "OK"], with the window's own text first and then those of its direct children; deeper
// ones are left out.
BOOL CALLBACK ListShown(HWND window, LPARAM param)
{
    auto* l = reinterpret_cast<ShownList*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == l->pid && IsWindowVisible(window)) {
        l->text += " [" + ClassOf(window) + " \"" + TextOf(window) + "\"";
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            l->text += " \"" + TextOf(child) + "\"";
        l->text += "]";
    }
    return TRUE;
}

}  // namespace

CLobbyProcess::~CLobbyProcess()
{
    // The handle is null when Start was not called or failed, and then there is nothing to end or
    // close.
    if (m_process.hProcess) {
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(m_process.hProcess, 0xDEAD);
        // TerminateProcess only asks for the end. Waiting here lets the process be gone before its
        // owner goes on, for instance to touch files it had open.
        WaitForSingleObject(m_process.hProcess, kStepMs);
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
}

bool CLobbyProcess::Start(const std::string& folder, const std::string& pipe)
{
    // `folder` must end with a separator, as the name is appended directly. The quotes keep a path
    // with spaces in one piece.
    std::string command = "\"" + folder + "Lobby.exe\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // The child gets a copy of this process's environment, because CreateProcessA is given none of
    // its own. The variable therefore has to be set before the call, and it is removed afterwards
    // so that later children do not inherit it.
    SetEnvironmentVariableA(testsupport::kMirellePipeVariable, pipe.c_str());
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        folder.c_str(), &startup, &m_process);
    SetEnvironmentVariableA(testsupport::kMirellePipeVariable, nullptr);
    return started != FALSE;
}

HWND CLobbyProcess::LogInAsDemo()
{
    const DWORD pid = Id();
    HWND reminder = SubmitDemoLogin(pid);
    if (!reminder)
        return nullptr;
    Press(reminder, IDCANCEL);
    HWND frame = nullptr;
    // The wait's own result is not used; the two windows are judged afterwards. Both conditions
    // are needed, since the frame may already be up while the reminder is still closing.
    WaitFor(kStepMs, [&] {
        frame = tour::FindProcessWindow(pid, &IsMainFrame);
        return frame && !IsWindow(reminder);
    });
    // A reminder that is still open counts as failure even if the frame was found. If only the
    // frame is missing, null is returned through `frame`.
    return IsWindow(reminder) ? nullptr : frame;
}

std::string CLobbyProcess::Shown() const
{
    ShownList list = {m_process.dwProcessId, ""};
    EnumWindows(&ListShown, reinterpret_cast<LPARAM>(&list));
    return list.text;
}

std::string ClassOf(HWND window)
{
    // Longer class names are cut to 63 characters; a failed call leaves the empty string.
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window)
{
    char text[512] = {};
    // The system copies WM_GETTEXT's buffer between processes, so no remote block is needed. The
    // time limit keeps a window that does not answer from holding up the test for good; its text
    // then reads as "". Longer texts are cut to fit the 512 bytes.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_NORMAL, 5000, nullptr);
    return text;
}

HWND FindDescendant(HWND root, const char* className, int id, DWORD style)
{
    DescendantSearch search = {className, id, style, nullptr};
    EnumChildWindows(root, &MatchDescendant, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindQuestion(DWORD pid, const std::string& part)
{
    // The cast is there only because the context is a void pointer; IsQuestion just reads the
    // string.
    return tour::FindProcessWindow(pid, &IsQuestion, const_cast<std::string*>(&part));
}

// Posted rather than sent, so the call returns even if the handler opens a modal dialog. The
// caller has to wait for the effect itself.
void Press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

HTREEITEM FindRoomItem(HANDLE process, HWND tree, const std::string& kind, const std::string& room,
                       DWORD limitMs)
{
    HTREEITEM found = nullptr;
    // Each poll walks the tree again from its root, so items that were added since the last try
    // are found.
    WaitFor(limitMs, [&] {
        // Folders hold kinds, a kind its groups, a group its rooms; each
        // level is expanded when reached, as a user opens it.
        for (HTREEITEM folder = Next(tree, nullptr, TVGN_ROOT); folder && !found;
             folder = Next(tree, folder, TVGN_NEXT)) {
            for (HTREEITEM k = Next(tree, folder, TVGN_CHILD); k && !found;
                 k = Next(tree, k, TVGN_NEXT)) {
                if (!StartsWith(ItemText(process, tree, k), kind))
                    continue;
                // Sent, not posted: the expansion has been handled before the children are asked
                // for in the next line.
                SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(k));
                for (HTREEITEM g = Next(tree, k, TVGN_CHILD); g && !found;
                     g = Next(tree, g, TVGN_NEXT)) {
                    // The room may also stand directly under its kind, at the level of the groups.
                    // It is then taken as it is and not expanded.
                    if (StartsWith(ItemText(process, tree, g), room)) {
                        found = g;
                        break;
                    }
                    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(g));
                    for (HTREEITEM r = Next(tree, g, TVGN_CHILD); r; r = Next(tree, r, TVGN_NEXT))
                        if (StartsWith(ItemText(process, tree, r), room)) {
                            found = r;
                            break;
                        }
                }
            }
        }
        return found != nullptr;
    });
    return found;
}

bool ItemRect(HANDLE process, HWND tree, HTREEITEM item, RECT* rect)
{
    // Done before the rectangle is asked for, because scrolling moves the item and an item inside
    // a collapsed parent has no rectangle.
    SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    CRemoteBlock block(process, sizeof(RECT));
    // The item goes in where the rectangle comes back.
    return block.Write(0, &item, sizeof item) &&
        SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(block.At())) &&
        block.Read(0, rect, sizeof *rect);
}

void DoubleClick(HWND window, POINT at)
{
    // The cursor is set in screen coordinates, while the mouse messages below carry client
    // coordinates.
    POINT screen = at;
    ClientToScreen(window, &screen);
    // The posted messages carry the cursor's place as it is when they are
    // posted, so the cursor must be there first, not merely asked to go.
    WaitFor(2000, [&] {
        // Set again on each try until the cursor is seen at the point. After two seconds the
        // messages are posted regardless.
        SetCursorPos(screen.x, screen.y);
        POINT now = {};
        return GetCursorPos(&now) && now.x == screen.x && now.y == screen.y;
    });
    const LPARAM where = MAKELPARAM(at.x, at.y);
    // The order Windows uses for a double click: the second press arrives as WM_LBUTTONDBLCLK in
    // place of a second WM_LBUTTONDOWN.
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageA(window, WM_LBUTTONUP, 0, where);
    PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    PostMessageA(window, WM_LBUTTONUP, 0, where);
}

int TabCount(HWND content)
{
    // A missing or hidden tab control gives 0, the same as one without tabs.
    HWND tab = FindDescendant(content, nullptr, 1003);
    return tab ? static_cast<int>(SendMessageA(tab, SKIN_TCM_GETITEMCOUNT, 0, 0)) : 0;
}

std::vector<std::vector<std::string>> ListCells(HANDLE process, HWND list)
{
    // Column flags are asked for in column order, so the texts of each row come out in that order
    // too.
    std::vector<DWORD> flags;
    const int columns = static_cast<int>(SendMessageA(list, SKIN_LCM_GETCOLUMNCOUNT, 0, 0));
    for (int column = 0; column < columns; ++column)
        flags.push_back(static_cast<DWORD>(SendMessageA(list, SKIN_LCM_GETCOLUMNFLAG, column, 0)));
    return ListTexts(process, list, flags);
}

// Stops as soon as `most` colours are known, which also bounds the inner search. With most = 3,
// the pixels A A B C D give 3 and D is not looked at. A failed capture gives 0.
int DistinctColours(const RECT& rect, int most)
{
    testsupport::Screenshot shot;
    if (!testsupport::CaptureScreen(rect, shot))
        return 0;
    std::vector<uint32_t> seen;
    for (uint32_t pixel : shot.pixels) {
        bool known = false;
        for (uint32_t s : seen)
            known = known || s == pixel;
        if (!known) {
            seen.push_back(pixel);
            if (static_cast<int>(seen.size()) >= most)
                break;
        }
    }
    return static_cast<int>(seen.size());
}

const std::vector<std::string>& BotNames()
{
    static const std::vector<std::string> names = {"小明",     "阿强",   "牌王老李",
                                                   "快乐小猪", "风清扬", "棋圣"};
    return names;
}

std::vector<std::vector<std::string>> ListTexts(HANDLE process, HWND list,
                                                const std::vector<DWORD>& flags)
{
    std::vector<std::vector<std::string>> rows;
    const int count = static_cast<int>(SendMessageA(list, SKIN_LCM_GETCOUNT, 0, 0));
    CRemoteBlock block(process, sizeof(SKIN_LIST_TEXT) + 260);
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> texts;
        for (DWORD flag : flags) {
            // The same layout as in ItemText: the request first, the text buffer behind it at its
            // remote address. The one block is reused for each cell.
            SKIN_LIST_TEXT asked = {flag, block.At() + sizeof asked, 260};
            char text[261] = {};
            if (block.Write(0, &asked, sizeof asked) &&
                SendMessageA(list, SKIN_LCM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(block.At())))
                block.Read(sizeof asked, text, 260);
            // Added even when the cell could not be read, as "". Each row thus has exactly one
            // text per flag, and callers may index it by the flag's position.
            texts.push_back(text);
        }
        rows.push_back(texts);
    }
    return rows;
}

namespace {

// The schema holds picture handles as 32-bit numbers, widened here to a handle. A null handle or
// one that GetObjectA refuses counts as 0 by 0.
SIZE PictureSize(uint32_t handle)
{
    BITMAP info = {};
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(handle));
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

// The room's tables are equal cells in rows under a 20-pixel margin; the
// width left over is shared out as equal gaps before, between and after
// the cells of a row, the first columns taking one pixel more each until
// the remainder is used up.
constexpr int kTopMargin = 20;

}  // namespace

// `table` is written only on success. Example: width 1002, cells 300 by 200, 50 tables, index 5.
// Three columns fit and leave 102 pixels, so four gaps of 25 and a remainder of 2. Index 5 is
// column 2 of row 1: x = 25 + 2 * 325 + 2 = 677, y = 20 + 200 = 220.
bool ComputeTable(const std::string& folder, uint32_t schemaId, int tableCount, int areaWidth,
                  int index, TableGeometry* table)
{
    // The altered search path makes Windows look for the library's own dependencies in the
    // library's folder instead of the test's. It calls for an absolute path.
    HMODULE library = LoadLibraryExA((folder + "common\\Pendrake.dll").c_str(), nullptr,
                                     LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return false;
    auto getSchema = reinterpret_cast<PFN_GetRoomSchema>(
        reinterpret_cast<void*>(GetProcAddress(library, "GetRoomSchema")));
    std::vector<ROOM_SCHEMA_SEAT> entries(kSchemaSeatCapacity);
    // Holds the array's capacity before the call and is read as the number of seats after it. The
    // loop below checks the capacity again, so a larger number cannot run past the array.
    uint32_t seatCount = kSchemaSeatCapacity;
    ROOM_SCHEMA schema;
    memset(&schema, 0, sizeof schema);
    schema.seatCount = &seatCount;
    schema.seats = entries.data();
    // The order matters: the export must exist before it is called, and the sizes are looked at
    // only once the schema is filled. A zero width would divide by zero below.
    const bool filled = getSchema && getSchema(schemaId, &schema) && schema.tableWidth > 0 &&
        schema.tableHeight > 0 && tableCount > 0 && index >= 0 && index < tableCount;
    if (filled) {
        const int w = static_cast<int>(schema.tableWidth);
        const int h = static_cast<int>(schema.tableHeight);
        // An area narrower than one cell is treated as one cell wide, so there is at least one
        // column and `index % cols` is defined.
        const int width = areaWidth < w ? w : areaWidth;
        // Fewer tables than would fit are spread over the whole width: two cells of 300 in 1000
        // pixels leave 400, so the gaps are 133 with 1 over, and the cells start at 133 and 567.
        const int cols = width / w < tableCount ? width / w : tableCount;
        const int extra = width - cols * w;
        const int gap = extra / (cols + 1);
        const int rest = extra % (cols + 1);
        const int col = index % cols;
        const int x = gap + col * (w + gap) + (col < rest ? col : rest);
        const int y = kTopMargin + (index / cols) * h;
        table->cell = RECT{x, y, x + w, y + h};
        // A geometry object that is used again must not keep the seats of the previous table.
        table->seats.clear();
        for (uint32_t i = 0; i < seatCount && i < kSchemaSeatCapacity; ++i) {
            // A seat's pictures: the first stands for all three; its left
            // edge is centred by the picture's height, as the tables do.
            const SIZE size = PictureSize(entries[i].emptyImages[0]);
            // For a picture 32 wide and 48 high in a cell of 300, the left edge is (300 - 48) / 2
            // = 126 before the offset; the right edge then follows from the true width, at 158.
            const int sx = x + (w - size.cy) / 2 + entries[i].seatOffsetX;
            const int sy = y + (h - size.cy) / 2 + entries[i].seatOffsetY;
            table->seats.push_back(RECT{sx, sy, sx + size.cx, sy + size.cy});
        }
        // Unlike a seat, the button is centred by its own width.
        const SIZE button = PictureSize(schema.buttonImages[0]);
        const int bx = x + (w - button.cx) / 2 + schema.buttonOffsetX;
        const int by = y + (h - button.cy) / 2 + schema.buttonOffsetY;
        table->button = RECT{bx, by, bx + button.cx, by + button.cy};
        table->frame = RECT{x + schema.frameLeft, y + schema.frameTop, x + schema.frameRight,
                            y + schema.frameBottom};
        table->frameColour = schema.frameColour;
    }
    // Comes last because the function and the pictures belong to the library; by now the table
    // holds plain numbers only.
    FreeLibrary(library);
    return filled;
}

namespace {

struct ClassSearch {
    DWORD pid;
    const char* className;
    HWND found;
};

// Works on top-level windows, which EnumWindows lists for all processes, hence the check of the
// owner.
BOOL CALLBACK MatchClass(HWND window, LPARAM param)
{
    auto* s = reinterpret_cast<ClassSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == s->pid && IsWindowVisible(window) && ClassOf(window) == s->className) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

// The move comes first so that a control which follows the pointer knows of it before the press.
// `held` goes with the press only, as the button is no longer down at the release.
void ClickWith(HWND window, POINT at, UINT down, UINT up, WPARAM held)
{
    POINT screen = at;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessageA(window, WM_MOUSEMOVE, 0, where);
    PostMessageA(window, down, held, where);
    PostMessageA(window, up, 0, where);
}

}  // namespace

HWND FindProcessWindow(DWORD pid, const char* className)
{
    // Selects by class alone; the function of the same name in `tour` takes a test function
    // instead.
    ClassSearch search = {pid, className, nullptr};
    EnumWindows(&MatchClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void Click(HWND window, POINT at)
{
    ClickWith(window, at, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
}

void RightClick(HWND window, POINT at)
{
    ClickWith(window, at, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON);
}

// Compares exact values, so blended edge pixels do not count. A failed capture also gives 0.
int CountColour(const RECT& rect, COLORREF colour)
{
    testsupport::Screenshot shot;
    if (!testsupport::CaptureScreen(rect, shot))
        return 0;
    int count = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            count += shot.ColourAt(x, y) == colour;
    return count;
}

}  // namespace roomtour

namespace roomtour {

namespace {

// Only points at FindTopWindow's arguments, so it must not be kept beyond that call.
struct TopWindow {
    const char* className;
    const std::string* text;
};

bool IsTopWindow(HWND window, void* context)
{
    const auto* top = static_cast<const TopWindow*>(context);
    return ClassOf(window) == top->className && TextOf(window) == *top->text;
}

// A dialog with a child whose text holds the part given as context.
bool IsMessageBox(HWND window, void* part)
{
    // The cheap class test goes first; the children's texts each need a message to the other
    // process.
    if (ClassOf(window) != "#32770")
        return false;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (TextOf(child).find(*static_cast<const std::string*>(part)) != std::string::npos)
            return true;
    return false;
}

bool HasChild(HWND window, void* id)
{
    // The context is the id itself packed into a pointer, not an address. Only direct children are
    // looked at.
    return GetDlgItem(window, static_cast<int>(reinterpret_cast<intptr_t>(id))) != nullptr;
}

}  // namespace

void PressKey(HWND window, UINT key)
{
    PostMessageA(window, WM_KEYDOWN, key, 1);
    // The low bits give a repeat count of 1; the two top bits say that the key was down before and
    // is now being released.
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

HWND FindTopWindow(DWORD pid, const char* className, const std::string& text)
{
    TopWindow top = {className, &text};
    return tour::FindProcessWindow(pid, &IsTopWindow, &top);
}

int ListRowOf(HANDLE process, HWND list, uint64_t id)
{
    // The 64-bit id is passed by address, so it has to lie in the lobby's memory before the list
    // is asked.
    CRemoteBlock block(process, sizeof id);
    if (!block.Write(0, &id, sizeof id))
        return -1;
    return static_cast<int>(
        SendMessageA(list, SKIN_LCM_FINDPLAYER, 0, reinterpret_cast<LPARAM>(block.At())));
}

bool ListRowRect(HANDLE process, HWND list, int row, RECT* rect)
{
    CRemoteBlock block(process, sizeof *rect);
    return SendMessageA(list, SKIN_LCM_GETITEMRECT, row, reinterpret_cast<LPARAM>(block.At())) &&
        block.Read(0, rect, sizeof *rect);
}

// False also when the id could not be written, so it does not prove that the list knows the
// player.
bool ListMarksFriend(HANDLE process, HWND list, uint64_t id)
{
    CRemoteBlock block(process, sizeof id);
    return block.Write(0, &id, sizeof id) &&
        SendMessageA(list, SKIN_LCM_ISFRIEND, 0, reinterpret_cast<LPARAM>(block.At())) != 0;
}

HWND SubmitDemoLogin(DWORD pid)
{
    HWND dialog = nullptr;
    // The assignment inside the condition keeps the dialog that ended the wait.
    if (!WaitFor(kStepMs, [&] { return (dialog = tour::FindLoginDialog(pid)) != nullptr; }))
        return nullptr;
    HWND page = nullptr;
    // The input fields lie on a page inside the dialog; the page is recognised as the direct child
    // that holds the account control.
    for (HWND child = GetWindow(dialog, GW_CHILD); child && !page;
         child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, IDC_TAB_ACCOUNT))
            page = child;
    if (!page)
        return nullptr;
    HWND account = FindWindowExA(GetDlgItem(page, IDC_TAB_ACCOUNT), nullptr, "Edit", nullptr);
    // Selects what is already there, so the first typed character replaces it instead of being
    // added to it.
    SendMessageA(account, EM_SETSEL, 0, -1);
    for (const char* ch = "demo"; *ch; ++ch)
        SendMessageA(account, WM_CHAR, static_cast<WPARAM>(*ch), 0);
    SendMessageA(GetDlgItem(page, IDC_TAB_PASSWORD), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>("demo123"));
    // The login button is a control of the dialog itself, not of the page.
    Press(dialog, IDC_LOGIN_OK);
    HWND reminder = nullptr;
    WaitFor(kStepMs, [&] { return (reminder = tour::FindProcessWindow(pid, &IsReminder)); });
    return reminder;
}

HWND FindMessageBox(DWORD pid, const std::string& part)
{
    return tour::FindProcessWindow(pid, &IsMessageBox, const_cast<std::string*>(&part));
}

HWND FindTopWithChild(DWORD pid, int id)
{
    return tour::FindProcessWindow(pid, &HasChild,
                                   reinterpret_cast<void*>(static_cast<intptr_t>(id)));
}

std::vector<POINT> SeatCentres(const std::string& folder, uint32_t schemaId, HWND tables, int table)
{
    // The room is taken to have more tables than fit in a row, so the
    // columns are as many as the area's width holds.
    const int manyTables = 10000;
    std::vector<POINT> centres;
    RECT client;
    TableGeometry geometry;
    // A client rectangle starts at 0, so its right edge is the area's width.
    if (!GetClientRect(tables, &client) ||
        !ComputeTable(folder, schemaId, manyTables, client.right, table, &geometry))
        return centres;
    for (const RECT& seat : geometry.seats) {
        POINT centre = {(seat.left + seat.right) / 2, (seat.top + seat.bottom) / 2};
        ClientToScreen(tables, &centre);
        centres.push_back(centre);
    }
    return centres;
}

std::vector<std::string> ReportLines(const std::string& report)
{
    // A report that does not exist yet reads as no lines, which lets ReportShows start polling
    // before the file is there.
    std::vector<std::string> lines;
    FILE* file = fopen(report.c_str(), "rb");
    if (!file)
        return lines;
    char line[1024];
    // A line that fills the buffer is continued in a further entry, and a last line still without
    // its line end is returned as far as it goes.
    while (fgets(line, sizeof line, file)) {
        std::string text(line);
        // The file is opened in binary mode, so the carriage return of a Windows line end is still
        // there and is taken off with the newline.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    fclose(file);
    return lines;
}

bool ReportShows(const std::string& report, const std::string& line)
{
    // Reads the whole report again on each try and compares whole lines, so a line that merely
    // contains the wanted text does not count.
    return WaitFor(kStepMs, [&] {
        const std::vector<std::string> lines = ReportLines(report);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
}

std::string ReportText(const std::string& report)
{
    std::string text;
    // Each line is followed by the separator, the last one too: "a" and "b" give "a; b; ".
    for (const std::string& line : ReportLines(report))
        text += line + "; ";
    return text;
}

std::string OwnPlace(HANDLE process, HWND list)
{
    // The order of the flags fixes the indexes used below: 0 is the name, 1 the table, 2 the
    // status. Table "3" with status "1" gives "3/1", and a row with both empty gives "/", which
    // stays distinct from having no row.
    for (const auto& row : ListTexts(process, list, {PLC_NAME, PLC_TABLE, PLC_STATUS}))
        if (row[0] == "demo")
            return row[1] + "/" + row[2];
    return "";
}

}  // namespace roomtour
