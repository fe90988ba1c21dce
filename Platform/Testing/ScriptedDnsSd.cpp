/*
 * Replaces the DNS-SD function table with one that answers from an in-memory list of services.
 * Each browse, resolve or query opens a handle with an eventfd that becomes readable when a reply
 * is due; the client then calls processResult, which runs the reply callback on the calling
 * thread. The table's entries reach the installed double through a global pointer. One mutex
 * guards services, handles and counters, and it is released before a callback runs, so a callback
 * may start or release operations.
 */
#include "Testing/ScriptedDnsSd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <strings.h>
#include <utility>

namespace PlatformTesting {

namespace Sd = Halvane::DnsSd;

namespace {

enum Kind { Browse, Resolve, Query };

// The table's entries are plain functions without an object argument, so they find the double
// here. It is null while none is installed; the entries then return an error value or do nothing.
std::atomic<ScriptedDnsSd*> g_current{nullptr};

constexpr Sd::DNSServiceErrorType kBadReference = -65541;
constexpr Sd::DNSServiceErrorType kBadParam = -65540;

// The value of `key` in a TXT record, read within the record's bounds: found (with or without
// a value), the value's start (null for a key without "=") and its length.
struct TxtValue {
    bool found = false;
    const unsigned char* value = nullptr;
    std::uint8_t length = 0;
};

// A record is a row of strings, each led by a length byte. For the bytes 3 'a' '=' 'b' and the key
// "a", the text begins at 1, the name is 1 long, and the value is the single byte at offset 3. The
// first match wins.
TxtValue findTxtValue(std::uint16_t txtLength, const void* txtRecord, const char* key) {
    TxtValue result;
    if (!txtRecord || !key)
        return result;
    const auto* bytes = static_cast<const unsigned char*>(txtRecord);
    const std::size_t keyLength = std::strlen(key);
    for (std::size_t at = 0; at < txtLength;) {
        const std::size_t entry = bytes[at];
        const std::size_t begin = at + 1;
        // A length byte that points past the record is cut at the record's end: 10 at the start of
        // a 5-byte record leaves the 4 bytes from 1 to 4.
        const std::size_t end = std::min<std::size_t>(begin + entry, txtLength);
        const auto* text = reinterpret_cast<const char*>(bytes + begin);
        const std::size_t size = end - begin;
        const void* equals = std::memchr(text, '=', size);
        const std::size_t nameLength = equals ? static_cast<const char*>(equals) - text : size;
        // Comparing the lengths first keeps the key "pa" from matching "path=x". Case is ignored,
        // as DNS-SD requires for keys.
        if (nameLength == keyLength && strncasecmp(text, key, keyLength) == 0) {
            result.found = true;
            // "key=" gives a non-null pointer with length 0, while "key" alone leaves the pointer
            // null; the caller can tell the two apart.
            if (equals) {
                result.value = bytes + begin + nameLength + 1;
                result.length = static_cast<std::uint8_t>(size - nameLength - 1);
            }
            return result;
        }
        // Steps by the stated length, not the cut one, so an overlong string ends the loop. An
        // empty string still moves on by its length byte.
        at = begin + entry;
    }
    return result;
}

}  // namespace

// The state of one open operation, which the client sees only as an opaque DNSServiceRef. The
// double owns it through m_handles until release() or its own destructor closes the descriptor and
// deletes it. The service is a copy, so a later withdraw() does not change a resolve or query
// under way.
struct ScriptedDnsSd::Handle {
    int kind = Browse;
    int fd = -1;
    void* context = nullptr;
    Sd::DNSServiceBrowseReply browseReply = nullptr;
    Sd::DNSServiceResolveReply resolveReply = nullptr;
    Sd::DNSServiceQueryRecordReply queryReply = nullptr;
    std::string regtype;
    std::vector<std::pair<Sd::DNSServiceFlags, std::string>> browseQueue;  // replies not yet given
    bool known = false;                                                    // resolve, query: the service
    bool answered = false;
    int idleReadings = 0;  // still to come before the reply
    Service service;
};

// The function table's entries: each forwards to the double that is installed.
struct ScriptedDnsSdCalls {
    static ScriptedDnsSd* current() { return g_current.load(); }
    static ScriptedDnsSd::Handle* handleOf(Sd::DNSServiceRef ref) {
        return reinterpret_cast<ScriptedDnsSd::Handle*>(ref);
    }
    static Sd::DNSServiceRef refOf(ScriptedDnsSd::Handle* handle) {
        return reinterpret_cast<Sd::DNSServiceRef>(handle);
    }

