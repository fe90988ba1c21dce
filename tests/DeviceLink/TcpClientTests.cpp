#include "communication/DeviceExceptions.h"
#include "communication/LinkWaits.h"
#include "communication/TcpClient.h"

#include "LinkTestSupport.h"
#include "TcpPeer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Halvane::DeviceFramework2::Communication;
using namespace Halvane::DeviceFramework2::Communication::Exceptions;

namespace {

struct Signals {
    std::vector<std::string> failures;  // failedToEstablishConnection: "uri port timeout"
    int successes = 0;
    std::vector<std::string> failedSends;

    explicit Signals(TcpClient& client) {
        QObject::connect(&client, &TcpClient::failedToEstablishConnection,
                         [this](QString uri, quint16 port, quint32 timeout, QString) {
                             failures.push_back(uri.toStdString() + " " + std::to_string(port) + " " +
                                                std::to_string(timeout));
                         });
        QObject::connect(&client, &TcpClient::successfullyEstablishedConnection,
                         [this](QString, quint16) { ++successes; });
        QObject::connect(&client, &TcpClient::failedToSend,
                         [this](QByteArray, QString message) { failedSends.push_back(message.toStdString()); });
    }
};

}  // namespace

TEST(TcpClient, WithoutASocketNothingIsSentAndTheCallerIsTold) {
    TcpClient client;
    Signals seen(client);
    EXPECT_EQ(client.getHostName(), QString());
    try {
        client.sendData("x", 1);
        ADD_FAILURE() << "no exception";
    } catch (const DeviceNotConnectedException& e) {
        EXPECT_STREQ(e.what(), "Device Not Connected");
    }
    client.sendData(QByteArray("x"));
    EXPECT_EQ(seen.failedSends, std::vector<std::string>{"Device Not Connected"});
    EXPECT_STREQ(DeviceWriteFailedException().what(), "Failed to write to device");
}

TEST(TcpClient, AnAnswerWithinTheWaitReachesTheCallbackBeforeSendReturns) {
    PlyraTest::TcpPeer peer;
    TcpClient client;
    Signals seen(client);
    std::string read;
    client.setProcessReadDataCallback([&](const QByteArray& bytes) { read += bytes.toStdString(); });
    client.establishConnection("127.0.0.1", static_cast<quint16>(peer.port()), 5);
    ASSERT_EQ(seen.successes, 1);
    EXPECT_EQ(client.getHostName(), QString("127.0.0.1"));
    std::thread device([&] {
        if (peer.waitForBytes(5) == "ping\n")
            peer.send("pong\n");
    });
    client.sendData("ping\n", 5);
    device.join();
    EXPECT_EQ(read.substr(0, 5), "pong\n");
}

TEST(TcpClient, ASilentPeerIsATimeoutNamingItsAddress) {
    LinkTest::ShortWaits waits;
    PlyraTest::TcpPeer peer;
    TcpClient client;
    Signals seen(client);
    client.establishConnection("127.0.0.1", static_cast<quint16>(peer.port()), 5);
    ASSERT_EQ(seen.successes, 1);
    const std::string expected = "Timeout writing to socket connected to 127.0.0.1:" + std::to_string(peer.port());
    try {
        client.sendData("ping", 4);
        ADD_FAILURE() << "no exception";
    } catch (const DeviceWriteFailedException& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    client.sendData(QByteArray("ping"));
    EXPECT_EQ(seen.failedSends, std::vector<std::string>{expected});
    EXPECT_EQ(peer.waitForBytes(8), "pingping");
}

// The waits the client works with when no test shortens them: what a fresh set holds and what
// the process-wide set holds outside a test's ShortWaits.
TEST(TcpClient, WaitsTenSecondsForAnAnswerOrAConnectionAndPausesASecondBetweenTests) {
    const LinkWaits fresh;
    const LinkWaits& used = LinkWaits::instance();
    struct WaitCase {
        const char* name;
        const std::atomic<int>& fresh;
        const std::atomic<int>& used;
        int milliseconds;
    };
    const WaitCase cases[] = {
        {"reply", fresh.tcpReplyTimeoutMs, used.tcpReplyTimeoutMs, 10000},
        {"default connect", fresh.tcpDefaultConnectTimeoutMs, used.tcpDefaultConnectTimeoutMs, 10000},
        {"retry pause", fresh.tcpRetryPauseMs, used.tcpRetryPauseMs, 1000},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fresh.load(), c.milliseconds);
        EXPECT_EQ(c.used.load(), c.milliseconds);
    }
}

TEST(TcpClient, ARefusedConnectionIsSignalledAtTheDeadlineWithTheTimeoutInSeconds) {
    LinkTest::ShortWaits waits;
    const PlyraTest::RefusingPort closed;
    const int port = closed.port();
    TcpClient client;
    Signals seen(client);
    client.establishConnection("127.0.0.1", static_cast<quint16>(port));
    EXPECT_EQ(seen.successes, 0);
    EXPECT_EQ(seen.failures, std::vector<std::string>{"127.0.0.1 " + std::to_string(port) + " 10"});
    EXPECT_THROW(client.sendData("x", 1), DeviceNotConnectedException) << "the failed socket is gone";
}

TEST(TcpClient, ALaterConnectionReplacesThePreviousOne) {
    PlyraTest::TcpPeer first;
    PlyraTest::TcpPeer second;
    TcpClient client;
    Signals seen(client);
    bool disconnected = false;
    QObject::connect(&client, &TcpClient::disconnected, [&] { disconnected = true; });
    client.establishConnection("127.0.0.1", static_cast<quint16>(first.port()), 5);
    client.establishConnection("127.0.0.1", static_cast<quint16>(second.port()), 5);
    EXPECT_EQ(seen.successes, 2);
    ASSERT_TRUE(second.waitForConnections(1));
    EXPECT_TRUE(disconnected);
}
