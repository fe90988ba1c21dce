/*
 * Checks the DDS texture codec through the exported Auto functions, whose sizes and return codes
 * are compared with fixed numbers, and through DdsTexture itself. The round trips start with
 * pictureOf, go through compressed, which asks for the size and fills a buffer of exactly that
 * many bytes, and come back through uncompressed. Pixels are blue, green, red and, with alpha, a
 * fourth byte. Buffers prefilled with 0xCD show whether a refused call wrote anything.
 */
#include "automation/codecs/DdsTexture.h"

#include "automation/exports/AutomationExports.h"
#include "TessalyTestSupport.h"
#include "Testing/CapturingDebugOutput.h"
#include <gtest/gtest.h>
#include <squish.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A picture of 4-byte (blue, green, red, alpha) or 3-byte pixels, each pixel from `colour`.
template <typename F>
Bytes pictureOf(int width, int height, int bpp, F colour) {
    // Widening the first factor makes the whole product size_t arithmetic. Rows follow one another
    // without padding, and with bpp 3 the fourth byte of each colour is dropped.
    Bytes p(static_cast<size_t>(width) * height * bpp);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<uint8_t, 4> c = colour(x, y);
            std::memcpy(p.data() + (static_cast<size_t>(y) * width + x) * bpp, c.data(), static_cast<size_t>(bpp));
        }
    return p;
}

// Reads four bytes, lowest first; at + 3 must lie inside the vector. The top byte is widened
// before its shift because 0x80 or more, shifted by 24 as an int, would reach the sign bit.
uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Compresses a picture with unpadded rows, so the stride is width times 3 or 4. The size query
// rounds its two arguments up in place; it therefore works on copies, and Compress receives the
// texture size as the test gave it. EXPECT is used because a fatal gtest assertion cannot stand in
// a function that returns a value.
Bytes compressed(const Bytes& picture, int width, int height, bool alpha, int textureWidth, int textureHeight,
                 bool dxt5, bool premultiplied = false, DdsTexture::Blocks blocks = DdsTexture::Blocks::Squish) {
    int w = textureWidth, h = textureHeight;
    const int size = DdsTexture::GetCompressedDataSize(&w, &h, dxt5 || blocks == DdsTexture::Blocks::YCoCg);
    Bytes out(static_cast<size_t>(size));
    const int stride = width * (alpha ? 4 : 3);
    EXPECT_EQ(DdsTexture::Compress(picture.data(), stride, static_cast<int>(picture.size()), width, height, alpha,
                                   out.data(), size, textureWidth, textureHeight, dxt5, premultiplied, blocks),
              0);
    return out;
}

// Decodes at the size the header announces: four bytes a pixel with alpha, otherwise three, in
// rows padded to a multiple of four.
Bytes uncompressed(const Bytes& texture, bool alpha, DdsTexture::Blocks blocks = DdsTexture::Blocks::Squish) {
    int w = 0, h = 0;
    const int size =
        DdsTexture::GetUncompressedDataSize(texture.data(), static_cast<int>(texture.size()), &w, &h, alpha);
    EXPECT_GT(size, 0);
    // A refused header gives a negative size, which as size_t would ask for a huge vector. Clamped
    // to 0, the failed check above is reported instead.
    Bytes out(static_cast<size_t>(std::max(size, 0)));
    EXPECT_EQ(DdsTexture::Uncompress(texture.data(), static_cast<int>(texture.size()), out.data(), size, alpha, blocks),
              0);
    return out;
}

