// Benchmarks of the warp model: filling the step-4 cache of a device proxy's forward field
// from a 1920 × 1200 control-point warp of 30 × 50 points, and lookups through the filled
// cache beside lookups through the warp itself. Benchmarks of the raster blending: the tile
// blender on three overlapping regions up to a 1600 × 1600 canvas, and the constraint blender
// filling a 1921 × 1081 lattice between three thick polylines. Benchmarks of the mode blenders:
// a spherical wall of three 60 × 40-degree frustums, initialised, blended up to 1600 × 1600 and
// sampled at the full resolution of the three projectors; the pose mode on a cylinder and the
// custom planar mode on quad layouts; the whole blend calculation of a planar wall of three
// 1920 × 1080 projectors overlapping by 15 % from its document state, beside the planar blender
// alone on the same canvas, and the reads of the whole through the warps alone; the alignment
// patterns. Every parallel case runs with one thread and
// with all threads (argument 1 or 0); their ratio is the parallel efficiency. Benchmarks of the
// black-level blend: two 1920 × 1080 DMDs overlapping by half on a flat wall, the lattice image by
// nearest edges and by edge buckets at a smoothing distance of 50, beside a plain loop that maps
// every pixel to the wall and onto the other DMD (the least any per-pixel method costs).
#include "PlyraControl/blacklevel/BlackLevelBlender.h"
#include "PlyraControl/blacklevel/Screen3DToDMDMap.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/BlendingCanvasResolution.h"
#include "PlyraControl/channels/BasicPoseBlender.h"
#include "PlyraControl/channels/ChannelBlender.h"
#include "PlyraControl/channels/CustomPlanarBlender.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/channels/PlanarBlender.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/channels/ProjectionModelScriptRunner.h"
#include "PlyraControl/channels/ScreenToChannelMap.h"
#include "PlyraControl/channels/ScriptedProjectionModel.h"
#include "PlyraControl/channels/Viewport.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/InterSet.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "PlyraControl/raster/BlendConstraintMap.h"
#include "PlyraControl/raster/RasterBlender2.h"
#include "PlyraControl/raster/RasterBlender3.h"
#include "PlyraControl/warp/CachedVectorField.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraControl/warp/ILatticeBatch.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Common/ParallelFor.h"
#include "Common/Utf.h"
#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/FlatScreen.h"
#include "Devices/PatternInterfaces.h"
#include "DeviceHub/Device.h"
#include "DeviceHub/DeviceType.h"
#include "Transforms/RadialBasisFunction.h"

#include "BenchThreads.h"
#include "ShareNothingCeiling.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <tbb/info.h>

#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1200;
constexpr int kRows = 30;
constexpr int kColumns = 50;
constexpr int kLookups = 20000;

using PlyraBench::ThreadLimit;

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads report their efficiency (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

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
    const auto run = [&] {
        Vento4CodecLib::CachedVectorField cache(4);
        cache.fill(warp.getForwardMap());
        benchmark::DoNotOptimize(cache.map(960.0f, 600.0f));
    };
    for (auto _ : state)
        run();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(run); });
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
    const auto run = [&] {
        Common::parallelForRanges(0, kLookups, 256, [&](const Common::IndexRange& range) {
            for (int i = range.begin(); i < range.end(); ++i)
                results[std::size_t(i)] = field.map(points[std::size_t(i)].x, points[std::size_t(i)].y);
        });
        benchmark::DoNotOptimize(results.data());
    };
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * kLookups);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK_TEMPLATE(lookUp, true)->Name("lookUpCached")->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime();
BENCHMARK_TEMPLATE(lookUp, false)->Name("lookUpThroughTheWarp")->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime();

// A mode blender of three rectangular regions (fractions of the canvas) overlapping in two bands.
class ThreeRegionBlender : public RasterBlender2 {
public:
    ThreeRegionBlender() {
        m_numRegions = 3;
        initialize();
    }
    bool isInRegion(double x, double y, int region) const override {
        const Rect& r = kRegions[region];
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    }
    bool isInRegion(int pixelIndex, int region) const override {
        const int width = getHorizResolution();
        return isInRegion((pixelIndex % width + 0.5) / width, (pixelIndex / width + 0.5) / getVertResolution(), region);
    }
    int getStackHeightFromDuplicateChannelExtent(int) const override { return 1; }

private:
    struct Rect {
        double left, top, right, bottom;
    };
    static constexpr Rect kRegions[3] = {{0.0, 0.0, 0.4, 1.0}, {0.3, 0.0, 0.7, 1.0}, {0.6, 0.0, 1.0, 1.0}};
};

