#include "automation/client/AU_Output.h"

#include "TessalyTestSupport.h"
#include "Testing/CapturingDebugOutput.h"
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using PlyraTest::FakeMediaServer;
using TessalyTest::bytes;
using TessalyTest::eventually;
using TessalyTest::hex;

namespace {

class TcpLink : public testing::Test {
protected:
    void SetUp() override {
        output = TessalyTest::outputFor(server);
        ASSERT_TRUE(output->InitializeTcp("127.0.0.1", 0, false));
        ASSERT_TRUE(server.waitForTcpConnections(1));
    }
    void TearDown() override { output->UnInitialize(); }

    /// An awaited command of the code alone, its answer checked as every command checks it.
    bool awaitCode(int16_t code) {
        if (!output->SendCode(code, true))
            return false;
        AU_PacketReader reader = output->AnswerReader();
        return output->CheckAnswer(code, reader);
    }

    FakeMediaServer server;
    std::unique_ptr<AU_Output> output;
};

// The client's end of the link to `port`: the stream socket of this process whose peer is it.
int clientSocketTo(int port) {
    for (int fd = 0; fd < 4096; ++fd) {
        int type = 0;
        socklen_t size = sizeof type;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
            continue;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == port)
            return fd;
    }
    return -1;
}

}  // namespace

TEST_F(TcpLink, ConnectsWithoutDelayAndSendsTheCommandInOnePacket) {
    EXPECT_TRUE(output->IsConnected());
    EXPECT_EQ(output->LastError(), 0);
    EXPECT_EQ(output->ConnectionId(), 1u);
    const int socket = clientSocketTo(server.tcpPort());
    ASSERT_GE(socket, 0);
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(::getsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);
    EXPECT_TRUE(output->SendCode(9, false));
    ASSERT_TRUE(server.waitForPackets(1));
    EXPECT_EQ(hex(server.tcpBytes()), "57 51 58 4A 01 00 00 00 00 00 02 00 00 00 01 00 04 00 09");
}

