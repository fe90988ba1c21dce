#include "discovery/DeviceFinderService.h"
#include "discovery/DiscoveryWaits.h"

#include "FinderTestSupport.h"
#include "TcpPeer.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace Halvane::DeviceFramework2::Discovery;
using FinderTest::RecordingFinder;

namespace {

/// A port of every local address that nothing can listen on while the object lives: a socket
/// bound to it on 0.0.0.0 that never listens (without SO_REUSEADDR, so no other socket binds it).
/// A probe of it, on any loopback address or 0.0.0.0, is refused at once.
class PortNobodyListensOn {
public:
    PortNobodyListensOn() : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t size = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot reserve a port");
        m_port = ntohs(address.sin_port);
    }
    ~PortNobodyListensOn() { ::close(m_socket); }
    PortNobodyListensOn(const PortNobodyListensOn&) = delete;
    PortNobodyListensOn& operator=(const PortNobodyListensOn&) = delete;
    quint32 port() const { return m_port; }

private:
    int m_socket;
    quint32 m_port = 0;
};

/// A fresh service for each test.
class ManualSearch : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceFinderService::deleteInstance();
        service = DeviceFinderService::getInstance();
        QObject::connect(service, &DeviceFinderService::searchComplete, [this] { ++completions; });
    }
    void TearDown() override { DeviceFinderService::deleteInstance(); }
    std::shared_ptr<RecordingFinder> add(QList<std::uint32_t> prefixes) {
        auto finder = std::make_shared<RecordingFinder>(std::move(prefixes));
        service->registerDeviceFinder(finder);
        return finder;
    }

    DeviceFinderService* service = nullptr;
    int completions = 0;
};

/// A loopback listener whose accept queue is full: further connection attempts are not
/// answered, so they wait until their time-out.
class FullBacklogListener {
public:
    FullBacklogListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        m_port = ntohs(address.sin_port);
        // Fill the queue: connect until an attempt stays unanswered.
        for (int i = 0; i < 8; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            m_clients.push_back(client);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
            pollfd watch{client, POLLOUT, 0};
            if (::poll(&watch, 1, 200) == 0) {
                m_full = true;
                break;
            }
        }
    }
    ~FullBacklogListener() {
        for (int client : m_clients)
            ::close(client);
        ::close(m_listener);
    }
    int port() const { return m_port; }
    bool full() const { return m_full; }

private:
    int m_listener = -1;
    int m_port = 0;
    bool m_full = false;
    std::vector<int> m_clients;
};

}  // namespace

TEST_F(ManualSearch, TheListeningAddressOfARangeIsOfferedWithTheLoopbacksPrefix) {
    PlyraTest::TcpPeer device;
    auto other = add({1187});
    auto anyPrefix = add({0});
    service->doManualSearch("127.0.0.1", "127.0.0.3", static_cast<quint32>(device.port()), "secret");
    EXPECT_TRUE(other->examined.empty());
    ASSERT_EQ(anyPrefix->examined.size(), 1u) << "only 127.0.0.1 listens";
    EXPECT_EQ(anyPrefix->examined[0].substr(0, 10), "127.0.0.1:");
    EXPECT_EQ(anyPrefix->examined[0].substr(anyPrefix->examined[0].size() - 7), " secret");
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(device.waitForConnections(1));
}

