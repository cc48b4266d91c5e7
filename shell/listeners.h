// Lobby-wide events delivered to every registered listener, in the order
// the listeners were attached, by plain calls on the UI thread.
#pragma once

#include <windows.h>

#include <vector>

enum : int {
    LE_ROOM_OPENED = 0,         // a: room window, b: room id, param: LOGIN_INFO*
    LE_ROOM_CLOSED = 1,         // param: the room's game tree item
    LE_QUERY_PLAYER_STATE = 2,  // a: room window, b: closing 1 / check 0, param: int* answer (-1)
    LE_HOME_PAGE_OPENED = 3,    // param: the home page window
    LE_ROOM_LOST = 4,           // a: room window, b: room id, param: reason
    LE_ROOM_WND_CREATED = 5,    // param: the room window
    LE_BANK_SETTINGS = 6,       // param: 0 about to be saved, 1 loaded
    LE_LOGIN_STATE = 7,         // param: game kind list after a login, 0 after a logout
    LE_OPEN_ACCOUNT_PAGE = 8,   // param: page index
};

class CListenerRegistry;

// Taken as an additional base class by each listening window, which
// attaches it in WM_CREATE and detaches it in WM_DESTROY. A listener that
// dies still attached removes itself, so the registry never holds a
// pointer to a dead object.
class CEventListener {
public:
    CEventListener() = default;
    CEventListener(const CEventListener&) = delete;
    CEventListener& operator=(const CEventListener&) = delete;

    // Listeners ignore the events they do not handle and return TRUE.
    virtual BOOL OnLobbyEvent(int event, int a, int b, int param) = 0;

    CListenerRegistry* Attach(CListenerRegistry* registry);
    void Detach();
    CListenerRegistry* GetRegistry() const { return m_registry; }

protected:
    ~CEventListener();

private:
    CListenerRegistry* m_registry = nullptr;
};

// Ordered listeners without duplicates. UI thread only.
class CListenerRegistry {
public:
    // The listener, appended unless it is there already.
    CEventListener* Add(CEventListener* listener);
    // Removes the first equal entry; the others keep their order.
    void Remove(CEventListener* listener);
    // Calls every listener from index 0, reading the count before each
    // call: a listener attached meanwhile is called in the same pass, one
    // removed shifts the later ones down. Returns 1.
    int NotifyAll(int event, int a, int b, int param);

    int GetCount() const { return static_cast<int>(m_listeners.size()); }
    CEventListener* GetAt(int index) const { return m_listeners[static_cast<size_t>(index)]; }

private:
    std::vector<CEventListener*> m_listeners;
};

extern CListenerRegistry g_listeners;
