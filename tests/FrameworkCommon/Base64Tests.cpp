#include "Common/Base64.h"

#include <gtest/gtest.h>

using Common::base64Decode;
using Common::base64Encode;

TEST(Base64, EncodesGroupsAndPadsTheLastOne) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"abcd", "YWJjZA=="},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
        {"\xfb\xff", "+/8="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes);
    }
}

TEST(Base64, DecodingStopsAtPaddingOrAForeignCharacter) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"YWJj\nZGVm", "abc"},  // a line break ends the text
        {"YWI=ZGVm", "ab"},     // so does the padding
        {"YWJjZA", "abcd"},     // a final group of two without padding
        {"YWJjZGU", "abcde"},   // of three
        {"YWJjZ", "abc"},       // a single character left over gives nothing
        {"*YWJj", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes);
    }
}
