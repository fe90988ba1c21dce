#pragma once

#include <string>
#include <vector>

namespace PlyraTest {

/// A text and the JSON string the tree's writers must make of it: the caller's bytes are kept,
/// UTF-8 or not; only quotes, backslashes and control bytes are escaped.
struct JsonTextBytesCase {
    const char* what;
    std::string bytes;
    std::string written;  // written out by hand
};

/// Valid and broken UTF-8, NUL inside, and every escaped byte.
inline const std::vector<JsonTextBytesCase>& jsonTextBytesCases() {
    static const std::vector<JsonTextBytesCase> cases = {
        {"valid UTF-8 of two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        {"a lead byte before ASCII, then 0xFF", "\xc3\x28\xff", "\"\xc3(\xff\""},
        {"a lone continuation byte", "\x80", "\"\x80\""},
        {"a three-byte sequence cut short, then ASCII",
         "\xe2\x82"
         "x",
         "\"\xe2\x82x\""},
        {"a three-byte sequence cut short at the end", "a\xe2\x82", "\"a\xe2\x82\""},
        {"NUL inside", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"quotes, backslashes and control bytes", "\"\\/\b\f\n\r\t\x01\x1f\x7f",
         "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
    };
    return cases;
}

}  // namespace PlyraTest
