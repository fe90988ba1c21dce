/*
 * Checks an engine that gives each region of a canvas a weight per pixel, so that overlapping
 * regions fade into one another. A blender is built from rectangles and an aspect ratio, which
 * fixes the first grid of 50 x 50 tiles; blend then averages until the weights settle and doubles
 * the resolution while the maxima and the memory limit allow. The tests read the result through
 * pixel, interpolated and run-wise queries, log messages and image files. Settings, logger levels
 * and thread limits are process-wide and held by scoped objects, which must stay alive while blend
 * runs.
 */
#include "PlyraControl/raster/BlendPixel.h"
#include "PlyraControl/raster/RasterBlender2.h"
#include "devflags/DeveloperSettings.h"

#include "LogCapture.h"
#include "OneIntegerProvider.h"
#include "RectangleBlender.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <log4cxx/level.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using RasterTest::Rect;
using RasterTest::RectangleBlender;

using PlyraControlTest::OneIntegerProvider;

namespace {

const char* const kLogger = "Plyra.PlyraControl.RasterBlender2";

// Captures the engine's log at info level and above (trace would also write diagnostic images).
class EngineLog {
public:
    EngineLog() : m_logger(log4cxx::Logger::getLogger(kLogger)), m_previous(m_logger->getLevel()), m_capture(kLogger) {
        // The body runs after the capture has been built and has lowered the level, so info is the
        // level that holds for the test.
        m_logger->setLevel(log4cxx::Level::getInfo());
    }
    // A logger with no level of its own returns null from getLevel, and setting null makes it
    // inherit again, so this also undoes the change for an unconfigured logger.
    ~EngineLog() { m_logger->setLevel(m_previous); }
    std::vector<std::string> messages() const { return m_capture.messages(); }
    bool contains(const std::string& text) const { return m_capture.contains(text); }

private:
    log4cxx::LoggerPtr m_logger;
    log4cxx::LevelPtr m_previous;  // taken before the capture lowers the level
    PlyraTest::LogCapture m_capture;
};

// Binary mode keeps the bytes as written, so line ends can be compared exactly. A file that cannot
// be opened gives an empty text and no error of its own.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// Two regions overlapping in the middle fifth of the canvas.
std::vector<Rect> overlappingPair() {
    // On the first canvas of 50 columns region 0 covers u < 30 and region 1 u >= 20, so 10 columns
    // lie in both; at 400 wide it is 80, from 160 to 239.
    return {{0.0, 0.0, 0.6, 1.0}, {0.4, 0.0, 1.0, 1.0}};
}

// The pixels whose whole state (weights, stacked-only mark, smooth sum and factor) differs
// between the two canvases, or that one has and the other lacks.
int differingPixels(const RectangleBlender& one, const RectangleBlender& two) {
    // The loops take their bounds from two, so callers first assert that both resolutions agree.
    int differing = 0;
    for (int v = 0; v < two.getVertResolution(); ++v) {
        for (int u = 0; u < two.getHorizResolution(); ++u) {
            const BlendPixel* a = one.getPixel(u, v);
            const BlendPixel* b = two.getPixel(u, v);
            if (!a || !b) {
                differing += (a == nullptr) != (b == nullptr);
                continue;
            }
            // The values are compared with == and no tolerance; a NaN differs even from itself and
            // is counted.
            bool same = a->getNumChannels() == b->getNumChannels() && a->isStackedOnly() == b->isStackedOnly() &&
                        a->getSmoothSum() == b->getSmoothSum() && a->getSmoothFactor() == b->getSmoothFactor();
            // With unequal channel counts same is already false here, and the && then skips the
            // reads, so no channel is asked for that a lacks.
            for (int r = 0; r < b->getNumChannels(); ++r)
                same = same && a->getvalue(r) == b->getvalue(r);
            differing += !same;
        }
    }
    return differing;
}

}  // namespace