    static Sd::DNSServiceErrorType browse(Sd::DNSServiceRef* ref, Sd::DNSServiceFlags, uint32_t, const char* regtype,
                                          const char*, Sd::DNSServiceBrowseReply reply, void* context) {
        ScriptedDnsSd* sd = current();
        if (!sd || !ref || !regtype || !reply)
            return kBadParam;
        {
            std::lock_guard<std::mutex> lock(sd->m_mutex);
            // A scripted error comes before the counting, so a refused browse appears in no
            // counter and opens no handle.
            if (sd->m_browseError != Sd::kDNSServiceErr_NoError)
                return sd->m_browseError;
            ++sd->m_browses;
            sd->m_browsedTypes.emplace_back(regtype);
        }
        // open() locks the same non-recursive mutex, so it must be called without the lock.
        ScriptedDnsSd::Handle* handle = sd->open(Browse);
        std::lock_guard<std::mutex> lock(sd->m_mutex);
        handle->browseReply = reply;
        handle->context = context;
        // Browse replies carry the type with a trailing dot: "_x._tcp" is reported as "_x._tcp.".
        handle->regtype = std::string(regtype) + ".";
        for (const auto& service : sd->m_services)
            handle->browseQueue.emplace_back(Sd::kDNSServiceFlagsAdd, service.name);
        // With no services yet, the descriptor stays quiet until announce() or withdraw() queues a
        // reply.
        if (!handle->browseQueue.empty())
            sd->signal(*handle);
        *ref = refOf(handle);
        return Sd::kDNSServiceErr_NoError;
    }

    static Sd::DNSServiceErrorType resolve(Sd::DNSServiceRef* ref, Sd::DNSServiceFlags, uint32_t, const char* name,
                                           const char* regtype, const char*, Sd::DNSServiceResolveReply reply,
                                           void* context) {
        ScriptedDnsSd* sd = current();
        if (!sd || !ref || !name || !regtype || !reply)
            return kBadParam;
        ScriptedDnsSd::Handle* handle = sd->open(Resolve);
        std::lock_guard<std::mutex> lock(sd->m_mutex);
        ++sd->m_resolves;
        handle->resolveReply = reply;
        handle->context = context;
        handle->regtype = regtype;
        // An unknown name is no error: the client gets a handle that never becomes readable. The
        // lookup happens only here, so announcing the service later does not wake this handle.
        if (const ScriptedDnsSd::Service* service = sd->find(name, std::string())) {
            handle->known = true;
            handle->service = *service;
            handle->idleReadings = service->idleReadings;
            if (service->resolves)
                sd->signal(*handle);
        }
        *ref = refOf(handle);
        return Sd::kDNSServiceErr_NoError;
    }

    static Sd::DNSServiceErrorType queryRecord(Sd::DNSServiceRef* ref, Sd::DNSServiceFlags, uint32_t,
                                               const char* fullName, uint16_t rrtype, uint16_t rrclass,
                                               Sd::DNSServiceQueryRecordReply reply, void* context) {
        ScriptedDnsSd* sd = current();
        // Only IPv4 address records of the Internet class are answered; other requests are refused
        // before a handle is opened or a query counted.
        if (!sd || !ref || !fullName || !reply || rrtype != Sd::kDNSServiceType_A || rrclass != Sd::kDNSServiceClass_IN)
            return kBadParam;
        ScriptedDnsSd::Handle* handle = sd->open(Query);
        std::lock_guard<std::mutex> lock(sd->m_mutex);
        ++sd->m_queries;
        handle->queryReply = reply;
        handle->context = context;
        // Looked up by host name, not service name; if several services share a host, the first
        // one announced answers.
        if (const ScriptedDnsSd::Service* service = sd->find(std::string(), fullName)) {
            handle->known = true;
            handle->service = *service;
            handle->idleReadings = service->idleReadings;
            if (service->answersAddress)
                sd->signal(*handle);
        }
        *ref = refOf(handle);
        return Sd::kDNSServiceErr_NoError;
    }

    static Sd::DNSServiceErrorType processResult(Sd::DNSServiceRef ref) {
        ScriptedDnsSd* sd = current();
        return sd ? sd->process(handleOf(ref)) : kBadReference;
    }

    static int refSockFD(Sd::DNSServiceRef ref) {
        ScriptedDnsSd* sd = current();
        if (!sd)
            return -1;
        std::lock_guard<std::mutex> lock(sd->m_mutex);
        ScriptedDnsSd::Handle* handle = handleOf(ref);
        // The reference is only compared with the open handles until it is found, so one that is
        // not listed gives -1 without being dereferenced.
        const bool open = std::find(sd->m_handles.begin(), sd->m_handles.end(), handle) != sd->m_handles.end();
        return open ? handle->fd : -1;
    }

    static void refDeallocate(Sd::DNSServiceRef ref) {
        if (ScriptedDnsSd* sd = current())
            sd->release(handleOf(ref));
    }

    static int txtRecordContainsKey(uint16_t txtLength, const void* txtRecord, const char* key) {
        return findTxtValue(txtLength, txtRecord, key).found ? 1 : 0;
    }

