#include "DeviceManager/Previsor/locator/PrevisorLocator.h"

#include "DeviceManager/Previsor/device/Previsor.h"
#include "DeviceManager/Previsor/device/PrevisorType.h"
#include "DeviceManager/Previsor/discovery/YodelYoho.h"
#include "DeviceManager/Previsor/locator/PrevisorTemplate.h"
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "Common/Numbers.h"
#include "Communicator/ClientFactory.h"
#include "Communicator/CommunicatorTemplate.h"
#include "Communicator/NamedPipeCommunicator.h"
#include "DeviceHub/JavaDeviceTemplate.h"

#include <cctype>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// A remote method answering a list of texts.
std::vector<std::wstring> readWideStringList(Jaydev::JsonConnection& connection, const std::string& method,
                                             std::chrono::milliseconds timeout) {
    getPrevisorType();  // registers the list converter the answer is read with
    return connection.callInternalAs<std::vector<std::wstring>>(
        "std::vector<std::wstring>", method, Json::Value(Json::arrayValue), static_cast<unsigned>(timeout.count()));
}

// A decimal number as the server writes it (leading white space, a sign, digits); none when
// there are no digits or the value leaves the integer range.
template <class Text>
std::optional<int> decimal(const Text& text) {
    std::size_t consumed = 0;
    const long long value = Common::parseLongLong(text, &consumed, 10);
    if (consumed == 0 || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// Collects what a blocking search finds, with each endpoint's details.
class CollectingObserver : public BroadcastWorkerObserver {
public:
    void deviceFound(DeviceTemplate* deviceTemplate, Communicator* communicator) override {
        std::unique_ptr<DeviceTemplate> found(deviceTemplate);
        std::unique_ptr<Communicator> link(communicator);
        const DeviceTemplateDetails details = found->getDetails(link.get());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_found.push_back(new JavaDeviceTemplate(found.release(), details, false));
    }
    /// Hands the templates over; called after the search has ended.
    std::list<JavaDeviceTemplate*> take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::move(m_found);
    }
    ~CollectingObserver() override {
        for (JavaDeviceTemplate* left : m_found)
            delete left;
    }

private:
    std::mutex m_mutex;  // guards m_found
    std::list<JavaDeviceTemplate*> m_found;
};

void report(BroadcastWorkerObserver* observer, std::unique_ptr<Communicator> communicator,
            std::chrono::milliseconds callTimeout) {
    auto found = std::make_unique<PrevisorTemplate>(CommunicatorTemplate(communicator.get()), callTimeout);
    observer->deviceFound(found.release(), communicator.release());
}

}  // namespace

PrevisorLocator::PrevisorLocator() : PrevisorLocator(Settings()) {}

PrevisorLocator::PrevisorLocator(Settings settings) : m_settings(std::move(settings)) {}

PrevisorLocator::~PrevisorLocator() {
    stopBroadcastObserverSearch();
}

void PrevisorLocator::detectDevices(std::list<JavaDeviceTemplate*>& found, const std::wstring&, unsigned port, int,
                                    const std::wstring&) {
    CollectingObserver observer;
    broadcastObserverSearch(&observer, port);
    m_settings.sleep(m_settings.blockingWait);
    stopBroadcastObserverSearch();
    for (JavaDeviceTemplate* left : found)
        delete left;
    found = observer.take();
}

void PrevisorLocator::broadcastObserverSearch(BroadcastWorkerObserver* observer, unsigned) {
    stopBroadcastObserverSearch();
    m_worker = std::thread([this, observer] { search(observer); });
}

void PrevisorLocator::stopBroadcastObserverSearch() {
    if (m_worker.joinable())
        m_worker.join();
}

bool PrevisorLocator::validateProjectorType(BroadcastWorkerObserver*, uint32_t, int, const std::wstring&) {
    return false;
}

