#include "automation/client/AU_Output.h"

#include "FakeMediaServer.h"
#include "TessalyTestSupport.h"
#include <gtest/gtest.h>

#include <cstdlib>

using PlyraTest::FakeMediaServer;

// At the protocol's own ports 6211 and 6212, on 127.0.0.1 only; ctest runs it alone (a resource
// lock), never beside another user of the ports.
TEST(TessalyRealPorts, TcpAndUdpReachTheServersFixedPorts) {
    ::unsetenv("HALVANE_TESSALY_TCP_PORT");
    ::unsetenv("HALVANE_TESSALY_UDP_PORT");
    FakeMediaServer server(6211, 6212);
    AU_Output output;
    output.SetPreferredAdapterName("");
    output.SetWaits(TessalyTest::shortWaits());
    EXPECT_EQ(output.Ports().tcp, 6211);
    EXPECT_EQ(output.Ports().udp, 6212);
    ASSERT_TRUE(output.InitializeTcp("127.0.0.1", 0, false));
    EXPECT_TRUE(output.SendCode(9, true));
    output.UnInitialize();
    ASSERT_TRUE(output.InitializeUdp("127.0.0.1", 0));
    EXPECT_TRUE(output.SendCode(9, true));
    output.UnInitialize();
    EXPECT_EQ(server.packets().size(), 3u);
}
