#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/JType.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/Proxies.h"

#include <memory>
#include <string>

class Communicator;
class Device;
class RGBImage;

namespace Jaydev {

class JsonConnection;

/// IGInterface served by a JSON-RPC device server: each operation is one request
/// "IGInterface::<operation>" on the adapter's own connection, waiting up to 10000 ms;
/// failures reach the caller unchanged and both operations return the server's answer. The
/// constructors register "IGContentProxy".
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonIG : public IGInterface {
public:
    /// Over the communicator the device has now.
    explicit JsonIG(Device* device);
    /// Over `communicator`, belonging to no device.
    explicit JsonIG(Communicator* communicator);
    ~JsonIG() override;

    /// Sends the name and the content (its image in the "RGBImage" form, null for no
    /// content). Logs "JsonIG::addContent Begin" and, when the call succeeded, how long it took.
    bool addContent(const std::wstring& name, IGContentProxy* content) override;
    bool selectContent(const std::wstring& name) override;

    /// Enters "IGContentProxy" in the registry when it is missing. The registry creates no
    /// empty content proxy: its creator throws "You cannot create an empty IGContentProxy".
    static void registerIGTypes();

private:
    std::unique_ptr<JsonConnection> m_connection;
};

/// A content item read from JSON; owns its image (which may be null).
class JAYDEV_EXPORT SimpleIGContentProxy : public IGContentProxy {
public:
    SimpleIGContentProxy(std::wstring name, std::wstring xml, RGBImage* image);
    RGBImage* getImage() const override;
    const std::wstring& getName() const override;
    std::wstring getXml() const override;
    ~SimpleIGContentProxy() override;

private:
    std::wstring m_name;
    std::wstring m_xml;
    std::unique_ptr<RGBImage> m_image;
};

/// "IGContentProxy": {"name", "xml", "image"}, the texts in UTF-8, the image in the "RGBImage"
/// form or null. A null proxy is JSON null. Anything else (a missing member, texts that are
/// no strings, an image that is neither object nor null) is refused with "JSON value is not a
/// IGContentProxy".
class JAYDEV_EXPORT JTypeIGContentProxy : public JType {
public:
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

}  // namespace Jaydev
