/*
 * Finds projectors in two ways: a background DNS-SD search and a direct JSON-RPC probe of one
 * address. In the search, the browse callback starts a resolve for an added service, and the
 * resolve callback queries the host's IPv4 address, builds a template from the TXT record and
 * hands it to the observer with a communicator. These callbacks run on the search thread, inside
 * DNSServiceProcessResult, and share one ThreadedWorkerData. m_control serialises starting and
 * stopping, and m_filters guards the settings the thread reads. Both ways end in
 * createDeviceTemplate, which chooses the template by family id.
 */
#include "DeviceManager/Ombrin/locator/OmbrinDeviceFinder.h"

#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "DeviceManager/Ombrin/device/OmbrinSettings.h"
#include "DeviceManager/Ombrin/locator/DaventasDetailedDeviceTemplate.h"
#include "DeviceManager/Ombrin/locator/OmbrinDeviceTemplate.h"

#include "Common/Numbers.h"
#include "Common/RunCatch.h"
#include "Common/Utf.h"
#include "Communicator/ClientFactory.h"
#include "Communicator/Communicator.h"
#include "Communicator/Connector.h"
#include "Communicator/DeviceException.h"
#include "System/WakeDescriptors.h"
#include <arpa/inet.h>
#include <log4cxx/logger.h>
#include <poll.h>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <new>
#include <string_view>
#include <system_error>

namespace Sd = Halvane::DnsSd;

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinDeviceFinder");

constexpr const char* kServiceType = "_halvanejsonrpc._tcp";
constexpr int kPassWaitMs = 1000;
constexpr int kProbeReadTimeoutMs = 4000;
// The address query's two waits.
constexpr int kFirstAddressWaitMs = 70;
constexpr int kSecondAddressWaitMs = 170;
// An IPv4 address in dotted form and its terminating zero fit.
constexpr std::size_t kAddressBufferSize = 31;

std::atomic<const OmbrinDeviceFinder::Waits*> g_waits{nullptr};

int waitPoll(pollfd* entries, nfds_t count, int timeoutMs) {
    const OmbrinDeviceFinder::Waits* waits = g_waits.load();
    return waits && waits->poll ? waits->poll(entries, count, timeoutMs) : ::poll(entries, count, timeoutMs);
}

void pause(std::chrono::milliseconds duration) {
    const OmbrinDeviceFinder::Waits* waits = g_waits.load();
    if (waits && waits->sleep)
        waits->sleep(duration);
    else
        std::this_thread::sleep_for(duration);
}

using TemplateFactory = std::function<std::unique_ptr<DeviceTemplate>(
    const CommunicatorTemplate&, const DeviceTemplateDetails&, bool identityPending)>;

// The family ids the locator knows, and the template each gets.
const std::map<int, TemplateFactory>& familyTable() {
    static const std::map<int, TemplateFactory> table = [] {
        std::map<int, TemplateFactory> t;
        // Family 67 alone gets the variant's template and device type; the ids below share the
        // family's own.
        t[67] = [](const CommunicatorTemplate& link, const DeviceTemplateDetails& details, bool pending) {
            return std::make_unique<DaventasDetailedDeviceTemplate>(getDaventasDeviceType(), link, details, pending);
        };
        for (int family : {55, 57, 58, 64, 65, 66, 68, 70})
            t[family] = [](const CommunicatorTemplate& link, const DeviceTemplateDetails& details, bool pending) {
                return std::make_unique<OmbrinDetailedDeviceTemplate>(getOmbrinDeviceType(), link, details, pending);
            };
        return t;
    }();
    return table;
}

// The value of `key` in the TXT record as text, read within the length the record gives it.
std::string txtValue(std::uint16_t txtLength, const unsigned char* txtRecord, const char* key) {
    // TXT values carry no terminating zero, so the length must go with the pointer. A missing key
    // and a key without a value both give an empty text.
    std::uint8_t length = 0;
    const void* value = Sd::TXTRecordGetValuePtr(txtLength, txtRecord, key, &length);
    return value ? std::string(static_cast<const char*>(value), length) : std::string();
}

