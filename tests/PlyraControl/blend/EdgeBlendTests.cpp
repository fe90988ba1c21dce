/*
 * Checks the control points, drop-off and edits of EdgeBlend with worked figures, then the images
 * made from it. The first EdgeImage tests sample levels across the band; the later ones hold the
 * indexed getLatticeValue to the bits of getLatticeValueByScan on random curves, extreme points
 * and example documents. The last test compares reads of whole runs, through members and a group,
 * with reads of single points. The random tests pass one seeded generator through the curve
 * builder and the sampling helper, so adding or removing a draw changes every input after it.
 */
#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/blend/Blend.h"
#include "PlyraControl/blend/EdgeImage.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ILatticeBatch.h"
#include "Common/ParallelFor.h"
#include "Common/Utf.h"
#include "LogCapture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

using P = Point<double, 2>;

// Copies the points out of the pointers, so that comparing two vectors compares coordinates and
// not addresses.
std::vector<P> values(const std::vector<P*>& points) {
    std::vector<P> out;
    for (const P* p : points)
        out.push_back(*p);
    return out;
}

}  // namespace

TEST(EdgeBlend, StartsAsABandAlongTheLeftEdge) {
    EdgeBlend blend(1920, 1080);
    EXPECT_EQ(blend.getSharpness(), 2.0);
    EXPECT_EQ(blend.getBrightness(), 1.0);
    EXPECT_EQ(blend.getSize(), (Point<int, 2>{1920, 1080}));
    // Black lies on the edge and white a quarter of the width inside it, 1920 / 4 = 480. Three
    // points per curve put the middle one at half height, 540, with t = 0.5.
    EXPECT_EQ(values(blend.getBlackCtrlPts()), (std::vector<P>{{0, 0}, {0, 540}, {0, 1080}}));
    EXPECT_EQ(values(blend.getWhiteCtrlPts()), (std::vector<P>{{480, 0}, {480, 540}, {480, 1080}}));
    EXPECT_EQ(blend.getBlackCurve()->getT(1), 0.5);
    EXPECT_EQ(blend.getWhiteCurve()->getName(), L"white");
    EXPECT_EQ(blend.getBlackCurve()->getName(), L"black");
    EXPECT_EQ(blend.getBlackCurve()->getNextCurve(), nullptr);
}

