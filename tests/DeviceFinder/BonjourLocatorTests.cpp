#include "discovery/BonjourLocator.h"
#include "discovery/DeviceFinderExceptions.h"
#include "discovery/DiscoveryWaits.h"

#include "System/DnsSd.h"

#include "FinderTestSupport.h"
#include "NetworkInterfaces.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Halvane::DeviceFramework2::Discovery;
namespace Sd = Halvane::DnsSd;

namespace {

/// A scripted DNS-SD service: a browse announces the services of the script (the first ones
/// flagged as more to come), a resolve answers with the service's host, port and TXT record,
/// an address query with its address. Browse replies wait for a byte on a pipe, as on a socket.
struct Script {
    struct Service {
        std::string name;
        std::string host;
        std::uint16_t port;
        std::vector<std::string> txt;  // entries "key=value"
        unsigned char address[4];
    };
    std::vector<Service> services;
    Sd::DNSServiceErrorType browseError = 0;
    Sd::DNSServiceErrorType processError = 0;
    Sd::DNSServiceErrorType replyError = 0;
    int pipe[2] = {-1, -1};
    Sd::DNSServiceBrowseReply browseReply = nullptr;
    void* browseContext = nullptr;
    Sd::DNSServiceResolveReply resolveReply = nullptr;
    void* resolveContext = nullptr;
    Sd::DNSServiceQueryRecordReply queryReply = nullptr;
    void* queryContext = nullptr;
    const Service* resolving = nullptr;
    std::vector<unsigned char> txtBytes;
    int browses = 0, deallocated = 0;
    bool browseAnswered = false;
};

Script* g_script = nullptr;
char g_browseTag, g_resolveTag, g_queryTag;
Sd::DNSServiceRef tag(char& c) {
    return reinterpret_cast<Sd::DNSServiceRef>(&c);
}

const Sd::FunctionTable& scriptedTable() {
    static Sd::FunctionTable table = [] {
        Sd::FunctionTable t;
        t.browse = [](Sd::DNSServiceRef* ref, Sd::DNSServiceFlags, uint32_t, const char*, const char*,
                      Sd::DNSServiceBrowseReply reply, void* context) -> Sd::DNSServiceErrorType {
            if (g_script->browseError)
                return g_script->browseError;
            ++g_script->browses;
            *ref = tag(g_browseTag);
            g_script->browseReply = reply;
            g_script->browseContext = context;
            g_script->browseAnswered = false;
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = ::write(g_script->pipe[1], &byte, 1);
            return 0;
        };
        t.resolve = [](Sd::DNSServiceRef* ref, Sd::DNSServiceFlags, uint32_t, const char* name, const char*,
                       const char*, Sd::DNSServiceResolveReply reply, void* context) -> Sd::DNSServiceErrorType {
            for (const auto& s : g_script->services)
                if (s.name == name)
                    g_script->resolving = &s;
            *ref = tag(g_resolveTag);
            g_script->resolveReply = reply;
            g_script->resolveContext = context;
            return 0;
        };
        t.queryRecord = [](Sd::DNSServiceRef* ref, Sd::DNSServiceFlags, uint32_t, const char*, uint16_t, uint16_t,
                           Sd::DNSServiceQueryRecordReply reply, void* context) -> Sd::DNSServiceErrorType {
            *ref = tag(g_queryTag);
            g_script->queryReply = reply;
            g_script->queryContext = context;
            return 0;
        };
        t.processResult = [](Sd::DNSServiceRef ref) -> Sd::DNSServiceErrorType {
            Script& s = *g_script;
            if (ref == tag(g_browseTag)) {
                char drain[16];
                while (::read(s.pipe[0], drain, sizeof drain) > 0) {
                }
                if (s.processError)
                    return s.processError;
                if (s.browseAnswered)
                    return 0;
                s.browseAnswered = true;
                for (size_t i = 0; i < s.services.size(); ++i) {
                    const Sd::DNSServiceFlags flags =
                        Sd::kDNSServiceFlagsAdd | (i + 1 < s.services.size() ? Sd::kDNSServiceFlagsMoreComing : 0);
                    s.browseReply(ref, flags, 0, s.replyError, s.services[i].name.c_str(), "_q6m._tcp.", "local.",
                                  s.browseContext);
                }
            } else if (ref == tag(g_resolveTag)) {
                s.txtBytes.clear();
                for (const auto& entry : s.resolving->txt) {
                    s.txtBytes.push_back(static_cast<unsigned char>(entry.size()));
                    s.txtBytes.insert(s.txtBytes.end(), entry.begin(), entry.end());
                }
                s.resolveReply(ref, 0, 0, 0, (s.resolving->name + "._q6m._tcp.local.").c_str(),
                               s.resolving->host.c_str(), htons(s.resolving->port),
                               static_cast<uint16_t>(s.txtBytes.size()), s.txtBytes.data(), s.resolveContext);
            } else if (ref == tag(g_queryTag)) {
                s.queryReply(ref, 0, 0, 0, s.resolving->host.c_str(), 1, 1, 4, s.resolving->address, 120,
                             s.queryContext);
            }
            return 0;
        };
        t.refSockFD = [](Sd::DNSServiceRef ref) { return ref == tag(g_browseTag) ? g_script->pipe[0] : -1; };
        t.refDeallocate = [](Sd::DNSServiceRef) { ++g_script->deallocated; };
        t.txtRecordGetValuePtr = [](uint16_t length, const void* record, const char* key,
                                    uint8_t* valueLength) -> const void* {
            const auto* bytes = static_cast<const unsigned char*>(record);
            const size_t keyLength = std::strlen(key);
            for (size_t at = 0; at < length;) {
                const size_t entry = bytes[at];
                const char* text = reinterpret_cast<const char*>(bytes + at + 1);
                if (entry > keyLength && std::strncmp(text, key, keyLength) == 0 && text[keyLength] == '=') {
                    *valueLength = static_cast<uint8_t>(entry - keyLength - 1);
                    return text + keyLength + 1;
                }
                at += entry + 1;
            }
            return nullptr;
        };
        return t;
    }();
    return table;
}

class ScriptedBrowse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe2(m_script.pipe, O_CLOEXEC | O_NONBLOCK), 0);
        g_script = &m_script;
        Sd::setFunctionTableForTesting(&scriptedTable());
        m_savedBrowse = DiscoveryWaits::instance().browseTimeoutMs.exchange(300);
    }
    void TearDown() override {
        DiscoveryWaits::instance().browseTimeoutMs = m_savedBrowse;
        Sd::setFunctionTableForTesting(nullptr);
        g_script = nullptr;
        ::close(m_script.pipe[0]);
        ::close(m_script.pipe[1]);
    }
    /// Browses until searchComplete; the records found.
    std::vector<std::shared_ptr<DeviceInfo>> browse(BonjourLocator& locator) {
        std::vector<std::shared_ptr<DeviceInfo>> found;
        QObject::connect(&locator, &BonjourLocator::bonjourServiceResolved,
                         [&](std::shared_ptr<DeviceInfo> info) { found.push_back(info); });
        QObject::connect(&locator, &BonjourLocator::searchComplete, [&] { ++completions; });
        locator.browseForBonjourServices("_q6m._tcp");
        EXPECT_TRUE(FinderTest::runUntil([&] { return completions > 0; }));
        return found;
    }

    Script m_script;
    int completions = 0;
    int m_savedBrowse = 0;
};

}  // namespace

