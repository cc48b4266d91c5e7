// CRoomPlatform: what the room window's seat steps and player actions ask
// of the room session, and the boxes they run around those requests. The
// room window keeps one; the default forwards to the LC_ functions of the
// room session, which run on the UI thread while it keeps pumping messages,
// so room events may arrive before a call returns.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <string>

struct ENTERED_ROOM;
struct PLAYER_INFO;
class CLobbyRoomWnd;

class CRoomPlatform {
public:
    virtual ~CRoomPlatform() = default;

    // 0 or an LR_ code.
    virtual uint32_t SitDown(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password);
    virtual uint32_t LookOn(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password);
    virtual uint32_t LeaveTable(ENTERED_ROOM* room);
    // Nonzero while a game client is linked to the room.
    virtual uint32_t IsLinked(ENTERED_ROOM* room);
    virtual uint32_t SendGameStartInfo(ENTERED_ROOM* room);
    virtual uint32_t StopGameClient(ENTERED_ROOM* room);
    virtual uint32_t CallPlayer(ENTERED_ROOM* room, uint64_t id);
    virtual uint32_t InvitePlayer(ENTERED_ROOM* room, uint64_t id);
    virtual uint32_t KickPlayer(ENTERED_ROOM* room, uint64_t id);
    // 1 and the player's current view, or 0 when the session does not know him.
    virtual int FindPlayer(ENTERED_ROOM* room, uint64_t id, PLAYER_INFO* out);

    // The boxes. Each answers IDOK, IDCANCEL, or IDABORT when the room went
    // while it ran.
    // The table password box; *password holds what was typed after IDOK.
    virtual int RunPasswordBox(CLobbyRoomWnd& room, std::string* password);
    // Starts the game client for the user's seat (IDOK when it started).
    virtual int RunSitDownBox(CLobbyRoomWnd& room, HWND tableArea);
    // Starts the game client for watching; (x, y) the table area's centre.
    virtual int RunLookOnBox(CLobbyRoomWnd& room, int x, int y);
    // The information notice of a failure; its result (IDOK, IDCANCEL).
    virtual int ShowNotice(CLobbyRoomWnd& room, const char* text);
    // Tracks a popup menu at a screen point with the room window as owner;
    // the chosen command, or 0 for none.
    virtual UINT TrackMenu(CLobbyRoomWnd& room, HMENU menu, POINT point);
    // Sound resource 189 of the program, played asynchronously.
    virtual void PlayCallSound();
};
