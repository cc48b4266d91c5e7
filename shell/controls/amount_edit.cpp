/*
 * Keeps two views of one number: the edit holds grouped text, while outside callers read and write
 * digits through WindowProc. Typing and pasting follow the same path: read the digits, group them
 * again, apply the change at the selection, check the result and store it with SetDisplay. m_raw
 * marks the control's own text messages, so that they pass WindowProc without conversion. Keys are
 * filtered twice, by key code in PreTranslateMessage and by character in Type.
 */
#include "shell/controls/amount_edit.h"

#include "shell/controls/amount_text.h"

#include <cstring>
#include <vector>

namespace {

// Sets m_raw for one nested message.
class RawScope {
public:
    explicit RawScope(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    // The former value is put back rather than false, so scopes can nest.
    ~RawScope() { m_flag = m_was; }
    RawScope(const RawScope&) = delete;
    RawScope& operator=(const RawScope&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

bool HasClipboardText()
{
    return ::IsClipboardFormatAvailable(CF_TEXT) != FALSE;
}

}  // namespace

std::string CAmountEdit::GetDisplayText() const
{
    if (!m_hWnd)
        return std::string();
    // The flag changes only for the length of this call, hence the cast in a const method.
    RawScope raw(const_cast<bool&>(m_raw));
    const int length = static_cast<int>(SendMessage(WM_GETTEXTLENGTH));
    // One extra byte holds the terminator, so an empty edit still gives a valid buffer.
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    SendMessage(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data());
}

// Gives an empty string both for an empty edit and for shown text that is not a valid amount.
std::string CAmountEdit::PlainDigits() const
{
    std::string digits;
    if (AmountToDigits(GetDisplayText(), &digits) != AMOUNT_VALID)
        digits.clear();
    return digits;
}

void CAmountEdit::SetDisplay(const std::string& text)
{
    RawScope raw(m_raw);
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

BOOL CAmountEdit::PreTranslateMessage(MSG* msg)
{
    if (msg->hwnd != m_hWnd || msg->message != WM_KEYDOWN)
        return FALSE;
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // TRUE reports the key as handled, so a refused key never becomes a WM_CHAR.
    return AmountKeyPasses(static_cast<unsigned>(msg->wParam), ctrl) ? FALSE : TRUE;
}

LRESULT CAmountEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // This test must come before the switch: the WM_SETTEXT case sends WM_SETTEXT to this same
    // window and would otherwise call itself without end.
    if (m_raw && (msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH))
        return Default();
    switch (msg) {
    case WM_SETTEXT: {
        const char* given = reinterpret_cast<const char*>(lParam);
        std::string digits;
        std::string shown;
        // Null or invalid text leaves shown empty and so clears the edit; "0012345" is shown as
        // "12,345".
        if (given && AmountToDigits(given, &digits) == AMOUNT_VALID)
            shown = GroupAmountDigits(digits);
        RawScope raw(m_raw);
        return SendMessage(WM_SETTEXT, wParam, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
        if (!out || wParam == 0)
            return 0;
        const std::string digits = PlainDigits();
        // wParam counts the terminator too. With wParam 4 and the digits 12345, the caller gets
        // "123" and the result 3. The zero test above also keeps wParam - 1 from wrapping.
        const size_t n = digits.size() < wParam - 1 ? digits.size() : wParam - 1;
        std::memcpy(out, digits.data(), n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        // Counts digits without commas, 4 for "1,234", to agree with what WM_GETTEXT copies.
        return static_cast<LRESULT>(PlainDigits().size());
    case WM_CHAR:
        if (Type(static_cast<unsigned>(wParam)))
            return 0;
        break;
    case WM_KEYDOWN:
        // The Delete key produces no WM_CHAR, so it is passed to Type from here.
        if (wParam == VK_DELETE) {
            if (!Type(46))
                break;
            return 0;
        }
        break;
    case WM_COPY:
        Copy();
        return 0;
    case WM_PASTE:
        Paste();
        return 0;
    // Cutting is turned off: the message is consumed and the text stays.
    case WM_CUT:
        return 0;
    case WM_RBUTTONDOWN:
        ShowMenu(lParam);
        return 0;
    case WM_COMMAND:
        // A zero lParam marks a menu command; a notice from a child control carries its window
        // handle there.
        if (lParam == 0 && LOWORD(wParam) == ID_AMOUNT_COPY) {
            Copy();
            return 0;
        }
        if (lParam == 0 && LOWORD(wParam) == ID_AMOUNT_PASTE) {
            Paste();
            return 0;
        }
        break;
    default:
        break;
    }
    return CEdit::WindowProc(msg, wParam, lParam);
}

bool CAmountEdit::Type(unsigned key)
{
    if (IsReadOnly())
        return false;
    const bool handled = (key >= '0' && key <= '9') || key == 8 || key == 46 || key == 45;
    if (!handled)
        return key >= 32;  // control characters keep their default (copy, paste, undo)
    // EM_GETSEL counts the commas, so the offsets only fit the grouped text, not the digits.
    const std::string display = GroupAmountDigits(PlainDigits());
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const AmountTyping typed =
        TypeAmountKey(display, static_cast<int>(start), static_cast<int>(end), key);
    if (typed.changed) {
        SetDisplay(typed.text);
        // Setting the text moves the caret, so it is placed afterwards.
        SetSel(typed.caret, typed.caret);
    }
    // A key that changed nothing is consumed as well, or the edit would apply it by itself.
    return true;
}

void CAmountEdit::Copy()
{
    const std::string display = GroupAmountDigits(PlainDigits());
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::string selected;
    if (start < end && end <= display.size())
        selected = display.substr(start, end - start);
    std::string digits;
    // Strips the commas: selecting "1,23" in "1,234" copies "123".
    if (AmountToDigits(selected, &digits) != AMOUNT_VALID)
        digits.clear();
    if (!::OpenClipboard(m_hWnd))
        return;
    ::EmptyClipboard();
    // The zeroed extra byte is the terminator.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, digits.size() + 1);
    if (block) {
        if (void* bytes = ::GlobalLock(block)) {
            std::memcpy(bytes, digits.data(), digits.size());
            ::GlobalUnlock(block);
            // Once SetClipboardData succeeds the system owns the block, so it is freed only on
            // failure.
            if (!::SetClipboardData(CF_TEXT, block))
                ::GlobalFree(block);
        } else {
            ::GlobalFree(block);
        }
    }
    ::CloseClipboard();
}

void CAmountEdit::Paste()
{
    // A read-only amount (a balance) is never changed by a paste.
    if (IsReadOnly() || !HasClipboardText() || !::OpenClipboard(m_hWnd))
        return;
    std::string clip;
    bool haveData = false;
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        if (const char* text = static_cast<const char*>(::GlobalLock(data))) {
            // The length is bounded by the block size, since clipboard text need not end in a
            // zero. The handle stays the clipboard's and is only unlocked.
            clip.assign(text, strnlen(text, ::GlobalSize(data)));
            haveData = true;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    if (!haveData)
        return;
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Text starting with a zero is refused at the front, as typing a leading zero is.
    if (!clip.empty() && start == 0 && clip[0] == '0')
        return;
    const std::string display = GroupAmountDigits(PlainDigits());
    const size_t from = start < display.size() ? start : display.size();
    const size_t to = end < display.size() ? (end < from ? from : end) : display.size();
    // The clip replaces the selection. Pasting "99" over "234" in "1,234" gives "1,99", which is
    // stored as "199"; a result that is invalid or too large leaves the edit unchanged.
    const std::string next = display.substr(0, from) + clip + display.substr(to);
    std::string digits;
    if (AmountToDigits(next, &digits) == AMOUNT_VALID)
        SetDisplay(GroupAmountDigits(digits));
}

HMENU CAmountEdit::CreateContextMenu() const
{
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return nullptr;
    DWORD start = 0, end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    ::AppendMenuA(menu, MF_STRING | (start == end ? MF_GRAYED : 0), ID_AMOUNT_COPY, "复制(&C)");
    const bool noPaste = !HasClipboardText() || IsReadOnly();
    ::AppendMenuA(menu, MF_STRING | (noPaste ? MF_GRAYED : 0), ID_AMOUNT_PASTE, "粘贴(&P)");
    return menu;
}

void CAmountEdit::ShowMenu(LPARAM clientPoint)
{
    HMENU menu = CreateContextMenu();
    if (!menu)
        return;
    // LOWORD and HIWORD are unsigned; the cast to short keeps a coordinate of -1 from becoming
    // 65535.
    POINT at = {static_cast<short>(LOWORD(clientPoint)), static_cast<short>(HIWORD(clientPoint))};
    ClientToScreen(&at);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr);
    ::DestroyMenu(menu);
}
