// CLoginFrame: what the login dialog needs of the main window. The
// program's main frame derives from it; the login dialog reaches the frame
// only through these four calls.
//
// Which frame the dialog talks to: the one given with CLoginDlg::SetFrame
// before DoModal, else the application's main window when it is a
// CLoginFrame. Without either the dialog logs in and hands over nothing.
#pragma once

#include "core/platform/core_records.h"

#include <windows.h>

#include <cstdint>

class CLoginFrame {
public:
    virtual ~CLoginFrame() = default;

    // Whether a session is open (the frame has taken a login over).
    virtual bool IsLoggedIn() const = 0;
    // Logs the open session out: 0 done, a positive value when a game runs
    // and nothing was done (the frame has said so to the user).
    virtual int Logout(HWND notify) = 0;
    // The hand-over after a successful LC_Login: an LR_ code.
    virtual uint32_t OnLoggedIn(HWND notify) = 0;
    // The session's login information.
    virtual void GetLoginInfo(LOGIN_INFO* out) const = 0;
};
