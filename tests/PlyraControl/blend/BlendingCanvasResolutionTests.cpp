/*
 * Checks that canvas sizes in pixels follow from how densely each set's projector pixels land on a
 * shared canvas, and that the covered part of a sphere is counted properly. The tests build small
 * configurations in memory, call the static functions of BlendingCanvasResolution and compare the
 * width and height written through reference parameters. A call answers false when it finds
 * nothing to measure, and the outputs must then keep what they held before. Expected sizes are
 * worked out by hand as projector pixels divided by the share of the canvas that they cover.
 */
#include "PlyraControl/blend/BlendingCanvasResolution.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/channels/CustomPlanarScreenToChannelMap.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/channels/Viewport.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/SphericalScreen.h"
#include "../channels/ModeBlenderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using PlyraControl::BlendingCanvasResolution;
using PlyraControl::Configuration;
using PlyraControl::Set;
using P2 = Point<double, 2>;

namespace {

// One degree in radians, pi / 180. The viewport angles below need it, while the frustum helper is
// given plain degrees.
constexpr double kDegree = 0.017453292519943295;

}  // namespace

TEST(BlendingCanvasResolution, PlanarCanvasGivesEveryCellTheProjectorsPixels) {
    struct Case {
        const char* name;
        std::vector<PlanarBlendPosition> cells;
        double width;
        double height;
    };
    // The expected size is the projector's pixel count divided by its cell's side. Half the width
    // for 1920 pixels gives 1920 / 0.5 = 3840, and 0.4 of it gives 4800. Overlapping or stacked
    // cells do not add up, because the density of the pixels counts and not their number.
    const Case cases[] = {
        {"one set on the whole canvas", {{0, 0, 1, 1}}, 1920, 1080},
        {"two sets side by side", {{0, 0, 0.5, 1}, {0.5, 0, 1, 1}}, 3840, 1080},
        {"two stacked on one cell", {{0, 0, 1, 1}, {0, 0, 1, 1}}, 1920, 1080},
        {"three overlapping cells in a row",
         {{0, 0, 0.4, 0.6}, {0.3, 0, 0.7, 0.6}, {0.6, 0, 1, 0.6}},
         1920 / 0.4,
         1080 / 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configuration configuration;
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            ModeBlenderTest::addPlanarSet(configuration, L"S" + std::to_wstring(i), c.cells[i]);
        // Starting at -1 makes an output that was not written fail the comparisons below.
        double width = -1;
        double height = -1;
        ASSERT_TRUE(BlendingCanvasResolution::getCanvasResolutionsPlanar(width, height, configuration));
        // The tolerance is relative to the expected value, since cell sides such as 0.4 have no
        // exact binary form.
        EXPECT_NEAR(width, c.width, c.width * 1e-9);
        EXPECT_NEAR(height, c.height, c.height * 1e-9);
    }

    // Scaling divides both sides by 8: 1920 / 8 = 240 and 1080 / 8 = 135. It changes its arguments
    // in place.
    double width = 1920;
    double height = 1080;
    BlendingCanvasResolution::scaleCanvasResolutions(width, height);
    EXPECT_EQ(width, 240);
    EXPECT_EQ(height, 135);
}

TEST(BlendingCanvasResolution, TheSmallCellsOfTheTenthPercentileDecide) {
    // One projector's mapping squeezes the right half of its picture into a tenth of the width:
    // 50 of its 100 cells are 0.02 wide, so the tenth percentile is one of them.
    Configuration configuration;
    // With ten cells along each side, 1000 pixels put 100 pixels into each cell, which is the 100
    // in the expected values below.
    ModeBlenderTest::addPlanarSet(configuration, L"A", {0, 0, 1, 1}, {1000, 1000});
    // The two pieces meet at x = 0.5, where both give 0.9, and the second ends at 1.0. A cell
    // spans 0.1 of the picture, so it becomes 0.1 * 1.8 = 0.18 wide on the left and 0.1 * 0.2 =
    // 0.02 wide on the right. The height is left alone at 0.1.
    const auto squeeze = [](int, const P2& pixel, P2& canvas) {
        const double x = pixel.x / 1000;
        canvas = {x <= 0.5 ? x * 1.8 : 0.9 + (x - 0.5) * 0.2, pixel.y / 1000};
        return true;
    };
    double width = 0;
    double height = 0;
    ASSERT_TRUE(BlendingCanvasResolution::getCanvasResolutions(width, height, configuration, squeeze));
    // A mean of the cell widths would be 0.1 and give 1000. The low percentile gives 5000 instead,
    // fine enough for the squeezed half.
    EXPECT_NEAR(width, 100 / 0.02, 1e-6);
    EXPECT_NEAR(height, 100 / 0.1, 1e-6);

    // A second set that maps nothing adds no cells but halves the mean cell size.
    ModeBlenderTest::addPlanarSet(configuration, L"B", {0, 0, 1, 1}, {1000, 1000});
    const auto onlyFirst = [&](int set, const P2& pixel, P2& canvas) {
        return set == 0 && squeeze(set, pixel, canvas);
    };
    ASSERT_TRUE(BlendingCanvasResolution::getCanvasResolutions(width, height, configuration, onlyFirst));
    EXPECT_NEAR(width, 100 / 0.02, 1e-6);  // (100 + 100) / 2 sets
    EXPECT_NEAR(height, 100 / 0.1, 1e-6);

    // A single corner that fails drops its cells only.
    const auto holed = [&](int set, const P2& pixel, P2& canvas) {
        // Pixel (0, 0) is a corner of just one cell in each set. That cell is one of the wide
        // ones, so the tenth percentile still falls on a width of 0.02.
        return !(pixel.x == 0 && pixel.y == 0) && squeeze(set, pixel, canvas);
    };
    // Both outputs are cleared, because the previous call left the same values there and would
    // hide a call that wrote nothing.
    width = height = 0;
    ASSERT_TRUE(BlendingCanvasResolution::getCanvasResolutions(width, height, configuration, holed));
    EXPECT_NEAR(width, 100 / 0.02, 1e-6);
    EXPECT_NEAR(height, 100 / 0.1, 1e-6);
}

TEST(BlendingCanvasResolution, WithoutUsableCellsTheOutputsStayAndTheAnswerIsFalse) {
    Configuration empty;
    // The values 7 and 8 are markers. They are passed to every call in this test and compared once
    // at the end, so a single write on any failing path shows up.
    double width = 7;
    double height = 8;
    EXPECT_FALSE(BlendingCanvasResolution::getCanvasResolutionsPlanar(width, height, empty));

    Configuration flat;
    ModeBlenderTest::addPlanarSet(flat, L"A", {0.5, 0, 0.5, 1});  // no width
    EXPECT_FALSE(BlendingCanvasResolution::getCanvasResolutionsPlanar(width, height, flat));
    // A mapping that rejects every pixel leaves no cell at all, whatever the set's own cell looks
    // like.
    const auto never = [](int, const P2&, P2&) { return false; };
    EXPECT_FALSE(BlendingCanvasResolution::getCanvasResolutions(width, height, flat, never));

    // The screen modes need a screen; the pose and layout modes every set's model or layout.
    Configuration screenless;
    Set* set = ModeBlenderTest::addPlanarSet(screenless, L"A", {0, 0, 1, 1});
    EXPECT_FALSE(BlendingCanvasResolution::getCanvasResolutionsFOV(width, height, screenless));
    EXPECT_FALSE(BlendingCanvasResolution::getCanvasResolutionsProjectorCentric(width, height, screenless));
    // The custom planar mode reads its layout from the set's blend, so taking that layout away is
    // enough to make it fail.
    set->getBlend()->setCustomPlanarScreenToChannelMap(nullptr);
    EXPECT_FALSE(BlendingCanvasResolution::getCanvasResolutionsCustomPlanar(width, height, screenless));
    // The screen is supplied first, so that the refusal below can come only from the absent
    // projection model.
    screenless.setScreenGeometryInterface(std::make_shared<PlyraScreen::FlatScreen>(10.0, 8.0));
    set->getBlend()->setPoseBlendProjectionModel(nullptr);
    EXPECT_FALSE(BlendingCanvasResolution::getCanvasResolutionsProjectorCentric(width, height, screenless));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 8);
}

