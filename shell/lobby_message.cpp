/*
 * Builds a message from a sentence and a result code's text and shows it through a replaceable
 * function pointer.
 */
#include "shell/lobby_message.h"

#include "core/base/result_codes.h"

const char* const kLobbyCaption = "Tev游戏";

namespace {

// Gives MessageBoxA, which is WINAPI, the plain calling convention that LobbyMessageBoxFn needs.
int SystemMessageBox(HWND parent, const char* text, const char* caption, UINT flags)
{
    return MessageBoxA(parent, text, caption, flags);
}

LobbyMessageBoxFn g_show = &SystemMessageBox;

}  // namespace

LobbyMessageBoxFn SetLobbyMessageBox(LobbyMessageBoxFn show)
{
    LobbyMessageBoxFn previous = g_show;
    // Null restores the default, so g_show is never null.
    g_show = show ? show : &SystemMessageBox;
    return previous;
}

int ShowLobbyMessage(HWND parent, LOBBY_MESSAGE message)
{
    if (message.code == LR_CANCELLED)
        return 0;
    CString shown = message.text;
    if (message.code != 0 && message.code != 0xFFFFFFFFu) {
        shown += "\n";
        shown += GetResultText(message.code).c_str();
    }
    return g_show(parent, shown, message.caption, message.flags);
}
