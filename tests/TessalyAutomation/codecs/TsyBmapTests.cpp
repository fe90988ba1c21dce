/*
 * Builds 32-bit bottom-up bitmaps in memory from small pictures, reads them back and compares both
 * directions byte by byte. A helper makes a good 78-byte bitmap, 54 header bytes and 24 of pixels,
 * and the refusal tests then change header fields or shorten a buffer. Several refused calls get
 * an output filled with 0xCD, so that a byte written in spite of the refusal shows. The returned
 * numbers tell the refusals apart, and 0 is success.
 */
#include "automation/exports/AutomationExports.h"

#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Written out by hand: a 3 x 2 bitmap of 32 bits per pixel, its rows bottom-up.
const char* const kHeader3x2 =
    "42 4D 4E 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 03 00 00 00 02 00 00 00 01 00 20 00 "
    "00 00 00 00 18 00 00 00 12 0B 00 00 12 0B 00 00 00 00 00 00 00 00 00 00";

Bytes picture3x2(int bpp) {
    Bytes p(static_cast<size_t>(3 * 2 * bpp));
    // No two bytes are equal, so an exchanged row, pixel or channel shows: with 4 bytes per pixel
    // the rows start at 0x10 and 0x1C, with 3 at 0x10 and 0x19.
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<uint8_t>(0x10 + i);
    return p;
}

Bytes built(const Bytes& picture, int stride, bool alpha) {
    Bytes bitmap(static_cast<size_t>(AutoDdsGetTsyBmapDataSize(3, 2)));
    // An EXPECT, since gtest's ASSERT returns without a value and this helper has to return one.
    EXPECT_EQ(AutoDdsBuildTsyBmap(picture.data(), stride, static_cast<int>(picture.size()), alpha, bitmap.data(),
                                  static_cast<int>(bitmap.size()), 3, 2),
              0);
    return bitmap;
}

TEST(TsyBmap, SizesAreTheRowsAndTheHeader) {
    // 54 header bytes and 2 * 3 * 4 of pixels. 70000 * 70000 * 4 is 19600000000, past an int, and
    // gives 0 just as an empty or negative side does.
    EXPECT_EQ(AutoDdsGetTsyBmapDataSize(2, 3), 78);
    EXPECT_EQ(AutoDdsGetTsyBmapDataSize(0, 3), 0);
    EXPECT_EQ(AutoDdsGetTsyBmapDataSize(2, -1), 0);
    EXPECT_EQ(AutoDdsGetTsyBmapDataSize(70000, 70000), 0);
}

TEST(TsyBmap, BuildsABottomUpBitmapAndReadsItBack) {
    for (const bool alpha : {true, false}) {
        SCOPED_TRACE(alpha);
        const int bpp = alpha ? 4 : 3;
        const Bytes picture = picture3x2(bpp);
        const Bytes bitmap = built(picture, 3 * bpp, alpha);
        ASSERT_EQ(bitmap.size(), 78u);
        EXPECT_EQ(TessalyTest::hex(bitmap.data(), 54), kHeader3x2);
        // The bitmap's first row is the picture's last.
        const Bytes bottomRow = alpha ? Bytes{0x1C, 0x1D, 0x1E, 0x1F} : Bytes{0x19, 0x1A, 0x1B, 0xFF};
        // Without alpha the bitmap still has four bytes per pixel, the fourth filled with 0xFF.
        EXPECT_EQ(Bytes(bitmap.begin() + 54, bitmap.begin() + 58), bottomRow);

        int width = 0, height = 0;
        EXPECT_EQ(AutoDdsGetUncompressedDataSizeFromTsyBmap(bitmap.data(), 78, &width, &height, false), 78);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        Bytes back(picture.size());
        ASSERT_EQ(
            AutoDdsReadTsyBmap(bitmap.data(), 78, back.data(), 3 * bpp, static_cast<int>(back.size()), alpha, 3, 2), 0);
        EXPECT_EQ(back, picture);
    }
}

TEST(TsyBmap, ANegativeStrideWalksUpwardsFromTheTopRow) {
    const Bytes picture = picture3x2(4);  // memory holds the bottom row first
    Bytes bitmap(78);
    // The pointer stands on the top row, the second in memory, and the stride steps back to the
    // first. A bottom-up bitmap begins with the bottom row, so its pixels equal the memory as it
    // lies.
    ASSERT_EQ(AutoDdsBuildTsyBmap(picture.data() + 12, -12, 24, true, bitmap.data(), 78, 3, 2), 0);
    EXPECT_EQ(Bytes(bitmap.begin() + 54, bitmap.end()), picture);
    Bytes back(24);
    ASSERT_EQ(AutoDdsReadTsyBmap(bitmap.data(), 78, back.data() + 12, -12, 24, true, 3, 2), 0);
    EXPECT_EQ(back, picture);
    // A step of 13 and a row of 12 need 25 bytes, one more than the 24 given.
    EXPECT_EQ(AutoDdsReadTsyBmap(bitmap.data(), 78, back.data() + 12, -13, 24, true, 3, 2), 4);
}

