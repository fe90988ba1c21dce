/*
 * Checks the blender whose regions come from layouts tying channel pixels to screen UV, together
 * with the search for the nearest mapped channel point. A test builds a layout, hangs it on the
 * blend of a new Set and adds the set to a Configuration; regions then follow the order of adding.
 * Stacking and coverage are asked right after construction, whereas weights and images are read
 * after blend(). CornerMap stands in for a layout with a hole, so that the search can be tested
 * without a blender.
 */
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/channels/CustomPlanarBlender.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

using PlyraControl::Configuration;
using PlyraControl::Set;
using Samples = CustomPlanarScreenToChannelMap::Samples;

namespace {

// A layout whose screen UV u0..u1 (v 0..1) lies on channel x0..x1 (y 0..height).
std::shared_ptr<CustomPlanarScreenToChannelMap> strip(double u0, double u1, double x0, double x1, double height = 100) {
    // Samples go row by row with the column running fastest, each a channel position followed by
    // its UV; the {2, 2} below must match that order and count. For example, strip(0, 0.6, 0, 100)
    // puts channel x = 50 at u = 0.3. The null screen leaves just the lookups between channel and
    // UV.
    Samples samples;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            samples.push_back({{c == 0 ? x0 : x1, r * height}, {c == 0 ? u0 : u1, static_cast<double>(r)}});
    return std::make_shared<CustomPlanarScreenToChannelMap>(samples, Point<int, 2>{2, 2}, nullptr);
}

// A layout text written at full precision: channel x0..x1 (y 0..100) shows u0..u1 (v 0..1).
std::shared_ptr<CustomPlanarScreenToChannelMap> preciseStrip(double u0, double u1, double x0, double x1) {
    std::ostringstream text;
    // The default of six digits would write -1.0000005 as -1 and lose the offsets the border test
    // is about; 17 digits bring a double back unchanged.
    text.precision(17);
    // Channel x goes into the first coordinate and channel y into the third, with the second left
    // at 0. The face lists the four corners in order round the rectangle.
    text << "v " << x0 << " 0 0\nv " << x1 << " 0 0\nv " << x1 << " 0 100\nv " << x0 << " 0 100\n";
    text << "vt " << u0 << " 0\nvt " << u1 << " 0\nvt " << u1 << " 1\nvt " << u0 << " 1\nvn 0 1 0\n";
    text << "f 1/1/1 2/2/1 3/3/1 4/4/1\n";
    std::istringstream stream(text.str());
    return std::make_shared<CustomPlanarScreenToChannelMap>(stream, nullptr);
}

// The layout is set before the set joins the configuration. The default resolution of 100 x 100
// matches the channel that most strips here fill, so layout positions can be read as pixels.
Set* addSet(Configuration& configuration, const std::wstring& uid, std::shared_ptr<CustomPlanarScreenToChannelMap> map,
            Point<int, 2> resolution = {100, 100}) {
    auto* set = new Set(PlyraProjectorUID(uid), resolution, L"Set " + uid, {3, 3});
    set->getBlend()->setCustomPlanarScreenToChannelMap(std::move(map));
    configuration.addSet(set);
    return set;
}

// A map whose channel positions with x >= 8 or y >= 8 show the screen, at UV = channel / 100.
class CornerMap : public ScreenToChannelMap {
public:
    std::shared_ptr<PlyraScreen::IScreenGeometry> getScreenGeometry() const override { return nullptr; }
    using ScreenToChannelMap::mapChannel2DToScreen2D;
    bool mapChannel2DToScreen2D(const Point<double, 2>& c, Point<double, 2>& uv) const override {
        // Refuses without touching uv, so a caller can tell a miss from a hit by a value set
        // beforehand.
        if (c.x < 8 && c.y < 8)
            return false;
        uv = c * 0.01;
        return true;
    }
    bool mapScreen2DToChannel2D(const Point<double, 2>&, Point<double, 2>&) const override { return false; }
    bool mapScreen3DToChannel2D(const Point<double, 3>&, Point<double, 2>&) const override { return false; }
    bool mapChannel2DToScreen3D(const Point<double, 2>&, Point<double, 3>&) const override { return false; }
};

}  // namespace

