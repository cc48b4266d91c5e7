// The strongbox's logout options: the options page of the strongbox
// window (template 172) and the close options dialog its close runs
// (template 171). Both change only the main frame's record in memory.
#pragma once

#include "account/bank_settings.h"
#include "fx/controls.h"
#include "fx/dialog.h"
#include "shell/none_frame_dlg.h"

#include <windows.h>

// The minutes choice: items 0-6 are 1, 3, 5, 10, 20, 30 and 60 minutes.
// A stored time maps to the item of its exact minutes; any other time
// leaves `shown` (the item shown before).
int BankMinutesItem(uint32_t seconds, int shown);
void FillBankMinutes(HWND combo);

class CBankConfigDlg : public CNoneFrameDlg {
public:
    explicit CBankConfigDlg(HWND parent = nullptr);

    // Keeps the record and loads the values from it.
    void SetSettings(STRONGBOX_SETTINGS* settings);
    // Shown again: with reload, the values come from the record first.
    void ShowPage(BOOL show, BOOL reload);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // "修改": stores the values into the record.
    void OnOK() override;

    int GetNoAsk() const { return m_noAsk; }
    int GetLogoutType() const { return m_logoutType; }
    int GetMinutesItem() const { return m_minutesItem; }

protected:
    void OnShowWindow(BOOL show, UINT status);
    void OnChoice();

    FX_DECLARE_MESSAGE_MAP()

private:
    void Load();
    void Reload();
    void EnableControls();

    STRONGBOX_SETTINGS* m_settings = nullptr;
    int m_noAsk = 0;        // 1076: checked when the close asks nothing
    int m_logoutType = 0;   // 1032, 1069, 1070
    int m_minutesItem = 0;  // 1078
    CComboBox m_minutes;
};

class CBankLogoutDlg : public CDialog {
public:
    explicit CBankLogoutDlg(HWND parent);

    void SetSettings(STRONGBOX_SETTINGS* settings);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

protected:
    void OnLogoutNow();
    void OnLogoutIdle();

    FX_DECLARE_MESSAGE_MAP()

private:
    STRONGBOX_SETTINGS* m_settings = nullptr;
    int m_logoutType = 0;
    int m_dontShow = 0;  // 1089, unchecked at first
    int m_minutesItem = 0;
    CComboBox m_minutes;
    CButton m_dontShowBox;
};
