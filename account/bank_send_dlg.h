// CBankSendDlg: the strongbox page "欢乐豆赠送" (template 146), and
// CBankEnsureDlg, the confirmation of the recipient (template 177). A gift
// looks the recipient up (operation 5), asks the user to confirm, then
// gives (operation 3); operation 2 reads the strongbox balance. The
// recipient is named by user name (kind 1 to the platform) or by user ID
// (kind 0, the typed digits as a number).
#pragma once

#include "account/bank_exchange_dlg.h"
#include "account/modify_page.h"
#include "core/platform/core_records.h"
#include "fx/dialog.h"
#include "shell/controls/amount_edit.h"

#include <cstdint>

// What the user query answers (144 bytes).
struct USER_NAME_INFO {
    uint64_t unused;
    uint64_t userId;
    char name[64];
    char second[64];
};
static_assert(sizeof(USER_NAME_INFO) == 144, "USER_NAME_INFO");

class CBankEnsureDlg : public CDialog {
public:
    explicit CBankEnsureDlg(HWND parent);
    ~CBankEnsureDlg();

    void SetInfo(const USER_NAME_INFO* info, int64_t amount);
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnPaint();

    FX_DECLARE_MESSAGE_MAP()

private:
    CString m_name;
    uint64_t m_id = 0;
    CString m_amount;
    HICON m_icon = nullptr;
    POINT m_iconAt{};
    CAmountEdit m_amountEdit;
};

class CBankSendDlg : public CModifyPage {
public:
    explicit CBankSendDlg(HWND parent = nullptr);

    void SetBalancePtr(int64_t* balance) { m_balance = balance; }
    void SetInfoLoadedPtr(int* loaded) { m_infoLoaded = loaded; }

    BOOL OnInitDialog() override;
    const USER_NAME_INFO& GetRecipient() const { return m_recipient; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    int RunOperation(int operation) override;

    void OnShowWindow(BOOL show, UINT status);
    void OnKindChanged();
    void OnRefresh();
    void OnGive();
    LRESULT OnOpNext(WPARAM, LPARAM);

    FX_DECLARE_MESSAGE_MAP()

private:
    // The identity kind from the choice (0 by name, 1 by user ID).
    int CurrentKind() const;
    void SetLabel();
    void EnableGift(bool enable);
    void ShowSharedBalance();

    int64_t* m_balance = nullptr;
    int* m_infoLoaded = nullptr;
    int m_kind = 0;
    CString m_identity;
    int64_t m_amount = 0;
    int64_t m_identityId = 0;  // the typed ID as a number, for kind 1
    USER_NAME_INFO m_recipient{};
    BANK_INFO m_bankInfo{};
    int m_giftEnabled = 0;
    // The shared balance (written only) and the amount to give.
    CAmountEdit m_bankEdit, m_amountEdit;
};
