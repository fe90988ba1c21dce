#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/JType.h"
#include <json/json.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The converters of the registry's scalar, text, sequence, point, pair and JSON keys. The
// value types are those of the values' widths: "long" holds a std::int32_t, "wchar_t" a
// char16_t (a 16-bit code, written unsigned), "std::wstring" a std::wstring (UTF-8 on the wire).
namespace Jaydev {

/// The checks and reads the converters apply to a JSON value, with the rules of the JSON
/// library the devices were written against (exported for converters written in headers).
namespace JsonRules {
JAYDEV_EXPORT bool passesSignedInteger(const Json::Value& value);
JAYDEV_EXPORT bool passesUnsignedInteger(const Json::Value& value);
JAYDEV_EXPORT bool passesReal(const Json::Value& value);
JAYDEV_EXPORT bool passesBool(const Json::Value& value);
JAYDEV_EXPORT bool passesText(const Json::Value& value);
JAYDEV_EXPORT std::int64_t readInt64(const Json::Value& value);
JAYDEV_EXPORT std::uint64_t readUInt64(const Json::Value& value);
/// Raises HalvaneParseException "unsigned integer out of signed int range" outside 32 bits.
JAYDEV_EXPORT std::int32_t readInt32(const Json::Value& value);
JAYDEV_EXPORT double readReal(const Json::Value& value);
JAYDEV_EXPORT bool readBool(const Json::Value& value);
/// Raises HalvaneParseException "Type is not convertible to string" for a number, an array or an object.
JAYDEV_EXPORT std::string readText(const Json::Value& value);
}  // namespace JsonRules

/// Signed integers of 8 to 64 bits, 16-bit character codes (char16_t, written unsigned) and
/// 32-bit enumerations. Reads pass the signed-integer check and keep the low-order bits.
template <typename T>
class JTypeInteger : public JType {
public:
    static constexpr const char* refusal() { return "JSON Value could not be converted to an integer"; }

    Json::Value toJson(const void* value, const JTypeOptions&) const override {
        if (!value)
            return Json::Value();
        const T v = *static_cast<const T*>(value);
        if constexpr (std::is_enum_v<T>) {
            return Json::Value(static_cast<Json::Int>(v));
        } else if constexpr (std::is_same_v<T, char16_t>) {
            return Json::Value(static_cast<Json::UInt>(v));
        } else if constexpr (sizeof(T) == 1) {
            return Json::Value(static_cast<Json::Int>(static_cast<signed char>(v)));
        } else if constexpr (sizeof(T) <= 4) {
            return Json::Value(static_cast<Json::Int>(v));
        } else {
            return Json::Value(static_cast<Json::Int64>(v));
        }
    }

    void* fromJson(const Json::Value& value) const override {
        if (value.isNull())
            return nullptr;
        if (!JsonRules::passesSignedInteger(value))
            JAYDEV_REFUSE(refusal());
        const std::int64_t wide = JsonRules::readInt64(value);
        if constexpr (std::is_enum_v<T>)
            return new T(static_cast<T>(static_cast<std::int32_t>(wide)));
        else
            return new T(static_cast<T>(static_cast<std::make_unsigned_t<T>>(wide)));
    }
};

/// Unsigned integers of 8 to 64 bits. Reads pass the unsigned-integer check and keep the low-order bits.
template <typename T>
class JTypeUnsignedInteger : public JType {
public:
    static constexpr const char* refusal() { return "JSON Value could not be converted to an unsigned integer"; }

    Json::Value toJson(const void* value, const JTypeOptions&) const override {
        if (!value)
            return Json::Value();
        const T v = *static_cast<const T*>(value);
        if constexpr (sizeof(T) <= 4)
            return Json::Value(static_cast<Json::UInt>(v));
        else
            return Json::Value(static_cast<Json::UInt64>(v));
    }

    void* fromJson(const Json::Value& value) const override {
        if (value.isNull())
            return nullptr;
        if (!JsonRules::passesUnsignedInteger(value))
            JAYDEV_REFUSE(refusal());
        return new T(static_cast<T>(JsonRules::readUInt64(value)));
    }
};

/// 32- and 64-bit reals; a 32-bit real is widened exactly and read back rounded to nearest.
template <typename T>
class JTypeReal : public JType {
public:
    static constexpr const char* refusal() { return "JSON Value could not be converted to a real number"; }

