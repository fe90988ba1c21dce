/*
 * Checks the longitude and latitude points drawn for alignment: how a point gets its category, how
 * a density is picked for a device, and which calls the drawing sends. Categories 0, 1 and 2
 * decide the colour and size of a box, and -1 hides the point. The density and drawing tests share
 * one narrow view in which a degree is about ten pixels, so expected positions can be worked out
 * from whole degrees.
 */
#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "PatternTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using PatternTest::callsOf;
using PatternTest::FakeInterface;
using PatternTest::makeDevice;
using Strings = std::vector<std::wstring>;

namespace {

const double kDegree = M_PI / 180.0;

// Looks along longitude 90 on the equator, 2.5 degrees to each side: the 5 x 5 whole-degree
// points 88..92 by -2..2 lie inside, at pixels 5, 15 ... 45 of a 50 x 50 picture (longitude 88
// on the right, latitude 2 at the top).
Frustum narrowFrustum(double halfAngle = 2.5) {
    // Frustum takes radians. The picture stays 50 x 50 pixels whatever the angle, so a smaller
    // angle means more pixels per degree.
    const double a = halfAngle * kDegree;
    return Frustum({0, 0, 0}, {0, 0, 0}, -a, a, a, -a, 50, 50);
}

}  // namespace

TEST(SphericalTestPattern, CategoriesFollowTheSchemeAndThinNearThePoles) {
    struct Case {
        int scheme, longitude, latitude, category;
    };
    // Near the poles the meridians crowd together: at latitude 87, ten degrees of longitude span
    // only about half a degree of arc, so longitude 30 is dropped there while 40 stays. At the
    // pole itself all longitudes are one spot; hiding longitude 45 and keeping 0 avoids drawing
    // that spot again and again.
    const Case cases[] = {
        // Major lines and the poles, in every scheme.
        {0, 0, 45, 0},
        {3, 0, 45, 0},
        {6, 0, 45, 0},
        {6, 180, 10, 0},
        {6, 33, 0, 0},
        {2, 45, 90, -1},
        {2, 0, 90, 0},
        {5, 0, -90, 0},
        {4, 270, -89, 0},
        // Scheme rules.
        {0, 7, 13, 2},
        {0, 10, 13, 1},
        {1, 6, 13, 2},
        {1, 7, 13, -1},
        {1, 5, 13, 1},
        {2, 7, 13, -1},
        {2, 8, 13, 2},
        {2, 7, 20, 1},
        {3, 11, 13, 2},
        {3, 12, 13, -1},
        {3, 12, 19, 2},
        {4, 8, 13, -1},
        {4, 8, 14, 2},
        {5, 10, 13, 1},
        {5, 11, 13, -1},
        {6, 10, 13, -1},
        // Polar thinning.
        {0, 30, 87, -1},
        {3, 30, 87, -1},
        {6, 30, 87, -1},
        {0, 40, 87, 1},
        {2, 40, 87, 1},
        {0, 6, 82, -1},
        {0, 8, 82, 2},
        {0, 7, 75, -1},
        {0, 8, 76, 2},
        {0, 7, 69, 2},
        // Outside the schemes nothing shows, major points included.
        {7, 0, 0, -1},
        {-1, 90, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scheme << " (" << c.longitude << ", " << c.latitude << ")");
        EXPECT_EQ(AlignmentTestPattern::categorizePointForScheme(c.scheme, c.longitude, c.latitude), c.category);
    }
}

