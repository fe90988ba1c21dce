#include "PlyraControl/channels/FullSphereBlender.h"
#include "PlyraControl/raster/BlendPixel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A region of the probe: whether it covers a direction, told also in which half of the canvas
// the direction was found.
using Coverage = std::function<bool(const Point<double, 3>& heading, bool backHalf)>;

// A full-sphere blender with regions given by direction, filled as a mode blender fills it.
class SphereProbe : public FullSphereBlender {
public:
    explicit SphereProbe(std::vector<Coverage> regions, Point<double, 3> eyepoint = {0, 0, 0})
        : FullSphereBlender(eyepoint), m_regions(std::move(regions)) {
        clear();
        m_numRegions = static_cast<int>(m_regions.size());
        initialize();
    }
    bool isInRegion(int pixelIndex, int region) const override {
        return covers(getPosition(pixelIndex), indexToHeading(pixelIndex), region);
    }
    bool isInRegion(double x, double y, int region) const override {
        const Point<double, 2> location{x * getHorizResolution(), y * getVertResolution()};
        return covers(location, imageLocationToHeading(location), region);
    }
    int getStackHeightFromDuplicateChannelExtent(int) const override { return 1; }

    using FullSphereBlender::bIsBackward;
    using FullSphereBlender::getOppositePosition;
    using FullSphereBlender::getPixel;
    using FullSphereBlender::getRelativePosition;

private:
    bool covers(const Point<double, 2>& location, const Point<double, 3>& heading, int region) const {
        if (heading.x == 0.0 && heading.y == 0.0 && heading.z == 0.0)
            return false;  // outside both buffer discs
        return m_regions[static_cast<std::size_t>(region)](heading, bIsBackward(location));
    }
    std::vector<Coverage> m_regions;
};

// Region 0 covers the front half of the canvas, region 1 the back half, the buffer rings included.
std::vector<Coverage> canvasHalves() {
    return {[](const Point<double, 3>&, bool back) { return !back; },
            [](const Point<double, 3>&, bool back) { return back; }};
}

// The unit direction that projects at distance d x R from the front centre, to its right.
Point<double, 3> frontDirectionAt(double d) {
    return {2 * d / (1 + d * d), (1 - d * d) / (1 + d * d), 0.0};
}

void expectNear(const Point<double, 2>& actual, const Point<double, 2>& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

}  // namespace

TEST(FullSphereBlender, LaysTheHemispheresOutOnTwoDiscs) {
    SphereProbe blender(canvasHalves());
    EXPECT_EQ(blender.getHorizResolution(), 50);
    EXPECT_EQ(blender.getVertResolution(), 50);  // square: one tile
    blender.blend(200, 200);                     // nothing overlaps: it doubles up to 400
    ASSERT_EQ(blender.getHorizResolution(), 400);
    ASSERT_EQ(blender.getVertResolution(), 400);

    expectNear(blender.headingToImageLocation({0, 1, 0}), {116, 116}, 1e-9);
    expectNear(blender.headingToImageLocation({0, -1, 0}), {284, 284}, 1e-9);
    expectNear(blender.headingToImageLocation({1, 0, 0}), {216, 116}, 1e-9);  // R = 100
    expectNear(blender.headingToImageLocation({0, 0, -1}), {116, 16}, 1e-9);  // canvas y follows z
    expectNear(blender.headingToImageLocation({-0.6, -0.8, 0}), {284 - 100 * 0.6 / 1.8, 284}, 1e-9);

    // The buffer ends at 108, and 0.3 W lies outside it.
    const Point<double, 3> none{0, 0, 0};
    EXPECT_EQ(blender.imageLocationToHeading({116 + 108.1, 116}), none);
    EXPECT_EQ(blender.imageLocationToHeading({236, 116}), none);
    EXPECT_NE(blender.imageLocationToHeading({116 + 107.9, 116}), none);
    // On the disc's edge the direction is at right angles to the forward axis.
    const Point<double, 3> edge = blender.imageLocationToHeading({116, 216});
    EXPECT_NEAR(edge.y, 0.0, 1e-12);
    EXPECT_NEAR(edge.z, 1.0, 1e-12);
    const Point<double, 3> centre = blender.imageLocationToHeading({284, 284});
    EXPECT_NEAR(centre.y, -1.0, 1e-12);
}

