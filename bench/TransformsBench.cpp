// Benchmarks of the warp mathematics: thin-plate solves, forward and reverse mapping of
// radial-basis and mesh warps, a step-4 cache fill and a per-pixel reverse sweep, the dense
// solver beside OpenBLAS's dgetrf and the spline's field fill beside the scalar evaluation it
// replaced. Every case runs with one thread and with all threads (last argument 1 or 0).
#include "Transforms/Mesh.h"
#include "Transforms/RadialBasisFunction.h"
#include "Transforms/detail/DenseLu.h"

#include "BenchThreads.h"
#include "ParallelAnchor.h"
#include "ShareNothingCeiling.h"

#include <benchmark/benchmark.h>
#include <lapacke.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <random>
#include <vector>

extern "C" void openblas_set_num_threads(int threads);

namespace {

// OpenBLAS starts its thread pool when it is loaded; one thread keeps its idle workers from
// yielding against the other benchmarks of this binary.
const bool kOpenBlasOnOneThread = [] {
    openblas_set_num_threads(1);
    return true;
}();

}  // namespace

using namespace Halvane::Transforms;

namespace {

constexpr int W = 1920;
constexpr int H = 1200;

using PlyraBench::ThreadLimit;

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads report their efficiency (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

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
    b->ArgNames({"side", "threads"})->Repetitions(10)->Unit(benchmark::kMicrosecond);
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

// One mapForward per point of a 64 x 256 grid over the image, the rows spread over the
// threads; returns the number of calls made. `threads` is the row's thread argument.
double mapForwardGrid(benchmark::State& state, const RadialBasisFunction& f, long long threads) {
    constexpr int kRows = 64, kCols = 256;
    const auto run = [&] {
        parallelRows(kRows, [&](int r) {
            for (int c = 0; c < kCols; ++c)
                benchmark::DoNotOptimize(f.mapForward({c * 7.5, r * 18.75}));
        });
    };
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(threads), [&](int) { return PlyraBench::secondsOf(run); });
    return double(state.iterations()) * kRows * kCols;
}

}  // namespace

// One forward evaluation per call (the look at the solved state included); "per_centre" is
// the time of one kernel term.
static void TpsForward(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    RadialBasisFunction f = displacedGrid(static_cast<int>(state.range(0)));
    f.doThinPlateSpline();
    const double calls = mapForwardGrid(state, f, state.range(1));
    state.counters["per_centre"] =
        benchmark::Counter(calls * f.numPoints(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(TpsForward)->Apply(gridSizes);

// The fixed cost of one mapForward call: the look at the solved state and the checks around
// the kernel, on a function whose points are all unmoved (its map is the identity, no terms).
// "per_call" is the time of one call.
static void TpsForwardLookup(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    RadialBasisFunction f(W, H, 10, 10);
    f.doThinPlateSpline();
    const double calls = mapForwardGrid(state, f, state.range(0));
    state.counters["per_call"] = benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(TpsForwardLookup)->Arg(1)->Arg(0)->ArgName("threads")->Repetitions(10)->Unit(benchmark::kMicrosecond);

// The forward term through the batch call the field fills use (one look at the solved state
// per row of 256 points): "per_term" is the time of one kernel term, for m = 100, 400, 1521.
static void TpsForwardTerm(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    RadialBasisFunction f = displacedGrid(static_cast<int>(state.range(0)));
    f.doThinPlateSpline();
    constexpr int kRows = 64, kCols = 256;
    const auto run = [&] {
        parallelRows(kRows, [&](int r) {
            Point<double, 2> in[kCols], out[kCols];
            for (int c = 0; c < kCols; ++c)
                in[c] = Point<double, 2>(c * 7.5, r * 18.75);
            f.mapForwardMany(in, out, kCols);
            benchmark::DoNotOptimize(out);
        });
    };
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)),
                              [&](int) { return PlyraBench::secondsOf(run); });
    state.counters["per_term"] = benchmark::Counter(double(state.iterations()) * kRows * kCols * f.numPoints(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(TpsForwardTerm)
    ->ArgsProduct({{10, 20, 39}, {1, 0}})
    ->ArgNames({"side", "threads"})
    ->Repetitions(10)
    ->Unit(benchmark::kMicrosecond);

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
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)), [&](int) {
        RadialBasisFunction f(source);
        return PlyraBench::secondsOf([&] { f.doThinPlateSpline(); });
    });
}
BENCHMARK(TpsFactorisation)->Apply(gridSizes);