TEST(EdgeBlend, InitialCurvesFollowTheNearestEdge) {
    struct Case {
        P start;
        Point<int, 2> counts;
        std::vector<P> black;
        std::vector<P> white;
    };
    // The start point picks the edge: (960, 1000) is 80 from the bottom and farther from the
    // others. A horizontal edge takes its number of points from counts.x and a vertical one from
    // counts.y, with two as the least, so {1, 9} at the top gives two points and {9, 3} at the
    // right gives three. The band is a quarter of the image deep, hence 1080 - 270 = 810.
    const Case cases[] = {
        {{960, 1000},
         {5, 2},
         {{0, 1080}, {480, 1080}, {960, 1080}, {1440, 1080}, {1920, 1080}},
         {{0, 810}, {480, 810}, {960, 810}, {1440, 810}, {1920, 810}}},
        {{960, 10}, {1, 9}, {{0, 0}, {1920, 0}}, {{0, 270}, {1920, 270}}},
        {{1900, 540}, {9, 3}, {{1920, 0}, {1920, 540}, {1920, 1080}}, {{1440, 0}, {1440, 540}, {1440, 1080}}},
        {{5, 540}, {0, 0}, {{0, 0}, {0, 1080}}, {{480, 0}, {480, 1080}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start.x << "," << c.start.y);
        EdgeBlend blend(1920, 1080);
        blend.setInitialCurves(c.start, c.counts);
        EXPECT_EQ(values(blend.getBlackCtrlPts()), c.black);
        EXPECT_EQ(values(blend.getWhiteCtrlPts()), c.white);
        EXPECT_EQ(blend.getBlackCurve()->getT(blend.getBlackCurve()->numPoints() - 1), 1.0);
    }
}

TEST(EdgeBlend, DropOffFollowsBrightnessAndSharpness) {
    struct Case {
        double brightness, sharpness, x, expected;
    };
    // At brightness 1 and sharpness 2 the figures fit 2x² up to the middle and 1 - 2(1 - x)²
    // beyond it: 0.25 gives 0.125 and 0.75 gives 0.875. Raising brightness to 2 lifts the middle
    // from 0.5 to about 0.80.
    const Case cases[] = {
        {1, 2, 0, 0},           {1, 2, 0.25, 0.125}, {1, 2, 0.5, 0.5}, {1, 2, 0.75, 0.875}, {1, 2, 1, 1},
        {2, 2, 0.5, 0.8046875}, {1, 4, 0.1, 0},      {1, 4, 0.9, 1},  // the steep S-curve overshoots and is clamped
    };
    for (const Case& c : cases) {
        EdgeBlend blend(100, 100);
        blend.setBrightness(c.brightness);
        blend.setSharpness(c.sharpness);
        EXPECT_DOUBLE_EQ(blend.getDropOffForDisplay(c.x), c.expected)
            << c.brightness << " " << c.sharpness << " " << c.x;
    }
    // NaN has to become a plain 0, since it would otherwise spread through all later arithmetic on
    // the level.
    EXPECT_EQ(EdgeBlend::dropOff(std::nan(""), 1, 2), 0.0);
}

TEST(EdgeBlend, BrightnessMustBePositiveAndFinite) {
    PlyraTest::LogCapture capture("Plyra.PlyraControl.EdgeBlend");
    EdgeBlend blend(100, 100);
    for (double bad : {0.0, -2.0, std::nan(""), static_cast<double>(INFINITY)}) {
        // Setting 3 first tells a fall back to the default from a setter that ignores the bad
        // value: the result has to be 1, not 3.
        blend.setBrightness(3.0);
        blend.setBrightness(bad);
        EXPECT_EQ(blend.getBrightness(), 1.0) << bad;
        EXPECT_FALSE(std::isnan(blend.getDropOffForDisplay(0.3)));
    }
    // One entry for each of the four bad values; the valid 3.0 set before each of them must log
    // nothing.
    EXPECT_EQ(capture.entries().size(), 4u);
    EXPECT_TRUE(capture.contains("must be positive"));
    // Values below 1 are valid too; just zero, negative and non-finite ones are turned down.
    blend.setBrightness(0.25);
    EXPECT_EQ(blend.getBrightness(), 0.25);
    blend.setSharpness(7);
    blend.resetDropOffCurve();
    EXPECT_EQ(blend.getBrightness(), 1.0);
    EXPECT_EQ(blend.getSharpness(), 2.0);
}

TEST(EdgeBlend, MirrorsAboutTheImageCentre) {
    EdgeBlend blend(1920, 1080);
    // The second flag mirrors x: black moves from 0 to 1920 - 0 = 1920 and white from 480 to 1440.
    blend.mirrorPosition(false, true);
    for (const P& p : values(blend.getBlackCtrlPts()))
        EXPECT_EQ(p.x, 1920);
    for (const P& p : values(blend.getWhiteCtrlPts()))
        EXPECT_EQ(p.x, 1440);
    blend.setInitialCurves({960, 10}, {2, 2});
    // The first flag mirrors y: the top band at 0 and 270 moves to 1080 and 810. The points keep
    // their order from left to right.
    blend.mirrorPosition(true, false);
    EXPECT_EQ(values(blend.getBlackCtrlPts()), (std::vector<P>{{0, 1080}, {1920, 1080}}));
    EXPECT_EQ(values(blend.getWhiteCtrlPts()), (std::vector<P>{{0, 810}, {1920, 810}}));
}

TEST(EdgeBlend, EditsKeepTheEndPoints) {
    EdgeBlend blend(1920, 1080);
    // These are copies of the pointer lists, so they still name the points after an edit changes
    // the curves' own lists. white[1] is not read again once it has been deleted.
    const auto black = blend.getBlackCtrlPts();
    const auto white = blend.getWhiteCtrlPts();
    // Deleting an end point has to be a silent no-op, because the ends hold t = 0 and t = 1 and
    // keep the curve spanning the whole edge.
    for (P* end : {black.front(), black.back(), white.front(), white.back()})
        blend.deletePoint(end);
    EXPECT_EQ(blend.getBlackCtrlPts().size(), 3u);
    EXPECT_EQ(blend.getWhiteCtrlPts().size(), 3u);
    blend.deletePoint(white[1]);
    EXPECT_EQ(blend.getWhiteCtrlPts().size(), 2u);
    EXPECT_EQ(blend.getBlackCtrlPts().size(), 3u);

    EXPECT_EQ(blend.getCurve(black[1]), EdgeBlend::BlackCurve);
    EXPECT_EQ(blend.getCurve(white[0]), EdgeBlend::WhiteCurve);
    P foreign;
    EXPECT_EQ(blend.getCurve(&foreign), -1);
    EXPECT_EQ(blend.getT(black[1], EdgeBlend::BlackCurve), 0.5);
    EXPECT_EQ(blend.getT(white[0], EdgeBlend::WhiteCurve), 0.0);
    // A point on the other curve is an ordinary miss and gives -1, while a curve number that getT
    // does not handle throws.
    EXPECT_EQ(blend.getT(black[1], EdgeBlend::WhiteCurve), -1.0);
    try {
        blend.getT(black[1], 2);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Not implemented");
    }
}

TEST(EdgeBlend, AddPointSnapsToTheNearestSampleWhenNotPlaced) {
    EdgeBlend blend(1920, 1080);
    // With a named curve the point goes exactly where it is asked to, even far from the curve's
    // line, and the list grows by one.
    P* placed = blend.addPoint({10, 20}, EdgeBlend::BlackCurve, 0.25);
    EXPECT_EQ(*placed, (P{10, 20}));
    EXPECT_EQ(blend.getBlackCtrlPts().size(), 4u);

    EdgeBlend other(1920, 1080);
    // With -1 the blend chooses the curve itself: (470, 300) is 10 from white and 470 from black.
    // The given 0.5 does not place the point. The expected results fit samples 0.01 apart in t, or
    // 10.8 in y: 300 / 10.8 is about 27.8, so sample 28 at 302.4 is nearest.
    P* snapped = other.addPoint({470, 300}, -1, 0.5);
    ASSERT_TRUE(snapped);
    EXPECT_EQ(other.getCurve(snapped), EdgeBlend::WhiteCurve);
    EXPECT_NEAR(snapped->x, 480, 1e-9);
    EXPECT_NEAR(snapped->y, 302.4, 1e-9);                                  // t = 0.28 on the white curve, y = 1080 t
    EXPECT_NEAR(other.getClosestPointOnEdge({-7, 1000}).y, 1004.4, 1e-9);  // t = 0.93
    EXPECT_EQ(other.getClosestPointOnEdge({-7, 1000}).x, 0);

    // A NaN position has no nearest sample.
    EXPECT_EQ(other.addPoint({NAN, NAN}, 5, 0.5), nullptr);
}

TEST(EdgeBlend, CopiesKeepTheIdAndNewEdgeBlendsTakeTheNext) {
    EdgeBlend first(10, 10);
    EdgeBlend second(10, 10);
    EXPECT_EQ(second.id(), first.id() + 1);
    second.setBrightness(1.5);
    EdgeBlend copy(second);
    EXPECT_EQ(copy.id(), second.id());
    EXPECT_EQ(copy.getBrightness(), 1.5);
    // The copy has its own curve objects with equal points, so moving a point in one blend leaves
    // the other alone.
    EXPECT_NE(copy.getWhiteCurve(), second.getWhiteCurve());
    EXPECT_EQ(values(copy.getWhiteCtrlPts()), values(second.getWhiteCtrlPts()));
    first = copy;
    EXPECT_EQ(first.id(), second.id());
    EXPECT_EQ(first.getBrightness(), 1.5);
    EdgeBlend third(10, 10);
    // Neither the copy nor the assignment used up an id: the next blend built from a size follows
    // directly after second.
    EXPECT_EQ(third.id(), second.id() + 1);
}

TEST(EdgeImage, DefaultBandRisesAcrossTheQuarterWidth) {
    EdgeBlend blend(1920, 1080);
    auto image = blend.createImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getHSize(), 1920);
    EXPECT_EQ(image->getVSize(), 1080);
    // The level depends on the share of the 480 wide band crossed: 120 / 480 = 0.25 gives 0.125 by
    // the default drop-off. Left of black it stays 0, past white it stays 1.
    const std::pair<float, float> along[] = {{-10, 0},      {0, 0},   {120, 0.125f}, {240, 0.5f},
                                             {360, 0.875f}, {480, 1}, {481, 1},      {1919, 1}};
    for (float y : {0.0f, 1.0f, 333.3f, 540.0f, 1079.0f}) {
        for (const auto& [x, expected] : along)
            EXPECT_NEAR(image->getLatticeValue(x, y), expected, 2e-6f) << x << "," << y;
    }
}

