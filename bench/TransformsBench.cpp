// Benchmarks of the warp mathematics: thin-plate solves, forward and reverse mapping of
// radial-basis and mesh warps, a step-4 cache fill and a per-pixel reverse sweep. Every case
// runs with one thread and with all threads (last argument 1 or 0).
#include "Transforms/Mesh.h"
#include "Transforms/RadialBasisFunction.h"

#include "BenchThreads.h"

#include <benchmark/benchmark.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Halvane::Transforms;

namespace {

constexpr int W = 1920;
constexpr int H = 1200;

using PlyraBench::ThreadLimit;

// A side × side grid warp over width × height with every point moved at random by up to ±1 %.
RadialBasisFunction displacedGrid(int side, int width = W, int height = H) {
    RadialBasisFunction f(width, height, side, side);
    std::mt19937_64 random(side);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (ControlPoint* p : f.getPoints()) {
        p->setX(static_cast<float>(p->getOriginalX() + unit(random) * 0.01 * width));
        p->setY(static_cast<float>(p->getOriginalY() + unit(random) * 0.01 * height));
    }
    return f;
}

Mesh displacedMesh(int side) {
    Mesh mesh(side, side, W, H);
    std::mt19937_64 random(side);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float amplitude = 0.2f * W / (side - 1);
    for (ControlPoint* p : mesh.getPoints())
        p->movePoint(unit(random) * amplitude, unit(random) * amplitude * 0.6f);
    return mesh;
}

// Grid sides whose point counts are the sizes the budget names: 9, 25, 100, 400 and 1521.
void gridSizes(benchmark::internal::Benchmark* b) {
    for (int side : {3, 5, 10, 20, 39})
        for (int threads : {1, 0})
            b->Args({side, threads});
    b->ArgNames({"side", "threads"})->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}

template <typename Body>
void parallelRows(int rows, const Body& body) {
    tbb::parallel_for(0, rows, body);
}

std::vector<Point<double, 2>> targets(const RadialBasisFunction& f, int count) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> ux(0, W), uy(0, H);
    std::vector<Point<double, 2>> list;
    for (int i = 0; i < count; ++i)
        list.push_back(f.mapForward({ux(random), uy(random)}));
    return list;
}

}  // namespace

// One forward evaluation; "per_centre" is the time of one kernel term.
static void TpsForward(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    RadialBasisFunction f = displacedGrid(static_cast<int>(state.range(0)));
    f.doThinPlateSpline();
    constexpr int kRows = 64, kCols = 256;
    for (auto _ : state) {
        parallelRows(kRows, [&](int r) {
            for (int c = 0; c < kCols; ++c)
                benchmark::DoNotOptimize(f.mapForward({c * 7.5, r * 18.75}));
        });
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
    state.counters["per_centre"] = benchmark::Counter(double(state.iterations()) * kRows * kCols * f.numPoints(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(TpsForward)->Apply(gridSizes);

// A first solve: the system is built and factored (and then back-substituted).
static void TpsFactorisation(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    const RadialBasisFunction source = displacedGrid(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        RadialBasisFunction f(source);  // unsolved source: the copy starts unsolved too
        state.ResumeTiming();
        f.doThinPlateSpline();
    }
}
BENCHMARK(TpsFactorisation)->Apply(gridSizes);

// A re-solve after a drag: only the back-substitution.
static void TpsBackSubstitution(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    RadialBasisFunction f = displacedGrid(static_cast<int>(state.range(0)));
    f.doThinPlateSpline();
    ControlPoint* dragged = f.getPointAt(f.numPoints() / 2);
    float step = 0.5f;
    for (auto _ : state) {
        dragged->movePoint(step, -step);
        step = -step;
        f.doThinPlateSpline();
    }
}
BENCHMARK(TpsBackSubstitution)->Apply(gridSizes);

// Reverse queries of targets inside the warped image (seed grid already built).
static void TpsReverse(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    const RadialBasisFunction f = displacedGrid(static_cast<int>(state.range(0)));
    const std::vector<Point<double, 2>> list = targets(f, 4096);
    f.mapBackward(list[0]);
    for (auto _ : state) {
        parallelRows(64, [&](int r) {
            for (int c = 0; c < 64; ++c)
                benchmark::DoNotOptimize(f.mapBackward(list[static_cast<std::size_t>(r) * 64 + c]));
        });
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(TpsReverse)->Apply(gridSizes);

static void meshSizes(benchmark::internal::Benchmark* b) {
    for (int side : {17, 99})
        for (int threads : {1, 0})
            b->Args({side, threads});
    b->ArgNames({"side", "threads"})->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}

static void MeshForward(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    const Mesh mesh = displacedMesh(static_cast<int>(state.range(0)));
    const VectorField& field = mesh.getForwardMesh();
    for (auto _ : state) {
        parallelRows(256, [&](int r) {
            for (int c = 0; c < 256; ++c)
                benchmark::DoNotOptimize(field.map(c * 7.5f, r * 4.6875f));
        });
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(MeshForward)->Apply(meshSizes);

static void MeshReverse(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    const Mesh mesh = displacedMesh(static_cast<int>(state.range(0)));
    const VectorField& field = mesh.getReverseMesh();
    field.map(1, 1);  // builds the cell index
    for (auto _ : state) {
        parallelRows(256, [&](int r) {
            for (int c = 0; c < 256; ++c)
                benchmark::DoNotOptimize(field.map(c * 7.5f, r * 4.6875f));
        });
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(MeshReverse)->Apply(meshSizes);

// The control library's cache fill: tryMap at every 4th pixel of the raster, one row per task,
// through a 10 × 10 radial-basis warp (m = 100). Arguments: width, forward (1) or reverse (0),
// threads.
static void CacheFillStep4(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = width == 1920 ? 1200 : 2160;
    const bool forward = state.range(1) != 0;
    const ThreadLimit limit(static_cast<int>(state.range(2)));
    const RadialBasisFunction f = displacedGrid(10, width, height);
    f.mapBackward({1, 1});
    const int cols = width / 4 + 1, rows = height / 4 + 1;
    for (auto _ : state) {
        parallelRows(rows, [&](int r) {
            Point<double, 2> out;
            for (int c = 0; c < cols; ++c) {
                const Point<double, 2> p(c * 4.0, r * 4.0);
                benchmark::DoNotOptimize(forward ? f.tryMapForward(p, out) : f.tryMapBackward(p, out));
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * cols * rows);
}
BENCHMARK(CacheFillStep4)
    ->ArgsProduct({{1920, 3840}, {1, 0}, {1, 0}})
    ->ArgNames({"width", "forward", "threads"})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The PGM export and media-server loops: a reverse lookup of every pixel of 1920 × 1200, for
// m = 9 and m = 100.
static void ReverseSweep(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    const RadialBasisFunction f = displacedGrid(static_cast<int>(state.range(0)));
    f.mapBackward({1, 1});
    for (auto _ : state) {
        parallelRows(H, [&](int r) {
            Point<double, 2> out;
            for (int c = 0; c < W; ++c)
                benchmark::DoNotOptimize(f.tryMapBackward({c + 0.5, r + 0.5}, out));
        });
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(ReverseSweep)
    ->ArgsProduct({{3, 10}, {1, 0}})
    ->ArgNames({"side", "threads"})
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
