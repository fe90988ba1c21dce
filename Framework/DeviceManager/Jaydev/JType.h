#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include <json/json.h>
#include <map>
#include <string>

namespace Jaydev {

/// Named text options of a conversion; only the grey-level image reads one ("compression").
using JTypeOptions = std::map<std::string, std::string>;

/// The converter of one registry key between an in-memory value and its JSON form. Values
/// cross as untyped pointers; the key says what they point to. Converters keep no state
/// besides their part converters, so one converter serves every thread. They are made once
/// and never deleted.
class JAYDEV_EXPORT JType {
public:
    JType();
    JType(const JType&);
    JType(JType&&) noexcept;
    JType& operator=(const JType&);
    JType& operator=(JType&&) noexcept;

    /// The JSON form of the value `value` points to.
    virtual Json::Value toJson(const void* value, const JTypeOptions& options) const = 0;
    /// A new value read from `value`, owned by the caller (freed with the registry's destroy
    /// under the same key); null for JSON null. A value of the wrong kind or shape raises
    /// HalvaneParseException with the converter's refusal text.
    virtual void* fromJson(const Json::Value& value) const = 0;

protected:
    ~JType();
};

/// Raises HalvaneParseException with `text` (UTF-8) and the given source location: the one
/// way the converters refuse a value, so that converters written in headers need nothing else.
[[noreturn]] JAYDEV_EXPORT void refuseJsonValue(const char* file, int line, const std::string& text);

}  // namespace Jaydev

#define JAYDEV_REFUSE(text) ::Jaydev::refuseJsonValue(__FILE__, __LINE__, (text))
