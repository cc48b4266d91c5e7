// Notices: the lobby's small message dialogs. They size themselves to their
// text, may count down on a button and press it when the count runs out,
// and, shown modeless, tell their parent window that they closed by sending
// WM_POPUP_DONE (lParam = the notice) as the very last thing they do; the
// parent then destroys and frees them.
//   CHintDlg   information, one button, optional countdown on it (OK at 0)
//   CHint2Dlg  invitation to a table: accept, or decline counting down
//   CHint3Dlg  plain OK/Cancel question, reports nothing
//   CHint4Dlg  OK/Cancel or Yes/No question, optional countdown on the second
#pragma once

#include "fx/dialog.h"
#include "fx/geometry.h"
#include "fx/string.h"
#include "shell/owner_callback.h"

class CGameSeat;

// One table of a room's table area, as an invitation names it.
class CInvitingTable {
public:
    // The first seat in seat order without a player; null when all are taken.
    virtual CGameSeat* FindFreeSeat() = 0;

protected:
    ~CInvitingTable() = default;
};

// What the four notices share: the text in static 1070, the icon painted
// where the hidden marker 1095 lies, the fitting to the text and the report.
class CNoticeDlg : public CDialog {
public:
    CNoticeDlg(UINT templateId, HWND parent);

    void DoDataExchange(CDataExchange* dx) override;

    // Sizes the static, the buttons and the window to the text (one button
    // or OK and Cancel side by side).
    void FitToText(int buttons);

    const CString& GetText() const { return m_text; }
    HICON GetIcon() const { return m_icon; }
    const CRect& GetIconRect() const { return m_iconRect; }

protected:
    // Takes the marker's place and fits the notice; the common steps of
    // every notice's initialisation after the icon is chosen.
    void PlaceAndFit(int buttons);
    void SetCountingCaption(int button, const char* caption, int seconds) const;
    // Timer 1 once a second; a WM_TIMER while no countdown runs is ignored.
    void StartCountdown();
    void StopCountdown();
    bool IsCounting() const { return m_counting; }
    // Sends WM_POPUP_DONE to the parent; the receiver may free this object,
    // so the caller returns at once without touching a member.
    void ReportDone();
    void OnPaint();

    CString m_text = "提示信息";
    HICON m_icon = nullptr;
    CRect m_iconRect;
    bool m_counting = false;

    FX_DECLARE_MESSAGE_MAP()
};

class CHintDlg : public CNoticeDlg {
public:
    explicit CHintDlg(HWND parent = nullptr);

    // The icon is the system's information icon when flags hold
    // MB_ICONINFORMATION. Seconds below 1: no countdown and no report.
    void SetMessage(const char* text, int seconds, UINT flags);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void OnTimer(UINT_PTR id);
    void Close(int result);

    int m_remaining = 0;
    int m_countdown = 5;
    UINT m_style = 0;

    FX_DECLARE_MESSAGE_MAP()
};

class CHint2Dlg : public CNoticeDlg {
public:
    explicit CHint2Dlg(HWND parent = nullptr);

    void SetMessage(const char* text, int seconds, CInvitingTable* table, COwnerCallback* owner);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Asks the owner to seat the user at the table's first free seat.
    void AcceptInvitation();

protected:
    void OnTimer(UINT_PTR id);

    int m_remaining = 0;
    int m_countdown = 5;
    CInvitingTable* m_table = nullptr;
    COwnerCallback* m_owner = nullptr;

    FX_DECLARE_MESSAGE_MAP()
};

class CHint3Dlg : public CNoticeDlg {
public:
    explicit CHint3Dlg(HWND parent = nullptr);

    void SetText(const char* text) { m_text = text; }

    BOOL OnInitDialog() override;
};

class CHint4Dlg : public CNoticeDlg {
public:
    explicit CHint4Dlg(HWND parent = nullptr);

    // style: MB_OKCANCEL, or MB_YESNO for the captions "是" and "否".
    // Seconds below 1: no countdown on the second button.
    void SetMessage(const char* text, int seconds, int style = MB_OKCANCEL);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void OnTimer(UINT_PTR id);

    int m_countdown = 0;
    int m_style = MB_OKCANCEL;
    CString m_okCaption = "确定";
    CString m_cancelCaption = "取消";

    FX_DECLARE_MESSAGE_MAP()
};
