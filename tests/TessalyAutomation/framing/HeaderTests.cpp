/*
 * Pins down the wire header byte by byte: writing it, summing it, parsing it and peeking into raw
 * data. The tests share one layout: four magic bytes, version, domain, length, connection id, kind
 * and a one-byte checksum, with the numbers big-endian. The length takes two bytes in version 1
 * and four in version 2, so the headers are 17 and 19 bytes long.
 */
#include "automation/framing/AU_NetworkParser.h"

#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

using TessalyTest::bytes;
using TessalyTest::hex;

namespace {

std::string header(uint32_t id, int32_t domain, uint32_t length, uint8_t kind) {
    const std::vector<uint8_t> written = AU_NetworkParser().writeHeader(id, domain, length, kind);
    return std::string(written.begin(), written.end());
}

}  // namespace

TEST(AutomationHeader, WritesTheMagicVersionAndFieldsBigEndian) {
    struct Case {
        const char* name;
        uint32_t id;
        int32_t domain;
        uint32_t length;
        uint8_t kind;
        const char* expected;
    };
    // The last byte is the checksum. For 32,767 bytes it is (1 + 32767) mod 255 = 128, or 80 in
    // hex; for 32,768 bytes with id 1 it is (2 + 32768 + 1) mod 255 = 131, or 83.
    const Case cases[] = {
        {"domain 0, length 2, id 1, kind 0", 1, 0, 2, 0, "57 51 58 4A 01 00 00 00 00 00 02 00 00 00 01 00 04"},
        {"32,767 bytes: version 1", 0, 0, 32767, 0, "57 51 58 4A 01 00 00 00 00 7F FF 00 00 00 00 00 80"},
        {"32,768 bytes: version 2", 1, 0, 32768, 0, "57 51 58 4A 02 00 00 00 00 00 00 80 00 00 00 00 01 00 83"},
        {"UDP handshake", 1, 0, 4, 2, "57 51 58 4A 01 00 00 00 00 00 04 00 00 00 01 02 08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(header(c.id, c.domain, c.length, c.kind)), c.expected);
    }
    EXPECT_EQ(header(0, 0, 32767, 0).size(), 17u);
    EXPECT_EQ(header(0, 0, 32768, 0).size(), 19u);
}

TEST(AutomationHeader, ChecksumIsTheSumOfTheFieldsModulo255) {
    struct Case {
        uint8_t version;
        int32_t domain;
        uint32_t length;
        uint32_t id;
        uint8_t kind;
        int expected;
    };
    // In the last case the domain -1 counts as 2^32 - 1, so the wrapped sum is 40009 and leaves
    // 229. A 64-bit sum would leave 230, so the width of the addition is part of the format.
    const Case cases[] = {
        {1, 0, 6, 0, 0, 7}, {1, 5, 10, 65538, 1, 20}, {2, -1, 40000, 7, 1, 229},  // the sum wraps at 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(AU_NetworkParser::checksum(c.version, c.domain, c.length, c.id, c.kind), c.expected);
    }
}

TEST(AutomationHeader, ReadsAHeaderAndRefusesAWrongOne) {
    struct Case {
        const char* name;
        const char* behindMagic;
        bool valid;
    };
    // The input starts after the magic. Version 3 and both oversized lengths carry a matching
    // checksum, so they must be refused for the version or the length itself: version 1 ends at
    // 0x7FFF and version 2 below 2^31.
    const Case cases[] = {
        {"version 1", "01 00 00 00 05 00 0A 00 01 00 02 01 14", true},
        {"checksum one off", "01 00 00 00 05 00 0A 00 01 00 02 01 15", false},
        {"version 3", "03 00 00 00 05 00 0A 00 01 00 02 01 16", false},
        {"version 1 length 0x8000", "01 00 00 00 00 80 00 00 00 00 00 00 81", false},
        {"version 2", "02 FF FF FF FF 00 00 9C 40 00 00 00 07 01 E5", true},
        {"version 2 length 2^31", "02 00 00 00 00 80 00 00 00 00 00 00 00 00 82", false},
        {"too short", "01 00 00 00 05 00 0A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raw = bytes(c.behindMagic);
        UT_NetworkPacket packet;
        EXPECT_EQ(AU_NetworkParser().parseHeader(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), packet),
                  c.valid);
    }
    const std::string raw = bytes("02 FF FF FF FF 00 00 9C 40 00 00 00 07 01 E5");
    UT_NetworkPacket packet;
    ASSERT_TRUE(AU_NetworkParser().parseHeader(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), packet));
    EXPECT_EQ(packet.domain(), -1);
    EXPECT_EQ(packet.bodyLength(), 40000u);
    EXPECT_EQ(packet.connectionId(), 7u);
    EXPECT_EQ(packet.kind(), 1);
}

TEST(AutomationHeader, PeeksAtTheKindAndIdOfRawData) {
    const std::string datagram = bytes("57 51 58 4A 01 00 00 00 00 00 04 00 07 00 01 03 0F 00 00 00 00");
    const auto* data = reinterpret_cast<const uint8_t*>(datagram.data());
    // In a version-1 header the id fills bytes 11 to 14 and the kind is byte 15, counted from 0.
    EXPECT_EQ(AU_NetworkParser::peekFlag(data, datagram.size()), 3);
    EXPECT_EQ(AU_NetworkParser::peekConnectionId(data, datagram.size()), 0x00070001u);
    EXPECT_EQ(AU_NetworkParser::peekFlag(nullptr, 0), -1);
    EXPECT_EQ(AU_NetworkParser::peekFlag(data, 0), -1);
    // Fifteen bytes end just before the kind, and fourteen cut off the last byte of the id. Both
    // give 0, while peekFlag keeps -1 for no data at all.
    EXPECT_EQ(AU_NetworkParser::peekFlag(data, 15), 0);
    EXPECT_EQ(AU_NetworkParser::peekConnectionId(data, 14), 0u);
    EXPECT_EQ(AU_NetworkParser::peekConnectionId(nullptr, 0), 0u);
    AU_NetworkParser parser;
    const uint8_t* none = nullptr;
    // With no version byte to look at, the size is that of version 1.
    EXPECT_EQ(parser.headerSize(none, 0), 17u);
    uint8_t magic[4];
    ASSERT_TRUE(parser.magic(magic));
    EXPECT_EQ(std::string(magic, magic + 4), "WQXJ");
    EXPECT_FALSE(parser.magic(nullptr));
}