std::string locationOf(const Communicator* communicator) {
    return communicator ? Common::wideToUtf8(communicator->getLocationDes()) : std::string();
}

// Releases a DNS-SD handle at the end of a scope.
struct HandleRelease {
    Sd::DNSServiceRef ref = nullptr;
    ~HandleRelease() {
        if (ref)
            Sd::DNSServiceRefDeallocate(ref);
    }
};

}  // namespace

std::atomic<OmbrinDeviceFinder*> OmbrinDeviceFinder::m_instance{nullptr};

// Also publishes the object in m_instance, through which buildDeviceTemplate reads the exclusions,
// even for a search run by another locator. Until the first call here m_instance is null and no
// family is excluded.
OmbrinDeviceFinder* OmbrinDeviceFinder::getInstance() {
    // Never deleted: device types of the registry keep pointing at it until the process ends.
    static OmbrinDeviceFinder* const instance = m_instance = new OmbrinDeviceFinder;
    return instance;
}

OmbrinDeviceFinder::OmbrinDeviceFinder() = default;

// The thread works on this object through data->locator, and destroying a joinable std::thread
// ends the process, so the search is stopped and joined first.
OmbrinDeviceFinder::~OmbrinDeviceFinder() {
    stopBroadcastObserverSearch();
}

void OmbrinDeviceFinder::setWaitsForTesting(const Waits* waits) {
    g_waits = waits;
}

// Leaves the list as it is: this locator reports what it finds through observers.
void OmbrinDeviceFinder::detectDevices(std::list<JavaDeviceTemplate*>&, const std::wstring&, unsigned, int,
                                       const std::wstring&) {}

void OmbrinDeviceFinder::setExcludedFamilyIds(const std::set<DeviceTemplate::ModelID>& familyIds) {
    std::lock_guard<std::mutex> lock(m_filters);
    m_excludedFamilyIds = familyIds;
}

// Returns a copy, so the caller can walk it while another thread replaces the set.
std::set<DeviceTemplate::ModelID> OmbrinDeviceFinder::excludedFamilyIds() const {
    std::lock_guard<std::mutex> lock(m_filters);
    return m_excludedFamilyIds;
}

bool OmbrinDeviceFinder::isExcluded(int family) const {
    std::lock_guard<std::mutex> lock(m_filters);
    return m_excludedFamilyIds.count(static_cast<DeviceTemplate::ModelID>(family)) != 0;
}

unsigned OmbrinDeviceFinder::portFilter() const {
    std::lock_guard<std::mutex> lock(m_filters);
    return m_portFilter;
}

// The default thread id stands for no search. stopSearch resets it after the join, so a thread
// that has ended but is not yet joined still counts as searching.
bool OmbrinDeviceFinder::isSearching() const {
    return m_searchThreadId.load() != std::thread::id();
}

void setOmbrinDeviceExcludedFamilyIds(DeviceFramework1Locator* locator,
                                      const std::set<DeviceTemplate::ModelID>& familyIds) {
    // A null locator or one of another kind gives null here and is ignored.
    if (auto* finder = dynamic_cast<OmbrinDeviceFinder*>(locator))
        finder->setExcludedFamilyIds(familyIds);
}

