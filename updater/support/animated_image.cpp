/*
 * Plays a multi-frame image with GDI+, loading it from memory and pacing it by a windowless timer.
 * StartAnimation reads the frame delays and enters the image in a registry shared by the process,
 * where OnTimer finds it by timer id. When a frame is due the callback runs, and its return value
 * decides whether the timer goes on. Drawing and moving to the next frame are separate calls,
 * which OnTimer does not make itself. One lock guards the registry.
 */
#include "updater/support/animated_image.h"

#include <cstring>
#include <map>
#include <new>

#include <gdiplus.h>

#include "compat/handles.h"

namespace gp = Gdiplus::DllExports;

namespace {

// Every running animation by its timer id.
struct AnimationRegistry {
    CLock lock;  // guards `images`
    std::map<UINT_PTR, CAnimatedImage*> images;
};

AnimationRegistry& Registry()
{
    static AnimationRegistry registry;
    return registry;
}

Gdiplus::GpImage* Gp(void* image)
{
    return static_cast<Gdiplus::GpImage*>(image);
}

}  // namespace

// GDI+ must be started before this is called. The bytes are copied, so the caller may release them
// afterwards; the result is null on failure and otherwise belongs to the caller, to be given back
// through Free.
CAnimatedImage* CAnimatedImage::CreateFromMemory(const void* bytes, size_t length)
{
    if (!bytes || length == 0)
        return nullptr;
    CAnimatedImage* image = new (std::nothrow) CAnimatedImage;
    if (!image)
        return nullptr;
    image->m_block = GlobalAlloc(GMEM_MOVEABLE, length);
    void* target = image->m_block ? GlobalLock(image->m_block) : nullptr;
    if (!target) {
        delete image;
        return nullptr;
    }
    std::memcpy(target, bytes, length);
    GlobalUnlock(image->m_block);
    Gdiplus::GpImage* loaded = nullptr;
    // FALSE keeps the stream from freeing the block on release; the destructor frees it, which
    // also covers a failure at this point.
    if (FAILED(CreateStreamOnHGlobal(image->m_block, FALSE, &image->m_stream)) ||
        gp::GdipLoadImageFromStream(image->m_stream, &loaded) != Gdiplus::Ok || !loaded) {
        delete image;
        return nullptr;
    }
    image->m_image = loaded;
    return image;
}

CAnimatedImage::~CAnimatedImage()
{
    // The image goes first because GDI+ may read from the stream for as long as the image exists,
    // and the stream in turn uses the block.
    if (m_image)
        gp::GdipDisposeImage(Gp(m_image));
    if (m_stream)
        m_stream->Release();
    if (m_block)
        GlobalFree(m_block);
}

void CAnimatedImage::Free(CAnimatedImage* image)
{
    if (!image)
        return;
    // The registry entry must be gone before the object is, or a later tick would find a dangling
    // pointer.
    image->StopTimer();
    delete image;
}

void CAnimatedImage::StopTimer()
{
    if (!m_timer)
        return;
    AnimationRegistry& registry = Registry();
    // Waits for a callback running on another thread, while a callback that stops its own image
    // gets through on the same thread.
    CLockHold hold(registry.lock);
    registry.images.erase(m_timer);
    KillTimer(nullptr, m_timer);
    m_timer = 0;
}

void CAnimatedImage::Draw(HWND window, POINT at) const
{
    HDC dc = GetDC(window);
    if (!dc)
        return;
    DrawOn(dc, at);
    ReleaseDC(window, dc);
}

void CAnimatedImage::DrawOn(HDC dc, POINT at) const
{
    Gdiplus::GpGraphics* graphics = nullptr;
    if (gp::GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok)
        return;
    // The explicit size draws one image pixel per device pixel; without it GDI+ would scale by the
    // image's stored resolution.
    gp::GdipDrawImageRectI(graphics, Gp(m_image), at.x, at.y, static_cast<INT>(Width()),
                           static_cast<INT>(Height()));
    gp::GdipDeleteGraphics(graphics);
}

UINT CAnimatedImage::Width() const
{
    UINT width = 0;
    gp::GdipGetImageWidth(Gp(m_image), &width);
    return width;
}

UINT CAnimatedImage::Height() const
{
    UINT height = 0;
    gp::GdipGetImageHeight(Gp(m_image), &height);
    return height;
}

