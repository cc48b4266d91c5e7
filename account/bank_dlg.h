// The strongbox windows as the main frame uses them. The strongbox itself
// is not there yet: the dialogs end with IDCANCEL unless a runner is
// installed (tests play them through it), and the strongbox window makes
// no window.
#pragma once

#include "core/platform/core_records.h"
#include "shell/owner_callback.h"

#include <windows.h>

#include <cstdint>

// The frame's strongbox options, read and written in place by the
// strongbox window's pages.
struct STRONGBOX_SETTINGS {
    uint32_t loggedIn;      // logged in to the strongbox
    uint32_t showLogoutDlg; // ask before the strongbox logout (default 1)
    uint32_t logoutType;    // 0 on leaving the window, 1 after the idle time, 2 with the lobby logout
    uint32_t logoutTime;    // idle time in seconds (default 180)
};
static_assert(sizeof(STRONGBOX_SETTINGS) == 16, "STRONGBOX_SETTINGS");

// Template ids of the strongbox dialogs.
enum : UINT {
    IDD_BANK = 144,
    IDD_CREATE_BANK = 160,
    IDD_BANK_LOGIN = 168,
};

// The strongbox window (modeless, template 144), a member of the frame.
class CBankDlg {
public:
    CBankDlg() = default;
    CBankDlg(const CBankDlg&) = delete;
    CBankDlg& operator=(const CBankDlg&) = delete;

    // Told with OC_BANK_CLOSED, 0, 0 when the user leaves the window.
    void SetOwner(COwnerCallback* owner) { m_owner = owner; }
    void SetContext(GAME_KIND_LIST* kinds, int64_t* balance, STRONGBOX_SETTINGS* settings);
    void SetNotifyWindows(HWND gameTree, HWND content);
    // Makes the window; false while the strongbox window does not exist.
    bool Create(UINT templateId, HWND parent);
    bool DestroyWindow();

    HWND m_hWnd = nullptr;
    COwnerCallback* GetOwner() const { return m_owner; }
    GAME_KIND_LIST* GetKinds() const { return m_kinds; }
    int64_t* GetBalance() const { return m_balance; }
    STRONGBOX_SETTINGS* GetSettings() const { return m_settings; }
    HWND GetGameTreeWnd() const { return m_gameTree; }
    HWND GetContentWnd() const { return m_content; }

private:
    COwnerCallback* m_owner = nullptr;
    GAME_KIND_LIST* m_kinds = nullptr;
    int64_t* m_balance = nullptr;
    STRONGBOX_SETTINGS* m_settings = nullptr;
    HWND m_gameTree = nullptr;
    HWND m_content = nullptr;
};

// Creating the strongbox (template 160, no parent): writes the new
// strongbox password into the 21-byte buffer; IDOK when created.
class CCreateBankDlg {
public:
    using Runner = INT_PTR (*)(CCreateBankDlg& dialog);
    static Runner SetRunner(Runner runner);

    CCreateBankDlg() = default;
    INT_PTR DoModal();

    char* m_password = nullptr;  // 21 bytes, the caller's
};

// The strongbox login (template 168): with a preset password it logs in at
// once; IDOK when the login succeeded.
class CBankLoginDlg {
public:
    using Runner = INT_PTR (*)(CBankLoginDlg& dialog);
    static Runner SetRunner(Runner runner);

    explicit CBankLoginDlg(HWND parent) : m_parent(parent) { }
    INT_PTR DoModal();
    HWND GetParentHwnd() const { return m_parent; }

    const char* m_presetPassword = nullptr;

private:
    HWND m_parent;
};
