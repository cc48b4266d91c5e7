// The pages of the strongbox window as the window drives them: each page
// class is wrapped by an IBankPage made by CreateBankPage from its page
// type, so that the window knows the pages only through this interface.
#pragma once

#include "account/bank_settings.h"
#include "core/platform/core_records.h"
#include "fx/dialog.h"

#include <cstdint>
#include <memory>

// Page types, in the window's tree order 1, 5, 3, 2, 6.
enum : uint32_t {
    BANK_PAGE_SEND = 1,      // "欢乐豆赠送", template 146
    BANK_PAGE_PASSWORD = 2,  // "密码修改", template 158
    BANK_PAGE_EXCHANGE = 3,  // "游戏存取", template 145
    BANK_PAGE_LOG = 5,       // "赠送日志", template 188
    BANK_PAGE_OPTIONS = 6,   // "选项", template 172
};

// What the window shares with its pages; all owned by the main frame
// except the info-loaded flag, which is the window's.
struct BANK_PAGE_CONTEXT {
    GAME_KIND_LIST* kinds;
    int64_t* balance;
    int* infoLoaded;
    STRONGBOX_SETTINGS* settings;
};

class IBankPage {
public:
    virtual ~IBankPage() = default;
    virtual CDialog& GetDialog() = 0;
    virtual UINT GetTemplateId() const = 0;
    // Once, before the page's window exists.
    virtual void SetContext(const BANK_PAGE_CONTEXT& context) = 0;
    // The exchange page fills its game choice from the list during the
    // window's initialisation; other pages ignore it.
    virtual void SetGameList(GAME_KIND_LIST*) { }
    // The frame's login record, kept by the gift log for the user's own ID;
    // other pages ignore it.
    virtual void SetLoginInfo(const LOGIN_INFO*) { }
    // The window was shown again on this page.
    virtual void ShowAgain() { GetDialog().ShowWindow(SW_SHOW); }
};

// The page of a type, or null when this program has no page of it.
std::unique_ptr<IBankPage> CreateBankPage(uint32_t type);
