// The six pages of the registration wizard: welcome, login data with the
// protection information, extra data, the optional strongbox password, the
// notice while the registration runs, and the result. Pages 1 to 3 check
// what the user typed and write it into the wizard's record when the wizard
// moves forward; page 1 can also ask the platform whether a name is free.
#pragma once

#include "core/platform/core_records.h"
#include "core/platform/net_call.h"
#include "fx/string.h"
#include "shell/none_frame_dlg.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

enum : int {
    USER_NAME_ACCEPTED = 0,
    USER_NAME_EMPTY = 1,
    USER_NAME_BAD_CHARACTER = 2,
};

// The rule for user names: letters, digits and double-byte characters
// (lead byte by code page 936 or 950) outside the symbol rows 0xA1-0xA9 and
// 0xD7 0xFA-0xFE. A lead byte without its second byte is a bad character;
// nothing past `length` is read.
int ClassifyUserName(const char* name, size_t length);

// The rule with its message on `owner`: 1 accepted, 0 refused.
int CheckUserName(HWND owner, const CString& name);

// The frame every wizard page shares: Enter asks the owner to go on (a
// focused push button is pressed instead), Esc does nothing, and both stay
// with the page instead of reaching the wizard's dialog manager.
class CRegPage : public CNoneFrameDlg {
public:
    CRegPage(UINT templateId, HWND parent);
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // A message on this page with the lobby caption: code 0 shows the text
    // alone.
    void ShowMessage(const char* text, uint32_t code = 0, UINT icon = MB_ICONINFORMATION);
    void FocusEdit(int id, bool select);
};

class CRegWelcomeDlg : public CRegPage {
public:
    explicit CRegWelcomeDlg(HWND parent);

protected:
    BOOL OnEraseBkgnd(HDC dc);
    FX_DECLARE_MESSAGE_MAP()
};

class CRegBaseDlg : public CRegPage {
public:
    explicit CRegBaseDlg(HWND parent);
    ~CRegBaseDlg();

    void SetConnectInfo(HOST_PORT* hosts, uint32_t hostCount, PROXY_INFO* proxy,
                        REGISTER_INFO* record, HWND wizard);
    // Nonzero when the page's data are acceptable; they are in the record then.
    int Validate(int unused);

    BOOL OnInitDialog() override;

protected:
    void OnShowWindow(BOOL show, UINT status);
    void OnCheckName();
    FX_DECLARE_MESSAGE_MAP()

private:
    void ReadControls();
    void WipeCopies();

    HOST_PORT* m_hosts = nullptr;
    uint32_t m_hostCount = 0;
    PROXY_INFO* m_proxy = nullptr;
    REGISTER_INFO* m_record = nullptr;
    HWND m_wizard = nullptr;
    CString m_name, m_password, m_confirm, m_realName, m_idCard, m_mobile, m_qq, m_signature;
    bool m_male = true;
};

class CRegExtendDlg : public CRegPage {
public:
    explicit CRegExtendDlg(HWND parent);

    void SetRecord(REGISTER_INFO* record) { m_record = record; }
    int Validate(int unused);

    BOOL OnInitDialog() override;

protected:
    void OnProvinceChanged();
    FX_DECLARE_MESSAGE_MAP()

private:
    REGISTER_INFO* m_record = nullptr;
};

class CRegBankDlg : public CRegPage {
public:
    explicit CRegBankDlg(HWND parent);

    void SetRecord(REGISTER_INFO* record) { m_record = record; }
    int Validate(int unused);

    BOOL OnInitDialog() override;

private:
    REGISTER_INFO* m_record = nullptr;
};

// Pages 4 and 5 answer Enter with nothing.
class CRegProgressDlg : public CRegPage {
public:
    explicit CRegProgressDlg(HWND parent);
    void OnOK() override { }
};

class CRegFinishDlg : public CRegPage {
public:
    explicit CRegFinishDlg(HWND parent);

    void SetResult(const char* userName, uint64_t userId);
    void OnOK() override { }

private:
    CString m_userName;
    uint64_t m_userId = 0;
};