// A 4 x 4 block takes 8 bytes in DXT1 and 16 in DXT5, behind a 128-byte header. So 5 x 3 becomes 8
// x 4, two blocks: 128 + 2 x 8 = 144, or 128 + 2 x 16 = 160. The rounded size is written back
// through the pointers.
TEST(DdsTexture, SizesRoundUpToBlocksAndRefuseWhatIntCannotHold) {
    int w = 5, h = 3;
    EXPECT_EQ(AutoDdsGetCompressedDataSize(&w, &h, false), 144);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    w = 5, h = 3;
    EXPECT_EQ(AutoDdsGetCompressedDataSize(&w, &h, true), 160);
    // 17500 x 17500 blocks of 8 bytes make 2,450,000,000, above the largest int of 2,147,483,647.
    // The refusal returns 0 and leaves the width as it was.
    w = 70000, h = 70000;
    EXPECT_EQ(AutoDdsGetCompressedDataSize(&w, &h, false), 0);
    EXPECT_EQ(w, 70000);
    // Rounding this width up to a multiple of four already leaves the range of int.
    w = INT32_MAX, h = 4;
    EXPECT_EQ(AutoDdsGetCompressedDataSize(&w, &h, false), 0);
    w = 0;
    EXPECT_EQ(AutoDdsGetCompressedDataSize(&w, &h, false), 0);
    EXPECT_EQ(AutoDdsGetCompressedDataSize(nullptr, &h, false), 0);

    // Magic, height and width are enough for the size query. It reports the header's own 5 x 3,
    // not the block-rounded 8 x 4, so the result is 5 x 3 x 4 = 60.
    Bytes header(128, 0);
    std::memcpy(header.data(), "DDS ", 4);
    header[12] = 3;  // height 3
    header[16] = 5;  // width 5
    int tw = -1, th = -1;
    EXPECT_EQ(AutoDdsGetUncompressedDataSize(header.data(), 128, &tw, &th, true), 60);
    EXPECT_EQ(tw, 5);
    EXPECT_EQ(th, 3);
    EXPECT_EQ(AutoDdsGetUncompressedDataSize(header.data(), 128, &tw, &th, false), 48);  // rows of 15 padded to 16
    header[12] = 0x70, header[13] = 0x11, header[14] = 0x01;                             // 70000 x 70000
    header[16] = 0x70, header[17] = 0x11, header[18] = 0x01;
    EXPECT_EQ(AutoDdsGetUncompressedDataSize(header.data(), 128, &tw, &th, true), -1);
    header[12] = 0, header[13] = 0, header[14] = 0;
    EXPECT_EQ(AutoDdsGetUncompressedDataSize(header.data(), 128, &tw, &th, true), -54);
    EXPECT_EQ(AutoDdsGetUncompressedDataSize(header.data(), 127, &tw, &th, true), -1);
    // After these refusals both sizes read 0, no longer the 5 x 3 stored by the first calls.
    EXPECT_EQ(tw, 0);
    EXPECT_EQ(th, 0);
}

// The texture asked for is 7 x 5, rounded up to 8 x 8: four DXT1 blocks. The 4 x 4 red picture
// fills the first block, and the other three are made from zero pixels.
TEST(DdsTexture, WritesTheHeaderAndPlacesASmallerPictureTopLeft) {
    const auto red = pictureOf(4, 4, 3, [](int, int) { return std::array<uint8_t, 4>{0, 0, 255, 0}; });
    const Bytes texture = compressed(red, 4, 4, false, 7, 5, false);
    ASSERT_EQ(texture.size(), 128u + 4 * 8);
    EXPECT_EQ(std::string(texture.begin(), texture.begin() + 4), "DDS ");
    // The fields are little-endian. 124 is the header's size without the magic, 12 and 16 hold
    // height before width, 20 holds the bytes of block data, and the pixel format starts at 76
    // with its own size of 32 and has its FourCC at 84.
    EXPECT_EQ(le32(texture, 4), 124u);
    EXPECT_EQ(le32(texture, 8), 0x81007u);
    EXPECT_EQ(le32(texture, 12), 8u);
    EXPECT_EQ(le32(texture, 16), 8u);
    EXPECT_EQ(le32(texture, 20), 32u);
    EXPECT_EQ(le32(texture, 76), 32u);
    EXPECT_EQ(le32(texture, 80), 4u);
    EXPECT_EQ(std::string(texture.begin() + 84, texture.begin() + 88), "DXT1");
    EXPECT_EQ(le32(texture, 108), 0x1000u);
    for (size_t at : {24u, 60u, 88u, 104u, 112u, 124u})
        EXPECT_EQ(le32(texture, at), 0u) << at;

    const Bytes picture = uncompressed(texture, true);
    ASSERT_EQ(picture.size(), 8u * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const uint8_t* p = picture.data() + (y * 8 + x) * 4;
            const bool inside = x < 4 && y < 4;
            EXPECT_EQ(p[2], inside ? 255 : 0);
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[3], inside ? 255 : 0);  // zero pixels are clear: DXT1's punch-through black
        }
}

