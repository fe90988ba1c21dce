// The connection and the interpreter against a JSON-RPC peer of our own on 127.0.0.1, through
// the real TCP communicator, and the thread rules of both.
#include "DeviceManager/Jaydev/JsonConnection.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"

#include "JsonRpcPeer.h"
#include "ScriptedLink.h"
#include "TestJson.h"

#include "Communicator/DeviceException.h"
#include "Communicator/EthernetCommunicator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using Jaydev::DeviceMessage;
using Jaydev::JsonConnection;
using Jaydev::JsonInterpreter;
using JaydevTest::nul;
using JaydevTest::requestBytes;
using PlyraTest::JsonRpcPeer;

namespace {

const Json::Value noArguments(Json::arrayValue);

Json::Value array(const Json::Value& a) {
    Json::Value out(Json::arrayValue);
    out.append(a);
    return out;
}

Json::Value array(const Json::Value& a, const Json::Value& b) {
    Json::Value out = array(a);
    out.append(b);
    return out;
}

struct JsonPeerTest : ::testing::Test {
    JsonRpcPeer peer;
    EthernetCommunicator communicator{L"127.0.0.1", peer.port()};
};

TEST_F(JsonPeerTest, ThePeerReceivesExactlyTheRequestBytes) {
    peer.setResult("StatusInterface::getModel", Json::Value("M1"));
    JsonConnection connection(&communicator);
    EXPECT_EQ(connection.callInternal<std::wstring>("StatusInterface::getModel", noArguments, 10000), L"M1");
    EXPECT_EQ(peer.tcp().received(0),
              requestBytes(R"({"id":1,"jsonrpc":"2.0","method":"StatusInterface::getModel","params":[]})"));
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0].text, R"({"id":1,"jsonrpc":"2.0","method":"StatusInterface::getModel","params":[]})"
                                       "\n");
}

