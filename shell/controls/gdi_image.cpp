/*
 * Turns picture bytes into a GDI+ image that can be measured, drawn on a device context and
 * released. FromFile reads the whole file and hands it to FromMemory, which starts GDI+ when
 * needed and leaves the bytes in a global block owned by the record. The measuring and drawing
 * calls accept a null or imageless record and answer with zero or FALSE. A record has to go
 * through Release while GDI+ is still running.
 */
#include "shell/controls/gdi_image.h"

#include <objidl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

// The flat interface only: no GDI+ classes are used.
#include <gdiplus.h>

namespace gp = Gdiplus::DllExports;

namespace {

std::mutex g_gdiplusLock;  // guards the two values below
ULONG_PTR g_gdiplusToken = 0;
bool g_gdiplusStarted = false;

// Null for a null record as well as for one kept without an image, so callers need one test before
// they touch image->image.
Gdiplus::GpImage* Handle(const CGdiImage* image)
{
    return image && image->image ? static_cast<Gdiplus::GpImage*>(image->image->handle) : nullptr;
}

}  // namespace

bool GdiPlusEnsureStarted()
{
    std::lock_guard<std::mutex> lock(g_gdiplusLock);
    if (!g_gdiplusStarted) {
        Gdiplus::GdiplusStartupInput input;
        // A failed start leaves the flag false, so the next call tries again; after a success the
        // token is kept for GdiPlusShutdown.
        g_gdiplusStarted = Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, nullptr) == Gdiplus::Ok;
    }
    return g_gdiplusStarted;
}

void GdiPlusShutdown()
{
    std::lock_guard<std::mutex> lock(g_gdiplusLock);
    if (g_gdiplusStarted) {
        Gdiplus::GdiplusShutdown(g_gdiplusToken);
        g_gdiplusStarted = false;
        g_gdiplusToken = 0;
    }
}

CGdiImage* CGdiImage::FromMemory(const uint8_t* bytes, uint32_t size)
{
    if (!bytes || size == 0 || !GdiPlusEnsureStarted())
        return nullptr;
    // Zeroed memory makes image and memory null from the start, which is what Handle and Release
    // test for.
    CGdiImage* record = static_cast<CGdiImage*>(std::calloc(1, sizeof(CGdiImage)));
    if (!record)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) {
        std::free(record);
        return nullptr;
    }
    record->memory = block;
    void* data = GlobalLock(block);
    if (!data)
        return record;  // kept without an image: its size reads 0
    CopyMemory(data, bytes, size);

    Gdiplus::GpImage* loaded = nullptr;
    Gdiplus::GpStatus status = Gdiplus::GenericError;
    IStream* stream = nullptr;
    // FALSE keeps the block out of the stream's ownership: releasing the stream must not free
    // memory that the record holds until Release.
    if (SUCCEEDED(CreateStreamOnHGlobal(block, FALSE, &stream)) && stream) {
        status = gp::GdipLoadImageFromStream(stream, &loaded);
        stream->Release();
    }
    GlobalUnlock(block);
    CGdiImageObject* object = nullptr;
    if (status == Gdiplus::Ok && loaded)
        object = new (std::nothrow) CGdiImageObject{loaded, Gdiplus::Ok};
    // Covers a failed load as well as a failed allocation after a good load; in the second case
    // the GDI+ image has no owner yet and is disposed of here.
    if (!object) {
        if (loaded)
            gp::GdipDisposeImage(loaded);
        GlobalFree(block);
        std::free(record);
        return nullptr;
    }
    record->image = object;
    return record;
}

CGdiImage* CGdiImage::FromFile(const char* path)
{
    if (!path)
        return nullptr;
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER size = {};
    std::vector<uint8_t> bytes;
    // Empty files and files of 0x10000000 bytes (256 MB) or more are refused, which also keeps the
    // casts to DWORD and uint32_t below exact.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < 0x10000000;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        // A short read counts as a failure, so a partly read picture never reaches FromMemory.
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
            got == bytes.size();
    }
    CloseHandle(file);
    return ok ? FromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())) : nullptr;
}

uint32_t CGdiImage::GetWidth(CGdiImage* image)
{
    Gdiplus::GpImage* handle = Handle(image);
    if (!handle)
        return 0;
    UINT width = 0;
    // The status stays in the record, so a caller can tell a failed query from a real width of 0.
    image->image->status = gp::GdipGetImageWidth(handle, &width);
    return image->image->status == Gdiplus::Ok ? width : 0;
}

uint32_t CGdiImage::GetHeight(CGdiImage* image)
{
    Gdiplus::GpImage* handle = Handle(image);
    if (!handle)
        return 0;
    UINT height = 0;
    image->image->status = gp::GdipGetImageHeight(handle, &height);
    return image->image->status == Gdiplus::Ok ? height : 0;
}

BOOL CGdiImage::Draw(CGdiImage* image, HDC dc, const POINT* at)
{
    Gdiplus::GpImage* handle = Handle(image);
    if (!handle || !dc || !at)
        return FALSE;
    Gdiplus::GpGraphics* graphics = nullptr;
    Gdiplus::GpStatus status = gp::GdipCreateFromHDC(dc, &graphics);
    if (status == Gdiplus::Ok) {
        // Drawn at its pixel size whatever resolution the picture names.
        UINT width = 0, height = 0;
        gp::GdipGetImageWidth(handle, &width);
        gp::GdipGetImageHeight(handle, &height);
        status = gp::GdipDrawImageRectI(graphics, handle, at->x, at->y, static_cast<INT>(width),
                                        static_cast<INT>(height));
        gp::GdipDeleteGraphics(graphics);
    }
    image->image->status = status;
    return status == Gdiplus::Ok ? TRUE : FALSE;
}

void CGdiImage::Release(CGdiImage* image)
{
    if (!image)
        return;
    // The image goes before its block, because GDI+ may still read picture data from that memory
    // while the image exists.
    if (image->image) {
        if (image->image->handle)
            gp::GdipDisposeImage(static_cast<Gdiplus::GpImage*>(image->image->handle));
        delete image->image;
    }
    if (image->memory)
        GlobalFree(image->memory);
    std::free(image);
}
