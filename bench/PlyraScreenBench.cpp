// The screen queries that blends and test patterns make per pixel: ray intersection, the
// inverse mapping and the normal, 10^6 calls per screen type, on 1 thread and on all threads
// (the parametric screens hold no mutable state, so the calls share one screen). Then rays
// through mesh screens of 10k, 100k and 1M triangles beside bare Embree queries on the same
// triangles (rays that meet the mesh once, and rays that cross it twice beside two bare queries), the
// UV-to-point mapping of a mesh screen, and OBJ loading beside tinyobjloader on the same 120 MB file.
#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/MeshScreen.h"
#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/ObjTextParser.h"
#include "PlyraScreen/RuledSurfaceScreen.h"
#include "PlyraScreen/SphericalScreen.h"
#include "BenchThreads.h"
#include "ShareNothingCeiling.h"
#include "Common/Utf.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace PlyraScreen;

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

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
    return PlyraBench::threadCount(state.range(0));
}

// Runs kCalls calls of `call` spread over the threads and sums their results.
template <typename Call>
void runCalls(benchmark::State& state, Kind kind, Call call) {
    const std::unique_ptr<IScreenGeometry> screen = makeScreen(kind);
    const Inputs inputs = makeInputs(*screen);
    const int threads = threadCount(state);
    const auto run = [&](int count) {
        std::vector<double> sums(static_cast<std::size_t>(count), 0.0);
        std::vector<std::thread> workers;
        for (int t = 0; t < count; ++t) {
            workers.emplace_back([&, t] {
                double sum = 0;
                for (int i = t; i < kCalls; i += count)
                    sum += call(*screen, inputs, i % kInputs);
                sums[static_cast<std::size_t>(t)] = sum;
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        benchmark::DoNotOptimize(sums.data());
    };
    for (auto _ : state)
        run(threads);
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["threads"] = threads;
    PlyraBench::reportScaling(state, threads, [&](int count) { return PlyraBench::secondsOf([&] { run(count); }); });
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

}  // namespace

#define PLYRA_SCREEN_BENCH(function, kind)                                                                             \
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

namespace {

// ---- Rays through mesh screens ---------------------------------------------------------------

constexpr int kRaysPerIteration = 200000;
constexpr double kDomeRadius = 10.0;

// A hemisphere of 4 r^2 triangles around the origin, with UVs.
std::vector<Triangle> dome(int r) {
    const int rows = r, columns = 2 * r;
    const auto at = [&](int i, int j) {
        const double theta = 2 * M_PI * i / columns, phi = 0.5 * M_PI * j / rows;
        MeshVertex v;
        v.position = {kDomeRadius * std::cos(phi) * std::sin(theta), kDomeRadius * std::cos(phi) * std::cos(theta),
                      kDomeRadius * std::sin(phi)};
        v.uv = {static_cast<double>(i) / columns, 1.0 - static_cast<double>(j) / rows};
        return v;
    };
    std::vector<Triangle> triangles;
    triangles.reserve(static_cast<std::size_t>(2 * rows * columns));
    const auto add = [&triangles](const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
        Triangle t;
        t.setCorner(0, a);
        t.setCorner(1, b);
        t.setCorner(2, c);
        t.computeDerived();
        triangles.push_back(t);
    };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            add(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            add(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return triangles;
}

class DomeScreen : public MeshScreen {
public:
    explicit DomeScreen(int r) {
        m_triangles = dome(r);
        addScreenToScene();
    }
    const std::string& getType() const override {
        static const std::string name = "class DomeScreen";
        return name;
    }
    void serialize(std::wostream&, int) override {}
    void deserialize(xercesc::DOMNode*) override {}
    void updateGeometry(IScreenConfig*) override {}
    bool hasParameterization() const override { return true; }
};

// The same triangles in an Embree scene of the benchmark's own, queried without our wrapper.
class BareScene {
public:
    explicit BareScene(const std::vector<Triangle>& triangles) {
        m_device = rtcNewDevice(nullptr);
        m_scene = rtcNewScene(m_device);
        rtcSetSceneFlags(m_scene, RTC_SCENE_FLAG_ROBUST);
        rtcSetSceneBuildQuality(m_scene, RTC_BUILD_QUALITY_HIGH);
        RTCGeometry geometry = rtcNewGeometry(m_device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices = static_cast<float*>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 16, 3 * triangles.size()));
        auto* indices = static_cast<unsigned*>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, triangles.size()));
        for (std::size_t i = 0; i < triangles.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k) {
                const Point3D& p = triangles[i].corners[k].position;
                float* v = vertices + 4 * (3 * i + k);
                v[0] = static_cast<float>(p.x);
                v[1] = static_cast<float>(p.y);
                v[2] = static_cast<float>(p.z);
                indices[3 * i + k] = static_cast<unsigned>(3 * i + k);
            }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(m_scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(m_scene);
    }
    ~BareScene() {
        rtcReleaseScene(m_scene);
        rtcReleaseDevice(m_device);
    }
    bool hits(const Point3D& direction) const {
        float distance = 0;
        return hit({0, 0, 0}, direction, 0.0f, distance);
    }
    // The nearest hit at a distance of at least `start`.
    bool hit(const Point3D& origin, const Point3D& direction, float start, float& distance) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit query{};
        query.ray.org_x = static_cast<float>(origin.x);
        query.ray.org_y = static_cast<float>(origin.y);
        query.ray.org_z = static_cast<float>(origin.z);
        query.ray.dir_x = static_cast<float>(direction.x);
        query.ray.dir_y = static_cast<float>(direction.y);
        query.ray.dir_z = static_cast<float>(direction.z);
        query.ray.tnear = start;
        query.ray.tfar = std::numeric_limits<float>::infinity();
        query.ray.mask = 0xFFFFFFFFu;
        query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(m_scene, &context, &query);
        distance = query.ray.tfar;
        return query.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }

private:
    RTCDevice m_device;
    RTCScene m_scene;
};

// Meshes are built once per size and kept for the whole run.
struct DomeFixture {
    std::unique_ptr<DomeScreen> screen;
    std::unique_ptr<BareScene> bare;
    std::vector<Point3D> directions;  // from the centre: each meets the dome once
    std::vector<Point3D> crossing;    // from kOutside: each enters the dome and leaves it
};

// Rays from in front of the dome through its inside cross it twice.
const Point3D kOutside(0, -3 * kDomeRadius, 0.2 * kDomeRadius);

const DomeFixture& domeOf(int triangles) {
    static std::map<int, DomeFixture> fixtures;
    DomeFixture& fixture = fixtures[triangles];
    if (!fixture.screen) {
        const int r = static_cast<int>(std::lround(std::sqrt(triangles / 4.0)));
        fixture.screen = std::make_unique<DomeScreen>(r);
        fixture.bare = std::make_unique<BareScene>(fixture.screen->getTriangles());
        std::mt19937 random(11);
        std::uniform_real_distribution<double> azimuth(0, 2 * M_PI), elevation(0.05, 1.5);
        for (int i = 0; i < 65536; ++i) {
            const double theta = azimuth(random), phi = elevation(random);
            fixture.directions.emplace_back(std::cos(phi) * std::sin(theta), std::cos(phi) * std::cos(theta),
                                            std::sin(phi));
        }
        std::uniform_real_distribution<double> across(-0.5 * kDomeRadius, 0.5 * kDomeRadius),
            up(0.2 * kDomeRadius, 0.7 * kDomeRadius);
        for (int i = 0; i < 65536; ++i)
            fixture.crossing.push_back(Point3D(across(random), 0, up(random)) - kOutside);
    }
    return fixture;
}

// An anchor (the bare queries) is also checked against its one thread (ParallelAnchor.h).
template <typename Cast>
void castRays(benchmark::State& state, PlyraBench::RowKind kind, bool crossing, Cast cast) {
    const DomeFixture& fixture = domeOf(static_cast<int>(state.range(0)));
    const std::vector<Point3D>& rays = crossing ? fixture.crossing : fixture.directions;
    const int wanted = static_cast<int>(state.range(1));
    const int threads = PlyraBench::threadCount(wanted);
    std::atomic<long long> hits{0};
    const auto run = [&](int count) {
        std::vector<std::thread> workers;
        for (int t = 0; t < count; ++t)
            workers.emplace_back([&, t] {
                long long mine = 0;
                for (int i = t; i < kRaysPerIteration; i += count)
                    mine += cast(fixture, rays[static_cast<std::size_t>(i) % rays.size()]);
                hits += mine;
            });
        for (std::thread& worker : workers)
            worker.join();
    };
    double seconds = 0.0;
    for (auto _ : state)
        seconds += PlyraBench::secondsOf([&] { run(threads); });
    state.SetItemsProcessed(state.iterations() * kRaysPerIteration);
    state.counters["threads"] = threads;
    state.counters["hits per ray"] =
        static_cast<double>(hits.load()) / (static_cast<double>(state.iterations()) * kRaysPerIteration);
    const auto oneRun = [&](int count) { return PlyraBench::secondsOf([&] { run(count); }); };
    PlyraBench::reportScaling(state, kind, threads, seconds / double(state.iterations()), oneRun);
}

// Rays from the dome's centre, each meeting it once: every hit of the ray, the first hit alone,
// and the bare query.
void BM_MeshScreenIntersect(benchmark::State& state) {
    castRays(state, PlyraBench::RowKind::ours, false, [](const DomeFixture& f, const Point3D& d) {
        return f.screen->intersect({0, 0, 0}, d).count();
    });
}

void BM_MeshScreenIntersectNearest(benchmark::State& state) {
    castRays(state, PlyraBench::RowKind::ours, false, [](const DomeFixture& f, const Point3D& d) {
        return f.screen->intersectNearest({0, 0, 0}, d).count();
    });
}

void BM_BareEmbreeIntersect(benchmark::State& state) {
    castRays(state, PlyraBench::RowKind::anchor, false,
             [](const DomeFixture& f, const Point3D& d) { return f.bare->hits(d) ? 1 : 0; });
}

// Rays that cross the dome twice: every hit of the ray beside two bare queries (the second
// from just past the first hit).
void BM_MeshScreenIntersectTwice(benchmark::State& state) {
    castRays(state, PlyraBench::RowKind::ours, true, [](const DomeFixture& f, const Point3D& d) {
        return f.screen->intersect(kOutside, kOutside + d).count();
    });
}

void BM_BareEmbreeIntersectTwice(benchmark::State& state) {
    castRays(state, PlyraBench::RowKind::anchor, true, [](const DomeFixture& f, const Point3D& d) {
        float first = 0, second = 0;
        if (!f.bare->hit(kOutside, d, 0.0f, first))
            return 0;
        return f.bare->hit(kOutside, d, first + 0.001f, second) ? 2 : 1;
    });
}

// ---- UV to mesh point -------------------------------------------------------------------------

constexpr int kMappingsPerIteration = 1000000;

// kMappingsPerIteration calls of `screen.mapInto3D` over 4096 UVs (a few outside the mesh,
// extrapolated), spread over the threads; the flat screen beside it is the anchor without
// any search or cache (checked against its one thread, ParallelAnchor.h).
void mapIntoSpace(benchmark::State& state, PlyraBench::RowKind kind, const IScreenGeometry& screen) {
    const int threads = threadCount(state);
    std::vector<Point<double, 2>> uvs;
    for (int i = 0; i < kInputs; ++i)
        uvs.emplace_back((i % 64 + 0.5) / 62.0 - 0.01, (i / 64 + 0.5) / 62.0 - 0.01);
    std::atomic<long long> found{0};
    const auto run = [&](int count) {
        std::vector<std::thread> workers;
        for (int t = 0; t < count; ++t)
            workers.emplace_back([&, t] {
                long long mine = 0;
                Point3D p;
                for (int i = t; i < kMappingsPerIteration; i += count)
                    mine += screen.mapInto3D(uvs[static_cast<std::size_t>(i % kInputs)], p, true) ? 1 : 0;
                found += mine;
            });
        for (std::thread& worker : workers)
            worker.join();
    };
    double seconds = 0.0;
    for (auto _ : state)
        seconds += PlyraBench::secondsOf([&] { run(threads); });
    state.SetItemsProcessed(state.iterations() * kMappingsPerIteration);
    state.counters["threads"] = threads;
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kMappingsPerIteration,
                                                   benchmark::Counter::kIsRate);
    state.counters["found fraction"] =
        static_cast<double>(found.load()) / (static_cast<double>(state.iterations()) * kMappingsPerIteration);
    const auto oneRun = [&](int count) { return PlyraBench::secondsOf([&] { run(count); }); };
    PlyraBench::reportScaling(state, kind, threads, seconds / double(state.iterations()), oneRun);
}

void BM_MeshScreenMapInto3D(benchmark::State& state) {
    mapIntoSpace(state, PlyraBench::RowKind::ours, *domeOf(10000).screen);
}

void BM_FlatScreenMapInto3D(benchmark::State& state) {
    const FlatScreen screen(4, 2);
    mapIntoSpace(state, PlyraBench::RowKind::anchor, screen);
}

void meshSizes(benchmark::internal::Benchmark* b) {
    for (const int triangles : {10000, 100000, 1000000})
        for (const int threads : {1, 0})
            b->Args({triangles, threads});
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

// ---- OBJ loading -----------------------------------------------------------------------------

// A grid mesh written as an OBJ file of about 120 MB (vertices, UVs, one normal, quad faces:
// 2.2 million triangles).
class ObjFile {
public:
    ObjFile() {
        m_path =
            (std::filesystem::temp_directory_path() / ("plyra-bench-" + std::to_string(::getpid()) + ".obj")).string();
        std::ofstream out(m_path, std::ios::binary);
        const int n = 1050;
        char line[128];
        out << "vn 0 0 1\n";
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                out.write(line, std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", i * 0.01, j * 0.01,
                                              0.001 * ((i * j) % 97)));
                out.write(line, std::snprintf(line, sizeof line, "vt %.6f %.6f\n", double(i) / n, double(j) / n));
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
                out.write(line, std::snprintf(line, sizeof line, "f %d/%d/1 %d/%d/1 %d/%d/1 %d/%d/1\n", a, a, b, b, c,
                                              c, d, d));
            }
        out.close();
        m_bytes = static_cast<long long>(std::filesystem::file_size(m_path));
    }
    ~ObjFile() { std::remove(m_path.c_str()); }
    const std::string& path() const { return m_path; }
    long long bytes() const { return m_bytes; }

private:
    std::string m_path;
    long long m_bytes = 0;
};

const ObjFile& objFile() {
    static const ObjFile file;
    return file;
}

// The process's peak resident memory in MiB since the last resetPeakMemory (VmHWM), 0 where
// the system does not tell.
double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0.0;
}

