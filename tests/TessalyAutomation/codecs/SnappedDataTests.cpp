/*
 * Tests the exported functions that pack bytes into a compressed stream behind a ten-byte header
 * and unpack them again. The size query gives a buffer large enough for the worst case, Snap fills
 * it and reports the bytes used, Analyze reads the header values and the unpacked length, and
 * Unsnap restores the data. A result code belongs to its function: 2 is a small output for Snap, a
 * wrong magic for Analyze and an unreadable length for Unsnap.
 */
#include "automation/exports/AutomationExports.h"

#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Packs into a worst-case buffer and cuts it to the bytes written. data must not be empty, since
// Snap refuses a length of 0.
Bytes snapped(const Bytes& data, uint8_t format, int32_t first, int32_t second) {
    Bytes out(static_cast<size_t>(AutoSnpGetSnappedDataSize(static_cast<int>(data.size()))));
    int32_t written = 0;
    EXPECT_EQ(AutoSnpSnap(data.data(), static_cast<int>(data.size()), format, first, second, out.data(),
                          static_cast<int>(out.size()), &written),
              0);
    out.resize(static_cast<size_t>(written));
    return out;
}

// The bound is 32 + n + n / 6 for the stream plus 10 for the header, so 600 bytes give 742. A
// negative size, or one whose bound passes the range of int, gives 0.
TEST(SnappedData, SizesAreTheStreamsLargestAndTheHeader) {
    EXPECT_EQ(AutoSnpGetSnappedDataSize(0), 42);
    EXPECT_EQ(AutoSnpGetSnappedDataSize(600), 32 + 600 + 100 + 10);
    EXPECT_EQ(AutoSnpGetSnappedDataSize(-1), 0);
    EXPECT_EQ(AutoSnpGetSnappedDataSize(INT32_MAX), 0);
}

