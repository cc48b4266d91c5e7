// CWnd: a C++ object bound to one window. The framework's window procedure
// (one trampoline for every kind) finds the object through a window
// property, runs its message map and passes the rest to the procedure the
// window had before. Windows created through the framework are bound from
// their very first message by a CBT hook set for the creating call only. The binding ends at WM_NCDESTROY, before the object can
// die, and the object's pointer is never used after that.
#pragma once

#include "fx/cmdui.h"
#include "fx/fx_api.h"
#include "fx/geometry.h"
#include "fx/msgmap.h"
#include "fx/string.h"

#include <windows.h>

// The framework's private messages.
enum : UINT {
    WM_FX_IDLEUPDATECMDUI = 0x0363,  // sent at idle time, wParam 0, lParam 0
};

class CDataExchange;

class FX_API CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    // Destroys a window this object created, unbinds a subclassed one.
    virtual ~CWnd();

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object bound to a window by this framework, or null.
    static CWnd* FromHandle(HWND window);

    // Creation. A null class name uses the framework's own window class.
    // The object is bound before the window's first message.
    bool CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style,
                  const RECT& rect, HWND parent, UINT id, void* param = nullptr);
    bool Create(const char* className, const char* title, DWORD style, const RECT& rect,
                HWND parent, UINT id);

    // Binds to an existing window and routes its messages through the map.
    bool SubclassWindow(HWND window);
    bool SubclassDlgItem(UINT id, HWND parent);
    HWND UnsubclassWindow();

    // Thin binding without subclassing: the methods work, the map does not.
    void Attach(HWND window);
    HWND Detach();

    bool DestroyWindow();
    // Destroys the window and deletes the object from a posted message, so
    // that a handler of the window may call it on its own object.
    void DestroyAndDelete();

    // Message routing.
    virtual BOOL PreTranslateMessage(MSG* msg);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    bool PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SendMessageToDescendants(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0,
                                  bool deep = true) const;

    // Data exchange between the controls and the members.
    virtual void DoDataExchange(CDataExchange* dx);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // A modal message loop on this window: returns the value given to
    // EndModalLoop, or -1 when the window went away or WM_QUIT came.
    int RunModalLoop();
    void EndModalLoop(int result);
    bool IsInModalLoop() const { return m_modalDepth > 0; }

    // Window API, one call each.
    bool IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    bool ShowWindow(int command) const { return ::ShowWindow(m_hWnd, command) != FALSE; }
    bool UpdateWindow() const { return ::UpdateWindow(m_hWnd) != FALSE; }
    void Invalidate(bool erase = true) const { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* rect, bool erase = true) const
    {
        ::InvalidateRect(m_hWnd, rect, erase);
    }
    bool MoveWindow(const RECT& rect, bool repaint = true) const;
    bool MoveWindow(int x, int y, int width, int height, bool repaint = true) const;
    bool SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) const;
    CRect GetClientRect() const;
    CRect GetWindowRect() const;
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
    void ScreenToClient(RECT* rect) const;
    void ScreenToClient(POINT* point) const { ::ScreenToClient(m_hWnd, point); }
    void ClientToScreen(RECT* rect) const;
    void ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }
    void SetWindowText(const char* text) const { ::SetWindowTextA(m_hWnd, text); }
    CString GetWindowText() const;
    void GetWindowText(CString& text) const { text = GetWindowText(); }
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    bool EnableWindow(bool enable = true) const { return ::EnableWindow(m_hWnd, enable) != FALSE; }
    bool IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd) != FALSE; }
    bool IsWindowVisible() const { return ::IsWindowVisible(m_hWnd) != FALSE; }
    bool IsIconic() const { return ::IsIconic(m_hWnd) != FALSE; }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const char* text) const { ::SetDlgItemTextA(m_hWnd, id, text); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }
    HWND SetFocus() const { return ::SetFocus(m_hWnd); }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const
    {
        return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE));
    }
    bool ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0) const;
    bool ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0) const;
    void SetFont(HFONT font, bool redraw = true) const
    {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    }
    HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    HICON SetIcon(HICON icon, bool big) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) const
    {
        return ::SetTimer(m_hWnd, id, elapse, nullptr);
    }
    bool KillTimer(UINT_PTR id) const { return ::KillTimer(m_hWnd, id) != FALSE; }
    // Centres on the given window (the owner, or the screen's work area).
    void CenterWindow(HWND alternate = nullptr) const;

protected:
    // The message map; the base map handles nothing.
    virtual bool ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The whole handling of one message: the map (through OnCommand and
    // OnNotify for those two), then Default.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The message being handled, given to the window's previous procedure.
    LRESULT Default();
    // Called after the window is gone and the object unbound.
    virtual void PostNcDestroy();
    // Called by the modal loop when its queue is empty.
    virtual void OnModalIdle() { }
    // Creation with a given procedure to bind from (used by CDialog).
    void BeginCreate();
    void EndCreate();

private:
    friend LRESULT CALLBACK FxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK FxCbtHook(int, WPARAM, LPARAM);
    friend class FxDeleter;

    // One message being handled; nested sends make a chain. The object's
    // destructor marks every frame of the chain, so a handler whose object
    // was deleted meanwhile (a parent freeing a child inside a notification
    // the child sent) returns without touching it again.
    struct CurrentMessage {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        CurrentMessage* outer;
        bool objectGone;
    };

    void Bind(HWND window);
    void Unbind();
    LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);

    WNDPROC m_previousProc = nullptr;
    bool m_subclassed = false;   // the window's procedure is ours
    bool m_createdHere = false;  // this object created the window
    bool m_deleteAfterDestroy = false;
    CurrentMessage* m_current = nullptr;
    int m_modalDepth = 0;
    bool m_modalEnded = false;
    int m_modalResult = -1;
    HHOOK m_createHook = nullptr;
};

// Runs PreTranslateMessage of the bound windows from the message's window
// up to its top-level window; true when one of them took the message.
FX_API bool FxPreTranslate(MSG* msg);

// The module whose resources (dialog templates, strings, bitmaps) the
// framework loads; the program itself unless set.
FX_API void FxSetResourceModule(HINSTANCE module);
FX_API HINSTANCE FxGetResourceModule();
