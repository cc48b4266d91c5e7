/*
 * Keeps an ordered list of listeners and passes events to them. Each listener remembers the one
 * registry it is on, and Attach and Detach change the list and that link together.
 */
#include "shell/listeners.h"

#include <algorithm>

CListenerRegistry g_listeners;

CEventListener::~CEventListener()
{
    // Detaching here (rather than only clearing the link) keeps the
    // registry free of dangling pointers when a window forgets WM_DESTROY.
    Detach();
}

CListenerRegistry* CEventListener::Attach(CListenerRegistry* registry)
{
    // A listener is on one registry at a time; Attach(nullptr) therefore just detaches and returns
    // null.
    if (m_registry && m_registry != registry)
        Detach();
    if (registry) {
        registry->Add(this);
        m_registry = registry;
    }
    return m_registry;
}

void CEventListener::Detach()
{
    if (!m_registry)
        return;
    m_registry->Remove(this);
    m_registry = nullptr;
}

CEventListener* CListenerRegistry::Add(CEventListener* listener)
{
    if (!listener)
        return nullptr;
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        return *it;
    m_listeners.push_back(listener);
    return listener;
}

void CListenerRegistry::Remove(CEventListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

int CListenerRegistry::NotifyAll(int event, int a, int b, int param)
{
    // An index, unlike an iterator, stays usable when a handler attaches a listener and the vector
    // moves its storage.
    for (size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]->OnLobbyEvent(event, a, b, param);
    return 1;
}
