#pragma once

#include "DeviceHub/DeviceType.h"
#include <string>
#include <vector>

/// The type of the family's projectors: "Q6M", version "1.0", category "Projector", with the
/// family's locator and builder.
class OmbrinDeviceType : public DeviceType {
public:
    OmbrinDeviceType();
    ~OmbrinDeviceType() override;
    std::vector<std::wstring> getKnownModels() const override;
    bool isSameType(const DeviceType* other) const override;
};

/// The type of the OEM-built variant: "Velkor", version "1.0", category "Projector".
class DaventasDeviceType : public DeviceType {
public:
    DaventasDeviceType();
    ~DaventasDeviceType() override;
    std::vector<std::wstring> getKnownModels() const override;
    bool isSameType(const DeviceType* other) const override;
};

/// The one family type of the process, made on first call (thread-safely) and kept until exit.
const DeviceType& getOmbrinDeviceType();
/// The one OEM variant type of the process, likewise.
const DeviceType& getDaventasDeviceType();

/// Registers the family's type (for normal and broadcast searches) and the OEM variant's
/// type (normal only) with the device-type registry.
void initializeOmbrin();

/// The memory-location number that stands for "no memory location" on the family's projectors.
int disableMemoryLocation();