TEST(EdgeImage, BandsAlongEveryEdgeHaveTheirDarkSideOutside) {
    struct Case {
        P start;
        P dark, middle, full;
    };
    // Each dark point is one unit outside the image, the middle is half the band depth in, and
    // full lies on the white curve. For the bottom that is 1081, 1080 - 135 = 945 and 1080 - 270 =
    // 810.
    const Case cases[] = {
        {{960, 10}, {960, -1}, {960, 135}, {960, 270}},        // top: black on y = 0, white on y = 270
        {{960, 1070}, {960, 1081}, {960, 945}, {960, 810}},    // bottom
        {{1910, 540}, {1921, 540}, {1680, 540}, {1440, 540}},  // right
        {{10, 540}, {-1, 540}, {240, 540}, {480, 540}},        // left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start.x << "," << c.start.y);
        EdgeBlend blend(1920, 1080);
        blend.setInitialCurves(c.start, {3, 3});
        auto image = blend.createImage();
        auto value = [&](const P& p) {
            return image->getLatticeValue(static_cast<float>(p.x), static_cast<float>(p.y));
        };
        // Outside the band the level is a constant, so it is compared exactly; inside it comes
        // from float arithmetic and gets a small tolerance.
        EXPECT_EQ(value(c.dark), 0.0f);
        EXPECT_NEAR(value(c.middle), 0.5f, 2e-6f);
        EXPECT_NEAR(value(c.full), 1.0f, 2e-6f);
        EXPECT_EQ(value({960, 540}), 1.0f);  // the middle of the image is beyond the band
    }
}

