// The room window of a full room on a real display (bench/room_window_bench.py
// runs it under Xvfb): 500 three-seat tables and 2,000 players. Measured in
// one run: the snapshot's two halves (the room's records, then the player
// list's rows), the first paint of the whole window, a page scroll of the table
// area repainted, and sorting the 2,000 rows by name beside a plain
// comctl32 report list of the same names sorted with the same comparison.
// Targets: snapshot and first paint under 100 ms; sorting at most 2 times
// the report list's. Prints one line; exits 1 when the set-up fails.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/base/program_folder.h"
#include "core/platform/lobby_events.h"
#include "core/room/room_store.h"
#include "rooms/room_wnd.h"
#include "shell/controls/skin_images.h"
#include "shell/skin_engine.h"

namespace {

constexpr uint32_t kTables = 500;
constexpr uint32_t kPlayers = 2000;
constexpr int kRounds = 9;

class Frame : public CRoomFrameLink {
public:
    uint64_t GetUserRights() const override { return 0x21; }
    void FillFriendIds(CPlayerListCtrl&) override { }
};

double Ms(const LARGE_INTEGER& a, const LARGE_INTEGER& b)
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return double(b.QuadPart - a.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// 1,500 players at the tables (every third table playing), 500 standing,
// in a shuffled arrival order.
std::vector<PLAYER_INFO> MakePlayers(std::vector<std::string>& names)
{
    std::vector<PLAYER_INFO> players(kPlayers);
    std::mt19937 rng(20261219);
    for (uint32_t i = 0; i < kPlayers; ++i) {
        PLAYER_INFO& p = players[i];
        memset(&p, 0, sizeof p);
        p.userId = 100000 + i;
        snprintf(p.name, sizeof p.name, "玩家%c%05u", 'A' + static_cast<char>(rng() % 26),
                 static_cast<unsigned>(rng() % 100000));
        p.level = i % 8;
        p.beans = static_cast<int64_t>(rng() % 1000000);
        lstrcpynA(p.levelTitle, i % 2 ? "新手" : "高手", sizeof p.levelTitle);
        if (i < kTables * 3) {
            p.table = i / 3;
            p.seat = i % 3;
            p.state = (p.table % 3 == 0) ? PS_PLAYING : PS_READY;
        } else {
            p.table = kNoPlace;
            p.seat = kNoPlace;
            p.state = PS_NONE;
        }
        names.push_back(p.name);
    }
    std::shuffle(players.begin(), players.end(), rng);
    return players;
}

int CALLBACK CompareNames(LPARAM a, LPARAM b, LPARAM ascending)
{
    int c = lstrcmpiA(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
    return ascending ? c : -c;
}

// The peer: a plain report list of the same names, sorted by the same
// comparison through LVM_SORTITEMS; the median of the rounds in ms.
double SortPlainList(HWND parent, const std::vector<std::string>& names)
{
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT,
                                0, 0, 300, 400, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!list)
        return -1;
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 120;
    column.pszText = const_cast<char*>("昵称");
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    for (size_t i = 0; i < names.size(); ++i) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<char*>(names[i].c_str());
        item.lParam = reinterpret_cast<LPARAM>(names[i].c_str());
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    std::vector<double> times;
    for (int r = 0; r < kRounds; ++r) {
        LARGE_INTEGER a = Now();
        SendMessageA(list, LVM_SORTITEMS, static_cast<WPARAM>(r % 2 == 0),
                     reinterpret_cast<LPARAM>(&CompareNames));
        UpdateWindow(list);
        times.push_back(Ms(a, Now()));
    }
    DestroyWindow(list);
    return Median(times);
}

}  // namespace

int main()
{
    InitCommonControls();
    const std::string folder = ProgramFolder();
    static CSkinEngine engine;
    if (!engine.Load((folder + "Glazel.dll").c_str()) ||
        !engine.Start((folder + "SkinTheme\\basic\\Skin.xml").c_str())) {
        std::printf("the skin engine could not start\n");
        return 1;
    }
    SetSkinImageEngine(&engine);

    HWND top = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                               0, 0, 1000, 700, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    Frame link;
    CLobbyRoomWndFactory factory(&link);
    factory.SetProgramFolder(folder);
    ROOM_TAB_RECORD record = {};
    record.isRoom = 1;
    record.roomId = 501;
    record.kindId = 101;
    record.schemaId = 3;
    record.tableCount = kTables;
    record.roomMode = 1;
    lstrcpynA(record.noticeTitle, "公告", sizeof record.noticeTitle);
    lstrcpynA(record.noticeText, "满员房间", sizeof record.noticeText);
    std::string game = folder + "games\\card\\ddz\\ddz.exe";
    lstrcpynA(record.programPath, game.c_str(), sizeof record.programPath);
    PUBLIC_CFG options = {0, 0, RGB(255, 243, 196), RGB(226, 244, 226)};
    auto* room = static_cast<CLobbyRoomWnd*>(factory.MakeRoomWnd(&options, &record, top));
    char sortFile[MAX_PATH];
    char tempFolder[MAX_PATH];
    GetTempPathA(MAX_PATH, tempFolder);
    snprintf(sortFile, sizeof sortFile, "%sroom_bench_%lu_sort.ini", tempFolder, GetCurrentProcessId());
    room->GetRightPane().GetPlayerList().SetSortFile(sortFile);
    if (!top || !room->CreateRoom(top, 1, RECT{0, 0, 1000, 700}) || !room->BuildTables()) {
        std::printf("the room window could not be made\n");
        return 1;
    }
    room->MoveWindow(0, 0, 1000, 700);
    room->ShowWindow(SW_SHOW);
    Pump();

    std::vector<std::string> names;
    std::vector<PLAYER_INFO> players = MakePlayers(names);
    ROOM_PLAYER_SNAPSHOT snapshot = {kPlayers, players.data()};
    // The snapshot event's two halves timed apart: the room's records (what
    // its handler does before handing the event on), then the player list's
    // handling of the same event.
    LARGE_INTEGER t0 = Now();
    for (const PLAYER_INFO& player : players)
        room->AddPlayerRef(player);
    LARGE_INTEGER t1 = Now();
    room->GetRightPane().GetPlayerList().OnRoomEvent(LobbyEventParam(LEK_ROOM_PLAYER, LRP_SNAPSHOT),
                                                     reinterpret_cast<LPARAM>(&snapshot));
    LARGE_INTEGER t2 = Now();
    RedrawWindow(room->m_hWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    LARGE_INTEGER t3 = Now();
    const double recordsMs = Ms(t0, t1), listMs = Ms(t1, t2), paintMs = Ms(t2, t3);
    const bool allIn = room->GetPlayers().size() == kPlayers &&
        room->GetRightPane().GetPlayerList().GetItemCount() == static_cast<int>(kPlayers);

    // Page scrolls of the table area, each repainted at once.
    HWND area = room->GetLeftPane().GetTableArea().m_hWnd;
    std::vector<double> scrolls;
    for (int r = 0; r < kRounds; ++r) {
        LARGE_INTEGER a = Now();
        SendMessageA(area, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
        UpdateWindow(area);
        GdiFlush();
        scrolls.push_back(Ms(a, Now()));
    }
    const int scrolled = room->GetLeftPane().GetTableArea().GetScrollOffset();

    // Sorting by name: ours against the plain report list.
    CLobbyPlayerList& list = room->GetRightPane().GetPlayerList();
    const int nameColumn = list.FindColumn(PLC_NAME);
    std::vector<double> sorts;
    for (int r = 0; r < kRounds && nameColumn >= 0; ++r) {
        LARGE_INTEGER a = Now();
        list.SortColumn(nameColumn, r % 2 == 0);
        // Painted now: the list paints a change soon after its last paint
        // by its timer, which an update alone would not wait for.
        RedrawWindow(list.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        sorts.push_back(Ms(a, Now()));
    }
    const double plain = SortPlainList(top, names);
    if (!allIn || nameColumn < 0 || plain <= 0 || scrolled == 0) {
        std::printf("the room was not filled (%u records, %d rows, name column %d, scrolled %d)\n",
                    static_cast<unsigned>(room->GetPlayers().size()), list.GetItemCount(), nameColumn,
                    scrolled);
        return 1;
    }
    const double ours = Median(sorts);
    const double total = recordsMs + listMs + paintMs;
    std::printf("%u tables, %u players: records %.1f ms + list snapshot %.1f ms + first paint "
                "%.1f ms = %.1f ms, target under 100 ms: %s; page scroll repainted %.1f ms (median of %d); "
                "sorting %u rows by name %.2f ms, plain report list %.2f ms, ratio %.2f, target "
                "at most 2: %s\n",
                kTables, kPlayers, recordsMs, listMs, paintMs, total, total < 100 ? "met" : "missed",
                Median(scrolls), kRounds, kPlayers, ours, plain, ours / plain,
                ours / plain <= 2 ? "met" : "missed");
    room->DestroyWindow();
    delete room;
    DestroyWindow(top);
    DeleteFileA(sortFile);
    SetSkinImageEngine(nullptr);
    engine.Shutdown();
    engine.Unload();
    return 0;
}
