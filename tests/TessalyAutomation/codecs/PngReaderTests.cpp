/*
 * Runs the exported PNG decoder on files built in memory. putBE32 and chunk write single chunks,
 * pngOf joins them into a complete PNG, and decode passes it on with the size of the output
 * buffer. The tests compare decoded rows with the samples put in, then damage a good file or give
 * a header that disagrees with the caller's width, height, alpha or buffer. The results are 0 for
 * success, 1 for bad arguments, 4 for an unreadable file and 5 for a header or buffer that does
 * not fit.
 */
#include "automation/exports/AutomationExports.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// PNG stores its integers highest byte first, so the shifts run 24, 16, 8, 0.
void putBE32(Bytes& to, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        to.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the body alone, while the CRC covers type and body but not the length; start
// marks the type for that reason.
void chunk(Bytes& file, const char* type, const Bytes& body) {
    putBE32(file, static_cast<uint32_t>(body.size()));
    const size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), body.begin(), body.end());
    putBE32(file, static_cast<uint32_t>(crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
}

// A PNG put together chunk by chunk, as an encoder writes one: each row behind its filter byte 0.
struct Png {
    Bytes file;
    size_t idatData = 0;  // where the compressed rows begin
};

// samples holds rows of rowBytes each, without filter bytes. A rowBytes of 0 gives a file whose
// IDAT unpacks to nothing, and the loop condition tests it first so that it is never a divisor.
Png pngOf(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, const Bytes& samples, size_t rowBytes) {
    Png png;
    png.file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    putBE32(ihdr, width);
    putBE32(ihdr, height);
    // The three zeros are the compression, filter and interlace methods, which complete the 13
    // bytes of an IHDR.
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, 0});
    chunk(png.file, "IHDR", ihdr);
    Bytes raw;
    for (size_t r = 0; rowBytes && r < samples.size() / rowBytes; ++r) {
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + static_cast<long>(r * rowBytes),
                   samples.begin() + static_cast<long>((r + 1) * rowBytes));
    }
    // compressBound gives the worst case. compress2 replaces packedSize with the bytes it used,
    // and the vector is then cut to them.
    Bytes packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packedSize = packed.size();
    EXPECT_EQ(compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    packed.resize(packedSize);
    // Taken before the chunk is appended, whose length and type put 8 bytes in front of the rows.
    png.idatData = png.file.size() + 8;
    chunk(png.file, "IDAT", packed);
    chunk(png.file, "IEND", {});
    return png;
}

// Counts up from 0x20 and wraps to 0 at index 224. Neighbouring bytes differ, so a shifted row or
// a swapped channel shows.
Bytes samplesOf(size_t count) {
    Bytes s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<uint8_t>(0x20 + i);
    return s;
}

int decode(const Bytes& file, Bytes& out, bool alpha, int width, int height) {
    return AutoPngUncompress(file.data(), static_cast<int>(file.size()), out.data(), static_cast<int>(out.size()),
                             alpha, width, height);
}

TEST(PngReader, DecodesEightBitRgbaIntoTheCallersRows) {
    const Bytes samples = samplesOf(3 * 2 * 4);
    Bytes out(24);
    // Rows of 12 bytes need no padding, so the output equals the samples, red first as in the
    // file.
    ASSERT_EQ(decode(pngOf(3, 2, 8, 6, samples, 12).file, out, true, 3, 2), 0);
    EXPECT_EQ(out, samples);
}

TEST(PngReader, DecodesEightBitRgbIntoRowsPaddedToFourBytes) {
    const Bytes samples = samplesOf(3 * 2 * 3);
    // A row of 3 x 3 = 9 bytes is padded to 12, so the second row starts at byte 12 and two rows
    // take 24.
    Bytes out(24, 0xCD);
    ASSERT_EQ(decode(pngOf(3, 2, 8, 2, samples, 9).file, out, false, 3, 2), 0);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 9), Bytes(samples.begin(), samples.begin() + 9));
    EXPECT_EQ(Bytes(out.begin() + 9, out.begin() + 12), Bytes(3, 0xCD));  // the padding is the caller's
    EXPECT_EQ(Bytes(out.begin() + 12, out.begin() + 21), Bytes(samples.begin() + 9, samples.end()));
}