// The longer side gets the rounded ratio in tiles and the shorter one tile: 2.4 gives 2 x 1, and
// 0.3 gives 1 / 0.3 = 3.3, so 1 x 3. The count is capped at 512, which keeps 1e9 from asking for a
// billion tiles.
TEST(RasterBlender2, LaysTilesOutByTheAspectRatio) {
    struct Case {
        double aspect;
        int columns, rows;
        bool warned;
    };
    const Case cases[] = {
        {1.0, 1, 1, false},
        {2.4, 2, 1, false},
        {0.3, 1, 3, false},
        {2.5, 3, 1, false},  // halves away from zero
        {std::numeric_limits<double>::quiet_NaN(), 1, 1, true},
        {std::numeric_limits<double>::infinity(), 1, 1, true},
        {0.0, 1, 1, true},
        {-2.0, 1, 1, true},
        {1e9, 512, 1, false},
        {1e-9, 1, 512, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        EngineLog log;
        RectangleBlender blender({{0, 0, 1, 1}}, c.aspect);
        EXPECT_EQ(blender.getTileResolution(), (Point<int, 2>{c.columns, c.rows}));
        EXPECT_EQ(blender.getHorizResolution(), 50 * c.columns);
        EXPECT_EQ(blender.getVertResolution(), 50 * c.rows);
        EXPECT_EQ(blender.getNumBlendPixelTiles(), c.columns * c.rows);
        EXPECT_EQ(blender.getNumBlendPixels(), 2500 * c.columns * c.rows);
        // No pass has run yet, so delta still holds its starting value, far above the changes that
        // count as settled.
        EXPECT_EQ(blender.getDelta(), 99999.0);
        EXPECT_EQ(log.contains("is not a positive number; 1 is used"), c.warned);
    }
}

TEST(RasterBlender2, InitialisesTheSameTwiceAndWithoutRegions) {
    RectangleBlender none({});
    EXPECT_EQ(none.getNumBlendPixels(), 0);
    EXPECT_EQ(none.getNumBlendedBlendPixels(), 0);
    // No region means no pixels, yet the largest stack height is 1 and not 0, since weights are
    // divided by it.
    EXPECT_EQ(none.getMaxStackHeight(), 1);
    EXPECT_EQ(none.getPixel(10, 10), nullptr);

    RectangleBlender blender(overlappingPair(), 2.4);
    const int covered = blender.getNumBlendPixels();
    const int blended = blender.getNumBlendedBlendPixels();
    EXPECT_EQ(covered, 5000);
    EXPECT_EQ(blended, 1000);  // u from 40 to 59 on 50 rows
    // A second setUp must replace the canvas and its counters; counts that added up would read
    // 10000 and 2000.
    blender.setUp();
    EXPECT_EQ(blender.getNumBlendPixels(), covered);
    EXPECT_EQ(blender.getNumBlendedBlendPixels(), blended);
    EXPECT_EQ(blender.getNumBlendPixelTiles(), 2);
}

// The fifth number of a rectangle is its stack height. An override from 1 upwards replaces the
// height of each region, and the pixel's smooth factor follows the largest height in force.
TEST(RasterBlender2, StackHeightOverride) {
    struct Case {
        int override_;
        int expectedHeight;
    };
    // Region heights 2 and 1: without an override the largest is 2. An override below 1 counts
    // as none (0 would divide every weight by zero).
    const Case cases[] = {{-1, 2}, {0, 2}, {-7, 2}, {3, 3}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.override_);
        RectangleBlender blender({{0, 0, 0.6, 1, 2}, {0.4, 0, 1, 1, 1}}, 1.0,
                                 PlyraControl::Configuration::kBlendPixelMemoryLimit, c.override_);
        EXPECT_EQ(blender.getMaxStackHeight(), c.expectedHeight);
        const bool overridden = c.override_ >= 1;
        EXPECT_EQ(blender.getStackHeight(0), overridden ? c.override_ : 2);
        EXPECT_EQ(blender.getStackHeight(1), overridden ? c.override_ : 1);
        for (int u = 0; u < 50; ++u) {
            const BlendPixel* pixel = blender.getPixel(u, 5);
            ASSERT_NE(pixel, nullptr);
            EXPECT_TRUE(std::isfinite(pixel->sum()));
            EXPECT_DOUBLE_EQ(pixel->sum(), 1.0);
            EXPECT_EQ(pixel->getSmoothFactor(), c.expectedHeight);
        }
    }
    // With the override 3 every region weighs 1/3: the overlap is a stack, not a blend.
    RectangleBlender stacked(overlappingPair(), 1.0, PlyraControl::Configuration::kBlendPixelMemoryLimit, 3);
    EXPECT_EQ(stacked.getNumBlendedBlendPixels(), 0);
    EXPECT_TRUE(stacked.getPixel(25, 5)->isStackedOnly());
}

TEST(RasterBlender2, DoublesWhileTheMemoryForecastStaysWithinTheLimit) {
    {
        EngineLog log;
        // Doubling the resolution makes four times the pixels, and each forecast is four times the
        // last. The first three stay under 100000000 and take the canvas from 50 to 400; the
        // fourth, 113672192, does not.
        RectangleBlender blender(overlappingPair(), 1.0, 100000000);
        blender.blend(1600, 1600);
        std::vector<std::string> estimates;
        const std::string prefix =
            "RasterBlender::calculateShouldDoubleResolution(..) doubling resolution would result in raster blender "
            "going to ";
        for (const std::string& m : log.messages())
            if (m.rfind(prefix, 0) == 0)
                estimates.push_back(m.substr(prefix.size()));
        const std::vector<std::string> expected = {"1776128 bytes.", "7104512 bytes.", "28418048 bytes.",
                                                   "113672192 bytes."};
        EXPECT_EQ(estimates, expected);
        const std::vector<std::string> messages = log.messages();
        ASSERT_GE(messages.size(), 2u);
        // The limit message comes just before the closing one. In that last message 32000 is 80
        // overlapping columns times 400 rows; the delta after it is not fixed here, so the text is
        // matched as a prefix.
        EXPECT_EQ(messages[messages.size() - 2],
                  "The configured pixel limit has been reached. Blending resolution will not increase.");
        EXPECT_EQ(messages.back().rfind("RasterBlender2::Blend(1600,1600) Blend Finished. #Blended BlendPixels = 32000 "
                                        "resolution=400,400 delta = ",
                                        0),
                  0u)
            << messages.back();
        EXPECT_EQ(blender.getHorizResolution(), 400);
        EXPECT_LT(blender.getDelta(), 1.0);
    }
    {
        RectangleBlender blender(overlappingPair());
        // A maximum of 1600 would still let a canvas of 1600 double, as other tests here show for
        // 100 and 200, so what stops this run is the memory limit: one more step would forecast
        // 1776128 x 1024 = 1818755072 bytes.
        blender.blend(1600, 1600);
        EXPECT_EQ(blender.getHorizResolution(), 1600);
        EXPECT_EQ(blender.getVertResolution(), 1600);
        EXPECT_EQ(blender.getNumBlendPixels(), 1600 * 1600);
    }
}