void OmbrinDeviceFinder::broadcastObserverSearch(BroadcastWorkerObserver* observer, unsigned portFilter) {
    // Tested before m_control is taken: another thread may hold that lock while it joins this one,
    // and waiting for it here would leave both waiting for ever.
    if (std::this_thread::get_id() == m_searchThreadId.load()) {
        // The observer cannot wait for the thread it runs on to end.
        LOG4CXX_WARN(logger, "A search cannot be started from the search's own observer");
        return;
    }
    std::lock_guard<std::mutex> control(m_control);
    // The former thread must be gone before new data is made for the next; this joins it and frees
    // what it worked on.
    stopSearch();
    {
        // Locked because the search thread reads the filter for each service whose address it
        // finds. 0 lets every port pass.
        std::lock_guard<std::mutex> lock(m_filters);
        m_portFilter = portFilter;
    }
    std::unique_ptr<ThreadedWorkerData> data;
    try {
        data = std::make_unique<ThreadedWorkerData>();
        data->table.assign(kResolveTableSize, nullptr);
        data->readings.assign(kResolveTableSize, 0);
        // Made once and kept for later searches, which is why it has to be drained before the next
        // use.
        if (!m_wake)
            m_wake = std::make_unique<Halvane::EventFd>();
    } catch (const std::bad_alloc&) {
        LOG4CXX_INFO(logger, "Failed to allocate heap for service references");
        return;
    } catch (const HalvaneException& e) {
        LOG4CXX_WARN(logger, "Cannot start the search: " << e.fullMessageUtf8());
        return;
    }
    // The loop does not empty the descriptor itself. Left readable by an earlier stop, it would
    // end every poll at once and the DNS-SD sockets would not be read.
    m_wake->drain();
    data->used = 0;
    data->locator = this;
    data->observer = observer;
    m_stopRequest.exchange(false);
    try {
        // The thread gets the plain pointer while this function still owns the data, so a failed
        // start frees it on return. The later move into m_workerData leaves the object at the same
        // address.
        m_searchThread = std::thread(deviceTypeObserverBroadcastHandler, data.get(), m_wake->fd());
    } catch (const std::system_error& e) {
        LOG4CXX_WARN(logger, "Cannot start the search thread: " << e.what());
        return;
    }
    m_searchThreadId = m_searchThread.get_id();
    m_workerData = std::move(data);
}

void OmbrinDeviceFinder::stopBroadcastObserverSearch() {
    if (std::this_thread::get_id() == m_searchThreadId.load()) {
        // From the observer: the loop ends after this pass; the next start or stop joins it.
        m_stopRequest.exchange(true);
        return;
    }
    std::lock_guard<std::mutex> control(m_control);
    stopSearch();
}

// Needs m_control held. The flag is set before the wake, so that the woken loop finds it; the data
// is freed after the join, since the thread uses it until then. A search that its own observer
// stopped is still joinable and is joined here.
void OmbrinDeviceFinder::stopSearch() {
    if (m_searchThread.joinable()) {
        m_stopRequest.exchange(true);
        m_wake->signal();
        m_searchThread.join();
        m_searchThreadId = std::thread::id();
        m_stopRequest.exchange(false);
    }
    m_workerData.reset();
}

