// Message maps. FX_BEGIN_MESSAGE_MAP ... FX_END_MESSAGE_MAP expand into the
// class's ProcessWindowMessage: one if per entry that calls the handler
// through a member pointer of the exact signature the entry expects, so a
// handler with a wrong signature does not compile. Messages no entry takes
// go to the base class's map.
#pragma once

#include "fx/geometry.h"

#include <windows.h>

// Signed coordinates out of an lParam.
#define FX_X_LPARAM(lp) static_cast<int>(static_cast<short>(LOWORD(lp)))
#define FX_Y_LPARAM(lp) static_cast<int>(static_cast<short>(HIWORD(lp)))

#define FX_DECLARE_MESSAGE_MAP() \
protected:                       \
    bool ProcessWindowMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

#define FX_BEGIN_MESSAGE_MAP(theClass, baseClass)                                                  \
    bool theClass::ProcessWindowMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) \
    {                                                                                              \
        using FxThis = theClass;                                                                   \
        using FxBase = baseClass;                                                                  \
        (void)wParam;                                                                              \
        (void)lParam;

#define FX_END_MESSAGE_MAP()                                            \
    return FxBase::ProcessWindowMessage(uMsg, wParam, lParam, lResult); \
    }

// The handler fn as a member pointer of type sig (of FxThis).
#define FX_HANDLER(sig, fn) (this->*static_cast<sig>(&FxThis::fn))

// Any message: LRESULT fn(WPARAM, LPARAM).
#define FX_ON_MESSAGE(msg, fn)                                                        \
    if (uMsg == (msg)) {                                                              \
        lResult = FX_HANDLER(LRESULT(FxThis::*)(WPARAM, LPARAM), fn)(wParam, lParam); \
        return true;                                                                  \
    }

// A registered message whose number is in a variable: LRESULT fn(WPARAM, LPARAM).
#define FX_ON_REGISTERED_MESSAGE(msgVar, fn) FX_ON_MESSAGE(msgVar, fn)

// int fn(LPCREATESTRUCTA): 0 to go on, -1 to fail the creation.
#define FX_ON_WM_CREATE(fn)                                                  \
    if (uMsg == WM_CREATE) {                                                 \
        lResult = FX_HANDLER(int(FxThis::*)(LPCREATESTRUCTA),                \
                             fn)(reinterpret_cast<LPCREATESTRUCTA>(lParam)); \
        return true;                                                         \
    }

// void fn() for the messages without arguments.
#define FX_ON_VOID_MESSAGE(msg, fn)           \
    if (uMsg == (msg)) {                      \
        FX_HANDLER(void (FxThis::*)(), fn)(); \
        lResult = 0;                          \
        return true;                          \
    }
#define FX_ON_WM_DESTROY(fn) FX_ON_VOID_MESSAGE(WM_DESTROY, fn)
#define FX_ON_WM_PAINT(fn) FX_ON_VOID_MESSAGE(WM_PAINT, fn)
#define FX_ON_WM_CLOSE(fn) FX_ON_VOID_MESSAGE(WM_CLOSE, fn)

// BOOL fn(HDC).
#define FX_ON_WM_ERASEBKGND(fn)                                                        \
    if (uMsg == WM_ERASEBKGND) {                                                       \
        lResult = FX_HANDLER(BOOL(FxThis::*)(HDC), fn)(reinterpret_cast<HDC>(wParam)); \
        return true;                                                                   \
    }

// void fn(HRGN): the region to repaint, or 1 for the whole frame.
#define FX_ON_WM_NCPAINT(fn)                                                    \
    if (uMsg == WM_NCPAINT) {                                                   \
        FX_HANDLER(void (FxThis::*)(HRGN), fn)(reinterpret_cast<HRGN>(wParam)); \
        lResult = 0;                                                            \
        return true;                                                            \
    }

// void fn(UINT_PTR timerId).
#define FX_ON_WM_TIMER(fn)                                                         \
    if (uMsg == WM_TIMER) {                                                        \
        FX_HANDLER(void (FxThis::*)(UINT_PTR), fn)(static_cast<UINT_PTR>(wParam)); \
        lResult = 0;                                                               \
        return true;                                                               \
    }

// void fn(UINT type, int cx, int cy).
#define FX_ON_WM_SIZE(fn)                                                      \
    if (uMsg == WM_SIZE) {                                                     \
        FX_HANDLER(void (FxThis::*)(UINT, int, int), fn)                       \
        (static_cast<UINT>(wParam), FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)); \
        lResult = 0;                                                           \
        return true;                                                           \
    }

// void fn(int x, int y): the new client origin in screen coordinates.
#define FX_ON_WM_MOVE(fn)                                                                     \
    if (uMsg == WM_MOVE) {                                                                    \
        FX_HANDLER(void (FxThis::*)(int, int), fn)(FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam)); \
        lResult = 0;                                                                          \
        return true;                                                                          \
    }

// void fn(WINDOWPOS*).
#define FX_ON_WM_WINDOWPOSCHANGING(fn)                                                      \
    if (uMsg == WM_WINDOWPOSCHANGING) {                                                     \
        FX_HANDLER(void (FxThis::*)(WINDOWPOS*), fn)(reinterpret_cast<WINDOWPOS*>(lParam)); \
        lResult = 0;                                                                        \
        return true;                                                                        \
    }

