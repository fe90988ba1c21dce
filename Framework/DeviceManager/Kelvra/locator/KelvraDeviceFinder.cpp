#include "DeviceManager/Kelvra/locator/KelvraDeviceFinder.h"

#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/clientapi/data/StatusItem.h"
#include <QHostAddress>
#include <mutex>

namespace Halvane::KelvraDevice {

using LibKelvra::CPqzMessage;
using LibKelvra::CResultCode;

namespace {

constexpr const char* kServiceType = "_kelvraserial._tcp";
constexpr int kFamilyProbeItem = 998;

std::mutex answerWaitMutex;
std::function<int(int)> answerWaitForTesting;  // guarded by answerWaitMutex

/// A client of one read on a socket that is someone else's: synchronous, and detached again
/// before it goes, so the socket keeps nothing of it.
class ProbeClient : public LibClientApi::CClientApi {
public:
    explicit ProbeClient(QTcpSocket* socket) {
        setIODevice(socket);
        setSynchronousMode(SynchronousMode);
    }
    ~ProbeClient() override { setIODevice(nullptr); }

    CResultCode sendAndWait(CPqzMessage& request, CPqzMessage& answer, int timeoutMs) override {
        std::function<int(int)> wait;
        {
            std::lock_guard<std::mutex> lock(answerWaitMutex);
            wait = answerWaitForTesting;
        }
        return CClientApi::sendAndWait(request, answer, wait ? wait(timeoutMs) : timeoutMs);
    }
};

// Status item `id` as text; empty when it cannot be read.
QString statusText(const std::shared_ptr<QTcpSocket>& socket, int id) {
    if (!socket)
        return QString();
    ProbeClient client(socket.get());
    LibKelvra::CStatusItem item;
    if (client.getStatusItem(id, &item, true) != 0)
        return QString();
    return item.valueString();
}

}  // namespace

KelvraDeviceFinder::KelvraDeviceFinder()
    : DeviceFinder(nullptr), m_locator(std::make_unique<DeviceFramework2::Discovery::BonjourLocator>(nullptr)) {
    connect(m_locator.get(), &DeviceFramework2::Discovery::BonjourLocator::bonjourServiceResolved, this,
            &KelvraDeviceFinder::deviceFound);
    connect(m_locator.get(), &DeviceFramework2::Discovery::BonjourLocator::searchComplete, this,
            &KelvraDeviceFinder::searchComplete);
}

KelvraDeviceFinder::~KelvraDeviceFinder() = default;

void KelvraDeviceFinder::setAnswerWaitForTesting(std::function<int(int requestedMs)> answerWait) {
    std::lock_guard<std::mutex> lock(answerWaitMutex);
    answerWaitForTesting = std::move(answerWait);
}

void KelvraDeviceFinder::broadcastSearch() {
    m_locator->browseForBonjourServices(broadcastSearchServiceTypeString());
}

QString KelvraDeviceFinder::broadcastSearchServiceTypeString() {
    return QString::fromLatin1(kServiceType);
}

QList<std::uint32_t> KelvraDeviceFinder::getMacPrefixList() const {
    return {0x0004A3};
}

void KelvraDeviceFinder::verifyDevice(std::shared_ptr<QTcpSocket> socket, QString) {
    if (socket && isKelvraProjector(socket)) {
        auto info = std::make_shared<DeviceFramework2::Discovery::DeviceInfo>();
        info->hostName = getId(socket);
        info->ipAddress = QHostAddress(socket->peerAddress().toIPv4Address()).toString();
        info->port = socket->peerPort();
        Q_EMIT deviceFound(info);
    }
    Q_EMIT searchComplete();
}

bool KelvraDeviceFinder::isKelvraProjector(std::shared_ptr<QTcpSocket> socket) {
    if (!socket)
        return false;
    ProbeClient client(socket.get());
    // A list that does not come is no answer from the family: no second attempt.
    if (client.getStatusList(nullptr) != 0)
        return false;
    LibKelvra::CStatusItem item;
    return client.getStatusItem(kFamilyProbeItem, &item, true) == 0;
}

QString KelvraDeviceFinder::getId(std::shared_ptr<QTcpSocket> socket) {
    return statusText(socket, 814);
}

QString KelvraDeviceFinder::getMacAddress(std::shared_ptr<QTcpSocket> socket) {
    return statusText(socket, 403);
}

QString KelvraDeviceFinder::getModel(std::shared_ptr<QTcpSocket> socket) {
    return statusText(socket, 11);
}

QString KelvraDeviceFinder::getDescription(std::shared_ptr<QTcpSocket> socket) {
    if (!socket)
        return QString();
    QString firmware;
    {
        // One client on the socket at a time: the MAC address is read by a client of its own.
        ProbeClient client(socket.get());
        LibKelvra::CStatusItem item;
        if (client.getStatusItem(0, &item, true) != 0)
            return QString();
        firmware = item.valueString();
    }
    return getMacAddress(socket) + QStringLiteral(" / ") + firmware + QStringLiteral(" / 4096 / 2048");
}

}  // namespace Halvane::KelvraDevice