TEST(CustomPlanarBlender, SetsNamingOneLayoutStack) {
    Configuration configuration;
    const auto shared = strip(0, 1, 0, 100);
    addSet(configuration, L"A", shared);
    addSet(configuration, L"B", strip(0, 1, 0, 100));  // the same samples: the same data name
    addSet(configuration, L"C", strip(0, 0.5, 0, 100));
    // D and E both have an empty name, yet each stands alone: equal names count as one layout just
    // when there is a name.
    addSet(configuration, L"D", std::make_shared<CustomPlanarScreenToChannelMap>(std::wstring(), nullptr));
    addSet(configuration, L"E", std::make_shared<CustomPlanarScreenToChannelMap>(std::wstring(), nullptr));
    CustomPlanarBlender blender(&configuration);
    ASSERT_EQ(blender.numRegions(), 5);
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(0), 2);
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(1), 2);
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(2), 1);
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(3), 1);
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(4), 1);
    // An index out of range answers 1, as for a region without a partner.
    EXPECT_EQ(blender.getStackHeightFromDuplicateChannelExtent(9), 1);
    EXPECT_EQ(blender.getCustomMap(0), shared);
}

TEST(CustomPlanarBlender, CoverageToleratesAMillionthOfAPixelAtTheBorder) {
    struct Case {
        double offset;
        bool covered;
    };
    // The layout spans channel x from -1 to 1 over u 0.25 to 0.75, so u = 0.5 falls on the
    // picture's left border plus the offset. Half a millionth of a pixel outside still counts, two
    // millionths do not.
    for (const Case c : {Case{-0.5e-6, true}, Case{-2e-6, false}, Case{0.0, true}}) {
        SCOPED_TRACE(c.offset);
        Configuration configuration;
        // Screen u = 0.5 lies on channel x = offset.
        addSet(configuration, L"A", preciseStrip(0.25, 0.75, -1 + c.offset, 1 + c.offset));
        CustomPlanarBlender blender(&configuration);
        EXPECT_EQ(blender.isInRegion(0.5, 0.25, 0), c.covered);
        EXPECT_EQ(blender.isInRegion(0.5, 0.25, -1), c.covered);  // any region
        // u = 0.6 is channel x = 0.4, inside the picture. u = 0.4 is x = -0.4, which the layout
        // does map but which lies off the picture.
        EXPECT_TRUE(blender.isInRegion(0.6, 0.25, 0));
        EXPECT_FALSE(blender.isInRegion(0.4, 0.25, 0));
    }
}

TEST(CustomPlanarBlender, OverlappingProjectorsShareTheWeight) {
    Configuration configuration;
    addSet(configuration, L"A", strip(0, 0.6, 0, 100));
    addSet(configuration, L"B", strip(0.4, 1, 0, 100));
    CustomPlanarBlender blender(&configuration);
    blender.blend(200, 200);
    EXPECT_NEAR(blender.getBlendUV(0.2, 0.5, 0), 1.0, 1e-6);
    EXPECT_NEAR(blender.getBlendUV(0.2, 0.5, 1), 0.0, 1e-6);
    EXPECT_NEAR(blender.getBlendUV(0.8, 0.5, 1), 1.0, 1e-6);
    // u = 0.5 is the middle of the shared strip from 0.4 to 0.6. Both projectors must contribute
    // there, and their sum is held to 0.05, more loosely than the single-projector values.
    const double a = blender.getBlendUV(0.5, 0.5, 0);
    const double b = blender.getBlendUV(0.5, 0.5, 1);
    EXPECT_GT(a, 0.1);
    EXPECT_GT(b, 0.1);
    EXPECT_NEAR(a + b, 1.0, 0.05);
    // In channel terms: projector A's pixel x = 50 shows u = 0.3.
    EXPECT_NEAR(blender.getBlendXY(50, 50, 0), 1.0, 1e-6);
    // An invalid region gives NaN, which differs from the 0 given for a valid region off its
    // layout. NaN equals nothing, itself included, so callers need isnan to spot it.
    EXPECT_TRUE(std::isnan(blender.getBlendXY(50, 50, -1)));
    EXPECT_TRUE(std::isnan(blender.getBlendXY(50, 50, 2)));
    EXPECT_EQ(blender.getBlendXY(150, 50, 0), 0.0);  // off the layout
}

