#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/canvas/TessalyCanvas.h"
#include "DeviceManager/Tessaly/image/TessalyImage.h"
#include "DeviceManager/Tessaly/interfaces/TessalyBlendingInterface.h"
#include "DeviceManager/Tessaly/interfaces/TessalyWarpInterface.h"
#include "DeviceManager/Tessaly/patterns/TessalyTestPatterns.h"
#include "DeviceManager/Tessaly/patterns/TestPatternCompositor.h"
#include "Devices/Images.h"
#include "Transforms/ControlPoint.h"
#include "Transforms/RadialBasisFunction.h"
#include "Transforms/VectorField.h"
#include "BareSocket.h"
#include "BenchThreads.h"
#include "ShareNothingCeiling.h"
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

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using PlyraTest::FakeMediaServer;

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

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
    const int socket = PlyraBench::plainSocket(sink.port());
    if (socket < 0) {
        state.SkipWithError("no link to the sink");
        return;
    }
    const std::string bytes = FakeMediaServer::packet(std::string(2 + 12 + 16588847, '\0'), 0, 0, 0);
    for (auto _ : state) {
        if (!PlyraBench::sendWhole(socket, bytes)) {
            state.SkipWithError("the send failed");
            ::close(socket);
            return;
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
    const auto run = [&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, kHeight), [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y < rows.end(); ++y) {
                uint8_t* row = picture.data() + size_t(y) * kWidth * 4;
                for (int x = 0; x < kWidth; ++x)
                    Halvane::compositeOver(colour, row + 4 * x);
            }
        });
        benchmark::ClobberMemory();
    };
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(BM_CompositeOver1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: pixman's OVER of a solid colour (premultiplied) onto the same picture, in the
// same row bands. On all threads it reports its efficiency beside the share-nothing ceiling, as
// the row above does, and is an anchor only while they beat one thread (ParallelAnchor.h).
void BM_PixmanOver1080p(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    std::vector<uint32_t> picture(size_t(kWidth) * kHeight, 0xC8C8C8C8u);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, picture.data(), kWidth * 4);
    const pixman_color_t colour = {0x0C80, 0x1900, 0x3200, 0x8000};  // 16-bit, premultiplied
    pixman_image_t* source = pixman_image_create_solid_fill(&colour);
    const auto run = [&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, kHeight), [&](const tbb::blocked_range<int>& rows) {
            pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, rows.begin(), kWidth,
                                     rows.end() - rows.begin());
        });
        benchmark::ClobberMemory();
    };
    PlyraBench::timeAnchorRow(state, PlyraBench::threadCount(state.range(0)), run);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
    pixman_image_unref(source);
    pixman_image_unref(target);
}
BENCHMARK(BM_PixmanOver1080p)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The output-to-input map of a radial-basis warp: a 10 x 10 grid over the output with every
// point moved at random by up to 1 % of the size, solved before the first map.
class RadialField : public Halvane::Transforms::VectorField {
public:
    RadialField(int width, int height) : m_function(width, height, 10, 10), m_width(width), m_height(height) {
        std::mt19937_64 random(10);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (Halvane::Transforms::ControlPoint* p : m_function.getPoints()) {
            p->setX(static_cast<float>(p->getOriginalX() + unit(random) * 0.01 * width));
            p->setY(static_cast<float>(p->getOriginalY() + unit(random) * 0.01 * height));
        }
        m_function.mapBackward({1, 1});
    }
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    Point<float, 2> map(float x, float y) const override {
        const Point<double, 2> p = m_function.mapBackward({x, y});
        return {static_cast<float>(p.x), static_cast<float>(p.y)};
    }
    bool tryMap(float x, float y, Point<float, 2>& out) const override {
        Point<double, 2> p;
        if (!m_function.tryMapBackward({x, y}, p))
            return false;
        out = {static_cast<float>(p.x), static_cast<float>(p.y)};
        return true;
    }

private:
    Halvane::Transforms::RadialBasisFunction m_function;
    int m_width, m_height;
};

// The identity of the plane, as a field of its size.
class IdentityField : public Halvane::Transforms::VectorField {
public:
    IdentityField(int width, int height) : m_width(width), m_height(height) {}
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }

private:
    int m_width, m_height;
};

// Arguments: threads (0: all), height (1080 or 2160, 16:9), radial (0 or 1).
void warpMapArgs(benchmark::internal::Benchmark* bench) {
    for (int radial : {0, 1})
        for (int height : {1080, 2160})
            for (int threads : {1, 0})
                bench->Args({threads, height, radial});
}