// The body of the search thread. A pass gathers the wake descriptor, the browse socket and a share
// of the pending resolves, polls them, and lets the library run the callbacks of those that are
// ready. If the browse cannot start, the thread ends at once.
int OmbrinDeviceFinder::deviceTypeObserverBroadcastHandler(ThreadedWorkerData* data, int wakeFd) {
    OmbrinDeviceFinder& self = *data->locator;
    // Set here as well as by the starter, so that an observer that stops the search from this
    // thread is known as this thread however soon it is called.
    self.m_searchThreadId = std::this_thread::get_id();
    Sd::DNSServiceRef browse = nullptr;
    if (Sd::DNSServiceBrowse(&browse, 0, 0, kServiceType, nullptr, browse_reply_observer, data) !=
            Sd::kDNSServiceErr_NoError ||
        !browse)
        return 0;
    int browseFd = Sd::DNSServiceRefSockFD(browse);
    pause(std::chrono::milliseconds(10));

    struct Polled {
        int entry;
        Sd::DNSServiceRef ref;
        std::size_t slot;  // in the poll list
    };
    std::vector<pollfd> waitList;
    std::vector<Polled> polled;
    int cursor = 0;  // the entry a pass starts at, so that entries beyond one pass's share get their turn
    while (!self.m_stopRequest.load()) {
        waitList.clear();
        polled.clear();
        // The wake descriptor is slot 0 and the browse socket, while there is one, slot 1; the
        // tests after the poll rely on these places.
        waitList.push_back({wakeFd, POLLIN, 0});
        int sockets = 0;
        if (browseFd >= 0) {
            waitList.push_back({browseFd, POLLIN, 0});
            ++sockets;
        }
        const int count = data->used;
        int visited = 0;
        for (; visited < count && sockets < kSocketsPerPass; ++visited) {
            // With 10 entries, a cursor of 8 and three visited, a pass looks at 8, 9 and 0, and
            // the next pass starts at 1.
            const int entry = (cursor + visited) % count;
            const Sd::DNSServiceRef ref = data->table[entry];
            if (!ref)
                continue;
            const int fd = Sd::DNSServiceRefSockFD(ref);
            if (fd < 0)
                continue;
            // Handles that share a descriptor share its slot, so it is polled once and counts once
            // towards kSocketsPerPass. The scan starts at 1 to pass over the wake descriptor.
            std::size_t slot = 1;
            while (slot < waitList.size() && waitList[slot].fd != fd)
                ++slot;
            if (slot == waitList.size()) {
                waitList.push_back({fd, POLLIN, 0});
                ++sockets;
            }
            polled.push_back({entry, ref, slot});
        }
        cursor = count ? (cursor + visited) % count : 0;
        // A pass that wrapped round gathered its entries as 8, 9, 0; they are served as 0, 8, 9.
        std::sort(polled.begin(), polled.end(), [](const Polled& a, const Polled& b) { return a.entry < b.entry; });

        const int ready = waitPoll(waitList.data(), waitList.size(), kPassWaitMs);
        // A timeout and a failed poll both lead back to the loop's condition, where a stop is
        // seen.
        if (ready <= 0)
            continue;
        if (waitList[0].revents)
            continue;  // a stop: the loop's condition sees it
        constexpr short kReady = POLLIN | POLLERR | POLLHUP | POLLNVAL;
        if (browseFd >= 0 && (waitList[1].revents & kReady)) {
            // A failed reading counts as the end of the browse only when the socket had nothing to
            // read; an error met with data waiting keeps it in the list.
            if (Sd::DNSServiceProcessResult(browse) != Sd::kDNSServiceErr_NoError && !(waitList[1].revents & POLLIN)) {
                // The daemon went away: its socket would wake every pass from now on.
                LOG4CXX_WARN(logger, "The DNS-SD browse ended; services being resolved are still completed");
                browseFd = -1;
            }
        }
        for (const Polled& p : polled) {
            // The entry must still hold the handle that was polled, as the readiness says nothing
            // about another one.
            if (!(waitList[p.slot].revents & kReady) || data->table[p.entry] != p.ref)
                continue;
            // resolve_reply_observer stores its handle here, so the comparison below tells a
            // reading that brought the reply from one that did not.
            data->answered = nullptr;
            Sd::DNSServiceProcessResult(p.ref);
            // A reading may only move the library's own exchange on; the handle stays until its
            // reply has run, or until it has had its share of readings.
            if (data->answered != p.ref && ++data->readings[p.entry] < kResolveReadings)
                continue;
            // The count belongs to the entry, not the handle; without the reset the next service
            // placed here would start with fewer readings left.
            data->readings[p.entry] = 0;
            pause(std::chrono::milliseconds(1));
            Sd::DNSServiceRefDeallocate(p.ref);
            pause(std::chrono::milliseconds(1));
            // Null marks the entry as free for browse_reply_observer.
            data->table[p.entry] = nullptr;
        }
    }
    Sd::DNSServiceRefDeallocate(browse);
    // Resolves still pending at the stop are owned by the table alone, so they are released here.
    for (Sd::DNSServiceRef& ref : data->table)
        if (ref) {
            Sd::DNSServiceRefDeallocate(ref);
            ref = nullptr;
        }
    return 0;
}

