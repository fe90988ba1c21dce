#include "discovery/DeviceFinder.h"

namespace Halvane {
namespace DeviceFramework2 {
namespace Discovery {

DeviceFinder::DeviceFinder(QObject* parent) : QObject(parent) {
    qRegisterMetaType<std::shared_ptr<DeviceInfo>>("std::shared_ptr<DeviceInfo>");
}

DeviceFinder::~DeviceFinder() = default;

bool DeviceFinder::doesMatchDeviceMACPrefix(std::uint32_t prefix) const {
    return deviceMACPrefixes().contains(prefix);
}

}  // namespace Discovery
}  // namespace DeviceFramework2
}  // namespace Halvane