TEST_F(TcpLink, AnAwaitedCommandTakesWhatTheServerAnswers) {
    struct Case {
        const char* name;
        FakeMediaServer::Reply reply;
        bool result;
        int32_t error;
    };
    FakeMediaServer::Reply junk = FakeMediaServer::echo(9);
    junk.junkBefore = "junk WQX";
    FakeMediaServer::Reply split = FakeMediaServer::echo(9);
    split.splitAt = 8;
    FakeMediaServer::Reply badChecksum = FakeMediaServer::echo(9);
    badChecksum.badChecksum = true;
    FakeMediaServer::Reply wildcard = FakeMediaServer::echo(9);
    wildcard.domain = AU_NetworkParser::kWildcardDomain;
    FakeMediaServer::Reply otherDomain = FakeMediaServer::echo(9);
    otherDomain.domain = 5;
    FakeMediaServer::Reply errorWithoutNumber;
    errorWithoutNumber.body = bytes("FF FF");
    const Case cases[] = {
        {"the code echoed", FakeMediaServer::echo(9), true, 0},
        {"-1 and 42", FakeMediaServer::error(42), false, 42},
        {"-1 without a number", errorWithoutNumber, false, 0},
        {"code 0", FakeMediaServer::code(0), false, 7},
        {"silence", FakeMediaServer::silence(), false, 1},
        {"behind junk", junk, true, 0},
        {"in two pieces", split, true, 0},
        {"a wrong checksum", badChecksum, false, 1},
        {"the wildcard domain", wildcard, true, 0},
        {"domain 5 on a link of domain 0", otherDomain, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply(9, c.reply);
        EXPECT_EQ(awaitCode(9), c.result);
        EXPECT_EQ(output->LastError(), c.error);
    }
}

// A server that floods megabytes of junk, beginnings of the magic among them, before its answer:
// the junk is skipped as it comes and the answer still found. (A whole magic with a bad header
// behind it costs the rest of its read, the answer too, by design.)
TEST_F(TcpLink, AFloodOfJunkBeforeTheAnswerIsSkipped) {
    std::string flood;
    while (flood.size() < (8u << 20))
        flood += "junk WQX W WQ WQXK ";
    FakeMediaServer::Reply flooded = FakeMediaServer::echo(9, bytes("00 00 00 2A"));
    flooded.junkBefore = flood;
    server.setReply(9, flooded);
    // The wait takes in the flood: generous, for a loaded machine under the sanitizers.
    AU_Output::Waits waits = output->GetWaits();
    waits.answer = std::chrono::seconds(60);
    output->SetWaits(waits);
    ASSERT_TRUE(awaitCode(9));
    AU_PacketReader reader = output->AnswerReader();
    reader.readInt16();
    EXPECT_EQ(reader.readInt32(), 42);
}

TEST_F(TcpLink, AnAnswerDecodesBehindItsCode) {
    server.setReply(30, FakeMediaServer::echo(30, bytes("00 00 00 05 00 02 68 69")));
    ASSERT_TRUE(awaitCode(30));
    AU_PacketReader reader = output->AnswerReader();
    EXPECT_EQ(reader.readInt16(), 30);
    EXPECT_EQ(reader.readInt32(), 5);
    EXPECT_EQ(reader.readString(), "hi");
    // A failed command keeps the answer before it.
    server.setReply(31, FakeMediaServer::silence());
    EXPECT_FALSE(output->SendCode(31, true));
    EXPECT_EQ(hex(output->Answer(), output->AnswerLength()), "00 1E 00 00 00 05 00 02 68 69");
    EXPECT_TRUE(output->RequestWithId(7, 32));
    EXPECT_EQ(hex(server.packets().back().body), "00 20 00 00 00 07");
}

// Answers carry no request number: a late answer must not pass for the answer to the next
// command, and another command's code does not end the wait while time remains.
TEST_F(TcpLink, ALateAnswerIsNotTheNextCommands) {
    PlatformTesting::CapturingDebugOutput debug;
    FakeMediaServer::Reply late = FakeMediaServer::echo(9, bytes("00 00 00 01"));
    late.delay = output->GetWaits().answer + std::chrono::milliseconds(100);
    server.setNextReply(9, late);
    EXPECT_FALSE(awaitCode(9));
    EXPECT_EQ(output->LastError(), 1);
    ASSERT_TRUE(server.waitForAnswersSent(1));
    ASSERT_TRUE(
        debug.waitFor("UT_NetworkManager::NetworkThreadSetAnswerPacket: deleted an answer that came too late\r\n"));
    server.setReply(10, FakeMediaServer::echo(10, bytes("00 00 00 02")));
    ASSERT_TRUE(awaitCode(10));
    AU_PacketReader reader = output->AnswerReader();
    reader.readInt16();
    EXPECT_EQ(reader.readInt32(), 2);
    // The same code, answered again late, behind the next command of that code.
    server.setNextReply(9, late);
    EXPECT_FALSE(awaitCode(9));
    server.setNextReply(9, FakeMediaServer::echo(9, bytes("00 00 00 03")));
    ASSERT_TRUE(server.waitForAnswersSent(3));
    ASSERT_TRUE(
        debug.waitFor("UT_NetworkManager::NetworkThreadSetAnswerPacket: deleted an answer that came too late\r\n", 2));
    ASSERT_TRUE(awaitCode(9));
    AU_PacketReader again = output->AnswerReader();
    again.readInt16();
    EXPECT_EQ(again.readInt32(), 3);
}

TEST_F(TcpLink, AnotherCodeIsDroppedWhileTheOwnAnswerMayStillCome) {
    PlatformTesting::CapturingDebugOutput debug;
    // The server answers 11 with the code 12 first, then with 11.
    FakeMediaServer::Reply both = FakeMediaServer::echo(11, bytes("00 00 00 04"));
    both.junkBefore = FakeMediaServer::packet(bytes("00 0C"), 0, 1, 0);
    server.setReply(11, both);
    ASSERT_TRUE(awaitCode(11));
    AU_PacketReader reader = output->AnswerReader();
    reader.readInt16();
    EXPECT_EQ(reader.readInt32(), 4);
    EXPECT_EQ(
        debug.count("UT_NetworkManager::NetworkThreadSetAnswerPacket: answer 12 is no answer to 11. Waiting on.\r\n"),
        1);
}

TEST_F(TcpLink, ACommandWithoutAnswerReturnsWhileThePeerDoesNotRead) {
    server.setReading(false);
    AU_PacketWriter writer;
    writer.writeInt16(328);
    const std::string large(50u << 20, 'p');
    writer.writeBlob(large.data(), static_cast<int32_t>(large.size()));
    EXPECT_TRUE(output->SendPacket(writer, false));
    EXPECT_EQ(output->LastError(), 0);
    server.setReading(true);
    ASSERT_TRUE(server.waitForPackets(1, std::chrono::seconds(60)));
    EXPECT_EQ(server.packets()[0].body.size(), 2u + 4u + large.size());
}

TEST_F(TcpLink, ABodyLargerThanTheSocketTakesArrivesWholeAndOnce) {
    constexpr size_t kBody = 16588847;
    AU_PacketWriter writer;
    writer.writeInt16(343);
    std::string blob(kBody - 6, '\0');
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<char>(i * 7);
    writer.writeBlob(blob.data(), static_cast<int32_t>(blob.size()));
    ASSERT_EQ(static_cast<size_t>(writer.size()), kBody);
    server.setReply(343, FakeMediaServer::echo(343));
    // The wait takes in the transfer: generous, for a loaded machine under the sanitizers.
    AU_Output::Waits waits = output->GetWaits();
    waits.answer = std::chrono::seconds(60);
    output->SetWaits(waits);
    ASSERT_TRUE(output->SendPacket(writer, true));
    ASSERT_TRUE(server.waitForPackets(1));
    const auto packets = server.packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].version, 2);
    EXPECT_EQ(packets[0].body.size(), kBody);
    EXPECT_TRUE(packets[0].body.substr(6) == blob);
    EXPECT_EQ(server.tcpBytes().size(), 19 + kBody);
}

TEST_F(TcpLink, APeerThatClosesTakesTheLinkDown) {
    server.closeTcp();
    ASSERT_TRUE(eventually([&] { return !output->IsConnected(); }));
    EXPECT_EQ(output->LastError(), 1);
    EXPECT_FALSE(output->SendCode(9, false));
    EXPECT_EQ(output->LastError(), 1);
    EXPECT_EQ(output->ConnectionCount(), 0u);
    EXPECT_EQ(output->LocalNumbersInUse(), 0u);
}

// The protocol's own waits are the defaults of a link; the tests above shorten them, and what
// a silent server does at the end of the answer wait is theirs to show.
TEST(TcpLinkDefaults, ALinkWaitsAsLongAsTheProtocolSays) {
    FakeMediaServer server;
    auto output = TessalyTest::outputFor(server);
    output->SetWaits(AU_Output::Waits());
    EXPECT_EQ(output->GetWaits().answer, std::chrono::milliseconds(2000));
    EXPECT_EQ(output->GetWaits().flush, std::chrono::milliseconds(1000));
    EXPECT_EQ(output->GetWaits().connect, std::chrono::milliseconds(1000));
    EXPECT_EQ(output->GetWaits().handshake, std::chrono::milliseconds(2000));
    EXPECT_EQ(output->GetWaits().backgroundRetry, std::chrono::milliseconds(1000));
}