TEST_F(ManualSearch, AHardwareAddressReachesTheFirstLocatorListingItsPrefix) {
    PlyraTest::TcpPeer device;
    std::vector<std::string> asked;
    service->setHardwareAddressLookup([&](const std::string& address) {
        asked.push_back(address);
        return std::string("00:04:A3:12:34:56");
    });
    auto none = add({0});
    auto first = add({42, 1187});
    auto second = add({1187});
    service->doManualSearch("127.0.0.1", "127.0.0.1", static_cast<quint32>(device.port()), QString());
    EXPECT_EQ(asked, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(none->examined.empty());
    EXPECT_EQ(first->examined.size(), 1u);
    EXPECT_TRUE(second->examined.empty());
}

TEST_F(ManualSearch, AReversedRangeProbesNothingAndStillCompletes) {
    // On a port nothing listens on: "not an address" is searched as 0.0.0.0, this host, where a
    // test running beside this one may serve the family's port.
    const PortNobodyListensOn closed;
    auto finder = add({0});
    service->doManualSearch("127.0.0.9", "127.0.0.5", closed.port(), QString());
    service->doManualSearch("not an address", "also not", closed.port(), QString());  // 0.0.0.0 to 0.0.0.0
    EXPECT_TRUE(finder->examined.empty());
    EXPECT_EQ(completions, 2);
}

TEST_F(ManualSearch, AnAddressThatDoesNotAnswerInTimeIsSkipped) {
    const int saved = DiscoveryWaits::instance().socketTimeoutMs.exchange(50);
    FullBacklogListener listener;
    auto finder = add({0});
    service->doManualSearch("127.0.0.1", "127.0.0.1", static_cast<quint32>(listener.port()), QString());
    DiscoveryWaits::instance().socketTimeoutMs = saved;
    ASSERT_TRUE(listener.full()) << "the accept queue never filled";
    EXPECT_TRUE(finder->examined.empty());
    EXPECT_EQ(completions, 1);
}

// The wait for each address when no test shortens it: what a fresh set holds, what the
// process-wide set holds outside a test's change, and the service's own constant.
TEST_F(ManualSearch, EachAddressIsWaitedForHalfASecond) {
    const DiscoveryWaits fresh;
    EXPECT_EQ(fresh.socketTimeoutMs.load(), 500);
    EXPECT_EQ(DiscoveryWaits::instance().socketTimeoutMs.load(), 500);
    EXPECT_EQ(DeviceFinderService::SOCKET_TIMEOUT_MS, 500);
}

TEST_F(ManualSearch, TheShortFormProbesPort3003WithAnEmptyPassword) {
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 3003))
        GTEST_SKIP() << "port 3003 on 127.0.0.1 is taken";
    auto finder = add({0});
    ASSERT_TRUE(QMetaObject::invokeMethod(service, "doManualSearch", Qt::DirectConnection, Q_ARG(QString, "127.0.0.1"),
                                          Q_ARG(QString, "127.0.0.1")));
    ASSERT_EQ(finder->examined.size(), 1u);
    EXPECT_EQ(finder->examined[0], "127.0.0.1:3003 ");
}

TEST_F(ManualSearch, ALocatorsOwnCompletionDuringAManualSearchCountsToo) {
    PlyraTest::TcpPeer device;
    auto finder = add({0});
    finder->onExamine = [&] { Q_EMIT finder->searchComplete(); };
    service->doManualSearch("127.0.0.1", "127.0.0.1", static_cast<quint32>(device.port()), QString());
    EXPECT_EQ(completions, 2);
}

TEST_F(ManualSearch, ABroadcastCompletesOnceWhenEveryLocatorHasCompleted) {
    service->doBroadcastSearch();
    EXPECT_EQ(completions, 0) << "no locator: no completion";
    auto a = add({1});
    auto b = add({2});
    service->doBroadcastSearch();
    EXPECT_EQ(a->broadcasts, 1);
    EXPECT_EQ(b->broadcasts, 1);
    Q_EMIT a->searchComplete();
    EXPECT_EQ(completions, 0);
    Q_EMIT b->searchComplete();
    EXPECT_EQ(completions, 1);
    Q_EMIT a->searchComplete();
    EXPECT_EQ(completions, 1);
    service->doBroadcastSearch();
    Q_EMIT b->searchComplete();
    Q_EMIT a->searchComplete();
    EXPECT_EQ(completions, 2);

    std::vector<std::shared_ptr<DeviceInfo>> found;
    QObject::connect(service, &DeviceFinderService::deviceFound,
                     [&](std::shared_ptr<DeviceInfo> info) { found.push_back(info); });
    auto info = std::make_shared<DeviceInfo>();
    Q_EMIT b->deviceFound(info);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], info) << "the same record is passed on";
}

TEST(DeviceFinder, MatchesItsPrefixes) {
    RecordingFinder finder({1187, 7});
    EXPECT_TRUE(finder.doesMatchDeviceMACPrefix(1187));
    EXPECT_TRUE(finder.doesMatchDeviceMACPrefix(7));
    EXPECT_FALSE(finder.doesMatchDeviceMACPrefix(0));
}
