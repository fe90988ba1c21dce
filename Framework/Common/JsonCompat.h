#pragma once

#include "Common/Export.h"
#include <json/json.h>
#include <cstdint>
#include <string>
#include <string_view>

// The rules of the JSON library our device peers were written against, kept on top of the
// JSON library we build with: one compact writer, one reader, the type checks and reads of
// values (with the old library's texts for what cannot be read) and the rule that a null
// value has no members and no elements. Nothing here lets an exception of the JSON library
// out: a value that cannot be read raises HalvaneParseException with the old library's text.
namespace Common {
namespace JsonCompat {

/// Raised when a number, an array or an object is read as text.
inline constexpr char kNotConvertibleToString[] = "Type is not convertible to string";
/// Raised when a value outside the 32-bit range is read as a 32-bit integer.
inline constexpr char kOutOfIntRange[] = "unsigned integer out of signed int range";
/// Raised when a string, an array or an object is read as a 32-bit integer.
inline constexpr char kNotConvertibleToInt[] = "Type is not convertible to int";
/// Raised when a real, or an integer below -2147483648, is read as a 32-bit integer.
inline constexpr char kRealOutOfIntRange[] = "Real out of signed integer range";
/// Raised when a negative integer is read as an unsigned 32-bit integer.
inline constexpr char kNegativeToUnsigned[] = "Negative integer can not be converted to unsigned integer";
/// Raised when an integer above 4294967295 is read as an unsigned 32-bit integer.
inline constexpr char kOutOfUIntRange[] = "unsigned integer out of unsigned int range";
/// Raised when a real outside 0 to 4294967295 is read as an unsigned 32-bit integer.
inline constexpr char kRealOutOfUIntRange[] = "Real out of unsigned integer range";
/// Raised when a string, an array or an object is read as an unsigned 32-bit integer.
inline constexpr char kNotConvertibleToUInt[] = "Type is not convertible to uint";

/// Reads one JSON value of any kind from `text`. Comments are allowed and dropped, nesting
/// deeper than 1000 levels is refused. False when the text is not parsable; `errors` (when
/// given) then says why.
COMMON_LOCAL bool parse(std::string_view text, Json::Value& out, std::string* errors = nullptr);

/// The compact text of a value: no spaces or line breaks, members in byte order of their
/// names, reals with 16 significant digits (so 0.1f reads 0.1000000014901161), strings with
/// their bytes as they are (JsonWriter::appendString). Whatever the C locale, the decimal
/// separator is ".".
COMMON_LOCAL std::string write(const Json::Value& value);

/// Null counts as an object with no members and as an array with no elements.
COMMON_LOCAL bool isObjectOrNull(const Json::Value& value);
COMMON_LOCAL bool isArrayOrNull(const Json::Value& value);
/// Whether `value` is an object with a member `name` (false for every other kind).
COMMON_LOCAL bool hasMember(const Json::Value& value, const char* name);
/// The member `name` of an object; a null value when `value` is no object or lacks it.
COMMON_LOCAL const Json::Value& member(const Json::Value& value, const char* name);

/// Checks of a value before it is read as a number, a boolean or text.
/// Signed integer: an integer from -2^63 to 2^63-1, a real from -2147483648 to 2147483647, a boolean.
COMMON_LOCAL bool passesSignedInteger(const Json::Value& value);
/// Unsigned integer: an integer from 0 to 2^64-1, a real from 0 to 4294967295, a boolean.
COMMON_LOCAL bool passesUnsignedInteger(const Json::Value& value);
/// Real and boolean: any number or boolean.
COMMON_LOCAL bool passesReal(const Json::Value& value);
COMMON_LOCAL bool passesBool(const Json::Value& value);
/// Text: a string, a boolean or a number (reading a number as text then fails, see readText).
COMMON_LOCAL bool passesText(const Json::Value& value);

/// Reads of values that passed their check. Integers: a real truncated toward zero, true 1,
/// false 0; anything else 0.
COMMON_LOCAL std::int64_t readInt64(const Json::Value& value);
COMMON_LOCAL std::uint64_t readUInt64(const Json::Value& value);
/// As readInt64, but a value outside the 32-bit range raises HalvaneParseException(kOutOfIntRange).
COMMON_LOCAL std::int32_t readInt32(const Json::Value& value);
/// A number as a 64-bit real; true 1, false 0; anything else 0.
COMMON_LOCAL double readReal(const Json::Value& value);
/// A number is true when it is not zero.
COMMON_LOCAL bool readBool(const Json::Value& value);
/// A string as it is, a boolean as "true" or "false", null as "". A number, an array or an
/// object raises HalvaneParseException(kNotConvertibleToString).
COMMON_LOCAL std::string readText(const Json::Value& value);

/// The protocol libraries' reader and writer, as the old library's classic classes behave:
/// every reader feature on (comments allowed and dropped, any value at the top, text after
/// the first complete value ignored); more than 1000 levels of nesting are refused (false).
COMMON_LOCAL bool parseAllFeatures(std::string_view text, Json::Value& out);
/// The classic compact writer's form: no blanks, members in byte order of their names, reals
/// with 17 significant digits (0.1 reads 0.10000000000000001), strings with their bytes as
/// they are (as write), one "\n" at the end.
COMMON_LOCAL std::string writeCompactLine(const Json::Value& value);

/// The old library's own text and integer reads, which raise std::runtime_error with its
/// texts (the protocol libraries' callers catch those, not the family's exceptions).
/// Text: a string as it is, true/false, null ""; a number, array or object raises
/// kNotConvertibleToString.
COMMON_LOCAL std::string asStringOrRuntimeError(const Json::Value& value);
/// 32-bit integer: null 0, a boolean 0 or 1, a real truncated toward zero; a real outside
/// the range or an integer below it raises kRealOutOfIntRange, an integer above it
/// kOutOfIntRange, a string, array or object kNotConvertibleToInt.
COMMON_LOCAL std::int32_t asIntOrRuntimeError(const Json::Value& value);
/// Unsigned 32-bit integer: null 0, a boolean 0 or 1, a real truncated toward zero; a negative
/// integer raises kNegativeToUnsigned, an integer above the range kOutOfUIntRange, a real outside
/// it kRealOutOfUIntRange, a string, array or object kNotConvertibleToUInt.
COMMON_LOCAL std::uint32_t asUIntOrRuntimeError(const Json::Value& value);

}  // namespace JsonCompat
}  // namespace Common
