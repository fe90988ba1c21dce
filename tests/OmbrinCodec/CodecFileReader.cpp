/*
 * Takes a warp file apart from both ends: offsets and name come from the front, section lengths
 * and the file checksum from the 64-byte trailer. The frame is checked first, then both sections,
 * because the parsing of rows and column words afterwards steps by those numbers. Mismatches are
 * recorded in the running test, and that shared state decides whether parsing goes on.
 */
#include "CodecFileReader.h"

#include <gtest/gtest.h>

namespace CodecTesting {
namespace {

// Low byte first; at() throws on an offset past the end.
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return u16(b, at) | (std::uint32_t(u16(b, at + 2)) << 16);
}

// The length counts the whole section, both marker words included. The checksum skips the opening
// word and itself, so it starts at the length field, 4 bytes in. An expectation that failed
// earlier in the same test also makes this answer false.
bool checkSection(const std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t length, std::uint16_t& checksum) {
    EXPECT_EQ(u16(b, at), 0x000E);
    EXPECT_EQ(u32(b, at + 4), length);
    EXPECT_EQ(u16(b, at + length - 2), 0x000F);
    checksum = u16(b, at + 2);
    EXPECT_EQ(checksum, referenceChecksum(b.data() + at + 4, length - 4));
    return !::testing::Test::HasNonfatalFailure();
}

}  // namespace

// Each byte enters bit-reversed (0x01 as 0x80) and the result is not reversed back; no bytes give
// 0xFFFF.
std::uint16_t referenceChecksum(const std::uint8_t* bytes, std::size_t length) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (bytes[i] & (1 << bit))
                reversed = static_cast<std::uint8_t>(reversed | (0x80 >> bit));
        crc ^= static_cast<std::uint16_t>(reversed << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

bool readWarpFile(const std::vector<std::uint8_t>& b, WarpFile& out) {
    // A 64-byte header plus a 64-byte trailer; the unchecked reads of b[at] below rely on this.
    if (b.size() < 128) {
        ADD_FAILURE() << "a warp file of " << b.size() << " bytes";
        return false;
    }
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "K7VW");
    EXPECT_EQ(std::string(b.end() - 4, b.end()), "K7VW");
    EXPECT_EQ(u32(b, 4), 0u);
    out.width = u32(b, 8);
    out.height = u32(b, 12);
    out.horizontalOffset = u32(b, 16);
    out.verticalOffset = u32(b, 20);
    for (std::size_t at = 24; at < 64; ++at)
        EXPECT_EQ(b[at], 0) << at;
    out.name.clear();
    for (std::size_t at = 64; at + 1 < out.horizontalOffset; at += 2)
        out.name.push_back(static_cast<char16_t>(u16(b, at)));
    if (!out.name.empty() && out.name.back() == 0)
        out.name.pop_back();  // the padding
    EXPECT_EQ(out.horizontalOffset % 4, 0u);
    // The subtraction is unsigned, so an offset below 64 wraps and fails too. The name "a" with
    // offset 68 leaves 68 - 64 - 2 = 2 bytes of padding.
    EXPECT_LT(out.horizontalOffset - 64 - 2 * out.name.size(), 4u);
    const std::size_t trailer = b.size() - 64;
    out.area = u32(b, trailer);
    out.latency = u32(b, trailer + 4);
    out.horizontalLength = u32(b, trailer + 48);
    out.verticalLength = u32(b, trailer + 52);
    EXPECT_EQ(out.verticalOffset + out.verticalLength, trailer);
    EXPECT_EQ(out.verticalOffset % 4, 0u);
    EXPECT_LT(out.verticalOffset - out.horizontalOffset - out.horizontalLength, 4u);
    out.fileChecksum = u16(b, trailer + 58);
    EXPECT_EQ(out.fileChecksum, referenceChecksum(b.data(), trailer + 58));
    if (::testing::Test::HasNonfatalFailure())
        return false;
    if (!checkSection(b, out.horizontalOffset, out.horizontalLength, out.horizontalChecksum) ||
        !checkSection(b, out.verticalOffset, out.verticalLength, out.verticalChecksum))
        return false;

    out.rows.clear();
    std::size_t at = out.horizontalOffset + 8;
    const std::size_t horizontalEnd = out.horizontalOffset + out.horizontalLength - 2;
    while (at < horizontalEnd) {
        EXPECT_EQ(u16(b, at), 0x0005);
        WarpRow row{u16(b, at + 2), u16(b, at + 4), u16(b, at + 6), u16(b, at + 8), {}};
        at += 10;
        for (;;) {
            const std::uint16_t header = u16(b, at);
            EXPECT_EQ(header & 0xF, 3);
            // Twelve bits of count allow at most 4095 codes, so a longer row goes on in further
            // blocks.
            const std::uint32_t n = header >> 4;
            at += 2;
            // The first code sits in the top two bits: 0x6C01 gives 1, 2, 3, 0, 0, 0, 0, 1.
            for (std::uint32_t i = 0; i < n; ++i)
                row.codes.push_back((u16(b, at + 2 * (i / 8)) >> (14 - 2 * (i % 8))) & 3);
            // A part-filled word still takes two bytes: 10 codes advance by 4.
            at += 2 * ((n + 7) / 8);
            if (at + 2 > b.size() || (u16(b, at) & 0xF) != 3)
                break;  // the next row or the section's end
        }
        out.rows.push_back(std::move(row));
        if (::testing::Test::HasNonfatalFailure())
            return false;
    }
    at = out.verticalOffset + 8;
    EXPECT_EQ(u16(b, at), 0x0006);
    const std::uint16_t columns = u16(b, at + 2);
    at += 4;
    out.columnTable.clear();
    for (std::size_t i = 0; i < 3u * columns; ++i, at += 2)
        out.columnTable.push_back(u16(b, at));
    out.rowLists.clear();
    for (; at < out.verticalOffset + out.verticalLength - 2; at += 2)
        out.rowLists.push_back(u16(b, at));
    return !::testing::Test::HasNonfatalFailure();
}

}  // namespace CodecTesting