TEST(EdgeImage, UsesTheDropOffOfItsSnapshot) {
    EdgeBlend blend(1920, 1080);
    blend.setBrightness(2);
    auto image = blend.createImage();
    EXPECT_NEAR(image->getLatticeValue(240, 700), 0.8046875f, 2e-6f);
    // Both edits come after the image was made and must not reach it, or an image in use would
    // change while it is being read.
    blend.setBrightness(1);
    blend.getWhiteCurve()->getPos(1)->x = 960;
    EXPECT_NEAR(image->getLatticeValue(240, 700), 0.8046875f, 2e-6f);
    // A new image does see the edits: at y = 540 the white curve now stands at 960, so 240 is a
    // quarter of the way and gives 0.125. The wider tolerance allows for the curve being bent
    // here.
    EXPECT_NEAR(blend.createImage()->getLatticeValue(240, 540), 0.125f, 1e-3f);
}

TEST(EdgeImage, CurvedBandsStayWithinZeroAndOne) {
    EdgeBlend blend(800, 600);
    blend.getBlackCurve()->getPos(1)->x = 60;  // bow the band inwards
    blend.getWhiteCurve()->getPos(1)->x = 320;
    auto image = blend.createImage();
    float previous = -1;
    for (float x = 0; x <= 400; x += 5) {
        const float v = image->getLatticeValue(x, 300);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        EXPECT_GE(v, previous) << x;  // the level never falls going from the black to the white side
        previous = v;
    }
    // At y = 300, the middle of the height, the curves pass through 60 and 320, so one unit beyond
    // either of them the level has to be exactly 0 or 1.
    EXPECT_EQ(image->getLatticeValue(59, 300), 0.0f);
    EXPECT_EQ(image->getLatticeValue(321, 300), 1.0f);
}

TEST(EdgeImage, ResamplesCurvesByArcLength) {
    PlyraMasking::MaskCurve curve;
    curve.addPoint(0.0, {0, 0});
    // The first half of t covers 30 units and the second 70.
    curve.addPoint(0.5, {30, 0});  // a straight curve that runs slower in its first half
    curve.addPoint(1.0, {100, 0});
    const auto points = EdgeImage::resampleCurve(curve);
    ASSERT_EQ(points.size(), 101u);
    EXPECT_NEAR(points.front().x, 0, 1e-9);
    EXPECT_NEAR(points.back().x, 100, 1e-9);
    // 101 points over a length of 100 lie one unit apart, so point k belongs at x = k. Stepping t
    // evenly would put point 25 at 12.5 instead, as the last check shows.
    for (std::size_t k = 0; k < points.size(); ++k)
        EXPECT_NEAR(points[k].x, static_cast<double>(k), 0.1) << k;
    EXPECT_NEAR(curve.eval(0.25).x, 12.5, 1e-9);  // evenly spaced t would not do
}

