/*
 * Moves beans between the strongbox and the game chosen in the combo box. SetGameList fills the
 * choice with entries that cache each game's beans; the first showing or a change of game then
 * calls LoadSelectedGame, which reads only what is still unknown. Reads and transfers go through
 * Run by operation number, and RunOperation makes the platform calls for that number, with the
 * transfer's request and results held in members. The balance and the info-loaded flag are reached
 * through pointers that may be null, so they are tested before use.
 */
#include "account/bank_exchange_dlg.h"

#include "account/bank_amount.h"
#include "fx/ddx.h"
#include "core/lobby/lobby_api.h"
#include "res/bank_pages_res.h"

#include <cstring>

namespace {

// The transfer calls take the addresses of their results as 32-bit words, which hold a whole
// address only where pointers are 32 bits wide.
uint32_t Word(void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

CBankExchangeDlg::CBankExchangeDlg(HWND parent) : CModifyPage(IDD_BANK_EXCHANGE, parent)
{ }

FX_BEGIN_MESSAGE_MAP(CBankExchangeDlg, CModifyPage)
FX_ON_WM_SHOWWINDOW(OnShowWindow)
FX_ON_CBN_SELCHANGE(IDC_EXCHANGE_GAME, OnGameChanged)
FX_ON_BN_CLICKED(IDC_EXCHANGE_REFRESH, OnRefresh)
FX_ON_BN_CLICKED(IDC_EXCHANGE_DEPOSIT, OnDeposit)
FX_ON_BN_CLICKED(IDC_EXCHANGE_WITHDRAW, OnWithdraw)
FX_ON_MESSAGE(WM_BANK_OP_NEXT, OnOpNext)
FX_END_MESSAGE_MAP()

void CBankExchangeDlg::DoDataExchange(CDataExchange* dx)
{
    CModifyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_EXCHANGE_BANK, m_bankEdit);
    DDX_Control(dx, IDC_EXCHANGE_GAME_BEANS, m_gameEdit);
    DDX_Control(dx, IDC_EXCHANGE_AMOUNT, m_amountEdit);
}

BOOL CBankExchangeDlg::OnInitDialog()
{
    CModifyPage::OnInitDialog();
    // A null selection is how OnShowWindow knows that the first load is still due.
    m_selected = nullptr;
    return TRUE;
}

void CBankExchangeDlg::SetGameList(const GAME_KIND_LIST* kinds)
{
    HWND choice = GetDlgItem(IDC_EXCHANGE_GAME);
    if (!kinds || !choice)
        return;
    for (uint32_t i = 0; i < kinds->count; ++i) {
        const GAME_KIND_ENTRY& kind = kinds->entries[i];
        auto entry = std::make_unique<GameEntry>();
        entry->gameId = kind.kindId;
        const size_t n = strnlen(kind.name, sizeof kind.name);
        // The entry starts zeroed and at most 35 of its 36 bytes are copied, so the name stays
        // terminated even when the source fills its whole field.
        std::memcpy(entry->name, kind.name, n < sizeof entry->name ? n : sizeof entry->name - 1);
        const LRESULT item = ::SendMessageA(choice, CB_ADDSTRING, 0,
                                            reinterpret_cast<LPARAM>(entry->name));
        // An item that was not added has no index to hang data on; its entry is freed here when
        // the unique_ptr goes out of scope.
        if (item < 0)
            continue;
        ::SendMessageA(choice, CB_SETITEMDATA, static_cast<WPARAM>(item),
                       reinterpret_cast<LPARAM>(entry.get()));
        // The combo box holds only a raw pointer and m_entries owns the entry. Moving the
        // unique_ptr, or growing the vector, leaves the entry itself at the same address.
        m_entries.push_back(std::move(entry));
    }
    ::SendMessageA(choice, CB_SETCURSEL, 0, 0);
}

CBankExchangeDlg::GameEntry* CBankExchangeDlg::EntryOfCurrentItem() const
{
    HWND choice = GetDlgItem(IDC_EXCHANGE_GAME);
    const LRESULT item = ::SendMessageA(choice, CB_GETCURSEL, 0, 0);
    if (item < 0)
        return nullptr;
    const LRESULT data = ::SendMessageA(choice, CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<GameEntry*>(data);
}

void CBankExchangeDlg::EnableTransfer(bool enable)
{
    for (int id : {IDC_EXCHANGE_DEPOSIT, IDC_EXCHANGE_WITHDRAW, IDC_EXCHANGE_AMOUNT})
        ::EnableWindow(GetDlgItem(id), enable);
}

void CBankExchangeDlg::ShowBalance()
{
    if (m_balance)
        ShowAmount(m_hWnd, IDC_EXCHANGE_BANK, *m_balance);
}

void CBankExchangeDlg::OnShowWindow(BOOL, UINT)
{
    Default();
    // Later showings keep the selection and the typed amount, since LoadSelectedGame would clear
    // the amount.
    if (m_selected)
        return;
    m_selected = EntryOfCurrentItem();
    LoadSelectedGame();
    ShowBalance();
}

void CBankExchangeDlg::OnGameChanged()
{
    GameEntry* entry = EntryOfCurrentItem();
    // Picking the same game again is no change and must not clear the amount.
    if (entry == m_selected)
        return;
    m_selected = entry;
    LoadSelectedGame();
    ShowBalance();
}

LRESULT CBankExchangeDlg::OnOpNext(WPARAM, LPARAM)
{
    LoadSelectedGame();
    return 0;
}

// Picks the smallest read that fills the gap: operation 2 while the strongbox info is not loaded,
// 8 when only this game's beans are missing, none when both are known. With no flag pointer set,
// the info counts as not loaded, so each call runs operation 2.
int CBankExchangeDlg::LoadSelectedGame()
{
    SetDlgItemText(IDC_EXCHANGE_AMOUNT, "");
    const bool loaded = m_infoLoaded && *m_infoLoaded;
    int operation = 0;
    if (!loaded)
        operation = 2;
    else if (m_selected && !m_selected->loaded)
        operation = 8;
    if (operation != 0) {
        int result = 0;
        if (!Run(operation, "正在读取保管箱信息...", &result)) {
            ShowMessage("读取保管箱信息失败。", static_cast<uint32_t>(result));
            SetDlgItemText(IDC_EXCHANGE_GAME_BEANS, "0");
            // After a failed read, transfers stay enabled only if this game's beans had been read
            // earlier.
            EnableTransfer(m_selected && m_selected->loaded);
            return result;
        }
        if (operation == 2 && m_infoLoaded)
            *m_infoLoaded = 1;
        // Operation 8 stores the beans but leaves the entry's flag alone, so it is set here;
        // otherwise the next visit would read them again.
        if (operation == 8 && m_selected)
            m_selected->loaded = 1;
    }
    if (m_selected)
        ShowAmount(m_hWnd, IDC_EXCHANGE_GAME_BEANS, m_selected->beans);
    EnableTransfer(m_selected && m_selected->loaded);
    return 0;
}

void CBankExchangeDlg::OnRefresh()
{
    ::EnableWindow(GetDlgItem(IDC_EXCHANGE_REFRESH), FALSE);
    int result = 0;
    if (Run(2, "正在读取数据...", &result)) {
        EnableTransfer(true);
        SetDlgItemText(IDC_EXCHANGE_AMOUNT, "");
    } else {
        ShowMessage("读取保管箱信息失败。", static_cast<uint32_t>(result));
        EnableTransfer(false);
    }
    ::EnableWindow(GetDlgItem(IDC_EXCHANGE_REFRESH), TRUE);
}

void CBankExchangeDlg::Transfer(int operation)
{
    HWND amountEdit = GetDlgItem(IDC_EXCHANGE_AMOUNT);
    const int64_t amount = ReadAmount(m_hWnd, IDC_EXCHANGE_AMOUNT);
    // Zero, a negative amount or a missing game ends here, before any request is made; the text is
    // selected so that typing replaces it.
    if (amount <= 0 || !m_selected) {
        ShowMessage("请输入欢乐豆数。");
        ::SetFocus(amountEdit);
        ::SendMessageA(amountEdit, EM_SETSEL, 0, -1);
        return;
    }
    // RunOperation takes the amount from this member and passes the addresses of the two results,
    // so all three must be set before Run.
    m_amount = amount;
    m_newBalance = 0;
    m_newGameBeans = 0;
    int result = 0;
    if (!Run(operation, "正在交易...", &result)) {
        ShowMessage("操作失败。", static_cast<uint32_t>(result));
        ::SetFocus(amountEdit);
        ::SendMessageA(amountEdit, EM_SETSEL, 0, -1);
        return;
    }
    ::SetFocus(amountEdit);
    SetDlgItemText(IDC_EXCHANGE_AMOUNT, "");
    ShowAmount(m_hWnd, IDC_EXCHANGE_BANK, m_newBalance);
    ShowAmount(m_hWnd, IDC_EXCHANGE_GAME_BEANS, m_newGameBeans);
    // The new figures are the ones the platform wrote, not sums made here. They go to the shared
    // balance and to the entry, so switching games and back shows them without another read.
    if (m_balance)
        *m_balance = m_newBalance;
    if (m_infoLoaded)
        *m_infoLoaded = 1;
    m_selected->beans = m_newGameBeans;
    m_selected->loaded = 1;
    ShowMessage("操作成功。");
}

int CBankExchangeDlg::RunOperation(int operation)
{
    switch (operation) {
    case 2: {
        uint32_t r = LC_GetBankInfo(&m_bankInfo, m_hWnd);
        int64_t gameBeans = 0;
        // The game's beans are asked for only after the strongbox read succeeded, and the shared
        // balance, flag and entry change only when neither read failed.
        if (r == 0 && m_selected)
            r = LC_GetGameResource(m_selected->gameId, &gameBeans, m_hWnd);
        if (r != 0)
            return static_cast<int>(r);
        if (m_balance)
            *m_balance = m_bankInfo.beans;
        if (m_infoLoaded)
            *m_infoLoaded = 1;
        if (m_selected) {
            m_selected->beans = gameBeans;
            m_selected->loaded = 1;
            ShowAmount(m_hWnd, IDC_EXCHANGE_GAME_BEANS, gameBeans);
        }
        ShowAmount(m_hWnd, IDC_EXCHANGE_BANK, m_bankInfo.beans);
        return 0;
    }
    case 6:
    case 7: {
        if (!m_selected)
            return -1;
        // Both directions take the same arguments; 7 deposits into the strongbox and 6 withdraws
        // from it.
        const uint32_t r = operation == 7
            ? LC_GameTransferExDeposit(m_selected->gameId, m_amount, m_hWnd, Word(&m_newBalance),
                                       Word(&m_newGameBeans))
            : LC_GameTransferExWithdraw(m_selected->gameId, m_amount, m_hWnd, Word(&m_newBalance),
                                        Word(&m_newGameBeans));
        return static_cast<int>(r);
    }
    case 8: {
        if (!m_selected)
            return -1;
        int64_t gameBeans = 0;
        const uint32_t r = LC_GetGameResource(m_selected->gameId, &gameBeans, m_hWnd);
        if (r == 0)
            m_selected->beans = gameBeans;
        return static_cast<int>(r);
    }
    default:
        return 0;
    }
}
