/*
 * Tests that calculate blend weights for small multi-projector configurations and hold the
 * resulting images to a second way of getting the same values. A test fills a Configuration with
 * overlapping sets, picks the blend mode, runs the calculation through precalcFullResBlend or a
 * first image request, and then reads the images back. The calculation leaves its blenders and any
 * stored failure in the configuration's InterSet, which later requests passing true read without
 * calculating again, so the calculation has to come before such reads. The helpers compare images
 * with the blender's own image behind the warp, rows with single pixels, and batched requests with
 * single ones. CalculationContexts counts the calculations by listening to journal events, and the
 * last test runs a reading and a calculating thread against the blend lock.
 */
#include "PlyraControl/document/InterSet.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/channels/BasicPoseBlender.h"
#include "PlyraControl/channels/ChannelBlender.h"
#include "PlyraControl/channels/CustomPlanarBlender.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/channels/MaxWidthChannelBlender.h"
#include "PlyraControl/channels/PlanarBlender.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "PlyraControl/warp/ILatticeBatch.h"
#include "PlyraControl/warp/WarpedImage.h"
#include "PlyraScreen/FlatScreen.h"
#include "Transforms/RadialBasisFunction.h"
#include "PlyraScreen/SphericalScreen.h"
#include "Devices/Images.h"
#include "Common/CriticalSectionLock.h"
#include "Common/Utf.h"
#include "devflags/DeveloperSettings.h"
#include "journaling/IListener.h"
#include "journaling/Mediator.h"
#include "../channels/ModeBlenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using ModeBlenderTest::ScopedLog;
using PlyraControl::Configuration;
using PlyraControl::InterSet;
using PlyraControl::Set;

namespace {

// Radians in one degree. pose() multiplies by it, so its -30 to 30 degrees reach Viewport as about
// -0.524 to 0.524.
constexpr double kDegree = 0.017453292519943295;
const char* const kConfigurationLog = "Plyra.PlyraControl.Configuration";

// Counts the begin and end events of "Calculate Blends"; sync() waits until everything posted
// before it has been delivered (the mediator delivers in queue order).
class CalculationContexts : public Halvane::Journaling::IListener {
public:
    // The first sync() drains events that were queued before this object existed, so that a
    // calculation of an earlier test is not still on its way when the test starts counting.
    CalculationContexts() {
        auto& mediator = Halvane::Journaling::getGlobalMediator();
        sync();
        mediator.registerListener(*this, std::vector<std::string>{kName, kMarker});
    }
    // Deregistering comes before the members are destroyed, because the mediator holds a reference
    // to this object and a later notification would use a dead mutex.
    ~CalculationContexts() override { Halvane::Journaling::getGlobalMediator().deregisterListener(*this); }

    // Takes m_mutex for the whole update, so a thread waiting in sync() sees the counter and the
    // wake-up together. The marker is told apart by its descriptor, the calculation events by
    // their message text; a message other than "begin" or "end" changes no counter.
    void nonBlockingNotify(const Halvane::Journaling::Event& event) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (event.getDescriptor() == kMarker)
            ++m_marks;
        else if (event.getMessage() == "begin")
            ++m_begun;
        else if (event.getMessage() == "end")
            ++m_ended;
        m_changed.notify_all();
    }

    // Waits for a marker of its own: the constructor's call has target 1, a following clear()
    // target 2 and counts() after that target 3. A marker that arrived earlier therefore can't end
    // a later wait. On a timeout of 60 seconds the assertion fails the test but returns only from
    // this method, and the caller goes on with whatever was counted by then.
    void sync() {
        auto& mediator = Halvane::Journaling::getGlobalMediator();
        int target;
        {
            // The mutex is held just for taking the number. Posting the marker with it still held
            // would block the delivery in nonBlockingNotify, which needs the same non-recursive
            // mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            target = ++m_marksPosted;
        }
        mediator.registerListener(*this, std::vector<std::string>{kName, kMarker});
        mediator.addEvent(Halvane::Journaling::Event(kMarker, "", Halvane::Journaling::Severity::Note));
        std::unique_lock<std::mutex> lock(m_mutex);
        ASSERT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_marks >= target; }));
    }
    // Returns begun first and ended second, so (1, 1) means that one calculation started and
    // finished. sync() has to run before the lock is taken, as it locks m_mutex itself.
    std::pair<int, int> counts() {
        sync();
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_begun, m_ended};
    }
    // Resets the calculation counters but not the marker counters: m_marks and m_marksPosted have
    // to keep growing together, or the next target would no longer match the markers delivered.
    void clear() {
        sync();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_begun = m_ended = 0;
    }

private:
    static constexpr const char* kName = "context.Calculate Blends";
    static constexpr const char* kMarker = "test.blend-calculation.sync";
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_begun = 0;
    int m_ended = 0;
    int m_marks = 0;
    int m_marksPosted = 0;
};

// A sphere of radius 5 about the origin, all the way round and up to 70 degrees up and down.
std::shared_ptr<PlyraScreen::SphericalScreen> dome() {
    return std::make_shared<PlyraScreen::SphericalScreen>(Point<double, 3>(0, 0, 0), 5, -3.14, 3.14, -1.2, 1.2);
}

// The path is joined from two adjacent string literals, so PLYRA_EXAMPLES_DIR has to expand to a
// literal. Callers assert the pointer before they use it.
std::unique_ptr<PlyraManager> loadWall() {
    return PlyraManager::load(Common::utf8ToWide(PLYRA_EXAMPLES_DIR "/two-projector-wall.plyrax"), 0);
}

using Adapter = std::unique_ptr<GrayscaleImage> (InterSet::*)(const PlyraProjectorUID&, int, int);

// A document of one blend mode with two overlapping projectors.
struct ModeDocument {
    // Shown as the trace label, so a failure inside a shared helper tells which mode it came from.
    const char* name;
    BlendMode mode;
    // The InterSet member that answers the blender's image for this mode before any warp is
    // applied. It has to belong to the same mode family as `mode`, since
    // expectBlendImagesOfTheBlender compares the two.
    Adapter adapter;
    // Adds the sets and, where the mode needs one, the screen. It does not select the blend mode;
    // the tests do that after calling it.
    std::function<void(Configuration&)> build;
};