TEST(RasterBlender2, StopsDoublingAboveTheMaximaAndBelowTheFirstEstimate) {
    {
        EngineLog log;
        RectangleBlender blender({{0, 0, 1, 1}});
        blender.blend(100, 50);
        // 50 and 100 wide may double; 200 is over 100; the height 100 is over 50 already.
        EXPECT_EQ(blender.getHorizResolution(), 100);
        EXPECT_TRUE(
            log.contains("Vertical resolution (100) is over its maximum (50). Blending resolution will not "
                         "increase."));
        EXPECT_EQ(blender.getDelta(), 0.0) << "nothing is blended";
    }
    {
        EngineLog log;
        // A limit of 1000 bytes is below the first forecast of 1776128, so the canvas is averaged
        // at 50 and not doubled.
        RectangleBlender blender(overlappingPair(), 1.0, 1000);
        blender.blend(1600, 1600);
        EXPECT_EQ(blender.getHorizResolution(), 50);
        EXPECT_TRUE(log.contains("The configured pixel limit has been reached."));
    }
}

TEST(RasterBlender2, ConvergesToSmoothWeightsThatSumToOne) {
    const auto run = [](int threads) {
        // The limit holds while this object lives, which covers construction and the blend. It
        // ends on return, before the weights are read.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        auto blender = std::make_unique<RectangleBlender>(overlappingPair(), 1.0);
        blender->blend(200, 200);
        return blender;
    };
    auto one = run(1);
    // hardware_concurrency may return 0, and the floor of 2 keeps the comparison a parallel one.
    auto all = run(std::max(2, static_cast<int>(std::thread::hardware_concurrency())));
    // A width equal to the maximum may still double: 50, 100 and 200 are not over 200, so the run
    // ends at 400.
    ASSERT_EQ(one->getHorizResolution(), 400);
    ASSERT_EQ(all->getHorizResolution(), 400);
    EXPECT_LT(one->getDelta(), 1.0);
    int blended = 0;
    for (int v = 0; v < 400; v += 7) {
        double previous = 2.0;
        for (int u = 0; u < 400; ++u) {
            const BlendPixel* pixel = one->getPixel(u, v);
            ASSERT_NE(pixel, nullptr);
            const double w0 = one->getBlendUV(u, v, 0);
            const double w1 = one->getBlendUV(u, v, 1);
            // Exact equality, not closeness: the weights must not depend on how the passes are
            // divided among threads.
            ASSERT_EQ(w0, all->getBlendUV(u, v, 0)) << u << "," << v;
            ASSERT_EQ(w1, all->getBlendUV(u, v, 1)) << u << "," << v;
            EXPECT_NEAR(w0 + w1, 1.0, 1e-12);
            EXPECT_NEAR(one->getBlendUV(u, v, -1), 1.0, 1e-12);
            // Region 0 fades out from left to right across the overlap.
            EXPECT_LE(w0, previous + 1e-12) << u << "," << v;
            previous = w0;
            if (pixel->bInBlend()) {
                ++blended;
                EXPECT_GT(w0, 0.0);
                EXPECT_LT(w0, 1.0);
            }
        }
    }
    EXPECT_GT(blended, 0);
    // Well inside the overlap the weights are between the ends, near the middle half-way.
    EXPECT_NEAR(one->getBlendUV(199, 100, 0), 0.5, 0.05);
    EXPECT_GT(one->getBlendUV(170, 100, 0), 0.75);
    EXPECT_LT(one->getBlendUV(230, 100, 0), 0.25);
}

TEST(RasterBlender2, PassesOfOneLoopGiveTheCanvasOfTwoBitForBit) {
    // The passes that read one side of the pixels and write the other against the passes that
    // average every pixel into its tile first: every pixel's whole state at the end.
    struct Case {
        const char* what;
        std::vector<Rect> regions;
        double aspect;
        int maximum;
        int passLimit;  // odd: the last pass of a resolution writes the other side
        bool hook;      // a hook that changes the averaged pixel
        int threads;
    };
    const std::vector<Case> cases = {
        {"a pair, one thread", overlappingPair(), 1.0, 200, 10000, false, 1},
        {"a pair, all threads", overlappingPair(), 1.0, 200, 10000, false, 0},
        {"three with a stack, wide",
         {{0, 0, 0.45, 1}, {0.35, 0, 0.75, 0.8}, {0.6, 0.2, 1, 1, 2}},
         1.5,
         400,
         10000,
         false,
         0},
        {"four corners, tall",
         {{0, 0, 0.6, 0.6}, {0.4, 0, 1, 0.6}, {0, 0.4, 0.6, 1}, {0.4, 0.4, 1, 1}},
         0.5,
         200,
         10000,
         false,
         0},
        {"six regions on the heap",
         {{0, 0, 0.3, 1}, {0.2, 0, 0.5, 1}, {0.4, 0, 0.7, 1}, {0.6, 0, 0.9, 1}, {0.8, 0, 1, 1}, {0, 0.3, 1, 0.7}},
         3.0,
         400,
         10000,
         false,
         0},
        {"three passes a resolution", overlappingPair(), 1.0, 200, 3, false, 0},
        {"four passes a resolution", overlappingPair(), 1.0, 200, 4, false, 0},
        {"a hook, five passes", overlappingPair(), 2.0, 200, 5, true, 0},
    };
    // The provider and the thread limit stay alive until the lambda returns, so they cover the
    // blend. The averaging kind and the hook are set between construction and blend.
    const auto blend = [](const Case& c, bool inTiles) {
        OneIntegerProvider limit("rasterBlenderMaxAveragingPasses", c.passLimit);
        tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                    c.threads > 0 ? c.threads
                                                  : std::max(2, static_cast<int>(std::thread::hardware_concurrency())));
        auto blender = std::make_unique<RectangleBlender>(c.regions, c.aspect);
        blender->m_averageInTiles = inTiles;
        // The hook picks its pixels by position and uses nothing but its arguments, so the result
        // does not depend on the order or the thread in which pixels are averaged. It lowers
        // channel 0 on every third diagonal.
        if (c.hook)
            blender->m_postAveraging = [](int u, int v, BlendPixel* averaged) {
                if ((u + v) % 3 == 0)
                    averaged->setvalue(0, averaged->getvalue(0) * 0.75);
            };
        blender->blend(c.maximum, c.maximum);
        return blender;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto two = blend(c, true);
        const auto one = blend(c, false);
        ASSERT_EQ(one->getHorizResolution(), two->getHorizResolution());
        ASSERT_EQ(one->getVertResolution(), two->getVertResolution());
        ASSERT_GT(two->getNumBlendedBlendPixels(), 0);
        EXPECT_EQ(one->getDelta(), two->getDelta());
        EXPECT_EQ(differingPixels(*one, *two), 0);
    }
}

