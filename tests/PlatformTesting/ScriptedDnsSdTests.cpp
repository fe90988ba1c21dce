#include "Testing/ScriptedDnsSd.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <cstring>
#include <string>
#include <vector>

using PlatformTesting::ScriptedDnsSd;
namespace Sd = Halvane::DnsSd;

namespace {

// Passed to the callbacks as their context pointer, so it has to outlive every
// DNSServiceProcessResult call on the handles that use it.
struct Replies {
    std::vector<std::pair<Sd::DNSServiceFlags, std::string>> browsed;
    std::string host;
    uint16_t port = 0;
    std::vector<unsigned char> txt;
    std::string address;
};

// Asks without waiting, as the time-out is 0. poll takes a descriptor of any value, whereas select
// is limited to those below FD_SETSIZE.
bool readable(Sd::DNSServiceRef ref) {
    pollfd watch{Sd::DNSServiceRefSockFD(ref), POLLIN, 0};
    return ::poll(&watch, 1, 0) == 1;
}

}  // namespace

TEST(ScriptedDnsSd, BrowsesResolvesAndQueriesOnDescriptorsAboveSelectsReach) {
    ScriptedDnsSd sd;
    ScriptedDnsSd::Service first;
    first.name = "one";
    first.host = "proj4.local.";
    first.port = 3004;
    first.txt = {"family=58", "mac=00:11"};
    first.address = {10, 0, 0, 5};
    sd.announce({first});
    Replies replies;

    Sd::DNSServiceRef browse = nullptr;
    ASSERT_EQ(Sd::DNSServiceBrowse(
                  &browse, 0, 0, "_q6m._tcp", nullptr,
                  [](Sd::DNSServiceRef, Sd::DNSServiceFlags flags, uint32_t, Sd::DNSServiceErrorType, const char* name,
                     const char*, const char*,
                     void* context) { static_cast<Replies*>(context)->browsed.emplace_back(flags, name); },
                  &replies),
              Sd::kDNSServiceErr_NoError);
    EXPECT_EQ(sd.browsedTypes(), std::vector<std::string>{"_q6m._tcp"});
    EXPECT_GE(Sd::DNSServiceRefSockFD(browse), ScriptedDnsSd::kLowestDescriptor);
    ASSERT_TRUE(readable(browse));
    ScriptedDnsSd::Service second = first;
    second.name = "two";
    second.host = "other.local.";
    // This adds to the first announcement and does not replace it: "one" is still reported below
    // and can still be resolved.
    sd.announce({second});
    EXPECT_EQ(Sd::DNSServiceProcessResult(browse), Sd::kDNSServiceErr_NoError);
    EXPECT_FALSE(readable(browse)) << "read until the next announcement";
    // Both services come out of a single DNSServiceProcessResult call. MoreComing is set on "one"
    // because "two" follows at once, and is absent on the last reply.
    const std::vector<std::pair<Sd::DNSServiceFlags, std::string>> expected = {
        {Sd::kDNSServiceFlagsAdd | Sd::kDNSServiceFlagsMoreComing, "one"}, {Sd::kDNSServiceFlagsAdd, "two"}};
    EXPECT_EQ(replies.browsed, expected);
    sd.withdraw("two");
    Sd::DNSServiceProcessResult(browse);
    // Flags without Add mean that the service has gone.
    EXPECT_EQ(replies.browsed.back(), (std::pair<Sd::DNSServiceFlags, std::string>{0, "two"}));

    Sd::DNSServiceRef resolve = nullptr;
    ASSERT_EQ(Sd::DNSServiceResolve(
                  &resolve, 0, 0, "one", "_q6m._tcp.", "local.",
                  [](Sd::DNSServiceRef, Sd::DNSServiceFlags, uint32_t, Sd::DNSServiceErrorType, const char*,
                     const char* host, uint16_t port, uint16_t txtLength, const unsigned char* txt, void* context) {
                      auto* r = static_cast<Replies*>(context);
                      r->host = host;
                      // The callback gets the port in network byte order, although the script was
                      // given 3004 as a plain number. Without ntohs a little-endian machine would
                      // see 48139.
                      r->port = ntohs(port);
                      r->txt.assign(txt, txt + txtLength);
                  },
                  &replies),
              Sd::kDNSServiceErr_NoError);
    ASSERT_TRUE(readable(resolve));
    Sd::DNSServiceProcessResult(resolve);
    EXPECT_EQ(replies.host, "proj4.local.");
    EXPECT_EQ(replies.port, 3004);
    EXPECT_EQ(replies.txt, ScriptedDnsSd::txtRecord({"family=58", "mac=00:11"}));

    Sd::DNSServiceRef query = nullptr;
    ASSERT_EQ(Sd::DNSServiceQueryRecord(
                  &query, 0, 0, "proj4.local.", Sd::kDNSServiceType_A, Sd::kDNSServiceClass_IN,
                  [](Sd::DNSServiceRef, Sd::DNSServiceFlags, uint32_t, Sd::DNSServiceErrorType, const char*, uint16_t,
                     uint16_t, uint16_t length, const void* data, uint32_t, void* context) {
                      const auto* b = static_cast<const unsigned char*>(data);
                      // A failed assertion leaves only this callback; the address then stays empty
                      // and the comparison after the call fails as well.
                      ASSERT_EQ(length, 4);
                      static_cast<Replies*>(context)->address = std::to_string(b[0]) + "." + std::to_string(b[1]) +
                                                                "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
                  },
                  &replies),
              Sd::kDNSServiceErr_NoError);
    Sd::DNSServiceProcessResult(query);
    EXPECT_EQ(replies.address, "10.0.0.5");
    EXPECT_EQ(sd.openHandles(), 3);
    for (Sd::DNSServiceRef ref : {browse, resolve, query})
        Sd::DNSServiceRefDeallocate(ref);
    EXPECT_EQ(sd.openHandles(), 0);
    // The peak survives the release of the handles, so it shows how many were open at once.
    EXPECT_EQ(sd.mostOpenHandles(), 3);
    EXPECT_EQ(Sd::DNSServiceProcessResult(browse), -65541) << "a released handle is refused";
}

