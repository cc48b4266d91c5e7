// Driving rooms in the real Lobby.exe from a test process: its windows found
// by class and id, the game tree and player list read through memory in the
// lobby's process (their messages carry pointers), the question boxes by
// their text, and the stand-in reached through its control pipe.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace roomtour {

// A Lobby.exe started from a program folder with the stand-in's control
// pipe named, ended by its id when this object goes if it still runs.
class CLobbyProcess {
public:
    ~CLobbyProcess();
    // Starts `folder` + "Lobby.exe" with MIRELLE_CONTROL_PIPE = `pipe`.
    bool Start(const std::string& folder, const std::string& pipe);
    // Logs in as demo through the login dialog, closes the security
    // reminder and answers the maximised main frame, or null.
    HWND LogInAsDemo();
    DWORD Id() const { return m_process.dwProcessId; }
    HANDLE Handle() const { return m_process.hProcess; }
    // The visible top-level windows and their child texts, for failures.
    std::string Shown() const;

private:
    PROCESS_INFORMATION m_process = {};
};

// The first descendant of `root` of window class `className` (null: any)
// with control id `id` (-1: any) and all of the `style` bits that is visible.
HWND FindDescendant(HWND root, const char* className, int id = -1, DWORD style = 0);
std::string ClassOf(HWND window);
std::string TextOf(HWND window);

// A visible top-level window of `pid` whose text control 1070 holds `part`.
HWND FindQuestion(DWORD pid, const std::string& part);
void Press(HWND dialog, int id);

// The game tree: the item whose text starts with `room`, under the kind
// whose text starts with `kind`, the kind and its groups expanded as a user
// would until the room shows (null when it did not within `limitMs`).
HTREEITEM FindRoomItem(HANDLE process, HWND tree, const std::string& kind,
                       const std::string& room, DWORD limitMs);
// The item's text rectangle (client coordinates) after it is scrolled into
// view; false when the tree has no such item.
bool ItemRect(HANDLE process, HWND tree, HTREEITEM item, RECT* rect);
// A double click at `at` (client coordinates of `window`), the cursor put
// there first since the tree takes the point of the queued message.
void DoubleClick(HWND window, POINT at);

// The content window's room tabs, the home tab included.
int TabCount(HWND content);
// Every cell's text of the skinned player list `list` (rows, then columns).
std::vector<std::vector<std::string>> ListCells(HANDLE process, HWND list);

// Colours seen in the screen's area of `rect`, counted up to `most`.
int DistinctColours(const RECT& rect, int most);

// The built-in world's bots.
const std::vector<std::string>& BotNames();

// Texts of every row of the skinned player list `list` by column flag
// (PLC_ of glazel_room_controls.h), whether or not a column shows them.
std::vector<std::vector<std::string>> ListTexts(HANDLE process, HWND list,
                                                const std::vector<DWORD>& flags);

// One table of a room as the program lays it out, in the table area's
// client coordinates: its cell, its seats (in schema order), its button and
// the frame drawn round the user's own table, in its colour.
struct TableGeometry {
    RECT cell;
    std::vector<RECT> seats;
    RECT button;
    RECT frame;
    COLORREF frameColour;
};
// The layout of table `index` (0-based) of a room of `tableCount` tables
// with schema `schemaId`, the area `areaWidth` wide and scrolled to its
// top: the schema is asked of `folder` + "common\Pendrake.dll" in this
// process and its pictures' sizes and offsets placed as the table area and
// its tables place them. False when the library or the schema is missing.
bool ComputeTable(const std::string& folder, uint32_t schemaId, int tableCount, int areaWidth,
                  int index, TableGeometry* table);

// A visible top-level window of `pid` of window class `className`, or null.
HWND FindProcessWindow(DWORD pid, const char* className);
// A left or right click at `at` (client coordinates of `window`), the
// cursor put there first.
void Click(HWND window, POINT at);
void RightClick(HWND window, POINT at);
// The pixels of exactly `colour` in the screen's area of `rect`.
int CountColour(const RECT& rect, COLORREF colour);

}  // namespace roomtour

namespace roomtour {

// A key pressed and let go in `window` (posted).
void PressKey(HWND window, UINT key);

// The first visible top-level window of `pid` of class `className` whose
// text is `text`.
HWND FindTopWindow(DWORD pid, const char* className, const std::string& text);

// The skinned player list's row of player `id`, -1 when not there.
int ListRowOf(HANDLE process, HWND list, uint64_t id);
// The row's rectangle in the list's client area; false when not shown.
bool ListRowRect(HANDLE process, HWND list, int row, RECT* rect);
// Whether the list marks player `id` as a friend.
bool ListMarksFriend(HANDLE process, HWND list, uint64_t id);

// Logs in as demo through the login dialog of `pid` once it is up and
// answers the security reminder that follows, left open, or null.
HWND SubmitDemoLogin(DWORD pid);
// A visible message box of `pid` (the system's, whose text control has no
// fixed id) with a child whose text holds `part`.
HWND FindMessageBox(DWORD pid, const std::string& part);
// The screen centres of the seats of table `table` (0-based) in the room's
// table area `tables` while its view is at the top, laid out as the area
// lays out the schema `schemaId` of `folder`'s room library; empty when the
// library gives no schema.
std::vector<POINT> SeatCentres(const std::string& folder, uint32_t schemaId, HWND tables,
                               int table);
// The first visible top-level window of `pid` with a child of control id
// `id`.
HWND FindTopWithChild(DWORD pid, int id);

// The demo game client's report, line by line as far as it is written;
// whether it comes to hold the line `line` within a step's time; all of it
// on one line, for a failure's message.
std::vector<std::string> ReportLines(const std::string& report);
bool ReportShows(const std::string& report, const std::string& line);
std::string ReportText(const std::string& report);
// demo's table number and status as the player list `list` shows them
// ("" when he has no row).
std::string OwnPlace(HANDLE process, HWND list);

}  // namespace roomtour
