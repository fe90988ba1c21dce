#include "discovery/DeviceFinderService.h"

#include "discovery/DiscoveryWaits.h"

#include "System/NetworkAdapters.h"

#include <QHostAddress>

namespace Halvane {
namespace DeviceFramework2 {
namespace Discovery {

DeviceFinderService* DeviceFinderService::m_instance = nullptr;

DeviceFinderService::DeviceFinderService(QObject* parent)
    : QObject(parent), m_lookup([](const std::string& address) { return NetworkAdapters::macOf(address); }) {
    qRegisterMetaType<std::shared_ptr<DeviceInfo>>("std::shared_ptr<DeviceInfo>");
}

DeviceFinderService::~DeviceFinderService() = default;

DeviceFinderService* DeviceFinderService::getInstance() {
    if (!m_instance)
        m_instance = new DeviceFinderService(nullptr);
    return m_instance;
}

void DeviceFinderService::deleteInstance() {
    delete m_instance;
    m_instance = nullptr;
}

void DeviceFinderService::registerDeviceFinder(std::shared_ptr<DeviceFinder> finder) {
    QObject::connect(finder.get(), &DeviceFinder::deviceFound, this, &DeviceFinderService::deviceFound);
    QObject::connect(finder.get(), &DeviceFinder::searchComplete, this, &DeviceFinderService::finderCompleted);
    m_finders.push_back(std::move(finder));
}

void DeviceFinderService::setHardwareAddressLookup(HardwareAddressLookup lookup) {
    m_lookup = std::move(lookup);
}

void DeviceFinderService::doBroadcastSearch() {
    m_completed = 0;
    for (const auto& finder : m_finders)
        finder->beginBroadcastSearch();
}

void DeviceFinderService::finderCompleted() {
    ++m_completed;
    if (m_completed == m_finders.size())
        Q_EMIT searchComplete();
}

std::uint32_t DeviceFinderService::prefixOf(std::uint32_t address) const {
    if (!m_lookup)
        return 0;
    const std::string mac = m_lookup(QHostAddress(address).toString().toStdString());
    const long prefix = NetworkAdapters::macPrefix(mac);
    return prefix < 0 ? 0 : static_cast<std::uint32_t>(prefix);
}

void DeviceFinderService::doManualSearch(QString startIpAddress, QString endIpAddress, quint32 port, QString password) {
    bool ok = false;
    const std::uint32_t start = QHostAddress(startIpAddress).toIPv4Address(&ok);
    const std::uint32_t first = ok ? start : 0;
    const std::uint32_t end = QHostAddress(endIpAddress).toIPv4Address(&ok);
    const std::uint32_t last = ok ? end : 0;
    auto socket = std::make_shared<QTcpSocket>();
    for (std::uint64_t address = first; address <= last; ++address) {
        const auto ipv4 = static_cast<std::uint32_t>(address);
        socket->connectToHost(QHostAddress(ipv4), static_cast<quint16>(port), QIODevice::ReadWrite);
        if (socket->waitForConnected(DiscoveryWaits::instance().socketTimeoutMs.load())) {
            const std::uint32_t prefix = prefixOf(ipv4);
            for (const auto& finder : m_finders) {
                if (finder->doesMatchDeviceMACPrefix(prefix)) {
                    finder->examineConnectedDevice(socket, password);
                    break;
                }
            }
        }
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->close();
        socket->abort();  // also an attempt still under way
    }
    Q_EMIT searchComplete();
}

}  // namespace Discovery
}  // namespace DeviceFramework2
}  // namespace Halvane