// Height 2 is less than a block, so texture and decoded picture are both 4 x 4, 64 bytes. The
// given rows fill bytes 0 to 31.
TEST(DdsTexture, APictureTwoRowsHighLandsInItsBlocksAndComesBack) {
    const auto rows = pictureOf(4, 2, 4, [](int, int) { return std::array<uint8_t, 4>{255, 255, 255, 255}; });
    const Bytes picture = uncompressed(compressed(rows, 4, 2, true, 4, 2, true), true);
    ASSERT_EQ(picture.size(), 4u * 16);
    EXPECT_EQ(TessalyTest::hex(picture.data(), 4), "FF FF FF FF");
    EXPECT_EQ(TessalyTest::hex(picture.data() + 28, 4), "FF FF FF FF");  // row 1's last pixel
    EXPECT_EQ(TessalyTest::hex(picture.data() + 32, 4), "00 00 00 00");  // rows 2 and 3: the block's zeros
}

// Unlike the textures from Compress, this header keeps a height that is no multiple of four. The
// decoder must write just two of the block's four rows, as the 24 output bytes leave no space for
// the others.
TEST(DdsTexture, AHandWrittenTextureTwoRowsHighDecodesItsRows) {
    // Written out by hand as another tool writes it: 4 x 2 pixels, one DXT1 block of pure red.
    const std::string text = TessalyTest::bytes(
        "44 44 53 20 7C 00 00 00 07 10 08 00 02 00 00 00 04 00 00 00 08 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 20 00 00 00 04 00 00 00 44 58 54 31 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 10 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 F8 00 00 00 00 00 00");
    const Bytes texture(text.begin(), text.end());
    ASSERT_EQ(texture.size(), 136u);
    Bytes out(24, 0xCD);  // two rows of 12 bytes, exactly
    ASSERT_EQ(AutoDdsUncompress(texture.data(), 136, out.data(), 24, false), 0);
    // The block's first colour, 00 F8, is 0xF800 in little-endian order, full red in 5-6-5 bits.
    // Its zero indices give that colour to all the pixels, which reads 00 00 FF with blue first.
    for (int pixel = 0; pixel < 8; ++pixel)
        EXPECT_EQ(TessalyTest::hex(out.data() + 3 * pixel, 3), "00 00 FF") << pixel;
}

TEST(DdsTexture, Dxt5ComesBackPremultipliedAndKeepsOpaqueAndClearColours) {
    // Three solid blocks: white clear, blue opaque, white half covered.
    const auto picture = pictureOf(12, 4, 4, [](int x, int) {
        if (x < 4)
            return std::array<uint8_t, 4>{255, 255, 255, 0};
        if (x < 8)
            return std::array<uint8_t, 4>{255, 0, 0, 255};
        return std::array<uint8_t, 4>{255, 255, 255, 128};
    });
    // The blocks begin at x = 0, 4 and 8, so bytes 0, 16 and 32 sample one pixel of each. Half
    // covered white returns as 255 x 128 / 255 = 128, or 0x80. Under alpha 0 the white survives,
    // where a plain multiplication would give black.
    const Bytes back = uncompressed(compressed(picture, 12, 4, true, 12, 4, true), true);
    EXPECT_EQ(TessalyTest::hex(back.data(), 4), "FF FF FF 00");
    EXPECT_EQ(TessalyTest::hex(back.data() + 16, 4), "FF 00 00 FF");
    EXPECT_EQ(TessalyTest::hex(back.data() + 32, 4), "80 80 80 80");
}

TEST(DdsTexture, UnpremultiplyingClampsColoursAboveTheirAlpha) {
    // Colour 200 under alpha 100 is not a premultiplied colour: it saturates instead of wrapping
    // (510 would keep 254 in eight bits), and comes back as 255 x 100 / 255.
    const auto picture = pictureOf(4, 4, 4, [](int, int) { return std::array<uint8_t, 4>{200, 200, 200, 100}; });
    // The last true marks the input as premultiplied. Left at false, 200 would be stored as a
    // straight colour and come back near 200 x 100 / 255 = 78.
    const Bytes back = uncompressed(compressed(picture, 4, 4, true, 4, 4, true, true), true);
    EXPECT_EQ(TessalyTest::hex(back.data(), 4), "64 64 64 64");
}

TEST(DdsTexture, AnUnknownFourCcDecodesAsDxt1) {
    const auto picture = pictureOf(8, 8, 3, [](int x, int y) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 30), 99, 0};
    });
    Bytes texture = compressed(picture, 8, 8, false, 8, 8, false);
    const Bytes asDxt1 = uncompressed(texture, false);
    // Only the FourCC changes; the four blocks remain 32 bytes. Real DXT3 needs 16 bytes a block,
    // 64 in all, so equal output shows that the DXT1 path was taken.
    std::memcpy(texture.data() + 84, "DXT3", 4);
    EXPECT_EQ(uncompressed(texture, false), asDxt1);
}

