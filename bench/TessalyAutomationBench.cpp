/*
 * Measures the automation client's network path and its texture, compression and PNG codecs,
 * setting several rows beside the same job done on a plain socket or by the underlying library
 * alone. The network rows connect to a server or sink inside this process, exchange or send
 * packets in the timed loop, and turn a failed link or exchange into an error row. The codec rows
 * build a deterministic synthetic picture or byte stream first, so that only the codec call is
 * timed. A row and its reference take the same input and count work in the same unit, which is
 * what makes their figures comparable. State that outlives a row is confined to function-local
 * statics, the environment variable with the server's port, and the process-wide output behind the
 * exports.
 */
#include "automation/client/AU_Output.h"
#include "automation/codecs/CO_ThreadPool.h"
#include "automation/codecs/DdsTexture.h"
#include "automation/codecs/PngReader.h"
#include "automation/codecs/SnappedData.h"
#include "automation/codecs/YCoCgDxt5.h"
#include "automation/exports/AutomationExports.h"
#include "automation/exports/CommandExports2.h"
#include "automation/framing/AU_NetworkParser.h"
#include "automation/network/UT_NetworkHardwareAnalyzer.h"
#include "automation/packet/AU_PacketWriter.h"
#include "FakeMediaServer.h"
#include "TcpPeer.h"
#include "BareSocket.h"
#include "ShareNothingCeiling.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <snappy.h>
#include <squish.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using PlyraTest::FakeMediaServer;

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

// Exchanges in one iteration of a round-trip row. The item counts multiply by it, so the rate
// shown is round trips per second, not iterations per second.
constexpr int kRoundTrips = 1000;
// Body bytes of one large command, without the frame around it. Both large-command rows use it for
// their payload and their byte count, so it has to stay common to them.
constexpr size_t kLargeBody = 16588847;

// The analyzer that each output made here is given. It reports no adapters and the address 0, so
// the rows do not depend on the network cards of the machine. It is static because the outputs
// receive its raw address and it must outlive them.
UT_NetworkHardwareAnalyzer& anyAddress() {
    static UT_NetworkHardwareAnalyzer analyzer(
        "", [] { return std::vector<Halvane::NetworkAdapters::Adapter>(); }, [] { return uint32_t(0); });
    return analyzer;
}

// Builds an output aimed at a port of this process, not yet connected: the caller still has to
// call InitializeTcp and check its result. Port and waits are set beforehand, so they are in place
// when the link opens.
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