// A re-solve after a drag: only the back-substitution.
static void TpsBackSubstitution(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    RadialBasisFunction f = displacedGrid(static_cast<int>(state.range(0)));
    f.doThinPlateSpline();
    ControlPoint* dragged = f.getPointAt(f.numPoints() / 2);
    float step = 0.5f;
    const auto run = [&] {
        dragged->movePoint(step, -step);
        step = -step;
        f.doThinPlateSpline();
    };
    for (auto _ : state)
        run();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(TpsBackSubstitution)->Apply(gridSizes);

// Reverse queries of targets inside the warped image (seed grid already built).
static void TpsReverse(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    const RadialBasisFunction f = displacedGrid(static_cast<int>(state.range(0)));
    const std::vector<Point<double, 2>> list = targets(f, 4096);
    f.mapBackward(list[0]);
    const auto run = [&] {
        parallelRows(64, [&](int r) {
            for (int c = 0; c < 64; ++c)
                benchmark::DoNotOptimize(f.mapBackward(list[static_cast<std::size_t>(r) * 64 + c]));
        });
    };
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * 4096);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(TpsReverse)->Apply(gridSizes);

static void meshSizes(benchmark::internal::Benchmark* b) {
    for (int side : {17, 99})
        for (int threads : {1, 0})
            b->Args({side, threads});
    b->ArgNames({"side", "threads"})->Repetitions(10)->Unit(benchmark::kMicrosecond);
}

static void MeshForward(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    const Mesh mesh = displacedMesh(static_cast<int>(state.range(0)));
    const VectorField& field = mesh.getForwardMesh();
    const auto run = [&] {
        parallelRows(256, [&](int r) {
            for (int c = 0; c < 256; ++c)
                benchmark::DoNotOptimize(field.map(c * 7.5f, r * 4.6875f));
        });
    };
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * 256 * 256);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(MeshForward)->Apply(meshSizes);

static void MeshReverse(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    const Mesh mesh = displacedMesh(static_cast<int>(state.range(0)));
    const VectorField& field = mesh.getReverseMesh();
    field.map(1, 1);  // builds the cell index
    const auto run = [&] {
        parallelRows(256, [&](int r) {
            for (int c = 0; c < 256; ++c)
                benchmark::DoNotOptimize(field.map(c * 7.5f, r * 4.6875f));
        });
    };
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * 256 * 256);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)),
                              [&](int) { return PlyraBench::secondsOf(run); });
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
    const auto run = [&] {
        parallelRows(rows, [&](int r) {
            Point<double, 2> out;
            for (int c = 0; c < cols; ++c) {
                const Point<double, 2> p(c * 4.0, r * 4.0);
                benchmark::DoNotOptimize(forward ? f.tryMapForward(p, out) : f.tryMapBackward(p, out));
            }
        });
    };
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * cols * rows);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(2)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(CacheFillStep4)
    ->ArgsProduct({{1920, 3840}, {1, 0}, {1, 0}})
    ->ArgNames({"width", "forward", "threads"})
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// The PGM export and media-server loops: a reverse lookup of every pixel of 1920 × 1200, for
// m = 9 and m = 100.
static void ReverseSweep(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    const RadialBasisFunction f = displacedGrid(static_cast<int>(state.range(0)));
    f.mapBackward({1, 1});
    const auto run = [&] {
        parallelRows(H, [&](int r) {
            Point<double, 2> out;
            for (int c = 0; c < W; ++c)
                benchmark::DoNotOptimize(f.tryMapBackward({c + 0.5, r + 0.5}, out));
        });
    };
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * W * H);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(ReverseSweep)
    ->ArgsProduct({{3, 10}, {1, 0}})
    ->ArgNames({"side", "threads"})
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