// The indexed lookup against the walk over every segment and quad, bit for bit.
namespace {

// Comparing bits is stricter than == for signed zeros, which it tells apart, and lets two NaNs
// with the same bits match, which == never does. memcpy reads the bits without breaking the
// aliasing rules.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

/// Compares both lookups at (x, y); true when they agree.
bool sameAsScan(const EdgeImage& image, float x, float y) {
    // The check is an EXPECT, so the caller goes on after a difference and uses the result to
    // limit how many are reported.
    const float indexed = image.getLatticeValue(x, y);
    const float scanned = image.getLatticeValueByScan(x, y);
    EXPECT_EQ(bitsOf(indexed), bitsOf(scanned)) << "at " << x << "," << y << ": " << indexed << " vs " << scanned;
    return bitsOf(indexed) == bitsOf(scanned);
}

/// Every pixel corner and centre of a small image, positions just outside it, and each resampled
/// black and white point with its float neighbours (where the slab and cell edges lie).
void expectSameAsScanEverywhere(const EdgeImage& image, std::mt19937& random) {
    const int width = image.getHSize();
    const int height = image.getVSize();
    int mismatches = 0;
    // After five mismatches the test on the left stops further lookups, so a broken index does not
    // flood the log with thousands of positions.
    auto check = [&](float x, float y) {
        if (mismatches < 5 && !sameAsScan(image, x, y))
            ++mismatches;
    };
    for (int y = -2; y <= height + 2; ++y) {
        for (int x = -2; x <= width + 2; ++x) {
            check(static_cast<float>(x), static_cast<float>(y));
            check(x + 0.5f, y + 0.5f);
        }
    }
    // Reaches a tenth of the size past each side; for a width of 96 that is -9.6 to 105.6.
    std::uniform_real_distribution<float> along(-0.1f * width, 1.1f * width);
    std::uniform_real_distribution<float> down(-0.1f * height, 1.1f * height);
    for (int i = 0; i < 2000; ++i)
        check(along(random), down(random));
    // Where each black segment crosses the rows through the segment ends: the parity flips there.
    std::vector<float> rows;
    for (const EdgeQuad& quad : image.getQuads()) {
        for (double y : {quad.blackStart.y, quad.blackEnd.y, 0.5 * (quad.blackStart.y + quad.blackEnd.y)}) {
            // The limit drops NaN, which fails the comparison, and infinities and values too large
            // to convert to float.
            if (std::fabs(y) < 1e30)
                rows.push_back(static_cast<float>(y));
        }
    }
    for (const EdgeQuad& quad : image.getQuads()) {
        for (float y : rows) {
            // Solves the segment's line for x at this row: from (10, 0) with slope 4, row 20 is
            // crossed at 20 / 4 + 10 = 15. A level segment may divide by zero here, but its ends
            // are on the same side of the row, so the next test skips it.
            const double x = (y - quad.blackStart.y) / quad.slope + quad.blackStart.x;
            if (!((quad.blackStart.y > y) != (quad.blackEnd.y > y)) || !(std::fabs(x) < 1e30))
                continue;
            const float xf = static_cast<float>(x);
            // Steps one float down, one towards zero and one up from the crossing, where a
            // rounding difference between the two lookups would show. A crossing at exactly 0 is
            // also tested itself, as a step from 0 towards 0 stays put.
            for (float to : {-1e30f, 0.0f, 1e30f})
                check(std::nextafter(xf, to), y);
        }
    }
    for (const EdgeQuad& quad : image.getQuads()) {
        for (const P& corner : {quad.blackStart, quad.blackEnd, quad.blackStart + quad.across}) {
            if (!(std::fabs(corner.x) < 1e30 && std::fabs(corner.y) < 1e30))
                continue;
            const float x = static_cast<float>(corner.x);
            const float y = static_cast<float>(corner.y);
            // Nine positions: the point itself and its float neighbours in each direction. For
            // very large coordinates x + 1 can round back to x, and the step then stays on the
            // point.
            for (float dx : {-1.0f, 0.0f, 1.0f})
                for (float dy : {-1.0f, 0.0f, 1.0f})
                    check(std::nextafter(x, x + dx), std::nextafter(y, y + dy));
        }
    }
}

/// A curve through `count` points at random parameters (0 and 1 among them) from `place`.
template <class Place>
std::unique_ptr<PlyraMasking::MaskCurve> randomCurve(int count, std::mt19937& random, Place place) {
    // Starting with both ends guarantees that the curve covers the full range of t, however few
    // points are asked for beyond two.
    std::vector<double> ts{0.0, 1.0};
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    while (static_cast<int>(ts.size()) < count)
        ts.push_back(unit(random));
    // place is called in rising t, which the shapes rely on to run along an edge; it may draw from
    // the same generator, so the order also fixes the noise.
    std::sort(ts.begin(), ts.end());
    ts.resize(static_cast<std::size_t>(count));
    // For two or more points the sort has already put 1 last. With a count of 1 the resize leaves
    // just the 0, and this turns it into 1.
    ts.back() = 1.0;
    auto curve = std::make_unique<PlyraMasking::MaskCurve>();
    for (double t : ts)
        curve->addPoint(t, place(t));
    return curve;
}

}  // namespace

