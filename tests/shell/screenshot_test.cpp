// Draws the progress box in the default theme on a real display and saves
// a picture of it (build/artifacts/<suite>.<test>.png and .bmp) for a
// person to look at.
#include "shell/op_dlg.h"
#include "shell/skin_engine.h"
#include "shell/skin_listener.h"

#include <gtest/gtest.h>
#include <windows.h>
// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <string>
#include <vector>

#include "tests/support/unique_name.h"

namespace {

using testsupport::ProgramFolder;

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
    int width = 0, height = 0;
    std::vector<DWORD> pixels;  // 0x00RRGGBB, top row first
    HBITMAP bitmap = nullptr;
};

// Copies the window's area of the screen.
bool CaptureWindow(HWND window, Capture& out)
{
    RECT rect;
    GetWindowRect(window, &rect);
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
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(out, &file, sizeof file, &written, nullptr) &&
        WriteFile(out, &info, sizeof info, &written, nullptr) &&
        WriteFile(out, capture.pixels.data(), info.biSizeImage, &written, nullptr);
    CloseHandle(out);
    return ok;
}

bool SavePng(HBITMAP bitmap, const std::wstring& path)
{
    // The PNG encoder of GDI+.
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

class ScreenshotRequester : public COwnerCallback {
public:
    COPProgressDlg* box = nullptr;
    Capture capture;
    bool captured = false;

    int OnOwnerCall(int, int, int) override
    {
        SetWindowPos(box->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        Pump(800);
        captured = CaptureWindow(box->m_hWnd, capture);
        return 0;
    }
};

TEST(SkinnedDialogScreenshot, ProgressBoxInTheDefaultTheme)
{
    CSkinEngine engine;
    ASSERT_TRUE(engine.Load());
    g_skinListeners.SetUiThreadId(GetCurrentThreadId());
    std::string theme = ProgramFolder() + "SkinTheme\\basic\\Skin.xml";
    ASSERT_TRUE(engine.Start(theme.c_str()));

    ScreenshotRequester requester;
    COPProgressDlg box(nullptr);
    requester.box = &box;
    int result = -1;
    box.SetOperation(&requester, 1, "正在进入房间，请稍候...", &result);
    EXPECT_EQ(IDOK, box.DoModal());
    ASSERT_TRUE(requester.captured);
    const Capture& shot = requester.capture;
    ASSERT_GT(shot.width, 100);

    EXPECT_TRUE(SaveBmp(shot, testsupport::ArtifactPath(".bmp")));
    const std::string png = testsupport::ArtifactPath(".png");
    EXPECT_TRUE(SavePng(shot.bitmap, std::wstring(png.begin(), png.end())));
    DeleteObject(shot.bitmap);

    // The theme's colours for "SingleBorder.Dlg": background DCE8F6 over
    // most of the box, and the (smoothed) dark text across its middle.
    int background = 0, text = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            DWORD pixel = shot.pixels[static_cast<size_t>(y * shot.width + x)];
            background += Near(pixel, RGB(0xDC, 0xE8, 0xF6));
            int sum =
                static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
            bool middle = y > shot.height / 3 && y < shot.height * 2 / 3 && x > shot.width / 5 &&
                x < shot.width * 4 / 5;
            text += middle && sum < 450;
        }
    }
    EXPECT_GT(background, static_cast<int>(shot.pixels.size()) / 2);
    EXPECT_GT(text, 50);
    engine.Shutdown();
}

}  // namespace
