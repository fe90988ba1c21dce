#include "FakeJsonRpcProjector.h"
#include "Communicator/DeviceException.h"
#include "Communicator/EthernetCommunicator.h"

#include "HttpExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using PlyraTest::FakeJsonRpcProjector;
using namespace PlatformTestingSupport;

namespace {

const std::string NUL(1, '\0');

void send(Communicator& link, const std::string& text) {
    const std::string bytes = text + NUL;
    link.writeBytes(bytes.data(), static_cast<int>(bytes.size()), true, 1);
}

// Reads up to and with the next NUL; "" when nothing came within the time-out.
std::string receive(Communicator& link, int timeoutMs = 5000) {
    std::string text;
    char byte = 0;
    while (link.readBytes(&byte, 1, 1, timeoutMs) == 1) {
        text += byte;
        if (byte == '\0')
            break;
    }
    return text;
}

}  // namespace

TEST(FakeJsonRpcProjector, AnswersFromItsTableAndTakesUploadsBesideItsRecords) {
    FakeJsonRpcProjector projector;
    projector.setResult("system:getPower", 1);
    projector.setError("geometry:save", -32000, "busy");
    EthernetCommunicator link(L"127.0.0.1", projector.port());

    struct Case {
        std::string request;
        std::string reply;  // with its NUL; "" for none
    };
    const Case cases[] = {
        {R"({"id":1,"jsonrpc":"2.0","method":"system:getPower","params":{}})",
         R"({"id":1,"jsonrpc":"2.0","result":1})" + NUL},
        {R"({"id":2,"jsonrpc":"2.0","method":"geometry:save","params":{"slot":3}})",
         R"({"error":{"code":-32000,"message":"busy"},"id":2,"jsonrpc":"2.0"})" + NUL},
        {R"({"id":"three","jsonrpc":"2.0","method":"nobody:knows"})",
         R"({"error":{"code":-32601,"message":"Method not found"},"id":"three","jsonrpc":"2.0"})" + NUL},
        // A notification gets no answer: the next reply is the next request's.
        {R"({"jsonrpc":"2.0","method":"system:getPower"})", ""},
        {R"({"id":4,"jsonrpc":"2.0","method":"system:getPower"})", R"({"id":4,"jsonrpc":"2.0","result":1})" + NUL},
    };
    for (const Case& c : cases)
        send(link, c.request);
    for (const Case& c : cases) {
        if (!c.reply.empty()) {
            EXPECT_EQ(receive(link), c.reply) << c.request;
        }
    }

    const std::string response = httpExchange(projector.httpPort(), multipartPost("/cgi-bin/upload"));
    EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << response;
    EXPECT_EQ(bodyOf(response), "{\"token\":\"1\"}");

    ASSERT_TRUE(projector.waitForRequests(5));
    const auto requests = projector.requests();
    ASSERT_EQ(requests.size(), 5u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].text, cases[i].request);
        EXPECT_EQ(requests[i].life, 0);
        EXPECT_EQ(requests[i].connection, 0);
    }
    ASSERT_TRUE(projector.waitForUploads(1));
    const auto uploads = projector.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].path, "/cgi-bin/upload");
    ASSERT_EQ(uploads[0].parts.size(), 2u);
    EXPECT_EQ(uploads[0].parts[0].fileName, "pattern.png");
    EXPECT_EQ(uploads[0].parts[1].content, "1001");

    Json::Value params(Json::objectValue);
    params["state"] = "on";
    projector.notify("system:powerChanged", params);
    EXPECT_EQ(receive(link), R"({"jsonrpc":"2.0","method":"system:powerChanged","params":{"state":"on"}})" + NUL);
}

