/*
 * Exercises a curve of control points ordered by a parameter t, from evaluation and editing to its
 * XML form. A curve may point to a next curve whose first point acts as its end at t = 1, and many
 * expectations turn on whether that link is set. Points are identified by address, so the pointers
 * returned by addPoint are what later queries and deletions take. The XML cases write curves to
 * text, parse them and compare parameters and coordinates.
 */
#include "PlyraControl/blend/MaskCurve.h"
#include "TestXml.h"

#include <gtest/gtest.h>
#include <cmath>

using BlendTest::ParsedXml;
using PlyraMasking::MaskCurve;

namespace {

using P = Point<double, 2>;

void expectNear(const P& actual, const P& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

}  // namespace

TEST(MaskCurve, EvaluatesEmptyAndSinglePointCurves) {
    MaskCurve empty;
    expectNear(empty.eval(0.3), {0, 0});

    MaskCurve single;
    single.addPoint(0.2, {5, 7});
    for (double t : {0.0, 0.5, 1.0})
        expectNear(single.eval(t), {5, 7});

    // With a next curve the single point is joined linearly to its first point, t as given.
    MaskCurve next;
    next.addPoint(0.0, {15, 27});
    single.setNextCurve(&next);
    // Half way from (5, 7) to (15, 27) is (10, 17). The point's own parameter 0.2 is not
    // subtracted; with it the share would be 0.3 / 0.8 = 0.375 and x would be 8.75.
    expectNear(single.eval(0.5), {10, 17});

    // A next curve without points counts as none.
    MaskCurve emptyNext;
    single.setNextCurve(&emptyNext);
    expectNear(single.eval(0.5), {5, 7});
}

TEST(MaskCurve, CollinearPointsGiveTheStraightLineUpToTheNextCurve) {
    MaskCurve curve;
    MaskCurve next;
    curve.addPoint(0.0, {0, 0});
    curve.addPoint(0.5, {960, 0});
    next.addPoint(0.0, {1920, 0});
    curve.setNextCurve(&next);
    // The last segment runs from t = 0.5 to the next curve's first point at t = 1, so 0.75 is its
    // middle: 960 + 0.5 * 960 = 1440.
    expectNear(curve.eval(0.75), {1440, 0});
    expectNear(curve.eval(1.0), {1920, 0});
    expectNear(curve.eval(0.25), {480, 0});
    // Below the first parameter the first point answers.
    expectNear(curve.eval(-0.5), {0, 0});
}

TEST(MaskCurve, PassesThroughEveryControlPointAndBendsSmoothlyBetween) {
    MaskCurve curve;
    curve.addPoint(0.0, {0, 0});
    curve.addPoint(0.4, {100, 50});
    curve.addPoint(1.0, {200, 0});
    expectNear(curve.eval(0.0), {0, 0});
    expectNear(curve.eval(0.4), {100, 50});
    expectNear(curve.eval(1.0), {200, 0});
    // Hermite segment 0 at s = 0.5: A=(0,0), B=(100,50), tangents (100,50)/0.4 and (200,0)/1.
    const P mid = curve.eval(0.2);
    // At s = 0.5 the end points weigh 0.5 each and the tangents 0.125 and -0.125, times the
    // segment length 0.4. That gives x = 50 + 12.5 - 10 = 52.5 and y = 25 + 6.25 = 31.25; the
    // second tangent has no y part because its neighbours both lie at y = 0.
    EXPECT_NEAR(mid.x, 0.5 * 100 + 0.125 * 0.4 * 250 - 0.125 * 0.4 * 200, 1e-9);
    EXPECT_NEAR(mid.y, 0.5 * 50 + 0.125 * 0.4 * 125, 1e-9);
}

TEST(MaskCurve, AddPointAtAnExistingParameterReplacesThePoint) {
    MaskCurve curve;
    curve.addPoint(0.0, {0, 0});
    Point<double, 2>* first = curve.addPoint(0.5, {1, 1});
    Point<double, 2>* second = curve.addPoint(0.5, {2, 2});
    // The replacement is a new object, so a pointer kept from the first call no longer names a
    // point of this curve.
    EXPECT_NE(first, second);
    EXPECT_EQ(curve.numPoints(), 2);
    EXPECT_EQ(curve.getPos(1), second);
    EXPECT_EQ(curve.getT(second), 0.5);
}

TEST(MaskCurve, DeletesOnlyInteriorPoints) {
    MaskCurve curve;
    Point<double, 2>* a = curve.addPoint(0.0, {0, 0});
    Point<double, 2>* b = curve.addPoint(0.5, {1, 0});
    Point<double, 2>* c = curve.addPoint(1.0, {2, 0});
    Point<double, 2> foreign{1, 0};
    curve.deletePoint(a);
    curve.deletePoint(c);
    // This point has the same coordinates as the interior one, so a lookup by value instead of by
    // address would delete the wrong point here.
    curve.deletePoint(&foreign);
    curve.deletePoint(nullptr);
    EXPECT_EQ(curve.numPoints(), 3);
    curve.deletePoint(b);
    ASSERT_EQ(curve.numPoints(), 2);
    EXPECT_EQ(curve.getPos(0), a);
    EXPECT_EQ(curve.getPos(1), c);

    // A curve closed by a next curve may lose its last point, never its first.
    MaskCurve next;
    next.addPoint(0.0, {5, 5});
    curve.setNextCurve(&next);
    curve.deletePoint(a);
    curve.deletePoint(c);
    ASSERT_EQ(curve.numPoints(), 1);
    EXPECT_EQ(curve.getPos(0), a);
}

TEST(MaskCurve, AnswersOutOfRangeAndForeignQueriesNeutrally) {
    MaskCurve curve;
    Point<double, 2>* a = curve.addPoint(0.25, {0, 0});
    MaskCurve next;
    Point<double, 2>* nextFirst = next.addPoint(0.0, {1, 1});
    curve.setNextCurve(&next);
    Point<double, 2> foreign;
    EXPECT_EQ(curve.getPos(-1), nullptr);
    EXPECT_EQ(curve.getPos(1), nullptr);
    // An index out of range answers 1.0, the parameter where a curve ends, while an unknown
    // pointer answers -1.0, which lies outside the 0 to 1 range and can be told apart from a real
    // parameter.
    EXPECT_EQ(curve.getT(-1), 1.0);
    EXPECT_EQ(curve.getT(1), 1.0);
    EXPECT_EQ(curve.getT(0), 0.25);
    EXPECT_EQ(curve.getT(&foreign), -1.0);
    // The next curve's first point counts as lying on this curve but has no parameter here; its
    // parameter must be asked of the curve that owns it.
    EXPECT_EQ(curve.getT(nextFirst), -1.0);
    EXPECT_TRUE(curve.isPointOnCurve(a));
    EXPECT_TRUE(curve.isPointOnCurve(nextFirst));
    EXPECT_FALSE(curve.isPointOnCurve(&foreign));
}

TEST(MaskCurve, CopiesHoldNewPointObjectsWithTheSameValues) {
    MaskCurve next;
    MaskCurve curve;
    curve.setName(L"white");
    curve.setNextCurve(&next);
    Point<double, 2>* original = curve.addPoint(0.3, {4, 5});
    MaskCurve copy(curve);
    EXPECT_EQ(copy.getName(), L"white");
    // The link is copied as a plain pointer, so the copy refers to the same next curve as its
    // source. Whoever copies a closed ring of curves has to relink the copies.
    EXPECT_EQ(copy.getNextCurve(), &next);
    ASSERT_EQ(copy.numPoints(), 1);
    EXPECT_NE(copy.getPos(0), original);
    expectNear(*copy.getPos(0), {4, 5});
    original->x = 99;
    EXPECT_EQ(copy.getPos(0)->x, 4);

    MaskCurve assigned;
    assigned.addPoint(0.9, {1, 1});
    assigned = curve;
    // Assignment replaces the old points instead of merging: the one at 0.9 is gone.
    ASSERT_EQ(assigned.numPoints(), 1);
    EXPECT_EQ(assigned.getT(0), 0.3);
}

TEST(MaskCurve, MirrorsAboutALine) {
    MaskCurve curve;
    curve.addPoint(0.0, {10, 20});
    curve.mirrorHoriz(50);
    curve.mirrorVert(5);
    // Mirroring reflects one coordinate about the given line: x = 2 * 50 - 10 = 90 and y = 2 * 5 -
    // 20 = -10. The parameters stay, so the order of the points does too.
    expectNear(*curve.getPos(0), {90, -10});
    EXPECT_EQ(curve.getT(0), 0.0);
}

TEST(MaskCurveXml, WritesOneLinePerPointWithDefaultNumberFormat) {
    MaskCurve curve;
    curve.setName(L"a\"b<&>'");
    curve.addPoint(0.0, {0, 0});
    curve.addPoint(1.0 / 3.0, {1920, 1234567});
    // Six significant digits are written, so 1/3 and 1234567 lose precision in the text. The last
    // argument is the number of leading tabs; points get one more.
    const std::wstring text = BlendTest::written([&](std::wostream& out) { writeMaskCurve(curve, out, 2); });
    EXPECT_EQ(text,
              L"\t\t<Curve name=\"a&quot;b&lt;&amp;&gt;&apos;\">\n"
              L"\t\t\t0 0 0\n"
              L"\t\t\t0.333333 1920 1.23457e+06\n"
              L"\t\t</Curve>\n");
}

TEST(MaskCurveXml, ReadsTriplesScaledAndTreatsMissingOrBadNumbersAsZero) {
    struct Case {
        const wchar_t* xml;
        double sx, sy;
        std::wstring name;
        std::vector<std::pair<double, P>> points;
    };
    const Case cases[] = {
        {L"<Curve name=\"white\">0 0 0\n 0.5 960</Curve>", 1, 1, L"white", {{0, {0, 0}}, {0.5, {960, 0}}}},
        {L"<Curve>0 10 10 1 20 30</Curve>", 2, 0.5, L"", {{0, {20, 5}}, {1, {40, 15}}}},
        {L"<Curve name=\"x\">\n\t\t0 1 2\n\t</Curve>", 1, 1, L"x", {{0, {1, 2}}}},
        {L"<Curve name=\"\">\n\t</Curve>", 1, 1, L"", {}},
        {L"<Curve/>", 1, 1, L"", {}},
        {L"<Curve>0.5 nan inf 0.7 abc -infinity</Curve>", 1, 1, L"", {{0.5, {0, 0}}, {0.7, {0, 0}}}},
    };
    // Scaling touches the coordinates but not t: (10, 10) with factors 2 and 0.5 becomes (20, 5).
    // A bad token still uses up its place in the triple, so the numbers after it do not shift.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ParsedXml xml(c.xml);
        MaskCurve curve;
        readMaskCurve(*xml.element(), curve, c.sx, c.sy);
        EXPECT_EQ(curve.getName(), c.name);
        ASSERT_EQ(curve.numPoints(), static_cast<int>(c.points.size()));
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(curve.getT(static_cast<int>(i)), c.points[i].first);
            expectNear(*curve.getPos(static_cast<int>(i)), c.points[i].second);
        }
    }
}

