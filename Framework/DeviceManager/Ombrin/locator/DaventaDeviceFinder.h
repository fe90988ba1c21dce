#pragma once

#include "DeviceManager/Ombrin/locator/OmbrinDeviceFinder.h"

/// The locator of the OEM-built variant: the family's locator with a singleton of its own; the
/// family's search reports the variant's projectors too. Threads: as OmbrinDeviceFinder.
class DaventaDeviceFinder : public OmbrinDeviceFinder {
public:
    /// The variant's locator; made on the first call, lives until the process ends.
    static DaventaDeviceFinder* getInstance();

protected:
    DaventaDeviceFinder();
    ~DaventaDeviceFinder() override;
};