// Starts a new peak at the current resident size.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The whole load of the file, on 1 thread of oneTBB or all of them (the parser's two threads
// are its own), with the time of each stage and the peak memory as counters. On all threads it
// reports its efficiency beside the share-nothing ceiling, one thread of oneTBB (the parser's
// two still its own) standing for one.
void BM_OBJScreenLoad(benchmark::State& state) {
    const PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const ObjFile& file = objFile();
    double peak = 0.0;
    OBJScreen::LoadTimes load;
    MeshScreen::BuildTimes build;
    for (auto _ : state) {
        resetPeakMemory();
        const double before = peakMemoryMiB();
        {
            OBJScreen screen;
            screen.deserializeFromFile(Common::utf8ToWide(file.path()));
            benchmark::DoNotOptimize(screen.getStatus());
            const auto add = [](double& sum, double value) { sum += value; };
            const OBJScreen::LoadTimes& l = screen.getLoadTimes();
            const MeshScreen::BuildTimes& b = screen.getBuildTimes();
            for (auto [sum, value] : {std::pair{&load.read, l.read},
                                      {&load.blank, l.blank},
                                      {&load.parse, l.parse},
                                      {&load.assemble, l.assemble},
                                      {&load.hash, l.hash},
                                      {&load.build, l.build},
                                      {&build.spaceTree, b.spaceTree},
                                      {&build.uvTree, b.uvTree},
                                      {&build.regionMap, b.regionMap},
                                      {&build.outline, b.outline},
                                      {&build.bounds, b.bounds},
                                      {&build.scene, b.scene}})
                add(*sum, value);
        }
        peak = std::max(peak, peakMemoryMiB() - before);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes());
    // What a load needs beyond what the process held before it, against the file's size.
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = static_cast<double>(file.bytes()) / (1024.0 * 1024.0);
    // Seconds per load; the build's parts run side by side (their sum exceeds build_s).
    const double n = static_cast<double>(state.iterations());
    for (const auto& [name, seconds] : {std::pair{"read_s", load.read},
                                        {"blank_s", load.blank},
                                        {"parse_s", load.parse},
                                        {"assemble_s", load.assemble},
                                        {"hash_s (beside)", load.hash},
                                        {"build_s", load.build},
                                        {"build.space_tree_s", build.spaceTree},
                                        {"build.uv_tree_s", build.uvTree},
                                        {"build.region_map_s", build.regionMap},
                                        {"build.outline_s", build.outline},
                                        {"build.bounds_s", build.bounds},
                                        {"build.scene_s", build.scene}})
        state.counters[name] = seconds / n;
    const int threads = PlyraBench::threadCount(state.range(0));
    state.counters["threads"] = threads;
    PlyraBench::reportScaling(state, threads, [&](int) {
        return PlyraBench::secondsOf([&] {
            OBJScreen screen;
            screen.deserializeFromFile(Common::utf8ToWide(file.path()));
            benchmark::DoNotOptimize(screen.getStatus());
        });
    });
}

