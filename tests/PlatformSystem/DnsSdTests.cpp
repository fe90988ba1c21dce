#include "System/DnsSd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace Halvane::DnsSd;

namespace {

// Installs a table for the scope.
struct ScopedTable {
    // Installs a pointer to the member copy, so the table stays valid for as long as it is in use.
    // The destructor sets null and not the former table, so these scopes are not meant to be
    // nested.
    explicit ScopedTable(const FunctionTable& table) : m_table(table) { setFunctionTableForTesting(&m_table); }
    ~ScopedTable() { setFunctionTableForTesting(nullptr); }
    FunctionTable m_table;
};

int g_processCalls = 0;
int g_callbackAfter = 0;  // the processing call that runs the callback
bool g_ran = false;

}  // namespace

TEST(DnsSd, WithoutTheLibraryEveryCallAnswersServiceNotRunning) {
    // The path does not exist, so loading fails and the entries stay null, yet the wrappers below
    // remain callable.
    const FunctionTable missing = loadFunctionTable("/nonexistent/libdns_sd.so.1");
    EXPECT_EQ(missing.browse, nullptr);
    EXPECT_EQ(missing.processResult, nullptr);
    ScopedTable scoped(missing);
    EXPECT_FALSE(isAvailable());
    DNSServiceRef ref = nullptr;
    EXPECT_EQ(DNSServiceBrowse(&ref, 0, 0, "_q6m._tcp", nullptr, nullptr, nullptr), -65563);
    EXPECT_EQ(DNSServiceResolve(&ref, 0, 0, "n", "_q6m._tcp", "local.", nullptr, nullptr), -65563);
    EXPECT_EQ(
        DNSServiceQueryRecord(&ref, 0, 0, "host.local.", kDNSServiceType_A, kDNSServiceClass_IN, nullptr, nullptr),
        -65563);
    EXPECT_EQ(DNSServiceProcessResult(ref), -65563);
    EXPECT_EQ(DNSServiceRefSockFD(ref), -1);
    DNSServiceRefDeallocate(ref);  // does nothing
    // A TXT record entry is a length byte followed by its text: "family=5" has 8 characters. The
    // record does hold the key, so the answer 0 comes from the absent library.
    const unsigned char txt[] = {8, 'f', 'a', 'm', 'i', 'l', 'y', '=', '5'};
    uint8_t length = 99;
    EXPECT_EQ(TXTRecordContainsKey(sizeof txt, txt, "family"), 0);
    EXPECT_EQ(TXTRecordGetValuePtr(sizeof txt, txt, "family", &length), nullptr);
}

TEST(DnsSd, BrowseAnswersServiceNotRunningWhereTheLibraryAnswersUnknown) {
    FunctionTable table;
    // Static, so that the lambda can read it without a capture and still convert to a function
    // pointer.
    static DNSServiceErrorType answer = 0;
    table.browse = [](DNSServiceRef*, DNSServiceFlags, uint32_t, const char*, const char*, DNSServiceBrowseReply,
                      void*) { return answer; };
    ScopedTable scoped(table);
    // Only -65537 is translated, to -65563. Success and other errors pass through unchanged.
    const struct {
        DNSServiceErrorType library, expected;
    } cases[] = {{0, 0}, {-65537, -65563}, {-65540, -65540}, {-65563, -65563}};
    for (const auto& c : cases) {
        answer = c.library;
        DNSServiceRef ref = nullptr;
        EXPECT_EQ(DNSServiceBrowse(&ref, 0, 0, "_q6m._tcp", nullptr, nullptr, nullptr), c.expected) << c.library;
    }
}

namespace {

// Reports success on every call but sets the flag only on the chosen one. With 3, the first two
// calls succeed without the callback having run, so success alone must not end the wait.
DNSServiceErrorType processUntilTheCallbackRuns(DNSServiceRef) {
    if (++g_processCalls == g_callbackAfter)
        g_ran = true;
    return kDNSServiceErr_NoError;
}

DNSServiceErrorType processFailing(DNSServiceRef) {
    return DNSServiceErrorType(-65540);
}

}  // namespace

TEST(DnsSd, ProcessingRepeatsUntilTheCallbackRan) {
    struct Case {
        const char* name;
        DNSServiceErrorType (*process)(DNSServiceRef);
        int callbackAfter;  // -1: the callback never runs
        bool ranBefore;
        int timeoutMs;
        DNSServiceErrorType expected;
        std::optional<int> calls;  // the processing calls made, where the case fixes them
    };
    // The flag is looked at before the first call, so a callback that already ran costs 0 calls.
    // With no time left the answer is a timeout, and an error from the library is returned as it
    // is.
    const Case cases[] = {
        {"two calls return without the callback", processUntilTheCallbackRuns, 3, false, 20000, kDNSServiceErr_NoError,
         3},
        {"nothing to wait for", processUntilTheCallbackRuns, 3, true, 20000, kDNSServiceErr_NoError, 0},
        {"no time left", processUntilTheCallbackRuns, -1, false, 0, kDNSServiceErr_Timeout, std::nullopt},
        {"a failing call ends it", processFailing, -1, false, 20000, -65540, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FunctionTable table;
        table.processResult = c.process;
        ScopedTable scoped(table);
        // The globals outlive a case, so each one starts from fresh values. The counter only goes
        // up from 0 and therefore never equals -1.
        g_processCalls = 0;
        g_callbackAfter = c.callbackAfter;
        g_ran = c.ranBefore;
        EXPECT_EQ(processResultUntil(
                      nullptr, [] { return g_ran; }, c.timeoutMs),
                  c.expected);
        if (c.calls) {
            EXPECT_EQ(g_processCalls, *c.calls);
        }
    }
}

TEST(DnsSd, TheSystemsLibraryLoadsWithoutAWarning) {
    // Removed first, so the "1" found afterwards can only have been set by loading the library.
    unsetenv("AVAHI_COMPAT_NOWARN");
    const FunctionTable table = loadFunctionTable();
    EXPECT_STREQ(std::getenv("AVAHI_COMPAT_NOWARN"), "1");
    ASSERT_NE(table.browse, nullptr) << "libdns_sd.so.1 is installed with the build's packages";
    EXPECT_NE(table.resolve, nullptr);
    EXPECT_NE(table.queryRecord, nullptr);
    EXPECT_NE(table.processResult, nullptr);
    EXPECT_NE(table.refSockFD, nullptr);
    EXPECT_NE(table.refDeallocate, nullptr);
    EXPECT_NE(table.txtRecordContainsKey, nullptr);
    EXPECT_NE(table.txtRecordGetValuePtr, nullptr);
    ScopedTable scoped(table);
    EXPECT_TRUE(isAvailable());
    // Here the entry is "family=67", 9 characters long.
    const unsigned char txt[] = {9, 'f', 'a', 'm', 'i', 'l', 'y', '=', '6', '7'};
    uint8_t length = 0;
    EXPECT_EQ(TXTRecordContainsKey(sizeof txt, txt, "family"), 1);
    const void* value = TXTRecordGetValuePtr(sizeof txt, txt, "family", &length);
    ASSERT_NE(value, nullptr);
    // The value points into the record and has no terminating zero, so the string is built with
    // the reported length of 2.
    EXPECT_EQ(std::string(static_cast<const char*>(value), length), "67");
}
