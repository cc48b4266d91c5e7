// Pictures of the login dialog on a real display, for a person to look at:
// build/artifacts/login_folded.png, login_unfolded.png and
// login_keyboard.png (with .bmp copies).
#include "login_test_support.h"

// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

using namespace logintest;

namespace {

struct Capture {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;  // 0x00RRGGBB, top row first
    HBITMAP bitmap = nullptr;
};

bool CaptureScreen(const RECT& rect, Capture& out)
{
    out.width = rect.right - rect.left;
    out.height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = out.width;
    info.bmiHeader.biHeight = -out.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    out.bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, out.bitmap);
    BOOL copied = BitBlt(dc, 0, 0, out.width, out.height, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    out.pixels.assign(static_cast<const DWORD*>(bits),
                      static_cast<const DWORD*>(bits) + out.width * out.height);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return copied != FALSE;
}

bool SaveBmp(const Capture& capture, const std::string& path)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = capture.width;
    info.biHeight = -capture.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biSizeImage = static_cast<DWORD>(capture.pixels.size() * 4);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::string content(reinterpret_cast<const char*>(&file), sizeof file);
    content.append(reinterpret_cast<const char*>(&info), sizeof info);
    content.append(reinterpret_cast<const char*>(capture.pixels.data()), info.biSizeImage);
    return WriteWholeFile(path, content);
}

bool SavePng(HBITMAP bitmap, const std::string& path)
{
    static const CLSID kPngEncoder = {
        0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return false;
    bool ok = false;
    {
        std::wstring wide(path.begin(), path.end());
        Gdiplus::Bitmap image(bitmap, nullptr);
        ok = image.Save(wide.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return ok;
}

// Distinct colours in a picture (a blank or black capture has one or two).
size_t ColourCount(const Capture& capture)
{
    std::vector<DWORD> seen;
    for (DWORD pixel : capture.pixels) {
        pixel &= 0xFFFFFF;
        bool known = false;
        for (DWORD colour : seen)
            known = known || colour == pixel;
        if (!known) {
            seen.push_back(pixel);
            if (seen.size() > 50)
                break;
        }
    }
    return seen.size();
}

void Save(const Capture& shot, const char* name)
{
    std::string artifacts = BuildFolder() + "\\..\\artifacts";
    CreateDirectoryA(artifacts.c_str(), nullptr);
    EXPECT_TRUE(SaveBmp(shot, artifacts + "\\" + name + ".bmp"));
    EXPECT_TRUE(SavePng(shot.bitmap, artifacts + "\\" + name + ".png"));
    EXPECT_GT(ColourCount(shot), 8u) << name;
    DeleteObject(shot.bitmap);
}

RECT WindowRect(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

}  // namespace

TEST(LoginScreenshot, FoldedUnfoldedAndWithItsKeyboard)
{
    LOGIN_CASE(
        {"System.ini", SystemIni("[MiscURL]\r\nClauseURL=http://example.invalid/terms\r\n")},
        {"config.ini",
         "[UserKey]\r\nNUM=1\r\nuser1name=demo\r\nuser1id=10001\r\n"
         "user1password=9bdcbf49f6f306ff\r\n[LoginServer]\r\ncount=1\r\nsvrname1=一号服务器\r\n"
         "svraddr1=0100007f,6000\r\n"});
    CLoginRun run;
    ASSERT_TRUE(run.EngineReady());
    CLoginDlg dialog(run.Frame().m_hWnd);
    Capture folded, unfolded, keyboard;
    run.Run(dialog, [&](CDriver& d) {
        SetWindowPos(d.Dialog(), HWND_TOPMOST, 40, 40, 0, 0, SWP_NOSIZE);
        Sleep(800);
        EXPECT_TRUE(CaptureScreen(WindowRect(d.Dialog()), folded));

        d.Click(IDC_LOGIN_ADVANCED);
        WaitUntil([&] { return TextOf(d.Item(IDC_LOGIN_ADVANCED)) == "高级设置↑"; });
        Sleep(600);
        EXPECT_TRUE(CaptureScreen(WindowRect(d.Dialog()), unfolded));

        d.Click(IDC_LOGIN_ADVANCED);
        HWND board = dialog.GetAccountPage().GetKeyboard().m_hWnd;
        PostMessageA(d.Page(), WM_COMMAND, MAKEWPARAM(CLoginTab_name::kKeyboardButtonId, 0), 0);
        WaitUntil([&] { return IsWindowVisible(board) != FALSE; });
        Sleep(800);
        RECT both = WindowRect(d.Dialog());
        RECT boardRect = WindowRect(board);
        UnionRect(&both, &both, &boardRect);
        EXPECT_TRUE(CaptureScreen(both, keyboard));
        d.CloseBox();
    });
    ASSERT_GT(folded.width, 100);
    EXPECT_GT(unfolded.height, folded.height);
    EXPECT_GT(keyboard.width, folded.width);
    Save(folded, "login_folded");
    Save(unfolded, "login_unfolded");
    Save(keyboard, "login_keyboard");
}
