#pragma once

#include "Testing/FakeDevice.h"
#include <memory>

class BaseInterface;

namespace PlatformTesting {

/// The recording implementation of one interface of a fake device.
std::unique_ptr<BaseInterface> makeFakeInterface(FakeInterface which, FakeDevice& device);

}  // namespace PlatformTesting
