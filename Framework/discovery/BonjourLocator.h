#pragma once

#include "discovery/DeviceInfo.h"
#include "discovery/Export.h"
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace Halvane {
namespace DeviceFramework2 {
namespace Discovery {

/// The dns_sd error code.
using DNSServiceErrorType = std::int32_t;

/// Browses DNS-SD for one service type for a fixed time, resolving every instance it hears of
/// into a DeviceInfo. Belongs to a thread that runs a Qt event loop; the resolve and address
/// waits of one service block that thread for a bounded time.
class DEVICEFINDER_EXPORT BonjourLocator : public QObject {
    Q_OBJECT
public:
    explicit BonjourLocator(QObject* parent = nullptr);
    /// Ends a running browse without a signal.
    ~BonjourLocator() override;

    /// The symbolic name of a dns_sd error ("kDNSServiceErr_ServiceNotRunning");
    /// "kDNSServiceErr_Unknown" for codes without one.
    static QString dnsServiceErrorName(DNSServiceErrorType error);

Q_SIGNALS:
    void serviceErrorSignal(DNSServiceErrorType error);
    void bonjourServiceResolved(std::shared_ptr<DeviceInfo> deviceInfo);
    void searchComplete();

public Q_SLOTS:
    /// Starts a browse for `serviceType` (a running one ends without a signal); it ends with
    /// searchComplete when the browse time is over. BonjourBrowserInitException when it cannot
    /// start.
    void browseForBonjourServices(QString serviceType);

private:
    void cleanup();
    void readReplies();
    void browseTimedOut();
    void resolve(const char* serviceName, const char* regtype, const char* replyDomain);
    friend struct BonjourReplies;  // the dns_sd callbacks of the browse, resolve and address query

    void* m_browse = nullptr;              // the browse handle; null while no browse runs
    QSocketNotifier* m_watcher = nullptr;  // child; null while no browse runs
    QTimer* m_timer = nullptr;             // child; single-shot, the browse time
    bool m_resolved = false;               // the current resolve answered
};

}  // namespace Discovery
}  // namespace DeviceFramework2
}  // namespace Halvane
