// The lobby's side of the skin engine's questions: the registry of skinned
// windows, their listener interface, the query callback and the grammar of
// attribute lists.
#pragma once

#include "fx/string.h"
#include "outside/glazel/include/glazel.h"

#include <windows.h>

#include <string>
#include <vector>

class CSkinChangeBroadcaster;

// A second base class of every skinned window. Attached in WM_CREATE (or
// the dialog initialisation), detached in WM_DESTROY; the destructor
// detaches when the window did not.
class CSkinChangeListener {
public:
    CSkinChangeListener() = default;
    CSkinChangeListener(const CSkinChangeListener&) = delete;
    CSkinChangeListener& operator=(const CSkinChangeListener&) = delete;
    ~CSkinChangeListener();

    void Attach(CSkinChangeBroadcaster* broadcaster);
    void Detach();
    CSkinChangeBroadcaster* GetBroadcaster() const { return m_broadcaster; }

    // Nonzero: answered, nobody else is asked. SKIN_QUERY_NAME for its own
    // window: flag 1, the key in text, 1; for another window: flag 0, 0.
    // SKIN_QUERY_ATTRIBUTES / SKIN_QUERY_RELAYOUT for its own window: apply,
    // 1 (flag untouched); otherwise 0.
    virtual BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) = 0;

private:
    CSkinChangeBroadcaster* m_broadcaster = nullptr;
};

// The skinned windows in attachment order, without duplicates. UI thread
// only: the query callback keeps other threads out.
class CSkinChangeBroadcaster {
public:
    CSkinChangeBroadcaster();

    void Add(CSkinChangeListener* listener);
    void Remove(CSkinChangeListener* listener);
    void SetUiThreadId(DWORD threadId);

    int GetCount() const { return static_cast<int>(m_listeners.size()); }
    CSkinChangeListener* GetAt(int index) const { return m_listeners[static_cast<size_t>(index)]; }

private:
    std::vector<CSkinChangeListener*> m_listeners;
};

extern CSkinChangeBroadcaster g_skinListeners;
// The registered message "_SKIN_CHANGE_CHECK_MSG_" (registered when
// g_skinListeners is constructed) and the UI thread's id (0 until set).
extern UINT g_skinChangeMsg;
extern DWORD g_uiThreadId;
#define WM_SKIN_CHANGE_CHECK g_skinChangeMsg

// The engine's query callback, registered with g_skinListeners as context:
// asks the window itself with WM_SKIN_CHANGE_CHECK, then the listeners in
// order.
BOOL SkinQueryCallback(void* context, int kind, HWND window, SKIN_TEXT* text);

// Takes the first "key:value" pair off the front of an attribute list
// ("key:value|key:value"); false, with nothing changed, when the list has
// no colon left.
bool ParseSkinAttr(std::string& list, std::string& key, std::string& value);

// A colour value "RRGGBB" into a COLORREF; an empty value leaves the colour
// as it was; a missing or unreadable pair of digits gives 0 for that part.
void ParseSkinColour(const std::string& value, COLORREF& colour);
