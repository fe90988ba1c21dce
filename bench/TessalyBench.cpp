// The media-server plug-in's test-pattern paths: a compose of two 1080p images onto the graphic
// canvas (the user pattern over the test pattern), and a 1,000-point target pattern. Both run on
// the caller's thread with the pattern mutexes held, so they have no all-threads row: no lock is
// held across a parallel loop.
#include "BenchThreads.h"
#include "DeviceManager/Tessaly/image/TessalyImage.h"
#include "DeviceManager/Tessaly/patterns/TessalyTestPatterns.h"
#include "DeviceManager/Tessaly/patterns/TestPatternCompositor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 1920, kHeight = 1080;

void fill(Halvane::TessalyImage& image, std::uint8_t alpha) {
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
    Halvane::TessalyImage canvas(kWidth, kHeight), user(kWidth, kHeight), pattern(kWidth, kHeight);
    fill(user, 128);
    fill(pattern, 255);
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
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_ComposeTwo1080pImages)->Unit(benchmark::kMillisecond);

// The grey background redrawn, then 1,000 targets across a 1080p image; the flush finds no
// canvas connected and only shows the image.
void BM_SetPointTestPattern1000Points(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(1);
    Halvane::TessalyTestPatternInterface patterns(nullptr, kWidth, kHeight);
    patterns.registerStandardPatterns();
    patterns.setInternalTestPattern(4);
    patterns.setPointTestPatternColor(TestPatternInterface::Red);
    std::vector<Point<int, 2>> points;
    for (int i = 0; i < 1000; ++i)
        points.emplace_back((i * 37) % int(kWidth), (i * 53) % int(kHeight));
    for (auto _ : state) {
        patterns.setPointTestPattern(points);
        benchmark::DoNotOptimize(patterns.image().pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(points.size()));
}
BENCHMARK(BM_SetPointTestPattern1000Points)->Unit(benchmark::kMillisecond);

}  // namespace