namespace {

// The thin-plate system [K P; Pᵀ 0] of n − 3 pseudo-random centres in [-1, 1]², row-major
// (symmetric, so it reads the same column-major).
std::vector<double> splineSystem(int n) {
    const int m = n - 3;
    std::mt19937_64 random(static_cast<std::uint64_t>(n));
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(m)), y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = unit(random);
        y[i] = unit(random);
    }
    std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0);
    const auto at = [&](int r, int c) -> double& { return a[static_cast<std::size_t>(r) * n + c]; };
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            const double dx = x[i] - x[j], dy = y[i] - y[j];
            const double q = dx * dx + dy * dy;
            at(i, j) = q > 0.0 ? 0.5 * q * std::log(q) : 0.0;
        }
        const double basis[3] = {1.0, x[i], y[i]};
        for (int t = 0; t < 3; ++t)
            at(i, m + t) = at(m + t, i) = basis[t];
    }
    return a;
}

// The solver at the orders of a small, a middle and a large spline, on 1, 2, 4, 8 and all threads.
void solverSizes(benchmark::internal::Benchmark* b) {
    for (int n : {403, 900, 1524})
        for (int threads : {1, 2, 4, 8, 0})
            b->Args({n, threads});
    // Wall time, so that the rate counts what the caller waits for, not the calling thread's share.
    b->ArgNames({"n", "threads"})->Repetitions(10)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void reportRate(benchmark::State& state, int n) {
    state.counters["GFLOPS"] = benchmark::Counter(double(state.iterations()) * 2.0 / 3.0 * n * double(n) * n * 1e-9,
                                                  benchmark::Counter::kIsRate);
}

}  // namespace

// The spline's dense solver: factoring one system in place (the copy in is not timed).
static void DenseLuFactor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const ThreadLimit limit(static_cast<int>(state.range(1)));
    const std::vector<double> a = splineSystem(n);
    Halvane::Transforms::detail::DenseLu lu;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(a.begin(), a.end(), lu.matrix(n));
        state.ResumeTiming();
        if (!lu.factor(0.0))
            state.SkipWithError("singular");
    }
    reportRate(state, n);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)), [&](int) {
        std::copy(a.begin(), a.end(), lu.matrix(n));
        return PlyraBench::secondsOf([&] { lu.factor(0.0); });
    });
}
BENCHMARK(DenseLuFactor)->Apply(solverSizes);

