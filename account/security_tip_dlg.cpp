/*
 * Builds its reminder lines at run time from a table filtered by the missing flags, each line
 * being a static text with a hyperlink placed directly behind it. OnInitDialog reads the flags
 * once, so they must be set before the dialog is created. Link clicks and the settings button end
 * in the stored page opener. Skin answers supply the header bitmap and the colours that painting
 * and the links use. WM_DESTROY releases the windows and the bitmap, and the destructor repeats
 * this for anything still held.
 */
#include "account/security_tip_dlg.h"

#include "account/bar_line.h"
#include "account/skin_answer.h"
#include "res/account_res.h"
#include "shell/controls/skin_images.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The bit decides whether a row appears, and the table order decides its place. linkId becomes the
// control id of the link, so a new row also needs a branch in ProcessWindowMessage, and one in
// OnSet if the button is to reach its page.
struct TipRow {
    uint32_t bit;
    const char* text;
    const char* link;
    int linkId;
};
const TipRow kRows[] = {
    {SECURITY_MISSING_PROTECTION, "没有填写保护信息（核对您帐号身份的依据）,请及时", "填写保护信息",
     IDC_TIP_LINK_PROTECT},
    {SECURITY_MISSING_BINDING, "没有进行主机绑定（绑定后帐号只能在绑定的主机登录），请及时",
     "绑定主机", IDC_TIP_LINK_BIND},
};

constexpr int kFirstLineGap = 15;
constexpr int kLineGap = 10;

}  // namespace

CSecurityTipDlg::CSecurityTipDlg() : CDialog(IDD_SECURITY_TIP, nullptr)
{
    // The description is kept beside the font made from it because the links take a LOGFONTA while
    // the static texts and the measuring use m_font. Both must describe the same font, or the
    // measured widths no longer fit the links.
    m_fontInfo.lfHeight = 14;
    m_fontInfo.lfWeight = FW_NORMAL;
    m_fontInfo.lfCharSet = DEFAULT_CHARSET;
    m_fontInfo.lfQuality = ANTIALIASED_QUALITY;
    std::strcpy(m_fontInfo.lfFaceName, "Arial");
    m_font.CreateFontIndirect(m_fontInfo);
}

CSecurityTipDlg::~CSecurityTipDlg()
{
    // After a normal WM_DESTROY the list is empty and m_header is null, so this does nothing a
    // second time.
    DestroyLines();
    if (m_header)
        ::DeleteObject(m_header);
}

int CSecurityTipDlg::OnCreate(LPCREATESTRUCTA)
{
    // The listener is attached only once the default creation has succeeded; OnDestroy is its
    // counterpart.
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

// Links are told apart from the dialog's buttons by their window.
bool CSecurityTipDlg::ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_CREATE:
        result = OnCreate(reinterpret_cast<LPCREATESTRUCTA>(lParam));
        return true;
    case WM_DESTROY:
        OnDestroy();
        result = 0;
        return true;
    case WM_PAINT:
        OnPaint();
        result = 0;
        return true;
    case WM_COMMAND: {
        const HWND control = reinterpret_cast<HWND>(lParam);
        // lParam is zero for commands from menus and accelerators, which therefore cannot match a
        // link.
        if (control) {
            for (const TipLine& line : m_lines) {
                if (line.link && line.link->m_hWnd == control) {
                    const int id = LOWORD(wParam);
                    if (id == IDC_TIP_LINK_PROTECT)
                        OpenPage(1);
                    else if (id == IDC_TIP_LINK_BIND)
                        OpenPage(2);
                    // This leaves only the loop. The command then goes on to the base class,
                    // unlike the settings button below, which is answered here.
                    break;
                }
            }
        }
        if (LOWORD(wParam) == IDC_TIP_SET && HIWORD(wParam) == BN_CLICKED) {
            OnSet();
            result = 0;
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CDialog::ProcessWindowMessage(msg, wParam, lParam, result);
}

BOOL CSecurityTipDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText("Tev安全中心");
    CRect intro;
    ::GetWindowRect(GetDlgItem(IDC_TIP_TEXT), &intro);
    ScreenToClient(&intro);
    const int x = intro.left;
    // The first line starts 15 pixels below the intro text, and each later one follows at the text
    // height plus 10. With the intro ending at 60 and a text height of 14, the lines start at 75
    // and 99.
    int y = intro.bottom + kFirstLineGap;
    int number = 1;
    for (const TipRow& row : kRows) {
        // number and y advance only for rows that are shown, so with just the binding missing its
        // line is number 1 and takes the first place.
        if (m_missing & row.bit)
            AddTipLine(number, x, y, row.link, row.text, row.linkId);
    }
    CRect line;
    ::GetWindowRect(GetDlgItem(IDC_TIP_LINE), &line);
    ScreenToClient(&line);
    // Only the control's rectangle is kept; OnPaint draws the bar line into it.
    m_line = line;
    CRect client = GetClientRect();
    client.DeflateRect(1, 1);
    m_headerRect = client;
    return TRUE;
}

void CSecurityTipDlg::AddTipLine(int& number, int x, int& y, const char* linkText,
                                 const char* lineText, int linkId)
{
    char text[256];
    std::snprintf(text, sizeof text, "%d、%s", number, lineText);
    // If no device context is available the sizes stay zero; the windows are still created, only
    // without a useful extent.
    SIZE size = {0, 0};
    SIZE linkSize = {0, 0};
    if (HDC dc = ::GetDC(m_hWnd)) {
        // Measuring needs the font the controls will use, since a fresh device context holds the
        // system font and would give other widths. The old font goes back before the context is
        // released.
        HGDIOBJ old = ::SelectObject(dc, m_font.GetSafeHandle());
        ::GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        ::GetTextExtentPoint32A(dc, linkText, static_cast<int>(std::strlen(linkText)), &linkSize);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    TipLine line;
    line.text = ::CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE, x, y, size.cx,
                                  size.cy, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)),
                                  nullptr, nullptr);
    if (line.text)
        ::SendMessageA(line.text, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()),
                       FALSE);
    // The link starts where the measured text ends: with x at 20 and a text 200 pixels wide it
    // begins at 220.
    HWND linkWindow = ::CreateWindowExA(0, "STATIC", linkText, WS_CHILD | WS_VISIBLE, x + size.cx,
                                        y, 2, size.cy, m_hWnd,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(linkId)),
                                        nullptr, nullptr);
    if (linkWindow) {
        line.link = std::make_unique<CHyperLink>();
        line.link->SetLinkText(linkText);
        if (m_hasLinkBack)
            line.link->SetBkColor(m_linkBack);
        if (line.link->SubclassWindow(linkWindow)) {
            line.link->SetLinkFont(m_fontInfo);
            // The size the link gives itself when it paints, given now: it
            // starts 2 pixels wide and would show only that much until its
            // next paint.
            ::SetWindowPos(linkWindow, nullptr, 0, 0, linkSize.cx + 6, size.cy + 3,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            // If subclassing fails, the plain static is removed as well, so the line keeps its
            // text but shows no link that would not react.
            line.link.reset();
            ::DestroyWindow(linkWindow);
        }
    }
    // A line is stored even without its link. Growing the vector moves the unique_ptr but not the
    // CHyperLink it owns, so the subclassed object keeps its address.
    m_lines.push_back(std::move(line));
    y += size.cy + kLineGap;
    ++number;
}

