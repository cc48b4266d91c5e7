/*
 * Runs the dialog in which the user retypes a picture code and, when the challenge asks for it,
 * enters an identity on a screen keyboard. SetVerifyBlock must come before the dialog opens, as it
 * sets the glyphs and the challenge word that OnInitDialog reads; after IDOK, GetVerifyBlock
 * returns the block with the answer filled in. Keyboard characters arrive as messages and collect
 * in m_identity, while the edit shows stars. OnPaint and RefreshPicture share DrawPicture, which
 * clears m_regenerate so that later paints keep the look.
 */
#include "shell/login/identify_dlg.h"

#include "fx/ddx.h"
#include "fx/gdi.h"
#include "res/shell_res.h"
#include "shell/controls/skin_images.h"
#include "shell/lobby_message.h"
#include "shell/window_messages.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

// 0, O and o are left out, as they are hard to tell apart in a picture. SetVerifyBlock divides by
// this length, so a change alters which character a challenge byte stands for.
const char kCodeAlphabet[60] = "123456789ABCDEFGHIJKLMNPQRSTUVWXYZabcdefghijklmnpqrstuvwxyz";
static_assert(sizeof kCodeAlphabet == 60, "59 characters and a NUL");

namespace {

const COLORREF kPictureBackground = RGB(220, 220, 220);
// The keyboard's bottom edge lies this far below the identity edit's top
// when it first appears.
const int kKeyboardDrop = 107;
// The layout needs a picture wider than 80 pixels, the glyphs one higher
// than 28.
const int kPictureMinWidth = 81;
const int kPictureMinHeight = 29;

uint32_t ReadWord(const uint8_t* bytes)
{
    // Lowest byte first: 01 00 00 00 reads as 1, whatever the alignment of the bytes.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

FX_BEGIN_MESSAGE_MAP(CIdentifyDlg, CDialog)
FX_ON_WM_CREATE(OnCreate)
FX_ON_WM_DESTROY(OnDestroy)
FX_ON_WM_PAINT(OnPaint)
FX_ON_WM_MOVE(OnMove)
FX_ON_WM_WINDOWPOSCHANGING(OnWindowPosChanging)
FX_ON_MESSAGE(WM_SOFTKEY_CHAR, OnSoftKeyChar)
FX_ON_CONTROL(EN_SETFOCUS, IDC_IDENTIFY_NUMBER, OnIdentitySetFocus)
FX_ON_CONTROL(EN_SETFOCUS, IDC_IDENTIFY_CODE, OnCodeSetFocus)
FX_ON_BN_CLICKED(IDC_IDENTIFY_REFRESH, RefreshPicture)
FX_END_MESSAGE_MAP()

CIdentifyDlg::CIdentifyDlg(HWND parent) : CDialog(IDD_IDENTIFY, parent)
{ }

CIdentifyDlg::~CIdentifyDlg()
{
    if (m_banner)
        DeleteObject(m_banner);
}

void CIdentifyDlg::SetVerifyBlock(const LOGIN_VERIFY_BLOCK* block)
{
    std::memcpy(&m_block, block, sizeof m_block);
    uint32_t code = ReadWord(m_block.challenge);
    for (int i = 0; i < CODE_LENGTH; ++i) {
        // Glyph 0 takes the highest byte. Challenge bytes 0A 00 00 3C read as 0x3C00000A: glyph 0
        // gets 60 % 59 = 1, which is '2', and glyph 1 gets 0, which is '1'.
        uint8_t byte = static_cast<uint8_t>(code >> (8 * (3 - i)));
        m_glyphs[i].SetChar(kCodeAlphabet[byte % 59]);
    }
}

void CIdentifyDlg::GetVerifyBlock(LOGIN_VERIFY_BLOCK* block) const
{
    std::memcpy(block, &m_block, sizeof m_block);
}

void CIdentifyDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_IDENTIFY_NUMBER, m_identityEdit);
    DDX_Control(dx, IDC_IDENTIFY_LINK, m_link);
    DDX_Text(dx, IDC_IDENTIFY_CODE, m_code);
}