TEST(BlendingCanvasResolution, CellSidesFollowTheMappedEdges) {
    struct Case {
        const char* name;
        P2 corners[4];
        double width;
        double height;
    };
    // Corners are listed top left, top right, bottom left, bottom right. The sheared cases show
    // that a side is not the length of its edge: the left edge from (0, 0) to (0.5, 1) is about
    // 1.118 long, yet the height is 1.
    const Case cases[] = {
        {"unit square", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 1, 1},
        {"sheared along x", {{0, 0}, {1, 0}, {0.5, 1}, {1.5, 1}}, 1, 1},
        {"sheared along y", {{0, 0}, {2, 0.5}, {0, 1}, {2, 1.5}}, 2, 1},
        {"scaled", {{0, 0}, {0.1, 0}, {0, 0.2}, {0.1, 0.2}}, 0.1, 0.2},
        {"collapsed", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(
            BlendingCanvasResolution::getBlendPixelWidth(c.corners[0], c.corners[1], c.corners[2], c.corners[3]),
            c.width, 1e-12);
        EXPECT_NEAR(
            BlendingCanvasResolution::getBlendPixelHeight(c.corners[0], c.corners[1], c.corners[2], c.corners[3]),
            c.height, 1e-12);
    }
    // A diamond: the lowest corner is the top one, the height runs to the line of the far edge.
    EXPECT_NEAR(BlendingCanvasResolution::getBlendPixelHeight({1, 0}, {2, 1}, {0, 1}, {1, 2}), 2, 1e-12);

    using C = BlendingCanvasResolution::Corner;
    // The value 7 names no corner and gets the same answer as 0.
    const std::pair<int, C> opposite[] = {
        {0, C::BottomRight}, {1, C::BottomLeft}, {2, C::TopRight}, {3, C::TopLeft}, {7, C::BottomRight}};
    for (const auto& [corner, expected] : opposite)
        EXPECT_EQ(BlendingCanvasResolution::getDiagonallyOppositeCorner(static_cast<C>(corner)), expected) << corner;
}

TEST(BlendingCanvasResolution, ScreenModesScaleWithTheProjectorsPixels) {
    // The same picture in twice the pixels needs a canvas twice as fine, in every screen mode.
    auto sizes = [&](Point<int, 2> resolution) {
        const Viewport pose({0, -5, 0}, {0, 0, 0}, -30 * kDegree, 30 * kDegree, 20 * kDegree, -20 * kDegree,
                            resolution.x, resolution.y);
        std::vector<double> out;
        Configuration configuration;
        auto* set = new Set(PlyraProjectorUID(L"A"), resolution, L"A", {3, 3});
        set->getBlend()->setPoseBlendProjectionModel(std::make_shared<PlanarProjectionModel>(pose));
        set->getBlend()->setSphericalBlendExtents(ModeBlenderTest::frustumAt(0, 0, 60, 40, resolution, {0, 0, 0}));
        configuration.addSet(set);
        double width = 0;
        double height = 0;
        configuration.setScreenGeometryInterface(std::make_shared<PlyraScreen::FlatScreen>(10.0, 8.0));
        EXPECT_TRUE(BlendingCanvasResolution::getCanvasResolutionsProjectorCentric(width, height, configuration));
        out.insert(out.end(), {width, height});
        // The flat screen is replaced by a sphere before the second mode is asked, on the same
        // configuration and set.
        configuration.setScreenGeometryInterface(
            std::make_shared<PlyraScreen::SphericalScreen>(Point<double, 3>(0, 0, 0), 5, -3.14, 3.14, -1.2, 1.2));
        EXPECT_TRUE(BlendingCanvasResolution::getCanvasResolutionsFOV(width, height, configuration));
        out.insert(out.end(), {width, height});
        return out;
    };
    const std::vector<double> small = sizes({960, 600});
    const std::vector<double> large = sizes({1920, 1200});
    ASSERT_EQ(small.size(), 4u);
    for (std::size_t i = 0; i < small.size(); ++i) {
        // Without this check two results of zero would satisfy the doubling test below.
        EXPECT_GT(small[i], 0) << i;
        EXPECT_NEAR(large[i], 2 * small[i], small[i] * 1e-6) << i;
    }
}

TEST(BlendingCanvasResolution, SphereUtilizationCountsTheCoveredDirections) {
    // The result for complete coverage, 2 * pi * 0.27 * 0.27, or about 0.458. The other
    // expectations are measured against it.
    const double full = 2 * 3.14159265358979323846 * 0.27 * 0.27;
    auto utilizationOf = [](const std::vector<Frustum>& extents) {
        Configuration configuration;
        for (std::size_t i = 0; i < extents.size(); ++i)
            ModeBlenderTest::addSphericalSet(configuration, L"S" + std::to_wstring(i), extents[i]);
        double utilization = -1;
        EXPECT_TRUE(BlendingCanvasResolution::calculateSphereUtilization(utilization, configuration));
        return utilization;
    };
    // No sets means nothing is covered, which counts as a valid answer of 0. The canvas size
    // functions, in contrast, answer false for an empty configuration.
    EXPECT_EQ(utilizationOf({}), 0.0);
    const Frustum front = ModeBlenderTest::frustumAt(0, 0, 90, 90, {100, 100});
    const Frustum back = ModeBlenderTest::frustumAt(180, 0, 90, 90, {100, 100});
    const double one = utilizationOf({front});
    EXPECT_GT(one, 0.0);
    EXPECT_LT(one, full / 2);
    // The slack is three steps of full / 394, about 0.0035, for directions that fall near a
    // frustum's edge.
    EXPECT_NEAR(utilizationOf({front, back}), 2 * one, 3 * full / 394);  // disjoint: the counts add
    EXPECT_EQ(utilizationOf({front, front}), one);                       // a direction counts once
    // Every direction is inside one of six 91-degree cube faces.
    std::vector<Frustum> cube;
    // The extra degree makes neighbouring faces overlap, so that a direction on a seam is not lost
    // to rounding.
    for (double yaw : {0.0, 90.0, 180.0, 270.0})
        cube.push_back(ModeBlenderTest::frustumAt(yaw, 0, 91, 91, {100, 100}));
    cube.push_back(ModeBlenderTest::frustumAt(0, 90, 91, 91, {100, 100}));
    cube.push_back(ModeBlenderTest::frustumAt(0, -90, 91, 91, {100, 100}));
    EXPECT_NEAR(utilizationOf(cube), full, 1e-12);
}
