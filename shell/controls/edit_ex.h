// CEditEx: a single-line edit that, with its warning on, shows a balloon at
// the caret while Caps Lock is on, so that a password is not typed in
// capitals by mistake.
#pragma once

#include "fx/controls.h"

#include <windows.h>

// Where the edit reads the Caps Lock state (tests replace it); the toggle
// bit (bit 0) says whether Caps Lock is on.
using CapsKeyStateFn = SHORT(WINAPI*)(int key);
// Installs a source (null puts the system's back); returns the previous one.
CapsKeyStateFn SetCapsKeyStateSource(CapsKeyStateFn source);

class CEditEx : public CEdit {
public:
    CEditEx() = default;
    ~CEditEx() override;

    void SetCapsWarning(BOOL on) { m_warningOn = on; }
    BOOL GetCapsWarning() const { return m_warningOn; }

    BOOL PreTranslateMessage(MSG* msg) override;

    // Creates the balloon's window and its one tool when it does not exist.
    void EnsureBalloon();
    // Shows the balloon at the caret when Caps Lock is on, hides it otherwise.
    void ShowCapsBalloon();
    void HideBalloon();

    HWND GetBalloon() const { return m_balloon.GetSafeHwnd(); }
    // Whether the balloon is tracking (shown), as far as the edit told it.
    bool IsBalloonShown() const { return m_balloonShown; }
    POINT GetBalloonPosition() const { return m_balloonAt; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroyEdit(WPARAM wParam, LPARAM lParam);

    // Notifications the edit sends its parent, seen by the edit itself.
    void OnReflectedSetFocus();
    void OnReflectedChange();
    void OnReflectedKillFocus();

    FX_DECLARE_MESSAGE_MAP()

private:
    static LRESULT CALLBACK ParentProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR data);
    void WatchParent();
    void StopWatchingParent();
    void TrackActivate(bool on);

    CToolTipCtrl m_balloon;
    BOOL m_warningOn = FALSE;
    HWND m_watchedParent = nullptr;
    bool m_balloonShown = false;
    POINT m_balloonAt = {0, 0};
};