// Builds a layout map from the four corners of the picture, row by row, with u running from u0 to
// u1 across and v from 0 to 1 down. For strip(0.0, 0.6, {160, 100}) the samples are (0, 0) to (0,
// 0), (160, 0) to (0.6, 0), (0, 100) to (0, 1) and (160, 100) to (0.6, 1). The {2, 2} passed along
// is the size of that sample grid and has to match the loops.
std::shared_ptr<CustomPlanarScreenToChannelMap> strip(double u0, double u1, Point<int, 2> size) {
    CustomPlanarScreenToChannelMap::Samples samples;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            samples.push_back(
                {{c == 0 ? 0.0 : size.x, r * static_cast<double>(size.y)}, {c == 0 ? u0 : u1, static_cast<double>(r)}});
    return std::make_shared<CustomPlanarScreenToChannelMap>(samples, Point<int, 2>{2, 2}, nullptr);
}

Viewport pose(double x) {
    return Viewport({x, -5, 0}, {0, 0, 0}, -30 * kDegree, 30 * kDegree, 20 * kDegree, -20 * kDegree, 192, 120);
}

// The resolution given to the set, 192 by 120, is the one in pose(), and the two have to be
// changed together. The set is created with new and handed to the configuration; nothing here
// deletes it.
void addPoseSet(Configuration& configuration, const std::wstring& uid, double x, float shift) {
    auto* set = new ModeBlenderTest::ShiftedSet(uid, {192, 120}, shift, 0);
    set->getBlend()->setPoseBlendProjectionModel(std::make_shared<PlanarProjectionModel>(pose(x)));
    configuration.addSet(set);
}

// The strip covers the same 160 by 100 pixels as the set, so its corner samples lie on the corners
// of the set's picture.
void addLayoutSet(Configuration& configuration, const std::wstring& uid, double u0, double u1, float shift) {
    auto* set = new ModeBlenderTest::ShiftedSet(uid, {160, 100}, shift, 0);
    set->getBlend()->setCustomPlanarScreenToChannelMap(strip(u0, u1, {160, 100}));
    configuration.addSet(set);
}

std::vector<ModeDocument> modeDocuments() {
    return {
        {"spherical", BlendModeSpherical, &InterSet::getSphericalImageAdapter,
         [](Configuration& c) {
             // Without a screen the spherical mode would still calculate, but on its default
             // canvas, as EachModeFamilyKeepsItsBlender shows.
             c.setScreenGeometryInterface(dome());
             ModeBlenderTest::addSphericalSet(c, L"A", ModeBlenderTest::frustumAt(-20, 0, 60, 40, {160, 100}),
                                              {160, 100}, Point<float, 2>{3, 0});
             ModeBlenderTest::addSphericalSet(c, L"B", ModeBlenderTest::frustumAt(20, 0, 60, 40, {160, 100}),
                                              {160, 100}, Point<float, 2>{-2, 1});
         }},
        {"advanced planar", BlendModeAdvancedPlanar, &InterSet::getPlanarImageAdapter,
         [](Configuration& c) {
             auto* a = new ModeBlenderTest::ShiftedSet(L"A", {192, 108}, 2, 0);
             auto* b = new ModeBlenderTest::ShiftedSet(L"B", {192, 108}, -3, 1);
             a->getBlend()->setPlanarBlendPosition({0, 0, 0.6, 1});
             b->getBlend()->setPlanarBlendPosition({0.4, 0, 1, 1});
             c.addSet(a);
             c.addSet(b);
         }},
        {"projector centric", BlendModeBasicCentric, &InterSet::getBasicPoseImageAdapter,
         [](Configuration& c) {
             // This mode can't be calculated without a screen: the calculation then fails with
             // "screen geometry cannot be null".
             c.setScreenGeometryInterface(std::make_shared<PlyraScreen::FlatScreen>(10.0, 8.0));
             addPoseSet(c, L"A", -1.0, 2);
             addPoseSet(c, L"B", 1.0, -2);
         }},
        {"custom planar", BlendModeCustomPlanar, &InterSet::getCustomPlanarImageAdapter,
         [](Configuration& c) {
             addLayoutSet(c, L"A", 0.0, 0.6, 2);
             addLayoutSet(c, L"B", 0.4, 1.0, -2);
         }},
    };
}

// Samples of an image on a grid over its picture.
std::vector<float> samplesOf(const GrayscaleImage& image) {
    // Gives 9 by 9 = 81 values, row by row. The last column and row lie at the full width and
    // height, so for an image 160 wide the columns are 0, 20 and so on up to 160, which takes in
    // the positions at the right and bottom borders.
    std::vector<float> out;
    for (int j = 0; j <= 8; ++j)
        for (int i = 0; i <= 8; ++i)
            out.push_back(image.getLatticeValue(static_cast<float>(i * image.getHSize() / 8.0),
                                                static_cast<float>(j * image.getVSize() / 8.0)));
    return out;
}

// The margin of 0.01 keeps values that are off or full apart from rounding from counting as a
// blended edge. An empty list gives false.
bool hasPartialWeight(const std::vector<float>& samples) {
    for (float s : samples)
        if (s > 0.01f && s < 0.99f)
            return true;
    return false;
}

