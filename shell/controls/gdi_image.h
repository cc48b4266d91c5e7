// CGdiImage: a picture held as bytes (PNG, JPEG, GIF, BMP...) wrapped as a
// GDI+ image through GDI+'s flat interface. GDI+ is started for the process
// before the first image is made.
#pragma once

#include "compat/compat.h"

#include <windows.h>

#include <cstdint>

// The GDI+ image of a record and the status of the last GDI+ call on it.
struct CGdiImageObject {
    void* handle;  // GpImage*
    int status;    // GpStatus, 0 = Ok
};

// A plain record, allocated by FromMemory and freed by Release.
class CGdiImage {
public:
    // A copy of the bytes in a movable global block that lives as long as
    // the image (GDI+ reads the picture from it lazily); null when the
    // bytes are not a picture or memory runs out.
    static CGdiImage* FromMemory(const uint8_t* bytes, uint32_t size);
    // The bytes of a file, as FromMemory; null when it cannot be read.
    static CGdiImage* FromFile(const char* path);
    // Size in pixels; 0 when GDI+ fails (the status is kept in the image).
    static uint32_t GetWidth(CGdiImage* image);
    static uint32_t GetHeight(CGdiImage* image);
    // Draws unscaled with the top-left corner at the point; TRUE when GDI+
    // reported success.
    static BOOL Draw(CGdiImage* image, HDC dc, const POINT* at);
    // Disposes of the image, frees the block and the record; null is allowed.
    static void Release(CGdiImage* image);

    CGdiImageObject* image;
    uint32_t reserved0;
    HGLOBAL memory;
    uint32_t reserved[7];
};

LOBBY_ASSERT_SIZE(CGdiImage, 40);
LOBBY_ASSERT_OFFSET(CGdiImage, memory, 8);

// Starts GDI+ once for the process (later calls return the first result).
bool GdiPlusEnsureStarted();
// Shuts GDI+ down at the program's end, after the last image is released.
void GdiPlusShutdown();
