/*
 * Runs initialize() from the constructor body, once the BaseDevice part has been built.
 */
#include "Testing/FakeBaseDevice.h"

namespace PlatformTesting {

FakeBaseDevice::FakeBaseDevice() {
    initialize();
}

FakeBaseDevice::~FakeBaseDevice() = default;

}  // namespace PlatformTesting
