/*
 * Gives plain functions access to one global session object, g_core, and to one instance guard
 * shared by the whole process. Arguments go on as they came, in places reordered or joined by a
 * null, and the session's result code comes back unaltered, while guard results pass through
 * MapInstanceResult first. Apart from the trace setup in LC_Login, no work is done on the way.
 * Pointers, counts and amounts are not checked here, so a null or a zero reaches the core as
 * given.
 */
#include "core/lobby/lobby_api.h"

#include <cstring>

#include "core/base/instance_guard.h"
#include "core/lobby/lobby_core.h"
#include "core/base/result_codes.h"
#include "core/base/trace_log.h"

namespace {

CSingleInstanceGuard& InstanceGuard()
{
    // Built on the first call and kept until the process ends, so the four guard functions at the
    // end work on the same object whichever of them runs first.
    static CSingleInstanceGuard guard;
    return guard;
}

}  // namespace

uint32_t LC_Login(LOGIN_REQUEST* request)
{
    // The core's trace object follows the program folder on every login.
    char path[MAX_PATH] = {};
    // The result is 0 on failure and MAX_PATH when the path was cut off. In both cases the trace
    // setup is skipped and the login still goes ahead.
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        char* slash = strrchr(path, '\\');
        if (slash) {
            // Cuts after the last backslash and keeps it: C:\Games\lobby.exe becomes C:\Games\.
            slash[1] = '\0';
            ConfigureCoreTrace(path);
        }
    }
    // Comes after the trace setup, so whatever the login traces already goes by the new folder.
    return g_core.Login(request);
}

void LC_Logout(HWND window)
{
    g_core.Logout(window);
}

uint32_t LC_EnumGameKinds(GAME_KIND_LIST* out, HWND window)
{
    // The core method takes the window first and the list second, the reverse of this function.
    return g_core.EnumGameKinds(window, out);
}

uint32_t LC_EnumGameServers(uint32_t kindId, GAME_SERVER_LIST* out)
{
    // The core method has one more parameter between the id and the list. It is filled with null
    // here, so callers of this function cannot supply it; the group and room enumerations below do
    // the same.
    return g_core.EnumGameServers(kindId, nullptr, out);
}

uint32_t LC_EnumServerGroups(uint32_t kindId, SERVER_GROUP_LIST* out)
{
    return g_core.EnumServerGroups(kindId, nullptr, out);
}

uint32_t LC_EnumGameRoomsEx(uint32_t secondId, uint32_t id, GAME_ROOM_LIST* out)
{
    // Both ids are plain 32-bit numbers, so the compiler would not notice if they were swapped.
    // They go on in the order received.
    return g_core.EnumGameRoomsEx(secondId, id, nullptr, out);
}

uint32_t LC_StartOnlineRefresh(HWND countWindow, HWND waitWindow)
{
    return g_core.StartOnlineRefresh(countWindow, waitWindow);
}

uint32_t LC_GetLoginInfo(LOGIN_INFO* out, HWND window)
{
    return g_core.GetLoginInfo(out, window);
}
uint32_t LC_GetLoginInfoEx(LOGIN_INFO_EX* out, HWND window)
{
    return g_core.GetLoginInfoEx(out, window);
}
uint32_t LC_GetLobbyScheme(LOBBY_SCHEME* out, HWND window)
{
    return g_core.GetLobbyScheme(out, window);
}

uint32_t LC_SetGameCfg(uint32_t a, ENTERED_ROOM* room, GAME_CFG* cfg, HWND window)
{
    return g_core.SetGameCfg(a, room, cfg, window);
}

uint32_t LC_SetPublicCfg(PUBLIC_CFG* cfg, HWND window)
{
    return g_core.SetPublicCfg(cfg, window);
}
uint32_t LC_GetPublicCfg(HWND window, PUBLIC_CFG* out)
{
    // Unlike the other getters around it, this one has the window before the output, here and in
    // the core method.
    return g_core.GetPublicCfg(window, out);
}

uint32_t LC_AddToPlayerList(uint32_t clear, uint32_t listType, const uint64_t* ids, uint32_t count,
                            HWND window)
{
    return g_core.AddToPlayerList(clear, listType, ids, count, window);
}

uint32_t LC_AddToPlayerList2(uint32_t kind, uint32_t b, uint32_t listType, PLAYER_LIST_ENTRY* out,
                             HWND window)
{
    return g_core.AddToPlayerList2(kind, b, listType, out, window);
}

uint32_t LC_DeleteFromPlayerList(const uint64_t* ids, uint32_t count, HWND window)
{
    return g_core.DeleteFromPlayerList(ids, count, window);
}

uint32_t LC_EnumPlayerList(uint32_t listType, HWND window, PLAYER_ID_LIST* out)
{
    return g_core.EnumPlayerList(listType, window, out);
}

uint32_t LC_EnumPlayerList2(uint32_t listType, HWND window, PLAYER_LIST* out)
{
    return g_core.EnumPlayerList2(listType, window, out);
}

uint32_t LC_TestUserExists(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy, uint32_t kind,
                           const void* value, void* out, HWND window)
{
    return g_core.TestUserExists(hosts, hostCount, proxy, kind, value, out, window);
}

