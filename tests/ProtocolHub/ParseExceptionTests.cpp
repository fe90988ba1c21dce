/*
 * Checks the texts of the parse exceptions, their place below ParseException and
 * std::runtime_error, and that copies own their text. The other protocol tests compare against
 * these same sentences, so a changed wording shows up in both places.
 */
#include "protocol/ParseExceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace Halvane::DeviceFramework2::Protocol::Exceptions;

namespace {

const std::string kPrefix = "An error occurred while parsing: ";

struct TextCase {
    // Returns the base by value, so a derived exception is cut down to ParseException; the text
    // must therefore be kept in the base.
    std::function<ParseException()> make;
    std::string text;
};

}  // namespace

TEST(ParseExceptions, EachKindSaysOneSentenceWithThePrefixOnce) {
    const TextCase cases[] = {
        {[] { return ParseException(""); }, kPrefix},
        {[] { return ParseException("x y"); }, kPrefix + "x y"},
        {[] { return ParseToBooleanException(); }, kPrefix + "Value could not be converted to a boolean"},
        {[] { return ParseToIntException(); }, kPrefix + "Value could not be converted to an integer"},
        {[] { return ParseToUIntException(); }, kPrefix + "Value could not be converted to an unsigned integer"},
        {[] { return ParseToRealException(); }, kPrefix + "Value could not be converted to a real number"},
        {[] { return ParseToStringException(); }, kPrefix + "Value could not be converted to a string"},
        {[] { return ParseToPairException(); }, kPrefix + "Value could not be converted to a pair"},
        {[] { return ParseToVectorException(); }, kPrefix + "Value could not be converted to a vector"},
        {[] { return UnknownTypeParseException("abc"); }, kPrefix + "The type to be parsed is unknown. Type: ( abc )"},
        {[] { return UnknownTypeParseException(""); }, kPrefix + "The type to be parsed is unknown. Type: (  )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary exception lives until the end of this statement, long enough for its text
        // to be copied.
        EXPECT_EQ(std::string(c.make().what()), c.text);
    }
}

TEST(ParseExceptions, DerivedKindsAreCaughtAsTheBaseAndAsStandardErrors) {
    try {
        throw ParseToUIntException();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), kPrefix + "Value could not be converted to an unsigned integer");
    }
    EXPECT_THROW(throw UnknownTypeParseException("x"), ParseException);
}

TEST(ParseExceptions, CopiesKeepTheTextAfterTheOriginalIsGone) {
    auto original = std::make_unique<UnknownTypeParseException>("int32");
    UnknownTypeParseException copy(*original);
    ParseException assigned("other");
    // Assigning a derived exception to a base object replaces the old text, "other", with the full
    // sentence.
    assigned = *original;
    // Destroys the source, so a copy that merely pointed to its text would now be left dangling.
    original.reset();
    EXPECT_EQ(std::string(copy.what()), kPrefix + "The type to be parsed is unknown. Type: ( int32 )");
    EXPECT_EQ(std::string(assigned.what()), copy.what());
    ParseException& self = assigned;
    // Assigning an object to itself must leave its text as it was.
    assigned = self;
    EXPECT_EQ(std::string(assigned.what()), copy.what());
}
