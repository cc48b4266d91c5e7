// The lobby's home page: CLobbyIndexWnd, a skinned browser toolbar (back,
// forward, stop, refresh, home, forum) above a CSkinHtmlViewEx, the
// browser view that sends every navigation through the platform's address
// prefix, records the browser's back and forward states and puts the
// skin's style text on every loaded page.
#pragma once

#include "core/platform/core_records.h"
#include "shell/html_view.h"
#include "shell/listeners.h"
#include "shell/skin_listener.h"

#include <stdint.h>
#include <windows.h>

class CSkinToolbar;

class CSkinHtmlViewEx : public CSkinHtmlView {
public:
    // prefix + "??" + url when the record's navigation prefix (offset
    // 1280) is set, url itself otherwise.
    bool Navigate(const char* url);
    // Keeps the style text and puts it on the current page at once.
    void SetCss(const char* text);
    void SetHomeRecord(LOGIN_INFO_EX* record) { m_home = record; }
    LOGIN_INFO_EX* GetHomeRecord() const { return m_home; }

    uint32_t GetForwardAllowed() const { return m_forwardAllowed; }
    uint32_t GetBackAllowed() const { return m_backAllowed; }
    const CString& GetCss() const { return m_css; }

protected:
    void OnDocumentComplete(const char* url) override;
    void OnCommandStateChange(UINT command, bool enable) override;

private:
    void ApplyCss();

    uint32_t m_forwardAllowed = 0;
    uint32_t m_backAllowed = 0;
    CString m_css;
    LOGIN_INFO_EX* m_home = nullptr;
};

enum : UINT {
    IDC_INDEX_TOOLBAR = 1000,
    IDC_INDEX_VIEW = 111,
    ID_INDEX_BACK = 100,
    ID_INDEX_FORWARD = 101,
    ID_INDEX_STOP = 102,
    ID_INDEX_REFRESH = 103,
    ID_INDEX_HOME = 104,
    ID_INDEX_FORUM = 105,
};

class CLobbyIndexWnd : public CWnd, public CSkinChangeListener, public CEventListener {
public:
    CLobbyIndexWnd();
    ~CLobbyIndexWnd() override;

    // Before creation: the main frame's login record.
    void SetHomeRecord(LOGIN_INFO_EX* record) { m_home = record; }

    CSkinHtmlViewEx* GetView() const { return m_view; }
    CSkinToolbar* GetToolbar() const { return m_toolbar; }
    int GetMargin() const { return m_margin; }

    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;
    // LE_LOGIN_STATE with a nonzero param opens the home address.
    BOOL OnLobbyEvent(int event, int a, int b, int param) override;

protected:
    FX_DECLARE_MESSAGE_MAP()
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(HDC dc);
    LRESULT OnIndexNavigate(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnUpdateBack(CCmdUI* cmd);
    void OnUpdateForward(CCmdUI* cmd);

private:
    void NavigateHome();
    void ApplyAttributes(const CString& list);
    void Layout();

    CSkinToolbar* m_toolbar;
    CSkinHtmlViewEx* m_view = nullptr;
    int m_margin = 2;
    LOGIN_INFO_EX* m_home = nullptr;
};
