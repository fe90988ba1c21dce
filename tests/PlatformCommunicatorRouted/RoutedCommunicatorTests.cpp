#include "Communicator/Connector.h"
#include "Communicator/DeviceException.h"
#include "Communicator/RoutedAsyncServiceClientCommunicator.h"
#include "Common/XmlParse.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"
#include "Testing/FakeServiceClient.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

using PlatformTesting::FakeServiceClient;

namespace {

const std::wstring kUrl = L"wss://127.0.0.1:8443/scene?sceneId=42";

std::string readSome(Communicator& communicator, int timeoutMs) {
    char buffer[256];
    const int count = communicator.readBytes(buffer, sizeof buffer, 1, timeoutMs);
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
}

void write(Communicator& communicator, const std::string& text) {
    communicator.writeBytes(text.data(), static_cast<int>(text.size()), true, 1);
}

// The id of the routed request as its reply must carry it.
std::string idOf(const Json::Value& request) {
    return request["id"].isString() ? request["id"].asString() : std::to_string(request["id"].asLargestInt());
}

std::string replyTo(const Json::Value& request, const std::string& result) {
    return "{\"id\":" + (request["id"].isString() ? "\"" + idOf(request) + "\"" : idOf(request)) +
           ",\"jsonrpc\":\"2.0\",\"result\":" + result + "}";
}

struct Fixture {
    std::shared_ptr<FakeServiceClient> client = std::make_shared<FakeServiceClient>();
    RoutedAsyncServiceClientCommunicator communicator{"P-17", "Projector", kUrl, client};
};

}  // namespace

TEST(RoutedCommunicator, WrittenTextLeavesAsARoutedRequestAndTheReplyReadsBack) {
    Fixture f;
    EXPECT_EQ(f.communicator.getType(), L"QXRProjector");
    EXPECT_EQ(f.communicator.getLocationDes(), kUrl);
    const std::string text = "{\"id\":3,\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":[\"X\"]}\n";
    write(f.communicator, text + '\0');

    const auto sent = f.client->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"].asString(), "route:message");
    EXPECT_EQ(sent[0]["params"]["to"].asString(), "P-17");
    EXPECT_EQ(sent[0]["params"]["hint"].asString(), "Projector");
    EXPECT_EQ(sent[0]["params"]["message"].asString(), text);
    EXPECT_EQ(f.communicator.pendingCount(), 1u);

    f.client->reply(replyTo(sent[0], "{\"message\":\"X\"}"));
    EXPECT_EQ(readSome(f.communicator, 5000), std::string("X\0", 2));
    EXPECT_EQ(f.communicator.pendingCount(), 0u);
    EXPECT_EQ(readSome(f.communicator, 0), "");  // nothing waits
}

TEST(RoutedCommunicator, RepliesAreHandedOutInPiecesAndInOrder) {
    Fixture f;
    write(f.communicator, "a");
    write(f.communicator, "b");
    const auto sent = f.client->sent();
    ASSERT_EQ(sent.size(), 2u);
    // The second reply arrives first; the oldest request is still read first.
    f.client->reply(replyTo(sent[1], "{\"message\":{\"k\":[1,2]}}"));
    f.client->reply(replyTo(sent[0], "{\"message\":\"first\"}"));
    char small[3];
    std::string got;
    for (int i = 0; i < 2; ++i) {
        const int count = f.communicator.readBytes(small, sizeof small, 1, 5000);
        ASSERT_GT(count, 0);
        got.append(small, static_cast<size_t>(count));
    }
    EXPECT_EQ(got, std::string("first\0", 6));
    EXPECT_EQ(readSome(f.communicator, 5000), std::string("{\"k\":[1,2]}\0", 12));
}

TEST(RoutedCommunicator, SilenceAbandonsTheRequestAndAReplyWithoutMessageReadsAsNothing) {
    Fixture f;
    write(f.communicator, "x");
    EXPECT_EQ(f.client->pendingRequestCount(), 1u);
    EXPECT_EQ(readSome(f.communicator, 20), "");
    EXPECT_EQ(f.client->pendingRequestCount(), 0u);
    EXPECT_EQ(f.communicator.pendingCount(), 0u);
    // The late reply is dropped by the client.
    f.client->reply(replyTo(f.client->sent()[0], "{\"message\":\"late\"}"));
    EXPECT_TRUE(f.client->inbound().empty());
    EXPECT_EQ(readSome(f.communicator, 0), "");

    write(f.communicator, "y");
    f.client->reply(replyTo(f.client->sent()[1], "{}"));
    EXPECT_EQ(readSome(f.communicator, 5000), "");
    EXPECT_EQ(f.communicator.pendingCount(), 0u);
}

TEST(RoutedCommunicator, ABrokenPromiseRaisesNotConnected) {
    Fixture f;
    f.client->breakPromises(true);
    write(f.communicator, "x");
    EXPECT_THROW(readSome(f.communicator, 5000), DeviceNotConnectedException);
    EXPECT_EQ(f.communicator.pendingCount(), 0u);

    RoutedAsyncServiceClientCommunicator unlinked("P", "Projector", kUrl, nullptr);
    EXPECT_THROW(write(unlinked, "x"), DeviceNotConnectedException);
}

TEST(RoutedCommunicator, ResetAbandonsWhatStillWaits) {
    Fixture f;
    write(f.communicator, "x");
    write(f.communicator, "y");
    EXPECT_EQ(f.client->pendingRequestCount(), 2u);
    f.communicator.reset();
    EXPECT_EQ(f.client->pendingRequestCount(), 0u);
    EXPECT_EQ(f.communicator.pendingCount(), 0u);
}

TEST(RoutedCommunicator, XmlCarriesHintUidAndUrlAsChildren) {
    auto client = std::make_shared<FakeServiceClient>();
    RoutedAsyncServiceClientCommunicator communicator("P<1>&", "Projector", L"wss://h/s?sceneId=4&x=1", client);
    const std::wstring xml = communicator.toXmlText();
    EXPECT_EQ(xml,
              L"<connection type=\"QXRProjector\">\n\t<hint>Projector</hint>\n\t<uid>P&lt;1&gt;&amp;</uid>\n"
              L"\t<url>wss://h/s?sceneId=4&amp;x=1</url>\n</connection>\n");
    // Read back as the routed device builder reads it: the children's texts.
    const auto document = Common::Xml::parseText(std::wstring_view(xml));
    const auto* root = document->getDocumentElement();
    ASSERT_NE(root, nullptr);
    const auto child = [&](const wchar_t* name) {
        const auto* element = Common::Xml::firstChildElement(*root, name);
        return element ? Common::Xml::textContent(*element) : std::wstring(L"<missing>");
    };
    EXPECT_EQ(Common::Xml::attribute(*root, L"type").value_or(L""), L"QXRProjector");
    EXPECT_EQ(child(L"hint"), L"Projector");
    EXPECT_EQ(child(L"uid"), L"P<1>&");
    EXPECT_EQ(child(L"url"), L"wss://h/s?sceneId=4&x=1");
    RoutedAsyncServiceClientCommunicator rebuilt(Common::wideToUtf8(child(L"uid")), Common::wideToUtf8(child(L"hint")),
                                                 child(L"url"), client);
    EXPECT_EQ(rebuilt.toXmlText(), xml);
}