// Every set's blend image equals the blender's image seen through its warp, and each request
// runs one calculation.
void expectBlendImagesOfTheBlender(Configuration& configuration, Adapter adapter) {
    CalculationContexts contexts;
    bool partial = false;
    for (const auto& entry : configuration.getSets()) {
        SCOPED_TRACE(Common::wideToUtf8(entry.first.asString()));
        Set& set = *entry.second;
        // Drops the events of the previous set's calculation, so the count below is for this
        // request alone.
        contexts.clear();
        // Passing false makes the request calculate first; passing true would answer from the last
        // calculation. The blender's image is fetched after this line, so it reads the state this
        // request has just produced.
        const std::unique_ptr<GrayscaleImage> image = set.getBlend()->getBlendImageAdapter(false);
        EXPECT_EQ(contexts.counts(), std::make_pair(1, 1));
        ASSERT_TRUE(dynamic_cast<WarpedImage*>(image.get()));
        const Point<int, 2> size = set.getResolution();
        // The operator ->* needs the raw pointer, hence the get(). The image is asked for at the
        // set's own resolution, as the warp is laid over it pixel for pixel.
        std::unique_ptr<GrayscaleImage> blended =
            (configuration.getInterSet().get()->*adapter)(set.getUID(), size.x, size.y);
        ASSERT_TRUE(blended);
        // Rebuilds by hand what the request should have answered: a proxy of the set's warp over
        // the blender's plain image. Both release() calls give up ownership to the WarpedImage,
        // and `blended` is empty from here on.
        WarpedImage expected(set.getForwardMap()->createProxy("", false, true).release(), blended.release());
        EXPECT_EQ(image->getHSize(), size.x);
        EXPECT_EQ(image->getVSize(), size.y);
        const std::vector<float> samples = samplesOf(*image);
        // Exact equality, with no tolerance: both sides run the same arithmetic on the same
        // blender state.
        EXPECT_EQ(samples, samplesOf(expected));
        // Collected over all sets, since a single projector may well have no partial weight at the
        // sampled points.
        partial = partial || hasPartialWeight(samples);
    }
    // Without this check, images that are fully on or fully off throughout could agree and the
    // comparison would prove little.
    EXPECT_TRUE(partial) << "no projector got a blended edge";
}

// Limits the raster engine's averaging passes per resolution while it lives.
class FewAveragingPasses : public DeveloperSettings::Provider {
public:
    // Installs itself for the whole process, so the object has to outlive the calculations it is
    // meant to limit. The destructor sets the instance to null and does not restore an earlier
    // provider, which is why two of these can't be nested.
    FewAveragingPasses() { setInstance(this); }
    ~FewAveragingPasses() override { setInstance(nullptr); }
    // Answers 5 for the one key and hands back the caller's fallback for any other, so the
    // remaining settings behave as if they were not set.
    int getValue(const char* key, int fallback) const override {
        return std::string(key) == "rasterBlenderMaxAveragingPasses" ? 5 : fallback;
    }
    bool exists(const char* key) const override { return std::string(key) == "rasterBlenderMaxAveragingPasses"; }
};

// Reads the image a row at a time, at pixel corners, at centres and from two pixels before its
// left edge, over every `rowStep`-th row (and the rows around the top and bottom edges), and
// holds every value to getLatticeValue at the same position, bit for bit.
void expectRowsReadAsPixels(const GrayscaleImage& image, int rowStep) {
    const int width = image.getHSize();
    const int height = image.getVSize();
    // The four extra values let the run that starts at -2 end at width + 1, two positions beyond
    // the right edge as well as two before the left.
    std::vector<float> row(static_cast<std::size_t>(width) + 4);
    int compared = 0;
    // The step is 1 for y below 2, so rows -1, 0, 1 and 2 are read whatever rowStep is. With
    // rowStep 1 the loop visits every row from -1 to height + 1, including positions outside the
    // image.
    for (int y = -1; y <= height + 1; y += (y < 2 || y > height - 3) ? 1 : rowStep) {
        for (const float offset : {0.0f, 0.5f, -2.0f}) {
            // The offset 0.5 means pixel centres and moves the row by half a pixel as well; for
            // the other two offsets the row stays on the pixel corners.
            const float rowY = static_cast<float>(y) + (offset == 0.5f ? 0.5f : 0.0f);
            PlyraControl::readLatticeRow(image, offset, rowY, width + 4, row.data());
            for (int x = 0; x < width + 4; ++x) {
                const float one = image.getLatticeValue(offset + static_cast<float>(x), rowY);
                std::uint32_t oneBits = 0;
                std::uint32_t rowBits = 0;
                // The bits are compared instead of the floats because == holds 0.0 and -0.0 to be
                // equal and a NaN to differ from itself.
                std::memcpy(&oneBits, &one, sizeof one);
                std::memcpy(&rowBits, &row[static_cast<std::size_t>(x)], sizeof rowBits);
                ASSERT_EQ(rowBits, oneBits) << "at " << offset + static_cast<float>(x) << ", " << rowY << ": " << one
                                            << " one by one, " << row[static_cast<std::size_t>(x)] << " in the row";
                ++compared;
            }
        }
    }
    // Guards against a loop that compared nothing. One row position already gives 3 * (width + 4)
    // values: for a width of 320 that is 972, above the limit of 960.
    EXPECT_GT(compared, 3 * width);
}

// Moves every control point of the set's warp by up to 2 % of the picture, then solves it.
void displaceWarp(Set& set, unsigned seed) {
    const Point<int, 2> size = set.getResolution();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto function = set.getForwardMapRBF()->getRadialBasisFunction();
    for (Halvane::Transforms::ControlPoint* p : function->getPoints()) {
        p->setX(static_cast<float>(p->getOriginalX() + unit(random) * 0.02 * size.x));
        p->setY(static_cast<float>(p->getOriginalY() + unit(random) * 0.02 * size.y));
    }
    // Solved once after all points have moved; until then the spline's coefficients still belong
    // to the old positions.
    function->doThinPlateSpline();
}

}  // namespace