// Runs on the search thread, as does the loop that clears entries, so the table needs no lock.
void OmbrinDeviceFinder::browse_reply_observer(Sd::DNSServiceRef, Sd::DNSServiceFlags flags, uint32_t,
                                               Sd::DNSServiceErrorType errorCode, const char* serviceName,
                                               const char* regtype, const char* replyDomain, void* context) {
    auto* data = static_cast<ThreadedWorkerData*>(context);
    LOG4CXX_TRACE(logger, "OmbrinDeviceFinder::browse_reply_observer flags: "
                              << std::to_string(flags) << " errorCode: " << std::to_string(errorCode)
                              << " name: " << (serviceName ? serviceName : ""));
    // Replies without the add flag, such as removals, are ignored: the observer is not told when a
    // service goes away.
    if (!data || !(flags & Sd::kDNSServiceFlagsAdd))
        return;
    if (errorCode != Sd::kDNSServiceErr_NoError || !serviceName || !regtype || !replyDomain)
        return;
    // A free entry: one cleared by an earlier pass, else the next unused one.
    int entry = 0;
    // With three entries used and entry 1 cleared, entry 1 is taken; with none cleared, entry 3
    // is, and used becomes 4.
    while (entry < data->used && data->table[entry])
        ++entry;
    if (entry == data->used) {
        if (data->used >= static_cast<int>(data->table.size())) {
            // Reported once per search, since each start makes new data; a busy network would
            // otherwise fill the log.
            if (!data->tableFullReported) {
                data->tableFullReported = true;
                LOG4CXX_WARN(logger, "Too many DNS-SD services are being resolved at once ("
                                         << std::to_string(data->table.size())
                                         << "); further services are dropped until resolves complete");
            }
            return;
        }
        ++data->used;
    }
    Sd::DNSServiceRef ref = nullptr;
    const Sd::DNSServiceErrorType started =
        Sd::DNSServiceResolve(&ref, 0, 0, serviceName, regtype, replyDomain, resolve_reply_observer, data);
    LOG4CXX_TRACE(logger, "DNSServiceResolve of " << serviceName << ": " << std::to_string(started) << " descriptor "
                                                  << std::to_string(ref ? Sd::DNSServiceRefSockFD(ref) : -1));
    // After a failed start the entry stays null, so the next service can take it even if used has
    // grown.
    if (started == Sd::kDNSServiceErr_NoError && ref)
        data->table[entry] = ref;
}

