#include "System/DnsSd.h"

#include "System/DynamicLibrary.h"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace Halvane::DnsSd {

namespace {

std::atomic<const FunctionTable*> g_override{nullptr};

const FunctionTable& systemTable() {
    static const FunctionTable table = loadFunctionTable();
    return table;
}

const FunctionTable& table() {
    if (const FunctionTable* custom = g_override.load())
        return *custom;
    return systemTable();
}

template <typename F>
void bind(DynamicLibrary& library, const char* name, F& slot) {
    slot = library.function<F>(name);
}

}  // namespace

FunctionTable loadFunctionTable(const std::string& path) {
    setenv("AVAHI_COMPAT_NOWARN", "1", 1);
    FunctionTable result;
    DynamicLibrary library;
    if (!library.open(path, true))
        return result;
    bind(library, "DNSServiceBrowse", result.browse);
    bind(library, "DNSServiceResolve", result.resolve);
    bind(library, "DNSServiceQueryRecord", result.queryRecord);
    bind(library, "DNSServiceProcessResult", result.processResult);
    bind(library, "DNSServiceRefSockFD", result.refSockFD);
    bind(library, "DNSServiceRefDeallocate", result.refDeallocate);
    bind(library, "TXTRecordContainsKey", result.txtRecordContainsKey);
    bind(library, "TXTRecordGetValuePtr", result.txtRecordGetValuePtr);
    return result;  // the library stays loaded: the table points into it
}

void setFunctionTableForTesting(const FunctionTable* custom) {
    g_override = custom;
}

bool isAvailable() {
    const FunctionTable& t = table();
    return t.browse && t.processResult;
}

DNSServiceErrorType DNSServiceBrowse(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                     const char* regtype, const char* domain, DNSServiceBrowseReply callback,
                                     void* context) {
    const FunctionTable& t = table();
    if (!t.browse)
        return kDNSServiceErr_ServiceNotRunning;
    const DNSServiceErrorType error = t.browse(ref, flags, interfaceIndex, regtype, domain, callback, context);
    return error == kDNSServiceErr_Unknown ? kDNSServiceErr_ServiceNotRunning : error;
}

DNSServiceErrorType DNSServiceResolve(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                      const char* name, const char* regtype, const char* domain,
                                      DNSServiceResolveReply callback, void* context) {
    const FunctionTable& t = table();
    if (!t.resolve)
        return kDNSServiceErr_ServiceNotRunning;
    return t.resolve(ref, flags, interfaceIndex, name, regtype, domain, callback, context);
}

DNSServiceErrorType DNSServiceQueryRecord(DNSServiceRef* ref, DNSServiceFlags flags, uint32_t interfaceIndex,
                                          const char* fullName, uint16_t rrtype, uint16_t rrclass,
                                          DNSServiceQueryRecordReply callback, void* context) {
    const FunctionTable& t = table();
    if (!t.queryRecord)
        return kDNSServiceErr_ServiceNotRunning;
    return t.queryRecord(ref, flags, interfaceIndex, fullName, rrtype, rrclass, callback, context);
}

DNSServiceErrorType DNSServiceProcessResult(DNSServiceRef ref) {
    const FunctionTable& t = table();
    if (!t.processResult)
        return kDNSServiceErr_ServiceNotRunning;
    return t.processResult(ref);
}

int DNSServiceRefSockFD(DNSServiceRef ref) {
    const FunctionTable& t = table();
    return t.refSockFD ? t.refSockFD(ref) : -1;
}

void DNSServiceRefDeallocate(DNSServiceRef ref) {
    const FunctionTable& t = table();
    if (t.refDeallocate)
        t.refDeallocate(ref);
}

int TXTRecordContainsKey(uint16_t txtLength, const void* txtRecord, const char* key) {
    const FunctionTable& t = table();
    return t.txtRecordContainsKey ? t.txtRecordContainsKey(txtLength, txtRecord, key) : 0;
}

const void* TXTRecordGetValuePtr(uint16_t txtLength, const void* txtRecord, const char* key, uint8_t* valueLength) {
    const FunctionTable& t = table();
    return t.txtRecordGetValuePtr ? t.txtRecordGetValuePtr(txtLength, txtRecord, key, valueLength) : nullptr;
}

DNSServiceErrorType processResultUntil(DNSServiceRef ref, const std::function<bool()>& ran, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const int fd = DNSServiceRefSockFD(ref);
    while (!ran()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return kDNSServiceErr_Timeout;
        if (fd >= 0) {
            pollfd watch{fd, POLLIN, 0};
            const int ready = poll(&watch, 1, static_cast<int>(left));
            if (ready == 0)
                continue;  // the deadline is checked above
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return kDNSServiceErr_Unknown;
            }
        }
        const DNSServiceErrorType error = DNSServiceProcessResult(ref);
        if (error != kDNSServiceErr_NoError)
            return error;
    }
    return kDNSServiceErr_NoError;
}

}  // namespace Halvane::DnsSd
