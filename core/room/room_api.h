// The flat functions through which room windows reach the room session
// g_room. Each forwards to one entry of the session; all are called on the
// UI thread. 64-bit player ids come as their low and high words.
#pragma once

#include "compat/compat.h"

#include <cstdint>

#include "core/platform/core_records.h"
#include "core/room/room_records.h"
#include "core/room/room_store.h"

class CRoomSession;

// The process's room session.
extern CRoomSession g_room;

// Enters the room through the lobby session with g_room as the receiver of
// its events; on success *room is the new record and *cfg the room's game
// settings.
uint32_t LC_EnterRoom(uint32_t roomId, HWND notifyWindow, ENTERED_ROOM** room, GAME_CFG* cfg);
// Hands the session the lobby session's user id, then opens the room: its
// events are followed and its snapshot awaited (up to 15000 ms).
uint32_t LC_OpenRoomSession(ENTERED_ROOM* room, HWND waitWindow, HWND roomWindow);
uint32_t LC_LeaveRoom(ENTERED_ROOM* room, HWND waitWindow);
// The library's result of the exit.
uint32_t LC_CloseRoom(ENTERED_ROOM* room);
uint32_t LC_SitDown(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password);
uint32_t LC_LookOn(ENTERED_ROOM* room, uint32_t table, uint32_t seat, const char* password);
uint32_t LC_LeaveTable(ENTERED_ROOM* room);
uint32_t LC_SetTablePassword(ENTERED_ROOM* room, const char* password, HWND waitWindow);
uint32_t LC_SetIPRestriction(ENTERED_ROOM* room, uint32_t value, HWND waitWindow);
uint32_t LC_CallPlayer(ENTERED_ROOM* room, uint32_t idLow, uint32_t idHigh);
uint32_t LC_InvitePlayer(ENTERED_ROOM* room, uint32_t idLow, uint32_t idHigh);
uint32_t LC_KickPlayer(ENTERED_ROOM* room, uint32_t idLow, uint32_t idHigh);
// Target all ones: everybody in the room.
uint32_t LC_SendChat(ENTERED_ROOM* room, uint32_t targetLow, uint32_t targetHigh, const char* text,
                     uint16_t length);
// 1 found, 0 not.
int LC_FindPlayer(ENTERED_ROOM* room, uint32_t idLow, uint32_t idHigh, PLAYER_INFO* out);
// Runs what a posted LEK_ROOM_CALL carries (lParam); the call's result.
uint32_t LC_RunRoomCall(ENTERED_ROOM* room, ROOM_CALL* call);
// Nonzero when a game client is linked.
uint32_t LC_IsRoomLinked(ENTERED_ROOM* room);
uint32_t LC_StartGameClient(ENTERED_ROOM* room);
uint32_t LC_SendGameStartInfo(ENTERED_ROOM* room);
uint32_t LC_StopGameClient(ENTERED_ROOM* room);
