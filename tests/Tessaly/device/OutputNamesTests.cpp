#include "DeviceManager/Tessaly/device/OutputNames.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/binding/TsyConnection.h"
#include "binding/StubLibrary.h"
#include "support/MediaServer.h"
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using PlyraTest::FakeMediaServer;
using namespace TessalyTest;

// An attribute answer: the value's kind byte, then the value.
std::string intAttribute(std::int32_t value) {
    return std::string(1, '\2') + i32(value);
}

// The built library, bound to the fake server with nothing connected through the plug-in.
class OutputNames : public ::testing::Test {
protected:
    void SetUp() override {
        mediaServer();
        TSY::setLibraryFolderForTesting(automationFolder());
        std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
        ASSERT_TRUE(TSY::load());
        TSY::disconnect();
        TSY::UnInitialize();
        server().setReply(384, FakeMediaServer::echo(384, i32(0)));
        server().setReply(322, FakeMediaServer::echo(322, intAttribute(1920)));
    }
    void TearDown() override {
        Halvane::setLocatorSearchStop({});
        TSY::disconnect();
    }
    FakeMediaServer& server() { return mediaServer(); }

    RecordedSleeps sleeps;
};

TEST(OutputIdentifier, ColonsForTheFullStopsThenDomainSiteAndDevice) {
    EXPECT_EQ(Halvane::makeOutputIdentifier(L"10.0.0.5", 0, {1, 2}), L"10:0:0:5:0:1:2");
    EXPECT_EQ(Halvane::makeOutputIdentifier(L"10.0.0.5", -3, {-1, 12}), L"10:0:0:5:-3:-1:12");
    EXPECT_EQ(Halvane::makeOutputIdentifier(L"host-a:b.c", 1, {0, 0}), L"host-a:b:c:1:0:0");
}

TEST_F(OutputNames, TheModelNameFollowsTheSiteTypeAndTheDeviceType) {
    ASSERT_TRUE(connectToMediaServer());
    struct Case {
        const char* siteType;
        bool typeAnswered;
        const wchar_t* model;
    };
    const Case cases[] = {{"SERVER", true, L"TSY Server Video"},
                          {"PLAYER SERVER", true, L"TSY Player Video"},
                          {"PLAYER", true, L"TSY Player Video"},
                          {"VIRTUAL", true, L"TSY Video"},
                          {"SERVER", false, L"TSY Server "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.siteType);
        server().setReply(318, FakeMediaServer::echo(318, text(c.siteType)));
        server().setReply(321, c.typeAnswered ? FakeMediaServer::echo(321, text("Video")) : FakeMediaServer::error(3));
        EXPECT_EQ(Halvane::makeOutputModelName({1, 2}), c.model);
    }
    // A failed site query gives neither word.
    server().setReply(318, FakeMediaServer::error(3));
    server().setReply(321, FakeMediaServer::echo(321, text("Video")));
    EXPECT_EQ(Halvane::makeOutputModelName({1, 2}), L"TSY Video");
}

TEST_F(OutputNames, TheTaggedNameIsTheTagAndTheDeviceName) {
    ASSERT_TRUE(connectToMediaServer());
    server().setNextReply(385, FakeMediaServer::echo(385, text("Left")));
    EXPECT_EQ(Halvane::makeTaggedName({1, 2}), "1.2 Left");
    server().setNextReply(385, FakeMediaServer::error(3));
    EXPECT_EQ(Halvane::makeTaggedName({3, -4}), "3.-4 ");
}

TEST_F(OutputNames, DimensionsAreTheTwoIntegerAttributesAndTheSearchIsStoppedFirst) {
    int stops = 0;
    Halvane::setLocatorSearchStop([&] {
        EXPECT_FALSE(TSY::activeAddress());  // before the connect
        ++stops;
    });
    server().setNextReply(322, FakeMediaServer::echo(322, intAttribute(1920)));
    server().setNextReply(322, FakeMediaServer::echo(322, intAttribute(1080)));
    const std::size_t before = server().packets().size();
    const Halvane::OutputDimensions dimensions = Halvane::getOutputDimensions(L"127.0.0.1", 0, {1, 2});
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(dimensions.tag.site, 1);
    EXPECT_EQ(dimensions.tag.device, 2);
    EXPECT_EQ(dimensions.width, 1920);
    EXPECT_EQ(dimensions.height, 1080);
    // The connection stays open, and the attributes were asked for by name, width first.
    ASSERT_TRUE(TSY::activeAddress());
    std::vector<std::string> attributes;
    const auto codes = commandsSince(before);
    const auto bodies = bodiesSince(before);
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == 322)
            attributes.push_back(bodies[i]);
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_NE(attributes[0].find("output_width"), std::string::npos);
    EXPECT_NE(attributes[1].find("output_height"), std::string::npos);
}

TEST_F(OutputNames, SidesThatAreNotIntegersFromOneTo16384AreNotDetermined) {
    const std::string doubleValue = std::string(1, '\6') + real(1920.0);
    const std::string textValue = std::string(1, '\x08') + text("1920");
    struct Case {
        const char* name;
        std::string width;
        std::string height;  // asked for only after a width that counts
        bool determined;
    };
    const Case cases[] = {{"double width", doubleValue, "", false},
                          {"text height", intAttribute(1920), textValue, false},
                          {"width 70000", intAttribute(70000), "", false},
                          {"width 0", intAttribute(0), "", false},
                          {"height -1", intAttribute(1920), intAttribute(-1), false},
                          {"16384 by 1", intAttribute(16384), intAttribute(1), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().setNextReply(322, FakeMediaServer::echo(322, c.width));
        if (!c.height.empty())
            server().setNextReply(322, FakeMediaServer::echo(322, c.height));
        try {
            Halvane::getOutputDimensions(L"127.0.0.1", 0, {1, 2});
            EXPECT_TRUE(c.determined);
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.determined);
            EXPECT_STREQ(e.what(), "could not determine output dimensions of 1.2 on Tessaly Manager at 127.0.0.1");
        }
    }
    // A failed width is not followed by a height query.
    server().setNextReply(322, FakeMediaServer::error(3));
    const std::size_t before = server().packets().size();
    EXPECT_THROW(Halvane::getOutputDimensions(L"127.0.0.1", 0, {1, 2}), std::runtime_error);
    int queries = 0;
    for (int code : commandsSince(before))
        queries += code == 322;
    EXPECT_EQ(queries, 1);
}

TEST_F(OutputNames, AddressesThatCannotBeReadOrReachedThrowTheirTexts) {
    // Three groups: no address.
    try {
        Halvane::getOutputDimensions(L"1.2.3", 0, {1, 2});
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "could parse Tessaly Manager IP 1.2.3");
    }
    // A host name: the parse's own error, not ours.
    try {
        Halvane::getOutputDimensions(L"host.example", 0, {1, 2});
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).find("could parse Tessaly Manager IP"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("could not"), std::string::npos) << e.what();
    }
    // While 127.0.0.1 is active another media server is refused, and nothing is sent.
    ASSERT_NO_THROW(Halvane::getOutputDimensions(L"127.0.0.1", 0, {1, 2}));
    const std::size_t before = server().packets().size();
    try {
        Halvane::getOutputDimensions(L"10.0.0.6", 0, {1, 2});
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "could not connect to Tessaly Manager at 10.0.0.6");
    }
    EXPECT_EQ(server().packets().size(), before);
}

}  // namespace
