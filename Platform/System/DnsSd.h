#pragma once

#include "System/Export.h"
#include <cstdint>
#include <functional>
#include <string>

// The DNS-SD client library, loaded at run time ("libdns_sd.so.1"). Each call goes through a
// table of the library's functions; when the library or a function is missing, the calls that
// answer an error code answer kDNSServiceErr_ServiceNotRunning, DNSServiceRefSockFD answers -1
// and the others do nothing. Tests install a table of their own. Calls from any thread; the
// table is chosen before the calls begin.
namespace Halvane::DnsSd {

struct ServiceOperation;  // the library's own, never looked into
using DNSServiceRef = ServiceOperation*;
using DNSServiceFlags = uint32_t;
using DNSServiceErrorType = int32_t;

constexpr DNSServiceFlags kDNSServiceFlagsMoreComing = 0x1;
constexpr DNSServiceFlags kDNSServiceFlagsAdd = 0x2;

constexpr DNSServiceErrorType kDNSServiceErr_NoError = 0;
constexpr DNSServiceErrorType kDNSServiceErr_Unknown = -65537;
constexpr DNSServiceErrorType kDNSServiceErr_ServiceNotRunning = -65563;
constexpr DNSServiceErrorType kDNSServiceErr_Timeout = -65568;

constexpr uint16_t kDNSServiceType_A = 1;
constexpr uint16_t kDNSServiceClass_IN = 1;

using DNSServiceBrowseReply = void (*)(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex, DNSServiceErrorType,
                                       const char* serviceName, const char* regtype, const char* replyDomain,
                                       void* context);
using DNSServiceResolveReply = void (*)(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex, DNSServiceErrorType,
                                        const char* fullName, const char* hostTarget, uint16_t portNetworkOrder,
                                        uint16_t txtLength, const unsigned char* txtRecord, void* context);
using DNSServiceQueryRecordReply = void (*)(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex,
                                            DNSServiceErrorType, const char* fullName, uint16_t rrtype,
                                            uint16_t rrclass, uint16_t rdataLength, const void* rdata, uint32_t ttl,
                                            void* context);

/// The library's functions; a null entry is a missing function.
struct FunctionTable {
    DNSServiceErrorType (*browse)(DNSServiceRef*, DNSServiceFlags, uint32_t, const char*, const char*,
                                  DNSServiceBrowseReply, void*) = nullptr;
    DNSServiceErrorType (*resolve)(DNSServiceRef*, DNSServiceFlags, uint32_t, const char*, const char*, const char*,
                                   DNSServiceResolveReply, void*) = nullptr;
    DNSServiceErrorType (*queryRecord)(DNSServiceRef*, DNSServiceFlags, uint32_t, const char*, uint16_t, uint16_t,
                                       DNSServiceQueryRecordReply, void*) = nullptr;
    DNSServiceErrorType (*processResult)(DNSServiceRef) = nullptr;
    int (*refSockFD)(DNSServiceRef) = nullptr;
    void (*refDeallocate)(DNSServiceRef) = nullptr;
    int (*txtRecordContainsKey)(uint16_t, const void*, const char*) = nullptr;
    const void* (*txtRecordGetValuePtr)(uint16_t, const void*, const char*, uint8_t*) = nullptr;
};

/// The functions of the library at `path`, loaded to stay (with AVAHI_COMPAT_NOWARN=1 set first,
/// so that the compatibility layer prints no warning); every entry null when it cannot be loaded.
PLATFORMSYSTEM_EXPORT FunctionTable loadFunctionTable(const std::string& path = "libdns_sd.so.1");
/// Makes the calls use `table` (null: the system's library, loaded on first use).
PLATFORMSYSTEM_EXPORT void setFunctionTableForTesting(const FunctionTable* table);
/// Whether the calls have a library to go to (browse and result processing present).
PLATFORMSYSTEM_EXPORT bool isAvailable();

/// As the library's functions. DNSServiceBrowse answers ServiceNotRunning where the library
/// answers Unknown because the daemon or the system bus cannot be reached.
PLATFORMSYSTEM_EXPORT DNSServiceErrorType DNSServiceBrowse(DNSServiceRef* ref, DNSServiceFlags flags,
                                                           uint32_t interfaceIndex, const char* regtype,
                                                           const char* domain, DNSServiceBrowseReply callback,
                                                           void* context);
PLATFORMSYSTEM_EXPORT DNSServiceErrorType DNSServiceResolve(DNSServiceRef* ref, DNSServiceFlags flags,
                                                            uint32_t interfaceIndex, const char* name,
                                                            const char* regtype, const char* domain,
                                                            DNSServiceResolveReply callback, void* context);
PLATFORMSYSTEM_EXPORT DNSServiceErrorType DNSServiceQueryRecord(DNSServiceRef* ref, DNSServiceFlags flags,
                                                                uint32_t interfaceIndex, const char* fullName,
                                                                uint16_t rrtype, uint16_t rrclass,
                                                                DNSServiceQueryRecordReply callback, void* context);
PLATFORMSYSTEM_EXPORT DNSServiceErrorType DNSServiceProcessResult(DNSServiceRef ref);
PLATFORMSYSTEM_EXPORT int DNSServiceRefSockFD(DNSServiceRef ref);
PLATFORMSYSTEM_EXPORT void DNSServiceRefDeallocate(DNSServiceRef ref);
/// 0 without the library.
PLATFORMSYSTEM_EXPORT int TXTRecordContainsKey(uint16_t txtLength, const void* txtRecord, const char* key);
/// Null without the library.
PLATFORMSYSTEM_EXPORT const void* TXTRecordGetValuePtr(uint16_t txtLength, const void* txtRecord, const char* key,
                                                       uint8_t* valueLength);

/// Processes results of `ref` until `ran()` holds: one DNSServiceProcessResult may return
/// without having run the callback. Waits for the reply socket between calls. Answers the first
/// error, kDNSServiceErr_Timeout when `timeoutMs` passed first, or NoError.
PLATFORMSYSTEM_EXPORT DNSServiceErrorType processResultUntil(DNSServiceRef ref, const std::function<bool()>& ran,
                                                             int timeoutMs);

}  // namespace Halvane::DnsSd