// Reads exactly `size` bytes, since one recv on a TCP stream may return only part of an answer.
// For 23 bytes arriving as 10 and 13, the second call writes at offset 10 and asks for 13. A
// closed connection (0) or an error (negative) gives false, leaving `into` at full size but only
// partly filled. Passing the same string again reuses its storage.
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
    // Declared before the output, so on each return path the output is destroyed first, while its
    // server still exists.
    FakeMediaServer server;
    server.setRecording(false);
    // The explicit length 4 is needed because the bytes begin with zeros, at which a plain C
    // string would end. Read with the high byte first they are 0x2A, the 42 that the loop expects.
    server.setReply(79, FakeMediaServer::echo(79, std::string("\x00\x00\x00\x2A", 4)));
    auto output = outputTo(server.tcpPort());
    if (!output->InitializeTcp("127.0.0.1", 0, false)) {
        state.SkipWithError("no link to the fake media server");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips; ++i) {
            if (!output->RequestWithId(i, 79)) {
                // SkipWithError only marks the row as failed; it does not leave a range-based
                // loop, hence the return after it.
                state.SkipWithError("a round trip failed");
                return;
            }
            AU_PacketReader reader = output->AnswerReader();
            // The order matters: the answer's code is checked first, and the int32 is read only if
            // that check passed.
            if (!output->CheckAnswer(79, reader) || reader.readInt32() != 42) {
                state.SkipWithError("a wrong answer");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
    output->UnInitialize();
}
// Wall time is the measure because much of a round trip passes on other threads or in waiting,
// which the CPU time of the benchmark thread would leave out.
BENCHMARK(BM_AwaitedRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 awaited AutoGetParam queries through the export and the process-wide output, answered
// by the code and a double: the checks, the field list, the exchange and the answer's double.
void BM_AwaitedGetParamExports(benchmark::State& state) {
    // Made once and kept until the process ends. Google Benchmark may call this function several
    // times to settle on an iteration count, and the port published in the environment must go on
    // naming a live server across those calls.
    static FakeMediaServer* server = [] {
        auto* made = new FakeMediaServer();
        ::setenv("HALVANE_TESSALY_TCP_PORT", std::to_string(made->tcpPort()).c_str(), 1);
        return made;
    }();
    server->setRecording(false);
    // Eight bytes with the low byte first, unlike the int32 above: they form 0x4004000000000000,
    // which is the double 2.5. That value is exact in binary, so the loop can compare with != and
    // no tolerance.
    server->setReply(79, FakeMediaServer::echo(79, std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8)));
    AutoSetPreferredAdapterName("");
    if (!AutoInitializeTCP("127.0.0.1", 0, false)) {
        state.SkipWithError("no link to the fake media server");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips; ++i) {
            if (AutoGetParam(1, i, "Opacity") != 2.5) {
                state.SkipWithError("a round trip failed");
                // The output behind the exports belongs to the process, so no destructor closes it
                // on this return. Without this call the next use would start from a link still
                // open.
                AutoUnInitialize();
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
    AutoUnInitialize();
}
BENCHMARK(BM_AwaitedGetParamExports)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same exchange on a plain socket: the packet written and the answer read by hand.
void BM_AwaitedRoundTripsOnABareSocket(benchmark::State& state) {
    FakeMediaServer server;
    server.setRecording(false);
    server.setReply(79, FakeMediaServer::echo(79, std::string("\x00\x00\x00\x2A", 4)));
    const int socket = PlyraBench::plainSocket(server.tcpPort());
    if (socket < 0) {
        state.SkipWithError("no link to the fake media server");
        return;
    }
    // The body is the code 79 (0x4F) as two bytes and the int32 1 as four, high byte first. It is
    // framed once, before the loop, so the reference pays for no packet building.
    const std::string request = FakeMediaServer::packet(std::string("\x00\x4F\x00\x00\x00\x01", 6), 0, 1, 0);
    // The answer's body is six bytes, two of code and four of int32, and the frame adds 17, making
    // 23. The count must be exact: a larger one would block in recv, a smaller one would leave
    // bytes that shift the next answer.
    const size_t answerSize = 17 + 6;
    std::string answer;
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips; ++i) {
            if (!PlyraBench::sendWhole(socket, request) || !receiveWhole(socket, answerSize, answer)) {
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
    // Ten bytes less than the whole body: two for the code, four for the id and four for the
    // blob's length, so that the command comes to kLargeBody.
    const std::string canvas(kLargeBody - 10, 'c');
    for (auto _ : state) {
        // A new writer for each iteration, so copying the canvas into the packet is part of the
        // time measured.
        AU_PacketWriter writer;
        writer.writeInt16(328);
        writer.writeInt32(500);
        writer.writeBlob(canvas.data(), static_cast<int32_t>(canvas.size()));
        if (!output->SendPacket(writer, false)) {
            state.SkipWithError("the send failed");
            return;
        }
    }
    // Counts the body alone, without the frame, as the bare send does, so the two throughputs can
    // be read side by side.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLargeBody));
    output->UnInitialize();
}
BENCHMARK(BM_LargeCommandThroughTheOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes, already framed, through one blocking send.
void BM_LargeCommandThroughABareSend(benchmark::State& state) {
    PlyraTest::TcpPeer sink;
    sink.setRecording(false);
    const int socket = PlyraBench::plainSocket(sink.port());
    if (socket < 0) {
        state.SkipWithError("no link to the sink");
        return;
    }
    // Framed before the loop, so this row times the socket's work and no copying into a packet.
    const std::string packet = FakeMediaServer::packet(std::string(kLargeBody, 'c'), 0, 1, 0);
    for (auto _ : state) {
        if (!PlyraBench::sendWhole(socket, packet)) {
            state.SkipWithError("the send failed");
            // Leaves by break, not return, so that the socket is still closed below.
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
            // Built and detached anew for each body, so the cost of its storage is included in the
            // figure.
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
        // With frames of 23 bytes, 65536 is no whole multiple (2849 frames and 9 bytes over), so
        // frames straddle the chunks and the parser has to carry a partial one from one chunk to
        // the next. Each chunk is drained before the next is set. The last chunk is shorter, which
        // the min takes care of.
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

// The texture codecs. A picture of smooth gradients with a little texture, as video frames are.
namespace {

// Returns a tightly packed picture, four bytes a pixel and width * 4 a row. The first two channels
// are ramps from 0 to at most 254 (x = 960 of 1920 gives 127), the third is a fine pattern between
// 96 and 127, and the last is a constant 255. The same size gives the same bytes, so rows can be
// compared.
std::vector<uint8_t> framePicture(int width, int height) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p.data() + (static_cast<size_t>(y) * width + x) * 4;
            px[0] = static_cast<uint8_t>(x * 255 / width);
            px[1] = static_cast<uint8_t>(y * 255 / height);
            px[2] = static_cast<uint8_t>(((x ^ y) & 0x1F) + 96);
            px[3] = 255;
        }
    return p;
}

// Arg(1): a pool whose first worker never starts, so the calling thread compresses everything.
const CO_Thread::ThreadStarter& starterFor(long long threads) {
    // Throws what std::thread itself throws when the system has no thread to give. The return type
    // is spelled out because a body that only throws would otherwise be deduced as void. Both
    // starters are static since a reference to one of them is returned.
    static const CO_Thread::ThreadStarter none = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    static const CO_Thread::ThreadStarter pool;
    return threads == 1 ? none : pool;
}

// The pool's workers (CO_ThreadPool starts ten); on fewer CPUs than that they can be no more
// than the CPUs.
constexpr int kPoolWorkers = 10;

// Args: width, height, DXT5, threads (1 or 0 for the pool). With the pool the row reports its
// efficiency beside the share-nothing ceiling, over its workers or the usable CPUs if fewer,
// the calling thread alone compressing everything standing for one thread.
void BM_DdsCompress(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool dxt5 = state.range(2) != 0;
    const auto picture = framePicture(width, height);
    // Copies, because GetCompressedDataSize takes pointers to the sizes, while the compression
    // below must go on using the picture's own.
    int w = width, h = height;
    std::vector<uint8_t> texture(static_cast<size_t>(DdsTexture::GetCompressedDataSize(&w, &h, dxt5)));
    // One full compression, shared by the timed loop and the scaling runs so that both measure the
    // same work; 1 keeps it on the calling thread and any other value uses the pool.
    const auto compress = [&](long long threads) {
        const int result = DdsTexture::Compress(picture.data(), width * 4, static_cast<int>(picture.size()), width,
                                                height, true, texture.data(), static_cast<int>(texture.size()), width,
                                                height, dxt5, false, DdsTexture::Blocks::Squish, starterFor(threads));
        benchmark::DoNotOptimize(result);
    };
    for (auto _ : state)
        compress(state.range(3));
    // The divisor of the efficiency: 4 usable CPUs give 4, and 64 give 10. A result of 1 makes
    // reportScaling return at once, so such a row has no efficiency counters.
    const int workers = state.range(3) == 1 ? 1 : std::min(kPoolWorkers, PlyraBench::usableCpus());
    // reportScaling asks for either 1 thread or `workers`. Any count but 1 is mapped to 0, the
    // pool, because the pool's size cannot be chosen here.
    PlyraBench::reportScaling(state, workers,
                              [&](int count) { return PlyraBench::secondsOf([&] { compress(count == 1 ? 1 : 0); }); });
}
BENCHMARK(BM_DdsCompress)
    ->ArgsProduct({{1920}, {1080}, {0, 1}, {1, 0}})
    ->Args({4096, 2160, 0, 1})
    ->Args({4096, 2160, 0, 0})
    ->Args({4096, 2160, 1, 1})
    ->Args({4096, 2160, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The reference: the block library's own image compression of the same pixels (red first).
void BM_SquishCompressImage(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int flags = state.range(2) != 0 ? squish::kDxt5 : squish::kDxt1;
    auto picture = framePicture(width, height);
    // Swaps the first and third byte of each pixel, since squish expects red first. It is done
    // before the loop and so is not timed.
    for (size_t i = 0; i < picture.size(); i += 4)
        std::swap(picture[i], picture[i + 2]);
    // Squish stores 8 bytes per 4 x 4 block for DXT1 and 16 for DXT5. A 1920 x 1080 picture has
    // 480 * 270 blocks, so 1,036,800 or 2,073,600 bytes.
    std::vector<uint8_t> blocks(static_cast<size_t>(squish::GetStorageRequirements(width, height, flags)));
    for (auto _ : state) {
        squish::CompressImage(picture.data(), width, height, blocks.data(), flags);
        benchmark::DoNotOptimize(blocks.data());
    }
}
BENCHMARK(BM_SquishCompressImage)
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->Args({4096, 2160, 0})
    ->Args({4096, 2160, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Times the compression of single blocks, cycling through varied input so that the figure does not
// rest on one block. Items are blocks.
void BM_YCoCgBlocks(benchmark::State& state) {
    const auto picture = framePicture(256, 256);  // 4096 blocks' worth of pixels
    std::vector<uint8_t> out(16);
    size_t block = 0;
    for (auto _ : state) {
        uint8_t* cursor = nullptr;
        // A block's input is 64 consecutive bytes, sixteen pixels of one row and not a 4 x 4 tile.
        // The modulo keeps the read inside the picture: the last offset is 4095 * 64 = 262,080,
        // and 64 bytes more is exactly its size.
        CompressYCoCgDxt5Block(cursor, picture.data() + (block++ % 4096) * 64, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_YCoCgBlocks);

// Times decompression of a 4096 x 2160 texture, DXT1 for argument 0 and DXT5 for 1. The texture is
// compressed once before the loop with the same block choice that reads it back.
void BM_DdsUncompress(benchmark::State& state) {
    const int width = 4096, height = 2160;
    const bool dxt5 = state.range(0) != 0;
    const auto picture = framePicture(width, height);
    int w = width, h = height;
    std::vector<uint8_t> texture(static_cast<size_t>(DdsTexture::GetCompressedDataSize(&w, &h, dxt5)));
    DdsTexture::Compress(picture.data(), width * 4, static_cast<int>(picture.size()), width, height, true,
                         texture.data(), static_cast<int>(texture.size()), width, height, dxt5, false,
                         DdsTexture::Blocks::Squish);
    std::vector<uint8_t> out(picture.size());
    for (auto _ : state) {
        const int result = DdsTexture::Uncompress(texture.data(), static_cast<int>(texture.size()), out.data(),
                                                  static_cast<int>(out.size()), true, DdsTexture::Blocks::Squish);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DdsUncompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Makes 64 MiB that compress in part: of every five runs of 256 bytes the first is noise, and the
// other four are a ramp in which each value stands three times. The seed is fixed, so the rows
// that use it get identical bytes.
std::vector<uint8_t> snapInput() {
    std::vector<uint8_t> data(64u << 20);
    uint32_t state = 1;
    for (size_t i = 0; i < data.size(); ++i) {
        // A linear congruential step that wraps modulo 2^32, well defined because the type is
        // unsigned. The top byte is taken below because the low bits of such a generator repeat
        // after short periods. The first byte comes out as 65.
        state = state * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>((i / 256) % 5 == 0 ? state >> 24 : (i / 3) & 0x7F);
    }
    return data;
}

void BM_Snap64MB(benchmark::State& state) {
    const auto data = snapInput();
    // The buffer is sized by the codec before packing. The casts to int hold, as 67,108,864 is far
    // below the int limit.
    std::vector<uint8_t> out(static_cast<size_t>(SnappedData::GetSnappedDataSize(static_cast<int>(data.size()))));
    int32_t written = 0;
    for (auto _ : state)
        SnappedData::Snap(data.data(), static_cast<int>(data.size()), 1, 0, 0, out.data(), static_cast<int>(out.size()),
                          &written);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Snap64MB)->Unit(benchmark::kMillisecond);

void BM_BareRawCompress64MB(benchmark::State& state) {
    const auto data = snapInput();
    // RawCompress does not check its output's size, so the buffer must have the worst-case length
    // that snappy states for this input.
    std::vector<char> out(snappy::MaxCompressedLength(data.size()));
    size_t written = 0;
    for (auto _ : state)
        snappy::RawCompress(reinterpret_cast<const char*>(data.data()), data.size(), out.data(), &written);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_BareRawCompress64MB)->Unit(benchmark::kMillisecond);

void BM_Unsnap64MB(benchmark::State& state) {
    const auto data = snapInput();
    std::vector<uint8_t> packed(static_cast<size_t>(SnappedData::GetSnappedDataSize(static_cast<int>(data.size()))));
    int32_t written = 0;
    // Packs once outside the timing. `written` receives the packed length, and that length, not
    // the size of the larger buffer, is what Unsnap is given.
    SnappedData::Snap(data.data(), static_cast<int>(data.size()), 1, 0, 0, packed.data(),
                      static_cast<int>(packed.size()), &written);
    std::vector<uint8_t> out(data.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(SnappedData::Unsnap(packed.data(), written, out.data(), static_cast<int>(out.size())));
    // Counts unpacked bytes, so this rate is in the same unit as the packing rows and the bare
    // reference.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Unsnap64MB)->Unit(benchmark::kMillisecond);

void BM_BareRawUncompress64MB(benchmark::State& state) {
    const auto data = snapInput();
    std::vector<char> packed(snappy::MaxCompressedLength(data.size()));
    size_t written = 0;
    snappy::RawCompress(reinterpret_cast<const char*>(data.data()), data.size(), packed.data(), &written);
    std::vector<char> out(data.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(snappy::RawUncompress(packed.data(), written, out.data()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_BareRawUncompress64MB)->Unit(benchmark::kMillisecond);

// A 4096 x 2160 RGBA PNG, written by the image library's simplified writer.
const std::vector<uint8_t>& largePng() {
    // Encoded on first use and then shared by both PNG rows, so they decode the same file and the
    // slow encoding happens once. Callers fetch it before their loop to keep it out of the timing.
    static const std::vector<uint8_t> file = [] {
        auto picture = framePicture(4096, 2160);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 4096;
        image.height = 2160;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With a null buffer this call only reports the size needed; the next one writes. The row
        // stride 0 tells libpng that the rows are packed.
        png_image_write_to_memory(&image, nullptr, &size, 0, picture.data(), 0, nullptr);
        std::vector<uint8_t> out(size);
        png_image_write_to_memory(&image, out.data(), &size, 0, picture.data(), 0, nullptr);
        // The second call sets `size` to the bytes really written, so the vector is cut to the
        // file's true length.
        out.resize(size);
        return out;
    }();
    return file;
}

void BM_PngUncompress(benchmark::State& state) {
    const auto& file = largePng();
    std::vector<uint8_t> out(4096u * 2160u * 4u);
    for (auto _ : state)
        benchmark::DoNotOptimize(PngReader::Uncompress(file.data(), static_cast<int>(file.size()), out.data(),
                                                       static_cast<int>(out.size()), true, 4096, 2160));
}
BENCHMARK(BM_PngUncompress)->Unit(benchmark::kMillisecond);

void BM_PngImageFinishRead(benchmark::State& state) {
    const auto& file = largePng();
    std::vector<uint8_t> out(4096u * 2160u * 4u);
    for (auto _ : state) {
        // A zeroed structure with its version set is what libpng requires before each read, so it
        // is made anew for each iteration.
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // Has to stand between the two calls: beginning the read fills in the file's own format,
        // and the value set here selects the layout that finishing the read delivers.
        image.format = PNG_FORMAT_RGBA;
        benchmark::DoNotOptimize(png_image_finish_read(&image, nullptr, out.data(), 0, nullptr));
        png_image_free(&image);
    }
}
BENCHMARK(BM_PngImageFinishRead)->Unit(benchmark::kMillisecond);

// What a pool costs around a run of 2001 blocks: ten threads started, fed, polled and joined.
// Its threads are what is measured, no speed-up claim: it reports no efficiency.
void BM_PoolInitToDeinit(benchmark::State& state) {
    const auto picture = framePicture(2001 * 4, 4);
    std::vector<uint8_t> grid(2001 * 64);
    // Both sides hold 128,064 bytes (8004 * 4 * 4 and 2001 * 64), so the index stays in range.
    // Each grid block is thus sixteen neighbouring pixels of one row.
    for (size_t i = 0; i < grid.size(); ++i)
        grid[i] = picture[i];
    std::vector<uint8_t> out(2001 * 16);
    for (auto _ : state) {
        // Constructed inside the loop because starting and joining the threads is the cost in
        // question. The tasks are waited for before Deinit, so an iteration covers the complete
        // run of blocks.
        CO_ThreadPool pool;
        pool.Init();
        pool.AssignTasksCompressDxt(7, 2001, grid.data(), 64, out.data(), 16);
        pool.WaitForTasks();
        pool.Deinit();
    }
}
BENCHMARK(BM_PoolInitToDeinit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
