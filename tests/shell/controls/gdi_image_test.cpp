/*
 * Loads a small PNG into CGdiImage from memory and from a file, draws it on a test canvas and
 * reads single pixels back. A load that fails gives null, and one that succeeds gives a record
 * that the test hands back through Release. The size getters and Draw must also cope with a record
 * that has no image.
 */
#include "shell/controls/gdi_image.h"
#include "tests/shell/controls/control_test_util.h"
#include "tests/support/unique_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(GdiImage, PictureFromMemoryIsMeasuredAndDrawnUnscaled)
{
    CGdiImage* image = CGdiImage::FromMemory(kTestPng, sizeof kTestPng);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->memory, nullptr);
    EXPECT_EQ(CGdiImage::GetWidth(image), 4u);
    EXPECT_EQ(CGdiImage::GetHeight(image), 3u);

    CTestCanvas canvas(10, 10, RGB(0, 0, 0));
    // With its top left at (2, 5) the picture covers x 2 to 5 and y 5 to 7, so (6, 5), (2, 8) and
    // (1, 5) are the nearest pixels outside it.
    POINT at = {2, 5};
    EXPECT_TRUE(CGdiImage::Draw(image, canvas.dc(), &at));
    EXPECT_EQ(canvas.At(2, 5), RGB(255, 0, 0));
    EXPECT_EQ(canvas.At(3, 6), RGB(0, 255, 0));
    EXPECT_EQ(canvas.At(4, 7), RGB(0, 0, 255));
    EXPECT_EQ(canvas.At(5, 5), RGB(255, 255, 255));
    // Nothing beyond the picture's own 4 x 3 pixels.
    EXPECT_EQ(canvas.At(6, 5), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(2, 8), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(1, 5), RGB(0, 0, 0));
    CGdiImage::Release(image);
}

TEST(GdiImage, BytesStayValidAfterTheCallersBufferIsGone)
{
    std::string copy(reinterpret_cast<const char*>(kTestPng), sizeof kTestPng);
    CGdiImage* image = CGdiImage::FromMemory(reinterpret_cast<const uint8_t*>(copy.data()),
                                             static_cast<uint32_t>(copy.size()));
    ASSERT_NE(image, nullptr);
    // Zeroed before the first draw, so a record that still read the caller's bytes could not give
    // the green pixel.
    copy.assign(copy.size(), '\0');
    CTestCanvas canvas(4, 3);
    POINT at = {0, 0};
    EXPECT_TRUE(CGdiImage::Draw(image, canvas.dc(), &at));
    EXPECT_EQ(canvas.At(1, 1), RGB(0, 255, 0));
    CGdiImage::Release(image);
}

TEST(GdiImage, NotAPictureGivesNull)
{
    const uint8_t text[] = "this is not a picture at all";
    EXPECT_EQ(CGdiImage::FromMemory(text, sizeof text), nullptr);
    // A PNG cut short.
    EXPECT_EQ(CGdiImage::FromMemory(kTestPng, 20), nullptr);
    // Each of these calls has one bad argument, so length and pointer are checked apart.
    EXPECT_EQ(CGdiImage::FromMemory(kTestPng, 0), nullptr);
    EXPECT_EQ(CGdiImage::FromMemory(nullptr, 10), nullptr);
}

TEST(GdiImage, RecordWithoutImageAnswersZeroAndFalse)
{
    // Built by hand, because a failed load gives null and not an empty record.
    CGdiImage* record = static_cast<CGdiImage*>(calloc(1, sizeof(CGdiImage)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(CGdiImage::GetWidth(record), 0u);
    EXPECT_EQ(CGdiImage::GetHeight(record), 0u);
    CTestCanvas canvas(4, 4);
    POINT at = {0, 0};
    EXPECT_FALSE(CGdiImage::Draw(record, canvas.dc(), &at));
    CGdiImage::Release(record);
    EXPECT_EQ(CGdiImage::GetWidth(nullptr), 0u);
    CGdiImage::Release(nullptr);
}

TEST(GdiImage, PictureFromFile)
{
    const std::string path = testsupport::UniqueTempPath("lobby_gdi_image_test", ".png");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(kTestPng, 1, sizeof kTestPng, file);
    std::fclose(file);

    CGdiImage* image = CGdiImage::FromFile(path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGdiImage::GetWidth(image), 4u);
    CGdiImage::Release(image);
    // Deleted after Release, when the image no longer needs it; the next load then covers a path
    // with no file.
    DeleteFileA(path.c_str());
    EXPECT_EQ(CGdiImage::FromFile(path.c_str()), nullptr);
    EXPECT_EQ(CGdiImage::FromFile(nullptr), nullptr);
}

}  // namespace
