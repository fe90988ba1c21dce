/*
 * Defines the two projector device types, ties each to its finder and builder singletons, and
 * registers both with the device-type manager. Each type is a function-local static, so
 * initializeOmbrin registers the same objects that the two getters return to other callers.
 */
#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"

#include "DeviceManager/Ombrin/device/DaventasDeviceBuilder.h"
#include "DeviceManager/Ombrin/device/OmbrinDeviceBuilder.h"
#include "DeviceManager/Ombrin/locator/DaventaDeviceFinder.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceFinder.h"

OmbrinDeviceType::OmbrinDeviceType()
    : DeviceType(L"Q6M", L"1.0", L"Projector", OmbrinDeviceFinder::getInstance(), OmbrinDeviceBuilder::getInstance()) {}

OmbrinDeviceType::~OmbrinDeviceType() = default;

std::vector<std::wstring> OmbrinDeviceType::getKnownModels() const {
    return {};
}

// Compares by class, not by name or version. dynamic_cast yields null for a null `other` as well
// as for an unrelated type, so both answer false.
bool OmbrinDeviceType::isSameType(const DeviceType* other) const {
    return dynamic_cast<const OmbrinDeviceType*>(other) != nullptr;
}

DaventasDeviceType::DaventasDeviceType()
    : DeviceType(L"Velkor", L"1.0", L"Projector", DaventaDeviceFinder::getInstance(),
                 DaventasDeviceBuilder::getInstance()) {}

DaventasDeviceType::~DaventasDeviceType() = default;

std::vector<std::wstring> DaventasDeviceType::getKnownModels() const {
    return {};
}

bool DaventasDeviceType::isSameType(const DeviceType* other) const {
    return dynamic_cast<const DaventasDeviceType*>(other) != nullptr;
}

const DeviceType& getOmbrinDeviceType() {
    static const OmbrinDeviceType type;
    return type;
}

const DeviceType& getDaventasDeviceType() {
    static const DaventasDeviceType type;
    return type;
}

void initializeOmbrin() {
    DeviceTypeManager& registry = DeviceTypeManager::getInstance();
    // The first getter call constructs the type and thereby fetches its finder and builder; the
    // second reuses that object.
    registry.addDeviceType(getOmbrinDeviceType());
    registry.addBroadcastDeviceType(getOmbrinDeviceType());
    registry.addDeviceType(getDaventasDeviceType());
}

int disableMemoryLocation() {
    return 0;
}