TEST(RasterBlender2, AWideCanvasIsTheSameOnAnyNumberOfThreads) {
    // A wall of three side by side: the first canvas is five tiles in a row, whose columns are
    // filled in bands as wide as the threads leave them (ten columns on one thread, five on
    // three, two on eight), and the first passes average some 1400 pixels in tasks as many for
    // every thread. Every pixel's whole state at the end is what one thread makes.
    const std::vector<Rect> wall = {{0, 0, 0.37, 1}, {0.315, 0, 0.685, 1}, {0.63, 0, 1, 1}};
    const auto blend = [&](int threads) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        auto blender = std::make_unique<RectangleBlender>(wall, 5.0);
        EXPECT_EQ(blender->getNumBlendPixelTiles(), 5);
        blender->blend(500, 100);
        return blender;
    };
    const auto one = blend(1);
    // The first canvas of 250 x 50 is within both maxima, and so is 500 x 100, which gives 1000 x
    // 200.
    ASSERT_EQ(one->getHorizResolution(), 1000);
    // About 55 columns in each of the two overlaps times 200 rows make some 22000 blended pixels,
    // above the 16384 asked for, so the last passes have plenty of work to divide.
    ASSERT_GT(one->getNumBlendedBlendPixels(), 1024 * 16);
    for (const int threads : {2, 3, 8, std::max(2, static_cast<int>(std::thread::hardware_concurrency()))}) {
        SCOPED_TRACE(threads);
        const auto many = blend(threads);
        ASSERT_EQ(many->getHorizResolution(), one->getHorizResolution());
        ASSERT_EQ(many->getVertResolution(), one->getVertResolution());
        EXPECT_EQ(many->getDelta(), one->getDelta());
        EXPECT_EQ(many->getNumBlendedBlendPixels(), one->getNumBlendedBlendPixels());
        EXPECT_EQ(differingPixels(*one, *many), 0);
    }
}

TEST(RasterBlender2, ACalculationOnTheMemoryOfTheLastGivesTheCanvasOfAFreshBlender) {
    // One blender calculates one canvas after another, its new tiles made from the pixel blocks,
    // side pixels and neighbourhoods of the canvases before: larger and smaller canvases, more
    // regions than a pixel holds inline and fewer, both kinds of passes. Each canvas against a
    // fresh blender's.
    struct Step {
        const char* what;
        std::vector<Rect> regions;
        double aspect;
        int maximum;
        bool inTiles;
    };
    const std::vector<Step> steps = {
        {"six regions on the heap, wide",
         {{0, 0, 0.3, 1}, {0.2, 0, 0.5, 1}, {0.4, 0, 0.7, 1}, {0.6, 0, 0.9, 1}, {0.8, 0, 1, 1}, {0, 0.3, 1, 0.7}},
         3.0,
         400,
         false},
        {"a pair on a smaller canvas", overlappingPair(), 1.0, 100, false},
        {"three with a stack, larger", {{0, 0, 0.45, 1}, {0.35, 0, 0.75, 0.8}, {0.6, 0.2, 1, 1, 2}}, 1.5, 400, false},
        {"four corners averaged in the tiles",
         {{0, 0, 0.6, 0.6}, {0.4, 0, 1, 0.6}, {0, 0.4, 0.6, 1}, {0.4, 0.4, 1, 1}},
         0.5,
         200,
         true},
        {"the pair again, one pass kind after the other", overlappingPair(), 2.0, 400, false},
        {"another pair on the same canvas, its read grids in the memory of the last",
         {{0.0, 0.0, 0.7, 1.0}, {0.5, 0.0, 1.0, 1.0}},
         2.0,
         400,
         false},
    };
    // Starts without regions, so the first step also covers growing from an empty canvas.
    RectangleBlender reused({}, 1.0);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Regions, ratio and averaging kind go in first; setUp then builds the first canvas from
        // them and blend refines it. The fresh blender needs no setUp call because its constructor
        // has already made a canvas.
        reused.setRegions(step.regions);
        reused.setAspectRatio(step.aspect);
        reused.m_averageInTiles = step.inTiles;
        reused.setUp();
        reused.blend(step.maximum, step.maximum);

        RectangleBlender fresh(step.regions, step.aspect);
        fresh.m_averageInTiles = step.inTiles;
        fresh.blend(step.maximum, step.maximum);

        ASSERT_EQ(reused.getHorizResolution(), fresh.getHorizResolution());
        ASSERT_EQ(reused.getVertResolution(), fresh.getVertResolution());
        ASSERT_GT(fresh.getNumBlendedBlendPixels(), 0);
        EXPECT_EQ(reused.getNumBlendPixels(), fresh.getNumBlendPixels());
        EXPECT_EQ(reused.getNumBlendedBlendPixels(), fresh.getNumBlendedBlendPixels());
        EXPECT_EQ(reused.getDelta(), fresh.getDelta());
        EXPECT_EQ(differingPixels(reused, fresh), 0);
        for (int r = 0; r < static_cast<int>(step.regions.size()); ++r)
            for (const double y : {0.0, 17.25, 49.5})
                for (const double x : {0.0, 33.75, 120.5})
                    EXPECT_EQ(reused.getBlendXY(x, y, r), fresh.getBlendXY(x, y, r)) << r << " " << x << " " << y;
        // A run of positions across the canvas, read through the read grids.
        std::vector<double> xs;
        std::vector<double> ys;
        // Four samples a pixel cross the whole width while y climbs 0.01 a sample, so the run
        // passes into a new row every 100 samples instead of staying in one.
        for (int i = 0; i < 4 * reused.getHorizResolution(); ++i) {
            xs.push_back(0.25 * i);
            ys.push_back(0.4 * reused.getVertResolution() + 0.01 * i);
        }
        const int count = static_cast<int>(xs.size());
        for (int r = 0; r < static_cast<int>(step.regions.size()); ++r) {
            std::vector<double> a(xs.size());
            std::vector<double> b(xs.size());
            reused.getBlendXYMany(xs.data(), ys.data(), count, r, a.data());
            fresh.getBlendXYMany(xs.data(), ys.data(), count, r, b.data());
            EXPECT_EQ(a, b) << "region " << r;
        }
    }
}

