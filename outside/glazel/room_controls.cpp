// Registers the room controls' window classes when Glazel.dll is loaded,
// so that the lobby can create them through their objects, and removes
// them when it is unloaded.
#include "outside/glazel/room_controls.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        return glazel::RegisterListClass(instance) && glazel::RegisterChatClass(instance) &&
            glazel::RegisterSysMsgClass(instance);
    }
    if (reason == DLL_PROCESS_DETACH) {
        UnregisterClassA(GLAZEL_LIST_CLASS, instance);
        UnregisterClassA(GLAZEL_CHAT_CLASS, instance);
        UnregisterClassA(GLAZEL_SYSMSG_CLASS, instance);
    }
    return TRUE;
}

HWND glazel::CreateRoomControl(CWnd* object, const char* classWord, HWND parent, DWORD style,
                               UINT id, const RECT& rect)
{
    if (!object || object->m_hWnd)
        return nullptr;
    const char* className =
        lstrcmpA(classWord, "listctrl") == 0 ? GLAZEL_LIST_CLASS : GLAZEL_SYSMSG_CLASS;
    if (!object->CreateEx(0, className, nullptr, style, rect, parent, id, nullptr))
        return nullptr;
    return object->m_hWnd;
}
