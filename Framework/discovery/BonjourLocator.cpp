/*
 * Finds devices over DNS-SD in three nested steps: browse for a service type, resolve each
 * announced instance, and query the address of its host. A socket notifier drives the browse from
 * the event loop, while the resolve and the address query run to their end inside the browse
 * callback. The result leaves as a DeviceInfo signal. A single-shot timer ends the search, and
 * cleanup is the one place that releases the browse handle and its notifier.
 */
#include "discovery/BonjourLocator.h"

#include "discovery/DeviceFinderExceptions.h"
#include "discovery/DiscoveryWaits.h"

#include "System/DnsSd.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>

#include <charconv>
#include <map>
#include <string>

namespace Halvane {
namespace DeviceFramework2 {
namespace Discovery {

namespace Sd = Halvane::DnsSd;

namespace {

/// What one address query answers.
struct AddressAnswer {
    QString address;
    bool answered = false;
};

/// The family number of a TXT record: the whole value of its "family" entry as an unsigned
/// decimal number; 0 when there is none or it is no number.
std::uint32_t familyOf(std::uint16_t txtLength, const unsigned char* txtRecord) {
    std::uint8_t length = 0;
    const void* value = Sd::TXTRecordGetValuePtr(txtLength, txtRecord, "family", &length);
    if (!value || length == 0)
        return 0;
    const char* begin = static_cast<const char*>(value);
    std::uint32_t family = 0;
    const auto [end, error] = std::from_chars(begin, begin + length, family);
    return error == std::errc() && end == begin + length ? family : 0;
}

}  // namespace

// Static functions because dns_sd takes plain C callbacks. The context pointer is what was given
// when the operation started: the locator for browse and resolved, an AddressAnswer for address.
struct BonjourReplies {
    static void browse(Sd::DNSServiceRef, Sd::DNSServiceFlags flags, std::uint32_t, Sd::DNSServiceErrorType error,
                       const char* serviceName, const char* regtype, const char* replyDomain, void* context) {
        auto* locator = static_cast<BonjourLocator*>(context);
        if (!locator)
            return;
        if (error != Sd::kDNSServiceErr_NoError) {
            Q_EMIT locator->serviceErrorSignal(error);
            return;
        }
        // The browse goes on until its time is over: the DNS-SD service may announce each
        // instance in a reply of its own, none of them flagged as one of more to come.
        if (flags & Sd::kDNSServiceFlagsAdd)
            locator->resolve(serviceName, regtype, replyDomain);
    }

    static void resolved(Sd::DNSServiceRef, Sd::DNSServiceFlags, std::uint32_t, Sd::DNSServiceErrorType error,
                         const char*, const char* hostTarget, std::uint16_t portNetworkOrder, std::uint16_t txtLength,
                         const unsigned char* txtRecord, void* context) {
        auto* locator = static_cast<BonjourLocator*>(context);
        if (!locator)
            return;
        // Set before the error check, so that a failed resolve also ends the wait in resolve().
        locator->m_resolved = true;
        if (error != Sd::kDNSServiceErr_NoError) {
            Q_EMIT locator->serviceErrorSignal(error);
            return;
        }
        QString hostName = QString::fromLatin1(hostTarget ? hostTarget : "");
        if (hostName.endsWith(QLatin1String(".local.")))
            hostName.chop(7);

        Sd::DNSServiceRef query = nullptr;
        // Lives on this stack frame while the query holds a pointer to it, so the query is
        // deallocated before the function returns.
        AddressAnswer answer;
        const Sd::DNSServiceErrorType started =
            Sd::DNSServiceQueryRecord(&query, 0, 0, hostTarget, Sd::kDNSServiceType_A, Sd::kDNSServiceClass_IN,
                                      &BonjourReplies::address, &answer);
        if (started != Sd::kDNSServiceErr_NoError) {
            Q_EMIT locator->serviceErrorSignal(started);
            return;
        }
        // When the time runs out or the query answers with an error, the address stays empty and
        // the device is still announced.
        Sd::processResultUntil(
            query, [&] { return answer.answered; }, DiscoveryWaits::instance().resolveTimeoutMs.load());

        auto info = std::make_shared<DeviceInfo>();
        info->hostName = hostName;
        // The port arrives in network byte order: the bytes 0x1F 0x90 mean 8080.
        info->port = ntohs(portNetworkOrder);
        info->ipAddress = answer.address;
        info->family = familyOf(txtLength, txtRecord);
        Q_EMIT locator->bonjourServiceResolved(info);
        Sd::DNSServiceRefDeallocate(query);
    }

