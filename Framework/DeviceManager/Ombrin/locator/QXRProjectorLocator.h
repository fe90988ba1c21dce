#pragma once

#include "DeviceHub/Locator.h"
#include <json/json.h>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DeviceTemplate;
class JavaDeviceTemplate;
namespace Halvane::DeviceFramework2::Communication {
class QXRClient;
}

/// What a discovery asks of the web scene service: its JSON-RPC call, which answers the whole
/// reply (method, params, time limit in seconds), and the service's URL as the client was given
/// it. A link without a call stands for no client.
struct QXRServiceLink {
    std::function<Json::Value(const std::string& method, const Json::Value& params, int timeoutSeconds)> call;
    std::string url;
};

/// The link of `client` (it holds the client); an empty link for none.
QXRServiceLink serviceLinkOf(std::shared_ptr<Halvane::DeviceFramework2::Communication::QXRClient> client);

/// The time limit of "projector:discover", in seconds.
constexpr int kQXRDiscoveryTimeoutSeconds = 30;

/// Asks the service "projector:discover" (JSON null as params, kQXRDiscoveryTimeoutSeconds)
/// and appends one template per projector record of the reply's "result", in its order; the
/// URL of each is makeQXRProjectorUrl of the service URL and the record's "_id". A reply
/// without "result" (or with a null one) gives none; a "result" that is no array gives none
/// and a record that is no object is skipped, both with a warning. A null reply raises
/// std::runtime_error "Error during discovery of QXR projectors; null response from
/// projector:discover"; the call's own failures (its time-out) and a malformed service URL pass
/// through, and then nothing is appended.
void getQXRProjectors(std::vector<std::unique_ptr<DeviceTemplate>>& found, const QXRServiceLink& link);
void getQXRProjectors(std::vector<std::unique_ptr<DeviceTemplate>>& found,
                      const std::shared_ptr<Halvane::DeviceFramework2::Communication::QXRClient>& client);

/// The URL of a projector of the scene that `serviceUrl` (UTF-8) names: the service URL split at
/// "/" without empty pieces must have five, scheme://authority/first/second/scene, and the
/// answer is authority + "/api/v1/simulation/sceneId/" + scene + "/projectorId/" + the
/// identifier, percent-encoded but for A-Z, a-z, 0-9, "_" and "-" (so that no identifier moves
/// the path). Another count raises std::runtime_error "Malformed QXR Url: " + the service URL.
std::wstring makeQXRProjectorUrl(const std::string& serviceUrl, const std::wstring& projectorId);

/// The locator of the web-service projectors: a search asks the service once for its projectors
/// and reports each, until stopped. Address probes and blocking searches find nothing.
///
/// Threads: a search runs on its caller's thread (the search manager's), a stop and the client
/// may come from any other. The stop flag has its recursive mutex, under which each report is
/// made (a stop waits for the report in progress, and the observer may stop the search itself);
/// the link has its own mutex, held for the whole exchange with the service. The two are never
/// held together.
class QXRProjectorLocator : public DeviceFramework1Locator {
public:
    /// No client, not stopped.
    QXRProjectorLocator();
    ~QXRProjectorLocator() override;

    /// The client the searches ask (empty: none); waits for a search's exchange in progress.
    void setQXRClient(std::shared_ptr<Halvane::DeviceFramework2::Communication::QXRClient> client);
    /// The link the searches ask, for clients other than a QXRClient.
    void setServiceLink(QXRServiceLink link);

    /// Nothing: the projectors are known to the service only.
    void detectDevices(std::list<JavaDeviceTemplate*>& found, const std::wstring& address, unsigned port, int timeoutMs,
                       const std::wstring& password) override;
    /// Clears the stop flag and, with a client, runs one discovery and reports each template it
    /// gave, with no communicator, until the stop flag is set; without a client it reports
    /// nothing. The discovery's failures pass to the caller before anything is reported.
    void broadcastObserverSearch(BroadcastWorkerObserver* observer, unsigned portFilter) override;
    /// Sets the stop flag: the search ends before its next report.
    void stopBroadcastObserverSearch() override;
    /// False: no address is a web-service projector.
    bool validateProjectorType(BroadcastWorkerObserver* observer, uint32_t ipv4NetworkOrder, int port,
                               const std::wstring& password) override;

private:
    std::recursive_mutex m_stopMutex;  // guards m_stop
    bool m_stop = false;
    std::mutex m_linkMutex;  // guards m_link
    QXRServiceLink m_link;
};
