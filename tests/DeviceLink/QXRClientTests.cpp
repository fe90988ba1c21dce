#include "communication/AbstractWebSocketClient.h"
#include "communication/LinkWaits.h"
#include "communication/QXRClient.h"

#include "protocol/JsonProtocolHandler.h"
#include "protocol/JsonRPCProtocolHandler.h"

#include "Common/HalvaneException.h"

#include "LinkTestSupport.h"
#include "TcpPeer.h"
#include "TestCertificates.h"
#include "WebSocketPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Halvane::DeviceFramework2;
using namespace Halvane::DeviceFramework2::Communication;
using LinkTest::ReportLog;
using PlyraTest::WebSocketPeer;

namespace {

const char kTimedOut[] =
    "Timed out waiting for connection to the QXR Scene. Ensure that it is open and connected in your browser.";

/// Answers every request with {"id": its id, "jsonrpc": "2.0", "result": {"method": its method}}.
std::vector<std::string> answerEach(const std::string& text) {
    const Json::Value request = Protocol::parseJson(text);
    if (!request.isMember("id"))
        return {};
    return {"{\"id\":" + std::to_string(request["id"].asInt()) + ",\"jsonrpc\":\"2.0\",\"result\":{\"method\":\"" +
            request["method"].asString() + "\"}}"};
}

/// A client whose reconnection runs at once (recording the delays asked for) and whose
/// reports go to a log.
struct Client {
    ReportLog log;
    std::mutex mutex;
    std::vector<long long> delays;
    QXRClient client;  // last: goes first, while what its scheduler uses still lives

    /// `reconnect` false: attempts are recorded, not run.
    explicit Client(bool reconnect = true) {
        client.strategy().setInvokeLaterFunction(
            [this, reconnect](std::function<void()> action, std::chrono::milliseconds delay) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    delays.push_back(delay.count());
                }
                return reconnect ? Halvane::invokeLater(std::move(action), std::chrono::milliseconds(0))
                                 : std::unique_ptr<Halvane::InvokeLaterToken>();
            });
    }
    void connect(const std::string& url, const std::vector<char>& ca = {}) {
        client.establishConnection(
            url, ca, [this](std::string source, const std::string& message) { log.add(std::move(source), message); });
    }
    size_t scheduled() {
        std::lock_guard<std::mutex> lock(mutex);
        return delays.size();
    }
};

std::vector<char> bytes(const QByteArray& pem) {
    return std::vector<char>(pem.begin(), pem.end());
}

}  // namespace

TEST(WebSocketTransport, StateTexts) {
    const std::pair<int, const char*> cases[] = {
        {0, "The socket is not connected."},
        {1, "The socket is performing a host name lookup."},
        {2, "The socket has started establishing a connection."},
        {3, "A connection is established."},
        {4, "The socket is bound to an address and port."},
        {5, "For internal use only."},
        {6, "The socket is about to close(data may still be waiting to be written)."},
        {7, "unknown state."},
        {-1, "unknown state."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toString(static_cast<ConnectedState>(c.first)), c.second) << c.first;
}

TEST(QXRClient, CallsTravelAsCompactRequestsAndTheirRepliesComeBack) {
    WebSocketPeer peer(nullptr, answerEach);
    Client c;
    EXPECT_EQ(c.client.url(), "");
    c.connect(peer.url());
    EXPECT_EQ(c.client.url(), peer.url());
    const Json::Value reply = c.client.call("m", Json::Value(Json::arrayValue), 20);
    EXPECT_EQ(reply["result"]["method"], Json::Value("m"));
    EXPECT_EQ(reply["id"], Json::Value(1));
    EXPECT_EQ(reply["jsonrpc"], Json::Value("2.0"));
    const auto texts = peer.waitForTexts(1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"m\",\"params\":[]}\n");

    // The shared handler numbers every request of the client, also those built by others.
    Json::Value routed;
    std::dynamic_pointer_cast<Protocol::JsonRPC::JsonRPCProtocolHandler>(c.client.protocolHandler())
        ->buildJsonRequest(routed, "x", Json::Value());
    EXPECT_EQ(routed["id"], Json::Value(2));
    EXPECT_EQ(c.client.call("n", Json::Value(), 20)["id"], Json::Value(3));
}

TEST(QXRClient, ACallWithoutReplyTimesOutAndItsLateReplyIsDropped) {
    WebSocketPeer peer;  // silent
    Client c;
    c.connect(peer.url());
    try {
        c.client.call("m", Json::Value(), 0);
        ADD_FAILURE() << "no time-out";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "QXRClient timed out waiting for QXR response");
    }
    EXPECT_EQ(c.client.pendingRequestCount(), 0u);
    peer.waitForTexts(1);
    peer.sendToAll(R"({"id":1,"jsonrpc":"2.0","result":true})");
    peer.sendToAll(R"({"jsonrpc":"2.0","method":"x"})");
    ASSERT_TRUE(c.log.waitFor("Inbound message received: "));
    ASSERT_EQ(c.log.reports().size(), 1u) << "the late reply reached no one";
    EXPECT_EQ(c.log.reports()[0].source, "QXR Connection");
    EXPECT_EQ(c.log.reports()[0].message, "Inbound message received: {\"jsonrpc\":\"2.0\",\"method\":\"x\"}\n");
}

