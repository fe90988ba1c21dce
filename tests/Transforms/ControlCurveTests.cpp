/*
 * Checks that a control curve which owns its points survives copying, assignment and a trip
 * through its XML text. Points go from a list into a curve, out through toXml and back through the
 * reader, which the read helper wraps so that the result is freed. The copy tests compare
 * addresses as well as values, because equal values alone would not show that two curves keep
 * separate points. The last test feeds the reader malformed elements and pins the message of each
 * refusal.
 */
#include "Transforms/ControlCurve.h"

#include "TestXml.h"

#include "Transforms/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using Halvane::Transforms::ControlPoint;
using Halvane::Transforms::ControlPointList;
using Halvane::Transforms::CubicControlCurve;
using Halvane::Transforms::makeCubicControlCurveFromXmlNode;

namespace {

// The parsed document is destroyed on return, so the curve must not refer back into it.
std::unique_ptr<CubicControlCurve> read(const std::wstring& text) {
    const TransformsTest::ParsedXml xml(text);
    return std::unique_ptr<CubicControlCurve>(makeCubicControlCurveFromXmlNode(xml.root()));
}

TEST(OwningCubicControlCurve, WritesItsPointsAndReadsThemBackExactly) {
    // The values cover the hard cases of the text form: floats that need an exponent, markup
    // characters in an identifier, a negative zero and a NaN.
    const ControlPointList points = {ControlPoint(1.5f, -2.0f, 1.0f, 0.0f, L"a"),
                                     ControlPoint(0.1f, 1e+06f, 960.0f, 1.5e-05f, L"b<&>"),
                                     ControlPoint(-0.0f, std::nanf(""), 3.0f, 4.0f, L"c")};
    const CubicControlCurve curve(points);
    EXPECT_TRUE(curve.isOwning());
    const std::wstring expected =
        L"<CubicControlCurve count=\"3\">\n"
        L"1.5 -2 1 0 a\n"
        L"0.1 1e+06 960 1.5e-05 b&lt;&amp;&gt;\n"
        L"-0 nan 3 4 c\n"
        L"</CubicControlCurve>";
    EXPECT_EQ(curve.toXml(), expected);

    const auto back = read(expected);
    ASSERT_EQ(back->getNumberOfPoints(), 3);
    EXPECT_TRUE(back->isOwning());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ControlPoint& want = points[static_cast<std::size_t>(i)];
        const ControlPoint* got = back->getControlPoint(i);
        EXPECT_EQ(got->getUID(), want.getUID());
        EXPECT_EQ(got->getOriginalX(), want.getOriginalX());
        EXPECT_EQ(got->getOriginalY(), want.getOriginalY());
        EXPECT_EQ(got->getX(), want.getX());
        // NaN is unequal even to itself, so the third point's y is checked separately after the
        // loop.
        if (!std::isnan(want.getY())) {
            EXPECT_EQ(got->getY(), want.getY());
        }
    }
    // -0.0f equals 0.0f, so the comparison in the loop would not notice a lost sign.
    EXPECT_TRUE(std::signbit(back->getControlPoint(2)->getX()));
    EXPECT_TRUE(std::isnan(back->getControlPoint(2)->getY()));
    EXPECT_EQ(back->toXml(), expected);
    EXPECT_EQ(read(L"<CubicControlCurve count=\"0\">\n</CubicControlCurve>")->getNumberOfPoints(), 0);
    EXPECT_EQ(makeCubicControlCurveFromXmlNode(nullptr), nullptr);
}

TEST(OwningCubicControlCurve, CopiesAreDeepAndMovesStayInTheCurve) {
    CubicControlCurve original(ControlPointList{ControlPoint(0, 0, 0, 0, L"p"), ControlPoint(10, 0, 10, 0, L"q")});
    CubicControlCurve copy(original);
    copy.pointMoved(copy.getControlPoint(1), 0.0f, 5.0f);
    EXPECT_EQ(copy.getControlPoint(1)->getY(), 5.0f);
    EXPECT_EQ(original.getControlPoint(1)->getY(), 0.0f) << "the copy owns its own points";
    // Both curves are checked afterwards, since the move could wrongly land on the point passed in
    // or on original's point with the same identifier.
    original.pointMoved(copy.getControlPoint(0), 1.0f, 1.0f);
    EXPECT_EQ(copy.getControlPoint(0)->getX(), 0.0f) << "a point of another curve is left alone";
    EXPECT_EQ(original.getControlPoint(0)->getX(), 0.0f);
    original = copy;
    EXPECT_EQ(original.getControlPoint(1)->getY(), 5.0f);
    // Different addresses show that assignment gave original points of its own, not pointers to
    // those of copy.
    EXPECT_NE(original.getControlPoint(1), copy.getControlPoint(1));
    EXPECT_EQ(CubicControlCurve().getNumberOfPoints(), 0);

    Halvane::Transforms::Mesh mesh(2, 3, 100, 50);
    // The mesh's curve does not own its points, but a copy of it does: it gets new point objects
    // that keep their identifiers.
    const CubicControlCurve fromView(*mesh.getHorizontalControlCurve(0));
    EXPECT_TRUE(fromView.isOwning());
    EXPECT_FALSE(mesh.getHorizontalControlCurve(0)->isOwning());
    ASSERT_EQ(fromView.getNumberOfPoints(), mesh.getHorizontalControlCurve(0)->getNumberOfPoints());
    EXPECT_NE(fromView.getControlPoint(0), mesh.getHorizontalControlCurve(0)->getControlPoint(0));
    EXPECT_EQ(fromView.getControlPoint(0)->getUID(), mesh.getHorizontalControlCurve(0)->getControlPoint(0)->getUID());
}

TEST(OwningCubicControlCurve, ReaderRefusesWhatItCannotRead) {
    // A point is five tokens, so "1 2 3 4 a" under a count of 2 is one point short. The token
    // "2,5" is refused whole, so a decimal comma is not split into two numbers.
    const std::vector<TransformsTest::ReaderErrorCase> cases = {
        {"other element", L"<mesh count=\"0\"/>", L"Failed to parse xml into CubicControlCurve"},
        {"no count", L"<CubicControlCurve/>", L"CubicControlCurve::count not specified"},
        {"count not whole", L"<CubicControlCurve count=\"1.5\"/>", L"CubicControlCurve::count is not a whole number"},
        {"count too large", L"<CubicControlCurve count=\"4097\"/>", L"CubicControlCurve::count out of range"},
        {"count negative", L"<CubicControlCurve count=\"-1\"/>", L"CubicControlCurve::count out of range"},
        {"short", L"<CubicControlCurve count=\"2\">1 2 3 4 a</CubicControlCurve>",
         L"CubicControlCurve: expected 2 points, found 1"},
        {"bad number", L"<CubicControlCurve count=\"1\">1 2,5 3 4 a</CubicControlCurve>",
         L"CubicControlCurve: invalid number '2,5'"},
        {"same identifier", L"<CubicControlCurve count=\"2\">1 2 3 4 a 5 6 7 8 a</CubicControlCurve>",
         L"CubicControlCurve: duplicate identifier 'a'"},
    };
    TransformsTest::expectReaderErrors(cases, [](const std::wstring& text) { read(text); });
}

}  // namespace