TEST(EdgeImage, IndexedLookupMatchesTheFullWalkOnRandomCurves) {
    constexpr int kWidth = 96;
    constexpr int kHeight = 72;
    struct Shape {
        const char* name;
        // A point of the black (white false) curve at t, with noise drawn from `random`.
        std::function<P(double t, bool black, std::mt19937& random)> place;
    };
    // The lambdas below hold this distribution by reference, so it has to outlive the shapes.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const Shape shapes[] = {
        {"scattered over and around the image",
         [&](double, bool, std::mt19937& r) {
             // Spreads points from -0.2 to 1.2 times the size, which is -19.2 to 115.2 across, so
             // that segments also cross the image border.
             return P{unit(r) * 1.4 * kWidth - 0.2 * kWidth, unit(r) * 1.4 * kHeight - 0.2 * kHeight};
         }},
        {"a wavy band along the left edge",
         [&](double t, bool black, std::mt19937& r) {
             return P{(black ? 0.0 : 0.3 * kWidth) + 6.0 * unit(r), kHeight * t};
         }},
        {"a band along the bottom edge, whole pixels",
         [&](double t, bool black, std::mt19937& r) {
             // Rounding puts curve ends on the very positions the sweep reads, and the black
             // points all share y = 72, giving level segments: the cases where a lookup has to
             // break ties.
             return P{std::round(kWidth * t), black ? kHeight : std::round(kHeight * (0.6 + 0.2 * unit(r)))};
         }},
        {"a zigzag up and down, crossing every row many times",
         [&](double t, bool black, std::mt19937& r) {
             // y is either 7.2 or 64.8, so a segment between different heights passes through most
             // rows and puts many crossings in each of them.
             return P{kWidth * t + (black ? 0.0 : 4.0), kHeight * (unit(r) < 0.5 ? 0.1 : 0.9)};
         }},
        {"a diagonal band, black curve beyond the corner",
         [&](double t, bool black, std::mt19937& r) {
             // The offset is added to both coordinates and so moves the curve across the diagonal:
             // black starts at (-10, 62) and white at least 20 beyond the diagonal on the other
             // side.
             const double offset = black ? -10.0 : 20.0 + 3.0 * unit(r);
             return P{kWidth * t + offset, kHeight * (1.0 - t) + offset};
         }},
    };
    std::mt19937 random(41);
    const int counts[] = {2, 3, 5, 12, 40, 117, 200};
    for (const Shape& shape : shapes) {
        for (int count : counts) {
            SCOPED_TRACE(::testing::Message() << shape.name << ", " << count << " points");
            EdgeBlend blend(kWidth, kHeight);
            blend.setBlackCurve(
                randomCurve(count, random, [&](double t) { return shape.place(t, true, random); }).release());
            blend.setWhiteCurve(
                randomCurve(count, random, [&](double t) { return shape.place(t, false, random); }).release());
            // Brightness runs from 0.4 to 2.4 and so stays positive; zero or less would be
            // replaced by 1 and the variation lost.
            blend.setBrightness(0.4 + 2.0 * unit(random));
            blend.setSharpness(1.0 + 2.0 * unit(random));
            // Built last, because the image keeps the curves and drop-off as they are at this
            // moment.
            const EdgeImage image(&blend);
            expectSameAsScanEverywhere(image, random);
        }
    }
}

