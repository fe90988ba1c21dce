/*
 * Turns a JSON value into compact text by walking it recursively and appending every piece to one
 * string. writeCompact owns that string and starts the walk in appendValue, which calls itself for
 * elements and members. Strings and member names both go through appendString, so they are escaped
 * alike. The precision is handed down unchanged, giving reals at every depth the same number of
 * digits.
 */
#include "Common/JsonWriter.h"

namespace Common {
namespace JsonWriter {
namespace {

// Recursion goes as deep as the value is nested, so stack use grows with depth. Text already in
// `out` is kept.
void appendValue(std::string& out, const Json::Value& value, unsigned precision) {
    switch (value.type()) {
    case Json::nullValue: out += "null"; break;
    case Json::intValue: out += Json::valueToString(value.asLargestInt()); break;
    case Json::uintValue: out += Json::valueToString(value.asLargestUInt()); break;
    case Json::realValue:
        out += Json::valueToString(value.asDouble(), precision, Json::PrecisionType::significantDigits);
        break;
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        // When the library has no characters to hand out, an empty string is written so that the
        // text stays valid JSON.
        if (value.getString(&begin, &end))
            appendString(out, std::string_view(begin, static_cast<std::size_t>(end - begin)));
        else
            out += "\"\"";
        break;
    }
    case Json::booleanValue: out += value.asBool() ? "true" : "false"; break;
    case Json::arrayValue: {
        out += '[';
        const Json::ArrayIndex size = value.size();
        for (Json::ArrayIndex index = 0; index < size; ++index) {
            if (index > 0)
                out += ',';
            appendValue(out, value[index], precision);
        }
        out += ']';
        break;
    }
    case Json::objectValue: {
        out += '{';
        // The library keeps the members in byte order of their names.
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin())
                out += ',';
            const char* end = nullptr;
            // The end pointer gives the name's true length, so a name containing a NUL byte is
            // written whole.
            const char* name = it.memberName(&end);
            appendString(out, std::string_view(name, static_cast<std::size_t>(end - name)));
            out += ':';
            appendValue(out, *it, precision);
        }
        out += '}';
        break;
    }
    }
}

}  // namespace

void appendString(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Room for the bytes and two quotes; escapes can make the string grow further.
    out.reserve(out.size() + bytes.size() + 2);
    out += '"';
    for (const char c : bytes) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            // Plain char may be signed. Without the cast a byte such as 0xC3 would be negative,
            // count as below 0x20 and index kHex out of bounds.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0x0f];
            } else {
                out += c;
            }
        }
        }
    }
    out += '"';
}

std::string writeCompact(const Json::Value& value, unsigned precision) {
    std::string out;
    appendValue(out, value, precision);
    return out;
}

}  // namespace JsonWriter
}  // namespace Common
