// Benchmarks of the warp model: filling the step-4 cache of a device proxy's forward field
// from a 1920 × 1200 control-point warp of 30 × 50 points, and lookups through the filled
// cache beside lookups through the warp itself. Every case runs with one thread and with all
// threads (argument 1 or 0).
#include "PlyraControl/warp/CachedVectorField.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "Common/ParallelFor.h"
#include "Transforms/RadialBasisFunction.h"

#include "BenchThreads.h"

#include <benchmark/benchmark.h>
#include <tbb/info.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1200;
constexpr int kRows = 30;
constexpr int kColumns = 50;
constexpr int kLookups = 20000;

using PlyraBench::ThreadLimit;

// The warp of a set whose 30 × 50 points were each moved by up to ±1 % of the size; solved
// before it is measured.
std::unique_ptr<ForwardMapRBF> displacedWarp() {
    auto warp = std::make_unique<ForwardMapRBF>(Point<int, 2>(kWidth, kHeight), kRows, kColumns);
    std::mt19937_64 random(kRows * kColumns);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (Halvane::Transforms::ControlPoint* p : warp->getRadialBasisFunction()->getPoints()) {
        p->setX(static_cast<float>(p->getOriginalX() + unit(random) * 0.01 * kWidth));
        p->setY(static_cast<float>(p->getOriginalY() + unit(random) * 0.01 * kHeight));
    }
    warp->getRadialBasisFunction()->doThinPlateSpline();
    return warp;
}

const ForwardMapRBF& sharedWarp() {
    static const std::unique_ptr<ForwardMapRBF> warp = displacedWarp();
    return *warp;
}

std::vector<Point<float, 2>> lookupPoints() {
    std::vector<Point<float, 2>> points;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<float> x(0.0f, float(kWidth)), y(0.0f, float(kHeight));
    for (int i = 0; i < kLookups; ++i)
        points.emplace_back(x(random), y(random));
    return points;
}

void fillCachedField(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    const ForwardMapRBF& warp = sharedWarp();
    for (auto _ : state) {
        Vento4CodecLib::CachedVectorField cache(4);
        cache.fill(warp.getForwardMap());
        benchmark::DoNotOptimize(cache.map(960.0f, 600.0f));
    }
    state.counters["nodes"] = 481.0 * 301.0;
}
BENCHMARK(fillCachedField)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

template <bool Cached>
void lookUp(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    const ForwardMapRBF& warp = sharedWarp();
    Vento4CodecLib::CachedVectorField cache(4);
    if (Cached)
        cache.fill(warp.getForwardMap());
    const Halvane::Transforms::VectorField& field =
        Cached ? static_cast<const Halvane::Transforms::VectorField&>(cache) : warp.getForwardMap();
    const std::vector<Point<float, 2>> points = lookupPoints();
    std::vector<Point<float, 2>> results(points.size());
    for (auto _ : state) {
        Common::parallelForRanges(0, kLookups, 256, [&](const tbb::blocked_range<int>& range) {
            for (int i = range.begin(); i < range.end(); ++i)
                results[std::size_t(i)] = field.map(points[std::size_t(i)].x, points[std::size_t(i)].y);
        });
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK_TEMPLATE(lookUp, true)->Name("lookUpCached")->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime();
BENCHMARK_TEMPLATE(lookUp, false)->Name("lookUpThroughTheWarp")->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime();

}  // namespace
