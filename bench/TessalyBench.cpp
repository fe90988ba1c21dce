#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/canvas/TessalyCanvas.h"
#include "DeviceManager/Tessaly/image/TessalyImage.h"
#include "BenchThreads.h"
#include "FakeMediaServer.h"
#include "TcpPeer.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pixman.h>
#include <sys/socket.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using PlyraTest::FakeMediaServer;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The fake media server of the process-wide library, which reads its port once: made before the
// library is first used, and connected to it.
bool connectedLibrary() {
    static const bool connected = [] {
        auto* server = new FakeMediaServer();
        server->setRecording(false);
        ::setenv("HALVANE_TESSALY_TCP_PORT", std::to_string(server->tcpPort()).c_str(), 1);
        server->setReply(343, FakeMediaServer::echo(343, std::string(1, '\1')));
        TSY::setLibraryFolderForTesting(std::filesystem::path(TESSALY_AUTOMATION_LIBRARY).parent_path().string());
        std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
        return TSY::load() && TSY::InitializeTCP("127.0.0.1", 0, false);
    }();
    return connected;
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

// One 1080p warp canvas flushed: the canvas command (16,588,847 bytes) through the wrapper, the
// library's packet and network thread to the fake media server, its answer awaited, and the
// resource's state reset.
void BM_WarpFlush1080p(benchmark::State& state) {
    if (!connectedLibrary()) {
        state.SkipWithError("no link to the fake media server");
        return;
    }
    Halvane::TessalyCanvas warp(Halvane::Warp, 1, 2, kWidth, kHeight);
    for (auto _ : state) {
        warp.dirty = true;
        if (!warp.flush(false)) {
            state.SkipWithError("the flush failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(warp.commandSize()));
}
BENCHMARK(BM_WarpFlush1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same packet's bytes written on a bare socket to a sink that reads them.
void BM_WarpBytesOnABareSocket1080p(benchmark::State& state) {
    PlyraTest::TcpPeer sink;
    sink.setRecording(false);
    const int socket = plainSocket(sink.port());
    if (socket < 0) {
        state.SkipWithError("no link to the sink");
        return;
    }
    const std::string bytes = FakeMediaServer::packet(std::string(2 + 12 + 16588847, '\0'), 0, 0, 0);
    for (auto _ : state) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) {
                state.SkipWithError("the send failed");
                ::close(socket);
                return;
            }
            sent += size_t(count);
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
    ::close(socket);
}
BENCHMARK(BM_WarpBytesOnABareSocket1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The identity content of a 1080p warp canvas: two floats per pixel.
void BM_WarpIdentityFill1080p(benchmark::State& state) {
    Halvane::TessalyCanvas warp(Halvane::Warp, 1, 2, kWidth, kHeight);
    for (auto _ : state) {
        warp.fillNeutral();
        benchmark::DoNotOptimize(warp.pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_WarpIdentityFill1080p)->Unit(benchmark::kMillisecond);

// A half-transparent colour composited over every pixel of a 1080p picture, rows spread over
// the threads.
void BM_CompositeOver1080p(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 4, 200);
    const uint8_t colour[4] = {100, 50, 25, 128};
    for (auto _ : state) {
        tbb::parallel_for(tbb::blocked_range<int>(0, kHeight), [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y < rows.end(); ++y) {
                uint8_t* row = picture.data() + size_t(y) * kWidth * 4;
                for (int x = 0; x < kWidth; ++x)
                    Halvane::compositeOver(colour, row + 4 * x);
            }
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_CompositeOver1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: pixman's OVER of a solid colour (premultiplied) onto the same picture, in the
// same row bands.
void BM_PixmanOver1080p(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    std::vector<uint32_t> picture(size_t(kWidth) * kHeight, 0xC8C8C8C8u);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, picture.data(), kWidth * 4);
    const pixman_color_t colour = {0x0C80, 0x1900, 0x3200, 0x8000};  // 16-bit, premultiplied
    pixman_image_t* source = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        tbb::parallel_for(tbb::blocked_range<int>(0, kHeight), [&](const tbb::blocked_range<int>& rows) {
            pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, rows.begin(), kWidth,
                                     rows.end() - rows.begin());
        });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
    pixman_image_unref(source);
    pixman_image_unref(target);
}
BENCHMARK(BM_PixmanOver1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