int CIdentifyDlg::OnCreate(LPCREATESTRUCTA)
{
    if (Default() == -1)
        return -1;
    CSkinChangeListener::Attach(&g_skinListeners);
    return 0;
}

void CIdentifyDlg::OnDestroy()
{
    CSkinChangeListener::Detach();
    if (m_banner)
        DeleteObject(m_banner);
    // Cleared so that the destructor does not delete the bitmap a second time.
    m_banner = nullptr;
    Default();
}

BOOL CIdentifyDlg::OnInitDialog()
{
    m_link.SetLinkText("看不清楚？");
    CDialog::OnInitDialog();
    SetWindowText("Tev安全中心");

    HWND picture = GetDlgItem(IDC_IDENTIFY_PICTURE);
    if (picture) {
        ::GetWindowRect(picture, &m_pictureRect);
        // GetWindowRect gives screen coordinates, but the picture is drawn in client ones.
        ScreenToClient(&m_pictureRect);
    }
    // A template or font that makes the area too small would leave the
    // glyphs no room: the area is grown to the least the layout needs.
    if (m_pictureRect.Width() < kPictureMinWidth)
        m_pictureRect.right = m_pictureRect.left + kPictureMinWidth;
    if (m_pictureRect.Height() < kPictureMinHeight)
        m_pictureRect.bottom = m_pictureRect.top + kPictureMinHeight;

    LOGFONTA font = {};
    HFONT current = m_link.GetFont();
    if (!current || !GetObjectA(current, sizeof font, &font))
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfHeight = 15;
    font.lfUnderline = TRUE;
    m_link.SetLinkFont(font);

    BuildNumericLayout(m_keyboard);
    m_keyboard.Create(m_hWnd);
    // From here the keyboard's keys reach OnSoftKeyChar.
    m_keyboard.SetTarget(m_hWnd);

    ::SendDlgItemMessageA(m_hWnd, IDC_IDENTIFY_CODE, EM_LIMITTEXT, CODE_LENGTH, 0);
    // The second challenge word says whether an identity is wanted: 0 locks the edit, 1 makes OnOK
    // copy m_identity into the block.
    if (ReadWord(m_block.challenge + 4) == 0) {
        m_identityEdit.EnableWindow(false);
        m_identityEdit.SetWindowText("******");
        ::EnableWindow(GetDlgItem(IDC_IDENTIFY_NUMBER_LABEL), FALSE);
    }

    HWND separator = GetDlgItem(IDC_IDENTIFY_SEPARATOR);
    if (separator) {
        ::GetWindowRect(separator, &m_separatorRect);
        ScreenToClient(&m_separatorRect);
    }
    m_bannerRect = GetClientRect();
    m_bannerRect.DeflateRect(1, 1);
    // The dialog manager puts the focus on the first control of the tab
    // order: the identity edit when it is enabled, else the code edit.
    return TRUE;
}

void CIdentifyDlg::OnOK()
{
    m_code = GetDlgItemText(IDC_IDENTIFY_CODE).Left(CODE_LENGTH);
    for (int i = 0; i < CODE_LENGTH; ++i) {
        // A missing character counts as 0 and fails, so short input is refused. The unsigned type
        // keeps characters above 127 valid for tolower, and 'b' passes for 'B'.
        unsigned char typed = i < m_code.GetLength() ? static_cast<unsigned char>(m_code[i]) : 0;
        unsigned char shown = static_cast<unsigned char>(GetCodeChar(i));
        if (typed == 0 || std::tolower(typed) != std::tolower(shown)) {
            ShowLobbyMessage(m_hWnd,
                             {"验证码输入有误，请重试。", 0, MB_ICONINFORMATION, kLobbyCaption});
            return;
        }
    }
    // Reached only when every character matched; a failed try leaves the block as it was and the
    // dialog open.
    std::memcpy(m_block.answer, m_block.challenge, sizeof m_block.answer);
    // The NUL is copied too, so m_block.code needs room for IDENTITY_LIMIT + 1 characters.
    if (ReadWord(m_block.challenge + 4) == 1)
        std::memcpy(m_block.code, m_identity, std::strlen(m_identity) + 1);
    EndDialog(IDOK);
}

