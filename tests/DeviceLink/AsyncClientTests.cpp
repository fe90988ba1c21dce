#include "communication/AbstractAsyncJsonServiceClient.h"

#include "protocol/JsonRPCProtocolHandler.h"
#include "protocol/ParseExceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace Halvane::DeviceFramework2;
using Communication::AbstractAsyncJsonServiceClient;

namespace {

/// A client whose sending is recorded and whose ids are the "id" member's text.
class RecordingClient : public AbstractAsyncJsonServiceClient {
public:
    void fireAndForget(const Json::Value message) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.push_back(message);
    }
    std::shared_ptr<Protocol::JsonProtocolHandler> protocolHandler() const override { return m_handler; }
    void receive(const std::string& text) { handleTextMessageReceived(text); }
    std::vector<Json::Value> sent() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }
    std::vector<Json::Value> inbound() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inbound;
    }

private:
    std::string extractRequestUid(const Json::Value message) override {
        return message.isMember("id") ? message["id"].asString() : std::string();
    }
    void handleInboundMessageReceived(const Json::Value message) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inbound.push_back(message);
    }

    mutable std::mutex m_mutex;
    std::vector<Json::Value> m_sent;
    std::vector<Json::Value> m_inbound;
    std::shared_ptr<Protocol::JsonProtocolHandler> m_handler = std::make_shared<Protocol::JsonProtocolHandler>();
};

Json::Value request(const char* id) {
    Json::Value value;
    value["id"] = id;
    value["method"] = "m";
    return value;
}

}  // namespace

TEST(AsyncJsonServiceClient, AReplyFulfilsItsRequestWithTheWholeMessage) {
    RecordingClient client;
    std::future<Json::Value> reply = client.sendMessage(request("7"), "7");
    ASSERT_TRUE(reply.valid());
    ASSERT_EQ(client.sent().size(), 1u);
    EXPECT_EQ(client.pendingRequestCount(), 1u);
    client.receive(R"({"id":"7","result":{"a":1}})");
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const Json::Value message = reply.get();
    EXPECT_EQ(message["result"]["a"], Json::Value(1));
    EXPECT_EQ(message["id"], Json::Value("7"));
    EXPECT_EQ(client.pendingRequestCount(), 0u);
    EXPECT_TRUE(client.inbound().empty());
}

TEST(AsyncJsonServiceClient, ASecondRequestWithAPendingIdGetsNoFutureAndSendsNothing) {
    RecordingClient client;
    std::future<Json::Value> first = client.sendMessage(request("1"), "1");
    std::future<Json::Value> second = client.sendMessage(request("1"), "1");
    EXPECT_TRUE(first.valid());
    EXPECT_FALSE(second.valid());
    EXPECT_EQ(client.sent().size(), 1u);
    client.receive(R"({"id":"1","result":2})");
    EXPECT_EQ(first.get()["result"], Json::Value(2));
}

TEST(AsyncJsonServiceClient, MessagesThatAnswerNoRequestGoToTheInboundHook) {
    RecordingClient client;
    std::future<Json::Value> waiting = client.sendMessage(request("1"), "1");
    client.receive(R"({"id":"2","result":0})");
    client.receive(R"({"method":"notify"})");
    client.receive(R"({"id":"","result":0})");
    ASSERT_EQ(client.inbound().size(), 3u);
    EXPECT_EQ(client.inbound()[1]["method"], Json::Value("notify"));
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
}

TEST(AsyncJsonServiceClient, TextThatIsNotJsonRaisesAndTouchesNoRequest) {
    RecordingClient client;
    std::future<Json::Value> waiting = client.sendMessage(request("1"), "1");
    EXPECT_THROW(client.receive("{\"id\":\"1\""), Protocol::Exceptions::ParseException);
    EXPECT_EQ(client.pendingRequestCount(), 1u);
    EXPECT_TRUE(client.inbound().empty());
}

TEST(AsyncJsonServiceClient, AnAbandonedRequestsLateReplyIsDroppedOnce) {
    RecordingClient client;
    std::future<Json::Value> reply = client.sendMessage(request("5"), "5");
    EXPECT_TRUE(client.abandonRequest("5"));
    EXPECT_FALSE(client.abandonRequest("5"));
    EXPECT_EQ(client.pendingRequestCount(), 0u);
    client.receive(R"({"id":"5","result":1})");
    EXPECT_TRUE(client.inbound().empty()) << "the late reply is dropped";
    client.receive(R"({"id":"5","result":1})");
    EXPECT_EQ(client.inbound().size(), 1u) << "a second reply with that id is no late reply";
    // Waiting on the abandoned request's future ends with the broken promise, not for good.
    EXPECT_THROW(reply.get(), std::future_error);
}

TEST(AsyncJsonServiceClient, OnlyTheLatestAbandonedIdsAreRemembered) {
    RecordingClient client;
    const int total = 1024 + 10;
    std::vector<std::future<Json::Value>> futures;
    for (int i = 0; i < total; ++i) {
        const std::string id = std::to_string(i);
        futures.push_back(client.sendMessage(request(id.c_str()), id));
        client.abandonRequest(id);
    }
    client.receive(R"({"id":"0","result":1})");     // forgotten: inbound
    client.receive(R"({"id":"1033","result":1})");  // remembered: dropped
    ASSERT_EQ(client.inbound().size(), 1u);
    EXPECT_EQ(client.inbound()[0]["id"], Json::Value("0"));
}

TEST(AsyncJsonServiceClient, DestructionBreaksThePromisesOfWaitingRequests) {
    std::future<Json::Value> reply;
    {
        RecordingClient client;
        reply = client.sendMessage(request("1"), "1");
    }
    try {
        reply.get();
        ADD_FAILURE() << "no error";
    } catch (const std::future_error& e) {
        EXPECT_EQ(e.code(), std::make_error_code(std::future_errc::broken_promise));
    }
}

TEST(AsyncJsonServiceClient, SendersOnManyThreadsAndTheTransportThreadShareTheTable) {
    RecordingClient client;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    std::atomic<int> answered{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string id = std::to_string(t * kPerThread + i);
                auto reply = client.sendMessage(request(id.c_str()), id);
                if (i % 3 == 0) {
                    client.abandonRequest(id);
                    continue;
                }
                if (reply.get()["id"].asString() == id)
                    ++answered;
            }
            ++finished;
        });
    }
    std::thread transport([&] {
        size_t next = 0;
        while (finished.load() < kThreads) {
            const auto sent = client.sent();
            for (; next < sent.size(); ++next)
                client.receive("{\"id\":\"" + sent[next]["id"].asString() + "\",\"result\":true}");
            std::this_thread::yield();
        }
    });
    for (auto& sender : senders)
        sender.join();
    transport.join();
    int expected = 0;
    for (int i = 0; i < kPerThread; ++i)
        expected += i % 3 != 0;
    EXPECT_EQ(answered.load(), kThreads * expected);
    EXPECT_EQ(client.pendingRequestCount(), 0u);
}