void CSecurityTipDlg::OpenPage(int page)
{
    // Calling an empty std::function would throw, so without an opener a click does nothing.
    if (m_opener)
        m_opener(page);
}

void CSecurityTipDlg::OnSet()
{
    // Missing protection goes first: flags 3 open page 1, flags 2 open page 2, and flags 0 open
    // nothing.
    if (m_missing & SECURITY_MISSING_PROTECTION)
        OpenPage(1);
    else if (m_missing & SECURITY_MISSING_BINDING)
        OpenPage(2);
}

// Enter does nothing; "关闭" and Esc end the dialog.
void CSecurityTipDlg::OnOK()
{ }

void CSecurityTipDlg::OnPaint()
{
    ::ValidateRect(m_hWnd, nullptr);
    // Painting uses GetDC instead of BeginPaint, so the update region had to be validated by hand;
    // otherwise Windows would keep sending WM_PAINT.
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    if (m_header) {
        if (HDC memory = ::CreateCompatibleDC(dc)) {
            HGDIOBJ old = ::SelectObject(memory, m_header);
            ::BitBlt(dc, m_headerRect.left, m_headerRect.top, m_headerRect.right - m_headerRect.left,
                     m_headerRect.bottom - m_headerRect.top, memory, 0, 0, SRCCOPY);
            ::SelectObject(memory, old);
            ::DeleteDC(memory);
        }
    }
    // The bar line is drawn after the header so that the picture cannot cover it.
    DrawBarLine(dc, m_line, m_topLine, m_bottomLine);
    ::ReleaseDC(m_hWnd, dc);
}

BOOL CSecurityTipDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (kind == SKIN_QUERY_NAME)
        return AnswerSkinName(m_hWnd, window, "SecurityTip.Dlg", text, skinIt);
    // The null test matters because m_hWnd is null as well while the dialog has no window.
    if (kind != SKIN_QUERY_ATTRIBUTES || !window || window != m_hWnd)
        return FALSE;
    // The old picture goes before the new attributes are read, so a skin that names no header
    // leaves the dialog without one.
    if (m_header) {
        ::DeleteObject(m_header);
        m_header = nullptr;
    }
    void* source = GetSkinImageSource();
    // These two keys match in exact case only.
    ReadSkinColours(text, {{"barTopClr", &m_topLine}, {"barBottomClr", &m_bottomLine}},
                    [&](const std::string& key, const std::string& value) {
                        if (key == "bkClr") {
                            ParseSkinColour(value, m_linkBack);
                            // Colour 0 is a valid black, so a separate flag records that the skin
                            // gave a value. Lines that exist already are recoloured now; later
                            // ones take the colour in AddTipLine.
                            m_hasLinkBack = true;
                            for (TipLine& line : m_lines) {
                                if (line.link)
                                    line.link->SetBkColor(m_linkBack);
                            }
                        } else if (key == "bmpNotifySecurity") {
                            // A repeated key would otherwise leak the bitmap loaded for the
                            // earlier one.
                            if (m_header)
                                ::DeleteObject(m_header);
                            m_header = LoadSkinImage(source, value.c_str());
                        }
                    });
    return TRUE;
}

void CSecurityTipDlg::DestroyLines()
{
    for (TipLine& line : m_lines) {
        if (line.link) {
            // The handle is read before unsubclassing, so destroying the window does not depend on
            // what m_hWnd holds afterwards.
            HWND link = line.link->m_hWnd;
            line.link->UnsubclassWindow();
            if (link && ::IsWindow(link))
                ::DestroyWindow(link);
        }
        if (line.text && ::IsWindow(line.text))
            ::DestroyWindow(line.text);
    }
    m_lines.clear();
}

void CSecurityTipDlg::OnDestroy()
{
    CSkinChangeListener::Detach();
    if (m_header) {
        ::DeleteObject(m_header);
        m_header = nullptr;
    }
    // A parent receives WM_DESTROY before its children do, so the links can still be unsubclassed
    // while their windows exist.
    DestroyLines();
    Default();
}
