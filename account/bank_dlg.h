// The strongbox windows as the main frame uses them: the strongbox window
// "用户保管箱" with its five pages, the strongbox login and the creation of
// a strongbox.
#pragma once

#include "account/bank_pages.h"
#include "account/bank_settings.h"
#include "core/platform/core_records.h"
#include "fx/dialog.h"
#include "shell/owner_callback.h"
#include "shell/skin_change_dlg.h"
#include "shell/skin_listener.h"
#include "shell/window_messages.h"

#include <windows.h>

#include <cstdint>
#include <memory>

// Template ids of the strongbox dialogs.
enum : UINT {
    IDD_BANK = 144,
    IDD_CREATE_BANK = 160,
    IDD_BANK_LOGIN = 168,
};

// One tree item's record: the page type, two words kept 0, the tree text.
struct BANK_NAV_ITEM {
    uint32_t type;
    uint32_t word1;
    uint32_t word2;
    char name[44];
};

// The strongbox window (modeless, template 144), a member of the frame:
// created when the user opens the strongbox while logged in to it, hidden
// when the user leaves it, destroyed at the strongbox logout.
class CBankDlg : public CDialog, public CSkinChangeListener {
public:
    CBankDlg();
    ~CBankDlg() override;

    // Told with OC_BANK_CLOSED, 0, 0 when the user leaves the window.
    void SetOwner(COwnerCallback* owner) { m_owner = owner; }
    void SetContext(GAME_KIND_LIST* kinds, int64_t* balance, STRONGBOX_SETTINGS* settings);
    // The frame's login record, handed on to the gift log.
    void SetLoginInfo(const LOGIN_INFO* login);
    // Kept for the pages' use; the window itself sends them nothing.
    void SetNotifyWindows(HWND gameTree, HWND content);

    // 1 while the shared balance is current; the frame clears it at the
    // strongbox logout.
    int GetInfoLoaded() const { return m_infoLoaded; }
    void SetInfoLoaded(int loaded) { m_infoLoaded = loaded; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    COwnerCallback* GetOwner() const { return m_owner; }
    GAME_KIND_LIST* GetKinds() const { return m_kinds; }
    int64_t* GetBalance() const { return m_balance; }
    STRONGBOX_SETTINGS* GetSettings() const { return m_settings; }
    HWND GetGameTreeWnd() const { return m_gameTree; }
    HWND GetContentWnd() const { return m_content; }
    // The page of a type (null when there is none) and the one shown.
    IBankPage* GetPage(uint32_t type) const;
    uint32_t GetCurrentType() const { return m_current ? m_current->type : 0; }
    const CString& GetFrameCaption() const { return m_caption; }
    COLORREF GetTreeBorderColour() const { return m_treeBorderColour; }
    CPlainTreeCtrl& GetTree() { return m_tree; }
    CRect GetPageArea() const { return m_pageArea; }
    bool IsFirstShowPending() const { return m_firstShow != 0; }
    // Shows the page of the item as a selection in the tree does.
    void SelectItem(const BANK_NAV_ITEM* item);

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(HDC dc);
    void OnShowWindow(BOOL show, UINT status);
    void OnTreeSelChanged(NMHDR* header, LRESULT* result);

    FX_DECLARE_MESSAGE_MAP()

private:
    void FreeItems();

    COwnerCallback* m_owner = nullptr;
    GAME_KIND_LIST* m_kinds = nullptr;
    int64_t* m_balance = nullptr;
    STRONGBOX_SETTINGS* m_settings = nullptr;
    HWND m_gameTree = nullptr;
    HWND m_content = nullptr;
    // In the order of creation: exchange, password, gifts, options, log.
    std::unique_ptr<IBankPage> m_pages[5];
    CPlainTreeCtrl m_tree;
    CString m_caption;
    const BANK_NAV_ITEM* m_current = nullptr;
    COLORREF m_treeBorderColour = RGB(255, 255, 0);
    int m_infoLoaded = 0;
    int m_firstShow = 1;
    CRect m_pageArea;
    CRect m_treeRect;
    CRect m_closeRect;
};

// Creating the strongbox (template 160): writes the new strongbox password
// into the caller's 21-byte buffer; IDOK when created.
class CCreateBankDlg : public CDialog, public COwnerCallback {
public:
    explicit CCreateBankDlg(HWND parent = nullptr);
    ~CCreateBankDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    int OnOwnerCall(int kind, int code, int param) override;

    char* m_password = nullptr;  // 21 bytes, the caller's; may stay null

protected:
    LRESULT OnLobbyEvent(WPARAM, LPARAM);
    BOOL OnEraseBkgnd(HDC dc);

    FX_DECLARE_MESSAGE_MAP()

private:
    void Wipe();
    void FocusPassword();

    CString m_text;
    CString m_confirm;
    int m_cancelled = 0;
};

// The strongbox login (template 168): with a preset password it logs in at
// once; IDOK when the login succeeded.
class CBankLoginDlg : public CDialog {
public:
    explicit CBankLoginDlg(HWND parent);
    ~CBankLoginDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    bool IsBusy() const { return m_busy; }

    const char* m_presetPassword = nullptr;

protected:
    LRESULT OnAutoLogin(WPARAM, LPARAM);
    LRESULT OnLobbyEvent(WPARAM, LPARAM);

    FX_DECLARE_MESSAGE_MAP()

private:
    void SetIdle();
    void FocusPassword();

    bool m_busy = false;
    bool m_abandon = false;
};
