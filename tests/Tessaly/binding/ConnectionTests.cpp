/*
 * Follows a connection from connect to disconnect, with the built library talking to a fake media
 * server. The binding keeps one active address and domain for the whole process, so connecting
 * again either keeps that connection or is refused, and scopedConnect ends only what it began. The
 * fixture brings binding, library and server reply back to a known state before each test;
 * RecordedSleeps shows how often connect polled.
 */
#include "DeviceManager/Tessaly/binding/TsyConnection.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "LogCapture.h"
#include "binding/StubLibrary.h"
#include "support/MediaServer.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <thread>
#include <string>
#include <unistd.h>

namespace {

using PlyraTest::FakeMediaServer;
using namespace TessalyTest;

const char* const kLogger = "DeviceManager.Tessaly.TessalyAutomation";
const Halvane::IPv4Address kLocal(127, 0, 0, 1);

// Level and message must both match exactly, in the same entry; other entries are ignored.
bool logged(const PlyraTest::LogCapture& log, const std::string& level, const std::string& message) {
    for (const auto& entry : log.entries())
        if (entry.level == level && entry.message == message)
            return true;
    return false;
}

// The built library, bound, with nothing connected; the fake server confirms domain 0.
class TsyConnections : public ::testing::Test {
protected:
    void SetUp() override {
        mediaServer();
        TSY::setLibraryFolderForTesting(automationFolder());
        std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
        ASSERT_TRUE(TSY::load());
        // Both calls are needed. disconnect clears the binding's own record but leaves the library
        // alone when nothing is active, so UnInitialize follows to reset the library in that case
        // too.
        TSY::disconnect();
        TSY::UnInitialize();
        // The server outlives a test and some tests change this reply, so it is set anew each
        // time.
        mediaServer().setReply(384, FakeMediaServer::echo(384, i32(0)));
    }
    void TearDown() override { TSY::disconnect(); }