TEST(FakeJsonRpcProjector, RestartsOnItsPortsAfterAKillKeepingTableAndRecords) {
    FakeJsonRpcProjector projector;
    projector.setResult("system:getPower", 1);
    const int port = projector.port();
    const int httpPort = projector.httpPort();
    EthernetCommunicator link(L"127.0.0.1", port, 500);
    send(link, R"({"id":1,"jsonrpc":"2.0","method":"system:getPower"})");
    EXPECT_EQ(receive(link), R"({"id":1,"jsonrpc":"2.0","result":1})" + NUL);
    EXPECT_EQ(bodyOf(httpExchange(httpPort, multipartPost("/cgi-bin/upload"))), "{\"token\":\"1\"}");

    projector.kill();
    EXPECT_FALSE(projector.isRunning());
    char byte = 0;
    EXPECT_THROW(link.readBytes(&byte, 1, 1, 2000), DeviceException) << "the open link ends";
    EXPECT_THROW(send(link, R"({"id":2,"jsonrpc":"2.0","method":"system:getPower"})"), DeviceNotConnectedException)
        << "a new connection is refused";
    int error = 0;
    EXPECT_EQ(httpExchange(httpPort, multipartPost("/cgi-bin/upload"), &error), "");
    EXPECT_EQ(error, ECONNREFUSED);

    projector.restart();
    EXPECT_TRUE(projector.isRunning());
    EXPECT_EQ(projector.port(), port);
    EXPECT_EQ(projector.httpPort(), httpPort);
    send(link, R"({"id":3,"jsonrpc":"2.0","method":"system:getPower"})");  // the link connects again
    EXPECT_EQ(receive(link), R"({"id":3,"jsonrpc":"2.0","result":1})" + NUL);
    EXPECT_EQ(bodyOf(httpExchange(httpPort, multipartPost("/cgi-bin/upload"))), "{\"token\":\"2\"}");

    ASSERT_TRUE(projector.waitForRequests(2));
    const auto requests = projector.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].life, 0);
    EXPECT_EQ(requests[1].life, 1);
    EXPECT_EQ(requests[1].connection, 0) << "connections count anew in each life";
    EXPECT_EQ(requests[1].text, R"({"id":3,"jsonrpc":"2.0","method":"system:getPower"})");
    EXPECT_EQ(projector.uploads().size(), 2u);
}

TEST(FakeJsonRpcProjector, AResponderAnswersInPlaceOfTheTable) {
    FakeJsonRpcProjector projector;
    projector.setResult("system:getPower", 1);
    // Split over two sends, as a device may write it.
    projector.setResponder([](const FakeJsonRpcProjector::Request& request) -> std::vector<std::string> {
        const std::string id = PlyraTest::JsonRpcPeer::idOf(request.text).asString();
        return {R"({"id":)" + id, R"(,"jsonrpc":"2.0","result":"scripted"})" + NUL};
    });
    EthernetCommunicator link(L"127.0.0.1", projector.port());
    send(link, R"({"id":7,"jsonrpc":"2.0","method":"system:getPower"})");
    EXPECT_EQ(receive(link), R"({"id":7,"jsonrpc":"2.0","result":"scripted"})" + NUL);
    projector.setResponder(nullptr);
    send(link, R"({"id":8,"jsonrpc":"2.0","method":"system:getPower"})");
    EXPECT_EQ(receive(link), R"({"id":8,"jsonrpc":"2.0","result":1})" + NUL);
}

// Links on several threads while the test changes the table and reads the records.
TEST(FakeJsonRpcProjector, ServesLinksOnManyThreadsWhileItsTableChanges) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;
    FakeJsonRpcProjector projector;
    projector.setResult("system:getPower", 1);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            EthernetCommunicator link(L"127.0.0.1", projector.port());
            for (int k = 0; k < kRounds; ++k) {
                const std::string id = std::to_string(t * kRounds + k);
                send(link, R"({"id":)" + id + R"(,"jsonrpc":"2.0","method":"system:getPower"})");
                const std::string reply = receive(link);
                if (reply != R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":1})" + NUL &&
                    reply != R"({"error":{"code":-32000,"message":"busy"},"id":)" + id + R"(,"jsonrpc":"2.0"})" + NUL)
                    ++wrong;
            }
        });
    for (int k = 0; k < 50; ++k) {
        if (k % 2)
            projector.setResult("system:getPower", 1);
        else
            projector.setError("system:getPower", -32000, "busy");
        EXPECT_LE(projector.requests().size(), static_cast<std::size_t>(kThreads * kRounds));
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(projector.waitForRequests(kThreads * kRounds));
    EXPECT_EQ(projector.requests().size(), static_cast<std::size_t>(kThreads * kRounds));
}

