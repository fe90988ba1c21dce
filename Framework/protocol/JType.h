#pragma once

#include "protocol/Export.h"
#include <json/json.h>

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {
namespace JsonRPC {

/// The converter of one native type to and from JSON. Stateless; one object per registered
/// type, shared by every copy of the registry.
class PROTOCOLHUB_EXPORT JType {
public:
    virtual ~JType() = default;
    /// The JSON form of the value behind `value`; JSON null for a null pointer.
    virtual Json::Value toJson(const void* value) const = 0;
    /// A new object of the converter's type built from `json`, owned by the caller (freed by
    /// the registry's destroy); null for JSON null. A value the type does not accept raises
    /// the type's parse exception.
    virtual void* fromJson(const Json::Value& json) const = 0;
};

}  // namespace JsonRPC
}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane
