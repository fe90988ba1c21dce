// The screen queries that blends and test patterns make per pixel: ray intersection, the
// inverse mapping and the normal, 10^6 calls per screen type, on 1 thread and on all threads
// (the parametric screens hold no mutable state, so the calls share one screen).
#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/RuledSurfaceScreen.h"
#include "PlyraScreen/SphericalScreen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kCalls = 1000000;
constexpr int kInputs = 4096;

enum class Kind { Flat, Cylinder, Sphere, Ruled };

std::unique_ptr<IScreenGeometry> makeScreen(Kind kind) {
    switch (kind) {
    case Kind::Flat: return std::make_unique<FlatScreen>(4, 2);
    case Kind::Cylinder: return std::make_unique<CylinderScreen>(Point3D(0, 0, 0), 3, -1, 1, 2);
    case Kind::Sphere: return std::make_unique<SphericalScreen>(Point3D(0, 0, 0), 3, -1, 1, -0.5, 0.7);
    case Kind::Ruled: return std::make_unique<RuledSurfaceScreen>(4, 2, 0, 1.2, 0, 0.6);
    }
    return nullptr;
}

// Rays from the screen's eye (or centre) through points spread over its section.
struct Inputs {
    std::vector<Point3D> surface;
    Point3D eye;
};

Inputs makeInputs(const IScreenGeometry& screen) {
    Inputs in;
    in.eye = screen.isPlanar() ? screen.getEyepoint() : screen.getEyepoint() - Point3D(0, 0.5, 0);
    for (int i = 0; i < kInputs; ++i) {
        Point3D p;
        screen.mapInto3D({(i % 64 + 0.5) / 64.0, (i / 64 + 0.5) / 64.0}, p, true);
        in.surface.push_back(p);
    }
    return in;
}

int threadCount(const benchmark::State& state) {
    const int wanted = static_cast<int>(state.range(0));
    return wanted > 0 ? wanted : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Runs kCalls calls of `call` spread over the threads and sums their results.
template <typename Call>
void runCalls(benchmark::State& state, Kind kind, Call call) {
    const std::unique_ptr<IScreenGeometry> screen = makeScreen(kind);
    const Inputs inputs = makeInputs(*screen);
    const int threads = threadCount(state);
    for (auto _ : state) {
        std::vector<double> sums(static_cast<std::size_t>(threads), 0.0);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                double sum = 0;
                for (int i = t; i < kCalls; i += threads)
                    sum += call(*screen, inputs, i % kInputs);
                sums[static_cast<std::size_t>(t)] = sum;
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["threads"] = threads;
}

void BM_Intersect(benchmark::State& state, Kind kind) {
    runCalls(state, kind, [](const IScreenGeometry& screen, const Inputs& in, int i) {
        const IntersectionSet hits = screen.intersect(in.eye, in.surface[static_cast<std::size_t>(i)]);
        return hits.empty() ? 0.0 : hits.first().point.x;
    });
}

void BM_MapInto2D(benchmark::State& state, Kind kind) {
    runCalls(state, kind, [](const IScreenGeometry& screen, const Inputs& in, int i) {
        return screen.mapInto2D(in.surface[static_cast<std::size_t>(i)], false).x;
    });
}

void BM_ScreenNormal(benchmark::State& state, Kind kind) {
    runCalls(state, kind, [](const IScreenGeometry& screen, const Inputs& in, int i) {
        return screen.getScreenNormal(in.surface[static_cast<std::size_t>(i)]).y;
    });
}

} // namespace

#define PLYRA_SCREEN_BENCH(function, kind)                                                                  \
    BENCHMARK_CAPTURE(function, kind, Kind::kind)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)

PLYRA_SCREEN_BENCH(BM_Intersect, Flat);
PLYRA_SCREEN_BENCH(BM_Intersect, Cylinder);
PLYRA_SCREEN_BENCH(BM_Intersect, Sphere);
PLYRA_SCREEN_BENCH(BM_Intersect, Ruled);
PLYRA_SCREEN_BENCH(BM_MapInto2D, Flat);
PLYRA_SCREEN_BENCH(BM_MapInto2D, Cylinder);
PLYRA_SCREEN_BENCH(BM_MapInto2D, Sphere);
PLYRA_SCREEN_BENCH(BM_MapInto2D, Ruled);
PLYRA_SCREEN_BENCH(BM_ScreenNormal, Flat);
PLYRA_SCREEN_BENCH(BM_ScreenNormal, Cylinder);
PLYRA_SCREEN_BENCH(BM_ScreenNormal, Sphere);
PLYRA_SCREEN_BENCH(BM_ScreenNormal, Ruled);
