#include "Common/FileNames.h"

#include <gtest/gtest.h>

using Common::sanitizeFileName;

namespace {

struct SanitizeCase {
    const char* text;
    bool replaceDots;
    const char* replacement;
    const char* expected;
};

TEST(FileNames, ReplacesTheCharactersFileSystemsRefuse) {
    const SanitizeCase cases[] = {
        {"a\\\\b:c", true, "-", "a-b-c"},  // a run of backslashes becomes one replacement
        {"a\\b\\\\\\c", false, "_", "a_b_c"},
        {"x..y", true, "-", "x--y"},  // every dot on its own
        {"x..y", false, "-", "x..y"},
        {"P/1:A.b", true, "-", "P-1-A-b"},
        {"*?/:", false, "", ""},
        {"a*b?c", false, "<>", "a<>b<>c"},  // a replacement longer than one character
        {"plain-name_1", true, "-", "plain-name_1"},
        {"", true, "-", ""},
        {"\xc3\xa9t\xc3\xa9.bmp", true, "-", "\xc3\xa9t\xc3\xa9-bmp"},  // UTF-8 bytes are copied
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sanitizeFileName(c.text, c.replaceDots, c.replacement), c.expected);
    }
}

TEST(FileNames, TheTwoArgumentFormReplacesDots) {
    EXPECT_EQ(sanitizeFileName("dev.1\\\\x", "-"), "dev-1-x");
    EXPECT_EQ(sanitizeFileName("x..y", "-"), sanitizeFileName("x..y", true, "-"));
}

}  // namespace
