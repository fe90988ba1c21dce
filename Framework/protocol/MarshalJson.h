#pragma once

#include "protocol/Export.h"
#include "protocol/JType.h"
#include <json/json.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Halvane {
namespace DeviceFramework2 {
namespace Protocol {
namespace JsonRPC {

/// The process-wide registry of JSON converters by type name ("int", "std::wstring",
/// "std::vector<unsigned char>" ...): creates, destroys and converts values held behind
/// untyped pointers. Filled once, on the first `instance`; afterwards it is only read, so
/// every operation may run on any thread at once (copy assignment excepted).
class PROTOCOLHUB_EXPORT MarshalJson {
public:
    struct TypeEntry {
        std::shared_ptr<const JType> converter;  // shared with the copies of the registry
        std::function<void*()> creator;
        std::function<void(void*)> destroyer;
    };

    /// The registry, created and filled on the first call; a failed filling is tried again
    /// by the next call.
    static MarshalJson& instance();

    MarshalJson(const MarshalJson&) = default;
    MarshalJson& operator=(const MarshalJson& other);
    ~MarshalJson();

    bool isRegistered(const std::string& typeName) const;
    /// A new zero value of the type, owned by the caller; null for the empty name.
    void* create(const std::string& typeName) const;
    /// Deletes a value that create or fromJson made for the same name.
    void destroy(const std::string& typeName, void* value) const;
    Json::Value toJson(const std::string& typeName, const void* value) const;
    /// A new value of the type built from `json` (null for JSON null), owned by the caller.
    void* fromJson(const Json::Value& json, const std::string& typeName) const;

private:
    MarshalJson();
    template <typename T>
    void registerType(std::shared_ptr<const JType> converter, const std::string& typeName);
    const TypeEntry& entry(const std::string& typeName) const;

    std::map<std::string, TypeEntry> m_types;

    static std::unique_ptr<MarshalJson> m_instance;
    static std::once_flag m_onceFlag;
};

}  // namespace JsonRPC
}  // namespace Protocol
}  // namespace DeviceFramework2
}  // namespace Halvane
