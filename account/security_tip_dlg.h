// CSecurityTipDlg: the account security reminder "Tev安全中心" (template
// 207), shown after a login when the account lacks protection information
// (bit 0) or a machine binding (bit 1). One numbered line per missing
// setting, each ending in a link; a link or "设置" asks for the account
// settings page that completes it.
#pragma once

#include "fx/dialog.h"
#include "fx/gdi.h"
#include "shell/controls/hyperlink.h"
#include "shell/skin_listener.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum : uint32_t {
    SECURITY_MISSING_PROTECTION = 1,
    SECURITY_MISSING_BINDING = 2,
};

class CSecurityTipDlg : public CDialog, public CSkinChangeListener {
public:
    // Opens the account settings on a page (1 details, 2 machine binding).
    using PageOpener = std::function<void(int page)>;

    CSecurityTipDlg();
    ~CSecurityTipDlg();

    void SetMissingFlags(uint32_t flags) { m_missing = flags; }
    uint32_t GetMissingFlags() const { return m_missing; }
    void SetPageOpener(PageOpener opener) { m_opener = std::move(opener); }

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt) override;

    struct TipLine {
        HWND text = nullptr;
        std::unique_ptr<CHyperLink> link;
    };
    const std::vector<TipLine>& GetLines() const { return m_lines; }
    HBITMAP GetHeaderPicture() const { return m_header; }
    COLORREF GetTopLineColour() const { return m_topLine; }
    COLORREF GetBottomLineColour() const { return m_bottomLine; }

protected:
    int OnCreate(LPCREATESTRUCTA create);
    void OnDestroy();
    void OnPaint();
    void OnSet();
    bool ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void AddTipLine(int& number, int x, int& y, const char* linkText, const char* lineText,
                    int linkId);
    void OpenPage(int page);
    void DestroyLines();

    uint32_t m_missing = 0;
    PageOpener m_opener;
    HBITMAP m_header = nullptr;
    COLORREF m_topLine = RGB(169, 169, 211);
    // White until the skin gives "barBottomClr", as in the registration wizard.
    COLORREF m_bottomLine = RGB(255, 255, 255);
    // The links' background from "bkClr", for links made after the skin spoke.
    bool m_hasLinkBack = false;
    COLORREF m_linkBack = 0;
    RECT m_line = {};
    RECT m_headerRect = {};
    std::vector<TipLine> m_lines;
    LOGFONTA m_fontInfo = {};
    CFont m_font;
};
