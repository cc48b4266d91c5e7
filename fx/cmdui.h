// Command-state updates. A control that shows commands (a toolbar button,
// a caption bar item) asks the window that receives its WM_COMMAND how each
// command should look: it fills a CCmdUI with the command id and sends it
// with WM_FX_UPDATECOMMANDUI; the window's map entry
// FX_ON_UPDATE_COMMAND_UI(id, fn) runs fn(CCmdUI*), which calls Enable,
// SetCheck or SetText. A window without an entry for the id answers 0 and
// the control leaves that command as it is. Controls ask when the message
// loop goes idle (WM_FX_IDLEUPDATECMDUI).
#pragma once

#include <windows.h>

#include <string>

enum : UINT {
    // wParam = command id, lParam = CCmdUI* -> TRUE when a handler ran.
    WM_FX_UPDATECOMMANDUI = 0x0364,
};

class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) { }

    UINT m_nID;

    // Called by update handlers.
    void Enable(BOOL on = TRUE) { m_enable = on ? 1 : 0; }
    void SetCheck(int check = 1) { m_check = check; }
    void SetText(const char* text)
    {
        m_hasText = true;
        m_text = text ? text : "";
    }

    // Read by the control that asked: -1 when the handler left it alone.
    int GetEnable() const { return m_enable; }
    int GetCheck() const { return m_check; }
    bool HasText() const { return m_hasText; }
    const char* GetText() const { return m_text.c_str(); }

    // Asks the target window's update handler for m_nID (a message sent on
    // the caller's thread); true when the target has one.
    bool DoUpdate(HWND target)
    {
        return target &&
            ::SendMessageA(target, WM_FX_UPDATECOMMANDUI, m_nID, reinterpret_cast<LPARAM>(this)) !=
            0;
    }

private:
    int m_enable = -1;
    int m_check = -1;
    bool m_hasText = false;
    std::string m_text;
};