TEST(BlendCalculation, EveryCalculatedModeAnswersItsBlendersImageThroughTheWarp) {
    {
        SCOPED_TRACE("planar example");
        const std::unique_ptr<PlyraManager> wall = loadWall();
        ASSERT_TRUE(wall);
        Configuration& configuration = *wall->getConfiguration();
        ASSERT_EQ(configuration.getBlendMode(), BlendModePlanar);
        expectBlendImagesOfTheBlender(configuration, &InterSet::getPlanarImageAdapter);
        // The left projector fades out toward its right edge, the right one toward its left.
        const Set& left = *configuration.getSets().begin()->second;
        // Passing true reads the calculation that the helper above ran last, without starting
        // another.
        const auto image = left.getBlend()->getBlendImageAdapter(true);
        EXPECT_NEAR(image->getLatticeValue(100, 540), 1.0f, 1e-3);
        EXPECT_LT(image->getLatticeValue(1900, 540), 0.2f);
    }
    for (const ModeDocument& document : modeDocuments()) {
        SCOPED_TRACE(document.name);
        Configuration configuration;
        document.build(configuration);
        // The mode is selected after the document is built and before the first request, which
        // then calculates for this mode.
        configuration.setBlendMode(document.mode);
        expectBlendImagesOfTheBlender(configuration, document.adapter);
    }
}

TEST(BlendCalculation, BlendImagesReadARowAtATimeAsPixelByPixel) {
    {
        SCOPED_TRACE("planar example");
        const std::unique_ptr<PlyraManager> wall = loadWall();
        ASSERT_TRUE(wall);
        Configuration& configuration = *wall->getConfiguration();
        // Calculates once for all sets, so the requests with true in the loop below have something
        // to read.
        ASSERT_TRUE(configuration.precalcFullResBlend(true));
        // The image is a temporary that lives until the end of the full expression, which is long
        // enough for the helper to use it by reference. A step of 61 reads a sample of the rows of
        // this larger picture.
        for (const auto& entry : configuration.getSets())
            expectRowsReadAsPixels(*entry.second->getBlend()->getBlendImageAdapter(true), 61);
    }
    // Warps that bend the picture, so that a row crosses the canvas cells unevenly, with and
    // without the resampling at region edges; a third set stacked on the second.
    for (const bool resampling : {false, true}) {
        SCOPED_TRACE(resampling ? "edge resampling" : "no edge resampling");
        Configuration configuration;
        Set* a = ModeBlenderTest::addPlanarSet(configuration, L"A", {0, 0, 0.6, 1}, {320, 180});
        Set* b = ModeBlenderTest::addPlanarSet(configuration, L"B", {0.4, 0, 1, 1}, {320, 180});
        Set* c = ModeBlenderTest::addPlanarSet(configuration, L"C", {0.4, 0, 1, 1}, {320, 180});
        // The warps have to be bent before the calculation, and a seed of its own for each set
        // keeps B and C from being identical although they cover the same area.
        displaceWarp(*a, 1);
        displaceWarp(*b, 2);
        displaceWarp(*c, 3);
        configuration.setBlendEdgeResampling(resampling);
        configuration.setBlendMode(BlendModePlanar);
        ASSERT_TRUE(configuration.precalcFullResBlend(true));
        // Needed in addition to the line above: precalcFullResBlend also returns true when the
        // calculation failed, and the failure is kept in the InterSet.
        ASSERT_FALSE(configuration.getInterSet()->getCalculationFailure(BlendModePlanar));
        for (const auto& entry : configuration.getSets())
            expectRowsReadAsPixels(*entry.second->getBlend()->getBlendImageAdapter(true), 1);
    }
    // The other modes' images read pixel by pixel behind the warp.
    for (const ModeDocument& document : modeDocuments()) {
        SCOPED_TRACE(document.name);
        Configuration configuration;
        document.build(configuration);
        configuration.setBlendMode(document.mode);
        ASSERT_TRUE(configuration.precalcFullResBlend(true));
        for (const auto& entry : configuration.getSets())
            expectRowsReadAsPixels(*entry.second->getBlend()->getBlendImageAdapter(true), 1);
    }
}