void PrevisorLocator::search(BroadcastWorkerObserver* observer) const {
    getPrevisorType();  // registers the list converter the queries read with
    searchPrelumenPipe(observer);
    discoverPrelumenServers(observer);
}

void PrevisorLocator::searchPrelumenPipe(BroadcastWorkerObserver* observer) const {
    try {
        NamedPipeCommunicator local(m_settings.localPipe);
        for (std::unique_ptr<Communicator>& endpoint : askLocalEndpoints(&local, m_settings.callTimeout))
            report(observer, std::move(endpoint), m_settings.callTimeout);
    } catch (...) {
        // No local server, or one that does not answer: the network servers may still.
    }
}

void PrevisorLocator::discoverPrelumenServers(BroadcastWorkerObserver* observer) const {
    try {
        Dispatcher dispatcher(m_settings.timers);
        auto yodel = std::make_unique<YodelYohoLib::Yodel>();
        yodel->setDispatcher(&dispatcher);
        yodel->start(
            YodelYoho::Address::ipv4(m_settings.group, m_settings.groupPort, true), m_settings.probeInterval,
            [this, observer](const std::string& address, const std::string& answer) {
                queryPrelumenServer(observer, address, answer);
            },
            [](const std::string& address) {
                // Nothing is told of a server that went away during a search.
                (void)("Server (" + address + ") no longer available.");
            });
        auto end = dispatcher.postAfter(m_settings.discoveryTime, [&] {
            yodel.reset();
            dispatcher.stop();
        });
        dispatcher.run();
        yodel.reset();  // stopped on this thread, before its dispatcher goes
    } catch (...) {
        // Timers that cannot be made, too many tasks: the discovery ends with what it found.
    }
}

void PrevisorLocator::queryPrelumenServer(BroadcastWorkerObserver* observer, const std::string& address,
                                          const std::string& answer) const {
    // A server that answers wrongly, or not at all, is skipped; the discovery goes on.
    try {
        const std::string host = address.substr(0, address.find(':'));
        const std::wstring wideHost(host.begin(), host.end());
        const std::optional<int> port = announcedPort(answer);
        if (!port)
            return;
        std::optional<std::vector<int>> endpoints;
        {
            std::unique_ptr<Communicator> server = ClientFactory::createEthernetCommunicator(wideHost, *port, -1);
            endpoints = askEndpointPorts(server.get(), m_settings.callTimeout);
        }
        if (!endpoints)
            return;
        for (int endpoint : *endpoints)
            report(observer, ClientFactory::createEthernetCommunicator(wideHost, endpoint, -1), m_settings.callTimeout);
    } catch (...) {
    }
}

std::vector<std::unique_ptr<Communicator>> PrevisorLocator::askLocalEndpoints(Communicator* local,
                                                                              std::chrono::milliseconds timeout) {
    Jaydev::JsonConnection connection(local);
    std::vector<std::unique_ptr<Communicator>> endpoints;
    for (const std::wstring& name : readWideStringList(connection, "Prelumen::getProjectorPipes", timeout)) {
        auto pipe = std::make_unique<NamedPipeCommunicator>(name);
        try {
            pipe->socketPath();  // a name the pipe refuses ("/", "..") skips this endpoint only
        } catch (...) {
            continue;
        }
        endpoints.push_back(std::move(pipe));
    }
    return endpoints;
}

std::optional<int> PrevisorLocator::announcedPort(const std::string& answer) {
    return decimal(std::string_view(answer));
}

std::optional<std::vector<int>> PrevisorLocator::askEndpointPorts(Communicator* server,
                                                                  std::chrono::milliseconds timeout) {
    Jaydev::JsonConnection connection(server);
    std::vector<int> endpoints;
    for (const std::wstring& text : readWideStringList(connection, "Prelumen::getProjectorPorts", timeout)) {
        const std::optional<int> endpoint = decimal(std::wstring_view(text));
        if (!endpoint)
            return std::nullopt;
        endpoints.push_back(*endpoint);
    }
    return endpoints;
}