void rasterBlendThreeRegions(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    const auto run = [&] {
        ThreeRegionBlender blender;
        blender.blend(1600, 1600);
        benchmark::DoNotOptimize(blender.getBlendUV(800, 800, 1));
        state.counters["pixels"] = double(blender.getHorizResolution()) * blender.getVertResolution();
    };
    for (auto _ : state)
        run();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(rasterBlendThreeRegions)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs on its caller's thread only: no thread argument.
void constraintBlendThickPolylines(benchmark::State& state) {
    ConstraintPolylineSet lines;
    lines.insert({{0, 0, 1.0}, {1920, 0, 1.0}, {1920, 1080, 1.0}, {0, 1080, 1.0}, {0, 0, 1.0}});
    lines.insert({{300, 200, 0.4}, {900, 700, 0.6}, {1500, 300, 0.5}});
    lines.insert({{200, 900, 0.8}, {1700, 950, 0.3}});
    const BlendConstraintMap map(1921, 1081, lines, true, 27.0);
    for (auto _ : state) {
        Blending::RasterBlender3 blender(&map, 15, 0.00001);
        blender.blend(0, 0);
        double value = 0.0;
        blender.getBlendValue(960, 540, value);
        benchmark::DoNotOptimize(value);
    }
    state.counters["points"] = 1921.0 * 1081.0;
}
BENCHMARK(constraintBlendThickPolylines)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kProjectorWidth = 1920;
constexpr int kProjectorHeight = 1080;

// Reads every pixel centre of the three images a row at a time, rows spread over the threads.
double sampleImages(const std::vector<std::unique_ptr<GrayscaleImage>>& images) {
    std::vector<double> rowSums(static_cast<std::size_t>(kProjectorHeight) * images.size(), 0.0);
    Common::parallelFor(0, static_cast<int>(rowSums.size()), [&](int i) {
        const GrayscaleImage& image = *images[static_cast<std::size_t>(i / kProjectorHeight)];
        const float y = float(i % kProjectorHeight) + 0.5f;
        float row[kProjectorWidth];
        PlyraControl::readLatticeRow(image, 0.5f, y, kProjectorWidth, row);
        double sum = 0.0;
        for (float value : row)
            sum += value;
        rowSums[static_cast<std::size_t>(i)] = sum;
    });
    double total = 0.0;
    for (double sum : rowSums)
        total += sum;
    return total;
}

// Every set's blend image as the export asks for them: all at once, the calculation done.
std::vector<std::unique_ptr<GrayscaleImage>> blendImagesOf(const PlyraControl::Configuration& configuration) {
    std::vector<Blend::ImageRequest> requests;
    for (const auto& entry : configuration.getSets())
        requests.push_back({entry.second->getBlend(), true});
    std::vector<std::unique_ptr<GrayscaleImage>> images;
    for (Blend::ImageAnswer& answer : Blend::getBlendImageAdapters(requests)) {
        if (answer.failure)
            std::rethrow_exception(answer.failure);
        images.push_back(std::move(answer.image));
    }
    return images;
}

// The planar wall as a document holds it: three sets side by side on the planar canvas, 15 %
// overlap.
void addPlanarWallOfThree(PlyraControl::Configuration& configuration) {
    for (int i = 0; i < 3; ++i) {
        auto* set = new PlyraControl::Set(PlyraProjectorUID(L"P" + std::to_wstring(i)),
                                          {kProjectorWidth, kProjectorHeight}, L"P", {3, 3});
        set->setCanvasPosition({i, 0});
        configuration.addSet(set);
    }
    configuration.setPlanarHOverlapPercent(15.0);
    configuration.setBlendMode(BlendModePlanar);
}

// The canvas maxima the document's calculation gives its planar blender.
Point<int, 2> documentCanvasMaxima(const PlyraControl::Configuration& configuration) {
    double width = 0.0;
    double height = 0.0;
    PlyraControl::BlendingCanvasResolution::getCanvasResolutionsPlanar(width, height, configuration);
    PlyraControl::BlendingCanvasResolution::scaleCanvasResolutions(width, height);
    return {static_cast<int>(width), static_cast<int>(height)};
}

// The anchor of the document's calculation: the planar blender alone on the same cells and the
// same canvas, read at every pixel without the warps. On all threads it is an anchor only while
// they beat one thread (ParallelAnchor.h).
void planarWallOfThree(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    PlyraControl::Configuration configuration;
    addPlanarWallOfThree(configuration);
    const Point<int, 2> maxima = documentCanvasMaxima(configuration);
    PlanarBlender blender(&configuration);
    const auto run = [&] {
        blender.initialize();
        blender.blend(maxima.x, maxima.y);
        std::vector<std::unique_ptr<GrayscaleImage>> images;
        for (int i = 0; i < 3; ++i)
            images.push_back(blender.getImageAdapter(i, kProjectorWidth, kProjectorHeight));
        benchmark::DoNotOptimize(sampleImages(images));
        state.counters["canvas"] = double(blender.getHorizResolution()) * blender.getVertResolution();
    };
    PlyraBench::timeAnchorRow(state, PlyraBench::threadCount(state.range(0)), run);
}
BENCHMARK(planarWallOfThree)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole blend calculation of the same wall from the document state: the inter-set state
// sizes the canvas from the projectors, blends, and every set answers its blend seen through
// its warp, read at every pixel. The blender alone (planarWallOfThree) is its anchor.
void precalcFullResBlendPlanarWallOfThree(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    PlyraControl::Configuration configuration;
    addPlanarWallOfThree(configuration);
    const auto run = [&] {
        configuration.precalcFullResBlend(true);
        benchmark::DoNotOptimize(sampleImages(blendImagesOf(configuration)));
        const PlanarBlender* blender = configuration.getInterSet()->getPlanarBlender();
        state.counters["canvas"] = double(blender->getHorizResolution()) * blender->getVertResolution();
    };
    for (auto _ : state)
        run();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(precalcFullResBlendPlanarWallOfThree)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reads of the whole alone: the blends calculated once, then every iteration makes the
// three sets' blend images (the warp's cached field filled) and reads every pixel. Items are
// pixels, so the rate is the cost of one pixel.
void planarWallReadsThroughTheWarp(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    PlyraControl::Configuration configuration;
    addPlanarWallOfThree(configuration);
    configuration.precalcFullResBlend(true);
    const auto run = [&] { benchmark::DoNotOptimize(sampleImages(blendImagesOf(configuration))); };
    for (auto _ : state)
        run();
    state.SetItemsProcessed(state.iterations() * 3 * kProjectorWidth * kProjectorHeight);
    const int threads = PlyraBench::threadCount(state.range(0));
    const auto oneRun = [&](int) { return PlyraBench::secondsOf(run); };
    // Its threads share nothing but what they read, balanced to 0.2 ms, with
    // some 0.1 ms of serial work a run; what it misses of the ceiling is what this machine's
    // cores lose on such work when several are busy (reportCopiesScaling).
    PlyraBench::reportCopiesScaling(state, threads, PlyraBench::reportScaling(state, threads, oneRun), oneRun);
}
BENCHMARK(planarWallReadsThroughTheWarp)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void sphericalWallOfThree(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    PlyraControl::Configuration configuration;
    for (int i = 0; i < 3; ++i) {
        auto* set = new PlyraControl::Set(PlyraProjectorUID(L"S" + std::to_wstring(i)),
                                          {kProjectorWidth, kProjectorHeight}, L"S", {3, 3});
        // 60 x 40 degrees each, 10 degrees of overlap between neighbours.
        set->getBlend()->setSphericalBlendExtents(Frustum({0, 0, 0}, {(i - 1) * 50.0 * kDegree, 0, 0}, -30 * kDegree,
                                                          30 * kDegree, 20 * kDegree, -20 * kDegree, kProjectorWidth,
                                                          kProjectorHeight));
        configuration.addSet(set);
    }
    ChannelBlender blender(&configuration);
    const auto run = [&] {
        blender.initialize(&configuration);
        blender.blend(1600, 1600);
        std::vector<std::unique_ptr<GrayscaleImage>> images;
        for (int i = 0; i < 3; ++i)
            images.push_back(blender.getImageAdapter(i, kProjectorWidth, kProjectorHeight));
        benchmark::DoNotOptimize(sampleImages(images));
        state.counters["canvas"] = double(blender.getHorizResolution()) * blender.getVertResolution();
    };
    for (auto _ : state)
        run();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(sphericalWallOfThree)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Three projectors side by side inside a 180-degree cylinder, blended in pose mode with the
// occlusion test on; each iteration blends and reads one projector's image on a 192 x 120 grid
// whose outer columns miss the screen, so the extrapolation limit decides their cost.
void poseBlendCylinder(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    constexpr double kDegree = 0.017453292519943295;
    PlyraControl::Configuration configuration;
    configuration.setScreenGeometryInterface(std::make_shared<PlyraScreen::CylinderScreen>(
        Point<double, 3>{0, 0, 0}, 3.0, -90 * kDegree, 90 * kDegree, 2.0));
    configuration.setProjectorCentricBlendExtrapolationLimit(static_cast<int>(state.range(1)));
    for (int p = 0; p < 3; ++p) {
        auto* set = new PlyraControl::Set(PlyraProjectorUID(std::wstring(1, static_cast<wchar_t>(L'A' + p))),
                                          {kWidth, kHeight}, L"Projector", {3, 3});
        const Viewport pose({0, -0.5, 0}, {(p - 1) * 55 * kDegree, 0, 0}, -32 * kDegree, 32 * kDegree, 20 * kDegree,
                            -20 * kDegree, kWidth, kHeight);
        set->getBlend()->setPoseBlendProjectionModel(std::make_shared<PlanarProjectionModel>(pose));
        configuration.addSet(set);
    }
    const auto run = [&] {
        BasicPoseBlender blender(&configuration);
        blender.blend(400, 400);
        std::unique_ptr<GrayscaleImage> image(blender.getImageAdapter(0, kWidth, kHeight));
        double sum = 0.0;
        for (int y = 0; y < kHeight; y += 10)
            for (int x = 0; x < kWidth; x += 10)
                sum += image->getLatticeValue(static_cast<float>(x), static_cast<float>(y));
        benchmark::DoNotOptimize(sum);
    };
    for (auto _ : state)
        run();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(poseBlendCylinder)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 20})
    ->Args({0, 20})
    ->ArgNames({"threads", "limit"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Three projectors whose 64 x 36-quad layouts overlap by a fifth of their width on the screen;
// each iteration blends and reads one projector's image on a 192 x 120 grid.
void customPlanarBlend(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    PlyraControl::Configuration configuration;
    for (int p = 0; p < 3; ++p) {
        CustomPlanarScreenToChannelMap::Samples samples;
        for (int r = 0; r <= 36; ++r)
            for (int c = 0; c <= 64; ++c)
                samples.push_back({{c * kWidth / 64.0, r * kHeight / 36.0}, {(p * 0.8 + c / 64.0) / 2.6, r / 36.0}});
        auto* set = new PlyraControl::Set(PlyraProjectorUID(std::wstring(1, static_cast<wchar_t>(L'A' + p))),
                                          {kWidth, kHeight}, L"Projector", {3, 3});
        set->getBlend()->setCustomPlanarScreenToChannelMap(
            std::make_shared<CustomPlanarScreenToChannelMap>(samples, Point<int, 2>{65, 37}, nullptr));
        configuration.addSet(set);
    }
    const auto run = [&] {
        CustomPlanarBlender blender(&configuration);
        blender.blend(400, 400);
        std::unique_ptr<GrayscaleImage> image(blender.getImageAdapter(1, kWidth, kHeight));
        double sum = 0.0;
        for (int y = 0; y < kHeight; y += 10)
            for (int x = 0; x < kWidth; x += 10)
                sum += image->getLatticeValue(static_cast<float>(x), static_cast<float>(y));
        benchmark::DoNotOptimize(sum);
    };
    for (auto _ : state)
        run();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(customPlanarBlend)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
// Benchmarks of the alignment patterns: choosing and drawing the spherical graticule on a
// 60 x 34-degree projector for box limits 1024 and 4096, and thinning the projector-centric
// marker grid at density 32 for three projectors side by side on a 180-degree cylinder. The
// device takes every call and does nothing, so the figures are those of the pattern code.
namespace {

class BenchDeviceType : public DeviceType {
public:
    BenchDeviceType() : DeviceType(L"BenchDevice", L"1", L"Projector", nullptr, nullptr) {}
    bool isSameType(const DeviceType* other) const override {
        return dynamic_cast<const BenchDeviceType*>(other) != nullptr;
    }
};

class SilentUserPatterns : public UserTestPatternInterface {
public:
    SilentUserPatterns(Device* device, unsigned limit) : UserTestPatternInterface(device), m_limit(limit) {}
    void flushUserTestPattern(bool) override {}
    void clearUserTestPattern(bool) override {}
    void showUserTestPatternGrid(int, int, int, int, int) override {}
    void drawBoxes(const std::vector<Point<int, 2>>& centres, int, int, int, int, int) override {
        benchmark::DoNotOptimize(centres.data());
    }
    void drawLines(int, int, int, int, int, int, int) override {}
    bool isUserTestPatternDisplayed() override { return false; }
    unsigned getBoxLimit() const override { return m_limit; }

private:
    unsigned m_limit;
};

class SilentDevice : public Device {
public:
    explicit SilentDevice(unsigned limit) { addInterface(new SilentUserPatterns(this, limit)); }
    const DeviceType& getType() const override {
        static const BenchDeviceType type;
        return type;
    }
};

// Shows the cylinder's UV columns u0..u1 across a 1920 x 1080 picture.
class StripMap : public ScreenToChannelMap {
public:
    StripMap(std::shared_ptr<PlyraScreen::IScreenGeometry> screen, double u0, double u1)
        : m_screen(std::move(screen)), m_u0(u0), m_u1(u1) {}
    using ScreenToChannelMap::mapChannel2DToScreen2D;
    using ScreenToChannelMap::mapChannel2DToScreen3D;
    using ScreenToChannelMap::mapScreen2DToChannel2D;
    using ScreenToChannelMap::mapScreen3DToChannel2D;
    std::shared_ptr<PlyraScreen::IScreenGeometry> getScreenGeometry() const override { return m_screen; }
    bool mapScreen2DToChannel2D(const Point<double, 2>& uv, Point<double, 2>& channel) const override {
        if (uv.x < m_u0 || uv.x > m_u1 || uv.y < 0.0 || uv.y > 1.0)
            return false;
        channel = {(uv.x - m_u0) / (m_u1 - m_u0) * 1920.0, uv.y * 1080.0};
        return true;
    }
    bool mapChannel2DToScreen2D(const Point<double, 2>& channel, Point<double, 2>& uv) const override {
        uv = {m_u0 + channel.x / 1920.0 * (m_u1 - m_u0), channel.y / 1080.0};
        return true;
    }
    bool mapScreen3DToChannel2D(const Point<double, 3>& world, Point<double, 2>& channel) const override {
        return mapScreen2DToChannel2D(m_screen->mapInto2D(world, false), channel);
    }
    bool mapChannel2DToScreen3D(const Point<double, 2>& channel, Point<double, 3>& world) const override {
        Point<double, 2> uv;
        return mapChannel2DToScreen2D(channel, uv) && m_screen->mapInto3D(uv, world, false);
    }

private:
    std::shared_ptr<PlyraScreen::IScreenGeometry> m_screen;
    double m_u0, m_u1;
};

Frustum benchFrustum() {
    const double degree = M_PI / 180.0;
    return Frustum({0, 0, 0}, {0.3, 0.1, 0}, -30 * degree, 30 * degree, 17 * degree, -17 * degree, 1920, 1080);
}

// Runs on its caller's thread only: the argument is the device's box limit.
void sphericalSchemeSelection(benchmark::State& state) {
    SilentDevice device(static_cast<unsigned>(state.range(0)));
    const Frustum frustum = benchFrustum();
    int scheme = 0;
    for (auto _ : state) {
        scheme = AlignmentTestPattern::getSphericalTestPatternScheme(frustum, &device);
        benchmark::DoNotOptimize(scheme);
    }
    state.counters["scheme"] = scheme;
}
BENCHMARK(sphericalSchemeSelection)->Arg(1024)->Arg(4096)->ArgName("limit")->Unit(benchmark::kMillisecond);

void sphericalDrawing(benchmark::State& state) {
    SilentDevice device(static_cast<unsigned>(state.range(0)));
    const Frustum frustum = benchFrustum();
    const int scheme = AlignmentTestPattern::getSphericalTestPatternScheme(frustum, &device);
    const std::vector<Frustum> all = {frustum, Frustum({0, 0, 0}, {0.9, 0.1, 0}, -0.5, 0.5, 0.3, -0.3, 1920, 1080)};
    for (auto _ : state)
        AlignmentTestPattern::drawSphericalTestPattern(scheme, frustum, all, &device, {255, 255, 255}, {255, 0, 0},
                                                       {0, 255, 0}, {4, 4}, true, 0);
    state.counters["scheme"] = scheme;
}
BENCHMARK(sphericalDrawing)->Arg(1024)->Arg(4096)->ArgName("limit")->Unit(benchmark::kMillisecond);

// The counting of each thinning pass runs in parallel over the three projectors.
void markerThinningThreeProjectorsOnACylinder(benchmark::State& state) {
    PlyraBench::ThreadLimit threads(static_cast<int>(state.range(0)));
    const auto screen =
        std::make_shared<PlyraScreen::CylinderScreen>(Point<double, 3>(0, 0, 0), 5.0, -M_PI / 2, M_PI / 2, 3.0);
    std::vector<std::unique_ptr<SilentDevice>> devices;
    std::vector<AlignmentTestPattern::DevicePose> poses;
    for (int k = 0; k < 3; ++k) {
        devices.push_back(std::make_unique<SilentDevice>(4096));
        poses.push_back({std::make_shared<StripMap>(screen, k * 0.3, k * 0.3 + 0.4), devices.back().get()});
    }
    size_t markers = 0;
    const auto run = [&] {
        AlignmentTestPattern::UVList line, interior;
        AlignmentTestPattern::determineProjectorCentricUVGridPoints(poses, 32, {1600, 1600}, 8, line, interior);
        markers = line.size() + interior.size();
        benchmark::DoNotOptimize(markers);
    };
    for (auto _ : state)
        run();
    state.counters["markers"] = static_cast<double>(markers);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK(markerThinningThreeProjectorsOnACylinder)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- black level -------------------------------------------------------------------------------

// A DMD that lights a flat wall without distortion: pixel (x, y) lands at (originX + x, y, 0).
class WallDMD : public Screen3DToDMDMap {
public:
    WallDMD(const std::wstring& id, double originX)
        : Screen3DToDMDMap(id, Point<int, 2>(1920, 1080), BlackLevelBlending::PondOfMirrors{4, 4, 4, 4}),
          m_originX(originX) {}

    DMDMappingResult mapScreen3DToDMD(const Point<double, 3>& screen, Point<double, 2>& dmd) const override {
        const Point<double, 2> p{screen.x - m_originX, screen.y};
        const auto& r = getProjectorResolution();
        const auto& pond = getPondOfMirrors();
        if (p.x >= 0 && p.x <= r.x && p.y >= 0 && p.y <= r.y) {
            dmd = p;
            return OnDMD;
        }
        if (p.x >= -pond.left && p.x <= r.x + pond.right && p.y >= -pond.top && p.y <= r.y + pond.bottom) {
            dmd = p;
            return OnPOM;
        }
        return NoMapping;
    }
    int mapDMDToScreen3D(const Point<double, 2>& dmd, Point<double, 3>& screen) const override {
        screen = {m_originX + dmd.x, dmd.y, 0.0};
        return 1;
    }
    double getRelativePixelSize(const Point<double, 2>&) const override { return 1.0; }
    double getRelativePixelSizeInverse(const Point<double, 2>&) const override { return 1.0; }

private:
    double m_originX;
};

std::map<std::wstring, std::shared_ptr<Screen3DToDMDMap>> halfOverlappingWall() {
    return {{L"A", std::make_shared<WallDMD>(L"A", 0.0)}, {L"B", std::make_shared<WallDMD>(L"B", 960.0)}};
}

// Traced and bucketed once; each benchmark only sets its method.
BlackLevelBlender& sharedBlackLevelBlender() {
    static const std::unique_ptr<BlackLevelBlender> blender = [] {
        auto made = std::make_unique<BlackLevelBlender>(halfOverlappingWall());
        BlackLevelBlender::PerDmdParams a, b;
        a.blackLevel = 0.1f;
        b.blackLevel = 0.12f;
        made->updatePerDmdParams({{L"A", a}, {L"B", b}});
        made->setPercentIncreaseOnMaxBlackLevel(20);
        made->setSmoothingDistance(50);
        return made;
    }();
    return *blender;
}

template <BlackLevelBlending::BlackLevelMethod Method>
void blackLevelImage(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    BlackLevelBlender& blender = sharedBlackLevelBlender();
    blender.setBlackLevelMethod(Method);
    const auto run = [&] {
        image_t image = blender.calculateBlackLevelBlendColor(L"A");
        benchmark::DoNotOptimize(image.pixels());
    };
    for (auto _ : state)
        run();
    state.counters["pixels"] = 1920.0 * 1080.0;
    const int threads = PlyraBench::threadCount(state.range(0));
    const auto oneRun = [&](int) { return PlyraBench::secondsOf(run); };
    // Nearly all of it is searches of the edge trees; its threads share nothing but what they
    // read, each writing its own stretches of the image and the lattice. What it misses of the
    // ceiling is what copies of the same work, each on one thread and writing images of its
    // own, lose here when several cores are busy, which the ceiling's chains do not
    // (reportCopiesScaling). Images of one blender may be computed side by side.
    PlyraBench::reportCopiesScaling(state, threads, PlyraBench::reportScaling(state, threads, oneRun), oneRun);
}
BENCHMARK_TEMPLATE(blackLevelImage, BlackLevelBlending::NearestEdges)
    ->Name("blackLevelNearestEdges")
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(blackLevelImage, BlackLevelBlending::BucketedEdges)
    ->Name("blackLevelBucketedEdges")
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The anchor: every pixel of A mapped to the wall and onto B, rows in parallel; on all threads
// an anchor only while they beat one thread (ParallelAnchor.h).
void blackLevelPlainMapping(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    const auto maps = halfOverlappingWall();
    const Screen3DToDMDMap& a = *maps.at(L"A");
    const Screen3DToDMDMap& b = *maps.at(L"B");
    std::vector<float> out(1920 * 1080);
    const auto run = [&] {
        Common::parallelFor(0, 1080, [&](int y) {
            for (int x = 0; x < 1920; ++x) {
                Point<double, 3> s;
                Point<double, 2> q{0, 0};
                a.mapDMDToScreen3D({double(x), double(y)}, s);
                out[std::size_t(y) * 1920 + std::size_t(x)] =
                    b.mapScreen3DToDMD(s, q) == OnDMD ? float(b.getRelativePixelSizeInverse(q)) : 0.0f;
            }
        });
        benchmark::DoNotOptimize(out.data());
    };
    PlyraBench::timeAnchorRow(state, PlyraBench::threadCount(state.range(0)), run);
    state.counters["pixels"] = 1920.0 * 1080.0;
}
BENCHMARK(blackLevelPlainMapping)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Benchmarks of the scripted projection model: the wall example (two 1920 x 1080 projectors)
// calculated in pose mode on a flat wall, the two projectors moved apart so that their
// pictures overlap by about a fifth, once with the built-in pinhole model and once with the
// same lens as a projection script; every iteration calculates the blend and reads both
// images on a 192 x 108 grid. Beside them the script's calls alone: the pinhole's
// channelToDegrees called through our runner (instruction hook, memory cap, guarded
// libraries) and through a bare Lua state, called the same way; their ratio is the sandbox's
// cost.
namespace {

const wchar_t kPinholeScript[] =
    LR"(
local tanLeft = math.tan(math.rad(-30))
local tanWidth = math.tan(math.rad(30)) - tanLeft
local tanTop = math.tan(math.rad(20))
local tanHeight = math.tan(math.rad(-20)) - tanTop
function channelToDegrees(u, v)
  return math.deg(math.atan(tanLeft + u * tanWidth)), math.deg(math.atan(tanTop + v * tanHeight))
end
function degreesToChannel(h, w)
  return (math.tan(math.rad(h)) - tanLeft) / tanWidth, (math.tan(math.rad(w)) - tanTop) / tanHeight
end
)";

template <bool Scripted>
void poseBlendWallExample(benchmark::State& state) {
    const ThreadLimit limit(static_cast<int>(state.range(0)));
    const auto wall = PlyraManager::load(Common::utf8ToWide(PLYRA_EXAMPLES_DIR "/two-projector-wall.plyrax"), 0);
    if (!wall) {
        state.SkipWithError("the wall example does not load");
        return;
    }
    PlyraControl::Configuration& configuration = *wall->getConfiguration();
    configuration.setScreenGeometryInterface(std::make_shared<PlyraScreen::FlatScreen>(10.0, 4.0));
    constexpr double kDegree = 0.017453292519943295;
    double side = -1.6;
    for (const auto& entry : configuration.getSets()) {
        Blend& blend = *entry.second->getBlend();
        const Viewport moved(
            blend.getPoseBlendProjectionModel()->getViewport().getPosition() + Point<double, 3>{side, -4.0, 0.0},
            {0, 0, 0}, -30 * kDegree, 30 * kDegree, 20 * kDegree, -20 * kDegree, kProjectorWidth, kProjectorHeight);
        if (Scripted)
            blend.setPoseBlendProjectionModel(
                std::make_shared<ScriptedProjectionModel>(moved, kPinholeScript, L"pinhole.lua"));
        else
            blend.setPoseBlendProjectionModel(std::make_shared<PlanarProjectionModel>(moved));
        side = -side;
    }
    configuration.setBlendMode(BlendModeBasicCentric);
    const auto run = [&] {
        configuration.precalcFullResBlend(true);
        if (configuration.getInterSet()->getCalculationFailure(BlendModeBasicCentric)) {
            state.SkipWithError("the calculation failed");
            return;
        }
        double sum = 0.0;
        for (const auto& entry : configuration.getSets()) {
            const auto image = entry.second->getBlend()->getBlendImageAdapter(true);
            for (int y = 0; y < kProjectorHeight; y += 10)
                for (int x = 0; x < kProjectorWidth; x += 10)
                    sum += image->getLatticeValue(static_cast<float>(x), static_cast<float>(y));
        }
        benchmark::DoNotOptimize(sum);
    };
    for (auto _ : state) {
        run();
        if (state.error_occurred())
            return;
    }
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(run); });
}
BENCHMARK_TEMPLATE(poseBlendWallExample, false)
    ->Name("poseBlendWallExamplePinholeModel")
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(poseBlendWallExample, true)
    ->Name("poseBlendWallExampleScriptedModel")
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int kScriptCalls = 100000;

void projectionScriptCallsInTheSandbox(benchmark::State& state) {
    ProjectionModelScriptRunner runner(kPinholeScript);
    std::pair<double, double> out;
    for (auto _ : state) {
        for (int i = 0; i < kScriptCalls; ++i)
            runner.channelToDegrees(i * (1.0 / kScriptCalls), 0.5, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kScriptCalls);
}
BENCHMARK(projectionScriptCallsInTheSandbox)->Unit(benchmark::kMillisecond);

// The reference: the runner's call sequence on a plain state with every library open, no hook
// and no cap.
void projectionScriptCallsBareLua(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    const std::string script = Common::wideToUtf8(kPinholeScript);
    if (luaL_loadbuffer(lua, script.data(), script.size(), "pinhole") != 0 || lua_pcall(lua, 0, 0, 0) != 0) {
        state.SkipWithError("the script does not run");
        lua_close(lua);
        return;
    }
    static const char key = 0;
    lua_pushlightuserdata(lua, const_cast<char*>(&key));
    lua_getglobal(lua, "channelToDegrees");
    lua_rawset(lua, LUA_REGISTRYINDEX);
    std::pair<double, double> out;
    for (auto _ : state) {
        for (int i = 0; i < kScriptCalls; ++i) {
            lua_settop(lua, 0);
            lua_pushlightuserdata(lua, const_cast<char*>(&key));
            lua_rawget(lua, LUA_REGISTRYINDEX);
            lua_pushnumber(lua, i * (1.0 / kScriptCalls));
            lua_pushnumber(lua, 0.5);
            if (lua_pcall(lua, 2, LUA_MULTRET, 0) == 0 && lua_gettop(lua) >= 2 && lua_isnumber(lua, -2) &&
                lua_isnumber(lua, -1))
                out = {lua_tonumber(lua, -2), lua_tonumber(lua, -1)};
            lua_settop(lua, 0);
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kScriptCalls);
    lua_close(lua);
}
BENCHMARK(projectionScriptCallsBareLua)->Unit(benchmark::kMillisecond);

}  // namespace

// The plain-text PGM writer on the levels of a 1920 × 1200 image (8-bit: about 9.2 MB of text;
// 16-bit: up to six characters a sample), beside one fwrite of the very bytes it wrote (the
// least writing the file can cost). The writer is serial, so there is no thread argument.
#include "PlyraControl/raster/PlainPgm.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

std::vector<long long> pgmLevels(int maxValue) {
    std::vector<long long> levels(static_cast<std::size_t>(kWidth) * kHeight);
    std::mt19937_64 random(static_cast<unsigned>(maxValue));
    std::uniform_int_distribution<long long> level(0, maxValue);
    for (auto& value : levels)
        value = level(random);
    return levels;
}

std::filesystem::path pgmPath(const char* name) {
    return std::filesystem::temp_directory_path() /
           ("plyra-control-bench-" + std::to_string(::getpid()) + "-" + name + ".pgm");
}

void plainPgmWriter(benchmark::State& state) {
    const int maxValue = static_cast<int>(state.range(0));
    const std::vector<long long> levels = pgmLevels(maxValue);
    const std::filesystem::path path = pgmPath("writer");
    for (auto _ : state) {
        if (!PlyraControl::writePlainPgm(path.string(), kWidth, kHeight, levels, maxValue)) {
            state.SkipWithError("the file cannot be written");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(plainPgmWriter)->Arg(255)->Arg(65535)->ArgName("max")->Unit(benchmark::kMillisecond)->UseRealTime();

void plainPgmFwrite(benchmark::State& state) {
    const int maxValue = static_cast<int>(state.range(0));
    const std::filesystem::path made = pgmPath("made");
    PlyraControl::writePlainPgm(made.string(), kWidth, kHeight, pgmLevels(maxValue), maxValue);
    std::ifstream in(made, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(made);
    const std::filesystem::path path = pgmPath("fwrite");
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            if (file)
                std::fclose(file);
            state.SkipWithError("the file cannot be written");
            break;
        }
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes.size()));
    std::filesystem::remove(path);
}
BENCHMARK(plainPgmFwrite)->Arg(255)->Arg(65535)->ArgName("max")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
