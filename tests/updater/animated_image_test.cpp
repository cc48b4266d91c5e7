#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "updater/support/animated_image.h"
#include "updater/support/upgrade_app.h"

namespace {

// An animated GIF of 2x2 pixels: one frame per entry of `colors` (indexes
// into red, green, blue, white), each with its delay in 1/100 s.
std::string MakeGif(const std::vector<int>& colors, const std::vector<uint16_t>& delays)
{
    std::string gif = "GIF89a";
    auto put16 = [&gif](unsigned value) {
        gif += static_cast<char>(value & 0xFF);
        gif += static_cast<char>(value >> 8);
    };
    put16(2);
    put16(2);
    gif += static_cast<char>(0x81);  // global table of 4 colours
    gif += '\0';
    gif += '\0';
    gif += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (size_t frame = 0; frame < colors.size(); ++frame) {
        gif += std::string("\x21\xF9\x04\x00", 4);  // graphic control: delay, no transparency
        put16(delays[frame]);
        gif += std::string("\x00\x00", 2);
        gif += '\x2C';
        put16(0);
        put16(0);
        put16(2);
        put16(2);
        gif += '\0';
        // Minimum code size 2, so codes of 3 bits: a clear code before each
        // pixel keeps the code table from growing.
        gif += '\x02';
        std::vector<unsigned> codes;
        for (int pixel = 0; pixel < 4; ++pixel) {
            codes.push_back(4);
            codes.push_back(static_cast<unsigned>(colors[frame]));
        }
        codes.push_back(5);
        std::string data;
        unsigned bits = 0;
        unsigned count = 0;
        for (unsigned code : codes) {
            bits |= code << count;
            count += 3;
            while (count >= 8) {
                data += static_cast<char>(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        }
        if (count)
            data += static_cast<char>(bits & 0xFF);
        gif += static_cast<char>(data.size());
        gif += data;
        gif += '\0';
    }
    gif += '\x3B';
    return gif;
}

// The pixel at (0, 0) after drawing the current frame into a fresh bitmap.
COLORREF DrawnColor(const CAnimatedImage& image)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    image.DrawOn(dc, POINT{0, 0});
    GdiFlush();
    const COLORREF color = GetPixel(dc, 0, 0);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return color;
}

struct TickLog {
    std::vector<DWORD> ticks;
    std::vector<uint32_t> frames;
    size_t stopAfter;
    bool advance;
};

int RecordTick(CAnimatedImage* image, void* data)
{
    auto* log = static_cast<TickLog*>(data);
    log->ticks.push_back(GetTickCount());
    log->frames.push_back(image->FrameIndex());
    if (log->advance)
        image->NextFrame();
    return log->ticks.size() < log->stopAfter ? 1 : 0;
}

// Handles this thread's timer messages until `done` or the deadline.
template <typename Done>
bool PumpUntil(Done done, DWORD deadlineMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > deadlineMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    return true;
}

class AnimatedImageTest : public ::testing::Test {
protected:
    CGdiplusToken m_gdiplus;
};

}  // namespace

// Wine's GDI+ gives the frame-delay property (0x5100) of a GIF as one u32
// per frame holding the graphic control block's delay unchanged, in 1/100 s.
TEST_F(AnimatedImageTest, ReadsFramesAndDelaysAndDrawsEachFrame)
{
    ASSERT_TRUE(m_gdiplus.Held());
    const std::string gif = MakeGif({0, 1, 2}, {10, 25, 40});
    CAnimatedImage* image = CAnimatedImage::CreateFromMemory(gif.data(), gif.size());
    ASSERT_NE(image, nullptr);
    TickLog log{{}, {}, 1000, false};
    ASSERT_TRUE(image->StartAnimation(nullptr, RecordTick, &log));
    EXPECT_EQ(image->FrameCount(), 3u);
    EXPECT_EQ(image->FrameDelays(), (std::vector<uint32_t>{10, 25, 40}));
    EXPECT_EQ(image->Width(), 2u);

    const COLORREF expected[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 0)};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(image->FrameIndex(), i % 3);
        EXPECT_EQ(DrawnColor(*image), expected[i]) << "frame " << i;
        image->NextFrame();
    }
    CAnimatedImage::Free(image);
}