// The anchor: OpenBLAS's dgetrf on the same system, on one thread and on as many as the
// solver's rows. Its threads run apart from oneTBB's: the row first lets oneTBB's workers end
// (the next row that uses oneTBB starts them again), and sets OpenBLAS back to one thread when
// it ends, so that its idle workers do not yield against the rows that follow. On several
// threads it is an anchor only while they beat one thread: when the CPUs are shared they can
// take many times longer, and the row then reports itself invalid instead of a time.
static void OpenBlasDgetrf(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tbb::task_scheduler_handle oneTbb{tbb::attach{}};
    if (!tbb::finalize(oneTbb, std::nothrow)) {
        state.SkipWithError("oneTBB's workers did not end");
        return;
    }
    const int threads = PlyraBench::threadCount(state.range(1));
    const std::vector<double> a = splineSystem(n);
    std::vector<double> work(a.size());
    std::vector<lapack_int> pivots(static_cast<std::size_t>(n));
    auto factor = [&] { return LAPACKE_dgetrf(LAPACK_COL_MAJOR, n, n, work.data(), n, pivots.data()) == 0; };
    openblas_set_num_threads(threads);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(a.begin(), a.end(), work.begin());
        state.ResumeTiming();
        bool factored = false;
        seconds += PlyraBench::secondsOf([&] { factored = factor(); });
        if (!factored)
            state.SkipWithError("singular");
    }
    openblas_set_num_threads(1);
    PlyraBench::rejectWhenSlowerThanOneThread(state, threads, seconds / double(state.iterations()), [&] {
        std::copy(a.begin(), a.end(), work.begin());
        return PlyraBench::secondsOf(factor);
    });
    reportRate(state, n);
}
BENCHMARK(OpenBlasDgetrf)
    ->ArgsProduct({{403, 900, 1524}, {1, 8}})
    ->ArgNames({"n", "threads"})
    ->Repetitions(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

namespace {

// The evaluation the spline had before its terms were vectorised: centres as an array of
// structures, one C-library logarithm per term, added up one after the other. Solved here
// through the same kind of system, so its answers can be compared with the library's.
class ScalarSpline {
public:
    explicit ScalarSpline(const RadialBasisFunction& f)
        : m_offsetX(f.getWidth() / 2.0), m_offsetY(f.getHeight() / 2.0),
          m_scale(std::max(f.getWidth(), f.getHeight()) / 2.0) {
        const ControlPointPtrList points = f.getPoints();
        const int m = static_cast<int>(points.size());
        const int n = m + 3;
        std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0), rhs(static_cast<std::size_t>(n) * 2, 0.0);
        m_centres.resize(points.size());
        for (int i = 0; i < m; ++i) {
            m_centres[static_cast<std::size_t>(i)] = {(points[i]->getOriginalX() - m_offsetX) / m_scale,
                                                      (points[i]->getOriginalY() - m_offsetY) / m_scale, 0, 0};
            rhs[static_cast<std::size_t>(i) * 2] = double(points[i]->getX()) - double(points[i]->getOriginalX());
            rhs[static_cast<std::size_t>(i) * 2 + 1] = double(points[i]->getY()) - double(points[i]->getOriginalY());
        }
        for (int i = 0; i < m; ++i) {
            const Centre& ci = m_centres[static_cast<std::size_t>(i)];
            for (int j = 0; j < m; ++j) {
                const Centre& cj = m_centres[static_cast<std::size_t>(j)];
                a[static_cast<std::size_t>(i) * n + j] =
                    kernel((ci.x - cj.x) * (ci.x - cj.x) + (ci.y - cj.y) * (ci.y - cj.y));
            }
            const double basis[3] = {1.0, ci.x, ci.y};
            for (int t = 0; t < 3; ++t)
                a[static_cast<std::size_t>(i) * n + m + t] = a[static_cast<std::size_t>(m + t) * n + i] = basis[t];
        }
        Halvane::Transforms::detail::DenseLu lu;
        lu.factor(a, n, 0.0);
        lu.solve(rhs, 2);
        for (int i = 0; i < m; ++i) {
            m_centres[static_cast<std::size_t>(i)].wx = rhs[static_cast<std::size_t>(i) * 2];
            m_centres[static_cast<std::size_t>(i)].wy = rhs[static_cast<std::size_t>(i) * 2 + 1];
        }
        for (int t = 0; t < 3; ++t) {
            m_polyX[t] = rhs[static_cast<std::size_t>(m + t) * 2];
            m_polyY[t] = rhs[static_cast<std::size_t>(m + t) * 2 + 1];
        }
    }

    bool tryMap(const Point<double, 2>& p, Point<double, 2>& out) const {
        const double px = (p.x - m_offsetX) / m_scale;
        const double py = (p.y - m_offsetY) / m_scale;
        double dx = m_polyX[0] + m_polyX[1] * px + m_polyX[2] * py;
        double dy = m_polyY[0] + m_polyY[1] * px + m_polyY[2] * py;
        for (const Centre& c : m_centres) {
            const double ex = px - c.x;
            const double ey = py - c.y;
            const double u = kernel(ex * ex + ey * ey);
            dx += c.wx * u;
            dy += c.wy * u;
        }
        out = Point<double, 2>(p.x + dx, p.y + dy);
        return std::isfinite(out.x) && std::isfinite(out.y);
    }

private:
    struct Centre {
        double x, y, wx, wy;
    };
    static double kernel(double q) { return q > 0.0 ? 0.5 * q * std::log(q) : 0.0; }

    double m_offsetX, m_offsetY, m_scale;
    std::vector<Centre> m_centres;
    double m_polyX[3] = {0, 0, 0}, m_polyY[3] = {0, 0, 0};
};

// A 30 × 50 grid warp (m = 1500) over 1920 × 1200, every point moved at random by up to ±1 %.
const RadialBasisFunction& fillSpline() {
    static const RadialBasisFunction f = [] {
        RadialBasisFunction g(W, H, 30, 50);
        std::mt19937_64 random(1500);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (ControlPoint* p : g.getPoints()) {
            p->setX(static_cast<float>(p->getOriginalX() + unit(random) * 0.01 * W));
            p->setY(static_cast<float>(p->getOriginalY() + unit(random) * 0.01 * H));
        }
        g.doThinPlateSpline();
        return g;
    }();
    return f;
}

constexpr int kFillStep = 4;  // the step of the control library's cached fields
constexpr int kFillColumns = W / kFillStep + 1;
constexpr int kFillRows = H / kFillStep + 1;

void fillArgs(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(0)->ArgName("threads")->Iterations(2)->Repetitions(3);
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

// The forward field fill of 1920 × 1200 at the cache's step, m = 1500: one row at a time
// through the function's batch call, as the cached field asks it.
static void SplineFieldFill(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    const RadialBasisFunction& f = fillSpline();
    std::vector<Point<double, 2>> nodes(static_cast<std::size_t>(kFillColumns) * kFillRows);
    std::vector<std::uint8_t> mapped(nodes.size());
    const auto run = [&] {
        parallelRows(kFillRows, [&](int r) {
            Point<double, 2> in[kFillColumns];
            for (int c = 0; c < kFillColumns; ++c)
                in[c] = Point<double, 2>(c * kFillStep, r * kFillStep);
            Point<double, 2>* out = nodes.data() + static_cast<std::size_t>(r) * kFillColumns;
            f.mapForwardMany(in, out, kFillColumns);
            for (int c = 0; c < kFillColumns; ++c)
                mapped[static_cast<std::size_t>(r) * kFillColumns + c] =
                    std::isfinite(out[c].x) && std::isfinite(out[c].y);
        });
    };
    for (auto _ : state)
        run();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(run); });
    // How far the scalar evaluation's answers lie from these (pixels), over every node.
    const ScalarSpline scalar(f);
    std::atomic<double> worst{0.0};
    parallelRows(kFillRows, [&](int r) {
        double rowWorst = 0.0;
        for (int c = 0; c < kFillColumns; ++c) {
            Point<double, 2> p;
            scalar.tryMap(Point<double, 2>(c * kFillStep, r * kFillStep), p);
            const Point<double, 2>& q = nodes[static_cast<std::size_t>(r) * kFillColumns + c];
            rowWorst = std::max({rowWorst, std::fabs(p.x - q.x), std::fabs(p.y - q.y)});
        }
        double seen = worst.load();
        while (rowWorst > seen && !worst.compare_exchange_weak(seen, rowWorst)) {
        }
    });
    state.counters["max_difference_px"] = worst.load();
    state.counters["per_term_ns"] = benchmark::Counter(double(state.iterations()) * kFillColumns * kFillRows * 1500,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SplineFieldFill)->Apply(fillArgs);

// The anchor: the same fill through the scalar evaluation the spline had before, one node at
// a time; on all threads an anchor only while they beat one thread (ParallelAnchor.h).
static void SplineFieldFillScalar(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    const ScalarSpline scalar(fillSpline());
    std::vector<Point<double, 2>> nodes(static_cast<std::size_t>(kFillColumns) * kFillRows);
    std::vector<std::uint8_t> mapped(nodes.size());
    const auto run = [&] {
        parallelRows(kFillRows, [&](int r) {
            for (int c = 0; c < kFillColumns; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * kFillColumns + c;
                mapped[i] = scalar.tryMap(Point<double, 2>(c * kFillStep, r * kFillStep), nodes[i]);
            }
        });
    };
    PlyraBench::timeAnchorRow(state, PlyraBench::threadCount(state.range(0)), run);
    state.counters["per_term_ns"] = benchmark::Counter(double(state.iterations()) * kFillColumns * kFillRows * 1500,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SplineFieldFillScalar)->Apply(fillArgs);