// The warp canvas's map of a 1080p or 2160p output: one tryMap per pixel centre, the source over
// the size or the marker, two floats per pixel, rows spread over the threads; on all threads it
// reports its efficiency beside the share-nothing ceiling.
void BM_WarpMap(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const int height = static_cast<int>(state.range(1));
    const int width = height * 16 / 9;
    const IdentityField identity(width, height);
    const RadialField radial(width, height);
    const Halvane::Transforms::VectorField& field =
        state.range(2) ? static_cast<const Halvane::Transforms::VectorField&>(radial) : identity;
    std::vector<uint8_t> pixels(size_t(width) * height * 8);
    const auto map = [&] {
        Halvane::sampleWarpMap(field, pixels.data(), uint32_t(width), uint32_t(height), uint32_t(width) * 8);
        benchmark::ClobberMemory();
    };
    for (auto _ : state)
        map();
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(map); });
}
BENCHMARK(BM_WarpMap)->Apply(warpMapArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same tryMap calls on the same rows and threads, their answers only summed;
// on all threads a reference only while they beat one thread (ParallelAnchor.h).
void BM_BareTryMap(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const int height = static_cast<int>(state.range(1));
    const int width = height * 16 / 9;
    const IdentityField identity(width, height);
    const RadialField radial(width, height);
    const Halvane::Transforms::VectorField& field =
        state.range(2) ? static_cast<const Halvane::Transforms::VectorField&>(radial) : identity;
    std::vector<float> rowSums(static_cast<size_t>(height));
    const auto run = [&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
            for (int y = rows.begin(); y < rows.end(); ++y) {
                float sum = 0;
                for (int x = 0; x < width; ++x) {
                    Point<float, 2> out{0, 0};
                    if (field.tryMap(float(x) + 0.5f, float(y) + 0.5f, out))
                        sum += out.x + out.y;
                }
                rowSums[size_t(y)] = sum;
            }
        });
        benchmark::DoNotOptimize(rowSums.data());
        benchmark::ClobberMemory();
    };
    double seconds = 0.0;
    for (auto _ : state)
        seconds += PlyraBench::secondsOf(run);
    state.SetItemsProcessed(state.iterations() * int64_t(width) * height);
    PlyraBench::rejectWhenSlowerThanOneThread(state, PlyraBench::threadCount(state.range(0)),
                                              seconds / double(state.iterations()), [&] {
                                                  const PlyraBench::ThreadLimit one(1);
                                                  return PlyraBench::secondsOf(run);
                                              });
}
BENCHMARK(BM_BareTryMap)->Apply(warpMapArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The blend canvas of a 1080p output: four grey images (blend, uniformity, mask, screen mask)
// multiplied and dithered at gamma 2.2. Error diffusion runs pixel after pixel: one thread only.
void BM_BlendDither1080p(benchmark::State& state) {
    std::vector<GrayscaleImage*> images;
    for (int i = 0; i < 4; ++i) {
        auto* values = new float[size_t(kWidth) * kHeight];
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                values[size_t(y) * kWidth + x] = 0.6f + 0.4f * float((x * (i + 1) + y) % 256) / 255.0f;
        images.push_back(new RasterGrayscaleImage(kWidth, kHeight, values));
    }
    const GroupGrayscaleImage group(images, kWidth, kHeight);  // owns the four
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        Halvane::ditherBlendImage(group, 2.2, pixels.data(), kWidth, kHeight, kWidth);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_BlendDither1080p)->Unit(benchmark::kMillisecond);

}  // namespace

// The test-pattern paths: both run on the caller's thread with the pattern mutexes held, so
// they have no all-threads row (no lock is held across a parallel loop).
namespace {

constexpr std::uint32_t kPatternWidth = 1920, kPatternHeight = 1080;

void fillPattern(Halvane::TessalyImage& image, std::uint8_t alpha) {
    for (std::uint32_t i = 0; i < image.stride * image.height; i += 4) {
        image.pixels[i] = std::uint8_t(i);
        image.pixels[i + 1] = std::uint8_t(i >> 8);
        image.pixels[i + 2] = std::uint8_t(i >> 16);
        image.pixels[i + 3] = alpha;
    }
}

// Both images shown: every canvas pixel is the user pixel composited over the test pixel.
void BM_ComposeTwo1080pImages(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(1);
    Halvane::TessalyImage canvas(kPatternWidth, kPatternHeight), user(kPatternWidth, kPatternHeight),
        pattern(kPatternWidth, kPatternHeight);
    fillPattern(user, 128);
    fillPattern(pattern, 255);
    user.shown = pattern.shown = canvas.shown = true;
    canvas.sendFunction = [](Halvane::ConnectedImage& sent, bool) {
        benchmark::DoNotOptimize(sent.pixels);
        return true;
    };
    Halvane::TestPatternCompositor compositor(&canvas, &user, &pattern);
    for (auto _ : state) {
        benchmark::DoNotOptimize(compositor.compose(false));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kPatternWidth) * kPatternHeight);
}
BENCHMARK(BM_ComposeTwo1080pImages)->Unit(benchmark::kMillisecond);

// The grey background redrawn, then 1,000 targets across a 1080p image; the flush finds no
// canvas connected and only shows the image.
void BM_SetPointTestPattern1000Points(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(1);
    Halvane::TessalyTestPatternInterface patterns(nullptr, kPatternWidth, kPatternHeight);
    patterns.registerStandardPatterns();
    patterns.setInternalTestPattern(4);
    patterns.setPointTestPatternColor(TestPatternInterface::Red);
    std::vector<Point<int, 2>> points;
    for (int i = 0; i < 1000; ++i)
        points.emplace_back((i * 37) % int(kPatternWidth), (i * 53) % int(kPatternHeight));
    for (auto _ : state) {
        patterns.setPointTestPattern(points);
        benchmark::DoNotOptimize(patterns.image().pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(points.size()));
}
BENCHMARK(BM_SetPointTestPattern1000Points)->Unit(benchmark::kMillisecond);

}  // namespace
