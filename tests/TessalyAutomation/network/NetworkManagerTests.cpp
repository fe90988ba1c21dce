#include "automation/network/UT_NetworkManager.h"

#include "automation/framing/AU_NetworkParser.h"
#include "TessalyTestSupport.h"
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using TessalyTest::eventually;

TEST(NetworkManager, GivesTheSmallestFreeNumberAnd65534WhenAllAreTaken) {
    UT_NetworkManager manager;
    EXPECT_EQ(manager.AllocateLocalNumber(), 1);
    EXPECT_EQ(manager.AllocateLocalNumber(), 2);
    EXPECT_EQ(manager.AllocateLocalNumber(), 3);
    manager.ReleaseLocalNumber(2);
    EXPECT_EQ(manager.AllocateLocalNumber(), 2);
    for (int i = 4; i <= 65534; ++i)
        ASSERT_EQ(manager.AllocateLocalNumber(), i);
    EXPECT_EQ(manager.LocalNumbersInUse(), 65534u);
    EXPECT_EQ(manager.AllocateLocalNumber(), 65534);
    EXPECT_EQ(manager.LocalNumbersInUse(), 65534u);
    EXPECT_EQ(UT_NetworkManager::MakeId(7, 1), 0x00070001u);
}

// Connections whose peers close them go back to the pool on the network thread: the numbers this
// side gave are free again, so ids never run out however many links come and go.
TEST(NetworkManager, SeventyThousandLinksThatComeAndGoLeaveNoNumberTaken) {
    UT_NetworkManager manager;
    manager.SetParserPrototype(std::make_unique<AU_NetworkParser>());
    ASSERT_TRUE(manager.Initialize());
    constexpr int kCycles = 70000;
    constexpr int kBatch = 100;
    const sockaddr_in peer{};
    for (int done = 0; done < kCycles; done += kBatch) {
        std::vector<int> others;
        for (int i = 0; i < kBatch; ++i) {
            int pair[2];
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
            const uint32_t id = manager.AttachSocket(nullptr, pair[0], peer, false);
            ASSERT_GE(id, 1u);
            ASSERT_LE(id, uint32_t(kBatch));
            others.push_back(pair[1]);
        }
        for (int other : others)
            ::close(other);
        ASSERT_TRUE(eventually([&] { return manager.LocalNumbersInUse() == 0 && manager.ConnectionCount() == 0; },
                               std::chrono::seconds(30)))
            << "after " << done << " cycles: " << manager.LocalNumbersInUse() << " numbers taken";
    }
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
    EXPECT_EQ(manager.AttachSocket(nullptr, pair[0], peer, false), 1u);
    manager.UnInitialize();
    EXPECT_EQ(manager.LocalNumbersInUse(), 0u);
    ::close(pair[1]);
}

TEST(NetworkManager, UnInitializeClosesTheConnectionsAndGivesTheirNumbersBack) {
    UT_NetworkManager manager;
    ASSERT_TRUE(manager.Initialize());
    EXPECT_TRUE(manager.IsRunning());
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
    manager.AttachSocket(nullptr, pair[0], sockaddr_in{}, false);
    ASSERT_TRUE(eventually([&] { return manager.ConnectionCount() == 1; }));
    manager.UnInitialize();
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_EQ(manager.ConnectionCount(), 0u);
    EXPECT_EQ(manager.LocalNumbersInUse(), 0u);
    char byte = 0;
    EXPECT_EQ(::read(pair[1], &byte, 1), 0);  // our end is closed
    ::close(pair[1]);
    // And it starts again.
    ASSERT_TRUE(manager.Initialize());
    manager.UnInitialize();
}

// Every connection is watched, however many there are (no limit of 61 as with a wait on 64
// events): the peer of the hundredth one closing takes that one away.
TEST(NetworkManager, WatchesAHundredConnections) {
    UT_NetworkManager manager;
    ASSERT_TRUE(manager.Initialize());
    std::vector<int> others;
    for (int i = 0; i < 100; ++i) {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
        manager.AttachSocket(nullptr, pair[0], sockaddr_in{}, false);
        others.push_back(pair[1]);
    }
    ASSERT_TRUE(eventually([&] { return manager.ConnectionCount() == 100; }));
    ::close(others.back());
    others.pop_back();
    ASSERT_TRUE(eventually([&] { return manager.ConnectionCount() == 99; }));
    EXPECT_EQ(manager.LocalNumbersInUse(), 99u);
    EXPECT_EQ(manager.AllocateLocalNumber(), 100);  // the number of the hundredth is free again
    manager.UnInitialize();
    for (int other : others)
        ::close(other);
}
