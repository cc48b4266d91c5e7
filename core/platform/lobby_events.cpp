/*
 * Carries lobby events to a window as one message, either sent, so that the window's answer comes
 * back, or posted. The still-wanted questions turn a vanished window into the answer 1, which
 * keeps the running call going, while the login check reports a failed send apart from the answer.
 */
#include "core/platform/lobby_events.h"

namespace {

constexpr UINT kBriefAskMs = 200;

}  // namespace

LRESULT SendLobbyEvent(HWND window, uint16_t kind, uint16_t code, LPARAM data)
{
    if (!window || !IsWindow(window))
        return 1;
    return SendMessageA(window, WM_LOBBY_EVENT, LobbyEventParam(kind, code), data);
}

LRESULT AskStillWanted(HWND window)
{
    return SendLobbyEvent(window, LEK_STILL_WANTED, 0, 0);
}

LRESULT AskStillWantedBriefly(HWND window)
{
    if (!window || !IsWindow(window))
        return 1;
    DWORD_PTR answer = 0;
    // A zero return means failure or timeout and must not pass for the window's own 0, which would
    // abandon the call.
    if (!SendMessageTimeoutA(window, WM_LOBBY_EVENT, LobbyEventParam(LEK_STILL_WANTED, 0), 0,
                             SMTO_NOTIMEOUTIFNOTHUNG, kBriefAskMs, &answer))
        return 1;
    return static_cast<LRESULT>(answer);
}

bool SendLoginVerify(HWND window, LOGIN_VERIFY_BLOCK* block, LRESULT* answer, uint32_t timeoutMs)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, WM_LOBBY_EVENT,
                             LobbyEventParam(LEK_LOGIN_STEP, LOGIN_STEP_VERIFY),
                             reinterpret_cast<LPARAM>(block), SMTO_NORMAL, timeoutMs, &result))
        return false;
    if (answer)
        *answer = static_cast<LRESULT>(result);
    return true;
}

bool PostLobbyEvent(HWND window, uint16_t kind, uint16_t code, LPARAM data)
{
    return PostMessageA(window, WM_LOBBY_EVENT, LobbyEventParam(kind, code), data) != FALSE;
}
