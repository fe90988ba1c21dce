/*
 * Checks how text becomes an IPv4Address and back. IPv4Address::parse and parseByteGroups split at
 * delimiters, skip empty groups and keep the low eight bits of each number; parse also demands
 * exactly four groups. A wrong count gives an empty optional, whereas a group that is no number
 * throws.
 */
#include "Common/Network/IPv4Address.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using Halvane::IPv4Address;

TEST(IPv4Address, ParsesFourGroupsBetweenAnyOfTheDelimiters) {
    // Runs of delimiters and those at either end yield no groups, so "..10..0.0.1.." still has
    // four.
    const char* texts[] = {"10.0.0.1",      "10:0:0:1", "10-0-0-1",         "10 0 0 1",
                           "..10..0.0.1..", "10.0:0-1", " 10 - 0 .. 0 : 1 "};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto address = IPv4Address::parse(text);
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(*address, IPv4Address(10, 0, 0, 1));
        EXPECT_EQ(address->toString(), "10.0.0.1");
    }
}

TEST(IPv4Address, AnyOtherCountOfGroupsIsNoAddress) {
    for (const char* text : {"", "...", "10.0.1", "10.0.0.1.5", "10", "1.2.3.4.5.6"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(IPv4Address::parse(text).has_value());
    }
}

TEST(IPv4Address, GroupsKeepTheirLowEightBitsAndNonNumbersThrow) {
    // 300 is 256 + 44, so 44 remains. In the next text 256 becomes 0, and 0x7 reads as 0 because
    // decimal reading stops at the x.
    EXPECT_EQ(IPv4Address::parse("300:0:0:1"), IPv4Address(44, 0, 0, 1));
    // The hyphen is a delimiter, so no group has a minus sign; reading stops at a non-digit.
    EXPECT_EQ(IPv4Address::parse("256.-1.0x7.12abc"), IPv4Address(0, 1, 0, 12));
    // With the comma as sole delimiter the hyphen is a sign again, and the low eight bits of -1
    // are 255.
    EXPECT_EQ(Halvane::parseByteGroups("+5,-1", 10, ","), (std::vector<std::uint8_t>{5, 255}));
    try {
        IPv4Address::parse("a.0.0.1");
        // Without this line a parse that returned normally would pass unnoticed.
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoi argument");
    }
    try {
        IPv4Address::parse("99999999999.0.0.1");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoi argument out of range");
    }
}

TEST(IPv4Address, ByteGroupsInOtherBases) {
    EXPECT_EQ(Halvane::parseByteGroups("ff:0A:10", 16, ":"), (std::vector<std::uint8_t>{0xFF, 0x0A, 0x10}));
    // Delimiters alone give no groups, rather than groups of value zero.
    EXPECT_TRUE(Halvane::parseByteGroups("::", 16, ":").empty());
}

TEST(IPv4Address, TextFormAndSameness) {
    EXPECT_EQ(IPv4Address(0, 10, 255, 7).toString(), "0.10.255.7");
    EXPECT_EQ(IPv4Address(192, 168, 0, 5).toString(), "192.168.0.5");
    EXPECT_EQ(IPv4Address().toString(), "");
    // Three octets must differ from four even where the missing one would be 0.
    IPv4Address three;
    three.octets = {10, 0, 0};
    EXPECT_NE(three, IPv4Address(10, 0, 0, 0)) << "lengths differ";
    // The call through the base class must still reach the IPv4 text form.
    const Halvane::NetworkAddress& base = IPv4Address(1, 2, 3, 4);
    EXPECT_EQ(base.toString(), "1.2.3.4");
}