TEST(TsyBmap, RefusesHeadersItCannotUse) {
    const Bytes good = built(picture3x2(4), 12, true);
    Bytes out(24, 0xCD);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        int read;
        int size;
    };
    // Each case changes one byte, the first its whole height field. Width 4 makes a consistent
    // size of 54 + 4 * 2 * 4 = 86, but the read wants width 3 and answers 3. Offset 0x37 is 55,
    // and 55 + 24 = 79 passes the 78 bytes.
    const Case cases[] = {
        {"a top-down height", 25, 0xFF, 2, -1},
        {"an info header of 39 bytes", 14, 39, 2, -1},
        {"24 bits per pixel", 28, 24, 3, -1},
        {"another width", 18, 4, 3, 86},
        {"a pixel offset past the data", 10, 0x37, 4, 79},
        {"a pixel offset of four gigabytes", 13, 0xFF, 4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bitmap = good;
        bitmap[c.at] = c.value;
        if (c.at == 25)
            bitmap[22] = bitmap[23] = bitmap[24] = 0xFF;  // -1 rows
        EXPECT_EQ(AutoDdsReadTsyBmap(bitmap.data(), 78, out.data(), 12, 24, true, 3, 2), c.read);
        EXPECT_EQ(AutoDdsGetUncompressedDataSizeFromTsyBmap(bitmap.data(), 78, nullptr, nullptr, false), c.size);
    }
    EXPECT_EQ(AutoDdsReadTsyBmap(good.data(), 57, out.data(), 12, 24, true, 3, 2), 2);
    EXPECT_EQ(AutoDdsReadTsyBmap(good.data(), 77, out.data(), 12, 24, true, 3, 2), 4);
    EXPECT_EQ(AutoDdsReadTsyBmap(nullptr, 78, out.data(), 12, 24, true, 3, 2), 1);
    EXPECT_EQ(AutoDdsReadTsyBmap(good.data(), 78, out.data(), 12, 24, true, 0, 2), 1);
    EXPECT_EQ(out, Bytes(24, 0xCD));
}

TEST(TsyBmap, HeaderSizesWhoseProductsPassSixtyFourBitsAreRefused) {
    EXPECT_EQ(AutoDdsGetTsyBmapDataSize(INT32_MAX, INT32_MAX), 0);
    Bytes bitmap = built(picture3x2(4), 12, true);
    for (size_t at : {18u, 22u}) {  // width and height 0x7FFFFFFF
        // Four times (2^31 - 1) squared is 2^64 - 2^34 + 4, more than a signed 64-bit number
        // holds; wrapped, it would be negative and pass a plain comparison with 78.
        bitmap[at] = bitmap[at + 1] = bitmap[at + 2] = 0xFF;
        bitmap[at + 3] = 0x7F;
    }
    EXPECT_EQ(AutoDdsGetUncompressedDataSizeFromTsyBmap(bitmap.data(), 78, nullptr, nullptr, false), -1);
    Bytes out(24, 0xCD);
    // The size asked for equals the header's, so the mismatch answer 3 does not come first.
    EXPECT_EQ(AutoDdsReadTsyBmap(bitmap.data(), 78, out.data(), 1, 24, true, INT32_MAX, INT32_MAX), 4);
    EXPECT_EQ(out, Bytes(24, 0xCD));
}

TEST(TsyBmap, ReadsNothingIntoAnOutputThatCannotHoldTheRows) {
    const Bytes bitmap = built(picture3x2(4), 12, true);
    // Sized exactly, so that ASan sees any write past them.
    Bytes small(23, 0xCD);
    EXPECT_EQ(AutoDdsReadTsyBmap(bitmap.data(), 78, small.data(), 12, 23, true, 3, 2), 4);
    Bytes wide(24, 0xCD);
    EXPECT_EQ(AutoDdsReadTsyBmap(bitmap.data(), 78, wide.data(), 16, 24, true, 3, 2), 4);  // a stride past the end
    EXPECT_EQ(small, Bytes(23, 0xCD));
    EXPECT_EQ(wide, Bytes(24, 0xCD));
    Bytes rgb(17);
    EXPECT_EQ(AutoDdsReadTsyBmap(bitmap.data(), 78, rgb.data(), 9, 17, false, 3, 2), 4);
    rgb.resize(18);
    EXPECT_EQ(AutoDdsReadTsyBmap(bitmap.data(), 78, rgb.data(), 9, 18, false, 3, 2), 0);
}

TEST(TsyBmap, BuildRefusesSmallOutputsAndPicturesShorterThanTheirRows) {
    const Bytes picture = picture3x2(4);
    Bytes out(77, 0xCD);
    EXPECT_EQ(AutoDdsBuildTsyBmap(picture.data(), 12, 24, true, out.data(), 77, 3, 2), 2);
    // Both buffers are too short here, and the 1 shows that the picture is checked before the
    // output.
    EXPECT_EQ(AutoDdsBuildTsyBmap(picture.data(), 12, 23, true, out.data(), 77, 3, 2), 1);
    EXPECT_EQ(AutoDdsBuildTsyBmap(picture.data(), 12, 24, true, out.data(), 77, 3, 0), 1);
    EXPECT_EQ(AutoDdsBuildTsyBmap(nullptr, 12, 24, true, out.data(), 77, 3, 2), 1);
    EXPECT_EQ(out, Bytes(77, 0xCD));
}

}  // namespace
