#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/blend/EdgeImage.h"
#include "LogCapture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <stdexcept>

namespace {

using P = Point<double, 2>;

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
    EXPECT_EQ(EdgeBlend::dropOff(std::nan(""), 1, 2), 0.0);
}

TEST(EdgeBlend, BrightnessMustBePositiveAndFinite) {
    PlyraTest::LogCapture capture("Plyra.PlyraControl.EdgeBlend");
    EdgeBlend blend(100, 100);
    for (double bad : {0.0, -2.0, std::nan(""), static_cast<double>(INFINITY)}) {
        blend.setBrightness(3.0);
        blend.setBrightness(bad);
        EXPECT_EQ(blend.getBrightness(), 1.0) << bad;
        EXPECT_FALSE(std::isnan(blend.getDropOffForDisplay(0.3)));
    }
    EXPECT_EQ(capture.entries().size(), 4u);
    EXPECT_TRUE(capture.contains("must be positive"));
    blend.setBrightness(0.25);
    EXPECT_EQ(blend.getBrightness(), 0.25);
    blend.setSharpness(7);
    blend.resetDropOffCurve();
    EXPECT_EQ(blend.getBrightness(), 1.0);
    EXPECT_EQ(blend.getSharpness(), 2.0);
}

TEST(EdgeBlend, MirrorsAboutTheImageCentre) {
    EdgeBlend blend(1920, 1080);
    blend.mirrorPosition(false, true);
    for (const P& p : values(blend.getBlackCtrlPts()))
        EXPECT_EQ(p.x, 1920);
    for (const P& p : values(blend.getWhiteCtrlPts()))
        EXPECT_EQ(p.x, 1440);
    blend.setInitialCurves({960, 10}, {2, 2});
    blend.mirrorPosition(true, false);
    EXPECT_EQ(values(blend.getBlackCtrlPts()), (std::vector<P>{{0, 1080}, {1920, 1080}}));
    EXPECT_EQ(values(blend.getWhiteCtrlPts()), (std::vector<P>{{0, 810}, {1920, 810}}));
}

TEST(EdgeBlend, EditsKeepTheEndPoints) {
    EdgeBlend blend(1920, 1080);
    const auto black = blend.getBlackCtrlPts();
    const auto white = blend.getWhiteCtrlPts();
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
    P* placed = blend.addPoint({10, 20}, EdgeBlend::BlackCurve, 0.25);
    EXPECT_EQ(*placed, (P{10, 20}));
    EXPECT_EQ(blend.getBlackCtrlPts().size(), 4u);

    EdgeBlend other(1920, 1080);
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
    EXPECT_NE(copy.getWhiteCurve(), second.getWhiteCurve());
    EXPECT_EQ(values(copy.getWhiteCtrlPts()), values(second.getWhiteCtrlPts()));
    first = copy;
    EXPECT_EQ(first.id(), second.id());
    EXPECT_EQ(first.getBrightness(), 1.5);
    EdgeBlend third(10, 10);
    EXPECT_EQ(third.id(), second.id() + 1);
}

TEST(EdgeImage, DefaultBandRisesAcrossTheQuarterWidth) {
    EdgeBlend blend(1920, 1080);
    auto image = blend.createImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getHSize(), 1920);
    EXPECT_EQ(image->getVSize(), 1080);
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
    blend.setBrightness(1);
    blend.getWhiteCurve()->getPos(1)->x = 960;
    EXPECT_NEAR(image->getLatticeValue(240, 700), 0.8046875f, 2e-6f);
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
    EXPECT_EQ(image->getLatticeValue(59, 300), 0.0f);
    EXPECT_EQ(image->getLatticeValue(321, 300), 1.0f);
}

TEST(EdgeImage, ResamplesCurvesByArcLength) {
    PlyraMasking::MaskCurve curve;
    curve.addPoint(0.0, {0, 0});
    curve.addPoint(0.5, {30, 0});  // a straight curve that runs slower in its first half
    curve.addPoint(1.0, {100, 0});
    const auto points = EdgeImage::resampleCurve(curve);
    ASSERT_EQ(points.size(), 101u);
    EXPECT_NEAR(points.front().x, 0, 1e-9);
    EXPECT_NEAR(points.back().x, 100, 1e-9);
    for (std::size_t k = 0; k < points.size(); ++k)
        EXPECT_NEAR(points[k].x, static_cast<double>(k), 0.1) << k;
    EXPECT_NEAR(curve.eval(0.25).x, 12.5, 1e-9);  // evenly spaced t would not do
}