// Bytes 0 to 3 are the magic, 4 is the version, 5 the format, and 6 and 8 start the two 16-bit
// values. The stream follows at 10 and opens with the unpacked length.
TEST(SnappedData, StoresTheCallersHeaderAndReadsItBack) {
    const Bytes data{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c'};
    const Bytes packed = snapped(data, 200, 70000, 0x1234);
    // 200 loses its top bit (72), 70000 keeps its low 16 bits (0x1170); big-endian.
    EXPECT_EQ(TessalyTest::hex(packed.data(), 10), "73 66 72 6D 01 48 11 70 12 34");
    uint8_t format = 0;
    int32_t first = 0, second = 0, length = 0;
    ASSERT_EQ(
        AutoSnpAnalyzeSnappedData(packed.data(), static_cast<int>(packed.size()), &format, &first, &second, &length),
        0);
    EXPECT_EQ(format, 72);
    EXPECT_EQ(first, 0x1170);
    EXPECT_EQ(second, 0x1234);
    EXPECT_EQ(length, 9);
    Bytes out(9);
    ASSERT_EQ(AutoSnpUnsnap(packed.data(), static_cast<int>(packed.size()), out.data(), 9), 0);
    EXPECT_EQ(out, data);
}

TEST(SnappedData, RefusesBadArgumentsHeadersAndLengths) {
    const Bytes data(100, 'x');
    Bytes out(200);
    int32_t written = -1;
    EXPECT_EQ(AutoSnpSnap(data.data(), 0, 1, 0, 0, out.data(), 200, &written), 1);
    EXPECT_EQ(AutoSnpSnap(data.data(), 100, 1, 0, 0, out.data(), 200, nullptr), 1);
    // Snap demands the worst-case size even though 100 equal bytes pack into far less.
    EXPECT_EQ(AutoSnpSnap(data.data(), 100, 1, 0, 0, out.data(), AutoSnpGetSnappedDataSize(100) - 1, &written), 2);
    EXPECT_EQ(written, -1);

    const Bytes packed = snapped(data, 5, 1, 2);
    const int n = static_cast<int>(packed.size());
    uint8_t format = 0;
    int32_t first = 0, second = 0, length = 0;
    // Ten bytes are a header with no stream behind it, which counts as a bad argument.
    EXPECT_EQ(AutoSnpAnalyzeSnappedData(packed.data(), 10, &format, &first, &second, &length), 1);
    EXPECT_EQ(AutoSnpAnalyzeSnappedData(packed.data(), n, &format, nullptr, &second, &length), 1);
    Bytes noMagic = packed;
    noMagic[0] = 'S';
    EXPECT_EQ(AutoSnpAnalyzeSnappedData(noMagic.data(), n, &format, &first, &second, &length), 2);
    Bytes version = packed;
    version[4] = 2;
    EXPECT_EQ(AutoSnpAnalyzeSnappedData(version.data(), n, &format, &first, &second, &length), 3);
    // A length varint that never ends: the header values are stored all the same.
    Bytes endless = packed;
    endless.resize(15);
    // Each 0xFF has the continuation bit set, and a 32-bit varint has at most five bytes, so no
    // length can be read.
    std::memset(endless.data() + 10, 0xFF, 5);
    EXPECT_EQ(AutoSnpAnalyzeSnappedData(endless.data(), 15, &format, &first, &second, &length), 4);
    EXPECT_EQ(format, 5);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(AutoSnpUnsnap(endless.data(), 15, out.data(), 200), 2);

    EXPECT_EQ(AutoSnpUnsnap(packed.data(), 10, out.data(), 200), 1);
    EXPECT_EQ(AutoSnpUnsnap(packed.data(), n, out.data(), 0), 1);
    // The announced length of 100 is compared with the output size before a byte is written.
    Bytes small(99, 0xCD);
    EXPECT_EQ(AutoSnpUnsnap(packed.data(), n, small.data(), 99), 3);
    EXPECT_EQ(small, Bytes(99, 0xCD));
    Bytes corrupt = packed;
    // The length can still be read and fits the output; only the end of the stream is missing.
    corrupt.resize(corrupt.size() - 1);
    EXPECT_EQ(AutoSnpUnsnap(corrupt.data(), n - 1, out.data(), 200), 4);
}

TEST(SnappedData, AStreamAnnouncingFourGigabytesIsRefusedUnallocated) {
    // FF FF FF FF 0F is the varint for 4294967295. Analyze cannot return that as an int32_t and
    // gives 4, while Unsnap finds it larger than the 16-byte output and gives 3.
    const std::string text = TessalyTest::bytes("73 66 72 6D 01 00 00 00 00 00 FF FF FF FF 0F 00");
    const Bytes lying(text.begin(), text.end());
    uint8_t format = 0;
    int32_t first = 0, second = 0, length = 0;
    EXPECT_EQ(AutoSnpAnalyzeSnappedData(lying.data(), 16, &format, &first, &second, &length), 4);
    Bytes out(16, 0xCD);
    EXPECT_EQ(AutoSnpUnsnap(lying.data(), 16, out.data(), 16), 3);
    EXPECT_EQ(out, Bytes(16, 0xCD));
}

TEST(SnappedData, UnsnapsAStreamBehindAnyFirstTenBytes) {
    const Bytes data(1000, 'q');
    Bytes packed = snapped(data, 1, 0, 0);
    // Overwrites magic, version and values. Analyze would refuse this header, but Unsnap does not
    // look at it.
    std::memset(packed.data(), '?', 10);
    Bytes out(1000);
    ASSERT_EQ(AutoSnpUnsnap(packed.data(), static_cast<int>(packed.size()), out.data(), 1000), 0);
    EXPECT_EQ(out, data);
}

TEST(SnappedData, SixtyFourMegabytesRoundTrip) {
    Bytes data(64u << 20);
    uint32_t state = 12345;
    // Of every seven 64-byte groups one is pseudo-random and six repeat 0 to 63, so hard and easy
    // stretches alternate and the whole still shrinks. The fixed seed gives the same data on each
    // run.
    for (size_t i = 0; i < data.size(); ++i) {
        state = state * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>((i / 64) % 7 == 0 ? state >> 24 : i & 0x3F);
    }
    const Bytes packed = snapped(data, 9, 1, 1);
    EXPECT_LT(packed.size(), data.size());
    Bytes out(data.size());
    ASSERT_EQ(AutoSnpUnsnap(packed.data(), static_cast<int>(packed.size()), out.data(), static_cast<int>(out.size())),
              0);
    EXPECT_TRUE(out == data);
}

}  // namespace
