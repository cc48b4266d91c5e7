// CModifyDlg: the modal account settings dialog "个人资料" (template 154).
// A tree on the left picks one of four pages, shown one at a time in the
// framed area on the right; each page saves its own data. The dialog
// itself changes nothing on the platform.
#pragma once

#include "account/modi_base_info_dlg.h"
#include "account/modi_extend_info_dlg.h"
#include "account/modi_ip_bound_dlg.h"
#include "account/modi_use_pwd_dlg.h"
#include "core/platform/core_records.h"
#include "fx/controls.h"
#include "fx/dialog.h"
#include "shell/skin_listener.h"

enum : int {
    MODIFY_PAGE_BASE = 0,
    MODIFY_PAGE_EXTEND = 1,
    MODIFY_PAGE_BIND = 2,
    MODIFY_PAGE_PASSWORD = 3,
    MODIFY_PAGE_COUNT = 4,
};

class CModifyDlg : public CDialog, public CSkinChangeListener {
public:
    explicit CModifyDlg(HWND parent);
    ~CModifyDlg();

    // Before DoModal: the caller's records (they must outlive the dialog)
    // and the page to open on (0-3).
    void SetUserData(USER_INFO* info, LOGIN_INFO* login, int firstPage);

    // How the account pages are opened from elsewhere (the answer to
    // LE_OPEN_ACCOUNT_PAGE): the dialog on the given page, run modally.
    static INT_PTR OpenOnPage(HWND parent, USER_INFO* info, LOGIN_INFO* login, int page);

    // Nothing happens for an index of 4 or more or the current page; page
    // 2 is shown only once its binding state could be read.
    void ShowPage(int index);

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    int GetCurrentPage() const { return m_currentPage; }
    const CString& GetFrameCaption() const { return m_frameCaption; }
    COLORREF GetTreeBorderColour() const { return m_treeBorderColour; }
    CModiBaseInfoDlg& GetBasePage() { return m_basePage; }
    CModiExtendInfoDlg& GetExtendPage() { return m_extendPage; }
    CModiIPBoundDlg& GetBindPage() { return m_bindPage; }
    CModiUsePwdDlg& GetPasswordPage() { return m_passwordPage; }
    CDialog* GetPage(int index);
    const CTreeCtrl& GetTree() const { return m_tree; }

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnPaint();
    void OnNcPaint(HRGN region);
    void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    LRESULT OnLobbyEvent(WPARAM, LPARAM);

    FX_DECLARE_MESSAGE_MAP()

private:
    void FreeItemData();
    void RedrawAll();

    CTreeCtrl m_tree;
    CString m_frameCaption;
    CModiBaseInfoDlg m_basePage;
    CModiExtendInfoDlg m_extendPage;
    CModiIPBoundDlg m_bindPage;
    CModiUsePwdDlg m_passwordPage;
    int m_currentPage = -1;
    int m_firstPage = 0;
    // A muted blue-grey until the skin gives "treeBorderClr".
    COLORREF m_treeBorderColour = RGB(0x7F, 0x9D, 0xB9);
};