TEST(PngReader, CorruptAndTruncatedFilesAreRefusedWithTheProcessAlive) {
    const Png good = pngOf(8, 8, 8, 6, samplesOf(8 * 8 * 4), 32);
    // Cuts the file ten bytes into the compressed rows, so the length stated for the IDAT runs
    // past the end.
    Bytes truncated(good.file.begin(), good.file.begin() + static_cast<long>(good.idatData + 10));
    Bytes badCrc = good.file;
    badCrc[good.idatData + 2] ^= 0x55;  // the chunk's CRC no longer holds
    // Inflate cannot read these rows, while the chunk's CRC is made to match them.
    Png corrupt = good;
    // Bytes 0 and 1 are the zlib header and stay valid. The low three bits of 0xFF announce a
    // final deflate block of type 3, which is reserved, so inflate fails at its first block.
    for (size_t i = 2; i < 8; ++i)
        corrupt.file[corrupt.idatData + i] = 0xFF;
    const size_t idatLength = (static_cast<size_t>(corrupt.file[corrupt.idatData - 8]) << 24) |
                              (corrupt.file[corrupt.idatData - 7] << 16) | (corrupt.file[corrupt.idatData - 6] << 8) |
                              corrupt.file[corrupt.idatData - 5];
    // The CRC starts at the chunk type, 4 bytes before the data, and so takes in 4 bytes more than
    // the stated length.
    const uint32_t crc =
        static_cast<uint32_t>(crc32(0, corrupt.file.data() + corrupt.idatData - 4, static_cast<uInt>(idatLength + 4)));
    for (int i = 0; i < 4; ++i)
        corrupt.file[corrupt.idatData + idatLength + static_cast<size_t>(i)] =
            static_cast<uint8_t>(crc >> (24 - 8 * i));
    Bytes notPng = good.file;
    notPng[1] = 'Q';
    const Bytes onlySignature(good.file.begin(), good.file.begin() + 8);

    // Holds a reference to each file, so the files must be named objects that outlive the table.
    struct Case {
        const char* what;
        const Bytes& file;
    };
    const Case cases[] = {{"truncated in its rows", truncated},
                          {"a bad CRC", badCrc},
                          {"a corrupt IDAT", corrupt.file},
                          {"another signature", notPng},
                          {"the signature alone", onlySignature}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(8 * 8 * 4);  // sized exactly: ASan sees any write past it
        EXPECT_EQ(decode(c.file, out, true, 8, 8), 4);
    }
}

TEST(PngReader, RefusesAHeaderThatDoesNotFitTheCallersRowsBeforeAnyRow) {
    struct Case {
        const char* what;
        uint32_t width, height;
        uint8_t depth, colourType;
        bool alpha;
        size_t rowBytes;
    };
    // Each case departs from the caller's 64 x 64 rows in size, depth or channels. The 20000 x
    // 20000 file carries no rows at all, so its code 5 comes from the header.
    const Case cases[] = {
        {"20000 x 20000", 20000, 20000, 8, 6, true, 0},     {"wider", 65, 64, 8, 6, true, 65 * 4},
        {"16 bits", 64, 64, 16, 6, true, 64 * 8},           {"grey", 64, 64, 8, 0, true, 64},
        {"RGBA for RGB rows", 64, 64, 8, 6, false, 64 * 4}, {"RGB for RGBA rows", 64, 64, 8, 2, true, 64 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes samples = samplesOf(c.rowBytes * (c.width == 20000 ? 0 : c.height));
        const Png png = pngOf(c.width, c.height, c.depth, c.colourType, samples, c.rowBytes);
        // Exactly the 64 x 64 x 4 bytes an RGBA caller needs, prefilled so that even one written
        // row would show.
        Bytes out(64 * 64 * 4, 0xCD);
        EXPECT_EQ(decode(png.file, out, c.alpha, 64, 64), 5);
        EXPECT_EQ(out, Bytes(out.size(), 0xCD));
    }
    // Now the header matches, and the buffer lacks one of its 16384 bytes. The code is the same 5,
    // again with nothing written.
    const Png fits = pngOf(64, 64, 8, 6, samplesOf(64 * 64 * 4), 256);
    Bytes small(64 * 64 * 4 - 1, 0xCD);
    EXPECT_EQ(decode(fits.file, small, true, 64, 64), 5);
    EXPECT_EQ(small, Bytes(small.size(), 0xCD));
}

// Apart from the bad argument, the calls describe a 2 x 2 RGBA picture and its 16 bytes. A
// negative height is refused just as a width of 0 is.
TEST(PngReader, RefusesBadArguments) {
    const Png png = pngOf(2, 2, 8, 6, samplesOf(16), 8);
    Bytes out(16);
    EXPECT_EQ(AutoPngUncompress(nullptr, 10, out.data(), 16, true, 2, 2), 1);
    EXPECT_EQ(AutoPngUncompress(png.file.data(), 0, out.data(), 16, true, 2, 2), 1);
    EXPECT_EQ(AutoPngUncompress(png.file.data(), static_cast<int>(png.file.size()), nullptr, 16, true, 2, 2), 1);
    EXPECT_EQ(AutoPngUncompress(png.file.data(), static_cast<int>(png.file.size()), out.data(), 16, true, 0, 2), 1);
    EXPECT_EQ(AutoPngUncompress(png.file.data(), static_cast<int>(png.file.size()), out.data(), 16, true, 2, -2), 1);
}

}  // namespace
