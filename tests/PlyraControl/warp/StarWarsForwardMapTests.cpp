#include "PlyraControl/warp/StarWarsForwardMap.h"
#include "WarpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct MapCase {
    Point2F input, output;
};

// 1920 × 1080, width scale target 0.5, top offset 0.25.
const MapCase kCrawl[] = {{{0, 0}, {480, 270}},
                          {{1920, 0}, {1440, 270}},
                          {{0, 1080}, {0, 1080}},
                          {{1920, 1080}, {1920, 1080}},
                          {{960, 540}, {960, 675}}};

void expectNear(const Point2F& a, const Point2F& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

}  // namespace

TEST(StarWarsForwardMap, TheCrawlLeansBackAndTheReverseUndoesIt) {
    const StarWarsForwardMap warp({1920, 1080}, 0.5f, 0.25f);
    for (const MapCase& c : kCrawl) {
        SCOPED_TRACE(testing::Message() << c.input.x << ", " << c.input.y);
        expectNear(warp.getForwardMap().map(c.input.x, c.input.y), c.output, 1e-3f);
        EXPECT_EQ(warp.map(c.input.x, c.input.y), Point2D(warp.getForwardMap().map(c.input.x, c.input.y)));
        expectNear(warp.getReverseMap().map(c.output.x, c.output.y), c.input, 1e-3f);
        Point2F back;
        EXPECT_TRUE(warp.getReverseMap().tryMap(c.output.x, c.output.y, back));
    }
}

TEST(StarWarsForwardMap, NeutralShapeIsTheIdentity) {
    const StarWarsVectorField forward(1920, 1080, 1.0f, 0.0f);
    const InverseStarWarsVectorField reverse(1920, 1080, 1.0f, 0.0f);
    for (const Point2F& p : {Point2F(0, 0), Point2F(123.5f, 987.25f), Point2F(1920, 1080), Point2F(-50, 2000)}) {
        EXPECT_EQ(forward.map(p.x, p.y), p);
        expectNear(reverse.map(p.x, p.y), p, 1e-3f);
    }
}

TEST(StarWarsForwardMap, TryMapOfBothDirections) {
    const StarWarsVectorField forward(1920, 1080, 0.5f, 0.25f);
    const InverseStarWarsVectorField reverse(1920, 1080, 0.5f, 0.25f);
    Point2F out;
    EXPECT_TRUE(forward.tryMap(-1e6f, 5e6f, out));
    EXPECT_EQ(out, forward.map(-1e6f, 5e6f));

    // Above the crawl's top edge the way back leaves the image; the point is written anyway.
    EXPECT_FALSE(reverse.tryMap(0.0f, 0.0f, out));
    expectNear(out, {-1920.0f, -360.0f}, 1e-2f);

    // A top offset of 1 has no way back.
    const InverseStarWarsVectorField flat(1920, 1080, 0.5f, 1.0f);
    EXPECT_FALSE(flat.tryMap(960.0f, 540.0f, out));
}

TEST(StarWarsForwardMap, ControlPointsAreTheMappedCorners) {
    const StarWarsVectorField forward(1920, 1080, 0.5f, 0.25f);
    const auto points = forward.getControlPoints();
    ASSERT_EQ(points.size(), 4u);
    const Point2F originals[] = {{0, 0}, {1920, 0}, {0, 1080}, {1920, 1080}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(points[k].getOriginalPosition(), originals[k]);
        EXPECT_EQ(points[k].getPosition(), forward.map(originals[k].x, originals[k].y));
    }
    EXPECT_NE(points[0].getUID(), points[1].getUID());
    EXPECT_TRUE(InverseStarWarsVectorField(1920, 1080, 0.5f, 0.25f).getControlPoints().empty());
}

TEST(StarWarsForwardMap, ElementIsOneLine) {
    const StarWarsForwardMap warp({1920, 1080}, 0.5f, 0.25f);
    const std::wstring line =
        L"<StarWarsHolidaySpecial width = \"1920\" height = \"1080\" scaleTarget = \"0.5\" topOffset = \"0.25\"/>";
    EXPECT_EQ(warp.toXml(), line);
    EXPECT_EQ(WarpTest::written(warp, 3, true, L"2.10", true), line);
    EXPECT_EQ(
        StarWarsVectorField(640, 480, 1.0f / 3.0f, 0.1f).toXml(),
        L"<StarWarsHolidaySpecial width = \"640\" height = \"480\" scaleTarget = \"0.333333\" topOffset = \"0.1\"/>");
}

TEST(StarWarsForwardMap, FixedShapeIgnoresEditsAndClonesWithDefaults) {
    StarWarsForwardMap warp({1920, 1080}, 0.5f, 0.25f);
    EXPECT_EQ(warp.getResolution(), Point2I(1920, 1080));
    EXPECT_EQ(warp.getScreenDimensions(), Point2I(1920, 1080));
    const Point2D before = warp.map(100.0f, 200.0f);
    warp.rotate(90.0f, 960.0f, 540.0f);
    warp.mirrorHorizontal(960.0f);
    warp.mirrorVertical(540.0f);
    warp.enforceWarpContinuity();
    EXPECT_EQ(warp.map(100.0f, 200.0f), before);

    WarpTest::setUnusualSettings(warp);
    const auto clone = warp.clone();
    EXPECT_FALSE(clone->isTilingEnabled());
    EXPECT_FALSE(clone->isGainCorrected());
    EXPECT_EQ(clone->getInputResolution(), Point2I(1920, 1080));
    EXPECT_EQ(clone->map(100.0f, 200.0f), before);

    const StarWarsForwardMap copy(warp);
    EXPECT_TRUE(copy.isTilingEnabled());
    EXPECT_EQ(copy.map(100.0f, 200.0f), before);
}

TEST(StarWarsMeshProxy, AnswersTheCrawlUnderItsFixedName) {
    const StarWarsMeshProxy proxy(1920, 1080, 0.5f, 0.25f);
    EXPECT_EQ(proxy.getProxyName(), L"StarWarsHolidaySpecial");
    EXPECT_TRUE(proxy.preferForwardMap());
    EXPECT_FALSE(proxy.isGainCorrected());
    EXPECT_FALSE(proxy.isApplyWarpShift());
    EXPECT_FALSE(proxy.isTilingEnabled());
    EXPECT_EQ(proxy.getInputWindowSize(), Point2I(1920, 1080));
    EXPECT_EQ(proxy.getInputWindowPosition(), Point2I(0, 0));
    EXPECT_EQ(proxy.getWarpLatencyOverride(), 0);
    EXPECT_EQ(proxy.toXml(), StarWarsVectorField(1920, 1080, 0.5f, 0.25f).toXml());
    expectNear(proxy.getForwardMap()->map(960.0f, 540.0f), {960.0f, 675.0f}, 1e-3f);
    expectNear(proxy.getReverseMap()->map(960.0f, 675.0f), {960.0f, 540.0f}, 1e-3f);

    const StarWarsMeshProxy copy(proxy);
    EXPECT_EQ(copy.getProxyName(), L"StarWarsHolidaySpecial");
    EXPECT_NE(copy.getForwardMap(), proxy.getForwardMap());
    StarWarsMeshProxy assigned(10, 10, 1.0f, 0.0f);
    assigned = proxy;
    EXPECT_EQ(assigned.getInputWindowSize(), Point2I(1920, 1080));
    StarWarsMeshProxy moved(std::move(assigned));
    EXPECT_EQ(moved.getProxyName(), L"StarWarsHolidaySpecial");
    expectNear(moved.getForwardMap()->map(0.0f, 0.0f), {480.0f, 270.0f}, 1e-3f);
}