TEST(FullSphereBlender, DirectionsRoundTripThroughTheCanvas) {
    SphereProbe blender(canvasHalves());
    blender.blend(200, 200);
    const Point<double, 3> directions[] = {{0.3, 0.9, -0.2},    {-0.5, -0.7, 0.4}, {0.99, 0.01, 0.1},
                                           {0.1, -0.05, -0.99}, {0, 1, 0},         {0, -1, 0}};
    for (Point<double, 3> d : directions) {
        d = d / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        SCOPED_TRACE(std::to_string(d.x) + ", " + std::to_string(d.y) + ", " + std::to_string(d.z));
        const Point<double, 3> back = blender.imageLocationToHeading(blender.headingToImageLocation(d));
        EXPECT_NEAR(back.x, d.x, 1e-9);
        EXPECT_NEAR(back.y, d.y, 1e-9);
        EXPECT_NEAR(back.z, d.z, 1e-9);
    }
    // In the buffer ring the projection continues into the other hemisphere, and the opposite
    // position shows the same direction.
    const Point<double, 2> ring{116 + 104, 116 - 10};
    const Point<double, 3> beyond = blender.imageLocationToHeading(ring);
    EXPECT_LT(beyond.y, 0.0);
    const Point<double, 3> across = blender.imageLocationToHeading(blender.getOppositePosition(ring));
    EXPECT_NEAR(across.x, beyond.x, 1e-9);
    EXPECT_NEAR(across.y, beyond.y, 1e-9);
    EXPECT_NEAR(across.z, beyond.z, 1e-9);
}

TEST(FullSphereBlender, OppositePositionInvertsInTheDiscsCircle) {
    SphereProbe blender(canvasHalves());
    blender.blend(200, 200);
    const double w = blender.getHorizResolution();
    const Point<double, 2> opposite = blender.getOppositePosition({0.55 * w, 0.29 * w});
    EXPECT_NEAR(opposite.x / w, 0.9504, 5e-5);
    EXPECT_NEAR(opposite.y / w, 0.71, 1e-12);
    EXPECT_TRUE(blender.bIsBackward(opposite));
    // Back to front, in the same direction from the centre.
    const Point<double, 2> front = blender.getOppositePosition({0.71 * w, 0.71 * w - 0.26 * w});
    EXPECT_NEAR(front.x / w, 0.29, 1e-12);
    EXPECT_NEAR(front.y / w, 0.29 - 0.0625 / 0.26, 1e-12);
    EXPECT_FALSE(blender.bIsBackward(front));
    expectNear(blender.getRelativePosition({300, 250}), {16, -34}, 1e-12);
    expectNear(blender.getRelativePosition({100, 250}), {-16, 134}, 1e-12);
}

