/*
 * Sends parameters and routed messages through a real client to a local peer and compares the
 * received text and the text/binary flag of the message with values written out by hand. Each test
 * walks the same table of byte strings: a fresh link is built, one request is sent, and the peer
 * is asked for the one text that arrived. Valid UTF-8 travels as a text message, other bytes as a
 * binary one, and the bytes themselves stay unchanged in both.
 */
#include "communication/InvokeLater.h"
#include "communication/QXRClient.h"

#include "protocol/JsonProtocolHandler.h"
#include "protocol/RoutedJsonServiceProtocolHandler.h"

#include "WebSocketPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace Halvane::DeviceFramework2;
using namespace Halvane::DeviceFramework2::Communication;
using PlyraTest::WebSocketPeer;

namespace {

/// A client of a silent peer that does not reconnect (the test ends the link itself).
struct SilentPeerClient {
    WebSocketPeer peer;
    QXRClient client;

    SilentPeerClient() {
        // This goes in before establishConnection. The callback is dropped and an empty token
        // returned, so work the client hands over for later never runs.
        client.strategy().setInvokeLaterFunction([](std::function<void()>, std::chrono::milliseconds) {
            return std::unique_ptr<Halvane::InvokeLaterToken>();
        });
        client.establishConnection(peer.url(), {}, [](std::string, const std::string&) {});
    }
};

struct TextBytesCase {
    const char* what;
    std::string bytes;
    std::string written;  // the JSON string the bytes become, written out by hand
    bool binary;          // a WebSocket text message carries UTF-8 only
};

// In the second case 0xC3 announces a two-byte character but 0x28, an opening parenthesis, cannot
// continue it, and 0xFF occurs nowhere in UTF-8.
const TextBytesCase kCases[] = {
    {"valid UTF-8", "\xc3\xa9\xe2\x82\xac", "\"\xc3\xa9\xe2\x82\xac\"", false},
    {"a lead byte before ASCII, then 0xFF", "\xc3\x28\xff", "\"\xc3(\xff\"", true},
};

}  // namespace

TEST(QXRClientTexts, AParameterArrivesWithTheCallersBytes) {
    for (const TextBytesCase& c : kCases) {
        SCOPED_TRACE(c.what);
        SilentPeerClient link;
        Json::Value params(Json::arrayValue);
        params.append(c.bytes);
        const std::future<Json::Value> reply = link.client.send("m", params);
        const std::vector<std::string> texts = link.peer.waitForTexts(1);
        ASSERT_EQ(texts.size(), 1u);
        // The id is 1 in each case because each case has a client of its own.
        EXPECT_EQ(texts[0], "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"m\",\"params\":[" + c.written + "]}\n");
        EXPECT_EQ(link.peer.binaryFlags(), std::vector<bool>{c.binary});
    }
}

TEST(QXRClientTexts, ARoutedMessageArrivesWithTheCallersBytes) {
    for (const TextBytesCase& c : kCases) {
        SCOPED_TRACE(c.what);
        SilentPeerClient link;
        const auto routed =
            std::dynamic_pointer_cast<Protocol::RoutedJsonServiceProtocolHandler>(link.client.protocolHandler());
        ASSERT_TRUE(routed);
        Json::Value request;
        const std::string id = routed->buildRequest(request, "projector-1", "hint", c.bytes);
        // The reply is held but never read: the peer is silent, so get() would wait.
        const std::future<Json::Value> reply = link.client.sendMessage(request, id);
        const std::vector<std::string> texts = link.peer.waitForTexts(1);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(
            texts[0],
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"route:message\",\"params\":{\"hint\":\"hint\",\"message\":" +
                c.written + ",\"to\":\"projector-1\"}}\n");
        EXPECT_EQ(Protocol::RoutedJsonServiceProtocolHandler::extractRoutedMessage(Protocol::parseJson(texts[0])),
                  Json::Value(c.bytes));
        EXPECT_EQ(link.peer.binaryFlags(), std::vector<bool>{c.binary});
    }
}