TEST(QXRClient, OnlyAWholeNumberIdInAReplyAnswersARequest) {
    WebSocketPeer peer;
    Client c;
    c.connect(peer.url());
    std::future<Json::Value> reply = c.client.send("m", Json::Value());
    peer.waitForTexts(1);
    const char* inbound[] = {
        R"({"id":1.7,"result":1})",  R"({"id":true,"result":1})", R"({"id":"1","result":1})",
        R"({"id":null,"result":1})", R"({"id":1,"method":"m"})",  R"({"id":1})",
    };
    for (const char* text : inbound)
        peer.sendToAll(text);
    peer.sendToAll(R"({"id":4294967296,"result":1})");
    ASSERT_TRUE(c.log.waitFor("Received message not handled: unsigned integer out of signed int range"));
    EXPECT_EQ(c.log.count("Inbound message received: "), 6);
    EXPECT_EQ(reply.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    peer.sendToAll(R"({"id":1,"error":{"code":-1}})");
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(reply.get()["error"]["code"], Json::Value(-1));
}

TEST(QXRClient, GarbageAndAnOversizedMessageAreReportedAndTheClientRecovers) {
    WebSocketPeer peer(nullptr, answerEach);
    Client c;
    c.connect(peer.url());
    peer.sendToAll("garbage");
    ASSERT_TRUE(
        c.log.waitFor("Received message not handled: An error occurred while parsing: JsonProtocolHandler "
                      "failed to parse: garbage"));
    EXPECT_EQ(c.client.call("after-garbage", Json::Value(), 20)["result"]["method"], Json::Value("after-garbage"));

    peer.sendToAll(std::string(65 * 1024 * 1024, 'x'));
    ASSERT_TRUE(c.log.waitFor("Connection closed: "));
    ASSERT_TRUE(peer.waitForConnections(2)) << "reconnected";
    EXPECT_GE(c.scheduled(), 1u);
    // The client may still be finishing the new upgrade, and a call sent before it is done
    // would be lost: a notification that reaches the client shows that it is done.
    peer.sendToAll("{\"jsonrpc\":\"2.0\",\"method\":\"reconnected\"}");
    ASSERT_TRUE(c.log.waitFor("Inbound message received: {\"jsonrpc\":\"2.0\",\"method\":\"reconnected\"}"));
    EXPECT_EQ(c.client.call("after-oversize", Json::Value(), 20)["result"]["method"], Json::Value("after-oversize"));
}

TEST(QXRClient, ADroppedConnectionIsReopenedAfterTheBackoffDelay) {
    WebSocketPeer peer(nullptr, answerEach);
    Client c;
    c.connect(peer.url());
    peer.dropAll();
    ASSERT_TRUE(peer.waitForConnections(2));
    std::lock_guard<std::mutex> lock(c.mutex);
    ASSERT_GE(c.delays.size(), 1u);
    EXPECT_EQ(c.delays[0], 1000);
}

TEST(QXRClient, AClosedPortReturnsAtOnceWithItsReportMade) {
    const PlyraTest::RefusingPort closed;
    const int port = closed.port();
    Client c(false);
    c.connect("ws://127.0.0.1:" + std::to_string(port));
    const auto reports = c.log.reports();
    ASSERT_FALSE(reports.empty()) << "the refusal was reported before establishConnection returned";
    EXPECT_EQ(reports[0].source, "WebSocket: ws://127.0.0.1:" + std::to_string(port));
    EXPECT_NE(reports[0].message.find("Connection refused error("), std::string::npos) << reports[0].message;
    EXPECT_FALSE(c.client.protocolHandler() == nullptr);
}

TEST(QXRClient, AnUnansweredUpgradeTimesOutAndIsTriedAgain) {
    LinkTest::ShortWaits waits(300);
    PlyraTest::TcpPeer silent;  // accepts TCP, never answers the upgrade
    Client c;
    try {
        c.connect("ws://127.0.0.1:" + std::to_string(silent.port()));
        ADD_FAILURE() << "no time-out";
    } catch (const HalvaneException& e) {
        EXPECT_EQ(e.fullMessageUtf8(), kTimedOut);
    }
    ASSERT_TRUE(silent.waitForConnections(2, std::chrono::seconds(20))) << "the back-off opened it again";
}

// The upgrade's wait when no test shortens it: what a fresh set holds and what the process-wide
// set holds outside a test's ShortWaits.
TEST(QXRClient, AnUpgradeIsWaitedForTenSeconds) {
    const LinkWaits fresh;
    EXPECT_EQ(fresh.connectTimeoutMs.load(), 10000);
    EXPECT_EQ(LinkWaits::instance().connectTimeoutMs.load(), 10000);
}

TEST(QXRClient, CallbacksAndConnectAreRefusedWhileConnected) {
    WebSocketPeer peer;
    auto transport = createWebSocketClient();
    transport->connect(peer.url(), {});
    EXPECT_TRUE(transport->isConnected());
    EXPECT_EQ(transport->connectedState(), ConnectedState::Connected);
    try {
        transport->setCallbacks(ServiceCallbacks());
        ADD_FAILURE() << "callbacks replaced";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "WebSocketClient: can't set callbacks once connected");
    }
    try {
        transport->connect(peer.url(), {});
        ADD_FAILURE() << "connected twice";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "WebSocketClient already connected. Can't connect elsewhere.");
    }
    transport->disconnect();
    EXPECT_FALSE(transport->isConnected());
    EXPECT_NO_THROW(transport->setCallbacks(ServiceCallbacks()));
    transport->connect(peer.url(), {});
    EXPECT_TRUE(transport->isConnected()) << "the same transport connects again";
}

