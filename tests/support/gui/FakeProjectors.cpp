#include "FakeProjectors.h"

namespace PlyraTest {

PlatformTesting::FakeDevice& makeFakeProjectorDevice(PlatformTesting::FakeDeviceManager& manager,
                                                     const std::shared_ptr<PlatformTesting::FakeCallLog>& log,
                                                     const std::wstring& uid, const std::wstring& name,
                                                     Communicator* communicator) {
    PlatformTesting::FakeDevice::Config config;
    config.uid = uid;
    config.name = name;
    config.mac = uid;
    config.log = log;
    config.communicator = communicator;
    config.with({PlatformTesting::FakeInterface::Warp, PlatformTesting::FakeInterface::Status,
                 PlatformTesting::FakeInterface::TestPattern});
    const std::wstring description = L"<device UID=\"" + uid + L"\"/>";
    manager.scriptCreate(description, std::make_unique<PlatformTesting::FakeDevice>(config));
    return dynamic_cast<PlatformTesting::FakeDevice&>(*manager.createDevice(description, true, L""));
}

}  // namespace PlyraTest
