#include "Devices/PatternInterfaces.h"

#include "Devices/ControlInterfaces.h"
#include "Devices/DeviceCasts.h"
#include "Devices/InterfaceDefinition.h"
#include "DeviceHub/Device.h"

DEFINE_DEVICE_INTERFACE(TestPatternInterface)
DEFINE_DEVICE_INTERFACE(UserTestPatternInterface)
DEFINE_DEVICE_INTERFACE(IdentifyProjectorTestPatternInterface)
DEFINE_DEVICE_INTERFACE_ON(PreWarpBlockPatternInterface, BlockPatternOperations)
DEFINE_DEVICE_INTERFACE_ON(ProjectorBlockPatternInterface, BlockPatternOperations)
DEFINE_DEVICE_INTERFACE(GridTestPatternInterface)
DEFINE_DEVICE_INTERFACE(UploadTestPatternInterface)
DEFINE_DEVICE_INTERFACE(CheckPatternInterface)
DEFINE_DEVICE_INTERFACE(ProjectorBusyInterface)

ProjectorBusyPatternGenerator::ProjectorBusyPatternGenerator(Halvane::DeviceFramework2::Device::AbstractDevice* device)
    : ProjectorBusyInterface(Halvane::DeviceFramework2::Device::deprecatedDeviceFromAbstractDevice(device)),
      m_userTestPattern(getDevice() ? dynamic_cast<UserTestPatternInterface*>(
                                          getDevice()->getInterface(UserTestPatternInterface::interfaceTypeName))
                                    : nullptr) {}

ProjectorBusyPatternGenerator::~ProjectorBusyPatternGenerator() = default;

std::vector<Point<int, 2>> ProjectorBusyPatternGenerator::busyPoints() const {
    int width = 1920;
    int height = 1080;
    if (Device* device = getDevice()) {
        if (auto* status = dynamic_cast<StatusInterface*>(device->getInterface(StatusInterface::interfaceTypeName))) {
            const std::vector<int> size = status->getNativeResolution();
            if (size.size() >= 2 && size[0] > 0 && size[1] > 0) {
                width = size[0];
                height = size[1];
            }
        }
    }
    return {Point<int, 2>(width / 2, height / 2)};
}

void ProjectorBusyPatternGenerator::showProjectorBusy() {
    drawProjectorBusyPattern(busyPoints());
}

void ProjectorBusyPatternGenerator::hideProjectorBusy() {
    if (!m_userTestPattern)
        return;
    m_userTestPattern->clearUserTestPattern(false);
    m_userTestPattern->flushUserTestPattern(false);
}

namespace InternalTestPattern {

int getDefaultFirstUploadSlot() {
    return 1000;
}

}  // namespace InternalTestPattern
