/*
 * Checks that makePfmHeader writes the three text lines of a PFM file and that parsePfmHeader
 * reads them back, finds where the samples begin and end, and refuses what it cannot use. The
 * reading cases build a file from header, sample bytes and trailer and compare each field of the
 * result. The refusing cases pad a bad header with zero bytes and expect the all-zero result.
 */
#include "DeviceManager/Ombrin/image/PfmHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

/// `text`, then `count` bytes of `fill`.
std::vector<std::uint8_t> padded(const std::string& text, std::size_t count, std::uint8_t fill = 0) {
    std::vector<std::uint8_t> bytes = bytesOf(text);
    bytes.resize(bytes.size() + count, fill);
    return bytes;
}

PfmHeaderInfo parse(const std::vector<std::uint8_t>& bytes) {
    return parsePfmHeader(bytes.data(), bytes.size());
}

// A refusal shows as each field being zero, so a header that fails late must not leave an already
// parsed width or offset behind.
void expectRefused(const PfmHeaderInfo& info) {
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 0);
    EXPECT_EQ(info.scale, 0.0);
    EXPECT_EQ(info.dataOffset, 0u);
    EXPECT_EQ(info.dataEnd, 0u);
    EXPECT_EQ(info.channels, 0);
    EXPECT_FALSE(info.littleEndian);
}

TEST(PfmHeader, MakesTheThreeLines) {
    EXPECT_EQ(makePfmHeader(4, 3, 3), std::string("PF\n4 3\n-1.0\n"));
    // "PF\n" is 3 bytes, "4 3\n" 4 and "-1.0\n" 5, which makes 12, the dataOffset expected for the
    // same header further down.
    EXPECT_EQ(makePfmHeader(4, 3, 3).size(), 12u);
    EXPECT_EQ(makePfmHeader(1920, 1080, 1), std::string("Pf\n1920 1080\n-1.0\n"));
    // Only one channel (Pf) and three channels (PF) have a header; other counts give an empty
    // string.
    EXPECT_EQ(makePfmHeader(4, 3, 2), std::string());
    EXPECT_EQ(makePfmHeader(4, 3, 0), std::string());
}

// A header, then `samples` bytes of `fill`, then `trailer`.
struct ReadCase {
    const char* name;
    const char* header;
    std::size_t samples;
    std::uint8_t fill;
    const char* trailer;
    int width, height;
    // Holds the size of the scale without its sign. The sign says the byte order and goes to
    // littleEndian, so "-1.0" reads as 1.0 and true.
    double scale;
    std::size_t dataOffset, dataEnd;
    int channels;
    bool littleEndian;
};

TEST(PfmHeader, ReadsTheHeaderAndWhereTheSamplesEnd) {
    // Sample bytes are width x height x channels x 4. The first case gives 4 x 3 x 3 x 4 = 144, so
    // the data runs from 12 to 156 with the XML behind it; the second gives 16, from 11 to 27.
    const ReadCase cases[] = {
        // A warp file as the projector side writes it: header, 4 x 3 RGB floats, then XML.
        {"RGB with the XML behind it", "PF\n4 3\n-1.0\n", 144, 0x3F, "<warp version=\"1\"/>\n", 4, 3, 1.0, 12, 156, 3,
         true},
        {"one channel and a positive scale", "Pf\n2 2\n2.5\n", 16, 0, "", 2, 2, 2.5, 11, 27, 1, false},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> file = padded(c.header, c.samples, c.fill);
        const std::string trailer = c.trailer;
        file.insert(file.end(), trailer.begin(), trailer.end());

        const PfmHeaderInfo info = parse(file);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.scale, c.scale);
        EXPECT_EQ(info.dataOffset, c.dataOffset);
        EXPECT_EQ(info.dataEnd, c.dataEnd);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.littleEndian, c.littleEndian);
    }
}

// A header followed by `padding` zero bytes.
struct RefusalCase {
    const char* name;
    const char* header;
    std::size_t padding;
};

TEST(PfmHeader, RefusesShortMalformedAndOversizedHeaders) {
    // The first case lacks one of its 144 bytes. The line-end and leading-space cases get 200,
    // more than they need, so their size cannot be the reason for the refusal. In the wrapping
    // case 2147483647 squared times 12 exceeds 2^64, and a wrapped product could pass for a small
    // one.
    const RefusalCase cases[] = {
        {"one sample byte short", "PF\n4 3\n-1.0\n", 143},
        {"CR LF line ends", "PF\r\n4 3\r\n-1.0\r\n", 200},
        {"a space before the width", "PF\n 4 3\n-1.0\n", 200},
        {"9 bytes", "PF\n1 1\n-1", 0},
        {"second byte a digit", "P3\n4 3\n-1.0\n0000000000000000", 0},
        {"another format of the family", "P6\n4 3\n255\n00000000000000000", 0},
        {"another first byte", "XF\n4 3\n-1.0\n000000000000000", 0},
        {"the scale runs to the end", "PF\n4 3\n-1.0", 0},
        {"no scale line", "PF\n4 3", 0},
        {"the width runs to the end", "PF\n44444444444", 0},
        // Sizes that do not fit.
        {"a width beyond 32 bits", "PF\n2147483648 1\n-1.0\n", 64},
        // Dimensions that fit but whose sample bytes would wrap a 64-bit count.
        {"sample bytes that wrap", "PF\n2147483647 2147483647\n-1.0\n", 64},
        {"a width of 23 digits", "PF\n99999999999999999999999 1\n-1.0\n", 64},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(parse(padded(c.header, c.padding)));
    }
    // A null pointer with length 0 must be refused without reading through it.
    expectRefused(parsePfmHeader(nullptr, 0));
}

}  // namespace