TEST_F(AnimatedImageTest, BadBytesGiveNoImage)
{
    const std::string junk = "GIF89a but nothing else";
    EXPECT_EQ(CAnimatedImage::CreateFromMemory(junk.data(), junk.size()), nullptr);
    EXPECT_EQ(CAnimatedImage::CreateFromMemory(nullptr, 10), nullptr);
}

TEST(AnimationTick, WaitsForTheDelayOfTheFrameBeforeTheCurrentOne)
{
    const std::vector<uint32_t> delays = {10, 25, 40};
    const struct {
        uint32_t frame;
        DWORD elapsed;
        bool due;
    } cases[] = {
        {0, 0, true},                     // frame 0 never waits
        {1, 99, false},  {1, 100, true},  // frame 0's delay, 100 ms
        {2, 249, false}, {2, 250, true},  // frame 1's delay, 250 ms
        {4, 0, true},                     // no delay known for the frame before
    };
    for (const auto& c : cases) {
        // A tick count that wraps between the two readings counts the same.
        EXPECT_EQ(CAnimatedImage::FrameDue(c.frame, delays, 0xFFFFFFF0u, 0xFFFFFFF0u + c.elapsed),
                  c.due)
            << "frame " << c.frame << " after " << c.elapsed << " ms";
    }
}

TEST_F(AnimatedImageTest, TimerCallsBackByTheTickRuleUntilTheCallbackStops)
{
    const std::string gif = MakeGif({0, 1, 2}, {10, 25, 40});
    CAnimatedImage* image = CAnimatedImage::CreateFromMemory(gif.data(), gif.size());
    ASSERT_NE(image, nullptr);
    TickLog log{{}, {}, 5, true};
    ASSERT_TRUE(image->StartAnimation(nullptr, RecordTick, &log));
    EXPECT_TRUE(image->Animating());
    ASSERT_TRUE(PumpUntil([&] { return !image->Animating(); }, 20000));

    // The fifth call said stop: no more calls come.
    ASSERT_EQ(log.frames, (std::vector<uint32_t>{0, 1, 2, 0, 1}));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(log.ticks.size(), 5u);
    // A call at frame i > 0 comes no sooner than frame i-1's delay after
    // the previous one (a few ms allowed for reading the clock twice).
    const DWORD minimum[] = {0, 100, 250, 0, 100};
    for (size_t i = 1; i < 5; ++i)
        EXPECT_GE(log.ticks[i] - log.ticks[i - 1] + 5, minimum[i]) << "call " << i;
    CAnimatedImage::Free(image);
}

bool RunningUnderWine()
{
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// A one-frame picture animates nothing visible but keeps its timer until
// it is stopped. Wine's GDI+ gives a one-frame GIF no frame-delay property
// (measured), so there it does not start at all.
TEST_F(AnimatedImageTest, SingleFrameKeepsItsTimerUntilFreed)
{
    const std::string gif = MakeGif({3}, {10});
    CAnimatedImage* image = CAnimatedImage::CreateFromMemory(gif.data(), gif.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(DrawnColor(*image), RGB(255, 255, 255));
    TickLog log{{}, {}, 1000, true};
    if (RunningUnderWine()) {
        EXPECT_FALSE(image->StartAnimation(nullptr, RecordTick, &log));
        EXPECT_FALSE(image->Animating());
        CAnimatedImage::Free(image);
        return;
    }
    ASSERT_TRUE(image->StartAnimation(nullptr, RecordTick, &log));
    EXPECT_EQ(image->FrameCount(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return log.ticks.size() >= 3; }, 20000));
    EXPECT_TRUE(image->Animating());
    EXPECT_EQ(log.frames, std::vector<uint32_t>(log.frames.size(), 0));
    CAnimatedImage::Free(image);
    const size_t calls = log.ticks.size();
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(log.ticks.size(), calls);
}
