/*
 * Turns JSON text into values of the JSON library and back, and reads single values under stricter
 * rules than the library applies itself. Callers parse first, fetch members, test a value with a
 * passes function and then read it with the matching read function. The read functions report a
 * refused value as HalvaneParseException, while the OrRuntimeError functions do their own range
 * checks and throw std::runtime_error. Both writers hand over to JsonWriter and differ in the
 * digits of reals and the closing line break. Apart from one constant null value, nothing is kept
 * between calls.
 */
#include "Common/JsonCompat.h"

#include "Common/HalvaneException.h"
#include "Common/JsonWriter.h"
#include "Common/Utf.h"

#include <limits>
#include <memory>
#include <stdexcept>

namespace Common {
namespace JsonCompat {
namespace {

// A double holds each of these limits exactly, so comparing a real with them involves no rounding.
constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;
constexpr double kUInt32Max = 4294967295.0;

[[noreturn]] void refuse(const char* text) {
    throw HalvaneParseException(utf8ToWide(text));
}

}  // namespace

bool parse(std::string_view text, Json::Value& out, std::string* errors) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = true;
    // Lets a bare number, string, boolean or null stand at the top, not just an object or array.
    builder["strictRoot"] = false;
    builder["stackLimit"] = 1000;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string messages;
    try {
        // Parsing goes into a local value, so `out` keeps its former content when the text is
        // refused or the reader throws.
        Json::Value value;
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &messages)) {
            if (errors)
                *errors = messages;
            return false;
        }
        out = std::move(value);
        return true;
    } catch (const Json::Exception& e) {
        // Nesting past the limit, and whatever else the reader throws instead of answering.
        if (errors)
            *errors = e.what();
        return false;
    }
}

std::string write(const Json::Value& value) {
    return JsonWriter::writeCompact(value, 16);
}

bool isObjectOrNull(const Json::Value& value) {
    return value.isNull() || value.isObject();
}

bool isArrayOrNull(const Json::Value& value) {
    return value.isNull() || value.isArray();
}

bool hasMember(const Json::Value& value, const char* name) {
    // The kind is tested first because isMember accepts only objects and null; on an array or a
    // number the library would raise its own error.
    return value.isObject() && value.isMember(name);
}

const Json::Value& member(const Json::Value& value, const char* name) {
    // One shared null for every miss, so the returned reference stays valid and lookups can be
    // chained: a member of a missing member is null again. A reference to a found member lives
    // only as long as `value` keeps that member.
    static const Json::Value null;
    if (!value.isObject())
        return null;
    const Json::Value* found = value.find(name, name + std::char_traits<char>::length(name));
    return found ? *found : null;
}

bool passesSignedInteger(const Json::Value& value) {
    switch (value.type()) {
    case Json::intValue:
    case Json::booleanValue: return true;
    case Json::uintValue:
        // 9223372036854775807 passes and 9223372036854775808 does not, which keeps the cast in
        // readInt64 exact.
        return value.asLargestUInt() <= static_cast<Json::LargestUInt>(std::numeric_limits<std::int64_t>::max());
    // Reals are held to the 32-bit range although integers may use 64 bits: 3000000000 passes as
    // an integer but fails as a real. NaN fails both comparisons.
    case Json::realValue: return value.asDouble() >= kInt32Min && value.asDouble() <= kInt32Max;
    default: return false;
    }
}

bool passesUnsignedInteger(const Json::Value& value) {
    switch (value.type()) {
    case Json::uintValue:
    case Json::booleanValue: return true;
    case Json::intValue: return value.asLargestInt() >= 0;
    // The test comes before any truncation, so -0.5 is refused even though it would truncate to 0.
    case Json::realValue: return value.asDouble() >= 0.0 && value.asDouble() <= kUInt32Max;
    default: return false;
    }
}

bool passesReal(const Json::Value& value) {
    switch (value.type()) {
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue: return true;
    default: return false;
    }
}

bool passesBool(const Json::Value& value) {
    // Shares the rule of passesReal because readBool takes a number as well; the string "true"
    // does not pass.
    return passesReal(value);
}

