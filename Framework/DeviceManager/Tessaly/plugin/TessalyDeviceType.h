#pragma once

#include "DeviceHub/DeviceType.h"
#include <string>
#include <vector>

namespace Halvane {

/// The media-server outputs' type: "Vexa", version "0.1", category "Tessaly", with the plug-in's
/// one finder and builder. It runs SetPointOfView besides what the base runs.
class TessalyDeviceType : public DeviceType {
public:
    TessalyDeviceType(DeviceFramework1Locator* locator, DeviceBuilder* builder);
    ~TessalyDeviceType() override;

    /// Empty.
    std::vector<std::wstring> getKnownModels() const override;
    bool supports(const Halvane::DeviceFramework2::Device::Cmd& cmd) const override;
    bool isSameType(const DeviceType* other) const override;
};

/// The plug-in's one device type, made with its builder and finder on the first call (from any
/// thread); it lives until the library is unloaded.
const DeviceType& tessalyDeviceType();

}  // namespace Halvane