TEST_F(ScriptedBrowse, EveryServiceBecomesOneRecordAndTheBrowseEndsWithItsTime) {
    m_script.services = {
        {"first", "proj4.local.", 3003, {"family=67", "version=2"}, {10, 0, 0, 5}},
        {"second", "proj5.local.", 3004, {"family=123"}, {10, 0, 0, 6}},
        {"third", "plain-host", 80, {"family=5", "mac=00:04:a3:00:00:01"}, {192, 168, 1, 250}},
        {"fourth", "x.local.", 1, {"version=1"}, {1, 2, 3, 4}},
        {"fifth", "y.local.", 2, {"family=abc", "family=9"}, {1, 2, 3, 5}},
    };
    BonjourLocator locator;
    const auto found = browse(locator);
    ASSERT_EQ(found.size(), 5u);
    struct Expected {
        const char* host;
        const char* address;
        std::uint32_t port, family;
    };
    const Expected expected[] = {{"proj4", "10.0.0.5", 3003, 67},
                                 {"proj5", "10.0.0.6", 3004, 123},
                                 {"plain-host", "192.168.1.250", 80, 5},
                                 {"x", "1.2.3.4", 1, 0},
                                 {"y", "1.2.3.5", 2, 0}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i]->hostName.toStdString(), expected[i].host);
        EXPECT_EQ(found[i]->ipAddress.toStdString(), expected[i].address);
        EXPECT_EQ(found[i]->port, expected[i].port);
        EXPECT_EQ(found[i]->family, expected[i].family);
    }
    EXPECT_EQ(completions, 1);
    FinderTest::runUntil([] { return false; }, 100);
    EXPECT_EQ(completions, 1) << "one completion per browse";
}

