#pragma once

#include "Testing/Export.h"
#include "System/DnsSd.h"
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace PlatformTesting {

/// A DNS-SD daemon for tests: while it lives, the calls of Halvane::DnsSd go to it instead of
/// the system's library. A browse hears every service announced so far and every later one
/// (flagged Add, the earlier ones of a batch also MoreComing); a resolve answers with the
/// service's host, port and TXT record, an address query with its IPv4 address. Each handle has
/// a descriptor of its own, numbered from kLowestDescriptor up (beyond the reach of select),
/// which is readable while the handle has a reply waiting, as the library's sockets are.
///
/// Threads: any thread may call it; replies run on the thread that calls
/// DNSServiceProcessResult, with no lock of the double held. One double at a time.
class PLATFORMTESTING_EXPORT ScriptedDnsSd {
public:
    struct Service {
        std::string name;                                    // the instance name
        std::string host = "proj.local.";                    // the host target
        std::uint16_t port = 3003;                           // host order
        std::vector<std::string> txt;                        // the TXT strings: "key=value" or "key"
        std::array<unsigned char, 4> address{127, 0, 0, 1};  // the A record
        bool resolves = true;                                // false: the resolve never answers
        bool answersAddress = true;                          // false: the address query never answers
        /// Readings of its resolve and of its address query that run no reply before the one that
        /// does, each leaving the descriptor readable again (as the library's own exchanges do).
        int idleReadings = 0;
    };

    /// The lowest number of the descriptors it hands out.
    static constexpr int kLowestDescriptor = 1100;

    ScriptedDnsSd();
    /// Gives the calls back to the system's library; handles still open are closed.
    ~ScriptedDnsSd();
    ScriptedDnsSd(const ScriptedDnsSd&) = delete;
    ScriptedDnsSd& operator=(const ScriptedDnsSd&) = delete;

    /// What DNSServiceBrowse answers (NoError: it starts).
    void setBrowseError(Halvane::DnsSd::DNSServiceErrorType error);
    /// Announces services to the running browses and to those started later.
    void announce(const std::vector<Service>& services);
    /// Tells the running browses that the service is gone (a reply without Add).
    void withdraw(const std::string& name);

    int browses() const;
    /// The service type of each browse started, in order.
    std::vector<std::string> browsedTypes() const;
    int resolves() const;
    int queries() const;
    /// Handles made and not released yet, and the most that were open at once.
    int openHandles() const;
    int mostOpenHandles() const;
    /// The lowest descriptor number handed out so far (-1: none).
    int lowestDescriptorSeen() const;

    /// The TXT record of `entries` as the daemon sends it: each string after its length byte.
    static std::vector<unsigned char> txtRecord(const std::vector<std::string>& entries);

private:
    struct Handle;
    friend struct ScriptedDnsSdCalls;

    Handle* open(int kind);
    void signal(Handle& handle);
    void drain(Handle& handle);
    Halvane::DnsSd::DNSServiceErrorType process(Handle* handle);
    void release(Handle* handle);
    const Service* find(const std::string& name, const std::string& host) const;

    mutable std::mutex m_mutex;  // guards everything below
    std::vector<Service> m_services;
    std::vector<Handle*> m_handles;  // owned; the open ones
    Halvane::DnsSd::DNSServiceErrorType m_browseError = Halvane::DnsSd::kDNSServiceErr_NoError;
    int m_browses = 0;
    std::vector<std::string> m_browsedTypes;
    int m_resolves = 0;
    int m_queries = 0;
    int m_mostOpen = 0;
    int m_lowestSeen = -1;
};

}  // namespace PlatformTesting
