// The flat functions through which windows reach the lobby session and the
// single-instance guard. Each forwards to one method of g_core (or of the
// process's guard); all are called on the UI thread.
#pragma once

#include "compat/compat.h"

#include <cstdint>

#include "core/platform/core_records.h"

// ---- Session and game list ----
uint32_t LC_Login(LOGIN_REQUEST* request);
// Has no result, so a caller cannot learn from it whether the logout worked.
void LC_Logout(HWND window);
uint32_t LC_EnumGameKinds(GAME_KIND_LIST* out, HWND window);
uint32_t LC_EnumGameServers(uint32_t kindId, GAME_SERVER_LIST* out);
uint32_t LC_EnumServerGroups(uint32_t kindId, SERVER_GROUP_LIST* out);
// Mind the order: secondId comes before id, and swapping them still compiles.
uint32_t LC_EnumGameRoomsEx(uint32_t secondId, uint32_t id, GAME_ROOM_LIST* out);
// Takes two windows of the same type, so a swap goes unnoticed by the compiler. The name of each
// parameter is the only guide.
uint32_t LC_StartOnlineRefresh(HWND countWindow, HWND waitWindow);
uint32_t LC_GetLoginInfo(LOGIN_INFO* out, HWND window);
uint32_t LC_GetLoginInfoEx(LOGIN_INFO_EX* out, HWND window);
uint32_t LC_GetLobbyScheme(LOBBY_SCHEME* out, HWND window);
uint32_t LC_SetGameCfg(uint32_t a, ENTERED_ROOM* room, GAME_CFG* cfg, HWND window);
uint32_t LC_SetPublicCfg(PUBLIC_CFG* cfg, HWND window);
uint32_t LC_GetPublicCfg(HWND window, PUBLIC_CFG* out);
// The ids are 64-bit and read-only here. An array of 32-bit ids does not convert and has to be
// widened first.
uint32_t LC_AddToPlayerList(uint32_t clear, uint32_t listType, const uint64_t* ids, uint32_t count,
                            HWND window);
// The entry is passed through a non-const pointer, so the caller has to own a writable one.
uint32_t LC_AddToPlayerList2(uint32_t kind, uint32_t b, uint32_t listType, PLAYER_LIST_ENTRY* out,
                             HWND window);
uint32_t LC_DeleteFromPlayerList(const uint64_t* ids, uint32_t count, HWND window);
uint32_t LC_EnumPlayerList(uint32_t listType, HWND window, PLAYER_ID_LIST* out);
uint32_t LC_EnumPlayerList2(uint32_t listType, HWND window, PLAYER_LIST* out);

// ---- Account and strongbox ----
uint32_t LC_TestUserExists(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy, uint32_t kind,
                           const void* value, void* out, HWND window);
// The output is an untyped pointer, here and in the other functions with a void* out. The compiler
// checks neither its type nor its size, so the caller must match what the core method writes.
uint32_t LC_UserRegister(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy,
                         REGISTER_INFO* record, void* out, HWND window);
uint32_t LC_GetUserInfo(uint32_t* partMask, USER_INFO* out, HWND window);
// The record is passed by value: the caller's own copy stays as it was, whatever happens to it
// during the call.
uint32_t LC_SetUserInfo(uint32_t partMask, USER_INFO info, HWND window);
uint32_t LC_SetUserPassword(uint32_t a, HWND window);
uint32_t LC_SetUserPasswordEx(uint32_t a, uint32_t b, HWND window);
uint32_t LC_SetUserLabel(uint32_t a, HWND window);
uint32_t LC_QueryUserName(uint32_t kind, const void* value, void* out, HWND window);
uint32_t LC_BindMac(uint32_t a, HWND window);
uint32_t LC_BindMacEx(uint32_t a, uint32_t b, HWND window);
uint32_t LC_TestBindMac(uint32_t a, HWND window);
uint32_t LC_TestBankExists(void* out, HWND window);
uint32_t LC_AddBank(uint32_t a, HWND window);
uint32_t LC_SetBankPassword(uint32_t a, HWND window);
uint32_t LC_SetBankPasswordEx(uint32_t a, uint32_t b, HWND window);
uint32_t LC_LoginBank(uint32_t a, HWND window);
uint32_t LC_LogoutBank(HWND window);
uint32_t LC_GetBankInfo(BANK_INFO* out, HWND window);
uint32_t LC_SetBankTransfer(uint32_t direction, uint32_t a, uint32_t b, uint32_t c, HWND window);
// The last number follows the window instead of standing beside the first one, so this is not the
// argument list of LC_SetBankTransfer with a wider amount.
uint32_t LC_SetBankTransferEx(uint32_t direction, uint32_t a, int64_t beans, HWND window,
                              uint32_t b);
uint32_t LC_GameTransferDeposit(uint32_t a, int64_t beans, HWND window);
uint32_t LC_GameTransferWithdraw(uint32_t a, int64_t beans, HWND window);
// Compared with LC_GameTransferDeposit, two more numbers follow the window.
uint32_t LC_GameTransferExDeposit(uint32_t a, int64_t beans, HWND window, uint32_t b, uint32_t c);
uint32_t LC_GameTransferExWithdraw(uint32_t a, int64_t beans, HWND window, uint32_t b, uint32_t c);
// The value comes back through a 64-bit pointer; the return value is only the result code.
uint32_t LC_GetGameResource(uint32_t a, int64_t* out, HWND window);
uint32_t LC_QueryBankTransferLog(uint32_t a, uint32_t b, HWND window, uint32_t c, uint32_t d,
                                 uint32_t e);

// ---- Single-instance guard (results through MapInstanceResult) ----
uint32_t LC_CreateInstanceGuard(const char* name);
// The window goes to the same guard object that LC_CreateInstanceGuard works on, so no handle has
// to be passed between these four calls.
uint32_t LC_StoreMainWindow(HWND window);
uint32_t LC_ActivateOtherInstance();
uint32_t LC_CloseInstanceGuard();
