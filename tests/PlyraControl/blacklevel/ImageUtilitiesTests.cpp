/*
 * Checks writeBmpFile, swapRedBlue and bytesPerSample against byte sequences worked out by hand.
 * The file tests write a small image into a temporary folder, read it back whole and compare it
 * with the expected header and pixel rows, so a single wrong byte fails. The other two run tables
 * of formats through the pure sample helpers, including depths that have no sample size.
 */
#include "PlyraControl/blacklevel/ImageUtilities.h"

#include "DeviceManager/Ombrin/image/image_t.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using PlyraControlTest::readFile;
using PlyraControlTest::TempDir;

namespace {

// Builds the string by push_back, so zero bytes stay in it and count towards its size; values must
// lie in 0 to 255 or they wrap.
std::string bytesOf(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(char(std::uint8_t(v)));
    return out;
}

// The 54-byte header of a 24-bit BMP, written out field by field.
std::string bmpHeader(int fileSize, int width, int height) {
    // Lowest byte first, as BMP stores its integers: 66 becomes 66, 0, 0, 0.
    auto le32 = [](int v) { return bytesOf({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF}); };
    // A positive height means the rows are stored from the bottom up, which is why the expected
    // pixels start with the last row.
    return std::string("BM") + le32(fileSize) + le32(0) + le32(54) + le32(40) + le32(width) + le32(height) +
           bytesOf({1, 0, 24, 0}) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0);
}

TEST(ImageUtilities, TwoByTwoImageGivesTheSeventyByteBitmap) {
    const std::uint8_t rgb[12] = {10, 20, 30, 40, 50, 60,  // top row
                                  70, 80, 90, 1,  2,  3};  // bottom row
    // The cast only satisfies the constructor's parameter type; the array is const, so nothing may
    // write through that pointer.
    image_t image(RGB_8, 2, 2, const_cast<std::uint8_t*>(rgb), ImageBufferMode::Copy);
    TempDir dir;
    ASSERT_TRUE(writeBmpFile((dir / "two.bmp").string(), image));

    const std::string expected =
        bytesOf({'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0,
                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 // bottom row first, blue-green-red, two pad bytes
                 90, 80, 70, 3, 2, 1, 0, 0,
                 // then the top row
                 30, 20, 10, 60, 50, 40, 0, 0});
    // Guards the literal itself: 54 header bytes plus two rows of 6 colour and 2 pad bytes make
    // 70.
    ASSERT_EQ(expected.size(), 70u);
    EXPECT_EQ(readFile(dir / "two.bmp"), expected);
    // The caller's image keeps its channel order.
    EXPECT_EQ(image.pixels()[0], 10);
    EXPECT_EQ(image.pixels()[2], 30);
}

TEST(ImageUtilities, RowsArePaddedToWholeWordsAndOtherFormatsAreConverted) {
    TempDir dir;
    // One pixel wide: three bytes and one pad byte per row; grey becomes three equal bytes.
    const std::uint8_t grey[3] = {7, 8, 9};
    image_t column(GREY_8, 1, 3, const_cast<std::uint8_t*>(grey), ImageBufferMode::Copy);
    ASSERT_TRUE(writeBmpFile((dir / "column.bmp").string(), column));
    // The size is 54 + 3 rows * 4 bytes = 66.
    EXPECT_EQ(readFile(dir / "column.bmp"), bmpHeader(66, 1, 3) + bytesOf({9, 9, 9, 0, 8, 8, 8, 0, 7, 7, 7, 0}));

    // Four pixels wide: twelve bytes per row, no pad.
    std::vector<std::uint8_t> wide(12);
    for (int i = 0; i < 12; ++i)
        wide[std::size_t(i)] = std::uint8_t(i + 1);
    image_t row(RGB_8, 4, 1, wide.data(), ImageBufferMode::Copy);
    ASSERT_TRUE(writeBmpFile((dir / "row.bmp").string(), row));
    EXPECT_EQ(readFile(dir / "row.bmp"), bmpHeader(66, 4, 1) + bytesOf({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(ImageUtilities, AnUnwritablePathAnswersFalse) {
    TempDir dir;
    image_t image(RGB_8, 1, 1);
    image.zeroPixels();
    // The test never creates the folder "missing", so the file cannot be opened there.
    EXPECT_FALSE(writeBmpFile((dir / "missing" / "x.bmp").string(), image));
    EXPECT_FALSE(writeBmpFile(dir.path().string(), image));  // a folder is no file
}

TEST(ImageUtilities, SwapRedBlueExchangesTheOuterSamplesOfColourLayouts) {
    struct SwapCase {
        std::int32_t format;
        // Listed as bytes, so a wider sample must move as a unit: in RGB_16 the pair 1, 2 trades
        // places with 5, 6.
        std::vector<std::uint8_t> before, after;
    };
    const SwapCase cases[] = {
        {RGB_8, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {RGBA_8, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {RGB_16, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
        {RGBA_16, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 3, 4, 1, 2, 7, 8}},
        {RGB_FLOAT, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}},
        {RGBA_32,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4, 13, 14, 15, 16}},
        {GREY_8, {1, 2, 3}, {1, 2, 3}},  // one channel: nothing to exchange
        {GREY_ALPHA_16, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {0x31, {1, 2, 3, 4}, {1, 2, 3, 4}},  // a depth without a sample size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<std::uint8_t> data = c.before;
        // A format with zero bytes per pixel would divide by zero here, so it is passed as one
        // pixel and must come back unchanged.
        const int pixels = bytesPerPixel(c.format) ? int(data.size()) / bytesPerPixel(c.format) : 1;
        swapRedBlue(c.format, data.data(), pixels, 1);
        EXPECT_EQ(data, c.after);
    }
}

TEST(ImageUtilities, BytesPerSampleReadsTheDepthBits) {
    // The low four bits must not matter: 0, 1 and 15 all give 1, while 0x13 and 17 (0x11) both
    // give 2.
    const std::pair<std::int32_t, int> cases[] = {{65, 4}, {1, 1},    {17, 2},   {48, 0},  {0, 1},
                                                  {15, 1}, {0x23, 4}, {0x13, 2}, {0x80, 0}};
    for (const auto& [format, bytes] : cases) {
        SCOPED_TRACE(format);
        EXPECT_EQ(bytesPerSample(format), bytes);
    }
}

}  // namespace