TEST(ScriptedDnsSd, ReadsTxtValuesWithinTheRecord) {
    ScriptedDnsSd sd;
    const std::vector<unsigned char> record = ScriptedDnsSd::txtRecord({"Family=58", "flag", "empty=", "mac=aa"});
    const auto length = static_cast<uint16_t>(record.size());
    // Separates three outcomes: a key that is absent, a key present without "=" (contained, but a
    // null value), and a key with an empty value (a non-null pointer and length 0).
    struct Case {
        const char* key;
        bool contained;
        const char* value;  // null: no value
    };
    // Keys match without regard to case, as the record holds "Family", but only as a whole: "ma"
    // must not find "mac".
    const Case cases[] = {{"family", true, "58"},     {"FAMILY", true, "58"}, {"flag", true, nullptr},
                          {"empty", true, ""},        {"mac", true, "aa"},    {"ma", false, nullptr},
                          {"missing", false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Sd::TXTRecordContainsKey(length, record.data(), c.key) != 0, c.contained);
        // Starts at a length none of the cases has, so a call that returns a value without setting
        // its length is noticed.
        uint8_t valueLength = 99;
        const void* value = Sd::TXTRecordGetValuePtr(length, record.data(), c.key, &valueLength);
        if (!c.value) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(value), valueLength), c.value);
    }
    // A length byte that claims more than the record holds ends the record.
    const unsigned char cut[] = {20, 'm', 'a', 'c', '=', 'a'};
    uint8_t valueLength = 0;
    const void* value = Sd::TXTRecordGetValuePtr(sizeof cut, cut, "mac", &valueLength);
    ASSERT_NE(value, nullptr);
    // The length byte claims 20, but only five bytes follow it. "mac=" takes four of them, which
    // leaves the single "a" as the value.
    EXPECT_EQ(valueLength, 1);
    sd.setBrowseError(Sd::kDNSServiceErr_ServiceNotRunning);
    Sd::DNSServiceRef browse = nullptr;
    // The missing callback is reported in place of the browse error set just before, so the
    // parameters are checked first.
    EXPECT_EQ(Sd::DNSServiceBrowse(&browse, 0, 0, "_q6m._tcp", nullptr, nullptr, nullptr), -65540)
        << "no callback: a bad parameter";
}