class SecureTransport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_certificates = new PlyraTest::TestCertificates(); }
    static void TearDownTestSuite() {
        delete s_certificates;
        s_certificates = nullptr;
    }
    static PlyraTest::TestCertificates* s_certificates;
};
PlyraTest::TestCertificates* SecureTransport::s_certificates = nullptr;

TEST_F(SecureTransport, TheGivenAuthorityIsTrustedForItsHost) {
    const auto server = s_certificates->serverFor("localhost");
    const WebSocketPeer::Tls tls{server.certificatePem, server.keyPem};
    WebSocketPeer peer(&tls, answerEach);
    Client c;
    c.connect(peer.url("localhost"), bytes(s_certificates->authorityPem()));
    EXPECT_EQ(c.client.call("secure", Json::Value(), 20)["result"]["method"], Json::Value("secure"));
    EXPECT_FALSE(c.log.contains("SSL Errors")) << "reports: " << c.log.reports().size();
}

TEST_F(SecureTransport, AnotherHostsCertificateIsRefused) {
    const auto server = s_certificates->serverFor("other.example");
    const WebSocketPeer::Tls tls{server.certificatePem, server.keyPem};
    WebSocketPeer peer(&tls, answerEach);
    Client c(false);
    c.connect(peer.url("127.0.0.1"), bytes(s_certificates->authorityPem()));
    EXPECT_TRUE(c.log.contains("SSL Errors : The host name did not match any of the valid hosts for this certificate"));
    EXPECT_EQ(c.log.count("SSL Errors : "), c.log.count("SSL Errors : The host name did not match"))
        << "the authority itself was trusted";
    EXPECT_EQ(peer.connections(), 0);
}

TEST_F(SecureTransport, WithoutTheAuthorityThePlatformTrustRefusesTheServer) {
    const auto server = s_certificates->serverFor("localhost");
    const WebSocketPeer::Tls tls{server.certificatePem, server.keyPem};
    WebSocketPeer peer(&tls, answerEach);
    Client c(false);
    const std::string notPem = "no certificate here";
    c.connect(peer.url("localhost"), std::vector<char>(notPem.begin(), notPem.end()));
    EXPECT_TRUE(c.log.contains("The CA certificate bytes hold no PEM certificate"));
    EXPECT_TRUE(c.log.contains("SSL Errors : "));
    EXPECT_EQ(peer.connections(), 0);
}

TEST(QXRClient, CallersOnManyThreadsEachGetTheirOwnReply) {
    WebSocketPeer peer(nullptr, answerEach);
    Client c;
    c.connect(peer.url());
    constexpr int kThreads = 8;
    constexpr int kCalls = 40;
    std::vector<int> matched(kThreads, 0);
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                const std::string method = "m" + std::to_string(t) + "-" + std::to_string(i);
                const Json::Value reply = c.client.call(method, Json::Value(), 20);
                matched[t] += reply["result"]["method"].asString() == method;
            }
        });
    }
    for (auto& caller : callers)
        caller.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(matched[t], kCalls) << t;
    EXPECT_EQ(c.client.pendingRequestCount(), 0u);
    EXPECT_EQ(peer.waitForTexts(kThreads * kCalls).size(), static_cast<size_t>(kThreads * kCalls));
}
