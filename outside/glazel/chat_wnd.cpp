// The "GlazelChatRegion" window behind CChatRegionWnd: the text area on
// top (lines of coloured runs, newest at the bottom), the input line with
// its send button and the phrase list below it.
#include "outside/glazel/room_controls.h"

#include "outside/glazel/skin_colours.h"
#include "outside/glazel/theme.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace glazel {

namespace {

// Layout and Paint both work from this height: Layout puts the controls in the bottom 22 pixels,
// and Paint ends the text area 2 pixels above them.
const int kInputHeight = 22;
const int kSendWidth = 50;
const int kPhraseWidth = 90;
const int kLineHeight = 16;
// AddMarkup drops the oldest lines beyond this, so once the log is full a line's index for
// SKIN_CHM_GETLINE and SKIN_CHM_GETRUN shifts down as new lines come in.
const size_t kMaxLines = 500;

// A stretch of text in one colour. Neighbours of equal colour are merged as they are added, so a
// line's run count follows its colour changes, not its tags.
struct Run {
    std::string text;
    COLORREF colour;
};

// Made in WM_NCCREATE, held through the window's extra bytes and deleted in WM_NCDESTROY. The
// three child handles stay null until WM_CREATE.
struct ChatState {
    CChatRegionWnd* owner = nullptr;
    HWND input = nullptr;
    HWND send = nullptr;
    HWND phrases = nullptr;
    std::deque<std::vector<Run>> lines;
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
    // Set while the owner's SendText runs, so a speak request that arrives during the call is
    // ignored instead of sending the text twice.
    bool sending = false;
};

// Null until WM_NCCREATE has stored the state and again once WM_NCDESTROY has cleared it; ChatProc
// checks for that.
ChatState* State(HWND window)
{
    return reinterpret_cast<ChatState*>(GetWindowLongPtrA(window, 0));
}

// The lead byte range of GBK. The trail byte is not looked at.
bool IsLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// Reads six hex digits after the first '#', whatever stands around them. In "font color=#ff8000"
// the '#' is at 11 and 11 + 7 equals the size 18, so all digits are there and the result is
// RGB(255, 128, 0). Red is the high byte in the markup but the low byte in a COLORREF, hence the
// shifts.
COLORREF ParseTagColour(const std::string& tag, COLORREF fallback)
{
    size_t hash = tag.find('#');
    if (hash == std::string::npos || hash + 7 > tag.size())
        return fallback;
    std::string hex = tag.substr(hash + 1, 6);
    for (char c : hex)
        if (!isxdigit(static_cast<unsigned char>(c)))
            return fallback;
    unsigned long v = strtoul(hex.c_str(), nullptr, 16);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Splits markup into lines of runs. Double-byte characters are stepped over
// whole, so a trail byte equal to '<' or '&' never starts a tag.
void AddMarkup(ChatState& s, const char* markup, COLORREF base)
{
    // Text continues the last line of the previous call; only a br tag starts a new one. Adding
    // "a" and then "b" gives the single line "ab".
    if (s.lines.empty())
        s.lines.emplace_back();
    COLORREF colour = base;
    std::string pending;
    // Moves the collected text into the last line in the colour that holds at the time of the
    // call, so it has to run before the colour or the line changes.
    auto flush = [&]() {
        if (pending.empty())
            return;
        std::vector<Run>& line = s.lines.back();
        if (!line.empty() && line.back().colour == colour)
            line.back().text += pending;
        else
            line.push_back(Run{pending, colour});
        pending.clear();
    };
    const std::string text = markup ? markup : "";
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte that ends the text has no partner and is added as a single byte by the last
        // branch.
        if (IsLeadByte(c) && i + 1 < text.size()) {
            pending += text.substr(i, 2);
            i += 2;
        } else if (c == '<') {
            size_t end = text.find('>', i);
            // A '<' that is never closed is ordinary text, together with everything after it.
            if (end == std::string::npos) {
                pending += text.substr(i);
                break;
            }
            std::string tag = LowerAscii(text.substr(i + 1, end - i - 1));
            flush();
            if (tag == "br" || tag == "br/" || tag == "br /") {
                // A br at the end leaves an empty last line for the next call to fill. "hi<br>" in
                // an empty log counts as two lines.
                s.lines.emplace_back();
            } else if (tag.compare(0, 4, "font") == 0) {
                // A font tag without a readable colour keeps the present one. Colours are not
                // stacked: any closing font tag goes back to the base colour, even inside another
                // font tag. Other tags are dropped without a trace.
                colour = ParseTagColour(tag, colour);
            } else if (tag == "/font") {
                colour = base;
            }
            i = end + 1;
        } else if (c == '&') {
            // The decoded character goes straight to the text and is not scanned again, so
            // "&amp;lt;" shows as "&lt;" and cannot open a tag. The names match in lower case
            // only.
            static const struct {
                const char* name;
                char ch;
            } entities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'},
                            {"&nbsp;", ' '}};
            bool matched = false;
            for (const auto& e : entities) {
                size_t n = strlen(e.name);
                if (text.compare(i, n, e.name) == 0) {
                    pending += e.ch;
                    i += n;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                pending += '&';
                ++i;
            }
        } else {
            pending += static_cast<char>(c);
            ++i;
        }
    }
    flush();
    while (s.lines.size() > kMaxLines)
        s.lines.pop_front();
}

// In a client area of 400 by 300 the row starts at y 278: phrases at 0 to 90, input at 92 to 348,
// button at 350 to 400. The 200 given as the combo box's height covers its drop-down list, not
// just the closed field.
void Layout(HWND window, ChatState& s)
{
    RECT client;
    GetClientRect(window, &client);
    int y = client.bottom - kInputHeight;
    MoveWindow(s.phrases, 0, y, kPhraseWidth, 200, TRUE);
    MoveWindow(s.input, kPhraseWidth + 2, y, client.right - kPhraseWidth - kSendWidth - 4,
               kInputHeight, TRUE);
    MoveWindow(s.send, client.right - kSendWidth, y, kSendWidth, kInputHeight, TRUE);
}

void Paint(HWND window, ChatState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    RECT area = {0, 0, client.right, client.bottom - kInputHeight - 2};
    HBRUSH bk = CreateSolidBrush(s.background);
    FillRect(dc, &client, bk);
    DeleteObject(bk);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(window));
    SetBkMode(dc, TRANSPARENT);
    // A client height of 300 leaves 276 pixels, which is 17 whole lines; of 40 lines those from 23
    // on are drawn. The lower bound of 0 covers a window too small for the text area, and a log
    // with fewer lines starts at the top.
    int shown = std::max(0, static_cast<int>(area.bottom / kLineHeight));
    int first = std::max(0, static_cast<int>(s.lines.size()) - shown);
    for (int i = first; i < static_cast<int>(s.lines.size()); ++i) {
        int x = 4;
        int y = (i - first) * kLineHeight;
        for (const Run& run : s.lines[static_cast<size_t>(i)]) {
            SetTextColor(dc, run.colour);
            TextOutA(dc, x, y, run.text.c_str(), static_cast<int>(run.text.size()));
            SIZE size = {};
            GetTextExtentPoint32A(dc, run.text.c_str(), static_cast<int>(run.text.size()), &size);
            x += size.cx;
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

// Passes the input's text to the owner, even when empty, and leaves it in place; clearing it is a
// separate message, SKIN_CHM_CLEARINPUT.
void Speak(ChatState& s)
{
    if (!s.owner || s.sending || !IsWindowEnabled(s.input))
        return;
    int length = GetWindowTextLengthA(s.input);
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(s.input, text.data(), length + 1);
    s.sending = true;
    s.owner->SendText(text.data());
    s.sending = false;
}

// "bkColor:RRGGBB|textColor:RRGGBB" from the region's resource text.
bool Load(HWND window, ChatState& s, const SKIN_LIST_SKIN* skin)
{
    if (!skin || !skin->texts[0])
        return false;
    std::string attributes = skin->texts[0];
    s.background = ParseColour(FindAttribute(attributes, "bkColor"), s.background);
    // Applies to text added later. Stored runs keep the colour they were given, while the
    // background changes for the whole area.
    s.text = ParseColour(FindAttribute(attributes, "textColor"), s.text);
    InvalidateRect(window, nullptr, TRUE);
    return true;
}

LRESULT Handle(HWND window, ChatState& s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
        // The size of 10 by 10 is a placeholder until Layout runs. For a child window the menu
        // argument carries the control id that WM_COMMAND reports.
        auto child = [&](const char* cls, const char* title, DWORD style, UINT id) {
            HWND w = CreateWindowExA(0, cls, title, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10,
                                     window, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                     instance, nullptr);
            if (w)
                SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(window)), FALSE);
            return w;
        };
        s.input = child("EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CHAT_ID_INPUT);
        s.send = child("BUTTON", "发送", WS_TABSTOP | BS_PUSHBUTTON, CHAT_ID_SEND);
        s.phrases = child("COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, CHAT_ID_PHRASES);
        // Answering -1 makes the window's creation fail; the system then destroys it, and
        // WM_NCDESTROY frees the state.
        if (!s.input || !s.send || !s.phrases)
            return -1;
        // No limit of the edit's own: the sender decides what is too long.
        SendMessageA(s.input, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
        Layout(window, s);
        return 0;
    }
    case WM_SIZE:
        Layout(window, s);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        Paint(window, s);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == CHAT_ID_SEND && HIWORD(wParam) == BN_CLICKED) {
            Speak(s);
            return 0;
        }
        if (LOWORD(wParam) == CHAT_ID_PHRASES && HIWORD(wParam) == CBN_SELCHANGE) {
            int item = static_cast<int>(SendMessageA(s.phrases, CB_GETCURSEL, 0, 0));
            int length = static_cast<int>(SendMessageA(s.phrases, CB_GETLBTEXTLEN, item, 0));
            // Both calls answer -1 when nothing is selected. A chosen phrase replaces the input's
            // text but is not sent.
            if (item >= 0 && length >= 0 && IsWindowEnabled(s.input)) {
                std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
                SendMessageA(s.phrases, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()));
                SetWindowTextA(s.input, text.data());
            }
            return 0;
        }
        break;
    case SKIN_CHM_ADDTEXT: {
        // A colour of -1 asks for the region's own text colour. Comparing as 32-bit values works
        // however the sender widened the -1.
        COLORREF base = static_cast<COLORREF>(wParam) == static_cast<COLORREF>(-1)
            ? s.text
            : static_cast<COLORREF>(wParam);
        AddMarkup(s, reinterpret_cast<const char*>(lParam), base);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case SKIN_CHM_SETENABLE:
        // Disabling the input also stops SKIN_CHM_SPEAK, since Speak checks it.
        EnableWindow(s.input, wParam != 0);
        EnableWindow(s.send, wParam != 0);
        EnableWindow(s.phrases, wParam != 0);
        return 0;
    case SKIN_CHM_SPEAK:
        Speak(s);
        return 0;
    case SKIN_CHM_CLEARINPUT:
        SetWindowTextA(s.input, "");
        return 0;
    case SKIN_CHM_LOAD:
        return Load(window, s, reinterpret_cast<const SKIN_LIST_SKIN*>(lParam)) ? TRUE : FALSE;
    case SKIN_CHM_GETLINECOUNT:
        return static_cast<LRESULT>(s.lines.size());
    case SKIN_CHM_GETLINE: {
        SKIN_CHAT_LINE* out = reinterpret_cast<SKIN_CHAT_LINE*>(lParam);
        if (wParam >= s.lines.size() || !out)
            return FALSE;
        std::string all;
        for (const Run& r : s.lines[wParam])
            all += r.text;
        // Cut to the capacity, terminator included. The run count is given even without a buffer.
        if (out->text && out->capacity > 0)
            lstrcpynA(out->text, all.c_str(), out->capacity);
        out->runs = static_cast<int>(s.lines[wParam].size());
        return TRUE;
    }
    case SKIN_CHM_GETRUN: {
        SKIN_CHAT_RUN* out = reinterpret_cast<SKIN_CHAT_RUN*>(lParam);
        // The line is in the low word and the run in the high word, both from 0; kMaxLines keeps
        // line indexes well within 16 bits.
        size_t line = LOWORD(wParam), run = HIWORD(wParam);
        if (!out || line >= s.lines.size() || run >= s.lines[line].size())
            return FALSE;
        if (out->text && out->capacity > 0)
            lstrcpynA(out->text, s.lines[line][run].text.c_str(), out->capacity);
        out->colour = s.lines[line][run].colour;
        return TRUE;
    }
    case SKIN_CHM_GETLANGWND:
        return reinterpret_cast<LRESULT>(s.phrases);
    default:
        break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK ChatProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    try {
        if (msg == WM_NCCREATE) {
            const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            ChatState* s = new ChatState;
            // The creation parameter must be a CChatRegionWnd pointer or null, as the cast from
            // void cannot check it.
            s->owner = static_cast<CChatRegionWnd*>(cs->lpCreateParams);
            SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(s));
        }
        ChatState* s = State(window);
        if (msg == WM_NCDESTROY) {
            // Cleared before the delete, so a later message finds no state and gets the default
            // handling.
            SetWindowLongPtrA(window, 0, 0);
            delete s;
            return DefWindowProcA(window, msg, wParam, lParam);
        }
        if (s)
            return Handle(window, *s, msg, wParam, lParam);
    } catch (...) {
        // An exception must not pass into the system's calling code. Here -1 for WM_CREATE, like 0
        // for WM_NCCREATE, makes the creation fail.
        return msg == WM_CREATE ? -1 : 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

bool RegisterChatClass(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    // A global class can be used by other modules of the process, not only by the one that
    // registers it.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = ChatProc;
    wc.cbWndExtra = sizeof(LONG_PTR);  // the state (a property read is a server call under Wine)
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = GLAZEL_CHAT_CLASS;
    // Registering again counts as success.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace glazel
