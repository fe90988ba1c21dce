#include "DeviceManager/Ombrin/device/DaventasDeviceBuilder.h"

#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "DeviceManager/Ombrin/device/OmbrinDeviceBuilder.h"
#include "Communicator/Communicator.h"
#include "DeviceHub/DeviceTemplate.h"
#include <memory>
#include <optional>
#include <string>

namespace {

const wchar_t* const kDeviceName = L"Velkor";

Device* newDevice(const std::wstring& name, Communicator* communicator, const std::wstring& id) {
    return new Halvane::DeviceFramework2::DaventaDevice(name, communicator, id, nullptr);
}

}  // namespace

DaventasDeviceBuilder* DaventasDeviceBuilder::getInstance() {
    // Made once for the process (the function-local static is initialised thread-safely).
    static DaventasDeviceBuilder instance;
    return &instance;
}

DaventasDeviceBuilder::~DaventasDeviceBuilder() = default;

Device* DaventasDeviceBuilder::build(xercesc::DOMNode* node) {
    std::optional<Ombrin::SavedDevice> saved = Ombrin::readSavedDevice(node);
    if (!saved)
        return nullptr;
    return newDevice(saved->name, saved->communicator.release(), saved->id);
}

Device* DaventasDeviceBuilder::build(const DeviceTemplate& deviceTemplate) {
    return newDevice(kDeviceName, deviceTemplate.createCommunicator().release(), std::wstring());
}

Device* DaventasDeviceBuilder::build(Communicator* communicator) {
    return newDevice(kDeviceName, communicator, std::wstring());
}