// void fn(BOOL show, UINT status).
#define FX_ON_WM_SHOWWINDOW(fn)                                 \
    if (uMsg == WM_SHOWWINDOW) {                                \
        FX_HANDLER(void (FxThis::*)(BOOL, UINT), fn)            \
        (static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); \
        lResult = 0;                                            \
        return true;                                            \
    }

// HCURSOR fn() (a window drawn as an icon while minimised is dragged).
#define FX_ON_WM_QUERYDRAGICON(fn)                                                   \
    if (uMsg == WM_QUERYDRAGICON) {                                                  \
        lResult = reinterpret_cast<LRESULT>(FX_HANDLER(HCURSOR(FxThis::*)(), fn)()); \
        return true;                                                                 \
    }

// HBRUSH fn(HDC, HWND control, UINT ctlcolorMessage) for every WM_CTLCOLOR*.
#define FX_ON_WM_CTLCOLOR(fn)                                                                   \
    if (uMsg >= WM_CTLCOLORMSGBOX && uMsg <= WM_CTLCOLORSTATIC) {                               \
        lResult = reinterpret_cast<LRESULT>(FX_HANDLER(HBRUSH(FxThis::*)(HDC, HWND, UINT), fn)( \
            reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), uMsg));              \
        return true;                                                                            \
    }

// void fn(UINT keys, CPoint point) for mouse buttons and moves.
#define FX_ON_MOUSE_MESSAGE(msg, fn)                                                   \
    if (uMsg == (msg)) {                                                               \
        FX_HANDLER(void (FxThis::*)(UINT, CPoint), fn)                                 \
        (static_cast<UINT>(wParam), CPoint(FX_X_LPARAM(lParam), FX_Y_LPARAM(lParam))); \
        lResult = 0;                                                                   \
        return true;                                                                   \
    }
#define FX_ON_WM_LBUTTONDOWN(fn) FX_ON_MOUSE_MESSAGE(WM_LBUTTONDOWN, fn)
#define FX_ON_WM_LBUTTONUP(fn) FX_ON_MOUSE_MESSAGE(WM_LBUTTONUP, fn)
#define FX_ON_WM_MOUSEMOVE(fn) FX_ON_MOUSE_MESSAGE(WM_MOUSEMOVE, fn)

// void fn(): a notification code from the control with the given id, sent
// as WM_COMMAND (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE, ...).
#define FX_ON_CONTROL(notifyCode, id, fn)                                                 \
    if (uMsg == WM_COMMAND && HIWORD(wParam) == (notifyCode) && LOWORD(wParam) == (id)) { \
        FX_HANDLER(void (FxThis::*)(), fn)();                                             \
        lResult = 0;                                                                      \
        return true;                                                                      \
    }
#define FX_ON_COMMAND(id, fn) FX_ON_CONTROL(0, id, fn)
#define FX_ON_BN_CLICKED(id, fn) FX_ON_CONTROL(BN_CLICKED, id, fn)
#define FX_ON_EN_CHANGE(id, fn) FX_ON_CONTROL(EN_CHANGE, id, fn)
#define FX_ON_CBN_SELCHANGE(id, fn) FX_ON_CONTROL(CBN_SELCHANGE, id, fn)
#define FX_ON_CBN_SELENDOK(id, fn) FX_ON_CONTROL(CBN_SELENDOK, id, fn)
#define FX_ON_CBN_EDITCHANGE(id, fn) FX_ON_CONTROL(CBN_EDITCHANGE, id, fn)

// void fn(NMHDR*, LRESULT*): a WM_NOTIFY code from the control with the id.
#define FX_ON_NOTIFY(notifyCode, id, fn)                                           \
    if (uMsg == WM_NOTIFY &&                                                       \
        reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(notifyCode) && \
        reinterpret_cast<NMHDR*>(lParam)->idFrom == static_cast<UINT_PTR>(id)) {   \
        lResult = 0;                                                               \
        FX_HANDLER(void (FxThis::*)(NMHDR*, LRESULT*), fn)                         \
        (reinterpret_cast<NMHDR*>(lParam), &lResult);                              \
        return true;                                                               \
    }

// void fn(): the idle-time update of command states (sent by the
// application's message loop when it has nothing else to do).
#define FX_ON_IDLE_UPDATE_CMDUI(fn) FX_ON_VOID_MESSAGE(WM_FX_IDLEUPDATECMDUI, fn)

// void fn(CCmdUI*): the update handler of one command (fx/cmdui.h); the
// control that asked learns that a handler ran.
#define FX_ON_UPDATE_COMMAND_UI(id, fn)                                                        \
    if (uMsg == WM_FX_UPDATECOMMANDUI && static_cast<UINT>(wParam) == static_cast<UINT>(id)) { \
        FX_HANDLER(void (FxThis::*)(CCmdUI*), fn)(reinterpret_cast<CCmdUI*>(lParam));          \
        lResult = TRUE;                                                                        \
        return true;                                                                           \
    }
