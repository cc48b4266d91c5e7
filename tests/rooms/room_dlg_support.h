// Support for the room dialogs' tests: a room entered on the real core
// over the Mirelle stand-in (world kept still), and scripts run on modal
// dialogs from inside their own message loops.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/lobby/lobby_api.h"
#include "core/lobby/lobby_core.h"
#include "core/platform/lobby_events.h"
#include "core/room/room_api.h"
#include "fx/dialog.h"
#include "outside/mirelle/include/mirelle_test.h"
#include "tests/support/demo_login.h"
#include "tests/support/test_window.h"

namespace roomdlgtest {

constexpr uint32_t kRoom = 10111;
constexpr uint32_t kServer = 1011;
constexpr uint32_t kKind = 101;

// The room 新手房 of 斗地主 entered as the demo user, its session open.
class EnteredRoom {
public:
    void Enter()
    {
        testsupport::ResetQuietStandIn();
        window.OnMessage([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (message != WM_LOBBY_EVENT)
                return false;
            *result = 1;
            if (LobbyEventKind(wParam) == LEK_ROOM_CALL)
                LC_RunRoomCall(room, reinterpret_cast<ROOM_CALL*>(lParam));
            return true;
        });
        login.reset(new testsupport::LoginSetup(window.Get(), "demo", "demo123", 1, 1, 16));
        ASSERT_EQ(LC_Login(&login->request), 0u);
        GAME_KIND_LIST kinds{};
        ASSERT_EQ(g_core.EnumGameKinds(window.Get(), &kinds), 0u);
        free(kinds.entries);
        ASSERT_EQ(g_core.RefreshOnlineCounts(window.Get(), window.Get()), 0u);
        GAME_SERVER_LIST servers{};
        ASSERT_EQ(g_core.EnumGameServers(kKind, window.Get(), &servers), 0u);
        free(servers.entries);
        GAME_ROOM_LIST rooms{};
        ASSERT_EQ(g_core.EnumGameRooms(kServer, window.Get(), &rooms), 0u);
        free(rooms.entries);
        ASSERT_EQ(LC_EnterRoom(kRoom, window.Get(), &room, &gameCfg), 0u);
        ASSERT_EQ(LC_OpenRoomSession(room, window.Get(), window.Get()), 0u);
    }
    void Leave()
    {
        if (room)
            LC_LeaveRoom(room, window.Get());
        room = nullptr;
        if (login)
            LC_Logout(window.Get());
        login.reset();
    }
    ~EnteredRoom() { Leave(); }

    CTestWindow window;
    std::unique_ptr<testsupport::LoginSetup> login;
    ENTERED_ROOM* room = nullptr;
    GAME_CFG gameCfg{};
};

// Calls of a stand-in function so far; the last one's entry in *last.
inline uint32_t CountCalls(const char* function, MRLT_LOG_ENTRY* last = nullptr)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < MRLT_GetLogCount(); ++i) {
        MRLT_LOG_ENTRY e{};
        MRLT_GetLogEntry(i, &e);
        if (strcmp(e.function, function) == 0) {
            ++n;
            if (last)
                *last = e;
        }
    }
    return n;
}

// While alive, each modal dialog, once created and initialised, is handed
// to `started` before its loop runs; `shown`, when given, is called once
// per dialog from inside its loop as soon as the dialog is visible.
class ModalScript {
public:
    using Step = std::function<void(CDialog*)>;

    explicit ModalScript(Step started, Step shown = nullptr)
        : m_started(std::move(started)), m_shown(std::move(shown))
    {
        CDialog::SetModalHook(&Hook, this);
    }
    ~ModalScript() { CDialog::SetModalHook(nullptr, nullptr); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

private:
    static void Hook(CDialog* dialog, void* context)
    {
        auto* self = static_cast<ModalScript*>(context);
        if (self->m_started)
            self->m_started(dialog);
        if (self->m_shown && dialog->GetSafeHwnd()) {
            self->m_waiting.push_back(dialog);
            ::SetTimer(dialog->GetSafeHwnd(), kWatchTimer, 20, &Watch);
            s_current = self;
        }
    }
    static void CALLBACK Watch(HWND window, UINT, UINT_PTR, DWORD)
    {
        ModalScript* self = s_current;
        if (!self || !::IsWindowVisible(window))
            return;
        ::KillTimer(window, kWatchTimer);
        for (auto it = self->m_waiting.begin(); it != self->m_waiting.end(); ++it) {
            if ((*it)->GetSafeHwnd() == window) {
                CDialog* dialog = *it;
                self->m_waiting.erase(it);
                self->m_shown(dialog);
                return;
            }
        }
    }

    enum : UINT_PTR { kWatchTimer = 0x5C41 };
    static inline ModalScript* s_current = nullptr;
    Step m_started;
    Step m_shown;
    std::vector<CDialog*> m_waiting;
};

}  // namespace roomdlgtest
