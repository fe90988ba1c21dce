#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/JType.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/Proxies.h"

#include <memory>
#include <string>
#include <vector>

class Communicator;
class Device;
class GrayscaleImage;

namespace Jaydev {

class JsonConnection;

/// BlackLevelInterface served by a JSON-RPC device server: each operation is one request
/// "BlackLevelInterface::<operation>" on the adapter's own connection, waiting up to 10000 ms.
/// Failures of the exchange reach the caller unchanged. The constructors register nothing:
/// preview and save need "BlackLevelProxy", entered by registerBlackLevelTypes or by any
/// blending, masking or warp adapter.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonBlackLevel : public BlackLevelInterface {
public:
    /// Over the communicator the device has now.
    explicit JsonBlackLevel(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonBlackLevel(Communicator* communicator);
    ~JsonBlackLevel() override;

    void previewBlacklevel(int location, BlackLevelProxy* blackLevel) override;
    void saveBlacklevel(int location, BlackLevelProxy* blackLevel) override;
    void deleteBlackLevel(int location) override;
    void selectBlackLevel(int location) override;
    float getMaxBlackLevelGainValue() override;
    std::vector<TestPatternItem> getBlackLevelBlendNamesAndLocations() override;
    int getBlackLevelLocation() override;
    std::wstring getBlackLevelXmlFromProjector(int location) override;

    /// Enters "BlackLevelProxy" in the registry when it is missing.
    static void registerBlackLevelTypes();

private:
    std::unique_ptr<JsonConnection> m_connection;
};

/// A black-level blend read from JSON; owns its image (which may be null).
class JAYDEV_EXPORT SimpleBlackLevelProxy : public BlackLevelProxy {
public:
    SimpleBlackLevelProxy(std::wstring name, std::wstring xml, GrayscaleImage* image);
    ~SimpleBlackLevelProxy() override;
    GrayscaleImage* getImage() const override;
    const std::wstring& getName() const override;
    std::wstring getXml() const override;

private:
    std::unique_ptr<GrayscaleImage> m_image;
    std::wstring m_name;
    std::wstring m_xml;
};

}  // namespace Jaydev

/// "BlackLevelProxy": {"name", "xml", "image"}; the image in the "GrayscaleImage" form or
/// null. A null proxy is JSON null. Anything else is refused with "JSON value is not a
/// BlackLevelProxy".
class JAYDEV_EXPORT JTypeBlackLevelProxy : public Jaydev::JType {
public:
    Json::Value toJson(const void* value, const Jaydev::JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};
