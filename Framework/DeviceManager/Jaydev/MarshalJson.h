#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/JType.h"
#include <json/json.h>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace Jaydev {

/// The process-wide registry of converters by key ("int", "std::vector<Point3D>",
/// "GrayscaleImage", ...). Any thread may convert, create, destroy and register at any time:
/// the entries are guarded by one shared mutex, taken only to find or enter an entry and
/// never while a converter runs (converters may use the registry themselves). A key without
/// an entry raises std::bad_function_call from toJson, fromJson, create and destroy and
/// leaves the registry as it was.
class JAYDEV_EXPORT MarshalJson {
public:
    using Creator = std::function<void*()>;
    using Destroyer = std::function<void(void*)>;

    /// The registry; the first call makes it with its 47 keys. Never destroyed.
    static MarshalJson& instance();

    /// A registry with the same entries, sharing their converters. A copy belongs to whoever
    /// made it and may be destroyed; the process-wide registry never is.
    MarshalJson(const MarshalJson& other);
    MarshalJson& operator=(const MarshalJson& other);
    ~MarshalJson();

    Json::Value toJson(const std::string& key, const void* value, const JTypeOptions& options) const;
    /// A new value owned by the caller; null for JSON null.
    void* fromJson(const Json::Value& value, const std::string& key) const;
    /// A new default value; null for an empty key.
    void* create(const std::string& key) const;
    /// Deletes a value made by fromJson or create under the same key; nothing for an empty key.
    void destroy(const std::string& key, void* value) const;
    bool isRegistered(const std::string& key) const;

    /// Enters (or replaces) the entry of `key`; values are made with `new T()` and deleted as T.
    /// The converter is borrowed for the life of the process.
    template <typename T>
    void registerType(JType* converter, const std::string& key) {
        registerType(
            converter, key, [] { return static_cast<void*>(new T()); },
            [](void* value) { delete static_cast<T*>(value); });
    }
    void registerType(JType* converter, const std::string& key, Creator creator, Destroyer destroyer) {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        m_entries[key] = Entry{converter, std::move(creator), std::move(destroyer)};
    }

private:
    struct Entry {
        JType* converter = nullptr;  // borrowed, never deleted
        Creator creator;
        Destroyer destroyer;
    };

    MarshalJson();
    /// A copy of the entry of `key`; std::bad_function_call when there is none.
    Entry find(const std::string& key) const;
    const JType& converter(const std::string& key) const;

    mutable std::shared_mutex m_mutex;  // guards m_entries
    std::map<std::string, Entry> m_entries;
};

}  // namespace Jaydev
