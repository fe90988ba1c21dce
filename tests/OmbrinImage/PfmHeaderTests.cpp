#include "DeviceManager/Ombrin/image/PfmHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

PfmHeaderInfo parse(const std::vector<std::uint8_t>& bytes) {
    return parsePfmHeader(bytes.data(), bytes.size());
}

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
    EXPECT_EQ(makePfmHeader(4, 3, 3).size(), 12u);
    EXPECT_EQ(makePfmHeader(1920, 1080, 1), std::string("Pf\n1920 1080\n-1.0\n"));
    EXPECT_EQ(makePfmHeader(4, 3, 2), std::string());
    EXPECT_EQ(makePfmHeader(4, 3, 0), std::string());
}

TEST(PfmHeader, FindsSamplesAndTheXmlBehindThem) {
    // A warp file as the projector side writes it: header, 4 x 3 RGB floats, then XML.
    std::vector<std::uint8_t> file = bytesOf("PF\n4 3\n-1.0\n");
    file.resize(file.size() + 144, 0x3F);
    const std::string xml = "<warp version=\"1\"/>\n";
    ASSERT_EQ(xml.size(), 20u);
    file.insert(file.end(), xml.begin(), xml.end());

    const PfmHeaderInfo info = parse(file);
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.scale, 1.0);
    EXPECT_EQ(info.dataOffset, 12u);
    EXPECT_EQ(info.dataEnd, 156u);
    EXPECT_EQ(info.channels, 3);
    EXPECT_TRUE(info.littleEndian);
}

TEST(PfmHeader, ReadsOneChannelAndAPositiveScale) {
    std::vector<std::uint8_t> file = bytesOf("Pf\n2 2\n2.5\n");
    file.resize(file.size() + 16);
    const PfmHeaderInfo info = parse(file);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.scale, 2.5);
    EXPECT_FALSE(info.littleEndian);
    EXPECT_EQ(info.dataOffset, 11u);
    EXPECT_EQ(info.dataEnd, 27u);
}

TEST(PfmHeader, RefusesShortAndMalformedHeaders) {
    std::vector<std::uint8_t> short143 = bytesOf("PF\n4 3\n-1.0\n");
    short143.resize(short143.size() + 143);
    std::vector<std::uint8_t> crlf = bytesOf("PF\r\n4 3\r\n-1.0\r\n");
    crlf.resize(crlf.size() + 200);
    std::vector<std::uint8_t> withSpaces = bytesOf("PF\n 4 3\n-1.0\n");
    withSpaces.resize(withSpaces.size() + 200);

    const std::vector<std::vector<std::uint8_t>> cases = {
        short143,
        crlf,
        withSpaces,
        bytesOf("PF\n1 1\n-1"),                      // 9 bytes
        bytesOf("P3\n4 3\n-1.0\n0000000000000000"),  // second byte a digit
        bytesOf("P6\n4 3\n255\n00000000000000000"),  // another format of the family
        bytesOf("XF\n4 3\n-1.0\n000000000000000"),
        bytesOf("PF\n4 3\n-1.0"),  // the scale runs to the end
        bytesOf("PF\n4 3"),
        bytesOf("PF\n44444444444"),  // the width runs to the end
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        expectRefused(parse(cases[i]));
    }
    expectRefused(parsePfmHeader(nullptr, 0));
}

TEST(PfmHeader, RefusesSizesThatDoNotFit) {
    std::vector<std::uint8_t> wide = bytesOf("PF\n2147483648 1\n-1.0\n");
    wide.resize(wide.size() + 64);
    expectRefused(parse(wide));

    // Dimensions that fit but whose sample bytes would wrap a 64-bit count.
    std::vector<std::uint8_t> huge = bytesOf("PF\n2147483647 2147483647\n-1.0\n");
    huge.resize(huge.size() + 64);
    expectRefused(parse(huge));

    std::vector<std::uint8_t> digits = bytesOf("PF\n99999999999999999999999 1\n-1.0\n");
    digits.resize(digits.size() + 64);
    expectRefused(parse(digits));
}

}  // namespace