// For Uncompress, 1 is an unusable argument, 2 a texture shorter than its header or without the
// magic, 4 an output that is too small and 5 missing block data. The good texture has 160 bytes
// and decodes to 256.
TEST(DdsTexture, RefusesBadArgumentsShortTexturesAndSmallOutputs) {
    const auto picture = pictureOf(8, 8, 4, [](int, int) { return std::array<uint8_t, 4>{1, 2, 3, 4}; });
    Bytes texture = compressed(picture, 8, 8, true, 8, 8, false);
    Bytes out(256, 0xCD);
    const int n = static_cast<int>(texture.size());
    EXPECT_EQ(AutoDdsUncompress(nullptr, n, out.data(), 256, true), 1);
    EXPECT_EQ(AutoDdsUncompress(texture.data(), 0, out.data(), 256, true), 1);
    EXPECT_EQ(AutoDdsUncompress(texture.data(), 127, out.data(), 256, true), 2);
    EXPECT_EQ(AutoDdsUncompress(texture.data(), n, out.data(), 0, true), 1);
    EXPECT_EQ(AutoDdsUncompress(texture.data(), n, out.data(), 255, true), 4);
    EXPECT_EQ(AutoDdsUncompress(texture.data(), n - 1, out.data(), 256, true), 5);
    Bytes wrongMagic = texture;
    wrongMagic[3] = 'X';
    EXPECT_EQ(AutoDdsUncompress(wrongMagic.data(), n, out.data(), 256, true), 2);
    Bytes lyingHeader = texture;
    // Byte 14 is the third byte of the height, so 8 becomes 8 + 0x100000 = 1,048,584. Output and
    // block data are then both too small, and the result 4 shows that the output is judged first.
    lyingHeader[14] = 0x10;  // a height of a million rows over the same four blocks
    EXPECT_EQ(AutoDdsUncompress(lyingHeader.data(), n, out.data(), 256, true), 4);
    // Covers all the refusals above, the one with code 5 included: the output is checked and the
    // blocks are counted before a pixel is written.
    EXPECT_EQ(out, Bytes(256, 0xCD));

    // One byte less than the 160 needed. Compress reports a short output as 2, where Uncompress
    // reports 4.
    Bytes small(128 + 4 * 8 - 1);
    EXPECT_EQ(AutoDdsCompress(picture.data(), 32, 256, 8, 8, true, small.data(), static_cast<int>(small.size()), 8, 8,
                              false, false),
              2);
    // Eight rows at a stride of 32 need 256 bytes, so a stated picture size of 255 is refused.
    EXPECT_EQ(AutoDdsCompress(picture.data(), 32, 255, 8, 8, true, texture.data(), n, 8, 8, false, false), 1);
    EXPECT_EQ(AutoDdsCompress(nullptr, 32, 256, 8, 8, true, texture.data(), n, 8, 8, false, false), 1);
    EXPECT_EQ(AutoDdsCompress(picture.data(), 0, 256, 8, 8, true, texture.data(), n, 8, 8, false, false), 1);
    EXPECT_EQ(AutoDdsCompress(picture.data(), 32, 256, 8, 8, true, texture.data(), n, 0, 8, false, false), 1);
}

// With n = 2^31 - 1, n x n x 4 is 2^64 - 2^34 + 4. In signed 64-bit arithmetic that wraps to -2^34
// + 4, a negative size that a plain "larger than" test lets through. Three-byte rows, padded to 3
// x 2^31 bytes, wrap below zero as well.
TEST(DdsTexture, HeaderSizesWhoseProductsPassSixtyFourBitsAreRefused) {
    Bytes header(136, 0);
    std::memcpy(header.data(), "DDS ", 4);
    for (size_t at : {12u, 16u}) {  // height and width 0x7FFFFFFF
        header[at] = header[at + 1] = header[at + 2] = 0xFF;
        header[at + 3] = 0x7F;
    }
    int w = 0, h = 0;
    for (const bool alpha : {true, false}) {
        SCOPED_TRACE(alpha);
        EXPECT_EQ(AutoDdsGetUncompressedDataSize(header.data(), 136, &w, &h, alpha), -1);
        Bytes out(64, 0xCD);
        EXPECT_EQ(AutoDdsUncompress(header.data(), 136, out.data(), 64, alpha), 4);
        EXPECT_EQ(out, Bytes(64, 0xCD));
    }
}