CRect CIdentifyDlg::KeyboardAnchor() const
{
    // Left: the dialog's right edge; top: the identity edit's top.
    CRect dialog = GetWindowRect();
    CRect edit = m_identityEdit.m_hWnd ? m_identityEdit.GetWindowRect() : dialog;
    // An empty rectangle: callers use just its corner, in screen coordinates.
    return CRect(dialog.right, edit.top, dialog.right, edit.top);
}

void CIdentifyDlg::OnIdentitySetFocus()
{
    if (!m_keyboard.m_hWnd || m_keyboard.IsWindowVisible())
        return;
    CRect anchor = KeyboardAnchor();
    // With the edit's top at 300, the keyboard's bottom edge comes to 407.
    m_keyboard.PlaceAt(anchor.left, anchor.top + kKeyboardDrop);
    // Shown without activation, so that the dialog keeps the focus.
    m_keyboard.ShowWindow(SW_SHOWNOACTIVATE);
}

void CIdentifyDlg::OnCodeSetFocus()
{
    if (m_keyboard.m_hWnd && m_keyboard.IsWindowVisible())
        m_keyboard.ShowWindow(SW_HIDE);
}

void CIdentifyDlg::OnMove(int, int)
{
    Default();
    // WM_MOVE can arrive before OnInitDialog has created the keyboard.
    if (!::GetWindow(m_hWnd, GW_OWNER) || !m_keyboard.m_hWnd)
        return;
    CRect anchor = KeyboardAnchor();
    m_keyboard.SetWindowPos(nullptr, anchor.left, anchor.top, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CIdentifyDlg::OnWindowPosChanging(WINDOWPOS*)
{
    Default();
}

LRESULT CIdentifyDlg::OnSoftKeyChar(WPARAM wParam, LPARAM lParam)
{
    // WM_USER + 1 is also DM_SETDEFID, which the dialog manager sends when
    // the focus moves between push buttons (wParam = a button's id, lParam
    // 0): that one belongs to the dialog manager. The keyboard sends
    // wParam 0 with a character, or Backspace / Reset with lParam 0, and
    // the dialog has no controls with those two ids.
    bool character = wParam == 0 && static_cast<char>(lParam) != '\0';
    bool special =
        (wParam == static_cast<WPARAM>(SK_BACKSPACE) || wParam == static_cast<WPARAM>(SK_RESET)) &&
        lParam == 0 && !GetDlgItem(static_cast<int>(wParam));
    if (!character && !special)
        return Default();
    size_t length = std::strlen(m_identity);
    if (wParam == static_cast<WPARAM>(SK_BACKSPACE)) {
        if (length > 0)
            m_identity[length - 1] = '\0';
    } else if (wParam == static_cast<WPARAM>(SK_RESET)) {
        m_identity[0] = '\0';
    } else if (length < IDENTITY_LIMIT) {
        // The limit check leaves one place for the NUL written next; further characters are
        // ignored.
        m_identity[length] = static_cast<char>(lParam);
        m_identity[length + 1] = '\0';
    }
    ShowIdentityStars();
    return 0;
}

void CIdentifyDlg::ShowIdentityStars()
{
    // Only the length is shown; OnOK takes the identity from m_identity, not from the edit.
    std::string stars(std::strlen(m_identity), '*');
    m_identityEdit.SetWindowText(stars.c_str());
}

BOOL CIdentifyDlg::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Menu and accelerator commands have lParam 0, which would equal the handle of a link not yet
    // created, hence the first test.
    if (m_link.m_hWnd && reinterpret_cast<HWND>(lParam) == m_link.m_hWnd) {
        RefreshPicture();
        result = 0;
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam, result);
}

void CIdentifyDlg::RefreshPicture()
{
    if (!m_hWnd)
        return;
    // Draws at once, without waiting for WM_PAINT. The look is new but the characters stay, as
    // only SetVerifyBlock sets them.
    CClientDC dc(m_hWnd);
    DrawPicture(dc, TRUE);
}

void CIdentifyDlg::OnPaint()
{
    {
        // Only validates the window, or WM_PAINT would keep coming. The drawing below uses a
        // client DC, which is not clipped to the update region.
        CPaintDC validate(m_hWnd);
    }
    CClientDC dc(m_hWnd);
    DrawPicture(dc, m_regenerate);
    if (m_banner) {
        BITMAP info = {};
        GetObjectA(m_banner, sizeof info, &info);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, m_banner);
        BitBlt(dc, m_bannerRect.left, m_bannerRect.top,
               std::min<int>(m_bannerRect.Width(), info.bmWidth),
               std::min<int>(m_bannerRect.Height(), info.bmHeight), source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    // The lines are painted after the banner, which could otherwise cover them. A separator with
    // its top at 50 gives lines at rows 50 and 51.
    CRect top(m_separatorRect.left, m_separatorRect.top, m_separatorRect.right,
              m_separatorRect.top + 1);
    dc.FillSolidRect(top, m_topLine);
    CRect bottom(top.left, top.top + 1, top.right, top.bottom + 1);
    dc.FillSolidRect(bottom, m_bottomLine);
}

void CIdentifyDlg::DrawPicture(HDC dc, BOOL regenerate)
{
    const int width = m_pictureRect.Width();
    const int height = m_pictureRect.Height();
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    // m_regenerate keeps its value on this path, so the next paint still makes the new look.
    if (!bitmap) {
        if (memory)
            DeleteDC(memory);
        return;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    int x = 0;
    for (int i = 0; i < CODE_LENGTH - 1; ++i) {
        // Each later cell keeps 20 pixels, so the divisor stays at least 1. For four glyphs in 120
        // pixels the first is 20 to 59 wide; after a width of 59 the second has 120 - 59 - 60 = 1
        // as divisor and gets 20.
        int w = CodeRandom() % (width - x - (CODE_LENGTH - i) * 20) + 20;
        x += m_glyphs[i].Draw(memory, x, 0, w, height, kPictureBackground, regenerate);
    }
    // The last cell takes what is left, so the cells fill the picture exactly.
    m_glyphs[CODE_LENGTH - 1].Draw(memory, x, 0, width - x, height, kPictureBackground, regenerate);
    BitBlt(dc, m_pictureRect.left, m_pictureRect.top, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    m_regenerate = 0;
}

BOOL CIdentifyDlg::OnSkinQuery(int kind, HWND window, CString& text, BOOL* skinIt)
{
    if (!m_hWnd || window != m_hWnd) {
        if (kind == SKIN_QUERY_NAME && skinIt)
            *skinIt = FALSE;
        return FALSE;
    }
    if (kind == SKIN_QUERY_NAME) {
        if (skinIt)
            *skinIt = TRUE;
        text = "Identify.Dlg";
        return TRUE;
    }
    if (kind != SKIN_QUERY_ATTRIBUTES)
        return FALSE;
    // Dropped before the list is read: a skin without bmpNotify leaves no banner, while colours it
    // does not name keep their value.
    if (m_banner)
        DeleteObject(m_banner);
    m_banner = nullptr;
    void* source = GetSkinImageSource();
    std::string list = text.str();
    std::string key;
    std::string value;
    while (ParseSkinAttr(list, key, value)) {
        if (lstrcmpiA(key.c_str(), "barTopClr") == 0) {
            ParseSkinColour(value, m_topLine);
        } else if (lstrcmpiA(key.c_str(), "barBottomClr") == 0) {
            ParseSkinColour(value, m_bottomLine);
        } else if (key == "bkClr" && !value.empty()) {
            COLORREF colour = RGB(0, 0, 0);
            ParseSkinColour(value, colour);
            m_link.SetBkColor(colour);
        } else if (key == "bmpNotify") {
            // A repeated key replaces the banner loaded for the earlier one.
            if (m_banner)
                DeleteObject(m_banner);
            m_banner = LoadSkinImage(source, value.c_str());
        }
    }
    Invalidate(true);
    return TRUE;
}
