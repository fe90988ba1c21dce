/*
 * Asks a web scene service for its projectors over JSON-RPC and hands each one to a search
 * observer as a device template. The client is reduced to a link, a callable plus a URL, so the
 * discovery works from any source of replies. A search copies the link, makes one call, turns the
 * reply's records into templates and only then reports them one by one. The link and the stop flag
 * are shared between threads, each under its own mutex. The client or link has to be set before a
 * search, which otherwise ends at once.
 */
#include "DeviceManager/Ombrin/locator/QXRProjectorLocator.h"

#include "DeviceManager/Ombrin/locator/QXRProjectorTemplate.h"
#include "Common/JsonCompat.h"
#include "Common/Utf.h"
#include "DeviceHub/DeviceTemplate.h"
#include "communication/QXRClient.h"
#include <log4cxx/logger.h>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.QXR.QXRProjectorLocator");

constexpr char kDiscover[] = "projector:discover";

bool keptInUrl(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Works on UTF-8 bytes, not characters, so one non-ASCII letter becomes several escapes: "é" gives
// "%C3%A9" and "a b" gives "a%20b".
std::string percentEncoded(const std::string& utf8) {
    std::string encoded;
    // The byte must be unsigned: a negative char would be widened with its sign, and %02X would
    // print eight digits instead of two.
    for (const unsigned char c : utf8) {
        if (keptInUrl(c)) {
            encoded += static_cast<char>(c);
            continue;
        }
        // Room for "%", two digits and the terminating null.
        char escape[4];
        std::snprintf(escape, sizeof escape, "%%%02X", c);
        encoded += escape;
    }
    return encoded;
}

}  // namespace

QXRServiceLink serviceLinkOf(std::shared_ptr<Halvane::DeviceFramework2::Communication::QXRClient> client) {
    if (!client)
        return QXRServiceLink();
    QXRServiceLink link;
    link.url = client->url();
    // The lambda holds the shared pointer by value, so the client lives as long as any copy of the
    // link does.
    link.call = [client](const std::string& method, const Json::Value& params, int timeoutSeconds) {
        return client->call(method, params, timeoutSeconds);
    };
    return link;
}

std::wstring makeQXRProjectorUrl(const std::string& serviceUrl, const std::wstring& projectorId) {
    std::vector<std::wstring> pieces;
    const std::wstring url = Common::utf8ToWide(serviceUrl);
    std::size_t start = 0;
    while (start <= url.size()) {
        // Without a further slash, find answers npos and min turns it into the end of the text;
        // start then becomes size + 1 and ends the loop.
        const std::size_t slash = std::min(url.find(L'/', start), url.size());
        if (slash > start)
            pieces.push_back(url.substr(start, slash - start));
        start = slash + 1;
    }
    if (pieces.size() != 5)
        throw std::runtime_error("Malformed QXR Url: " + serviceUrl);
    return pieces[1] + L"/api/v1/simulation/sceneId/" + pieces[4] + L"/projectorId/" +
           Common::utf8ToWide(percentEncoded(Common::wideToUtf8(projectorId)));
}

void getQXRProjectors(std::vector<std::unique_ptr<DeviceTemplate>>& found, const QXRServiceLink& link) {
    if (!link.call)
        return;
    const Json::Value reply = link.call(kDiscover, Json::Value(), kQXRDiscoveryTimeoutSeconds);
    if (reply.isNull())
        throw std::runtime_error("Error during discovery of QXR projectors; null response from projector:discover");
    // The object test comes first because isMember and the lookup by name need an object. An
    // object with neither "result" nor "error" returns without a warning.
    if (!reply.isObject() || !reply.isMember("result") || reply["result"].isNull()) {
        if (!reply.isObject() || reply.isMember("error"))
            LOG4CXX_WARN(logger, "projector:discover gave no projectors: " << Common::JsonCompat::write(reply));
        return;
    }
    const Json::Value& result = reply["result"];
    if (!result.isArray()) {
        LOG4CXX_WARN(logger,
                     "projector:discover answered no list of projectors: " << Common::JsonCompat::write(result));
        return;
    }
    // Templates are gathered apart from `found`, because building a URL can throw midway; the
    // caller's list is then still as it was.
    std::vector<std::unique_ptr<DeviceTemplate>> made;
    for (Json::ArrayIndex i = 0; i < result.size(); ++i) {
        const Json::Value& record = result[i];
        if (!record.isObject()) {
            LOG4CXX_WARN(logger, "projector:discover record "
                                     << i << " is no projector: " << Common::JsonCompat::write(record));
            continue;
        }
        const std::wstring id = Common::utf8ToWide(qxrRecordText(record, "_id"));
        made.push_back(makeQXRProjectorDeviceTemplate(record, makeQXRProjectorUrl(link.url, id)));
    }
    for (auto& each : made)
        found.push_back(std::move(each));
}

void getQXRProjectors(std::vector<std::unique_ptr<DeviceTemplate>>& found,
                      const std::shared_ptr<Halvane::DeviceFramework2::Communication::QXRClient>& client) {
    getQXRProjectors(found, serviceLinkOf(client));
}

QXRProjectorLocator::QXRProjectorLocator() = default;

QXRProjectorLocator::~QXRProjectorLocator() = default;

void QXRProjectorLocator::setQXRClient(std::shared_ptr<Halvane::DeviceFramework2::Communication::QXRClient> client) {
    setServiceLink(serviceLinkOf(std::move(client)));
}

void QXRProjectorLocator::setServiceLink(QXRServiceLink link) {
    std::lock_guard<std::mutex> lock(m_linkMutex);
    std::swap(m_link, link);
    // The previous link (and the client it holds) goes with `link`, after the lock.
}

void QXRProjectorLocator::detectDevices(std::list<JavaDeviceTemplate*>&, const std::wstring&, unsigned, int,
                                        const std::wstring&) {}

void QXRProjectorLocator::broadcastObserverSearch(BroadcastWorkerObserver* observer, unsigned) {
    {
        // Clearing the flag here means that a stop made before the search starts has no effect on
        // it.
        std::lock_guard<std::recursive_mutex> lock(m_stopMutex);
        m_stop = false;
    }
    std::vector<std::unique_ptr<DeviceTemplate>> found;
    {
        // Held during the whole call, so replacing the link waits until the exchange is over. A
        // stop takes the other mutex and need not wait, but it shows only once the reply is in.
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (!m_link.call)
            return;
        const QXRServiceLink link = m_link;
        getQXRProjectors(found, link);
    }
    for (auto& each : found) {
        // Taken anew for each report, which lets a stop get in between two of them. Templates not
        // yet reported are freed with `found`.
        std::lock_guard<std::recursive_mutex> lock(m_stopMutex);
        if (m_stop)
            return;
        // release() gives the observer a raw pointer, and this list no longer frees the template.
        // Without an observer it stays owned here.
        if (observer)
            observer->deviceFound(each.release(), nullptr);
    }
}

void QXRProjectorLocator::stopBroadcastObserverSearch() {
    std::lock_guard<std::recursive_mutex> lock(m_stopMutex);
    m_stop = true;
}

bool QXRProjectorLocator::validateProjectorType(BroadcastWorkerObserver*, uint32_t, int, const std::wstring&) {
    return false;
}