TEST(RasterBlender2, ReadsRunsOfPositionsAsOneByOne) {
    // Runs along rows read through the canvas's read grids and through its pixels against
    // getBlendXY at every position, bit for bit: blends, regions that meet without one, stacks
    // higher and lower than their pixels' channels, the canvas edges.
    struct Case {
        const char* what;
        std::vector<Rect> regions;
        double aspect;
    };
    const Case cases[] = {
        {"an overlapping pair", overlappingPair(), 1.0},
        {"two meeting without a blend", {{0, 0, 0.5, 1}, {0.5, 0, 1, 1}}, 2.0},
        {"a stack of two beside a third", {{0, 0, 0.6, 1, 2}, {0, 0, 0.6, 1, 2}, {0.5, 0.2, 1, 0.9}}, 1.5},
        {"a stack of two over part of a single", {{0, 0, 1, 1}, {0.3, 0.3, 0.7, 0.7, 2}}, 1.0},
    };
    for (const Case& c : cases) {
        // Smoothed and raw weights through the grids made by blend(), and through the pixels
        // once a change of the kind has dropped the grids.
        for (const int mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (mode == 0 ? ", smoothed" : mode == 1 ? ", raw" : ", from the pixels"));
            RectangleBlender blender(c.regions, c.aspect);
            // Mode 1 chooses the raw weights before blend, so the grids blend makes hold raw
            // values; modes 0 and 2 blend with smoothing.
            blender.setSmoothed(mode != 1);
            blender.blend(100, 100);
            if (mode == 2)
                blender.setSmoothed(true);
            const int width = blender.getHorizResolution();
            const int height = blender.getVertResolution();
            std::vector<double> xs;
            // Starts 2 pixels left of the canvas and ends 2 right of it, in steps of 0.37 that hit
            // changing fractions of a cell. The NaN appended afterwards must be answered just as a
            // single read answers it.
            for (double x = -2.0; x < width + 2.0; x += 0.37)
                xs.push_back(x);
            xs.push_back(std::numeric_limits<double>::quiet_NaN());
            std::vector<double> ys(xs.size());
            std::vector<double> many(xs.size());
            int compared = 0;
            int ones = 0;
            for (int region = 0; region < blender.numRegions(); ++region) {
                for (double y = -1.5; y < height + 1.5; y += 0.83) {
                    std::fill(ys.begin(), ys.end(), y);
                    blender.getBlendXYMany(xs.data(), ys.data(), static_cast<int>(xs.size()), region, many.data());
                    for (std::size_t i = 0; i < xs.size(); ++i) {
                        const double one = blender.getBlendXY(xs[i], y, region);
                        // memcmp compares the stored bits: it tells 0.0 from -0.0 and accepts two
                        // identical NaNs, neither of which == would do.
                        ASSERT_EQ(std::memcmp(&one, &many[i], sizeof one), 0)
                            << "region " << region << " at " << xs[i] << ", " << y << ": " << one << " one by one, "
                            << many[i] << " in the run";
                        ++compared;
                        ones += one == 1.0;
                    }
                }
            }
            // Guards against an empty or one-sided comparison: the runs must meet both full
            // weights and others.
            EXPECT_GT(compared, 1000);
            EXPECT_GT(ones, 0);
            EXPECT_LT(ones, compared);
        }
    }
}

