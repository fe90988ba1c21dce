#include "automation/client/AU_Output.h"

#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

#include <cstdlib>

using PlyraTest::FakeMediaServer;
using TessalyTest::eventually;

TEST(LinkSetUp, WithoutALinkCommandsFailWithOneAndNothingGoesOut) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    EXPECT_FALSE(output->IsConnected());
    EXPECT_EQ(output->LastError(), 1);
    output->SetLastError(5);
    EXPECT_FALSE(output->SendCode(9, false));
    EXPECT_EQ(output->LastError(), 1);
    output->SetLastError(5);
    EXPECT_FALSE(output->SendCode(9, true));
    EXPECT_EQ(output->LastError(), 1);
    EXPECT_FALSE(output->RequestWithId(1, 9));
    EXPECT_FALSE(output->IsRunning());
    EXPECT_EQ(server.tcpConnections(), 0);
    EXPECT_TRUE(server.datagrams().empty());
    EXPECT_EQ(output->Revision(), 6030482);
}

TEST(LinkSetUp, RefusesWhatCannotBeInitialised) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    struct Case {
        const char* name;
        const char* address;
        int32_t domain;
        int32_t error;
    };
    const Case cases[] = {
        {"a negative domain", "127.0.0.1", -1, 20},
        {"a host name", "localhost", 0, 3},
        {"no address at all", "", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(output->InitializeTcp(c.address, c.domain, false));
        EXPECT_EQ(output->LastError(), c.error);
        EXPECT_FALSE(output->IsRunning());
    }
    output->SetLastError(5);
    EXPECT_FALSE(output->InitializeTcp(nullptr, 0, false));
    EXPECT_EQ(output->LastError(), 5);
    EXPECT_EQ(server.tcpConnections(), 0);
}

TEST(LinkSetUp, ARefusedConnectLeavesErrorZero) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    server.stopTcp();
    EXPECT_FALSE(output->InitializeTcp("127.0.0.1", 0, false));
    EXPECT_EQ(output->LastError(), 0);
    EXPECT_FALSE(output->IsConnected());
    EXPECT_FALSE(output->IsRunning());
    EXPECT_EQ(output->LocalNumbersInUse(), 0u);
}

TEST(LinkSetUp, ASecondInitialisationFailsWith17AndKeepsTheLink) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    ASSERT_TRUE(output->InitializeTcp("127.0.0.1", 3, false));
    EXPECT_FALSE(output->InitializeTcp("127.0.0.1", 3, false));
    EXPECT_EQ(output->LastError(), 17);
    EXPECT_FALSE(output->InitializeTcp("127.0.0.1", 3, true));
    EXPECT_EQ(output->LastError(), 17);
    EXPECT_FALSE(output->InitializeUdp("127.0.0.1", 3));
    EXPECT_EQ(output->LastError(), 17);
    EXPECT_TRUE(output->IsConnected());
    server.setReply(9, FakeMediaServer::echo(9));
    EXPECT_TRUE(output->SendCode(9, true));
    EXPECT_EQ(server.tcpConnections(), 1);
    EXPECT_EQ(server.packets().back().domain, 3);
    EXPECT_FALSE(output->StartBackgroundConnection());
    output->UnInitialize();
    EXPECT_FALSE(output->IsConnected());
    EXPECT_EQ(output->Domain(), 0);
    // A later initialisation works again, and the link's number is 1 again.
    ASSERT_TRUE(output->InitializeTcp("127.0.0.1", 0, false));
    EXPECT_EQ(output->ConnectionId(), 1u);
    output->UnInitialize();
}

TEST(LinkSetUp, TheBackgroundConnectionLinksOnceTheServerListens) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    server.stopTcp();
    EXPECT_TRUE(output->InitializeTcp("127.0.0.1", 0, true));
    EXPECT_TRUE(output->IsBackgroundRunning());
    EXPECT_FALSE(output->IsConnected());
    EXPECT_FALSE(output->InitializeTcp("127.0.0.1", 0, true));
    EXPECT_EQ(output->LastError(), 17);
    EXPECT_FALSE(output->StartBackgroundConnection());
    server.startTcp();
    ASSERT_TRUE(eventually([&] { return output->IsConnected(); }));
    ASSERT_TRUE(server.waitForTcpConnections(1));
    EXPECT_TRUE(output->SendCode(9, true));
    // The server goes and comes back: the link is made again.
    server.stopTcp();
    ASSERT_TRUE(eventually([&] { return !output->IsConnected(); }));
    server.startTcp();
    ASSERT_TRUE(eventually([&] { return output->IsConnected(); }));
    ASSERT_TRUE(server.waitForTcpConnections(1));
    EXPECT_TRUE(output->SendCode(9, true));
    output->UnInitialize();
    EXPECT_FALSE(output->IsBackgroundRunning());
    EXPECT_FALSE(output->IsConnected());
    EXPECT_FALSE(output->StopBackgroundConnection());
    EXPECT_FALSE(output->StartBackgroundConnection());  // the address is gone
    // A later initialisation links again.
    ASSERT_TRUE(output->InitializeTcp("127.0.0.1", 0, false));
    EXPECT_TRUE(output->SendCode(9, true));
    output->UnInitialize();
}

TEST(LinkSetUp, TheBackgroundConnectionStopsOnRequest) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    server.stopTcp();
    ASSERT_TRUE(output->InitializeTcp("127.0.0.1", 0, true));
    EXPECT_TRUE(output->StopBackgroundConnection());
    EXPECT_FALSE(output->IsBackgroundRunning());
    EXPECT_FALSE(output->StopBackgroundConnection());
    server.startTcp();
    EXPECT_TRUE(output->StartBackgroundConnection());  // the address is still there
    ASSERT_TRUE(eventually([&] { return output->IsConnected(); }));
    output->UnInitialize();
}

TEST(LinkSetUp, LinkMadeBeforeAndLostIsTriedAtOnceInTheBackgroundForm) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    ASSERT_TRUE(output->InitializeTcp("127.0.0.1", 0, false));
    ASSERT_TRUE(server.waitForTcpConnections(1));
    server.closeTcp();
    ASSERT_TRUE(eventually([&] { return !output->IsConnected(); }));
    EXPECT_TRUE(output->InitializeTcp("127.0.0.1", 0, true));
    EXPECT_TRUE(output->IsConnected());
    EXPECT_FALSE(output->IsBackgroundRunning());
    output->UnInitialize();
}

TEST(LinkSetUp, PortsComeFromTheEnvironment) {
    struct Case {
        const char* tcp;
        const char* udp;
        uint16_t tcpPort;
        uint16_t udpPort;
    };
    const Case cases[] = {{nullptr, nullptr, 6211, 6212},
                          {"1234", "4321", 1234, 4321},
                          {"0", "65536", 6211, 6212},
                          {"12x", "", 6211, 6212},
                          {"65535", "1", 65535, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tcp ? c.tcp : "unset");
        c.tcp ? ::setenv("HALVANE_TESSALY_TCP_PORT", c.tcp, 1) : ::unsetenv("HALVANE_TESSALY_TCP_PORT");
        c.udp ? ::setenv("HALVANE_TESSALY_UDP_PORT", c.udp, 1) : ::unsetenv("HALVANE_TESSALY_UDP_PORT");
        const TessalyPorts ports = TessalyPorts::fromEnvironment();
        EXPECT_EQ(ports.tcp, c.tcpPort);
        EXPECT_EQ(ports.udp, c.udpPort);
    }
    ::unsetenv("HALVANE_TESSALY_TCP_PORT");
    ::unsetenv("HALVANE_TESSALY_UDP_PORT");
}
