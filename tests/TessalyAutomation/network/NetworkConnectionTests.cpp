/*
 * Drives a connection through a socket pair, with no network and no manager, and binds real
 * loopback sockets for the binder. Incoming bytes go through ProcessBytes to the parser, then past
 * a domain check to the packet handler. Outgoing blocks wait in a queue until Flush writes them as
 * far as the socket takes them. The tests read the far end to see which bytes left, in which
 * order, and when a block's written event is set.
 */
#include "automation/network/UT_NetworkConnection.h"

#include "automation/framing/AU_NetworkParser.h"
#include "automation/network/UT_NetworkSocketBinder.h"
#include "FakeMediaServer.h"
#include "TessalyTestSupport.h"
#include "Testing/CapturingDebugOutput.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using PlyraTest::FakeMediaServer;
using TessalyTest::bytes;
using TessalyTest::hex;

namespace {

// A connection over one end of a socket pair; the test holds the other end.
struct Paired {
    UT_NetworkConnection connection;
    int other = -1;
    Paired() {
        int pair[2];
        // Non-blocking, so a full socket makes Flush return instead of stopping the test.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) == 0) {
            connection.SetSocket(pair[0]);
            other = pair[1];
        }
        connection.SetParser(std::make_unique<AU_NetworkParser>());
        // Shows up again as 00 07 00 01 in the close notice and as the id of packets given to a
        // handler.
        connection.SetId(0x00070001);
    }
    // Closes the test's end only, and does so before the connection member is destroyed.
    ~Paired() { ::close(other); }
    std::string readOther() {
        std::string all;
        char buffer[256];
        ssize_t count = 0;
        // Ends when nothing is waiting (-1) or the connection's end is closed (0). Bytes sent
        // before a close are still delivered first, so the close notice can be read afterwards.
        while ((count = ::recv(other, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            all.append(buffer, static_cast<size_t>(count));
        return all;
    }
};

}  // namespace

TEST(NetworkConnection, HandsPacketsOfItsDomainToTheHandler) {
    PlatformTesting::CapturingDebugOutput debug;
    Paired paired;
    paired.connection.SetDomain(3);
    std::vector<std::string> taken;
    // The final true makes the handler one-shot: it is removed once it returns true. The domain-5
    // packet is dropped before it gets that far and so does not use it up.
    paired.connection.SetPacketHandler(
        [&](std::unique_ptr<UT_NetworkPacket> packet) {
            taken.push_back(hex(std::string(packet->body().begin(), packet->body().end())));
            EXPECT_EQ(packet->connectionId(), 0x00070001u);  // stamped with the connection's id
            return true;
        },
        true);
    const std::string reads = FakeMediaServer::packet(bytes("00 01"), 5, 9, 0) +
                              FakeMediaServer::packet(bytes("00 02"), AU_NetworkParser::kWildcardDomain, 9, 0) +
                              FakeMediaServer::packet(bytes("00 03"), 3, 9, 0);
    paired.connection.ProcessBytes(reinterpret_cast<const uint8_t*>(reads.data()), reads.size());
    // The one-shot handler took the wildcard's packet; the packet after it had nobody.
    EXPECT_EQ(taken, (std::vector<std::string>{"00 02"}));
    EXPECT_FALSE(paired.connection.HasPacketHandler());
    EXPECT_EQ(
        debug.count("UT_NetworkConnection::ProcessBytes: dropped a packet of domain 5 on a connection of domain 3\r\n"),
        1);
    EXPECT_EQ(debug.count("UT_NetworkConnection::ProcessBytes: deleted a packet nobody awaits\r\n"), 1);
    // A connection of the wildcard domain takes every domain.
    paired.connection.SetDomain(AU_NetworkParser::kWildcardDomain);
    paired.connection.SetPacketHandler(
        [&](std::unique_ptr<UT_NetworkPacket>) {
            taken.push_back("any");
            return false;
        },
        true);
    paired.connection.ProcessBytes(reinterpret_cast<const uint8_t*>(reads.data()), reads.size());
    // One packet from the first round and all three from the second, since a handler that returns
    // false is kept for the next packet.
    EXPECT_EQ(taken.size(), 4u);
    EXPECT_TRUE(paired.connection.HasPacketHandler());  // not done: it stays
}

TEST(NetworkConnection, SendsItsQueueInOrderAndTheCloseNoticeWhenAsked) {
    Paired paired;
    paired.connection.SetDomain(2);
    EXPECT_EQ(paired.connection.SocketKind(), UT_NetworkConnection::Stream);
    EXPECT_EQ(paired.connection.Flush(), UT_NetworkConnection::NothingToDo);
    auto first = std::make_unique<UT_NetworkStreamData>(std::vector<uint8_t>{1, 2});
    // Shared, because the block itself moves into the queue and the test still needs the event.
    auto written = std::make_shared<Halvane::Event>();
    first->written = written;
    paired.connection.Enqueue(std::move(first));
    paired.connection.Enqueue(std::make_unique<UT_NetworkStreamData>(std::vector<uint8_t>{3}));
    EXPECT_TRUE(paired.connection.HasQueued());
    EXPECT_EQ(paired.connection.Flush(), UT_NetworkConnection::AllSent);
    EXPECT_TRUE(written->isSet());
    // Queued blocks go out as they are, without a header between them.
    EXPECT_EQ(hex(paired.readOther()), "01 02 03");
    paired.connection.Close(true);
    EXPECT_EQ(paired.connection.Socket(), -1);
    // A version-1 header for domain 2 with length 4 and kind 4, then four zero bytes. The checksum
    // is 1 + 2 + 4 + 0x00070001 + 4, which leaves 19 modulo 255, or 13 in hex.
    EXPECT_EQ(hex(paired.readOther()), "57 51 58 4A 01 00 00 00 02 00 04 00 07 00 01 04 13 00 00 00 00");
    EXPECT_EQ(paired.connection.HandleEvents(POLLIN), UT_NetworkConnection::NothingToDo);
}

TEST(NetworkConnection, AFullSocketKeepsTheRestForLater) {
    Paired paired;
    // A small send buffer against a block of 4 MiB makes sure that the first Flush cannot send
    // everything.
    int small = 4096;
    ::setsockopt(paired.connection.Socket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::vector<uint8_t> block(4 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i);
    auto data = std::make_unique<UT_NetworkStreamData>(block);
    auto written = std::make_shared<Halvane::Event>();
    data->written = written;
    paired.connection.Enqueue(std::move(data));
    EXPECT_EQ(paired.connection.Flush(), UT_NetworkConnection::HeldBack);
    // The event stands for the whole block, so a partial send must not set it.
    EXPECT_FALSE(written->isSet());
    std::string received;
    // Reading makes room and Flush continues where it stopped. The limit on rounds lets a stalled
    // connection fail the test instead of hanging it.
    for (int round = 0; round < 100000 && received.size() < block.size(); ++round) {
        received += paired.readOther();
        paired.connection.Flush();
    }
    EXPECT_TRUE(written->isSet());
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of data.
    EXPECT_TRUE(received == std::string(block.begin(), block.end()));
}

// Callers fill the queue while the network thread sends it: each caller's blocks go out whole
// and in the order it queued them.
TEST(NetworkConnection, BlocksQueuedOnTwoThreadsGoOutInEachThreadsOrder) {
    constexpr int kPerProducer = 20000;
    Paired paired;
    std::atomic<int> producing{2};
    auto produce = [&](uint8_t producer) {
        for (int i = 0; i < kPerProducer; ++i) {
            // Each block is the producer's number and a 24-bit sequence, high byte first; 19999 is
            // 00 4E 1F and fits easily.
            const auto sequence = static_cast<uint32_t>(i);
            paired.connection.Enqueue(std::make_unique<UT_NetworkStreamData>(
                std::vector<uint8_t>{producer, static_cast<uint8_t>(sequence >> 16),
                                     static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)}));
        }
        // Counted down only after the last Enqueue, so zero means that no more blocks will come.
        --producing;
    };
    std::string received;
    std::thread network([&] {
        // The order of the two tests matters. If the queue were checked first, a producer could
        // add its last block and finish between the checks, and that block would never be sent.
        while (producing.load() > 0 || paired.connection.HasQueued()) {
            paired.connection.Flush();
            received += paired.readOther();
        }
        received += paired.readOther();
    });
    std::thread first(produce, uint8_t(0));
    std::thread second(produce, uint8_t(1));
    first.join();
    second.join();
    network.join();
    // Also guards the loop below: with 160000 bytes, a multiple of 4, at + 3 stays inside the
    // string.
    ASSERT_EQ(received.size(), size_t(2 * 4 * kPerProducer));
    uint32_t next[2] = {0, 0};
    for (size_t at = 0; at < received.size(); at += 4) {
        // Goes through unsigned char because a plain char may be signed, and a byte from 0x80 up
        // would then spread ones into the higher bits.
        const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(received[at + i])); };
        const uint32_t producer = byte(0);
        // Must hold before the value is used as an index into next.
        ASSERT_LT(producer, 2u) << "at " << at;
        ASSERT_EQ((byte(1) << 16) | (byte(2) << 8) | byte(3), next[producer]) << "producer " << producer;
        ++next[producer];
    }
}