bool passesText(const Json::Value& value) {
    // Passing does not guarantee a successful read: a number passes here and is refused by
    // readText. Null goes the other way, failing here but read as an empty string.
    return value.isString() || value.isBool() || value.isNumeric();
}

std::int64_t readInt64(const Json::Value& value) {
    switch (value.type()) {
    case Json::intValue: return value.asLargestInt();
    // Relies on passesSignedInteger having limited the value to 2^63-1; a larger one would come
    // out negative.
    case Json::uintValue: return static_cast<std::int64_t>(value.asLargestUInt());
    case Json::realValue: {
        const double real = value.asDouble();
        // Truncation toward zero; outside the 64-bit range (never after a passing check) saturate.
        if (!(real > -9223372036854775808.0))
            return real != real ? 0 : std::numeric_limits<std::int64_t>::min();
        // The bound is 2^63 itself, since 2^63-1 has no exact double. The cast below is therefore
        // defined for whatever remains; -2.9 gives -2.
        if (real >= 9223372036854775808.0)
            return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t>(real);
    }
    case Json::booleanValue: return value.asBool() ? 1 : 0;
    default: return 0;
    }
}

std::uint64_t readUInt64(const Json::Value& value) {
    switch (value.type()) {
    // Keeps the value only for integers from 0 up, as passesUnsignedInteger demands; -1 would
    // become 18446744073709551615.
    case Json::intValue: return static_cast<std::uint64_t>(value.asLargestInt());
    case Json::uintValue: return value.asLargestUInt();
    case Json::realValue: {
        const double real = value.asDouble();
        // Written as a negation so that NaN enters this branch too and gives 0. A negative real is
        // truncated as signed and then wrapped, so -1.5 gives the same result as the integer -1.
        if (!(real >= 0.0))
            return real != real ? 0 : static_cast<std::uint64_t>(readInt64(value));
        if (real >= 18446744073709551616.0)
            return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t>(real);
    }
    case Json::booleanValue: return value.asBool() ? 1 : 0;
    default: return 0;
    }
}

std::int32_t readInt32(const Json::Value& value) {
    // Unsigned values are compared before any conversion to signed. Through readInt64,
    // 18446744073709551615 would turn into -1 and slip past the range test below.
    if (value.type() == Json::uintValue) {
        if (value.asLargestUInt() > static_cast<Json::LargestUInt>(std::numeric_limits<std::int32_t>::max()))
            refuse(kOutOfIntRange);
        return static_cast<std::int32_t>(value.asLargestUInt());
    }
    // A real is truncated before the range test, so 2147483647.5 is read as 2147483647 here,
    // though passesSignedInteger refuses it. Strings, arrays, objects and null arrive as 0.
    const std::int64_t wide = readInt64(value);
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
        refuse(kOutOfIntRange);
    return static_cast<std::int32_t>(wide);
}

double readReal(const Json::Value& value) {
    switch (value.type()) {
    // Integers beyond 2^53 in magnitude may be rounded: 9007199254740993 becomes 9007199254740992.
    case Json::intValue: return static_cast<double>(value.asLargestInt());
    case Json::uintValue: return static_cast<double>(value.asLargestUInt());
    case Json::realValue: return value.asDouble();
    case Json::booleanValue: return value.asBool() ? 1.0 : 0.0;
    default: return 0.0;
    }
}

bool readBool(const Json::Value& value) {
    switch (value.type()) {
    case Json::intValue: return value.asLargestInt() != 0;
    case Json::uintValue: return value.asLargestUInt() != 0;
    // No truncation takes place, so 0.5 is true although readInt64 makes it 0. NaN also counts as
    // true.
    case Json::realValue: return value.asDouble() != 0.0;
    case Json::booleanValue: return value.asBool();
    default: return false;
    }
}

std::string readText(const Json::Value& value) {
    switch (value.type()) {
    case Json::nullValue: return std::string();
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        // Taking both ends instead of a C string keeps NUL bytes inside the text.
        value.getString(&begin, &end);
        return std::string(begin, end);
    }
    case Json::booleanValue: return value.asBool() ? "true" : "false";
    // No return is needed after this, because refuse is marked noreturn and leaves by throwing.
    default: refuse(kNotConvertibleToString);
    }
}

