#pragma once

#include "discovery/DeviceFinder.h"
#include "discovery/DeviceInfo.h"
#include "discovery/Export.h"
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Halvane {
namespace DeviceFramework2 {
namespace Discovery {

/// The process-wide registry of locators: a broadcast search on all of them with one
/// completion, and a manual search over a range of IPv4 addresses. Belongs to the thread that
/// first asked for it; the first getInstance must not race another.
class DEVICEFINDER_EXPORT DeviceFinderService : public QObject {
    Q_OBJECT
public:
    /// Finds the hardware address ("00:04:a3:12:34:56") of an IPv4 address; empty when unknown.
    using HardwareAddressLookup = std::function<std::string(const std::string& address)>;

    static DeviceFinderService* getInstance();
    static void deleteInstance();

    void registerDeviceFinder(std::shared_ptr<DeviceFinder> finder);
    /// Replaces the neighbour-table lookup (tests).
    void setHardwareAddressLookup(HardwareAddressLookup lookup);

    static DeviceFinderService* m_instance;
    static constexpr std::uint16_t SOCKET_TIMEOUT_MS = 500;  // the default of DiscoveryWaits::socketTimeoutMs

Q_SIGNALS:
    void deviceFound(std::shared_ptr<DeviceInfo> deviceInfo);
    void searchComplete();

public Q_SLOTS:
    void doBroadcastSearch();
    void doManualSearch(QString startIpAddress, QString endIpAddress, quint32 port = 3003,
                        QString password = QString());

private:
    explicit DeviceFinderService(QObject* parent = nullptr);
    ~DeviceFinderService() override;
    void finderCompleted();
    std::uint32_t prefixOf(std::uint32_t address) const;

    std::vector<std::shared_ptr<DeviceFinder>> m_finders;
    std::uint64_t m_completed = 0;
    HardwareAddressLookup m_lookup;
};

}  // namespace Discovery
}  // namespace DeviceFramework2
}  // namespace Halvane
