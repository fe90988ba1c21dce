#include "automation/client/AU_Output.h"

#include "automation/network/UT_NetworkHardwareAnalyzer.h"
#include "TessalyTestSupport.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using PlyraTest::FakeMediaServer;
using TessalyTest::bytes;
using TessalyTest::eventually;
using TessalyTest::hex;

TEST(UdpLink, TheHandshakeGivesTheIdThatEveryCommandCarries) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    ASSERT_TRUE(output->InitializeUdp("127.0.0.1", 0));
    EXPECT_EQ(output->LastError(), 0);
    EXPECT_TRUE(output->IsConnected());
    EXPECT_TRUE(output->IsUdpMode());
    EXPECT_EQ(output->ConnectionId(), 0x00070001u);
    const auto handshake = server.datagrams().at(0);
    ASSERT_EQ(handshake.size(), 21u);
    EXPECT_EQ(hex(handshake.substr(0, 17)), "57 51 58 4A 01 00 00 00 00 00 04 00 00 00 01 02 08");
    const auto port = (static_cast<unsigned char>(handshake[19]) << 8) | static_cast<unsigned char>(handshake[20]);
    EXPECT_EQ(hex(handshake.substr(17, 2)), "00 00");
    EXPECT_EQ(port, output->ListeningPort());
    EXPECT_NE(port, 0);
    EXPECT_TRUE(output->SendCode(9, false));
    ASSERT_TRUE(server.waitForPackets(2));
    EXPECT_EQ(hex(server.datagrams().at(1)), "57 51 58 4A 01 00 00 00 00 00 02 00 07 00 01 01 0C 00 09");
    // Awaited commands get their answers from the server's other socket.
    server.setReply(40, FakeMediaServer::echo(40, bytes("00 00 00 2A")));
    ASSERT_TRUE(output->SendCode(40, true));
    AU_PacketReader reader = output->AnswerReader();
    ASSERT_TRUE(output->CheckAnswer(40, reader));
    EXPECT_EQ(reader.readInt32(), 42);
    EXPECT_FALSE(output->StartBackgroundConnection());
    EXPECT_FALSE(output->InitializeUdp("127.0.0.1", 0));
    EXPECT_EQ(output->LastError(), 17);
    output->UnInitialize();
    EXPECT_FALSE(output->IsConnected());
    EXPECT_FALSE(output->IsUdpMode());
}

// Every datagram is a whole packet: one that announces more than it carries, or is cut short,
// from the server's address, must not swallow the answers behind it.
TEST(UdpLink, ADatagramCutShortDoesNotSwallowTheNextAnswer) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    ASSERT_TRUE(output->InitializeUdp("127.0.0.1", 0));
    const uint32_t id = output->ConnectionId();
    const std::string announcing = FakeMediaServer::packet(std::string(1000, 'x'), 0, id, 1).substr(0, 40);
    const std::string headerOnly = FakeMediaServer::packet(bytes("00 28 00 00"), 0, id, 1).substr(0, 17);
    const std::string partialHeader = FakeMediaServer::packet(bytes("00 28"), 0, id, 1).substr(0, 16);
    const int hostile = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(hostile, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(output->ListeningPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.setReply(40, FakeMediaServer::echo(40, bytes("00 00 00 2A")));
    for (const std::string* datagram : {&announcing, &headerOnly, &partialHeader}) {
        SCOPED_TRACE(hex(datagram->substr(0, 17)));
        ASSERT_EQ(
            ::sendto(hostile, datagram->data(), datagram->size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(datagram->size()));
        ASSERT_TRUE(output->SendCode(40, true));
        AU_PacketReader reader = output->AnswerReader();
        ASSERT_TRUE(output->CheckAnswer(40, reader));
        EXPECT_EQ(reader.readInt32(), 42);
    }
    ::close(hostile);
    output->UnInitialize();
}

TEST(UdpLink, ASilentServerFailsWith31AndALateAnswerStillBringsTheLinkUp) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    FakeMediaServer::Handshake late;
    late.delay = output->GetWaits().handshake + std::chrono::milliseconds(200);
    server.setHandshake(late);
    EXPECT_FALSE(output->InitializeUdp("127.0.0.1", 0));
    EXPECT_EQ(output->LastError(), 31);
    EXPECT_TRUE(output->IsUdpMode());
    EXPECT_FALSE(output->SendCode(9, false));
    EXPECT_EQ(output->LastError(), 1);
    ASSERT_TRUE(eventually([&] { return output->IsConnected(); }));
    EXPECT_EQ(output->ConnectionId(), 0x00070001u);
    output->UnInitialize();
}

TEST(UdpLink, OnlyTheServersAddressCountsNotItsPort) {
    struct Case {
        const char* name;
        FakeMediaServer::HandshakeFrom from;
        bool answer;
        bool linked;
    };
    const Case cases[] = {
        {"another port of the server", FakeMediaServer::HandshakeFrom::SecondSocket, true, true},
        {"127.0.0.2", FakeMediaServer::HandshakeFrom::OtherAddress, true, false},
        {"no answer", FakeMediaServer::HandshakeFrom::SecondSocket, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMediaServer server;
        FakeMediaServer::Handshake handshake;
        handshake.from = c.from;
        handshake.answer = c.answer;
        server.setHandshake(handshake);
        auto output = TessalyTest::outputFor(server);
        EXPECT_EQ(output->InitializeUdp("127.0.0.1", 0), c.linked);
        EXPECT_EQ(output->LastError(), c.linked ? 0 : 31);
        EXPECT_EQ(output->IsConnected(), c.linked);
        output->UnInitialize();
    }
}

TEST(UdpLink, RefusesWhatIsNoAddress) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    for (const char* address : {static_cast<const char*>(nullptr), "", "server", "255.255.255.255", "0.0.0.0"}) {
        SCOPED_TRACE(address ? address : "null");
        EXPECT_FALSE(output->InitializeUdp(address, 0));
        EXPECT_EQ(output->LastError(), 12);
    }
    EXPECT_TRUE(server.datagrams().empty());
    EXPECT_FALSE(output->IsRunning());
}

TEST(UdpLink, ThePreferredAdapterIsTheAddressSocketsBindTo) {
    FakeMediaServer server;
    Halvane::NetworkAdapters::Adapter loopback3;
    loopback3.name = "lo:3";
    loopback3.address = "127.0.0.3";
    UT_NetworkHardwareAnalyzer analyzer(
        "", [loopback3] { return std::vector<Halvane::NetworkAdapters::Adapter>{loopback3}; },
        [] { return uint32_t(0); });
    TessalyPorts ports;
    ports.tcp = static_cast<uint16_t>(server.tcpPort());
    ports.udp = static_cast<uint16_t>(server.udpPort());
    AU_Output output(ports, &analyzer);
    output.SetWaits(TessalyTest::shortWaits());
    EXPECT_TRUE(output.SetPreferredAdapterName("lo:3"));
    ASSERT_TRUE(output.InitializeUdp("127.0.0.1", 0));
    EXPECT_EQ(server.handshakeSender(), "127.0.0.3");
    output.UnInitialize();
    EXPECT_TRUE(output.SetPreferredAdapterName(""));
    EXPECT_EQ(analyzer.SelectedAddress(), 0u);
}