TEST(EdgeImage, IndexedLookupMatchesTheFullWalkWithPointsOutOfReach) {
    // Curves far outside the image or not finite: the index either holds them or steps aside.
    const double huge = 1e300;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Just the middle black point is moved, so the curve still starts and ends on the left edge
    // while its inner part runs far away or turns into NaN.
    const P middles[] = {{huge, 30}, {-huge, 30}, {40, huge}, {nan, 30}, {40, inf}, {1e7, -1e7}};
    std::mt19937 random(5);
    for (const P& middle : middles) {
        SCOPED_TRACE(::testing::Message() << middle.x << "," << middle.y);
        EdgeBlend blend(80, 60);
        *blend.getBlackCurve()->getPos(1) = middle;
        const EdgeImage image(&blend);
        // The helper leaves out corners beyond its limit, but still reads the whole grid and the
        // random positions.
        expectSameAsScanEverywhere(image, random);
    }
    // Now the curves are ordinary and the query is extreme. The 10 in both lists also pairs each
    // bad coordinate with a normal one, so x and y are tested apart as well as together.
    EdgeBlend blend(80, 60);
    const EdgeImage image(&blend);
    for (float x : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f, 10.0f})
        for (float y : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(), 1e30f, 10.0f})
            sameAsScan(image, x, y);
}

TEST(EdgeImage, IndexedLookupMatchesTheFullWalkOnTheExamples) {
    // Counted so that the test cannot pass by finding no edge blends to compare.
    int edgeImages = 0;
    for (const char* name : {"two-projector-wall.plyrax", "three-projector-stage.plyrax"}) {
        SCOPED_TRACE(name);
        const auto document = PlyraManager::load(Common::utf8ToWide(std::string(PLYRA_EXAMPLES_DIR "/") + name), 0);
        ASSERT_TRUE(document);
        for (const auto& [uid, set] : document->getConfiguration()->getSets()) {
            const Blend* blend = set->getBlend();
            // A set may have no blend; the null test in the condition then ends the loop before it
            // starts.
            for (int i = 0; blend && i < blend->getNumEdgeBlends(); ++i) {
                const EdgeImage image(blend->getEdgeBlend(i));
                ++edgeImages;
                // Every row near the band and a spread of the others, each third column.
                int mismatches = 0;
                // The step is 1 while y % 50 is below 3, else 7: rows 0, 1, 2, 3, 10, 17 and on to
                // 45, 52, 53, 60. Both loops stop at five mismatches.
                for (int y = 0; y < image.getVSize() && mismatches < 5; y += (y % 50 < 3 ? 1 : 7)) {
                    for (int x = 0; x < image.getHSize() && mismatches < 5; x += 3) {
                        if (!sameAsScan(image, static_cast<float>(x), static_cast<float>(y)))
                            ++mismatches;
                    }
                }
            }
        }
    }
    EXPECT_EQ(edgeImages, 4);  // the stage's left and right sets one each, its centre two
}

TEST(EdgeAxis, BucketsNeverDecrease) {
    struct Case {
        double low, high, step;
        int maxCount, count;
    };
    // The counts fit the span divided by the step, held between 1 and maxCount: 1920 / 32 = 60, an
    // empty span still gives 1, and 1e9 / 8 is cut to 128.
    const Case cases[] = {{0, 1920, 32, 64, 60}, {0, 0, 8, 128, 1}, {-5, 1e9, 8, 128, 128}, {10.5, 11, 8, 128, 1}};
    std::mt19937 random(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high);
        const EdgeAxis axis(c.low, c.high, c.step, c.maxCount);
        EXPECT_EQ(axis.count, c.count);
        std::uniform_real_distribution<double> value(c.low - 100, c.high + 100);
        // Adds both limits and the doubles just outside them, where a rounding slip would first
        // give a bucket of -1 or count.
        std::vector<double> values{c.low, c.high, std::nextafter(c.low, -1e300), std::nextafter(c.high, 1e300)};
        for (int i = 0; i < 500; ++i)
            values.push_back(value(random));
        // Sorted so that comparing with the bucket before is enough to show that the order never
        // reverses.
        std::sort(values.begin(), values.end());
        int previous = 0;
        for (double v : values) {
            const int bucket = axis.bucketOf(v);
            ASSERT_GE(bucket, previous) << v;
            ASSERT_LT(bucket, axis.count);
            previous = bucket;
        }
        // Together with the loop this fixes values out of range as well: below low they must land
        // in bucket 0, above high in the last one.
        EXPECT_EQ(axis.bucketOf(c.low), 0);
        EXPECT_EQ(axis.bucketOf(c.high), axis.count - 1);
    }
}

