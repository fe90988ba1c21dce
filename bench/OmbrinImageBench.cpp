// The image library's hot paths on blend-sized grey float images: pixel-format conversion
// and the blend kernels (1 thread beside all threads), and floatToHalf beside Imath's half
// conversion, which rounds to even where ours rounds halfway cases away from zero. The rows on
// all threads report their efficiency beside the share-nothing ceiling.
#include "BenchThreads.h"
#include "Common/ParallelFor.h"
#include "DeviceManager/Ombrin/image/BlendImageKernels.h"
#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/PixelConversion.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "ShareNothingCeiling.h"

#include <Imath/half.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

image_t blendImage(int width, int height) {
    image_t image(GREY_FLOAT, width, height);
    const PixelAccessor<GREY_FLOAT> pixels(image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels(x, y) = float(x) / float(width) * float(y) / float(height) * 1.2f - 0.1f;
    return image;
}

void setSize(benchmark::State& state, const image_t& image) {
    state.SetItemsProcessed(state.iterations() * std::int64_t(image.width()) * image.height());
}

// convertPixels converts one run on its caller's thread; a caller with a whole image spreads
// row blocks over the threads, as measured here (1 thread, then all).
template <std::int32_t Target>
void BM_ConvertPixels(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(int(state.range(1)));
    const image_t image = blendImage(int(state.range(0)), int(state.range(0)) * 9 / 16);
    image_t target(Target, image.width(), image.height());
    const std::int64_t width = image.width();
    const auto convert = [&] {
        Common::parallelForRanges(0, image.height(), 16, [&](const Common::IndexRange& rows) {
            const std::int64_t first = rows.begin() * width;
            convertPixels(GREY_FLOAT, Target, (rows.end() - rows.begin()) * width,
                          image.pixels() + first * bytesPerPixel(GREY_FLOAT),
                          target.pixels() + first * bytesPerPixel(Target));
        });
        benchmark::DoNotOptimize(target.pixels());
        benchmark::ClobberMemory();
    };
    for (auto _ : state)
        convert();
    setSize(state, image);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)),
                              [&](int) { return PlyraBench::secondsOf(convert); });
}

BlendSamples (*const kKernels[])(const image_t&) = {&toHalfFloat0To1Samples, &toWhiteBlendSamples,
                                                    &toBlackLevelFixedPointSamples};

void BM_BlendKernel(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(int(state.range(2)));
    const image_t image = blendImage(int(state.range(0)), int(state.range(0)) * 9 / 16);
    const auto kernel = kKernels[state.range(1)];
    const auto run = [&] {
        auto samples = kernel(image);
        benchmark::DoNotOptimize(samples.data());
    };
    for (auto _ : state)
        run();
    setSize(state, image);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(2)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}

std::vector<float> halfInputs() {
    std::vector<float> values(1 << 16);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = float(i) / float(values.size()) * 1.5f - 0.25f;
    return values;
}

void BM_FloatToHalf(benchmark::State& state) {
    const std::vector<float> values = halfInputs();
    std::vector<std::uint16_t> out(values.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < values.size(); ++i)
            out[i] = floatToHalf(values[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(values.size()));
}

void BM_ImathHalf(benchmark::State& state) {
    const std::vector<float> values = halfInputs();
    std::vector<std::uint16_t> out(values.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < values.size(); ++i)
            out[i] = Imath::half(values[i]).bits();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(values.size()));
}

}  // namespace

// Widths 1920 and 3840 (1080 and 2160 rows).
BENCHMARK_TEMPLATE(BM_ConvertPixels, GREY_16)->ArgsProduct({{1920, 3840}, {1, 0}})->UseRealTime();
BENCHMARK_TEMPLATE(BM_ConvertPixels, GREY_8)->ArgsProduct({{1920, 3840}, {1, 0}})->UseRealTime();
BENCHMARK_TEMPLATE(BM_ConvertPixels, RGBA_8)->ArgsProduct({{1920, 3840}, {1, 0}})->UseRealTime();
// Kernel 0 half float, 1 white blend, 2 black level; threads 1 and 0 (all).
BENCHMARK(BM_BlendKernel)->ArgsProduct({{1920, 3840}, {0, 1, 2}, {1, 0}})->UseRealTime();
BENCHMARK(BM_FloatToHalf);
BENCHMARK(BM_ImathHalf);