// Takes one service from its resolve reply to the observer. The address is awaited here on the
// search thread, so other services wait meanwhile. The catch-all keeps exceptions from passing
// through the C library that calls this.
void OmbrinDeviceFinder::resolve_reply_observer(Sd::DNSServiceRef ref, Sd::DNSServiceFlags, uint32_t interfaceIndex,
                                                Sd::DNSServiceErrorType errorCode, const char* fullname,
                                                const char* hosttarget, uint16_t portNetworkOrder, uint16_t txtLength,
                                                const unsigned char* txtRecord, void* context) {
    try {
        auto* data = static_cast<ThreadedWorkerData*>(context);
        const std::string_view txtText(reinterpret_cast<const char*>(txtRecord), txtRecord ? txtLength : 0);
        LOG4CXX_TRACE(logger, "OmbrinDeviceFinder::resolve_reply_observer");
        LOG4CXX_TRACE(logger, "ifIndex: " << std::to_string(interfaceIndex));
        LOG4CXX_TRACE(logger, "errorCode: " << std::to_string(errorCode));
        LOG4CXX_TRACE(logger, "fullname: " << (fullname ? fullname : ""));
        LOG4CXX_TRACE(logger, "hosttarget: " << (hosttarget ? hosttarget : ""));
        LOG4CXX_TRACE(logger, "port: " << std::to_string(portNetworkOrder));
        LOG4CXX_TRACE(logger, "txtLen: " << std::to_string(txtLength));
        LOG4CXX_TRACE(logger, "txtRecord: " << std::string(txtText));
        if (!data)
            return;
        // Set before the error test: a reply that reports an error is still the reply, and the
        // loop can then release the handle without further readings.
        data->answered = ref;
        // On a little-endian machine port 80 arrives as 20480 (0x5000) and becomes 80 here; the
        // trace above shows the unconverted number.
        data->port = ntohs(portNetworkOrder);
        if (errorCode != Sd::kDNSServiceErr_NoError || !hosttarget)
            return;
        if (!txtRecord)
            txtLength = 0;

        // A zero first byte means that no address has come yet. The buffer is declared before the
        // query, so the handle whose callback writes into it is released first.
        char address[kAddressBufferSize] = {};
        HandleRelease query;
        if (Sd::DNSServiceQueryRecord(&query.ref, 0, 0, hosttarget, Sd::kDNSServiceType_A, Sd::kDNSServiceClass_IN,
                                      queryrecord_reply_observer, address) != Sd::kDNSServiceErr_NoError ||
            !query.ref) {
            // Keeps HandleRelease from releasing a handle of a query that did not start.
            query.ref = nullptr;
            return;
        }
        // Two waits for the address, 70 ms and then 170 ms. A reading may only move the library's
        // own exchange on without giving the address: then the same wait starts again, for at most
        // kResolveReadings readings in all.
        const int fd = Sd::DNSServiceRefSockFD(query.ref);
        bool socketError = false;
        int errorNumber = 0;
        int readings = 0;
        for (const int waitMs : {kFirstAddressWaitMs, kSecondAddressWaitMs}) {
            // A timeout or poll error leaves this inner loop alone and moves on to the second
            // wait, so a host that stays silent costs about 240 ms. The readings are counted
            // across both waits.
            while (!address[0] && readings < kResolveReadings) {
                pollfd watch{fd, POLLIN, 0};
                const int ready = waitPoll(&watch, 1, waitMs);
                // Describes the latest poll: an error in the first wait followed by a timeout in
                // the second is logged as a timeout.
                socketError = ready < 0;
                if (socketError)
                    errorNumber = errno;
                if (ready <= 0)
                    break;
                ++readings;
                Sd::DNSServiceProcessResult(query.ref);
            }
        }
        if (address[0])
            buildDeviceTemplate(data->locator->portFilter(), data, address, txtLength, txtRecord, hosttarget);
        else if (socketError)
            LOG4CXX_WARN(
                logger, "Failed to connect to the socket after 2 attempts error code: " << std::to_string(errorNumber));
        else
            LOG4CXX_WARN(logger, "Failed to connect to the socket after 2 attempts within the specified timeout");
    } catch (...) {
        RunCatch::handleCurrentException(false);
    }
}

void OmbrinDeviceFinder::queryrecord_reply_observer(Sd::DNSServiceRef, Sd::DNSServiceFlags, uint32_t,
                                                    Sd::DNSServiceErrorType errorCode, const char*, uint16_t, uint16_t,
                                                    uint16_t rdlen, const void* rdata, uint32_t, void* context) {
    // An A record holds four address bytes; a shorter one is refused before they are read.
    if (errorCode != Sd::kDNSServiceErr_NoError || rdlen < 4 || !rdata || !context)
        return;
    // The bytes are in network order, which is the order in which the dotted form writes them, so
    // no swap is needed.
    const auto* bytes = static_cast<const unsigned char*>(rdata);
    const std::string text = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                             std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
    // The context is the address array of resolve_reply_observer, which takes a non-zero first
    // byte as the answer.
    auto* buffer = static_cast<char*>(context);
    const std::size_t length = std::min(text.size(), kAddressBufferSize - 1);
    text.copy(buffer, length);
    buffer[length] = '\0';
}

// Applies the port filter and the family exclusions, then reports the device. On each early return
// the communicator and any template are freed by their owners here.
void OmbrinDeviceFinder::buildDeviceTemplate(unsigned portFilter, ThreadedWorkerData* data, const char* address,
                                             std::uint16_t txtLength, const unsigned char* txtRecord,
                                             const char* hostTarget) {
    try {
        if (portFilter != 0 && portFilter != data->port)
            return;
        std::unique_ptr<Communicator> communicator =
            ClientFactory::createEthernetCommunicator(Common::utf8ToWide(address), static_cast<int>(data->port), -1);
        const int family = getFamilyFromTxtRecord(txtLength, txtRecord);
        // The family's own exclusion set, also for the OEM variant's locator.
        const OmbrinDeviceFinder* familyLocator = m_instance.load();
        if (familyLocator && familyLocator->isExcluded(family))
            return;
        std::unique_ptr<DeviceTemplate> found =
            createDeviceTemplate(family, communicator.get(), false, txtLength, txtRecord, hostTarget);
        if (!found || !data->observer)
            return;
        // Gives up ownership of both: after this call nothing here frees them.
        data->observer->deviceFound(found.release(), communicator.release());
    } catch (...) {
        RunCatch::handleCurrentException(false);
    }
}