    static const void* txtRecordGetValuePtr(uint16_t txtLength, const void* txtRecord, const char* key,
                                            uint8_t* valueLength) {
        const TxtValue found = findTxtValue(txtLength, txtRecord, key);
        // The length is optional for the caller; it is 0 when the key is missing or has no value.
        if (valueLength)
            *valueLength = found.length;
        return found.value;
    }

    static const Sd::FunctionTable& table() {
        // Built on first use and kept for the life of the process, so the pointer installed by the
        // constructor stays valid.
        static const Sd::FunctionTable t = [] {
            Sd::FunctionTable calls;
            calls.browse = browse;
            calls.resolve = resolve;
            calls.queryRecord = queryRecord;
            calls.processResult = processResult;
            calls.refSockFD = refSockFD;
            calls.refDeallocate = refDeallocate;
            calls.txtRecordContainsKey = txtRecordContainsKey;
            calls.txtRecordGetValuePtr = txtRecordGetValuePtr;
            return calls;
        }();
        return t;
    }
};

ScriptedDnsSd::ScriptedDnsSd() {
    ScriptedDnsSd* expected = nullptr;
    // Installs this double only if none is present. A second one throws before it touches the
    // table, so the first keeps working.
    if (!g_current.compare_exchange_strong(expected, this))
        throw std::logic_error("ScriptedDnsSd: another one is installed");
    Sd::setFunctionTableForTesting(&ScriptedDnsSdCalls::table());
}

ScriptedDnsSd::~ScriptedDnsSd() {
    // The table is taken back before the pointer its entries depend on is cleared, the reverse of
    // the constructor's order.
    Sd::setFunctionTableForTesting(nullptr);
    g_current = nullptr;
    // Handles the client has not released end here, so their references must not be used
    // afterwards.
    for (Handle* handle : m_handles) {
        ::close(handle->fd);
        delete handle;
    }
}

void ScriptedDnsSd::setBrowseError(Sd::DNSServiceErrorType error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_browseError = error;
}

void ScriptedDnsSd::announce(const std::vector<Service>& services) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Service& service : services) {
        m_services.push_back(service);
        // Each open browse gets the reply, whatever type it asked for; the types are recorded but
        // not compared.
        for (Handle* handle : m_handles)
            if (handle->kind == Browse) {
                handle->browseQueue.emplace_back(Sd::kDNSServiceFlagsAdd, service.name);
                signal(*handle);
            }
    }
}

void ScriptedDnsSd::withdraw(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_services.erase(std::remove_if(m_services.begin(), m_services.end(),
                                    [&](const Service& service) { return service.name == name; }),
                     m_services.end());
    for (Handle* handle : m_handles)
        if (handle->kind == Browse) {
            // Flags without the Add bit tell the client that the service is gone. The reply is
            // queued even if no service of that name was announced.
            handle->browseQueue.emplace_back(0, name);
            signal(*handle);
        }
}

int ScriptedDnsSd::browses() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_browses;
}

std::vector<std::string> ScriptedDnsSd::browsedTypes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_browsedTypes;
}

int ScriptedDnsSd::resolves() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resolves;
}

int ScriptedDnsSd::queries() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queries;
}

int ScriptedDnsSd::openHandles() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_handles.size());
}

int ScriptedDnsSd::mostOpenHandles() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mostOpen;
}

int ScriptedDnsSd::lowestDescriptorSeen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lowestSeen;
}

// Builds the format findTxtValue() reads: "a=b" and "c" become 3 'a' '=' 'b' 1 'c'. The limit of
// 255 comes from the single length byte; no entries give an empty vector.
std::vector<unsigned char> ScriptedDnsSd::txtRecord(const std::vector<std::string>& entries) {
    std::vector<unsigned char> bytes;
    for (const std::string& entry : entries) {
        if (entry.size() > 255)
            throw std::invalid_argument("ScriptedDnsSd: a TXT string holds at most 255 bytes");
        bytes.push_back(static_cast<unsigned char>(entry.size()));
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    return bytes;
}

ScriptedDnsSd::Handle* ScriptedDnsSd::open(int kind) {
    const int event = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (event < 0)
        throw std::runtime_error("ScriptedDnsSd: no descriptor left");
    // F_DUPFD_CLOEXEC picks the lowest free descriptor that is not below kLowestDescriptor. The
    // eventfd's first number is then closed, and the duplicate keeps the event object alive.
    const int fd = ::fcntl(event, F_DUPFD_CLOEXEC, kLowestDescriptor);
    ::close(event);
    if (fd < 0)
        throw std::runtime_error("ScriptedDnsSd: no descriptor left above " + std::to_string(kLowestDescriptor));
    auto* handle = new Handle;
    handle->kind = kind;
    handle->fd = fd;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handles.push_back(handle);
    m_mostOpen = std::max(m_mostOpen, static_cast<int>(m_handles.size()));
    // A negative value means that no descriptor has been seen yet, so the first one is taken as it
    // is.
    m_lowestSeen = m_lowestSeen < 0 ? fd : std::min(m_lowestSeen, fd);
    return handle;
}

// Adds one to the eventfd's counter, which makes the descriptor readable. Several signals before a
// reading merge into one wake-up.
void ScriptedDnsSd::signal(Handle& handle) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(handle.fd, &one, sizeof one);
}