TEST(EdgeImage, RunsOfPointsReadAsOneByOneFromManyThreads) {
    constexpr int kWidth = 700;  // rows longer than one run of the group's batch reads
    constexpr int kHeight = 90;
    std::mt19937 random(17);
    std::vector<std::unique_ptr<EdgeBlend>> blends;
    // The starts are nearest the left, top and right edges, so {7, 4} gives 4, 7 and 4 points.
    // Brightness comes out as 0.7, 1.4 and 2.08, so the members differ in drop-off too.
    for (const P& start : {P{0, 45}, P{350, 2}, P{690, 45}}) {
        blends.push_back(std::make_unique<EdgeBlend>(kWidth, kHeight));
        blends.back()->setInitialCurves(start, {7, 4});
        blends.back()->setBrightness(start.x / 500.0 + 0.7);
    }
    blends.push_back(std::make_unique<EdgeBlend>(kWidth, kHeight));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Replaces just the black curve; the white one keeps its default place, so this member's band
    // is ragged and crosses itself.
    blends.back()->setBlackCurve(randomCurve(30, random, [&](double) {
                                     return P{unit(random) * kWidth, unit(random) * kHeight};
                                 }).release());
    std::vector<GrayscaleImage*> members;
    for (const auto& blend : blends)
        members.push_back(blend->createImage().release());
    // Both groups are built on the same member pointers, so a difference between them comes from
    // the way of reading and not from the images.
    const EdgeImageGroup group(members, kWidth, kHeight);
    const GroupGrayscaleImage oneByOne(members, kWidth, kHeight, false);

    // Every member and the group, a row at a time on the pool, starting left of the image and
    // between pixels as well as on them.
    std::vector<const GrayscaleImage*> images(members.begin(), members.end());
    images.push_back(&group);
    // All three are exact in binary, so x0 + x has no rounding error for these widths and both
    // ways of reading ask for the same position. The offset is used for y as well, which makes
    // -3.5 begin above the image.
    const float starts[] = {0.0f, -3.5f, 0.25f};
    for (const GrayscaleImage* image : images) {
        for (float x0 : starts) {
            SCOPED_TRACE(::testing::Message() << "image " << (image == &group ? "group" : "member") << ", x0 " << x0);
            std::vector<float> read(static_cast<std::size_t>(kWidth * kHeight));
            Common::parallelFor(0, kHeight, [&](int y) {
                PlyraControl::readLatticeRow(*image, x0, y + x0, kWidth, &read[static_cast<std::size_t>(y * kWidth)]);
            });
            // A member is checked against its own single reads, but the group against the plain
            // group, so that a fault common to all reads of the faster group would still show.
            const GrayscaleImage& reference = image == &group ? static_cast<const GrayscaleImage&>(oneByOne) : *image;
            int mismatches = 0;
            for (int y = 0; y < kHeight && mismatches < 5; ++y) {
                for (int x = 0; x < kWidth && mismatches < 5; ++x) {
                    const float expected = reference.getLatticeValue(x0 + static_cast<float>(x), y + x0);
                    const float actual = read[static_cast<std::size_t>(y * kWidth + x)];
                    if (bitsOf(actual) != bitsOf(expected)) {
                        ADD_FAILURE() << "at " << x << "," << y << ": " << actual << " vs " << expected;
                        ++mismatches;
                    }
                }
            }
        }
    }

    // Points that change rows from one to the next, and points no row holds.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Point<float, 2>> points;
    std::uniform_real_distribution<float> along(-20.0f, kWidth + 20.0f);
    std::uniform_int_distribution<int> row(-2, kHeight + 2);
    // Integer division brings the row to a multiple of 3: 50 becomes 48 and -2 becomes 0. The rows
    // thus run from 0 to 90, one past the last, and neighbouring points sometimes share one.
    for (int i = 0; i < 600; ++i)
        points.emplace_back(along(random), static_cast<float>(row(random) / 3 * 3));
    points.emplace_back(nan, 10.0f);
    points.emplace_back(10.0f, nan);
    // -0.0 equals 0.0 but has other bits, and the next point is on row 0.0, so this pair covers a
    // run that meets both zeros.
    points.emplace_back(-0.0f, -0.0f);
    points.emplace_back(5.0f, 0.0f);
    for (const GrayscaleImage* image : images) {
        std::vector<float> read(points.size());
        // One call takes all the points, so the reader has to split them where the row changes and
        // still return the results in the order given.
        PlyraControl::readLatticeValues(*image, points.data(), static_cast<int>(points.size()), read.data());
        const GrayscaleImage& reference = image == &group ? static_cast<const GrayscaleImage&>(oneByOne) : *image;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const float expected = reference.getLatticeValue(points[i].x, points[i].y);
            EXPECT_EQ(bitsOf(read[i]), bitsOf(expected)) << points[i].x << "," << points[i].y;
        }
    }
}
