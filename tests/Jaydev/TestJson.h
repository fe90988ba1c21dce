#pragma once

#include "Common/HalvaneException.h"
#include "Common/JsonCompat.h"
#include "Common/Utf.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

namespace JaydevTest {

/// The value of a JSON text; the test fails when the text does not parse.
inline Json::Value json(const std::string& text) {
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(Common::JsonCompat::parse(text, value, &errors)) << text << ": " << errors;
    return value;
}

/// The compact text of a value.
inline std::string text(const Json::Value& value) {
    return Common::JsonCompat::write(value);
}

/// The message of an exception of the family, as UTF-8.
inline std::string messageOf(const HalvaneExceptionBase& e) {
    return Common::wideToUtf8(e.message);
}

}  // namespace JaydevTest