TEST_F(ScriptedBrowse, TheStringBasedForwardingOfAFamilyLocatorWorks) {
    m_script.services = {{"only", "proj4.local.", 3003, {"family=67"}, {10, 0, 0, 5}}};
    BonjourLocator locator;
    FinderTest::RecordingFinder family({1187});
    ASSERT_TRUE(QObject::connect(&locator, SIGNAL(bonjourServiceResolved(std::shared_ptr<DeviceInfo>)), &family,
                                 SIGNAL(deviceFound(std::shared_ptr<DeviceInfo>))));
    ASSERT_TRUE(QObject::connect(&locator, SIGNAL(searchComplete()), &family, SIGNAL(searchComplete())));
    std::vector<std::shared_ptr<DeviceInfo>> found;
    int familyCompletions = 0;
    QObject::connect(&family, &FinderTest::RecordingFinder::deviceFound,
                     [&](std::shared_ptr<DeviceInfo> info) { found.push_back(info); });
    QObject::connect(&family, &FinderTest::RecordingFinder::searchComplete, [&] { ++familyCompletions; });
    locator.browseForBonjourServices("_q6m._tcp");
    ASSERT_TRUE(FinderTest::runUntil([&] { return familyCompletions > 0; }));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->family, 67u);
}

TEST_F(ScriptedBrowse, ErrorsAreSignalledAndAFailingSocketIsWatchedNoLonger) {
    m_script.services = {{"a", "a.local.", 1, {}, {1, 1, 1, 1}}};
    m_script.replyError = -65540;
    BonjourLocator locator;
    std::vector<int> errors;
    QObject::connect(&locator, &BonjourLocator::serviceErrorSignal,
                     [&](DNSServiceErrorType e) { errors.push_back(e); });
    EXPECT_TRUE(browse(locator).empty());
    EXPECT_EQ(errors, std::vector<int>{-65540});

    m_script.replyError = 0;
    m_script.processError = -65563;
    BonjourLocator failing;
    QObject::connect(&failing, &BonjourLocator::serviceErrorSignal,
                     [&](DNSServiceErrorType e) { errors.push_back(e); });
    errors.clear();
    completions = 0;
    EXPECT_TRUE(browse(failing).empty());
    EXPECT_EQ(errors, std::vector<int>{-65563}) << "one error: the socket is not read again";
    EXPECT_EQ(completions, 1);
}

TEST_F(ScriptedBrowse, ANewBrowseEndsTheRunningOneWithoutASignal) {
    BonjourLocator locator;
    int signalsSeen = 0;
    QObject::connect(&locator, &BonjourLocator::searchComplete, [&] { ++signalsSeen; });
    locator.browseForBonjourServices("_q6m._tcp");
    const int before = m_script.deallocated;
    locator.browseForBonjourServices("_q6m._tcp");
    EXPECT_EQ(m_script.deallocated, before + 1);
    EXPECT_EQ(signalsSeen, 0);
    ASSERT_TRUE(FinderTest::runUntil([&] { return signalsSeen > 0; }));
    EXPECT_EQ(signalsSeen, 1);
    EXPECT_EQ(m_script.browses, 2);
}

TEST_F(ScriptedBrowse, ABrowseThatCannotStartSaysWhy) {
    BonjourLocator locator;
    m_script.browseError = -65563;
    try {
        locator.browseForBonjourServices("_q6m._tcp");
        ADD_FAILURE() << "no exception";
    } catch (const Exceptions::BonjourBrowserInitException& e) {
        EXPECT_STREQ(e.what(), "Could not initialize the Bonjour browser: kDNSServiceErr_ServiceNotRunning");
    }
}