// A record without a family value gives 0, which the family table does not hold, so
// createDeviceTemplate refuses it unless any id is accepted.
int OmbrinDeviceFinder::getFamilyFromTxtRecord(std::uint16_t txtLength, const unsigned char* txtRecord) {
    if (!txtRecord || txtLength == 0)
        return 0;
    std::uint8_t length = 0;
    const void* value = Sd::TXTRecordGetValuePtr(txtLength, txtRecord, "family", &length);
    if (!value)
        return 0;
    return Common::parseInt(std::string_view(static_cast<const char*>(value), length));
}

DeviceTemplateDetails OmbrinDeviceFinder::parseTxtIntoDetails(std::uint16_t txtLength, const unsigned char* txtRecord,
                                                              const std::string& hostName) {
    std::wstring version, hres, vres, mac, model;
    std::wstring description = L"DESCRIPTION";
    std::wstring id = Common::utf8ToWide(hostName);
    // Names of up to five characters cannot contain ".local". A host "unit7.local." gives the id
    // "unit7", while the probe's "ID" stays as it is.
    if (id.size() > 5) {
        const std::size_t local = id.find(L".local");
        if (local != std::wstring::npos)
            id.erase(local);
    }
    if (txtLength != 0 && txtRecord) {
        const std::pair<const char*, std::wstring*> keys[] = {
            {"version", &version}, {"hres", &hres}, {"vres", &vres}, {"mac", &mac}, {"model", &model}};
        // Keys the record lacks leave their texts empty.
        for (const auto& [key, value] : keys)
            if (Sd::TXTRecordContainsKey(txtLength, txtRecord, key))
                *value = Common::utf8ToWide(txtValue(txtLength, txtRecord, key));
        // The separators stand even between empty values: a record holding just version 1.2 gives
        // " / 1.2 / x". Without a record the placeholder text above remains.
        description = mac + L" / " + version + L" / " + hres + L"x" + vres;
    }
    return DeviceTemplateDetails(id, mac, model, description, true);
}

std::unique_ptr<DeviceTemplate> OmbrinDeviceFinder::createDeviceTemplate(int family, Communicator* communicator,
                                                                         bool identityPending, std::uint16_t txtLength,
                                                                         const unsigned char* txtRecord,
                                                                         const std::string& hostName) {
    const CommunicatorTemplate link(communicator);
    const DeviceTemplateDetails details = parseTxtIntoDetails(txtLength, txtRecord, hostName);
    const auto& table = familyTable();
    const auto factory = table.find(family);
    if (factory != table.end()) {
        if (std::unique_ptr<DeviceTemplate> made = factory->second(link, details, identityPending)) {
            // The constructors take no model id, so it is set here; clone() has to copy it for the
            // same reason.
            made->modelId = static_cast<DeviceTemplate::ModelID>(family);
            return made;
        }
    } else if (OmbrinSettings::ombrinAcceptAnyFamilyId.value()) {
        LOG4CXX_INFO(logger, "Developer flag enabled for accepting unsupported family id '"
                                 << std::to_string(family) << "' for host: '" << hostName
                                 << "' at address: " << locationOf(communicator));
        // With the setting on, an unknown id gets the family's ordinary template and keeps its own
        // number as the model id.
        auto made =
            std::make_unique<OmbrinDetailedDeviceTemplate>(getOmbrinDeviceType(), link, details, identityPending);
        made->modelId = static_cast<DeviceTemplate::ModelID>(family);
        return made;
    } else {
        LOG4CXX_WARN(logger, "Detected invalid family id '" << std::to_string(family) << "' for host: '" << hostName
                                                            << "' at address: " << locationOf(communicator));
    }
    // Reached when the id was refused; the callers take the null as no device and report nothing
    // to the observer.
    LOG4CXX_ERROR(logger, "Failed to create detailed ombrin device template for " << locationOf(communicator));
    return nullptr;
}

