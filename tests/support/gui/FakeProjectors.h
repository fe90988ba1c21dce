#pragma once

#include "Testing/FakeCallLog.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceManager.h"

#include <memory>
#include <string>

class Communicator;

namespace PlyraTest {

/// A fake projector (warp, status and test-pattern interfaces, 1920 x 1200) that `manager`
/// holds once under the identifier `uid`, named `name`, whose calls land in `log`.
/// `communicator` (may be null) is owned by the device: an offline one marks it as offline.
PlatformTesting::FakeDevice& makeFakeProjectorDevice(PlatformTesting::FakeDeviceManager& manager,
                                                     const std::shared_ptr<PlatformTesting::FakeCallLog>& log,
                                                     const std::wstring& uid, const std::wstring& name,
                                                     Communicator* communicator = nullptr);

}  // namespace PlyraTest