TEST(DdsTexture, APictureLargerThanItsTextureIsClipped) {
    const auto picture = pictureOf(8, 8, 3, [](int x, int) {
        return std::array<uint8_t, 4>{0, 0, static_cast<uint8_t>(x < 4 ? 255 : 0), 0};
    });
    // Only the top left 4 x 4 pixels, all red, have a place in the single block of 128 + 8 = 136
    // bytes.
    const Bytes texture = compressed(picture, 8, 8, false, 4, 4, false);  // sized exactly: ASan sees any spill
    ASSERT_EQ(texture.size(), 136u);
    EXPECT_EQ(TessalyTest::hex(uncompressed(texture, false).data(), 3), "00 00 FF");
}

TEST(DdsTexture, Dxt1MatchesTheBlockLibrarysOwnImageCompression) {
    const auto bgra = pictureOf(64, 64, 4, [](int x, int y) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4),
                                      static_cast<uint8_t>((x * y) & 0xFF), 255};
    });
    // The block library takes red first while the pictures here have blue first, so bytes 0 and 2
    // of each pixel change places.
    Bytes rgba(bgra.size());
    for (size_t i = 0; i < bgra.size(); i += 4) {
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        rgba[i + 3] = bgra[i + 3];
    }
    Bytes reference(static_cast<size_t>(squish::GetStorageRequirements(64, 64, squish::kDxt1)));
    squish::CompressImage(rgba.data(), 64, 64, reference.data(), squish::kDxt1);
    const Bytes texture = compressed(bgra, 64, 64, true, 64, 64, false);
    // The library writes bare blocks, so the 128-byte header is left out of the comparison.
    EXPECT_EQ(Bytes(texture.begin() + 128, texture.end()), reference);
}

TEST(DdsTexture, YCoCgTexturesAreDxt5AndComeBackClose) {
    const auto picture = pictureOf(16, 16, 3, [](int x, int y) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(100 + x), static_cast<uint8_t>(120 + y), 140, 0};
    });
    int w = 16, h = 16;
    // The size is asked for with 16-byte blocks although the compress call passes false for DXT5:
    // YCoCg blocks have that size either way.
    const int size = AutoDdsGetCompressedDataSize(&w, &h, true);
    Bytes texture(static_cast<size_t>(size));
    ASSERT_EQ(AutoYCoCgCompress(picture.data(), 48, 768, 16, 16, false, texture.data(), size, 16, 16, false, false), 0);
    EXPECT_EQ(std::string(texture.begin() + 84, texture.begin() + 88), "DXT5");
    Bytes back(768);
    ASSERT_EQ(AutoYCoCgUncompress(texture.data(), size, back.data(), 768, false), 0);
    for (size_t i = 0; i < back.size(); ++i)
        EXPECT_NEAR(back[i], picture[i], 6) << i;
}

TEST(DdsTexture, TheCallerCompressesWhenAPoolWorkerDoesNotStart) {
    const auto picture = pictureOf(192, 192, 4, [](int x, int y) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255};
    });  // 2304 blocks: the pool's work
    const Bytes pooled = compressed(picture, 192, 192, true, 192, 192, true);
    // Created after the reference run, whose worker lines would otherwise count against the check
    // for Compress lines below.
    PlatformTesting::CapturingDebugOutput debug;
    std::atomic<int> starts{0};
    const CO_Thread::ThreadStarter failing = [&starts](std::function<void()> procedure) {
        // fetch_add returns the value before the addition, so the sixth start throws, with five
        // threads already started.
        if (starts.fetch_add(1) == 5)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(procedure));
    };
    Bytes texture(pooled.size());
    ASSERT_EQ(DdsTexture::Compress(picture.data(), 768, static_cast<int>(picture.size()), 192, 192, true,
                                   texture.data(), static_cast<int>(texture.size()), 192, 192, true, false,
                                   DdsTexture::Blocks::Squish, failing),
              0);
    // No start follows the failing one and no worker is given blocks, so the equal bytes below are
    // the caller's own work.
    EXPECT_EQ(starts.load(), 6);
    EXPECT_FALSE(debug.containsPrefix("CO_ThreadTask    ->   Compress"));
    EXPECT_EQ(texture, pooled);
}

}  // namespace