// Asks a device for its family id and cuts the number out of the raw answer text. A
// DeviceException is stored as the previous validation error and gives null; other exceptions pass
// to the caller.
std::unique_ptr<DeviceTemplate> OmbrinDeviceFinder::validateProjectorTypeInternal(Communicator* communicator) {
    try {
        Connector connector(communicator);
        static const char probe[] = R"({"id":null, "jsonrpc":"2.0", "method":"system:getFamily"})";
        connector.writeBytes(probe, sizeof probe, true, 1);  // with its terminating zero: 58 bytes
        char buffer[256];
        int count = connector.readBytes(buffer, 255, 1, kProbeReadTimeoutMs);
        // Only -1 is tried again, once, so the two reads together are given up to 8 seconds. A
        // count of 0 ends the probe.
        if (count == -1)
            count = connector.readBytes(buffer, 255, 1, kProbeReadTimeoutMs);
        if (count <= 0)
            return nullptr;
        const std::string answer(buffer, static_cast<std::size_t>(count));
        static const std::string key = "\"result\":";
        if (answer.size() < key.size())
            return nullptr;
        // Goes from quote to quote until the key stands there, so fields before "result" do not
        // matter. The key includes the colon, so an answer with a space before the colon does not
        // match.
        std::size_t at = answer.find('"');
        while (at != std::string::npos && answer.compare(at, key.size(), key) != 0)
            at = answer.find('"', at + 1);
        if (at == std::string::npos)
            return nullptr;
        const std::size_t start = at + key.size();
        // The number ends at the next comma or, failing that, the next brace: both
        // {"result":66,"id":null} and {"id":null,"result":66} give 66.
        std::size_t end = answer.find(',', start);
        if (end == std::string::npos)
            end = answer.find('}', start);
        // An answer cut off within the number has no end mark and is refused; otherwise 66 cut to
        // 6 would pass for family 6.
        if (end == std::string::npos)
            return nullptr;
        const int family = Common::parseInt(std::string_view(answer).substr(start, end - start));
        // There is no TXT record on this path, so the details carry the id "ID" and the
        // placeholder description, and the identity is marked as pending.
        return createDeviceTemplate(family, communicator, true, 0, nullptr, "ID");
    } catch (const DeviceException& e) {
        DeviceFramework1Locator::setPreviousValidationError(e);
        return nullptr;
    }
}

// Probes one address and reports the device if it answers with an accepted family. The port filter
// and the excluded families belong to the search and are not consulted here.
bool OmbrinDeviceFinder::validateProjectorType(BroadcastWorkerObserver* observer, uint32_t ipv4NetworkOrder, int port,
                                               const std::wstring&) {
    try {
        // In network order the bytes lie in memory as the dotted form writes them, whatever the
        // machine's byte order.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&ipv4NetworkOrder);
        const std::wstring address = std::to_wstring(bytes[0]) + L"." + std::to_wstring(bytes[1]) + L"." +
                                     std::to_wstring(bytes[2]) + L"." + std::to_wstring(bytes[3]);
        std::unique_ptr<Communicator> communicator =
            ClientFactory::createEthernetCommunicator(address, port == 0 ? kDefaultPort : port, -1);
        std::unique_ptr<DeviceTemplate> found = validateProjectorTypeInternal(communicator.get());
        if (!found)
            return false;
        // Without an observer the call just tells whether a device was recognised, and both
        // objects are freed on return.
        if (observer)
            observer->deviceFound(found.release(), communicator.release());
        return true;
    } catch (...) {
        return false;
    }
}