namespace {

// Reads rows at columns of the reader's choosing: a tenth of the image's pixels as the canvas
// samples it, and a run of its own that goes backwards, repeats, falls between pixels and
// outside the image and holds values that are no numbers; every value is held to
// getLatticeValue at the same position, bit for bit.
void expectSampledRowsReadAsPixels(const GrayscaleImage& image, int rowStep) {
    const int width = image.getHSize();
    const int height = image.getVSize();
    // At least one column, so the division below is defined for images narrower than ten pixels. A
    // width of 192 gives 19 columns with a step of about 10.105, so most columns fall between
    // pixels; a width of 320 gives 32 columns with a step of exactly 10.
    const int picture = std::max(1, width / 10);
    const double step = static_cast<double>(width) / picture;
    std::vector<float> sampled(static_cast<std::size_t>(picture));
    for (int x = 0; x < picture; ++x)
        sampled[static_cast<std::size_t>(x)] = static_cast<float>(static_cast<float>(x) * step);
    const float w = static_cast<float>(width);
    // The first values step beyond the right edge and then jump back, so a reader can't rely on
    // rising columns. 1e30, infinity and NaN don't fit an int, and converting them is undefined in
    // C++, so they have to be dealt with before a pixel index is made from them.
    std::vector<float> odd = {w - 0.5f,
                              w,
                              w + 3.0f,
                              2.25f,
                              2.25f,
                              0.0f,
                              -0.0f,
                              -7.5f,
                              w / 2,
                              1e30f,
                              -1e30f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()};
    // Longer than one run of the batch reads.
    for (int i = 0; i < 300; ++i)
        odd.push_back(w - static_cast<float>(i) * 0.37f * w / 300);
    int compared = 0;
    // `odd` holds 13 + 300 = 313 columns. Its tail runs backwards in steps below one pixel for
    // these widths up to 810: for a width of 320 it goes from 320 down to about 202 in steps of
    // about 0.39.
    for (const std::vector<float>* columns : {&sampled, &odd}) {
        std::vector<float> row(columns->size());
        for (int y = -1; y <= height + 1; y += (y < 2 || y > height - 3) ? 1 : rowStep) {
            // A quarter of a row off the grid, a position that the whole and half offsets of
            // expectRowsReadAsPixels never reach.
            const float rowY = static_cast<float>(y) + 0.25f;
            PlyraControl::readLatticeRow(image, columns->data(), rowY, static_cast<int>(columns->size()), row.data());
            for (std::size_t i = 0; i < columns->size(); ++i) {
                const float x = (*columns)[i];
                const float one = image.getLatticeValue(x, rowY);
                std::uint32_t oneBits = 0;
                std::uint32_t rowBits = 0;
                std::memcpy(&oneBits, &one, sizeof one);
                std::memcpy(&rowBits, &row[i], sizeof rowBits);
                // Bitwise for the same reason as above, and here it matters more: if a column of
                // NaN yields a NaN, a plain float comparison would report a difference although
                // both reads agree.
                ASSERT_EQ(rowBits, oneBits)
                    << "at " << x << ", " << rowY << ": " << one << " one by one, " << row[i] << " in the row";
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 3 * picture);
}

}  // namespace

TEST(BlendCalculation, BlendImagesReadAtChosenColumnsAsPixelByPixel) {
    {
        SCOPED_TRACE("planar example");
        const std::unique_ptr<PlyraManager> wall = loadWall();
        ASSERT_TRUE(wall);
        Configuration& configuration = *wall->getConfiguration();
        ASSERT_TRUE(configuration.precalcFullResBlend(true));
        for (const auto& entry : configuration.getSets())
            expectSampledRowsReadAsPixels(*entry.second->getBlend()->getBlendImageAdapter(true), 37);
    }
    {
        SCOPED_TRACE("manual example");
        const auto stage =
            PlyraManager::load(Common::utf8ToWide(PLYRA_EXAMPLES_DIR "/three-projector-stage.plyrax"), 0);
        ASSERT_TRUE(stage);
        // Read without a calculation first: in manual mode no blender is built, so there is no
        // result to wait for.
        for (const auto& entry : stage->getConfiguration()->getSets())
            expectSampledRowsReadAsPixels(*entry.second->getBlend()->getBlendImageAdapter(true), 37);
    }
    {
        SCOPED_TRACE("bent warps");
        Configuration configuration;
        Set* a = ModeBlenderTest::addPlanarSet(configuration, L"A", {0, 0, 0.6, 1}, {320, 180});
        Set* b = ModeBlenderTest::addPlanarSet(configuration, L"B", {0.4, 0, 1, 1}, {320, 180});
        displaceWarp(*a, 4);
        displaceWarp(*b, 5);
        configuration.setBlendMode(BlendModePlanar);
        ASSERT_TRUE(configuration.precalcFullResBlend(true));
        for (const auto& entry : configuration.getSets()) {
            const auto image = entry.second->getBlend()->getBlendImageAdapter(true);
            // Makes sure the rows below go through the warp's own row reading and not through some
            // plain image that would pass without it.
            ASSERT_NE(dynamic_cast<const WarpedImage*>(image.get()), nullptr);
            expectSampledRowsReadAsPixels(*image, 1);
            // The warped image reads the blender's state: it is read under the blend lock.
            bool standsAlone = true;
            // standsAlone is filled in by the call. It starts as true, so the check below fails if
            // the call leaves it untouched.
            EXPECT_NE(entry.second->getBlend()->getBlendImageAdapter(true, standsAlone), nullptr);
            EXPECT_FALSE(standsAlone);
        }
    }
    for (const ModeDocument& document : modeDocuments()) {
        SCOPED_TRACE(document.name);
        Configuration configuration;
        document.build(configuration);
        configuration.setBlendMode(document.mode);
        ASSERT_TRUE(configuration.precalcFullResBlend(true));
        for (const auto& entry : configuration.getSets())
            expectSampledRowsReadAsPixels(*entry.second->getBlend()->getBlendImageAdapter(true), 1);
    }
}

namespace {

// Both images have one size and kind and read the same rows, bit for bit.
void expectSameImage(const GrayscaleImage& image, const GrayscaleImage& expected) {
    ASSERT_EQ(image.getHSize(), expected.getHSize());
    ASSERT_EQ(image.getVSize(), expected.getVSize());
    // Tells whether both are warped images or neither is. Equal pixels alone would not show that a
    // batch answered with a different kind of image.
    EXPECT_EQ(dynamic_cast<const WarpedImage*>(&image) != nullptr,
              dynamic_cast<const WarpedImage*>(&expected) != nullptr);
    const int width = image.getHSize();
    std::vector<float> row(static_cast<std::size_t>(width));
    std::vector<float> expectedRow(row.size());
    int differing = 0;
    for (int y = 0; y < image.getVSize(); ++y) {
        PlyraControl::readLatticeRow(image, 0.5f, static_cast<float>(y) + 0.5f, width, row.data());
        PlyraControl::readLatticeRow(expected, 0.5f, static_cast<float>(y) + 0.5f, width, expectedRow.data());
        // Counts rows, adding 1 for a row with at least one differing byte, so a wholly wrong
        // image gives one message with a number and not one per pixel.
        differing += std::memcmp(row.data(), expectedRow.data(), row.size() * sizeof(float)) != 0;
    }
    EXPECT_EQ(differing, 0) << "rows differ";
}

// Every set of the configuration asked at once, the first with the calculation: one
// calculation, and every answer the image the set answers alone.
void expectImagesAskedAtOnceAsOneByOne(Configuration& configuration) {
    std::vector<Blend::ImageRequest> requests;
    // The flag is worked out before the request is added, so the list is still empty for the first
    // set. Three sets give false, true, true: the first asks for the calculation and the others
    // reuse it.
    for (const auto& entry : configuration.getSets())
        requests.push_back({entry.second->getBlend(), !requests.empty()});
    CalculationContexts contexts;
    // Drops whatever was counted before the batch; the count is then taken right after it, before
    // the single requests further down.
    contexts.clear();
    std::vector<Blend::ImageAnswer> answers = Blend::getBlendImageAdapters(requests);
    EXPECT_EQ(contexts.counts(), std::make_pair(1, 1));
    ASSERT_EQ(answers.size(), requests.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        // The failure is checked before the image, because an answer with a failure carries no
        // image and the comparison below dereferences it.
        ASSERT_FALSE(answers[i].failure);
        ASSERT_TRUE(answers[i].image);
        expectSameImage(*answers[i].image, *requests[i].blend->getBlendImageAdapter(true));
    }
}

}  // namespace

TEST(BlendCalculation, BlendImagesAskedAtOnceAreTheImagesAskedOneByOne) {
    {
        SCOPED_TRACE("planar example");
        const std::unique_ptr<PlyraManager> wall = loadWall();
        ASSERT_TRUE(wall);
        expectImagesAskedAtOnceAsOneByOne(*wall->getConfiguration());
    }
    {
        SCOPED_TRACE("bent warps");
        Configuration configuration;
        displaceWarp(*ModeBlenderTest::addPlanarSet(configuration, L"A", {0, 0, 0.6, 1}, {320, 180}), 1);
        displaceWarp(*ModeBlenderTest::addPlanarSet(configuration, L"B", {0.4, 0, 1, 1}, {320, 180}), 2);
        displaceWarp(*ModeBlenderTest::addPlanarSet(configuration, L"C", {0.4, 0, 1, 1}, {320, 180}), 3);
        configuration.setBlendMode(BlendModePlanar);
        expectImagesAskedAtOnceAsOneByOne(configuration);
    }
    for (const ModeDocument& document : modeDocuments()) {
        SCOPED_TRACE(document.name);
        Configuration configuration;
        document.build(configuration);
        configuration.setBlendMode(document.mode);
        expectImagesAskedAtOnceAsOneByOne(configuration);
    }
    {
        // Manual mode builds no blender, yet the batch still reports one begin and one end event,
        // so the same helper applies.
        SCOPED_TRACE("manual mode");
        Configuration configuration;
        ModeBlenderTest::addPlanarSet(configuration, L"A", {0, 0, 1, 1}, {96, 54});
        configuration.setBlendMode(BlendModeManual);
        expectImagesAskedAtOnceAsOneByOne(configuration);
    }
}

TEST(BlendCalculation, BlendImagesAskedAtOnceKeepEachFailureInItsPlace) {
    // A configuration whose calculation fails between two that succeed, all in one request.
    Configuration before;
    ModeBlenderTest::addPlanarSet(before, L"A", {0, 0, 0.6, 1}, {96, 54});
    ModeBlenderTest::addPlanarSet(before, L"B", {0.4, 0, 1, 1}, {96, 54});
    before.setBlendMode(BlendModePlanar);
    Configuration failing;
    addPoseSet(failing, L"A", -1.0, 0);
    addPoseSet(failing, L"B", 1.0, 0);
    failing.setBlendMode(BlendModeBasicCentric);  // no screen: the calculation fails
    Configuration after;
    addLayoutSet(after, L"A", 0.0, 0.6, 2);
    after.setBlendMode(BlendModeCustomPlanar);
    const Configuration* configurations[] = {&before, &failing, &after};
    // The list comes out as A false, B true for `before`, A false, B true for `failing` and A
    // false for `after`, and `fails` as false, false, true, true, false. Both sets of the failing
    // configuration expect the failure, including B, which did not ask for a calculation itself.
    std::vector<Blend::ImageRequest> requests;
    std::vector<bool> fails;
    for (const Configuration* configuration : configurations) {
        bool first = true;
        for (const auto& entry : configuration->getSets()) {
            // The first set of each configuration asks for the calculation, so the batch holds
            // three calculations, one per configuration.
            requests.push_back({entry.second->getBlend(), !first});
            fails.push_back(configuration == &failing);
            first = false;
        }
    }
    std::vector<Blend::ImageAnswer> answers;
    {
        ScopedLog log(kConfigurationLog);
        answers = Blend::getBlendImageAdapters(requests);
    }
    ASSERT_EQ(answers.size(), requests.size());
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        if (!fails[i]) {
            ASSERT_FALSE(answers[i].failure);
            ASSERT_TRUE(answers[i].image);
            // Also shows that the failure in the middle left the results before and after it
            // intact.
            expectSameImage(*answers[i].image, *requests[i].blend->getBlendImageAdapter(true));
            continue;
        }
        EXPECT_FALSE(answers[i].image);
        ASSERT_TRUE(answers[i].failure);
        try {
            // An exception_ptr can't be inspected directly, so it is thrown again to reach its
            // type and message. An exception of another type is not caught here and fails the
            // test.
            std::rethrow_exception(answers[i].failure);
        } catch (const PlyraException& e) {
            EXPECT_EQ(e.getExceptionType(), PlyraException::GeneralError);
            EXPECT_EQ(e.getMessage(), L"screen geometry cannot be null");
        }
    }
}

TEST(BlendCalculation, NoBlendAndManualModesCalculateNothing) {
    for (BlendMode mode : {BlendModeNone, BlendModeManual}) {
        Configuration configuration;
        ModeBlenderTest::addPlanarSet(configuration, L"A", {0, 0, 1, 1});
        configuration.setBlendMode(mode);
        ScopedLog log(kConfigurationLog);
        // Has to exist before the calculation, or its events would go by unheard.
        CalculationContexts contexts;
        EXPECT_TRUE(configuration.precalcFullResBlend(true)) << mode;
        // The context is opened and closed even when the mode has nothing to calculate, so the
        // count is 1 and 1 although no blender is built and nothing is logged.
        EXPECT_EQ(contexts.counts(), std::make_pair(1, 1));
        EXPECT_TRUE(log.messages().empty()) << mode;
        const InterSet& interSet = *configuration.getInterSet();
        EXPECT_FALSE(interSet.getChannelBlender() || interSet.getPlanarBlender() || interSet.getPoseBlender() ||
                     interSet.getCustomPlanarBlender());
    }
    // An InterSet without a configuration has nothing to calculate for and reports false, unlike a
    // calculation that fails, which reports true.
    InterSet orphan(nullptr);
    EXPECT_FALSE(orphan.precalcFullResBlend(true));
}

TEST(BlendCalculation, EachModeFamilyKeepsItsBlender) {
    Configuration configuration;
    ModeBlenderTest::addPlanarSet(configuration, L"A", {0, 0, 0.6, 1}, {192, 108});
    ModeBlenderTest::addPlanarSet(configuration, L"B", {0.4, 0, 1, 1}, {192, 108});
    InterSet& interSet = *configuration.getInterSet();
    // Before the first calculation there is no planar blender, and the request answers null
    // without throwing.
    EXPECT_EQ(interSet.getPlanarImageAdapter(PlyraProjectorUID(L"A"), 192, 108), nullptr);

    configuration.setBlendMode(BlendModeAdvancedPlanar);
    {
        ScopedLog log(kConfigurationLog);
        ASSERT_TRUE(configuration.precalcFullResBlend(true));
        EXPECT_TRUE(log.contains("Calculated planar canvas size to {"));
        EXPECT_TRUE(log.contains("Scaled planar canvas for blend to {"));
    }
    // Kept to compare identity later: the planar and advanced planar modes share one blender
    // object, and a spherical calculation leaves it in place.
    const PlanarBlender* planar = interSet.getPlanarBlender();
    ASSERT_TRUE(planar);
    EXPECT_TRUE(interSet.getPlanarImageAdapter(PlyraProjectorUID(L"A"), 192, 108));
    EXPECT_EQ(interSet.getPlanarImageAdapter(PlyraProjectorUID(L"nobody"), 192, 108), nullptr);

    configuration.setBlendMode(BlendModePlanar);
    ASSERT_TRUE(configuration.precalcFullResBlend(true));
    EXPECT_EQ(interSet.getPlanarBlender(), planar);
    EXPECT_FALSE(interSet.getChannelBlender());

    // Spherical without a screen: the default canvas.
    configuration.setBlendMode(BlendModeSpherical);
    {
        ScopedLog log(kConfigurationLog);
        ASSERT_TRUE(configuration.precalcFullResBlend(true));
        EXPECT_TRUE(log.contains("Unable to calculate canvas size for FOV, using default width and height."));
    }
    ASSERT_TRUE(interSet.getChannelBlender());
    EXPECT_EQ(interSet.getPlanarBlender(), planar);
    // A blender built by hand on 1600 by 1600 stands for the default canvas. Its resolution is
    // compared, and not the number 1600, as the blender may settle on a resolution of its own.
    MaxWidthChannelBlender byDefault(&configuration);
    byDefault.blend(1600, 1600);
    EXPECT_EQ(interSet.getChannelBlender()->getHorizResolution(), byDefault.getHorizResolution());
    EXPECT_EQ(interSet.getChannelBlender()->getVertResolution(), byDefault.getVertResolution());
    EXPECT_FALSE(interSet.getPoseBlender() || interSet.getCustomPlanarBlender());
}

TEST(BlendCalculation, TheFovCanvasIsDividedByTheSphereUtilizationThenScaled) {
    Configuration configuration;
    configuration.setScreenGeometryInterface(dome());
    ModeBlenderTest::addSphericalSet(configuration, L"A", ModeBlenderTest::frustumAt(-20, 0, 60, 40, {160, 100}),
                                     {160, 100});
    ModeBlenderTest::addSphericalSet(configuration, L"B", ModeBlenderTest::frustumAt(20, 0, 60, 40, {160, 100}),
                                     {160, 100});
    configuration.setBlendMode(BlendModeSpherical);
    // Opened before the calculation, because the canvas sizes are checked through the lines it
    // logs.
    ScopedLog log(kConfigurationLog);
    ASSERT_TRUE(configuration.precalcFullResBlend(true));

    // Finds the first message that starts with the prefix and reads the pair in braces behind it;
    // a message ending in {200, 150} gives (200, 150). sscanf has to report 2, so a line with one
    // readable number is passed over. If none fits, the test is marked as failed and zeros come
    // back, which the assertion on `calculated` stops before they are divided by.
    auto pairAfter = [&](const std::string& prefix) {
        for (const std::string& message : log.messages()) {
            double w = 0;
            double h = 0;
            if (message.rfind(prefix, 0) == 0 &&
                std::sscanf(message.c_str() + prefix.size(), "{%lf, %lf}", &w, &h) == 2)
                return std::make_pair(w, h);
        }
        ADD_FAILURE() << "no line " << prefix;
        return std::make_pair(0.0, 0.0);
    };
    // sscanf leaves the variable alone for messages that don't match, so zero remains if the line
    // was never logged, and the assertion below catches that.
    double utilization = 0;
    for (const std::string& message : log.messages())
        std::sscanf(message.c_str(), "Calculated spherical utilization: %lf", &utilization);
    ASSERT_GT(utilization, 0.0);
    const auto calculated = pairAfter("Calculated FOV canvas size to ");
    const auto divided = pairAfter("Scaled FOV canvas by sphere utilization to ");
    const auto scaled = pairAfter("Scaled FOV canvas for blend to ");
    ASSERT_GT(calculated.first, 0.0);
    // The utilization is logged with three decimals.
    EXPECT_NEAR(divided.first * utilization / calculated.first, 1.0, 0.0005 / utilization);
    // Rounding to three decimals is off by at most 0.0005, which relative to the utilization is
    // 0.0005 / utilization: for 0.5 the tolerance is 0.001.
    EXPECT_NEAR(divided.second * utilization / calculated.second, 1.0, 0.0005 / utilization);
    // The factor of one eighth applies to the size already divided by the utilization, so a
    // divided width of 1600 would become 200.
    EXPECT_NEAR(scaled.first, divided.first * 0.125, 1e-5);
    EXPECT_NEAR(scaled.second, divided.second * 0.125, 1e-5);
}

TEST(BlendCalculation, AFailedCalculationStandsUntilItsFamilySucceeds) {
    Configuration configuration;
    addPoseSet(configuration, L"A", -1.0, 0);
    addPoseSet(configuration, L"B", 1.0, 0);
    configuration.setBlendMode(BlendModeBasicCentric);
    // The reference is kept through all the mode changes below, so the same Blend answers first
    // with the failure and in the end with an image.
    const Blend& blend = *configuration.getSet(PlyraProjectorUID(L"A"))->getBlend();
    InterSet& interSet = *configuration.getInterSet();
    {
        ScopedLog log(kConfigurationLog);
        // The result is true in spite of the failure, which is logged here and kept for the later
        // image requests.
        EXPECT_TRUE(configuration.precalcFullResBlend(true));
        bool logged = false;
        for (const std::string& message : log.messages())
            logged = logged || message.find("screen geometry cannot be null") != std::string::npos;
        EXPECT_TRUE(logged);
    }
    EXPECT_FALSE(interSet.getPoseBlender());  // a blender whose construction failed is not kept
    // The lock is free for another thread.
    std::async(std::launch::async, [&] {
        CriticalSectionLock* lock = configuration.getBlendLock();
        // Tried from another thread, because a recursive lock would let its own holder in again
        // and hide that it was never released. The get() behind the lambda waits until the attempt
        // is over.
        ASSERT_TRUE(lock->tryEnter());
        lock->leave();
    }).get();

    // Three ways to ask for the image: from the stored result, with a new calculation that fails
    // again, and as a proxy. All three have to throw the failure instead of answering with an
    // image that was never calculated.
    const std::function<void()> requests[] = {[&] { blend.getBlendImageAdapter(true); },
                                              [&] { blend.getBlendImageAdapter(false); },
                                              [&] { blend.createProxy("A"); }};
    for (const auto& request : requests) {
        try {
            request();
            ADD_FAILURE() << "a blend that was never computed was answered";
        } catch (const PlyraException& e) {
            EXPECT_EQ(e.getExceptionType(), PlyraException::GeneralError);
            EXPECT_EQ(e.getMessage(), L"screen geometry cannot be null");
        }
    }

    // Another family is not touched by the failure.
    configuration.setBlendMode(BlendModeManual);
    // Failures are kept per mode family, so the one from the projector centric mode does not reach
    // a request in manual mode.
    EXPECT_NO_THROW(blend.getBlendImageAdapter(false));

    configuration.setBlendMode(BlendModeBasicCentric);
    // Supplying the screen removes the cause, but the stored failure is cleared by the successful
    // calculation that follows.
    configuration.setScreenGeometryInterface(std::make_shared<PlyraScreen::FlatScreen>(10.0, 8.0));
    EXPECT_TRUE(configuration.precalcFullResBlend(true));
    EXPECT_FALSE(interSet.getCalculationFailure(BlendModeBasicCentric));
    EXPECT_TRUE(dynamic_cast<WarpedImage*>(blend.getBlendImageAdapter(true).get()));
}

TEST(BlendLocks, ARendererAndAnExportNeverDeadlock) {
    // The renderer holds the blend lock while it reads the images; the export asks for the
    // images of all sets at once, the first with a calculation, which takes the blend lock before
    // the set's lock, and fills their warps' cached fields on the threads after leaving both. A
    // few averaging passes per calculation are enough for that.
    const FewAveragingPasses passes;
    Configuration configuration;
    ModeBlenderTest::addPlanarSet(configuration, L"A", {0, 0, 0.6, 1}, {96, 54});
    ModeBlenderTest::addPlanarSet(configuration, L"B", {0.4, 0, 1, 1}, {96, 54});
    configuration.setBlendMode(BlendModePlanar);
    // A first result has to be there before the threads start, since the renderer reads with true
    // and may come first.
    ASSERT_TRUE(configuration.precalcFullResBlend(true));
    const int rounds = 100;
    // Takes no lock itself. The renderer holds the blend lock around it, and the call at the end
    // runs after both threads have finished.
    auto readAll = [&] {
        float sum = 0;
        for (const auto& entry : configuration.getSets()) {
            const auto image = entry.second->getBlend()->getBlendImageAdapter(true);
            for (float s : samplesOf(*image))
                sum += s;
        }
        return sum;
    };
    // The first request calculates anew in every round, so the blender's state is replaced while
    // the renderer keeps asking for it. The images are read here without the blend lock being
    // taken by this code.
    auto exportAll = [&] {
        std::vector<Blend::ImageRequest> requests;
        for (const auto& entry : configuration.getSets())
            requests.push_back({entry.second->getBlend(), !requests.empty()});
        float sum = 0;
        for (Blend::ImageAnswer& answer : Blend::getBlendImageAdapters(requests)) {
            EXPECT_FALSE(answer.failure);
            if (answer.image)
                for (float s : samplesOf(*answer.image))
                    sum += s;
        }
        return sum;
    };
    auto renderer = std::async(std::launch::async, [&] {
        float sum = 0;
        for (int i = 0; i < rounds; ++i) {
            // Taken anew in each round and released at its end, which gives the exporter a chance
            // to get in between two rounds.
            CriticalSectionLock::Scope lock(configuration.getBlendLock());
            sum += readAll();
        }
        return sum;
    });
    auto exporter = std::async(std::launch::async, [&] {
        float sum = 0;
        for (int i = 0; i < rounds; ++i)
            sum += exportAll();
        return sum;
    });
    // Far more than both need; a deadlock would otherwise hang the test program.
    for (auto* future : {&renderer, &exporter}) {
        // The program is aborted and not just marked as failed, because the destructor of a future
        // from std::async waits for its thread and would hang for good in a deadlock.
        if (future->wait_for(std::chrono::minutes(10)) != std::future_status::ready) {
            std::fprintf(stderr, "the renderer and the export deadlocked\n");
            std::abort();
        }
    }
    // Recalculating with unchanged sets gives the same weights, so each round of either thread has
    // to add the same sum as this single read. A round that saw a half-finished blend would push
    // the total off by more than the relative tolerance of 1e-5, which leaves room for the
    // rounding of adding up 100 rounds in floats.
    const float expected = readAll() * rounds;
    EXPECT_NEAR(renderer.get(), expected, expected * 1e-5);
    EXPECT_NEAR(exporter.get(), expected, expected * 1e-5);
}
