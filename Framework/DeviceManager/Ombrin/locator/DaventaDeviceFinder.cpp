#include "DeviceManager/Ombrin/locator/DaventaDeviceFinder.h"

DaventaDeviceFinder* DaventaDeviceFinder::getInstance() {
    // Never deleted: device types of the registry keep pointing at it until the process ends.
    static DaventaDeviceFinder* const instance = new DaventaDeviceFinder;
    return instance;
}

DaventaDeviceFinder::DaventaDeviceFinder() = default;

DaventaDeviceFinder::~DaventaDeviceFinder() = default;
