/*
 * Describes the plug-in's outputs to the device framework through one shared type object, adding a
 * single command to those the base class accepts.
 */
#include "DeviceManager/Tessaly/plugin/TessalyDeviceType.h"

#include "DeviceManager/Tessaly/finder/TessalyDeviceBuilder.h"
#include "DeviceManager/Tessaly/finder/TessalyDeviceFinder.h"
#include "Devices/ContentLayoutCommands.h"

namespace Halvane {

TessalyDeviceType::TessalyDeviceType(DeviceFramework1Locator* locator, DeviceBuilder* builder)
    : DeviceType(L"Vexa", L"0.1", L"Tessaly", locator, builder) {}

TessalyDeviceType::~TessalyDeviceType() = default;

std::vector<std::wstring> TessalyDeviceType::getKnownModels() const {
    return {};
}

bool TessalyDeviceType::supports(const Halvane::DeviceFramework2::Device::Cmd& cmd) const {
    // The cast tests the command's dynamic type, so classes derived from SetPointOfView match too.
    if (dynamic_cast<const Halvane::DeviceFramework2::ContentLayoutCommands::SetPointOfView*>(&cmd))
        return true;
    return DeviceType::supports(cmd);
}

bool TessalyDeviceType::isSameType(const DeviceType* other) const {
    // A null pointer casts to null and so gives false.
    return dynamic_cast<const TessalyDeviceType*>(other) != nullptr;
}

const DeviceType& tessalyDeviceType() {
    // Initialising a function-local static is thread-safe, and the finder and builder instances
    // are obtained before the type is constructed.
    static const TessalyDeviceType type(&TessalyDeviceFinder::instance(), &TessalyDeviceBuilder::instance());
    return type;
}

}  // namespace Halvane