// Answers by method and item: one item's own answers in turn, the method's answer for the other
// items, silence, raw sends, notifications pushed behind an answer; on a loopback address of
// the test's own with the family's fixed port.
TEST(FakeJsonRpcProjector, AnswersEachItemOfAMethodOnItsOwnAddressAndPort) {
    FakeJsonRpcProjector projector("127.0.0.2", FakeJsonRpcProjector::kFamilyPort);
    EXPECT_EQ(projector.address(), "127.0.0.2");
    EXPECT_EQ(projector.port(), 3003);
    using Answer = FakeJsonRpcProjector::Answer;
    projector.setAnswers("get", "PWR",
                         {Answer::withError(-32000, "warming"), Answer::silence(), Answer::withResult(1)});
    projector.setResult("get", "NET+HOST", "proj4");
    projector.setResult("get", "", "any");
    Json::Value object(Json::objectValue);
    object["value"] = "Q6M";
    projector.setResult("status:getItem", "CONF", object);
    projector.setAnswer("system:getFamily", "", Answer::raw({R"({"result":67,"id":null})", NUL}));
    Json::Value params(Json::objectValue);
    params["state"] = 3;
    projector.setAnswer("system:getPower", "", Answer::withResult(0).thenNotify("system:powerChanged", params));
    EthernetCommunicator link(L"127.0.0.2", 3003);

    struct Case {
        std::string request;
        std::string reply;  // with its NULs; "" for none
    };
    const Case cases[] = {
        {R"({"id":1,"jsonrpc":"2.0","method":"get","params":["PWR"]})",
         R"({"error":{"code":-32000,"message":"warming"},"id":1,"jsonrpc":"2.0"})" + NUL},
        {R"({"id":2,"jsonrpc":"2.0","method":"get","params":["PWR"]})", ""},  // silence
        {R"({"id":3,"jsonrpc":"2.0","method":"get","params":["PWR"]})", R"({"id":3,"jsonrpc":"2.0","result":1})" + NUL},
        {R"({"id":4,"jsonrpc":"2.0","method":"get","params":["PWR"]})", R"({"id":4,"jsonrpc":"2.0","result":1})" + NUL},
        {R"({"id":null, "jsonrpc":"2.0", "method":"get", "params":["NET+HOST"]})",
         R"({"id":null,"jsonrpc":"2.0","result":"proj4"})" + NUL},
        {R"({"id":5,"jsonrpc":"2.0","method":"get","params":["NET+MAC0"]})",
         R"({"id":5,"jsonrpc":"2.0","result":"any"})" + NUL},
        {R"({"id":6,"jsonrpc":"2.0","method":"status:getItem","params":["CONF"]})",
         R"({"id":6,"jsonrpc":"2.0","result":{"value":"Q6M"}})" + NUL},
        {R"({"id":7,"jsonrpc":"2.0","method":"status:getItem","params":["LAMP"]})",
         R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})" + NUL},
        {R"({"id":null, "jsonrpc":"2.0", "method":"system:getFamily"})", R"({"result":67,"id":null})" + NUL},
        {R"({"id":8,"jsonrpc":"2.0","method":"system:getPower"})",
         R"({"id":8,"jsonrpc":"2.0","result":0})" + NUL +
             R"({"jsonrpc":"2.0","method":"system:powerChanged","params":{"state":3}})" + NUL},
    };
    std::string expected;
    for (const Case& c : cases) {
        send(link, c.request);
        expected += c.reply;
    }
    std::string received;
    char buffer[256];
    while (received.size() < expected.size()) {
        const int n = link.readBytes(buffer, sizeof buffer, 1, 5000);
        if (n <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(received, expected);

    ASSERT_TRUE(projector.waitForRequests(std::size(cases)));
    EXPECT_EQ(projector.count("get", "PWR"), 4u);
    EXPECT_EQ(projector.count("get"), 6u);
    EXPECT_EQ(projector.items("status:getItem"), (std::vector<std::string>{"CONF", "LAMP"}));
    EXPECT_EQ(FakeJsonRpcProjector::methodAndItem(R"({"method":"set","params":["PWR",1]})"),
              (std::pair<std::string, std::string>{"set", "PWR"}));
    EXPECT_EQ(FakeJsonRpcProjector::methodAndItem(R"({"method":"set","params":{"code":"PWR"}})"),
              (std::pair<std::string, std::string>{"set", ""}));
    EXPECT_EQ(FakeJsonRpcProjector::methodAndItem("not json"), (std::pair<std::string, std::string>{}));

    // A cleared item falls back to the method's answer; a restart keeps the address.
    projector.clearAnswer("get", "PWR");
    projector.restart();
    EXPECT_EQ(projector.address(), "127.0.0.2");
    EthernetCommunicator again(L"127.0.0.2", 3003);
    send(again, R"({"id":9,"jsonrpc":"2.0","method":"get","params":["PWR"]})");
    EXPECT_EQ(receive(again), R"({"id":9,"jsonrpc":"2.0","result":"any"})" + NUL);
    EXPECT_THROW(FakeJsonRpcProjector("127.0.0.2", 3003), std::runtime_error) << "the address and port are taken";
    EXPECT_THROW(FakeJsonRpcProjector("localhost", 0), std::runtime_error);
}