    static void address(Sd::DNSServiceRef, Sd::DNSServiceFlags, std::uint32_t, Sd::DNSServiceErrorType error,
                        const char*, std::uint16_t, std::uint16_t, std::uint16_t rdataLength, const void* rdata,
                        std::uint32_t, void* context) {
        auto* answer = static_cast<AddressAnswer*>(context);
        if (!answer)
            return;
        answer->answered = true;
        if (error != Sd::kDNSServiceErr_NoError || rdataLength < 4 || !rdata)
            return;
        const auto* bytes = static_cast<const unsigned char*>(rdata);
        answer->address = QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
    }
};

BonjourLocator::BonjourLocator(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
    // Qt needs these types registered by name to carry them through queued signal connections, for
    // example to a receiver in another thread.
    qRegisterMetaType<std::shared_ptr<DeviceInfo>>("std::shared_ptr<DeviceInfo>");
    qRegisterMetaType<DNSServiceErrorType>("DNSServiceErrorType");
    m_timer->setSingleShot(true);
    // Only a starting value: browseForBonjourServices sets the configured browse time before it
    // starts the timer.
    m_timer->setInterval(5000);
    QObject::connect(m_timer, &QTimer::timeout, this, &BonjourLocator::browseTimedOut);
}

BonjourLocator::~BonjourLocator() {
    cleanup();
}

// Can be called repeatedly, also with no browse running. The notifier goes first because
// deallocating the handle closes the socket it watches.
void BonjourLocator::cleanup() {
    delete m_watcher;
    m_watcher = nullptr;
    if (m_browse) {
        Sd::DNSServiceRefDeallocate(static_cast<Sd::DNSServiceRef>(m_browse));
        m_browse = nullptr;
    }
}

void BonjourLocator::browseForBonjourServices(QString serviceType) {
    cleanup();
    // Stopped so that the timeout of an earlier browse cannot end the new one. If starting fails
    // below, the timer stays off and no searchComplete follows the exception.
    m_timer->stop();
    Sd::DNSServiceRef browse = nullptr;
    const QByteArray type = serviceType.toUtf8();
    const Sd::DNSServiceErrorType error =
        Sd::DNSServiceBrowse(&browse, 0, 0, type.constData(), nullptr, &BonjourReplies::browse, this);
    if (error != Sd::kDNSServiceErr_NoError)
        throw Exceptions::BonjourBrowserInitException(dnsServiceErrorName(error).toStdString());
    // Stored before the socket check, so that cleanup can release the handle if that check fails.
    m_browse = browse;
    const int socket = Sd::DNSServiceRefSockFD(browse);
    if (socket < 0) {
        cleanup();
        throw Exceptions::BonjourBrowserInitException("invalid socket descriptor");
    }
    m_watcher = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    QObject::connect(m_watcher, &QSocketNotifier::activated, this, &BonjourLocator::readReplies);
    m_timer->setInterval(DiscoveryWaits::instance().browseTimeoutMs.load());
    m_timer->start();
}

void BonjourLocator::readReplies() {
    if (!m_browse)
        return;
    // DNSServiceProcessResult blocks until data is there, so it is called when the notifier
    // reports the socket readable. It runs the browse callback, and with it the resolves, before
    // it returns.
    const Sd::DNSServiceErrorType error = Sd::DNSServiceProcessResult(static_cast<Sd::DNSServiceRef>(m_browse));
    if (error != Sd::kDNSServiceErr_NoError) {
        // A connection that fails on every read would keep the thread busy: it is watched no
        // longer, and the browse ends when its time is over.
        cleanup();
        Q_EMIT serviceErrorSignal(error);
    }
}

void BonjourLocator::browseTimedOut() {
    // Cleaned up before the signal: a slot may start a new browse right away, and a later cleanup
    // would tear that one down.
    cleanup();
    Q_EMIT searchComplete();
}

void BonjourLocator::resolve(const char* serviceName, const char* regtype, const char* replyDomain) {
    Sd::DNSServiceRef resolveRef = nullptr;
    // Reset for each service; a value left true by the previous one would end this wait at once.
    m_resolved = false;
    if (Sd::DNSServiceResolve(&resolveRef, 0, 0, serviceName, regtype, replyDomain, &BonjourReplies::resolved, this) !=
        Sd::kDNSServiceErr_NoError)
        return;  // a service that cannot be resolved is skipped
    // The resolved callback runs within this wait and does its own address wait, so one service
    // can hold the thread for longer than a single resolve timeout.
    Sd::processResultUntil(
        resolveRef, [this] { return m_resolved; }, DiscoveryWaits::instance().resolveTimeoutMs.load());
    Sd::DNSServiceRefDeallocate(resolveRef);
}

QString BonjourLocator::dnsServiceErrorName(DNSServiceErrorType error) {
    static const std::map<DNSServiceErrorType, const char*> names = {
        {0, "kDNSServiceErr_NoError"},
        {-65537, "kDNSServiceErr_Unknown"},
        {-65538, "kDNSServiceErr_NoSuchName"},
        {-65539, "kDNSServiceErr_NoMemory"},
        {-65540, "kDNSServiceErr_BadParam"},
        {-65541, "kDNSServiceErr_BadReference"},
        {-65542, "kDNSServiceErr_BadState"},
        {-65543, "kDNSServiceErr_BadFlags"},
        {-65544, "kDNSServiceErr_Unsupported"},
        {-65545, "kDNSServiceErr_NotInitialized"},
        {-65547, "kDNSServiceErr_AlreadyRegistered"},
        {-65548, "kDNSServiceErr_NameConflict"},
        {-65549, "kDNSServiceErr_Invalid"},
        {-65550, "kDNSServiceErr_Firewall"},
        {-65551, "kDNSServiceErr_Incompatible"},
        {-65552, "kDNSServiceErr_BadInterfaceIndex"},
        {-65553, "kDNSServiceErr_Refused"},
        {-65554, "kDNSServiceErr_NoSuchRecord"},
        {-65555, "kDNSServiceErr_NoAuth"},
        {-65556, "kDNSServiceErr_NoSuchKey"},
        {-65557, "kDNSServiceErr_NATTraversal"},
        {-65558, "kDNSServiceErr_DoubleNAT"},
        {-65559, "kDNSServiceErr_BadTime"},
        {-65563, "kDNSServiceErr_ServiceNotRunning"},
        {-65568, "kDNSServiceErr_Timeout"},
    };
    // A code outside the table, such as 1, answers the same name as -65537.
    const auto found = names.find(error);
    return QString::fromLatin1(found == names.end() ? "kDNSServiceErr_Unknown" : found->second);
}

}  // namespace Discovery
}  // namespace DeviceFramework2
}  // namespace Halvane