TEST_F(JsonPeerTest, SplitAndJoinedRepliesGiveTheSameResults) {
    struct Case {
        const char* what;
        JsonRpcPeer::Responder responder;
    };
    const Case cases[] = {
        {"one send",
         [](const JsonRpcPeer::Request& r) { return std::vector<std::string>{JsonRpcPeer::replyTo(r, 7)}; }},
        {"a reply in three sends",
         [](const JsonRpcPeer::Request& r) {
             const std::string reply = JsonRpcPeer::replyTo(r, 7);
             return std::vector<std::string>{reply.substr(0, 3), reply.substr(3, 5), reply.substr(8)};
         }},
        {"a late reply joined with the reply",
         [](const JsonRpcPeer::Request& r) {
             return std::vector<std::string>{nul(R"({"id":0,"result":"late"})") + JsonRpcPeer::replyTo(r, 7)};
         }},
        {"NULs around the reply",
         [](const JsonRpcPeer::Request& r) {
             return std::vector<std::string>{std::string(3, '\0'), JsonRpcPeer::replyTo(r, 7) + std::string(2, '\0')};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer.setResponder(c.responder);
        JsonConnection connection(&communicator);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(connection.callInternal<int>("A::b", noArguments, 10000), 7);
    }
}

TEST_F(JsonPeerTest, PollingReadsAPushedNotification) {
    peer.setResult("get", Json::Value("on"));
    JsonInterpreter interpreter(&communicator);
    EXPECT_EQ(interpreter.getValue("lamp").asString(), "on");  // connects
    std::vector<DeviceMessage> seen;
    interpreter.addCallback("lampChanged", [&](DeviceMessage m) { seen.push_back(m); });
    peer.notify("notify", array("lampChanged", 1));
    for (int i = 0; i < 200 && seen.empty(); ++i)
        interpreter.processMessages();  // 50 ms each
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(JaydevTest::text(seen[0].getParams()), R"(["lampChanged",1])");
}

TEST_F(JsonPeerTest, AfterThePeerClosesACallFailsAndTheNextReconnects) {
    peer.setResult("A::b", Json::Value(1));
    JsonConnection connection(&communicator);
    EXPECT_EQ(connection.callInternal<int>("A::b", noArguments, 10000), 1);
    peer.tcp().closeLatest();
    EXPECT_THROW(connection.callInternal<int>("A::b", noArguments, 10000), DeviceNotConnectedException);
    EXPECT_EQ(connection.callInternal<int>("A::b", noArguments, 10000), 1);
    EXPECT_EQ(peer.tcp().connections(), 2);
}

// Each exchange must be the only one on the link from its request to its reply: with
// interleaving, a reply would reach the wrong caller (and be dropped as late, or refused).
TEST_F(JsonPeerTest, ThreadsAndConnectionsOnOneCommunicatorNeverInterleave) {
    peer.setResponder([](const JsonRpcPeer::Request& r) {
        const Json::Value request = JsonRpcPeer::parse(r.text);
        // Two sends per reply, so that a reader between them would see half a text.
        const std::string reply = JsonRpcPeer::replyTo(r, request["params"][0]);
        return std::vector<std::string>{reply.substr(0, reply.size() / 2), reply.substr(reply.size() / 2)};
    });
    JsonConnection shared(&communicator);
    JsonConnection other(&communicator);
    JsonInterpreter interpreter(&communicator);
    std::atomic<int> wrong{0};
    std::atomic<int> calls{0};
    std::atomic<int> callersDone{0};
    constexpr int kCallers = 4;
    auto work = [&](int thread, auto call) {
        for (int i = 0; i < 40; ++i) {
            const std::string tag = std::to_string(thread) + ":" + std::to_string(i);
            if (call(tag) != tag)
                ++wrong;
            ++calls;
        }
        ++callersDone;
    };
    auto onShared = [&](const std::string& tag) {
        return shared.callInternal<std::string>("A::echo", array(tag), 10000);
    };
    auto onOther = [&](const std::string& tag) {
        return other.callInternal<std::string>("A::echo", array(tag), 10000);
    };
    auto onInterpreter = [&](const std::string& tag) {
        return interpreter.sendMethodMsg("A::echo", array(tag)).getParams().asString();
    };
    std::vector<std::thread> threads;
    threads.emplace_back([&] { work(0, onShared); });
    threads.emplace_back([&] { work(1, onShared); });
    threads.emplace_back([&] { work(2, onOther); });
    threads.emplace_back([&] { work(3, onInterpreter); });
    // A poll holds the link for its whole wait (50 ms when nothing comes), so polls in a row
    // would keep the callers out until the last one: after each poll the poller lets a call
    // through, and it stops when the callers are done.
    threads.emplace_back([&] {
        for (int i = 0; i < 8 && callersDone.load() < kCallers; ++i) {
            const int before = calls.load();
            interpreter.processMessages();
            while (calls.load() == before && callersDone.load() < kCallers)
                std::this_thread::yield();
        }
    });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(peer.requests().size(), 160u);
}

// The same on the scripted link, where the replies come from the responder: the id counter
// shared by the connections on one communicator is taken from several threads at once.
TEST(JsonScriptedThreads, SharedIdsStayUniqueAcrossThreads) {
    JaydevTest::ScriptedLink link;
    link.communicator.setResponder([](const std::string& request) {
        const Json::Value value = JsonRpcPeer::parse(request.substr(0, request.size() - 1));
        return nul(R"({"id":)" + std::to_string(value["id"].asInt64()) + R"(,"result":1})");
    });
    std::vector<std::unique_ptr<JsonConnection>> connections;
    for (int i = 0; i < 4; ++i)
        connections.push_back(std::make_unique<JsonConnection>(&link.communicator));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                try {
                    connections[t]->callInternal<int>("A::b", noArguments, 10000);
                } catch (...) {
                    ++failures;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    std::set<std::int64_t> ids;
    for (const std::string& write : link.communicator.writes())
        ids.insert(JsonRpcPeer::parse(write.substr(0, write.size() - 1))["id"].asInt64());
    EXPECT_EQ(ids.size(), 200u);
    EXPECT_EQ(*ids.rbegin(), 200);
}

}  // namespace
