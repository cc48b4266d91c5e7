// CBankExchangeDlg: the strongbox page "游戏存取" (template 145). Moves
// beans between the strongbox and one game's beans: "存入" deposits
// (operation 7), "提出" withdraws (6); operation 2 reads the strongbox
// balance and then the game's beans, 8 the game's beans alone. Every
// amount it shows is the platform's answer. The strongbox balance and the
// info-loaded flag are the strongbox window's, shared with the gift page.
#pragma once

#include "account/modify_page.h"
#include "core/platform/core_records.h"
#include "shell/controls/amount_edit.h"

#include <cstdint>
#include <memory>
#include <vector>

// WM_USER + 0x70: the pages run their first load when it arrives.
enum : UINT { WM_BANK_OP_NEXT = WM_USER + 0x70 };

class CBankExchangeDlg : public CModifyPage {
public:
    // One game of the choice, as its item data.
    struct GameEntry {
        uint32_t zero = 0;
        uint32_t loaded = 0;  // 1 once its beans were read
        uint32_t gameId = 0;
        char name[36] = {};
        int64_t beans = 0;
    };

    explicit CBankExchangeDlg(HWND parent = nullptr);

    void SetBalancePtr(int64_t* balance) { m_balance = balance; }
    void SetInfoLoadedPtr(int* loaded) { m_infoLoaded = loaded; }
    // Fills the game choice from the kinds, in order, and selects item 0.
    void SetGameList(const GAME_KIND_LIST* kinds);
    // Clears the amount, reads what is not known yet and shows the game's
    // beans: 0 or the failed read's result.
    int LoadSelectedGame();

    BOOL OnInitDialog() override;
    const GameEntry* GetSelected() const { return m_selected; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    int RunOperation(int operation) override;

    void OnShowWindow(BOOL show, UINT status);
    void OnGameChanged();
    void OnRefresh();
    void OnDeposit() { Transfer(7); }
    void OnWithdraw() { Transfer(6); }
    LRESULT OnOpNext(WPARAM, LPARAM);

    FX_DECLARE_MESSAGE_MAP()

private:
    GameEntry* EntryOfCurrentItem() const;
    void EnableTransfer(bool enable);
    void Transfer(int operation);
    void ShowBalance();

    int64_t* m_balance = nullptr;
    int* m_infoLoaded = nullptr;
    GameEntry* m_selected = nullptr;
    std::vector<std::unique_ptr<GameEntry>> m_entries;
    BANK_INFO m_bankInfo{};
    // The transfer request of operations 6 and 7.
    int64_t m_amount = 0;
    int64_t m_newBalance = 0;
    int64_t m_newGameBeans = 0;
    // The strongbox balance, the game's beans and the amount to move.
    CAmountEdit m_bankEdit, m_gameEdit, m_amountEdit;
};