TEST(FullSphereBlender, BlendValueMixesAcrossTheSeamInTheOuterBand) {
    SphereProbe blender(canvasHalves());
    blender.blend(200, 200);
    ASSERT_EQ(blender.getHorizResolution(), 400);
    // Region 0 has weight 1 on the front half and 0 on the back half: in the outer band of the
    // front disc its value is the weighting f itself.
    const double inner = 0.0625 / 0.27;  // 92.59 / 400
    const auto f = [inner](double d) { return 1.0 - (d - inner) / (0.25 - inner) * 0.5; };
    struct Case {
        double distance;  // from the front centre, in canvas widths
        double expected;
    };
    const Case cases[] = {{0.1, 1.0}, {92.5 / 400, 1.0}, {92.7 / 400, f(92.7 / 400)}, {0.24, f(0.24)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const Point<double, 3> d = frontDirectionAt(c.distance / 0.25);
        EXPECT_NEAR(blender.getBlendValue(d, 0), c.expected, 1e-9);
        EXPECT_NEAR(blender.getBlendValue(d, 0) + blender.getBlendValue(d, 1), 1.0, 1e-9);
    }
    EXPECT_NEAR(f(0.24), 0.77, 0.001);
    EXPECT_NEAR(blender.getBlendValue(frontDirectionAt(0.24 / 0.25), 1), 1.0 - f(0.24), 1e-9);
    // At the disc's edge both samples weigh half.
    EXPECT_NEAR(blender.getBlendValue({1, 1e-12, 0}, 0), 0.5, 1e-6);
    EXPECT_NEAR(blender.getBlendValue({1, -1e-12, 0}, 0), 0.5, 1e-6);
}

TEST(FullSphereBlender, BlendValueLooksFromTheEyePoint) {
    SphereProbe blender(canvasHalves(), {0, -10, 0});
    blender.blend(200, 200);
    // Seen from the eye point, (0, -8, 0) lies straight ahead; from the origin it lies behind.
    EXPECT_DOUBLE_EQ(blender.getBlendValue({0, -8, 0}, 0), 1.0);
    EXPECT_DOUBLE_EQ(blender.getBlendValue({0, -8, 0}, 1), 0.0);
    EXPECT_DOUBLE_EQ(blender.getBlendValue({0, -12, 0}, 1), 1.0);
    // The eye point itself samples the front disc's centre.
    EXPECT_DOUBLE_EQ(blender.getBlendValue({0, -10, 0}, 0), blender.getBlendXY(116, 116, 0));
    EXPECT_DOUBLE_EQ(blender.getBlendValue({0, -10, 0}, 0), 1.0);
}

TEST(FullSphereBlender, PostAveragingStepGathersWeightsAcrossTheSeamInACheckerboard) {
    // The initial canvas is 50 wide: R = 12.5, the front centre at 14.5, the back centre at 35.5.
    SphereProbe blender(canvasHalves());
    ASSERT_EQ(blender.getHorizResolution(), 50);
    struct Case {
        const char* name;
        int u, v;
        int acrossU, acrossV;  // the pixel whose weights are added; -1: nothing changes
    };
    const Case cases[] = {
        {"inside the front disc", 14, 14, -1, -1}, {"front ring, u + v even", 27, 15, -1, -1},
        {"front ring, u + v odd", 27, 14, 48, 35}, {"inside the back disc", 40, 40, -1, -1},
        {"back ring, u + v odd", 48, 35, -1, -1},  {"back ring, u + v even", 48, 36, 27, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlendPixel averaged(2);
        averaged.setvalue(0, 0.25);
        averaged.setvalue(1, 0.75);
        blender.postAveragingStep(c.u, c.v, &averaged);
        double expected0 = 0.25;
        double expected1 = 0.75;
        if (c.acrossU >= 0) {
            const BlendPixel* across = blender.getPixel(c.acrossU, c.acrossV);
            ASSERT_NE(across, nullptr);
            expected0 += across->getvalue(0);
            expected1 += across->getvalue(1);
            // Front and back pixels carry the weight of their own half.
            EXPECT_EQ(across->getvalue(blender.bIsBackward({double(c.acrossU), double(c.acrossV)}) ? 1 : 0), 1.0);
        }
        EXPECT_DOUBLE_EQ(averaged.getvalue(0), expected0);
        EXPECT_DOUBLE_EQ(averaged.getvalue(1), expected1);
    }
}

TEST(FullSphereBlender, OverlapAcrossTheEquatorBlendsWithoutAStep) {
    // Region 0 reaches 0.15 below the equator, region 1 0.15 above it.
    SphereProbe blender({[](const Point<double, 3>& h, bool) { return h.y > -0.15; },
                         [](const Point<double, 3>& h, bool) { return h.y < 0.15; }});
    blender.blend(200, 200);
    ASSERT_GE(blender.getNumBlendPixelTiles(), 16);
    double previous = 1.0 + 1e-9;
    for (double hy = 0.14; hy >= -0.14; hy -= 0.02) {
        SCOPED_TRACE(hy);
        for (double phi : {0.3, 1.9, 4.0}) {
            const double c = std::sqrt(1 - hy * hy);
            const Point<double, 3> d{c * std::cos(phi), hy, c * std::sin(phi)};
            EXPECT_NEAR(blender.getBlendValue(d, 0) + blender.getBlendValue(d, 1), 1.0, 1e-6);
        }
        const Point<double, 3> d{std::sqrt(1 - hy * hy), hy, 0};
        EXPECT_LE(blender.getBlendValue(d, 0), previous + 0.01);
        previous = blender.getBlendValue(d, 0);
    }
    // The two hemispheres agree at the seam and share it evenly.
    const double above = blender.getBlendValue({1, 1e-9, 0}, 0);
    const double below = blender.getBlendValue({1, -1e-9, 0}, 0);
    EXPECT_NEAR(above, below, 1e-3);
    EXPECT_NEAR(above, 0.5, 0.1);
    EXPECT_DOUBLE_EQ(blender.getBlendValue({0, 1, 0}, 0), 1.0);
    EXPECT_DOUBLE_EQ(blender.getBlendValue({0, -1, 0}, 0), 0.0);
}
