// CBankLogDlg: the strongbox page "赠送日志" (template 188): the gifts the
// user sent or received in the last seven days, nine to a page, fetched on
// demand (operation 9, LC_QueryBankTransferLog) and kept in the page cache
// until the next query, in the skin engine's list control. A double click
// on a row shows the record in CBankLogDetailDlg (template 195).
#pragma once

#include "account/bank_log_cache.h"
#include "account/modify_page.h"
#include "core/platform/core_records.h"
#include "fx/dialog.h"
#include "outside/glazel/include/glazel_room_controls.h"
#include "res/bank_pages_res.h"

#include <cstdint>

// The texts of one record as the user reads them: the other side's name
// and ID, "送出" or "收到" (empty when the user is neither side), the
// amount (empty when the difference does not fit in 64 bits) and the date
// as yy-mm-dd hh:mm:ss.
struct BANK_LOG_TEXTS {
    CString number, name, id, kind, amount, date;
};
BANK_LOG_TEXTS DescribeGift(const BANK_LOG_RECORD& record, uint64_t ownId);

class CBankLogDetailDlg : public CDialog {
public:
    CBankLogDetailDlg() : CDialog(IDD_BANK_LOG_DETAIL, nullptr) { }
    void SetRecord(BANK_LOG_RECORD record, uint64_t ownId) { m_texts = DescribeGift(record, ownId); }
    BOOL OnInitDialog() override;

private:
    BANK_LOG_TEXTS m_texts;
};

class CBankLogDlg : public CModifyPage {
public:
    explicit CBankLogDlg(HWND parent = nullptr);
    ~CBankLogDlg();

    // The frame's login record: its bytes 8-15 are the user's own ID.
    void SetLoginInfo(const LOGIN_INFO* login) { m_login = login; }

    BOOL OnInitDialog() override;
    // The list's skin: the key "Lobby.BankLog.ListCtrl" (its scroll bars
    // skinned as "Common.Scrollbar") and the colours of its attributes.
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;
    // Shows page p from the cache or the platform: 0 or the failed
    // fetch's result.
    int ShowPage(int p);

    CSkinListCtrl& GetList() { return m_list; }
    const CBankLogCache& GetCache() const { return m_cache; }
    const double* GetRange() const { return m_range; }

protected:
    int RunOperation(int operation) override;

    void OnQuery();
    void OnFirst() { ShowPage(0); }
    void OnPrevious() { ShowPage(m_cache.GetCurrentPage() - 1); }
    void OnNext() { ShowPage(m_cache.GetCurrentPage() + 1); }
    void OnLast();
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnDestroy();
    void OnListDoubleClick(NMHDR* header, LRESULT* result);

    FX_DECLARE_MESSAGE_MAP()

private:
    uint64_t OwnId() const;
    void ClearList();
    void AddRow(const BANK_LOG_RECORD& record);
    void UpdateButtons();
    void PlaceList();

    const LOGIN_INFO* m_login = nullptr;
    // The skinned list, made by the skin engine; no window when the engine
    // could not make it.
    CSkinListCtrl m_list;
    CBankLogCache m_cache;
    double m_range[2] = {};  // from, to
    // The request of the running fetch.
    BANK_LOG_RECORD m_buffer[CBankLogCache::kPageSize] = {};
    uint32_t m_first = 0;
    int32_t m_count = 0;
    int32_t m_total = 0;
    // The rows' colours, 0 until the skin sets them.
    COLORREF m_rowBackground = 0;
    COLORREF m_rowText = 0;
    COLORREF m_border = RGB(180, 220, 255);
    RECT m_borderRect{};
};
