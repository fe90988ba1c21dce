#include "automation/client/AU_Output.h"
#include "automation/framing/AU_NetworkParser.h"
#include "automation/network/UT_NetworkHardwareAnalyzer.h"
#include "automation/packet/AU_PacketWriter.h"
#include "FakeMediaServer.h"
#include "TcpPeer.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

using PlyraTest::FakeMediaServer;

namespace {

constexpr int kRoundTrips = 1000;
constexpr size_t kLargeBody = 16588847;

UT_NetworkHardwareAnalyzer& anyAddress() {
    static UT_NetworkHardwareAnalyzer analyzer(
        "", [] { return std::vector<Halvane::NetworkAdapters::Adapter>(); }, [] { return uint32_t(0); });
    return analyzer;
}

std::unique_ptr<AU_Output> outputTo(int tcpPort) {
    TessalyPorts ports;
    ports.tcp = static_cast<uint16_t>(tcpPort);
    auto output = std::make_unique<AU_Output>(ports, &anyAddress());
    AU_Output::Waits waits;
    waits.flush = std::chrono::seconds(30);
    waits.answer = std::chrono::seconds(30);
    output->SetWaits(waits);
    return output;
}

// A plain, blocking TCP socket to 127.0.0.1:`port`, without delay as the library's.
int plainSocket(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

bool sendWhole(int socket, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

bool receiveWhole(int socket, size_t size, std::string& into) {
    into.resize(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t count = ::recv(socket, into.data() + got, size - got, 0);
        if (count <= 0)
            return false;
        got += static_cast<size_t>(count);
    }
    return true;
}

// 1,000 awaited commands (code and int32, answered by the code and an int32) through the output
// object: writer, header, network thread, framing, the hand-over and the answer's check.
void BM_AwaitedRoundTrips(benchmark::State& state) {
    FakeMediaServer server;
    server.setRecording(false);
    server.setReply(79, FakeMediaServer::echo(79, std::string("\x00\x00\x00\x2A", 4)));
    auto output = outputTo(server.tcpPort());
    if (!output->InitializeTcp("127.0.0.1", 0, false)) {
        state.SkipWithError("no link to the fake media server");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips; ++i) {
            if (!output->RequestWithId(i, 79)) {
                state.SkipWithError("a round trip failed");
                return;
            }
            AU_PacketReader reader = output->AnswerReader();
            if (!output->CheckAnswer(79, reader) || reader.readInt32() != 42) {
                state.SkipWithError("a wrong answer");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
    output->UnInitialize();
}
BENCHMARK(BM_AwaitedRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same exchange on a plain socket: the packet written and the answer read by hand.
void BM_AwaitedRoundTripsOnABareSocket(benchmark::State& state) {
    FakeMediaServer server;
    server.setRecording(false);
    server.setReply(79, FakeMediaServer::echo(79, std::string("\x00\x00\x00\x2A", 4)));
    const int socket = plainSocket(server.tcpPort());
    if (socket < 0) {
        state.SkipWithError("no link to the fake media server");
        return;
    }
    const std::string request = FakeMediaServer::packet(std::string("\x00\x4F\x00\x00\x00\x01", 6), 0, 1, 0);
    const size_t answerSize = 17 + 6;
    std::string answer;
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips; ++i) {
            if (!sendWhole(socket, request) || !receiveWhole(socket, answerSize, answer)) {
                state.SkipWithError("a round trip failed");
                ::close(socket);
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
    ::close(socket);
}
BENCHMARK(BM_AwaitedRoundTripsOnABareSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

// A command of 16,588,847 bytes (a 1080p two-float warp canvas) without answer: the writer's
// blob, the header, the join and the network thread's writes, until the last byte is written.
void BM_LargeCommandThroughTheOutput(benchmark::State& state) {
    PlyraTest::TcpPeer sink;
    sink.setRecording(false);
    auto output = outputTo(sink.port());
    if (!output->InitializeTcp("127.0.0.1", 0, false)) {
        state.SkipWithError("no link to the sink");
        return;
    }
    const std::string canvas(kLargeBody - 10, 'c');
    for (auto _ : state) {
        AU_PacketWriter writer;
        writer.writeInt16(328);
        writer.writeInt32(500);
        writer.writeBlob(canvas.data(), static_cast<int32_t>(canvas.size()));
        if (!output->SendPacket(writer, false)) {
            state.SkipWithError("the send failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLargeBody));
    output->UnInitialize();
}
BENCHMARK(BM_LargeCommandThroughTheOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes, already framed, through one blocking send.
void BM_LargeCommandThroughABareSend(benchmark::State& state) {
    PlyraTest::TcpPeer sink;
    sink.setRecording(false);
    const int socket = plainSocket(sink.port());
    if (socket < 0) {
        state.SkipWithError("no link to the sink");
        return;
    }
    const std::string packet = FakeMediaServer::packet(std::string(kLargeBody, 'c'), 0, 1, 0);
    for (auto _ : state) {
        if (!sendWhole(socket, packet)) {
            state.SkipWithError("the send failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLargeBody));
    ::close(socket);
}
BENCHMARK(BM_LargeCommandThroughABareSend)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writer's own cost: 10,000 bodies of a typical setter (code, two ids, a name, a double,
// two flags).
void BM_WriteTenThousandBodies(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            AU_PacketWriter writer;
            writer.writeInt16(84);
            writer.writeInt32(1);
            writer.writeInt32(i);
            writer.writeString("Opacity");
            writer.writeDouble(i * 0.001);
            writer.writeBool(0);
            writer.writeBool(0);
            AU_PacketBody body = writer.detach();
            benchmark::DoNotOptimize(body.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_WriteTenThousandBodies)->Unit(benchmark::kMillisecond);

// The framing's own cost: 10,000 answers cut out of reads of 64 KiB.
void BM_CutTenThousandAnswers(benchmark::State& state) {
    std::string stream;
    for (int i = 0; i < 10000; ++i)
        stream += FakeMediaServer::packet(std::string("\x00\x4F\x00\x00\x00\x2A", 6), 0, 1, 0);
    for (auto _ : state) {
        AU_NetworkParser parser;
        int packets = 0;
        for (size_t at = 0; at < stream.size(); at += 65536) {
            const size_t count = std::min<size_t>(65536, stream.size() - at);
            parser.setChunk(reinterpret_cast<const uint8_t*>(stream.data() + at), count);
            while (parser.NextPacket())
                ++packets;
        }
        if (packets != 10000)
            state.SkipWithError("packets lost");
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CutTenThousandAnswers)->Unit(benchmark::kMillisecond);

}  // namespace
