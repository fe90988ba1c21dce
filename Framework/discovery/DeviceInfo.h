#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <memory>

namespace Halvane {
namespace DeviceFramework2 {
namespace Discovery {

/// One device found on the network; made once by its finder and never changed after it was
/// reported, so every receiver may read it on any thread.
struct DeviceInfo {
    QString hostName;   // the DNS-SD host target without its local-domain suffix
    QString ipAddress;  // dotted decimal
    std::uint32_t port = 0;
    std::uint32_t family = 0;  // 0: none announced
};

}  // namespace Discovery
}  // namespace DeviceFramework2
}  // namespace Halvane

Q_DECLARE_METATYPE(std::shared_ptr<Halvane::DeviceFramework2::Discovery::DeviceInfo>)
