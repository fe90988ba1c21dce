#pragma once

#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/Locator.h"
#include "System/DnsSd.h"
#include "System/Sockets.h"
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class Communicator;

namespace Halvane {
class EventFd;
}

/// The locator of the family's projectors. A broadcast search browses DNS-SD for
/// "_halvanejsonrpc._tcp" on a thread of its own and reports every announced projector, with a
/// template made from its TXT record and a communicator for its address, to the observer; an
/// address check asks one address for its family with a raw "system:getFamily" request. The
/// family id chooses the template class; ids in the exclusion set are not reported by searches.
///
/// Threads: one search thread per search, which runs the DNS-SD loop, every DNS-SD callback and
/// the observer. broadcastObserverSearch and stopBroadcastObserverSearch may be called from any
/// thread (one at a time: they serialise), the stop also from the observer on the search thread,
/// which ends that search without waiting for itself; a start from the observer is refused. The
/// exclusion set and the port filter are guarded by a mutex and may change during a search;
/// validateProjectorType runs on its caller's thread.
class OmbrinDeviceFinder : public DeviceFramework1Locator {
public:
    /// What the search thread's DNS-SD callbacks share, handed to them as their context.
    /// Only the search thread touches it while the search runs.
    struct ThreadedWorkerData {
        OmbrinDeviceFinder* locator = nullptr;
        std::uint32_t port = 0;  // of the service being resolved, host order
        /// The resolves in progress; a null entry is free. Entries [0, used) have been handed out.
        std::vector<Halvane::DnsSd::DNSServiceRef> table;
        /// Per entry: the readings of its resolve that ran no reply (one reading may run none).
        std::vector<unsigned char> readings;
        int used = 0;
        Halvane::DnsSd::DNSServiceRef answered = nullptr;  // the resolve whose reply ran last
        bool tableFullReported = false;                    // the one warning of a search whose table was full
        BroadcastWorkerObserver* observer = nullptr;       // not owned
    };

    /// The calls through which the search waits and pauses; tests hand in their own to see the
    /// waits asked for without spending them.
    struct Waits {
        Halvane::Sockets::PollCall poll = nullptr;                    // null: ::poll
        void (*sleep)(std::chrono::milliseconds duration) = nullptr;  // null: std::this_thread::sleep_for
    };

    /// The entries of the resolve table of one search.
    static constexpr int kResolveTableSize = 1024;
    /// The most descriptors one pass of the search loop waits on, the browse's included.
    static constexpr int kSocketsPerPass = 64;
    /// A resolve whose reply has not come after this many readings of its socket is given up.
    static constexpr int kResolveReadings = 16;
    /// The family's JSON-RPC port, for an address check given port 0.
    static constexpr int kDefaultPort = 3003;

    /// The locator; made on the first call, lives until the process ends.
    static OmbrinDeviceFinder* getInstance();

    /// Does nothing.
    void detectDevices(std::list<JavaDeviceTemplate*>& found, const std::wstring& address, unsigned port, int timeoutMs,
                       const std::wstring& password) override;
    /// Stops a running search, then starts one that reports services on `portFilter` (0: any).
    void broadcastObserverSearch(BroadcastWorkerObserver* observer, unsigned portFilter) override;
    /// Ends the search and waits for its thread (at once when called on that thread).
    void stopBroadcastObserverSearch() override;
    /// The family probe at `ipv4NetworkOrder` and `port` (0: 3003); reports template and
    /// communicator to `observer` and answers true when the projector names a known family.
    bool validateProjectorType(BroadcastWorkerObserver* observer, uint32_t ipv4NetworkOrder, int port,
                               const std::wstring& password) override;