TEST(CustomPlanarBlender, ImagesCarryTheEdgeValueUpToTheExtrapolationLimit) {
    Configuration configuration;
    addSet(configuration, L"A", strip(0, 1, 0, 50));  // the layout covers x 0..50 of 100
    CustomPlanarBlender blender(&configuration);
    blender.blend(100, 100);
    struct Case {
        int limit;
        float x;
        float expected;
    };
    // The layout ends at x = 50, so 53 is 3 pixels beyond it and 70 is 20 beyond. Limit 10 carries
    // the edge weight 1 to the first but not to the second, and limit 0 carries it nowhere.
    for (const Case c : {Case{0, 53, 0}, Case{0, 75, 0}, Case{10, 53, 1}, Case{10, 70, 0}, Case{10, 25, 1}}) {
        SCOPED_TRACE(c.limit);
        SCOPED_TRACE(c.x);
        // The limit changes after blend() and takes effect in the next image requested, without
        // blending again.
        configuration.setProjectorCentricBlendExtrapolationLimit(c.limit);
        std::unique_ptr<GrayscaleImage> image(blender.getImageAdapter(PlyraProjectorUID(L"A"), 100, 100));
        ASSERT_NE(image, nullptr);
        EXPECT_NEAR(image->getLatticeValue(c.x, 50), c.expected, 1e-6);
    }
    std::unique_ptr<GrayscaleImage> image(blender.getImageAdapter(0, 100, 100));
    // Positions outside the image itself read 1, unlike positions inside it that lie off the
    // layout and beyond the limit, which read 0.
    EXPECT_EQ(image->getLatticeValue(100.5f, 50), 1.0f);
    EXPECT_EQ(image->getLatticeValue(-0.001f, 50), 1.0f);
    EXPECT_EQ(image->getHSize(), 100);
    // Each request makes an image of its own, and the caller's unique_ptr owns it.
    std::unique_ptr<GrayscaleImage> other(blender.getImageAdapter(0, 100, 100));
    EXPECT_NE(other.get(), image.get());
    EXPECT_EQ(blender.getImageAdapter(PlyraProjectorUID(L"nobody"), 10, 10), nullptr);
    std::unique_ptr<GrayscaleImage> beyond(blender.getImageAdapter(1, 100, 100));
    EXPECT_EQ(beyond->getLatticeValue(25, 50), 1.0f);
}

TEST(CustomPlanarBlender, NearestMappedPointAveragesTheNearestDirections) {
    const auto map = std::make_shared<CornerMap>();
    Point<double, 2> uv{-1, -1};
    // From (5, 5) right and down reach x = 8 and y = 8 after 3 steps; the diagonal needs 5.
    ASSERT_EQ(findNearestMappedChannelPoint(10, 100, 100, map, {5, 5}, uv), 1.0f);
    EXPECT_NEAR(uv.x, (0.08 + 0.05) / 2, 1e-6);
    EXPECT_NEAR(uv.y, (0.05 + 0.08) / 2, 1e-6);
    // Too short a reach finds nothing and leaves the UV as it was.
    uv = {-1, -1};
    // Two steps from 5 end at 7, still inside the unmapped corner.
    EXPECT_EQ(findNearestMappedChannelPoint(2, 100, 100, map, {5, 5}, uv), 0.0f);
    EXPECT_EQ(uv, (Point<double, 2>{-1, -1}));
    // Positions beyond the picture are clamped into it.
    ASSERT_EQ(findNearestMappedChannelPoint(10, 6, 6, map, {5, 5}, uv), 0.0f);
}

TEST(CustomPlanarBlenderStress, ImagesAndCoverageAreReadFromManyThreads) {
    Configuration configuration;
    addSet(configuration, L"A", strip(0, 0.6, 0, 100));
    addSet(configuration, L"B", strip(0.4, 1, 0, 100));
    CustomPlanarBlender blender(&configuration);
    // Blending is finished before the first thread starts; the workers only read from the blender.
    blender.blend(100, 100);
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&blender, &wrong, t] {
            std::unique_ptr<GrayscaleImage> image(blender.getImageAdapter(t % 2, 100, 100));
            for (int i = 0; i < 100; ++i) {
                const float value = image->getLatticeValue(static_cast<float>(i), 50.0f + t);
                // Written as a negated range check so that NaN, which fails both comparisons, is
                // counted as wrong too.
                if (!(value >= 0.0f && value <= 1.0f + 1e-6f))
                    ++wrong;
                // u = 0.2 belongs to A at each v from 0 to 0.99, so the question for any region
                // must answer yes.
                if (!blender.isInRegion(0.2, 0.01 * i, -1))
                    ++wrong;
            }
        });
    }
    // The threads must end before the counter is judged and before the blender they refer to goes
    // out of scope.
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
}