TEST(RasterBlender2, SplitsAPositionIntoPixelAndFraction) {
    RectangleBlender blender({{0, 0, 1, 1}}, 2.4);  // 100 x 50
    struct Case {
        double x, y;
        int u, v;
        double fu, fv;
    };
    // Positions are held to the canvas first: -3.5 becomes 0, 99 is the last column, and 49.5
    // becomes 49 because no row 50 exists to mix with, so the fraction is 0. A NaN counts as 0.
    const Case cases[] = {
        {-3.5, 10.25, 0, 10, 0.0, 0.25},
        {99.0, 49.5, 99, 49, 0.0, 0.0},
        {12.75, 0.0, 12, 0, 0.75, 0.0},
        {std::nan(""), 98.5, 0, 49, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        int u = -1, v = -1;
        double fu = -1, fv = -1;
        blender.calcPixelMapLocation(c.x, c.y, u, v, fu, fv);
        EXPECT_EQ(u, c.u);
        EXPECT_EQ(v, c.v);
        EXPECT_EQ(fu, c.fu);
        EXPECT_EQ(fv, c.fv);
    }
}

TEST(RasterBlender2, InterpolatesOverTheCornerPixelsThatExist) {
    // Region 0 covers the left half of a 50 x 50 canvas, region 1 the right 30 %.
    RectangleBlender blender({{0, 0, 0.5, 1}, {0.7, 0, 1, 1}});
    // Set to true beforehand to prove that the call itself clears it.
    bool bad = true;
    // No corner pixel: full weight.
    EXPECT_EQ(blender.getBlendXYInner(30.5, 10.5, 0, bad), 1.0);
    EXPECT_FALSE(bad);
    // Four corners of the region with weight 1: stack height x 1.
    EXPECT_EQ(blender.getBlendXYInner(10.5, 10.5, 0, bad), 1.0);
    // Two corners of the region, two of uncovered canvas: the existing two alone.
    EXPECT_EQ(blender.getBlendXYInner(24.5, 10.5, 0, bad), 1.0);
    // Region 1 in a cell of region 0 only: every existing corner weighs 0 for it.
    EXPECT_EQ(blender.getBlendXYInner(10.5, 10.5, 1, bad), 0.0);

    // With the weights of region 0 at 0.25 (raw) the cell reads stack height x 0.25.
    RectangleBlender stacked({{0, 0, 1, 1, 2}});
    // setvalue changes the raw weight, so smoothing is turned off for the 0.25 to be what the read
    // finds.
    stacked.setSmoothed(false);
    for (int u = 10; u <= 11; ++u)
        for (int v = 10; v <= 11; ++v)
            stacked.getPixel(u, v)->setvalue(0, 0.25);
    EXPECT_EQ(stacked.getBlendXYInner(10.5, 10.5, 0, bad), 0.5);
}

TEST(RasterBlender2, KeepsFullWeightWhereRegionsMeetWithoutABlend) {
    // Region 0 covers u < 25, region 1 u >= 25; no pixel is blended.
    RectangleBlender blender({{0, 0, 0.5, 1}, {0.5, 0, 1, 1}});
    bool bad = false;
    // Between columns 24 and 25 half of the corners belong to the other region. Interpolating with
    // 0 there would dip each weight to 0.5 at the seam; both regions are expected at 1 instead.
    EXPECT_EQ(blender.getBlendXYInner(24.5, 10.0, 0, bad), 1.0);
    EXPECT_EQ(blender.getBlendXYInner(24.5, 10.0, 1, bad), 1.0);
    // The check asks whether another region covers some but not all of the four pixels from (u, v)
    // to (u + 1, v + 1). At (24, 10) region 1 has the two in column 25; in the last row the cell
    // loses its lower pair and one of four is left.
    EXPECT_FALSE(blender.checkForPossibleBadBlend(10, 10, 0)) << "region 1 covers none of the four";
    EXPECT_FALSE(blender.checkForPossibleBadBlend(30, 10, 0)) << "region 1 covers all four";
    EXPECT_TRUE(blender.checkForPossibleBadBlend(24, 10, 0));
    EXPECT_TRUE(blender.checkForPossibleBadBlend(24, 49, 0)) << "the row below is outside: one of four";
}

TEST(RasterBlender2, RenormalisesPossiblyBadBlendsWithEdgeResampling) {
    // Region 0 everywhere, region 1 on u < 25: the cell (24, 10) .. (25, 11) has region 1's edge.
    RectangleBlender blender({{0, 0, 1, 1}, {0, 0, 0.5, 1}});
    blender.setSmoothed(false);
    // Writes raw weights into both rows of the cell: 0.3 for region 0 in columns 24 and 25, 1.0
    // for region 1 in column 24, its last one.
    for (int v = 10; v <= 11; ++v) {
        blender.getPixel(24, v)->setvalue(0, 0.3);
        blender.getPixel(25, v)->setvalue(0, 0.3);
        blender.getPixel(24, v)->setvalue(1, 1.0);
    }
    // At (24.5, 10): region 0 interpolates to 0.3, region 1 to 0.5 x 1.0; together 0.8.
    EXPECT_DOUBLE_EQ(blender.getBlendXY(24.5, 10.0, 0), 0.3) << "resampling is off";
    blender.setBlendEdgeResampling(true);
    bool bad = false;
    // The inner read returns the plain interpolation and reports the doubtful cell through bad;
    // the outer getBlendXY does the division by the sum, 0.3 / 0.8 = 0.375.
    EXPECT_DOUBLE_EQ(blender.getBlendXYInner(24.5, 10.0, 0, bad), 0.3);
    EXPECT_TRUE(bad);
    EXPECT_DOUBLE_EQ(blender.getBlendXY(24.5, 10.0, 0), 0.3 / 0.8);
    // Well inside the region nothing changes.
    EXPECT_DOUBLE_EQ(blender.getBlendXY(40.5, 10.0, 0), 1.0);
}

TEST(RasterBlender2, AnswersQueriesOutsideTheCanvasAsUncovered) {
    RectangleBlender blender({{0, 0, 1, 1}}, 2.4);
    // Still -1 after the refused calls, which shows that a refusal leaves the output alone. The
    // blend pointer is required, the valid pointer optional.
    double blend = -1;
    bool valid = true;
    EXPECT_EQ(blender.getPixel(-1, 0), nullptr);
    EXPECT_EQ(blender.getPixel(100, 0), nullptr);
    EXPECT_EQ(blender.getPixel(0, 50), nullptr);
    EXPECT_FALSE(blender.tryGetBlendUV(100, 0, 0, &blend, &valid));
    EXPECT_FALSE(blender.tryGetBlendUV(5, 5, 0, nullptr, &valid));
    EXPECT_EQ(blend, -1);
    EXPECT_TRUE(blender.tryGetBlendUV(5, 5, 0, &blend, nullptr));
    EXPECT_EQ(blend, 1.0);
    EXPECT_TRUE(blender.tryGetBlendUV(5, 5, 0, &blend, &valid));
    EXPECT_TRUE(valid);
    // getBlend takes a running index, row times width plus column: 100 x 50 = 5000 is one past the
    // end and 100 x 49 + 99 = 4999 the last pixel.
    EXPECT_EQ(blender.getBlend(100 * 50, 0), 0.0);
    EXPECT_EQ(blender.getBlend(-1, 0), 0.0);
    EXPECT_EQ(blender.getBlend(100 * 49 + 99, 0), 1.0);
    EXPECT_FALSE(blender.hasBlendContribution(-5, 3, 0));
    EXPECT_EQ(blender.getBlendUV(3, 3, 7), 0.0) << "no such region";
}

TEST(RasterBlender2, WritesWeightsAsAPlainTextImage) {
    // 100 x 50: region 0 on u < 30, region 1 on 20 <= u < 50 in the top half.
    RectangleBlender blender({{0, 0, 0.3, 1}, {0.2, 0, 0.5, 0.5}}, 2.4);
    PlyraControlTest::TempDir dir;
    blender.outputAsPGM((dir / "plain.pgm").string(), 0, false);
    blender.outputAsPGM((dir / "flipped.pgm").string(), 0, true);

    // In the overlap both regions weigh 1/2, and 65535 x 0.5 = 32767.5 is cut to 32767. From
    // column 30 region 0 has no weight, whether region 1 covers the pixel or nothing does, so the
    // 70 remaining samples are 0.
    const std::string top = repeat("65535 ", 20) + repeat("32767 ", 10) + repeat("  0 ", 70) + "\n";
    const std::string bottom = repeat("65535 ", 30) + repeat("  0 ", 70) + "\n";
    const std::string header = "P2\n100 50\n65535\n";
    EXPECT_EQ(fileText(dir / "plain.pgm"), header + repeat(top, 25) + repeat(bottom, 25));
    EXPECT_EQ(fileText(dir / "flipped.pgm"), header + repeat(bottom, 25) + repeat(top, 25));

    // All regions: 1 wherever something covers the canvas.
    blender.outputAsPGM((dir / "all.pgm").string(), -1, false);
    const std::string all = fileText(dir / "all.pgm");
    // The first row has 50 samples of 6 bytes, 50 of 4 bytes and the newline: 501 bytes after the
    // header.
    EXPECT_EQ(all.substr(header.size(), 50 * 6 + 50 * 4 + 1), repeat("65535 ", 50) + repeat("  0 ", 50) + "\n");

    // A folder that does not exist: nothing written, nothing raised.
    EXPECT_NO_THROW(blender.outputAsPGM((dir / "missing" / "x.pgm").string(), 0, false));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(RasterBlender2, ReportsAWorkingSetAboveTheLimitOncePerDoubling) {
    RectangleBlender probe({{0, 0, 1, 1}});
    // The real figure has no fixed value, so it is merely held between 0 and 2^40 bytes.
    const std::uint64_t own = probe.getWorkingMemorySize();
    EXPECT_GT(own, 0u) << "the resident pages of this process";
    EXPECT_LT(own, std::uint64_t{1} << 40);

    EngineLog log;
    RectangleBlender blender({{0, 0, 1, 1}});
    // Fixes the reported working set at 2000000000, above the 1650000000 named in the message, so
    // each of the two doublings reports, at 4 and then at 16 tiles.
    blender.m_workingSet = 2000000000;
    blender.blend(100, 100);  // 50 -> 100 -> 200
    std::vector<std::string> lines;
    for (const std::string& m : log.messages())
        if (m.find("64-bit blend memory size") != std::string::npos)
            lines.push_back(m);
    const std::vector<std::string> expected = {
        "64-bit blend memory size has exceeded the 32-bit blend memory limit of 1650000000 when creating 4 Blend Tiles",
        "64-bit blend memory size has exceeded the 32-bit blend memory limit of 1650000000 when creating 16 Blend "
        "Tiles"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(blender.getHorizResolution(), 200) << "the report does not stop the doubling";
}

TEST(RasterBlender2, EndsAPassWhoseChangeIsNotFinite) {
    EngineLog log;
    RectangleBlender blender(overlappingPair());
    // A NaN compares false with any threshold, so a pass with such a change can be taken neither
    // for settled nor for moving. The check for a finite change ends the run at the first
    // resolution, without a doubling.
    blender.m_postAveraging = [](int, int, BlendPixel* averaged) {
        averaged->setvalue(0, std::numeric_limits<double>::quiet_NaN());
    };
    blender.blend(1600, 1600);  // returns instead of averaging for ever
    EXPECT_TRUE(log.contains("Blend stopped: the change of an averaging pass is not finite."));
    EXPECT_EQ(blender.getHorizResolution(), 50);
}

TEST(RasterBlender2, CapsTheAveragingPassesOfOneResolution) {
    OneIntegerProvider limit("rasterBlenderMaxAveragingPasses", 3);
    EngineLog log;
    RectangleBlender blender(overlappingPair());
    // Every pass swings the overlap from one region to the other: it never settles by itself.
    blender.m_postAveraging = [](int, int, BlendPixel* averaged) {
        // Swaps the pair between 0.9 and 0.1, a change of 0.8 in each pass, which keeps delta at 1
        // or more and leaves the limit of 3 as the way out. The limit ends one resolution and not
        // the blend, hence a warning at each of the three sizes.
        const bool mostlyFirst = averaged->getvalue(0) > averaged->getvalue(1);
        averaged->setvalue(0, mostlyFirst ? 0.1 : 0.9);
        averaged->setvalue(1, mostlyFirst ? 0.9 : 0.1);
    };
    blender.blend(100, 100);
    int warnings = 0;
    for (const std::string& m : log.messages())
        if (m.find("Blend reached 3 averaging passes at this resolution without settling") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 3) << "at 50, 100 and 200";
    EXPECT_EQ(blender.getHorizResolution(), 200);
    EXPECT_GE(blender.getDelta(), 1.0);
}

TEST(RasterBlender2, BlendWithoutACanvasReturns) {
    EngineLog log;
    RectangleBlender blender({{0, 0, 1, 1}});
    blender.clearCanvas();
    blender.blend(1600, 1600);
    EXPECT_TRUE(log.contains("has no canvas"));
}

namespace {

// Answers one narrow-text setting; every other key reads as its default.
class OneStringProvider : public DeveloperSettings::Provider {
public:
    // Registers itself as the provider the settings are read from, so it has to outlive the code
    // that reads them. The destructor clears the registration and does not bring back an earlier
    // provider: with two alive, the one built last answers.
    OneStringProvider(const char* key, std::string value) : m_key(key), m_value(std::move(value)) { setInstance(this); }
    ~OneStringProvider() override { setInstance(nullptr); }
    std::string getValue(const char* key, const std::string& fallback) const override {
        return std::string(key) == m_key ? m_value : fallback;
    }
    bool exists(const char* key) const override { return std::string(key) == m_key; }

private:
    std::string m_key;
    std::string m_value;
};

// Sets a logger's level for the scope.
class LoggerLevel {
public:
    LoggerLevel(const char* name, const log4cxx::LevelPtr& level) : m_logger(log4cxx::Logger::getLogger(name)) {
        m_previous = m_logger->getLevel();
        m_logger->setLevel(level);
    }
    ~LoggerLevel() { m_logger->setLevel(m_previous); }

private:
    log4cxx::LoggerPtr m_logger;
    log4cxx::LevelPtr m_previous;
};

}  // namespace

TEST(RasterBlender2, WritesDiagnosticImagesAtTraceLevelIntoTheImageFolder) {
    PlyraControlTest::TempDir dir;
    const OneStringProvider folder("logging.ImageDirectory", dir.path().string());
    std::vector<std::string> written;
    {
        // The inner scope ends the blender and puts the levels back before the folder is listed.
        const LoggerLevel extra("Plyra.PlyraControl.RasterBlender2Extra", log4cxx::Level::getTrace());
        const LoggerLevel main(kLogger, log4cxx::Level::getTrace());
        RectangleBlender blender(overlappingPair());
        // One doubling, 50 to 100, gives a before-doubling image at both sizes, since 100 reaches
        // that point as well although the maximum stops it, one after-doubling image, the initial
        // one and a final one per region.
        blender.blend(50, 50);  // 50 -> 100
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    const std::vector<std::string> expected = {
        "rasterblender_1_beforedoubling.pgm", "rasterblender_2_afterdoubling.pgm", "rasterblender_2_beforedoubling.pgm",
        "rasterblender_final0.pgm",           "rasterblender_final1.pgm",          "rasterblender_initial.pgm"};
    EXPECT_EQ(written, expected);
    // 16 characters are the header up to the maximum value: 3 for the first line, 8 for the size
    // and 5 for 65535.
    EXPECT_EQ(fileText(dir / "rasterblender_final1.pgm").substr(0, 16), "P2\n100 100\n65535");

    // At info level nothing is written.
    PlyraControlTest::TempDir quiet;
    // Built while the first provider is still alive, and takes over from it, so images written now
    // would land in this folder.
    const OneStringProvider quietFolder("logging.ImageDirectory", quiet.path().string());
    {
        const LoggerLevel main(kLogger, log4cxx::Level::getInfo());
        RectangleBlender blender(overlappingPair());
        blender.blend(50, 50);
    }
    EXPECT_TRUE(std::filesystem::is_empty(quiet.path()));
}