    Json::Value toJson(const void* value, const JTypeOptions&) const override {
        if (!value)
            return Json::Value();
        return Json::Value(static_cast<double>(*static_cast<const T*>(value)));
    }

    void* fromJson(const Json::Value& value) const override {
        if (value.isNull())
            return nullptr;
        if (!JsonRules::passesReal(value))
            JAYDEV_REFUSE(refusal());
        const double real = JsonRules::readReal(value);
        if constexpr (std::is_same_v<T, float>) {
            // Beyond the float range the nearest value is the infinity of that sign.
            if (std::fabs(real) > static_cast<double>(std::numeric_limits<float>::max()))
                return new T(real > 0 ? std::numeric_limits<float>::infinity()
                                      : -std::numeric_limits<float>::infinity());
        }
        return new T(static_cast<T>(real));
    }
};

/// Booleans; a number reads true when it is not zero.
class JAYDEV_EXPORT JTypeBool : public JType {
public:
    static constexpr const char* refusal() { return "JSON Value could not be converted to a boolean"; }
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

/// Narrow text, bytes unchanged; true and false read as "true" and "false".
class JAYDEV_EXPORT JTypeString : public JType {
public:
    static constexpr const char* refusal() { return "JSON Value could not be converted to a string"; }
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

/// Wide text, UTF-8 on the wire.
class JAYDEV_EXPORT JTypeWString : public JType {
public:
    static constexpr const char* refusal() { return "JSON Value could not be converted to a string"; }
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

/// Any JSON value, copied; JSON null gives a value holding null.
class JAYDEV_EXPORT JTypeJsonValue : public JType {
public:
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

/// A std::vector<T> as a JSON array, each element through the element converter. An element
/// that is null is refused with `nullElementRefusal`, the element converter's text.
template <typename T>
class JTypeVector : public JType {
public:
    /// `element` converts one T; it is made together with the vector converter and, like
    /// every converter, never deleted.
    JTypeVector(const JType* element, std::string nullElementRefusal)
        : m_element(element), m_nullElementRefusal(std::move(nullElementRefusal)) {}

    Json::Value toJson(const void* value, const JTypeOptions&) const override {
        Json::Value array(Json::arrayValue);
        if (!value)
            return array;
        const JTypeOptions none;
        for (const T& element : *static_cast<const std::vector<T>*>(value))
            array.append(m_element->toJson(&element, none));
        return array;
    }

    void* fromJson(const Json::Value& value) const override {
        if (value.isNull())
            return nullptr;
        if (!value.isArray())
            JAYDEV_REFUSE("JSON Value could not be converted to a vector");
        auto result = std::make_unique<std::vector<T>>();
        result->reserve(value.size());
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            std::unique_ptr<T> element(static_cast<T*>(m_element->fromJson(value[i])));
            if (!element)
                JAYDEV_REFUSE(m_nullElementRefusal);
            result->push_back(std::move(*element));
        }
        return result.release();
    }

private:
    const JType* m_element;
    std::string m_nullElementRefusal;
};

/// Point<int, 2> as {"x", "y"}.
class JAYDEV_EXPORT JTypePoint2I : public JType {
public:
    static constexpr const char* refusal() { return "JSON value is not a Point2I"; }
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

/// Point<double, 3> as {"x", "y", "z"}.
class JAYDEV_EXPORT JTypePoint3D : public JType {
public:
    static constexpr const char* refusal() { return "JSON value is not a Point3D"; }
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

/// Point<float, 3> as {"x", "y", "z"}; refused with the Point3D text.
class JAYDEV_EXPORT JTypePoint3F : public JType {
public:
    static constexpr const char* refusal() { return "JSON value is not a Point3D"; }
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

/// PointOfView as its ten reals; any object reads, a missing member as 0.
class JAYDEV_EXPORT JTypePointOfView : public JType {
public:
    static constexpr const char* refusal() { return "JSON value is not a Point3D"; }
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

/// std::pair<int, std::wstring> as {"first", "second"}.
class JAYDEV_EXPORT JTypePairIntString : public JType {
public:
    static constexpr const char* refusal() { return "JSON value is not a std::pair<int, wstring>"; }
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

}  // namespace Jaydev
