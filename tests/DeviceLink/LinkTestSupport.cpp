#include "LinkTestSupport.h"

#include "communication/LinkWaits.h"

#include "CoreApplication.h"

using Halvane::DeviceFramework2::Communication::LinkWaits;

namespace LinkTest {

void ReportLog::add(std::string source, const std::string& message) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back({std::move(source), message});
    }
    m_changed.notify_all();
}

std::vector<ReportLog::Report> ReportLog::reports() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
}

bool ReportLog::waitFor(const std::string& text, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        for (const auto& r : m_reports)
            if (r.message.find(text) != std::string::npos)
                return true;
        return false;
    });
}

bool ReportLog::contains(const std::string& text) const {
    return count(text) > 0;
}

int ReportLog::count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& r : m_reports)
        n += r.message.find(text) != std::string::npos;
    return n;
}

ShortWaits::ShortWaits(int connectMs, int replyMs, int pauseMs, int defaultConnectMs) {
    LinkWaits& waits = LinkWaits::instance();
    m_connect = waits.connectTimeoutMs.exchange(connectMs);
    m_reply = waits.tcpReplyTimeoutMs.exchange(replyMs);
    m_pause = waits.tcpRetryPauseMs.exchange(pauseMs);
    m_defaultConnect = waits.tcpDefaultConnectTimeoutMs.exchange(defaultConnectMs);
}

ShortWaits::~ShortWaits() {
    LinkWaits& waits = LinkWaits::instance();
    waits.connectTimeoutMs = m_connect;
    waits.tcpReplyTimeoutMs = m_reply;
    waits.tcpRetryPauseMs = m_pause;
    waits.tcpDefaultConnectTimeoutMs = m_defaultConnect;
}

namespace {

// Qt's event loops on the transport threads want an application object.
const bool application = PlyraTest::addCoreApplication("DeviceLinkTests");

}  // namespace

}  // namespace LinkTest
