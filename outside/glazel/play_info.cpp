// The player list's details pop-up (CPlayerListCtrl::ShowPlayInfo): a small
// bordered window owned by the list's frame that shows what the list's row
// of the player holds, one static line each: name, id, level, score and
// beans. One per list; it
// closes on Escape, when another window becomes active, when the list goes,
// and when the list shows another player.
#include "outside/glazel/include/glazel_room_controls.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char kClassName[] = "GlazelPlayInfo";
// The list's property that names its open pop-up.
const char kPopupProp[] = "GlazelPlayInfoPopup";
constexpr UINT_PTR kListWatchTimer = 1;
constexpr int kPadding = 8;
constexpr int kLineGap = 4;

struct PopupData {
    HWND list;
    HFONT font;
    bool* adopted;  // set once the window owns the record
};

HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* data = reinterpret_cast<PopupData*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* adopted = static_cast<PopupData*>(create->lpCreateParams);
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(adopted));
        *adopted->adopted = true;
        break;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            ::DestroyWindow(window);
            return 0;
        }
        break;
    case WM_ACTIVATE:
        // A click elsewhere activates another window: the pop-up goes.
        if (LOWORD(wParam) == WA_INACTIVE)
            ::PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_TIMER:
        if (wParam == kListWatchTimer && data && !::IsWindow(data->list))
            ::DestroyWindow(window);
        return 0;
    case WM_CTLCOLORSTATIC: {
        // The lines sit on the pop-up's own tooltip colours.
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_INFOBK));
    }
    case WM_NCDESTROY:
        if (data) {
            if (::IsWindow(data->list) &&
                reinterpret_cast<HWND>(::GetPropA(data->list, kPopupProp)) == window)
                ::RemovePropA(data->list, kPopupProp);
            delete data;
            ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        }
        break;
    default: break;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterPopupClass(HINSTANCE module)
{
    WNDCLASSEXA existing = {};
    existing.cbSize = sizeof existing;
    if (::GetClassInfoExA(module, kClassName, &existing))
        return true;
    WNDCLASSEXA cls = {};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = &PopupProc;
    cls.hInstance = module;
    cls.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1);
    cls.lpszClassName = kClassName;
    return ::RegisterClassExA(&cls) != 0;
}

std::string Field(const char* bytes, size_t size)
{
    return std::string(bytes, strnlen(bytes, size));
}

}  // namespace

// The pop-up for the list's row of the player, or null when the list holds
// no such player. An open pop-up of the same list closes first.
extern "C" HWND GlazelShowPlayInfo(HWND list, uint64_t id)
{
    if (!::IsWindow(list))
        return nullptr;
    if (HWND open = reinterpret_cast<HWND>(::GetPropA(list, kPopupProp)))
        ::DestroyWindow(open);
    const int row = static_cast<int>(::SendMessageA(list, SKIN_LCM_FINDPLAYER, 0, reinterpret_cast<LPARAM>(&id)));
    const auto* player = row < 0 ? nullptr
                                 : reinterpret_cast<const CPlayerListPlayerInfo*>(
                                       ::SendMessageA(list, SKIN_LCM_GETPLAYER, static_cast<WPARAM>(row), 0));
    HINSTANCE module = ThisModule();
    if (!player || !RegisterPopupClass(module))
        return nullptr;

    bool adopted = false;
    auto* data = new PopupData{list, static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)), &adopted};
    std::vector<std::string> lines;
    char text[320];
    snprintf(text, sizeof text, "用户名: %s", Field(player->name, sizeof player->name).c_str());
    lines.push_back(text);
    snprintf(text, sizeof text, "ID: %llu", static_cast<unsigned long long>(player->id));
    lines.push_back(text);
    snprintf(text, sizeof text, "级别: %s", Field(player->levelText, sizeof player->levelText).c_str());
    lines.push_back(text);
    snprintf(text, sizeof text, "积分: %ld", static_cast<long>(static_cast<int32_t>(player->u4)));
    lines.push_back(text);
    snprintf(text, sizeof text, "欢乐豆: %lld", static_cast<long long>(player->amount));
    lines.push_back(text);

    // The size the lines need.
    int width = 0, lineHeight = 0;
    if (HDC dc = ::GetDC(list)) {
        HGDIOBJ old = ::SelectObject(dc, data->font);
        TEXTMETRICA metrics = {};
        ::GetTextMetricsA(dc, &metrics);
        lineHeight = metrics.tmHeight;
        for (const std::string& line : lines) {
            SIZE extent = {};
            ::GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &extent);
            width = std::max(width, static_cast<int>(extent.cx));
        }
        ::SelectObject(dc, old);
        ::ReleaseDC(list, dc);
    }
    const int count = static_cast<int>(lines.size());
    RECT frame = {0, 0, width + 2 * kPadding, count * lineHeight + (count - 1) * kLineGap + 2 * kPadding};
    const DWORD style = WS_POPUP | WS_BORDER;
    const DWORD exStyle = WS_EX_TOOLWINDOW;
    ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;

    // At the pointer, kept inside the work area of its monitor.
    POINT at = {};
    ::GetCursorPos(&at);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoA(::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        at.x = std::max(work.left, std::min(at.x, work.right - w));
        at.y = std::max(work.top, std::min(at.y, work.bottom - h));
    }

    HWND popup = ::CreateWindowExA(exStyle, kClassName, "", style, at.x, at.y, w, h, list, nullptr, module, data);
    if (!popup) {
        // A window that took the record freed it while it was torn down.
        if (!adopted)
            delete data;
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        HWND line = ::CreateWindowExA(0, "STATIC", lines[static_cast<size_t>(i)].c_str(),
                                      WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kPadding,
                                      kPadding + i * (lineHeight + kLineGap), width, lineHeight, popup,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), module, nullptr);
        if (line)
            ::SendMessageA(line, WM_SETFONT, reinterpret_cast<WPARAM>(data->font), FALSE);
    }
    ::SetPropA(list, kPopupProp, popup);
    ::SetTimer(popup, kListWatchTimer, 500, nullptr);
    ::ShowWindow(popup, SW_SHOW);
    ::SetFocus(popup);
    return popup;
}
