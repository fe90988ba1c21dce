#pragma once

#include "Common/Export.h"
#include <json/json.h>
#include <string>
#include <string_view>

// The one JSON text writer of the device and service protocols. A text keeps the bytes it
// was given: a string that is not UTF-8 (a lone continuation byte, a lead byte followed by
// ASCII, a sequence cut short) leaves exactly as it came, and no byte after a bad one is
// swallowed. Only quotes, backslashes and control bytes are escaped.
namespace Common {
namespace JsonWriter {

/// Appends `bytes` as a JSON string: in double quotes, `"` as \", `\` as \\, the control
/// bytes \b \f \n \r \t as such, the other bytes below 0x20 (NUL included) as \u00xx in
/// lower-case hexadecimal, and every other byte as it is (0x7F and 0x80 to 0xFF included).
COMMON_LOCAL void appendString(std::string& out, std::string_view bytes);

/// The compact text of `value`: no blanks or line breaks, the members of an object in byte
/// order of their names, names and strings through appendString, integers in decimal, reals
/// as the JSON library writes them with `precision` significant digits (a "." whatever the
/// C locale, ".0" after a whole number, null for NaN, 1e+9999 and -1e+9999 for infinities).
COMMON_LOCAL std::string writeCompact(const Json::Value& value, unsigned precision);

}  // namespace JsonWriter
}  // namespace Common
