#pragma once

#include "discovery/DeviceInfo.h"
#include "discovery/Export.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <cstdint>
#include <memory>

namespace Halvane {
namespace DeviceFramework2 {
namespace Discovery {

/// Base of a device family's locator: reports found devices and the end of a search. Belongs
/// to the thread that created it.
class DEVICEFINDER_EXPORT DeviceFinder : public QObject {
    Q_OBJECT
public:
    explicit DeviceFinder(QObject* parent = nullptr);
    ~DeviceFinder() override;

    /// Starts the family's broadcast search; results through deviceFound, the end through
    /// searchComplete.
    virtual void beginBroadcastSearch() = 0;
    /// Examines a device reached by a manual search over its connected socket; done with the
    /// socket when it returns.
    virtual void examineConnectedDevice(std::shared_ptr<QTcpSocket> socket, QString password) = 0;
    /// The family's MAC prefixes (first three bytes, first most significant: 00:04:A3 is 1187).
    virtual QList<std::uint32_t> deviceMACPrefixes() const = 0;

    bool doesMatchDeviceMACPrefix(std::uint32_t prefix) const;

Q_SIGNALS:
    void deviceFound(std::shared_ptr<DeviceInfo> deviceInfo);
    void searchComplete();
};

}  // namespace Discovery
}  // namespace DeviceFramework2
}  // namespace Halvane
