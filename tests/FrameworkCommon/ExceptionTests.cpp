/*
 * Checks the text the exceptions build from file, line and message, its UTF-8 form, and which base
 * classes catch which kinds. The location is appended as " @ file:line", and a line of -1 stands
 * for an unknown place.
 */
#include "Common/HalvaneException.h"

#include <gtest/gtest.h>

TEST(HalvaneException, FullTextShowsTheLocationOnlyWhenALineIsKnown) {
    struct Case {
        const char* file;
        int line;
        const wchar_t* message;
        const wchar_t* full;
    };
    // The line alone decides: 0 counts as known, while -1 hides the file even when one is given.
    // An empty message still gets its location.
    const Case cases[] = {
        {"", -1, L"Bad", L"Bad"},           {"a.cpp", -1, L"Bad", L"Bad"},
        {"a", 7, L"Bad", L"Bad @ a:7"},     {"src/x.cpp", 0, L"M", L"M @ src/x.cpp:0"},
        {"f.cpp", 89, L"", L" @ f.cpp:89"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full);
        const HalvaneException e(c.file, c.line, c.message);
        EXPECT_EQ(e.fullMessage(), c.full);
    }
}

TEST(HalvaneException, MessageAloneHasNoLocation) {
    const HalvaneParseException e(L"Version missing");
    EXPECT_EQ(e.getLine(), -1);
    EXPECT_TRUE(e.getFile().empty());
    EXPECT_EQ(e.fullMessage(), L"Version missing");
}

TEST(HalvaneException, Utf8TextKeepsNonAsciiCharacters) {
    const HalvaneException e("f.cpp", 3, L"Gr\u00f6\u00dfe \u20ac");
    // The literal is split because the "e" after \x9f would otherwise be read as another
    // hexadecimal digit.
    EXPECT_EQ(e.fullMessageUtf8(),
              "Gr\xc3\xb6\xc3\x9f"
              "e \xe2\x82\xac @ f.cpp:3");
}

TEST(HalvaneException, KindsAreCaughtThroughTheirBases) {
    try {
        HALVANE_THROW(HalvaneTimedOutException, L"late");
    } catch (const HalvaneException& e) {
        EXPECT_NE(dynamic_cast<const HalvaneTimedOutException*>(&e), nullptr);
        // The macro was given no location, so it must fill in the file and line itself.
        EXPECT_GT(e.getLine(), 0);
        EXPECT_NE(e.getFile().find("ExceptionTests.cpp"), std::string::npos);
    }
    bool caught = false;
    try {
        throw HalvaneIndexOutOfBoundsException(L"index");
    } catch (const HalvaneExceptionBase& e) {
        caught = e.getMessage() == L"index";
    }
    EXPECT_TRUE(caught);
    // The runtime kind is a sibling of the general one, not a child.
    const HalvaneExceptionRuntime runtime(L"r");
    // The cast goes through the common base so that the real type is looked up at run time. A
    // pointer cast that fails gives null instead of throwing.
    EXPECT_EQ(dynamic_cast<const HalvaneException*>(static_cast<const HalvaneExceptionBase*>(&runtime)), nullptr);
}