// One read sets the counter back to zero, however many signals were added. The descriptor is
// non-blocking, so a call with nothing pending returns at once.
void ScriptedDnsSd::drain(Handle& handle) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(handle.fd, &count, sizeof count);
}

Sd::DNSServiceErrorType ScriptedDnsSd::process(Handle* handle) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (std::find(m_handles.begin(), m_handles.end(), handle) == m_handles.end())
        return kBadReference;
    // Drained before the queue is taken and under the same lock, so a signal for a reply queued
    // later is not lost.
    drain(*handle);
    // Imitates wake-ups that bring no reply: with idleReadings at 2, two calls return without a
    // callback, each signalling again, and the third gives the answer.
    if (handle->kind != Browse && handle->known && !handle->answered && handle->idleReadings > 0) {
        --handle->idleReadings;
        signal(*handle);
        return Sd::kDNSServiceErr_NoError;
    }
    const Sd::DNSServiceRef ref = ScriptedDnsSdCalls::refOf(handle);
    void* const context = handle->context;
    switch (handle->kind) {
    case Browse: {
        // Takes the whole queue at once; replies queued while the callbacks run wait for the next
        // call.
        const auto replies = std::exchange(handle->browseQueue, {});
        const std::string regtype = handle->regtype;
        const auto reply = handle->browseReply;
        // From here on only local copies are used, because a callback may release the handle and
        // so delete it.
        lock.unlock();
        for (std::size_t i = 0; i < replies.size(); ++i) {
            const Sd::DNSServiceFlags flags =
                replies[i].first | (i + 1 < replies.size() ? Sd::kDNSServiceFlagsMoreComing : 0);
            reply(ref, flags, 0, Sd::kDNSServiceErr_NoError, replies[i].second.c_str(), regtype.c_str(), "local.",
                  context);
        }
        break;
    }
    case Resolve: {
        if (!handle->known || !handle->service.resolves || handle->answered)
            break;
        // Set before the callback, so a resolve answers at most once, even if the client processes
        // it again.
        handle->answered = true;
        const Service service = handle->service;
        // Here the type is used as the client passed it, so it needs its trailing dot, as browse
        // replies give it, to form "name._x._tcp.local.".
        const std::string fullName = service.name + "." + handle->regtype + "local.";
        const auto reply = handle->resolveReply;
        lock.unlock();
        const std::vector<unsigned char> txt = txtRecord(service.txt);
        // The callback takes the port in network byte order: 80 lies in memory as the bytes 0 and
        // 80. An empty record is passed as null with length 0.
        reply(ref, 0, 0, Sd::kDNSServiceErr_NoError, fullName.c_str(), service.host.c_str(), htons(service.port),
              static_cast<std::uint16_t>(txt.size()), txt.empty() ? nullptr : txt.data(), context);
        break;
    }
    case Query: {
        if (!handle->known || !handle->service.answersAddress || handle->answered)
            break;
        handle->answered = true;
        const Service service = handle->service;
        const auto reply = handle->queryReply;
        lock.unlock();
        // An A record's data is 4 bytes long, so the service's address must hold that many,
        // already in network order.
        reply(ref, 0, 0, Sd::kDNSServiceErr_NoError, service.host.c_str(), Sd::kDNSServiceType_A,
              Sd::kDNSServiceClass_IN, 4, service.address.data(), 120, context);
        break;
    }
    }
    return Sd::kDNSServiceErr_NoError;
}

void ScriptedDnsSd::release(Handle* handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = std::find(m_handles.begin(), m_handles.end(), handle);
    // A reference that is not listed is ignored, with nothing closed or deleted.
    if (found == m_handles.end())
        return;
    // Taken off the list before it is deleted, under one lock, so no other call can find a handle
    // already gone.
    m_handles.erase(found);
    ::close(handle->fd);
    delete handle;
}

// The caller must hold the mutex and copy what it needs before letting go, since announce() and
// withdraw() may move or remove the element. An empty name or host is not compared, so it does not
// match a service whose own field is empty.
const ScriptedDnsSd::Service* ScriptedDnsSd::find(const std::string& name, const std::string& host) const {
    for (const Service& service : m_services)
        if ((!name.empty() && service.name == name) || (!host.empty() && service.host == host))
            return &service;
    return nullptr;
}

}  // namespace PlatformTesting