// The parser alone, with the first rules (0) or the full syntax the loader reads with (1),
// on one thread of oneTBB or all of them (0), reporting its efficiency beside the
// share-nothing ceiling on all.
void BM_ObjTextParse(benchmark::State& state) {
    const PlyraBench::ThreadLimit limit(static_cast<int>(state.range(1)));
    const ObjFile& file = objFile();
    std::ifstream in(file.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const ObjSyntax syntax = state.range(0) == 1 ? ObjSyntax::Full : ObjSyntax::Basic;
    const auto parse = [&] {
        ObjTextData data;
        parseObjText(data, text, syntax);
        benchmark::DoNotOptimize(data.faces.size());
    };
    for (auto _ : state)
        parse();
    state.SetBytesProcessed(state.iterations() * file.bytes());
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)),
                              [&](int) { return PlyraBench::secondsOf(parse); });
}

void BM_TinyObjLoader(benchmark::State& state) {
    const ObjFile& file = objFile();
    for (auto _ : state) {
        tinyobj::attrib_t attributes;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warnings, errors;
        const bool ok = tinyobj::LoadObj(&attributes, &shapes, &materials, &warnings, &errors, file.path().c_str());
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes());
}

}  // namespace

BENCHMARK(BM_MeshScreenIntersect)->Apply(meshSizes);
BENCHMARK(BM_MeshScreenIntersectNearest)->Apply(meshSizes);
BENCHMARK(BM_BareEmbreeIntersect)->Apply(meshSizes);
BENCHMARK(BM_MeshScreenIntersectTwice)->Apply(meshSizes);
BENCHMARK(BM_BareEmbreeIntersectTwice)->Apply(meshSizes);
BENCHMARK(BM_MeshScreenMapInto3D)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatScreenMapInto3D)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OBJScreenLoad)->Arg(1)->Arg(0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjTextParse)
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// The anchor: tinyobjloader reads the file on one thread, whatever the argument.
BENCHMARK(BM_TinyObjLoader)->Arg(1)->Arg(0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