TEST(NetworkSocketBinder, ReportsAFailedBindAndClosesTheSocket) {
    PlatformTesting::CapturingDebugOutput debug;
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free one; getsockname below finds out which.
    ASSERT_TRUE(UT_NetworkSocketBinder(taken, "first", 0, htonl(INADDR_LOOPBACK)));
    ASSERT_EQ(::listen(taken, 1), 0);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&bound), &length);
    const int second = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is passed in host order and the address in network order. Address and port are
    // those of the listening socket, so bind fails with 98, "address already in use" on Linux.
    EXPECT_FALSE(UT_NetworkSocketBinder(second, "UT_NetworkManager::EstablishConnection", ntohs(bound.sin_port),
                                        htonl(INADDR_LOOPBACK)));
    // The list has this one entry, so the successful bind before it reported nothing.
    EXPECT_EQ(debug.texts(), (std::vector<std::string>{"UT_NetworkSocketBinder: bind() failed with error 98, "
                                                       "context:UT_NetworkManager::EstablishConnection\r\n"}));
    EXPECT_EQ(::close(second), -1);  // closed already
    EXPECT_FALSE(UT_NetworkSocketBinder(-1, "x", 0, 0));
    EXPECT_FALSE(UT_NetworkSocketBinder(taken, nullptr, 0, 0));
    ::close(taken);
}