    /// The family probe over `communicator` (borrowed): a template for it, or null.
    static std::unique_ptr<DeviceTemplate> validateProjectorTypeInternal(Communicator* communicator);
    /// The template of the family's table for `family` (or, with "ombrinAcceptAnyFamilyId", of
    /// the family for any id), with the details of the TXT record and host; null for an unknown
    /// family. `communicator` is borrowed.
    static std::unique_ptr<DeviceTemplate> createDeviceTemplate(int family, Communicator* communicator,
                                                                bool identityPending, std::uint16_t txtLength,
                                                                const unsigned char* txtRecord,
                                                                const std::string& hostName);
    /// The "family" value of a TXT record as a whole number; 0 when absent or without digits.
    static int getFamilyFromTxtRecord(std::uint16_t txtLength, const unsigned char* txtRecord);

    /// Replaces the exclusion set.
    void setExcludedFamilyIds(const std::set<DeviceTemplate::ModelID>& familyIds);
    std::set<DeviceTemplate::ModelID> excludedFamilyIds() const;
    bool isSearching() const;

    /// The DNS-SD callbacks of the search; `context` is the worker data (the address buffer for
    /// the address query).
    static void browse_reply_observer(Halvane::DnsSd::DNSServiceRef ref, Halvane::DnsSd::DNSServiceFlags flags,
                                      uint32_t interfaceIndex, Halvane::DnsSd::DNSServiceErrorType errorCode,
                                      const char* serviceName, const char* regtype, const char* replyDomain,
                                      void* context);
    static void resolve_reply_observer(Halvane::DnsSd::DNSServiceRef ref, Halvane::DnsSd::DNSServiceFlags flags,
                                       uint32_t interfaceIndex, Halvane::DnsSd::DNSServiceErrorType errorCode,
                                       const char* fullname, const char* hosttarget, uint16_t portNetworkOrder,
                                       uint16_t txtLength, const unsigned char* txtRecord, void* context);
    static void queryrecord_reply_observer(Halvane::DnsSd::DNSServiceRef ref, Halvane::DnsSd::DNSServiceFlags flags,
                                           uint32_t interfaceIndex, Halvane::DnsSd::DNSServiceErrorType errorCode,
                                           const char* fullname, uint16_t rrtype, uint16_t rrclass, uint16_t rdlen,
                                           const void* rdata, uint32_t ttl, void* context);

    /// Makes the searches wait through `waits` (null: the system's calls). Set while no search runs.
    static void setWaitsForTesting(const Waits* waits);

protected:
    OmbrinDeviceFinder();
    /// Stops a running search first.
    ~OmbrinDeviceFinder() override;

private:
    static DeviceTemplateDetails parseTxtIntoDetails(std::uint16_t txtLength, const unsigned char* txtRecord,
                                                     const std::string& hostName);
    static void buildDeviceTemplate(unsigned portFilter, ThreadedWorkerData* data, const char* address,
                                    std::uint16_t txtLength, const unsigned char* txtRecord, const char* hostTarget);
    static int deviceTypeObserverBroadcastHandler(ThreadedWorkerData* data, int wakeFd);

    bool isExcluded(int family) const;
    unsigned portFilter() const;
    void stopSearch();  // with m_control held

    static std::atomic<OmbrinDeviceFinder*> m_instance;  // the family's locator, once made

    std::mutex m_control;  // serialises starting and stopping; held while a stop joins
    std::thread m_searchThread;
    std::atomic<std::thread::id> m_searchThreadId{};
    std::atomic<bool> m_stopRequest{false};
    std::unique_ptr<Halvane::EventFd> m_wake;  // wakes the search loop's wait at a stop
    std::unique_ptr<ThreadedWorkerData> m_workerData;

    mutable std::mutex m_filters;  // guards the two below
    std::set<DeviceTemplate::ModelID> m_excludedFamilyIds;
    unsigned m_portFilter = 0;
};

/// Gives `locator` the exclusion set when it is one of the family's locators; otherwise nothing.
void setOmbrinDeviceExcludedFamilyIds(DeviceFramework1Locator* locator,
                                      const std::set<DeviceTemplate::ModelID>& familyIds);