// The classic reader is deprecated in the library we build with; it is the one whose
// behaviour the protocol texts were written against, and only this file uses it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

bool parseAllFeatures(std::string_view text, Json::Value& out) {
    Json::Reader reader(Json::Features::all());
    try {
        // As in parse, `out` is replaced only after success; here the caller learns no reason for
        // a failure.
        Json::Value value;
        if (!reader.parse(text.data(), text.data() + text.size(), value, false))
            return false;
        out = std::move(value);
        return true;
    } catch (const Json::Exception&) {
        // Nesting past the reader's limit.
        return false;
    }
}

#pragma GCC diagnostic pop

std::string writeCompactLine(const Json::Value& value) {
    // The same text as write (the caller's bytes kept), with the classic writer's 17 digits.
    return JsonWriter::writeCompact(value, 17) + "\n";
}

std::string asStringOrRuntimeError(const Json::Value& value) {
    switch (value.type()) {
    case Json::nullValue: return std::string();
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        value.getString(&begin, &end);
        return std::string(begin, end);
    }
    case Json::booleanValue: return value.asBool() ? "true" : "false";
    // Same outcome as readText for each kind, except that the refusal is a std::runtime_error.
    default: throw std::runtime_error(kNotConvertibleToString);
    }
}

std::int32_t asIntOrRuntimeError(const Json::Value& value) {
    switch (value.type()) {
    case Json::nullValue: return 0;
    case Json::booleanValue: return value.asBool() ? 1 : 0;
    case Json::intValue: {
        const Json::LargestInt wide = value.asLargestInt();
        // The two sides of the range carry different texts: -2147483649 reports
        // kRealOutOfIntRange, 2147483648 reports kOutOfIntRange.
        if (wide < std::numeric_limits<std::int32_t>::min())
            throw std::runtime_error(kRealOutOfIntRange);
        if (wide > std::numeric_limits<std::int32_t>::max())
            throw std::runtime_error(kOutOfIntRange);
        return static_cast<std::int32_t>(wide);
    }
    case Json::uintValue:
        if (value.asLargestUInt() > static_cast<Json::LargestUInt>(std::numeric_limits<std::int32_t>::max()))
            throw std::runtime_error(kOutOfIntRange);
        return static_cast<std::int32_t>(value.asLargestUInt());
    case Json::realValue: {
        const double real = value.asDouble();
        // Tested before truncation, unlike readInt32: 2147483647.5 throws here. The negated form
        // makes NaN throw too, so the cast only sees values that fit.
        if (!(real >= kInt32Min && real <= kInt32Max))
            throw std::runtime_error(kRealOutOfIntRange);
        return static_cast<std::int32_t>(real);
    }
    default: throw std::runtime_error(kNotConvertibleToInt);
    }
}

std::uint32_t asUIntOrRuntimeError(const Json::Value& value) {
    constexpr Json::LargestUInt kMax = std::numeric_limits<std::uint32_t>::max();
    switch (value.type()) {
    case Json::nullValue: return 0;
    case Json::booleanValue: return value.asBool() ? 1 : 0;
    case Json::intValue: {
        const Json::LargestInt wide = value.asLargestInt();
        // Has to precede the upper test, whose cast to unsigned would turn a negative number into
        // a huge one and choose the wrong text.
        if (wide < 0)
            throw std::runtime_error(kNegativeToUnsigned);
        if (static_cast<Json::LargestUInt>(wide) > kMax)
            throw std::runtime_error(kOutOfUIntRange);
        return static_cast<std::uint32_t>(wide);
    }
    case Json::uintValue:
        if (value.asLargestUInt() > kMax)
            throw std::runtime_error(kOutOfUIntRange);
        return static_cast<std::uint32_t>(value.asLargestUInt());
    case Json::realValue: {
        const double real = value.asDouble();
        // -0.5 throws instead of becoming 0, because the range is checked on the untruncated real;
        // 4294967295.0 is the last one accepted.
        if (!(real >= 0.0 && real <= kUInt32Max))
            throw std::runtime_error(kRealOutOfUIntRange);
        return static_cast<std::uint32_t>(real);
    }
    default: throw std::runtime_error(kNotConvertibleToUInt);
    }
}

}  // namespace JsonCompat
}  // namespace Common