bool CAnimatedImage::StartAnimation(HWND window, AnimationCallback callback, void* data)
{
    StopTimer();
    UINT dimensions = 0;
    if (gp::GdipImageGetFrameDimensionsCount(Gp(m_image), &dimensions) != Gdiplus::Ok ||
        dimensions == 0)
        return false;
    std::vector<GUID> list(dimensions);
    UINT frames = 0;
    if (gp::GdipImageGetFrameDimensionsList(Gp(m_image), list.data(), dimensions) != Gdiplus::Ok ||
        gp::GdipImageGetFrameCount(Gp(m_image), &list[0], &frames) != Gdiplus::Ok)
        return false;

    UINT size = 0;
    // The first call gives the size of the header together with its values, so anything smaller
    // than the header is refused.
    if (gp::GdipGetPropertyItemSize(Gp(m_image), kFrameDelayTag, &size) != Gdiplus::Ok ||
        size < sizeof(Gdiplus::PropertyItem))
        return false;
    std::vector<uint8_t> buffer(size);
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
    if (gp::GdipGetPropertyItem(Gp(m_image), kFrameDelayTag, size, item) != Gdiplus::Ok ||
        !item->value)
        return false;
    std::vector<uint32_t> delays(item->length / sizeof(uint32_t));
    // The values lie inside the temporary buffer, so they are copied out before it goes. A length
    // of 16 bytes gives 4 delays.
    std::memcpy(delays.data(), item->value, delays.size() * sizeof(uint32_t));

    m_dimension = list[0];
    m_frameCount = frames;
    m_delays = std::move(delays);
    m_frameIndex = 0;
    gp::GdipImageSelectActiveFrame(Gp(m_image), &m_dimension, 0);
    m_window = window;
    m_callback = callback;
    m_callbackData = data;
    m_lastTick = GetTickCount();

    AnimationRegistry& registry = Registry();
    CLockHold hold(registry.lock);
    // With no window, the ticks arrive through the message loop of the calling thread. The lock
    // covers both the start and the registration, since OnTimer ignores an id it cannot find.
    m_timer = SetTimer(nullptr, 0, kTickMs, &CAnimatedImage::OnTimer);
    if (!m_timer)
        return false;
    registry.images[m_timer] = this;
    return true;
}

void CAnimatedImage::NextFrame()
{
    if (m_frameCount == 0)
        return;
    // Wraps after the last frame: with 4 frames, index 3 is followed by 0.
    m_frameIndex = m_frameIndex + 1 >= m_frameCount ? 0 : m_frameIndex + 1;
    gp::GdipImageSelectActiveFrame(Gp(m_image), &m_dimension, m_frameIndex);
}

bool CAnimatedImage::Animating() const
{
    AnimationRegistry& registry = Registry();
    CLockHold hold(registry.lock);
    const auto it = registry.images.find(m_timer);
    // The entry must also point to this image, because the system can reuse a timer id.
    return m_timer && it != registry.images.end() && it->second == this;
}

bool CAnimatedImage::FrameDue(uint32_t frameIndex, const std::vector<uint32_t>& delays,
                              DWORD lastTick, DWORD now)
{
    if (frameIndex == 0)
        return true;
    const uint32_t before = frameIndex - 1;
    // Delays are in hundredths of a second, and the wait is that of the preceding frame: for frame
    // 2, delays {10, 25} give 250 ms. A missing delay counts as 0.
    const DWORD delayMs = before < delays.size() ? delays[before] * 10 : 0;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    return now - lastTick >= delayMs;
}

void CALLBACK CAnimatedImage::OnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // The registry lock is held across the callback, so that an image freed
    // on another thread is not used meanwhile; it is re-entrant for the
    // callback's own calls.
    AnimationRegistry& registry = Registry();
    CLockHold hold(registry.lock);
    auto it = registry.images.find(id);
    // A tick already queued when its timer was killed can still arrive, and ends here.
    if (it == registry.images.end())
        return;
    CAnimatedImage* image = it->second;
    const DWORD now = GetTickCount();
    if (!FrameDue(image->m_frameIndex, image->m_delays, image->m_lastTick, now))
        return;
    const int goOn = image->m_callback ? image->m_callback(image, image->m_callbackData) : 0;
    // The callback may have erased this entry, so the old iterator and the image pointer cannot be
    // used until a fresh lookup confirms them.
    it = registry.images.find(id);
    if (it == registry.images.end() || it->second != image)
        return;  // the callback freed or restarted it
    if (goOn) {
        // The time taken before the callback is stored, so the callback's own duration counts
        // towards the next delay.
        image->m_lastTick = now;
        return;
    }
    registry.images.erase(it);
    KillTimer(nullptr, id);
    image->m_timer = 0;
}
