/*
 * Routes the engine's questions about a window to the code that can answer them. Windows join the
 * shared g_skinListeners list through Attach and leave through Detach; SkinQueryCallback first
 * messages the window itself, then walks that list until a listener answers. The two parsers
 * decode the attribute text such a listener receives. The list holds plain pointers without a
 * lock, so a listener must be detached before it dies.
 */
#include "shell/skin_listener.h"

#include <algorithm>
#include <cstdio>

UINT g_skinChangeMsg = 0;
DWORD g_uiThreadId = 0;
CSkinChangeBroadcaster g_skinListeners;

CSkinChangeListener::~CSkinChangeListener()
{
    Detach();
}

void CSkinChangeListener::Attach(CSkinChangeBroadcaster* broadcaster)
{
    // A listener belongs to one broadcaster at a time, so it leaves the old one before joining the
    // new.
    if (m_broadcaster)
        Detach();
    if (broadcaster) {
        broadcaster->Add(this);
        m_broadcaster = broadcaster;
    }
}

void CSkinChangeListener::Detach()
{
    if (!m_broadcaster)
        return;
    m_broadcaster->Remove(this);
    m_broadcaster = nullptr;
}

CSkinChangeBroadcaster::CSkinChangeBroadcaster()
{
    g_skinChangeMsg = RegisterWindowMessageA("_SKIN_CHANGE_CHECK_MSG_");
}

void CSkinChangeBroadcaster::Add(CSkinChangeListener* listener)
{
    // Remove erases a single entry, so a duplicate would leave a dangling pointer behind.
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CSkinChangeBroadcaster::Remove(CSkinChangeListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void CSkinChangeBroadcaster::SetUiThreadId(DWORD threadId)
{
    g_uiThreadId = threadId;
}

BOOL SkinQueryCallback(void* context, int kind, HWND window, SKIN_TEXT* text)
{
    // While the id is still 0 the check is off and every thread gets through.
    if (g_uiThreadId != 0 && GetCurrentThreadId() != g_uiThreadId)
        return 0;

    char buffer[1024] = {};
    // A nonzero reply means the window is not to be skinned. Zero with text in the buffer is the
    // window's own answer; zero with no text, which is also what DefWindowProc gives, passes the
    // question on to the listeners.
    if (SendMessageA(window, g_skinChangeMsg, sizeof buffer, reinterpret_cast<LPARAM>(buffer)) != 0)
        return 0;
    buffer[sizeof buffer - 1] = '\0';
    if (buffer[0] != '\0') {
        if (text && text->buffer && text->capacity)
            lstrcpynA(text->buffer, buffer, static_cast<int>(text->capacity));
        return 1;
    }

    auto* broadcaster = static_cast<CSkinChangeBroadcaster*>(context);
    if (!broadcaster)
        return 1;
    try {
        // Starts with the engine's text because an attribute query carries its list in the same
        // buffer that takes the answer.
        CString value(text && text->buffer ? text->buffer : "");
        BOOL skinIt = 0;
        for (int i = 0; i < broadcaster->GetCount(); ++i) {
            if (broadcaster->GetAt(i)->OnSkinQuery(kind, window, value, &skinIt)) {
                if (text && text->buffer && text->capacity)
                    lstrcpynA(text->buffer, value, static_cast<int>(text->capacity));
                return skinIt;
            }
        }
    } catch (...) {
        // The engine's call must not see an exception: leave the window plain.
        return 0;
    }
    // When nobody answers, the result is 1 and the engine's text is unchanged.
    return 1;
}

bool ParseSkinAttr(std::string& list, std::string& key, std::string& value)
{
    size_t colon = list.find(':');
    if (colon == std::string::npos)
        return false;
    key = list.substr(0, colon);
    // Searched from behind the colon. "bkClr:FFFFFF|treeBorderClr:808080" gives key "bkClr" and
    // value "FFFFFF", and leaves "treeBorderClr:808080" in the list for the next call.
    size_t bar = list.find('|', colon + 1);
    if (bar == std::string::npos) {
        value = list.substr(colon + 1);
        list.clear();
        return true;
    }
    value = list.substr(colon + 1, bar - colon - 1);
    list = list.substr(bar + 1);
    return true;
}

void ParseSkinColour(const std::string& value, COLORREF& colour)
{
    if (value.empty())
        return;
    unsigned parts[3] = {0, 0, 0};
    for (size_t i = 0; i < 3; ++i) {
        if (2 * i >= value.size())
            break;
        // The last pair may be a single digit: "FF8" is read as FF, 8 and nothing, giving RGB(255,
        // 8, 0).
        std::string pair = value.substr(2 * i, 2);
        unsigned part = 0;
        if (std::sscanf(pair.c_str(), "%02X", &part) == 1)
            parts[i] = part & 0xFF;
    }
    colour = RGB(parts[0], parts[1], parts[2]);
}