TEST(BonjourLocator, ErrorNames) {
    const std::pair<int, const char*> cases[] = {
        {0, "kDNSServiceErr_NoError"},      {-65538, "kDNSServiceErr_NoSuchName"},
        {-65559, "kDNSServiceErr_BadTime"}, {-65563, "kDNSServiceErr_ServiceNotRunning"},
        {-65568, "kDNSServiceErr_Timeout"}, {-65546, "kDNSServiceErr_Unknown"},
        {-65537, "kDNSServiceErr_Unknown"}, {5, "kDNSServiceErr_Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BonjourLocator::dnsServiceErrorName(c.first).toStdString(), c.second) << c.first;
}

namespace {

/// One service published through avahi-publish-service as long as the object lives.
class PublishedService {
public:
    PublishedService(const QString& name, const QString& type, int port, const QString& txt) : m_name(name) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start("avahi-publish-service", {name, type, QString::number(port), txt});
    }
    ~PublishedService() {
        m_process.kill();
        m_process.waitForFinished();
    }
    /// Waits until the daemon has claimed the name on the network (after its probes).
    bool waitUntilEstablished() {
        const QByteArray established = "Established under name '" + m_name.toUtf8() + "'";
        return FinderTest::runUntil([&] {
                   m_output += m_process.readAll();
                   return m_output.contains(established) || m_process.state() == QProcess::NotRunning;
               }) &&
               m_output.contains(established);
    }
    /// What avahi-publish-service wrote.
    std::string output() const { return m_output.toStdString(); }

private:
    QString m_name;
    QProcess m_process;
    QByteArray m_output;
};

}  // namespace

TEST(BonjourLocatorLive, TwoPublishedServicesAreFoundInOneBrowse) {
    // It publishes services, so it runs only in the private network (lo alone, a D-Bus bus and
    // an avahi-daemon of its own) that ctest's DnsSdNetwork fixture makes: dnssd-network.sh.
    if (!std::getenv("PLYRA_DNSSD_PRIVATE_NETWORK"))
        GTEST_SKIP()
            << "runs only inside the private network of the DnsSdNetwork fixture (ctest -R BonjourLocatorLive)";
    ASSERT_EQ(PlyraTest::interfacesUpBesideLoopback(), std::vector<std::string>{}) << "not inside the private network";
    ASSERT_EQ(DiscoveryWaits::instance().browseTimeoutMs.load(), 5000);

    PublishedService first("plyra-one", "_plyratest._tcp", 4101, "family=67");
    PublishedService second("plyra-two", "_plyratest._tcp", 4102, "family=123");
    ASSERT_TRUE(first.waitUntilEstablished()) << first.output();
    ASSERT_TRUE(second.waitUntilEstablished()) << second.output();

    // The daemon holds both services now and answers a new browse from them at once: both
    // are found well within the browse's time, which is not waited out.
    BonjourLocator locator;
    std::vector<std::shared_ptr<DeviceInfo>> found;
    int completions = 0;
    QObject::connect(&locator, &BonjourLocator::bonjourServiceResolved,
                     [&](std::shared_ptr<DeviceInfo> info) { found.push_back(info); });
    QObject::connect(&locator, &BonjourLocator::searchComplete, [&] { ++completions; });
    locator.browseForBonjourServices("_plyratest._tcp");
    ASSERT_TRUE(FinderTest::runUntil([&] { return found.size() >= 2 || completions > 0; }));
    EXPECT_EQ(completions, 0) << "both services come in one browse, before its time is over";

    ASSERT_EQ(found.size(), 2u);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a->port < b->port; });
    const std::pair<std::uint32_t, std::uint32_t> expected[] = {{4101, 67}, {4102, 123}};  // port, family
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i]->port, expected[i].first);
        EXPECT_EQ(found[i]->family, expected[i].second);
        EXPECT_EQ(found[i]->ipAddress.toStdString(), "127.0.0.1") << "the address of the only interface, lo";
        EXPECT_FALSE(found[i]->hostName.isEmpty());
    }
}