    // A new recorder is made for each test, so the counts start empty.
    RecordedSleeps sleeps;
};

TEST_F(TsyConnections, ASecondConnectToTheSameAddressKeepsTheConnectionAndItsDomain) {
    TessalyManager first{kLocal, std::nullopt};
    ASSERT_TRUE(TSY::connect(first));
    EXPECT_EQ(first.domain, 0);
    ASSERT_TRUE(TSY::activeAddress());
    EXPECT_EQ(*TSY::activeAddress(), kLocal);

    PlyraTest::LogCapture log(kLogger);
    // An unchanged packet count shows that the second connect is answered from the binding's own
    // state, without asking the server. The domain 7 it asked for is replaced by the active 0.
    const std::size_t before = mediaServer().packets().size();
    TessalyManager again{kLocal, 7};
    EXPECT_TRUE(TSY::connect(again));
    EXPECT_EQ(again.domain, 0);  // the first connect's domain
    EXPECT_TRUE(logged(log, "DEBUG", "maintaining existing connection to 127.0.0.1"));
    EXPECT_EQ(mediaServer().packets().size(), before);
    EXPECT_TRUE(sleeps.sleeps().empty());
}

TEST_F(TsyConnections, AnotherAddressIsRefusedWhileOneIsActive) {
    ASSERT_TRUE(TSY::connect(kLocal));
    PlyraTest::LogCapture log(kLogger);
    EXPECT_FALSE(TSY::connect(Halvane::IPv4Address(10, 0, 0, 6)));
    EXPECT_TRUE(logged(log, "ERROR", " failed to connect to 10.0.0.6 because of active connection with 127.0.0.1!"));
    EXPECT_EQ(*TSY::activeAddress(), kLocal);
    EXPECT_TRUE(TSY::GetIsConnected());
}

TEST_F(TsyConnections, AServerThatNeverConfirmsADomainIsWarnedAfterFortyPollsAndStaysActive) {
    mediaServer().setReply(384, FakeMediaServer::echo(384, i32(-1)));
    PlyraTest::LogCapture log(kLogger);
    TessalyManager manager{kLocal, std::nullopt};
    EXPECT_FALSE(TSY::connect(manager));
    EXPECT_TRUE(logged(log, "WARN", "Initialized, but failing to connect: connected=1 domain=-1"));
    // 40 polls, 100 ms apart, make up to 4 seconds of waiting before connect gives up.
    EXPECT_EQ(sleeps.sleeps(), std::vector<long long>(40, 100));
    // A false result does not mean that nothing is active: the library was initialised, so the
    // address stays taken until disconnect.
    ASSERT_TRUE(TSY::activeAddress());
    // Still active: the same address is kept, a disconnect ends it.
    EXPECT_TRUE(TSY::connect(kLocal));
    EXPECT_TRUE(TSY::disconnect());
    EXPECT_FALSE(TSY::activeAddress());
}

TEST_F(TsyConnections, AnotherConfirmedDomainCountsAsConnectedWithTheRequestedOne) {
    mediaServer().setReply(384, FakeMediaServer::echo(384, i32(5)));
    TessalyManager manager{kLocal, 0};
    // The server confirms 5 although 0 was requested. A confirmed domain is enough for success,
    // and the requested one is kept, not the server's.
    EXPECT_TRUE(TSY::connect(manager));
    EXPECT_EQ(manager.domain, 0);
    EXPECT_EQ(TSY::activeDomain(), 0);
}

TEST_F(TsyConnections, ANegativeDomainIsNotInitialisedAndNothingBecomesActive) {
    PlyraTest::LogCapture log(kLogger);
    // A given negative domain is refused, whereas leaving the domain out lets connect settle on 0.
    TessalyManager manager{kLocal, -3};
    EXPECT_FALSE(TSY::connect(manager));
    EXPECT_FALSE(TSY::activeAddress());
    EXPECT_TRUE(logged(log, "DEBUG", "failed to connect to 127.0.0.1"));
}

TEST_F(TsyConnections, AConnectionThatMadeTheConnectionEndsItAndOneThatFoundItLeavesIt) {
    TessalyManager manager{kLocal, std::nullopt};
    {
        auto connection = TSY::scopedConnect(manager);
        EXPECT_TRUE(connection.connected);
        // The flag records who made the connection. It is true here, so the end of the block
        // disconnects; further down the connection exists already and must survive the block.
        EXPECT_TRUE(connection.disconnectOnDestroy);
        ASSERT_TRUE(TSY::activeAddress());
    }
    EXPECT_FALSE(TSY::activeAddress());
    EXPECT_FALSE(TSY::GetIsConnected());

    ASSERT_TRUE(TSY::connect(manager));
    {
        auto connection = TSY::scopedConnect(manager);
        EXPECT_TRUE(connection.connected);
        EXPECT_FALSE(connection.disconnectOnDestroy);
    }
    EXPECT_TRUE(TSY::activeAddress());
}

TEST_F(TsyConnections, AConnectionHoldsTheAutomationMutexForItsLifetime) {
    TessalyManager manager{kLocal, std::nullopt};
    auto connection = TSY::scopedConnect(manager);
    bool lockedElsewhere = true;
    std::thread other([&] {
        // Tried from another thread, since the recursive mutex would let the owning thread in
        // again. The join below makes the plain bool safe to read.
        lockedElsewhere = !TSY::automationMutex().try_lock();
        if (!lockedElsewhere)
            TSY::automationMutex().unlock();
    });
    other.join();
    EXPECT_TRUE(lockedElsewhere);
}

TEST_F(TsyConnections, DisconnectWithNothingActiveLeavesTheLibraryAlone) {
    PlyraTest::LogCapture log(kLogger);
    EXPECT_FALSE(TSY::disconnect());
    EXPECT_TRUE(logged(log, "DEBUG", "disconnecting while no active connection?!"));
    // Calls into the library leave a line with the export's name, so the absence of such a line
    // shows that UnInitialize was not called.
    for (const auto& entry : log.entries())
        EXPECT_EQ(entry.message.find("AutoUnInitialize"), std::string::npos);
}

// Does without the fixture, whose SetUp insists on a library that loads.
TEST(TsyConnectionsWithoutLibrary, NoLibraryNoConnection) {
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("tessaly-connection-no-library-" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    BoundLibrary library(empty.string());
    // The capture starts after the first attempt to bind, so the line checked below comes from a
    // new attempt to load.
    PlyraTest::LogCapture log(kLogger);
    EXPECT_FALSE(TSY::connect(kLocal));
    EXPECT_FALSE(TSY::activeAddress());
    EXPECT_EQ(log.entries().at(0).message.rfind("Failed to load libTessalyAutomation64.so error: ", 0), 0u);
    std::filesystem::remove_all(empty);
}

}  // namespace
