/*
 * Checks that version texts are split at the dots into three unsigned parts, ordered by number and
 * printed back in full. Missing parts count as 0, a fourth part is ignored, and a leading word
 * such as Rev is dropped.
 */
#include "Common/Version.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using Halvane::Version;

struct VersionCase {
    const char* text;
    std::uint64_t major, minor, patch;
};

TEST(Version, ParsesDottedTexts) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Letters after the digits are ignored, and a part of letters alone reads as 0. The -1 wraps
    // to the largest 64-bit value when it is stored unsigned.
    const VersionCase cases[] = {
        {"", 0, 0, 0},          {"2", 2, 0, 0},        {"2.", 2, 0, 0},        {"2.10", 2, 10, 0},
        {"2.10.0.4", 2, 10, 0}, {"Rev2.10", 2, 10, 0}, {"Rev2.10b", 2, 10, 0}, {"2.9", 2, 9, 0},
        {" 2.3", 2, 3, 0},      {"2.x", 2, 0, 0},      {"2.-1", 2, max, 0},    {"1.2.3", 1, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Version v(c.text);
        EXPECT_EQ(v.major(), c.major);
        EXPECT_EQ(v.minor(), c.minor);
        EXPECT_EQ(v.patch(), c.patch);
    }
}

TEST(Version, RejectsPartsThatAreNoNumbers) {
    for (const char* text : {".", "2..1", "2.10."}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Version{text}, std::invalid_argument);
    }
    // The parts are stored in 64 bits, yet a number beyond the 32-bit int range is refused.
    EXPECT_THROW(Version{"99999999999"}, std::out_of_range);
}

TEST(Version, OrdersNumericallyPartByPart) {
    EXPECT_TRUE(Version("2.9") < Version("2.10"));
    EXPECT_FALSE(Version("2.10") < Version("2.9"));
    // Neither is less than the other, so 2.10 and 2.10.0 rank as equal.
    EXPECT_FALSE(Version("2.10") < Version("2.10.0"));
    EXPECT_FALSE(Version("2.10.0") < Version("2.10"));
    EXPECT_TRUE(Version("1.99.99") < Version("2.0"));
    EXPECT_TRUE(Version("2.0") < Version("2.0.1"));
    EXPECT_TRUE(Version("2.10") < Version("2.-1"));  // the widened -1 orders after everything
}

TEST(Version, PrintsThreeParts) {
    EXPECT_EQ(Version("2.10").toString(), "2.10.0");
    EXPECT_EQ(Version("Rev2.10.3").toString(), "2.10.3");
    EXPECT_EQ(Version(2, 11, 0).toString(), "2.11.0");
}