uint32_t LC_UserRegister(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy,
                         REGISTER_INFO* record, void* out, HWND window)
{
    return g_core.UserRegister(hosts, hostCount, proxy, record, out, window);
}

uint32_t LC_GetUserInfo(uint32_t* partMask, USER_INFO* out, HWND window)
{
    // The mask goes on as a pointer, so the core method can write to the caller's variable.
    // LC_SetUserInfo takes its mask by value and cannot.
    return g_core.GetUserInfo(partMask, out, window);
}

uint32_t LC_SetUserInfo(uint32_t partMask, USER_INFO info, HWND window)
{
    return g_core.SetUserInfo(partMask, info, window);
}

uint32_t LC_SetUserPassword(uint32_t a, HWND window)
{
    return g_core.SetUserPassword(a, window);
}
uint32_t LC_SetUserPasswordEx(uint32_t a, uint32_t b, HWND window)
{
    return g_core.SetUserPasswordEx(a, b, window);
}
uint32_t LC_SetUserLabel(uint32_t a, HWND window)
{
    return g_core.SetUserLabel(a, window);
}

uint32_t LC_QueryUserName(uint32_t kind, const void* value, void* out, HWND window)
{
    return g_core.QueryUserName(kind, value, out, window);
}

uint32_t LC_BindMac(uint32_t a, HWND window)
{
    return g_core.BindMac(a, window);
}
uint32_t LC_BindMacEx(uint32_t a, uint32_t b, HWND window)
{
    return g_core.BindMacEx(a, b, window);
}
uint32_t LC_TestBindMac(uint32_t a, HWND window)
{
    return g_core.TestBindMac(a, window);
}
uint32_t LC_TestBankExists(void* out, HWND window)
{
    return g_core.TestBankExists(out, window);
}
uint32_t LC_AddBank(uint32_t a, HWND window)
{
    return g_core.AddBank(a, window);
}
uint32_t LC_SetBankPassword(uint32_t a, HWND window)
{
    return g_core.SetBankPassword(a, window);
}
uint32_t LC_SetBankPasswordEx(uint32_t a, uint32_t b, HWND window)
{
    return g_core.SetBankPasswordEx(a, b, window);
}
uint32_t LC_LoginBank(uint32_t a, HWND window)
{
    return g_core.LoginBank(a, window);
}
uint32_t LC_LogoutBank(HWND window)
{
    return g_core.LogoutBank(window);
}
uint32_t LC_GetBankInfo(BANK_INFO* out, HWND window)
{
    return g_core.GetBankInfo(out, window);
}

uint32_t LC_SetBankTransfer(uint32_t direction, uint32_t a, uint32_t b, uint32_t c, HWND window)
{
    // There is no 64-bit amount in this form. The variants below carry beans as int64_t, so
    // 5000000000, which is more than 32 bits can hold, passes through them whole.
    return g_core.SetBankTransfer(direction, a, b, c, window);
}

uint32_t LC_SetBankTransferEx(uint32_t direction, uint32_t a, int64_t beans, HWND window,
                              uint32_t b)
{
    return g_core.SetBankTransferEx(direction, a, beans, window, b);
}

uint32_t LC_GameTransferDeposit(uint32_t a, int64_t beans, HWND window)
{
    // The direction lies in the choice of function: this one and its withdraw partner take no
    // direction argument, unlike the two bank transfer functions above. The sign of beans is not
    // checked here.
    return g_core.GameTransferDeposit(a, beans, window);
}

uint32_t LC_GameTransferWithdraw(uint32_t a, int64_t beans, HWND window)
{
    return g_core.GameTransferWithdraw(a, beans, window);
}

uint32_t LC_GameTransferExDeposit(uint32_t a, int64_t beans, HWND window, uint32_t b, uint32_t c)
{
    return g_core.GameTransferExDeposit(a, beans, window, b, c);
}

uint32_t LC_GameTransferExWithdraw(uint32_t a, int64_t beans, HWND window, uint32_t b, uint32_t c)
{
    return g_core.GameTransferExWithdraw(a, beans, window, b, c);
}

uint32_t LC_GetGameResource(uint32_t a, int64_t* out, HWND window)
{
    return g_core.GetGameResource(a, out, window);
}

uint32_t LC_QueryBankTransferLog(uint32_t a, uint32_t b, HWND window, uint32_t c, uint32_t d,
                                 uint32_t e)
{
    // The window stands between the second and third number. The five numbers share one type, so a
    // mix-up among them compiles without complaint.
    return g_core.QueryBankTransferLog(a, b, window, c, d, e);
}

uint32_t LC_CreateInstanceGuard(const char* name)
{
    // The guard has its own result type, and MapInstanceResult turns it into the uint32_t codes
    // this interface returns. The three functions below do the same.
    return MapInstanceResult(InstanceGuard().Create(name));
}
uint32_t LC_StoreMainWindow(HWND window)
{
    return MapInstanceResult(InstanceGuard().StoreWindow(window));
}
uint32_t LC_ActivateOtherInstance()
{
    return MapInstanceResult(InstanceGuard().ActivateOther());
}
uint32_t LC_CloseInstanceGuard()
{
    // Closes the guard's state but not the object, which lives on as a static, so later calls
    // still reach a valid object.
    return MapInstanceResult(InstanceGuard().Close());
}
