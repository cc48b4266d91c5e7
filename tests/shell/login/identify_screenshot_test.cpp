// Draws the identity check with its numeric keyboard in the default theme
// on a real display and saves a picture of both for a person to look at
// (build/artifacts/identify_check_<process>.png and .bmp).
#include "shell/login/identify_dlg.h"

#include "res/shell_res.h"
#include "shell/skin_engine.h"
#include "shell/controls/skin_images.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>
#include <windows.h>
// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string ProgramFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\'));
}

void Pump(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < milliseconds) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

struct Capture {
    CRect rect;
    std::vector<DWORD> pixels;  // 0x00RRGGBB, top row first
    HBITMAP bitmap = nullptr;
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y * rect.Width() + x)]; }
};

bool CaptureScreen(const CRect& rect, Capture& out)
{
    out.rect = rect;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = rect.Width();
    info.bmiHeader.biHeight = -rect.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    out.bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, out.bitmap);
    BOOL copied =
        BitBlt(dc, 0, 0, rect.Width(), rect.Height(), screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    out.pixels.assign(static_cast<const DWORD*>(bits),
                      static_cast<const DWORD*>(bits) + rect.Width() * rect.Height());
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return copied != FALSE;
}

bool SavePng(HBITMAP bitmap, const std::wstring& path)
{
    static const CLSID kPngEncoder = {
        0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok)
        return false;
    bool ok = false;
    {
        Gdiplus::Bitmap image(bitmap, nullptr);
        ok = image.Save(path.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return ok;
}

bool Near(DWORD pixel, COLORREF colour)
{
    int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return abs(r - GetRValue(colour)) <= 8 && abs(g - GetGValue(colour)) <= 8 &&
        abs(b - GetBValue(colour)) <= 8;
}

struct Shot {
    Capture capture;
    CRect picture;   // the code picture, in capture coordinates
    CRect keyboard;  // the keyboard, in capture coordinates
    bool taken = false;
};

void TakeShot(CDialog* dialog, void* context)
{
    Shot& shot = *static_cast<Shot*>(context);
    CIdentifyDlg& dlg = *static_cast<CIdentifyDlg*>(dialog);
    dlg.SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOW);
    dlg.SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // A few digits typed on the keyboard and the code, as a user would.
    for (char ch : {'1', '2', '3'})
        dlg.SendMessage(WM_USER + 1, 0, ch);
    dlg.SetDlgItemText(IDC_IDENTIFY_CODE, "aB7");
    Pump(800);
    CRect whole = dlg.GetWindowRect();
    CRect keyboard = dlg.GetKeyboard().GetWindowRect();
    whole.right = std::max(whole.right, keyboard.right);
    whole.bottom = std::max(whole.bottom, keyboard.bottom);
    shot.taken = CaptureScreen(whole, shot.capture);
    CRect picture = dlg.GetPictureRect();
    dlg.ClientToScreen(&picture);
    picture.OffsetRect(-whole.left, -whole.top);
    keyboard.OffsetRect(-whole.left, -whole.top);
    shot.picture = picture;
    shot.keyboard = keyboard;
    dlg.EndDialog(IDCANCEL);
}

TEST(IdentifyScreenshot, IdentityCheckWithItsKeyboard)
{
    CSkinEngine engine;
    ASSERT_TRUE(engine.Load());
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    ASSERT_TRUE(engine.Start((ProgramFolder() + "\\SkinTheme\\basic\\Skin.xml").c_str()));
    SetSkinImageEngine(&engine);

    CTestWindow parent;
    CIdentifyDlg dlg(parent.Get());
    LOGIN_VERIFY_BLOCK block = {};
    const uint32_t code = 34u << 24 | 10u << 16 | 6u << 8 | 58u;  // "aB7z"
    const uint32_t request = 1;
    std::memcpy(block.challenge, &code, 4);
    std::memcpy(block.challenge + 4, &request, 4);
    dlg.SetVerifyBlock(&block);
    Shot shot;
    CDialog::SetModalHook(&TakeShot, &shot);
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    CDialog::SetModalHook(nullptr, nullptr);
    ASSERT_TRUE(shot.taken);

    std::string artifacts = ProgramFolder() + "\\..\\artifacts";
    CreateDirectoryA(artifacts.c_str(), nullptr);
    std::string name = artifacts + "\\identify_check_" + std::to_string(GetCurrentProcessId());
    std::wstring png(name.begin(), name.end());
    EXPECT_TRUE(SavePng(shot.capture.bitmap, png + L".png"));
    DeleteObject(shot.capture.bitmap);

    // The code picture: its grey background with dark glyph ink on it.
    int grey = 0, ink = 0;
    for (int y = shot.picture.top; y < shot.picture.bottom; ++y)
        for (int x = shot.picture.left; x < shot.picture.right; ++x) {
            DWORD p = shot.capture.At(x, y);
            grey += Near(p, RGB(220, 220, 220));
            ink += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 400;
        }
    int area = shot.picture.Width() * shot.picture.Height();
    EXPECT_GT(grey, area / 2);
    EXPECT_GT(ink, 20);
    // The keyboard beside the dialog, in the theme's colours.
    EXPECT_GT(shot.keyboard.Width(), 100);
    int keyboardPixels = 0;
    for (int y = shot.keyboard.top; y < shot.keyboard.bottom; ++y)
        for (int x = shot.keyboard.left; x < shot.keyboard.right; ++x)
            keyboardPixels += !Near(shot.capture.At(x, y), RGB(0, 0, 0));
    EXPECT_GT(keyboardPixels, shot.keyboard.Width() * shot.keyboard.Height() / 2);
    SetSkinImageEngine(nullptr);
    engine.Shutdown();
}

}  // namespace
