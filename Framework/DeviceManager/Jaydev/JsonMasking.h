#pragma once

#include "DeviceManager/Jaydev/Export.h"
#include "DeviceManager/Jaydev/JType.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/Proxies.h"

#include <memory>
#include <string>

class Communicator;
class Device;

namespace Jaydev {

class JsonConnection;

/// MaskingInterface served by a JSON-RPC device server: each operation is one request
/// "MaskingInterface::<operation>" on the adapter's own connection, waiting up to 10000 ms;
/// failures reach the caller unchanged. The constructors register the four proxy keys.
///
/// Threads: calls on one adapter run one exchange at a time (the connection's lock).
class JAYDEV_EXPORT JsonMasking : public MaskingInterface {
public:
    explicit JsonMasking(Device* device);
    explicit JsonMasking(Communicator* communicator);
    ~JsonMasking() override;

    void nameMask(int location, const std::wstring& name) override;
    void saveMask(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                  BlendProxy* uniformity) override;
    void deleteMask(int location) override;
    void previewMask(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                     BlendProxy* uniformity) override;
    void showMask() override;
    void selectMask(int location) override;
    int getMaskLocation() override;

    /// Enters "ControlCurveProxy" when it is missing, then the warp and blending keys still
    /// missing.
    static void registerMaskingTypes();

private:
    std::unique_ptr<JsonConnection> m_connection;
};

/// "ControlCurveProxy": {"top", "bottom", "left", "right", "name", "xml"}, each side the
/// curve's XML text as a string or null. Side texts from JSON are parsed with the hardened
/// parser (no DTD, no external entity, a DOCTYPE refused); a side that does not parse or
/// that is no curve raises that HalvaneParseException, and the curves read so far are freed.
class JAYDEV_EXPORT JTypeControlCurveProxy : public JType {
public:
    Json::Value toJson(const void* value, const JTypeOptions& options) const override;
    void* fromJson(const Json::Value& value) const override;
};

}  // namespace Jaydev