TEST(SphericalTestPattern, PicksTheDensestSchemeThatFitsTheBoxLimit) {
    // Inside: 25 points; schemes 0 to 5 show 25, 21, 21, 21, 13 and 9 of them.
    struct Case {
        unsigned limit;
        int scheme;
    };
    // Schemes are tried from 0 upwards and the first whose visible points do not exceed the limit
    // is taken, equality included. With limit 20, schemes 1 to 3 need 21 points and are passed
    // over, and scheme 4 with 13 fits. Scheme 6 is the last resort and is returned even for limit
    // 0.
    const Case cases[] = {{1000, 0}, {25, 0}, {24, 1}, {21, 1}, {20, 4}, {13, 4}, {12, 5}, {9, 5}, {8, 6}, {0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        auto device = makeDevice({FakeInterface::UserTestPattern});
        device->script(L"UserTestPatternInterface", L"getBoxLimit").returns(c.limit);
        EXPECT_EQ(AlignmentTestPattern::getSphericalTestPatternScheme(narrowFrustum(), device.get()), c.scheme);
    }
}

TEST(SphericalTestPattern, DrawsTheGraticulePointsInsideAsBoxGroups) {
    auto device = makeDevice({FakeInterface::TestPattern, FakeInterface::UserTestPattern});
    // Scheme 5 leaves the column at longitude 90 and the row on the equator: 5 + 5 - 1 = 9 boxes,
    // all of category 0. Groups go out from category 2 down to 0, so the major points end on top,
    // and an empty group is still sent. The given size {2, 2} is that of category 2; the other two
    // get twice as much.
    AlignmentTestPattern::drawSphericalTestPattern(5, narrowFrustum(), {narrowFrustum()}, device.get(), {1, 1, 1},
                                                   {2, 2, 2}, {3, 3, 3}, {2, 2}, false, 9);
    const Strings expected = {
        L"UserTestPatternInterface::clearUserTestPattern(false)",
        L"UserTestPatternInterface::clearUserTestPattern(false)",
        L"TestPatternInterface::setInternalTestPattern(9)",
        L"UserTestPatternInterface::drawBoxes([], 2, 2, 3, 3, 3)",
        L"UserTestPatternInterface::drawBoxes([], 4, 4, 2, 2, 2)",
        L"UserTestPatternInterface::drawBoxes([(45,25) (35,25) (25,45) (25,35) (25,25) (25,15) (25,5) (15,25) "
        L"(5,25)], 4, 4, 1, 1, 1)",
        L"UserTestPatternInterface::flushUserTestPattern(false)",
    };
    EXPECT_EQ(callsOf(*device), expected);
}

TEST(SphericalTestPattern, OutlinesShowOtherFrustaAndTheOwnBorderClearOfTheRightEdge) {
    auto device = makeDevice({FakeInterface::UserTestPattern});
    const Frustum own = narrowFrustum();
    const Frustum inner = narrowFrustum(1.25);
    const double a = 2.5 * kDegree;
    // Turned by half a circle, this frustum shows nothing of the own view and adds no line, so the
    // red lines below all belong to the inner one.
    const Frustum behind({0, 0, 0}, {M_PI, 0, 0}, -a, a, a, -a, 50, 50);
    // The own border is drawn last although it stands first in the list, so green lies over red.
    // Half the angle puts the inner outline at about half the picture, 12 to 36. The edge rule
    // looks at x alone: the major box at (25, 45) stays although 45 + 10 exceeds the height.
    AlignmentTestPattern::drawSphericalTestPattern(4, own, {own, behind, inner}, device.get(), {1, 1, 1}, {2, 2, 2},
                                                   {3, 3, 3}, {5, 5}, true, 0);
    // Minor boxes at x + 5 >= 50 and major ones at x + 10 >= 50 are dropped.
    const Strings expected = {
        L"UserTestPatternInterface::clearUserTestPattern(false)",
        L"UserTestPatternInterface::clearUserTestPattern(false)",
        L"UserTestPatternInterface::drawBoxes([(5,45) (5,5)], 5, 5, 3, 3, 3)",
        L"UserTestPatternInterface::drawBoxes([], 10, 10, 2, 2, 2)",
        L"UserTestPatternInterface::drawBoxes([(35,25) (25,45) (25,35) (25,25) (25,15) (25,5) (15,25) (5,25)], 10, "
        L"10, 1, 1, 1)",
        L"UserTestPatternInterface::flushUserTestPattern(false)",
        L"UserTestPatternInterface::drawLines(12, 12, 36, 12, 255, 0, 0)",
        L"UserTestPatternInterface::drawLines(36, 12, 36, 36, 255, 0, 0)",
        L"UserTestPatternInterface::drawLines(36, 36, 12, 36, 255, 0, 0)",
        L"UserTestPatternInterface::drawLines(12, 36, 12, 12, 255, 0, 0)",
        L"UserTestPatternInterface::drawLines(0, 0, 49, 0, 0, 255, 0)",
        L"UserTestPatternInterface::drawLines(0, 0, 0, 49, 0, 255, 0)",
        L"UserTestPatternInterface::drawLines(49, 0, 49, 49, 0, 255, 0)",
        L"UserTestPatternInterface::drawLines(0, 49, 49, 49, 0, 255, 0)",
        L"UserTestPatternInterface::flushUserTestPattern(false)",
    };
    EXPECT_EQ(callsOf(*device), expected);

    // A minor box one pixel further from the edge stays.
    auto narrower = makeDevice({FakeInterface::UserTestPattern});
    // Now 45 + 4 = 49 is below 50, so the minor boxes at x = 45 are kept. Index 2 below is their
    // group, behind the two clears.
    AlignmentTestPattern::drawSphericalTestPattern(4, own, {own}, narrower.get(), {1, 1, 1}, {2, 2, 2}, {3, 3, 3},
                                                   {4, 4}, true, 0);
    EXPECT_EQ(callsOf(*narrower).at(2),
              L"UserTestPatternInterface::drawBoxes([(45,45) (45,5) (5,45) (5,5)], 4, 4, 3, 3, 3)");
}
