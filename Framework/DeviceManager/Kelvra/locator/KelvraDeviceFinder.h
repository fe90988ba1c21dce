#pragma once

#include "DeviceManager/Kelvra/Export.h"
#include "discovery/BonjourLocator.h"
#include "discovery/DeviceFinder.h"
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <cstdint>
#include <functional>
#include <memory>

namespace Halvane::KelvraDevice {

/// The family's locator for the discovery service. Its broadcast search browses DNS-SD for
/// "_kelvraserial._tcp" and passes every resolved service on (deviceFound), ending with
/// searchComplete when the browse's time is over; in an address-range search the service hands
/// it each address whose card has the family's MAC prefix (00:04:A3) as a connected socket,
/// which it checks with the family probe (a projector that passes is reported with deviceFound)
/// before it signals searchComplete. Static members read a projector's identity over such a
/// socket with the family's client; they neither connect nor close it.
///
/// Threads: the finder and its browse belong to the thread that made it, whose event loop runs
/// the browse. The static members block their caller (up to the client's answer time per
/// request) and may run on any thread, one socket at a time.
class KELVRADEVICE_EXPORT KelvraDeviceFinder : public DeviceFramework2::Discovery::DeviceFinder {
    Q_OBJECT
public:
    static constexpr std::uint32_t kDefaultPort = 5001;
    static constexpr std::uint32_t kSocketTimeoutDefault = 4000;
    static constexpr std::uint16_t SOCKET_TIMEOUT_MS = 500;
    static constexpr std::uint16_t OMBRIN_FAMILY_ID = 54;

    KelvraDeviceFinder();
    ~KelvraDeviceFinder() override;

    /// Starts the DNS-SD browse (a running one is stopped first); BonjourBrowserInitException
    /// when it cannot start.
    void broadcastSearch();
    static QString broadcastSearchServiceTypeString();
    /// {0x0004A3}.
    QList<std::uint32_t> getMacPrefixList() const;
    /// The family probe on `socket`, then searchComplete; a projector of the family is reported
    /// first with deviceFound (its identifier as the host name, the socket's peer address and port).
    void verifyDevice(std::shared_ptr<QTcpSocket> socket, QString text);

    /// Whether the projector's status list has item 998.
    static bool isKelvraProjector(std::shared_ptr<QTcpSocket> socket);
    /// Status items 814, 403 and 11 as text; empty when they cannot be read.
    static QString getId(std::shared_ptr<QTcpSocket> socket);
    static QString getMacAddress(std::shared_ptr<QTcpSocket> socket);
    static QString getModel(std::shared_ptr<QTcpSocket> socket);
    /// "<MAC> / <item 0> / 4096 / 2048"; empty when item 0 cannot be read.
    static QString getDescription(std::shared_ptr<QTcpSocket> socket);

    // The discovery service's names of the operations above.
    void beginBroadcastSearch() override { broadcastSearch(); }
    void examineConnectedDevice(std::shared_ptr<QTcpSocket> socket, QString password) override {
        verifyDevice(std::move(socket), std::move(password));
    }
    QList<std::uint32_t> deviceMACPrefixes() const override { return getMacPrefixList(); }

    /// The browse (for tests, which bring its end forward).
    DeviceFramework2::Discovery::BonjourLocator& bonjourLocator() { return *m_locator; }

    /// How long the static members wait for an answer, given the limit the request asks for
    /// (tests; empty: that limit). Set while no read runs.
    static void setAnswerWaitForTesting(std::function<int(int requestedMs)> answerWait);

private:
    std::unique_ptr<DeviceFramework2::Discovery::BonjourLocator> m_locator;
};

}  // namespace Halvane::KelvraDevice
