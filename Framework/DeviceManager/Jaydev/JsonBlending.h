#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/JType.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/Proxies.h"

#include <memory>
#include <string>

class Communicator;
class Device;
class GrayscaleImage;

namespace Jaydev {

class JsonConnection;

/// BlendingInterface served by a JSON-RPC device server: each operation is one request
/// "BlendingInterface::<operation>" on the adapter's own connection, waiting up to 10000 ms;
/// failures reach the caller unchanged. The constructors register the four proxy keys.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonBlending : public BlendingInterface {
public:
    explicit JsonBlending(Device* device);
    explicit JsonBlending(Communicator* communicator);
    ~JsonBlending() override;

    void nameBlend(int location, const std::wstring& name) override;
    void nameUniformity(int location, std::wstring name) override;
    /// Logs "JsonBlending::saveBlend Begin" and, when the call succeeded, how long it took.
    void saveBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                   BlendProxy* uniformity) override;
    void saveUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                        BlendProxy* uniformity) override;
    void deleteBlend(int location) override;
    void deleteUniformity(int location) override;
    void previewBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                      BlendProxy* uniformity) override;
    void previewUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                           BlendProxy* uniformity) override;
    void showBlend() override;
    void showUniformity() override;
    void selectBlend(int location) override;
    void selectUniformity(int location) override;
    int getBlendLocation() override;
    int getUniformityLocation() override;

    /// Enters "BlendProxy" when it is missing, then the warp and masking keys still missing.
    static void registerBlendingTypes();

protected:
    JsonConnection& connection() { return *m_connection; }

private:
    std::unique_ptr<JsonConnection> m_connection;
};

/// For first-version servers: selected locations are numbered two higher on the wire, and
/// the uniformity is selected and asked for with the blend methods.
class JAYDEV_EXPORT JsonBlendingV1 : public JsonBlending {
public:
    explicit JsonBlendingV1(Device* device);
    explicit JsonBlendingV1(Communicator* communicator);

    void selectBlend(int location) override;
    void selectUniformity(int location) override;
    int getBlendLocation() override;
    int getUniformityLocation() override;
};

/// "BlendProxy": {"name", "xml", "image"} like the black-level form; refusal "JSON value is
/// not a BlendProxy".
class JAYDEV_EXPORT JTypeBlendProxy : public JType {
public:
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

}  // namespace Jaydev

/// A blend read from JSON; owns its image (which may be null).
class JAYDEV_EXPORT SimpleBlendProxy : public BlendProxy {
public:
    SimpleBlendProxy(std::wstring name, std::wstring xml, GrayscaleImage* image);
    ~SimpleBlendProxy() override;
    GrayscaleImage* getImage() const override;
    const std::wstring& getName() const override;
    std::wstring getXml() const override;

private:
    std::wstring m_name;
    std::wstring m_xml;
    std::unique_ptr<GrayscaleImage> m_image;
};