TEST(MaskCurveXml, WrittenCurvesReadBackUnchanged) {
    MaskCurve curve;
    curve.setName(L"black & white");
    curve.addPoint(0.0, {0.5, 1080});
    // 270.125 has exactly six significant digits, the most the writer keeps, so the round trip can
    // be compared without loss.
    curve.addPoint(0.25, {480, 270.125});
    curve.addPoint(1.0, {-3, 7});
    const std::wstring text = BlendTest::written([&](std::wostream& out) { writeMaskCurve(curve, out, 0); });
    ParsedXml xml(text);
    MaskCurve back;
    readMaskCurve(*xml.element(), back, 1, 1);
    EXPECT_EQ(back.getName(), curve.getName());
    ASSERT_EQ(back.numPoints(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.getT(i), curve.getT(i));
        expectNear(*back.getPos(i), *curve.getPos(i));
    }
}

TEST(MaskCurveXml, NextXmlTokenSkipsRunsOfBlanks) {
    struct Case {
        std::wstring text;
        std::wstring token;
        std::wstring rest;
    };
    const Case cases[] = {
        {L"  12 \t 7", L"12", L"7"}, {L" \n ", L"", L""}, {L"", L"", L""}, {L"a", L"a", L""}, {L"\r\na\r\n", L"a", L""},
    };
    for (Case c : cases) {
        std::wstring text = c.text;
        // The call cuts the token and the blanks around it off its argument, so repeated calls
        // walk through a list. An empty token marks the end.
        EXPECT_EQ(PlyraMasking::nextXmlToken(text), c.token);
        EXPECT_EQ(text, c.rest);
    }
}
