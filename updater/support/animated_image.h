// A picture loaded by GDI+ from bytes in memory, drawn frame by frame. A
// running animation has a 50 ms thread timer on the thread that started it;
// each tick asks the callback to show the next frame once the frame before
// the current one has been shown for its delay. GDI+ must be running (a
// CGdiplusToken held) while images exist.
#pragma once

#include "compat/compat.h"

#include <objidl.h>

#include <cstdint>
#include <vector>

class CAnimatedImage;

// Called on each due tick; nonzero keeps the animation, 0 stops it.
using AnimationCallback = int (*)(CAnimatedImage* image, void* data);

class CAnimatedImage {
public:
    static constexpr UINT kTickMs = 50;
    static constexpr ULONG kFrameDelayTag = 0x5100;  // one u32 per frame, 1/100 s

    // Copies the bytes into a movable global memory block and loads the
    // image from a stream on it; null when any step fails.
    static CAnimatedImage* CreateFromMemory(const void* bytes, size_t length);
    // Stops the animation and frees the image, its block and its lists.
    // Called on the thread that started the animation.
    static void Free(CAnimatedImage* image);

    // The current frame at the point, unscaled.
    void Draw(HWND window, POINT at) const;
    void DrawOn(HDC dc, POINT at) const;

    // Reads the frame count and the delays, goes to frame 0 and starts the
    // timer. False when the image has no frame dimension or no delays.
    bool StartAnimation(HWND window, AnimationCallback callback, void* data);
    // The next frame, wrapping to 0 after the last.
    void NextFrame();

    bool Animating() const;
    HWND Window() const { return m_window; }
    uint32_t FrameIndex() const { return m_frameIndex; }
    uint32_t FrameCount() const { return m_frameCount; }
    const std::vector<uint32_t>& FrameDelays() const { return m_delays; }
    UINT Width() const;
    UINT Height() const;

    // The tick rule: past frame 0, the frame before the current one must
    // have been shown for its delay (1/100 s) before the next call.
    static bool FrameDue(uint32_t frameIndex, const std::vector<uint32_t>& delays, DWORD lastTick,
                         DWORD now);

private:
    CAnimatedImage() = default;
    ~CAnimatedImage();
    CAnimatedImage(const CAnimatedImage&) = delete;
    CAnimatedImage& operator=(const CAnimatedImage&) = delete;

    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
    void StopTimer();

    void* m_image = nullptr;  // the GDI+ image
    HGLOBAL m_block = nullptr;
    IStream* m_stream = nullptr;
    HWND m_window = nullptr;
    AnimationCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
    uint32_t m_frameIndex = 0;
    uint32_t m_frameCount = 0;
    std::vector<uint32_t> m_delays;
    DWORD m_lastTick = 0;
    GUID m_dimension{};
    UINT_PTR m_timer = 0;
};
