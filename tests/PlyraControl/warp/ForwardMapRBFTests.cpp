/*
 * Drives a warp defined by control points through mapping, copying, resampling, comparison,
 * approximation and reading from XML. Many tests start from bentWarp(); the resampling tests also
 * keep a clone as the reference for the shape. Fitting to a point count or to a tolerance follows
 * one scheme: begin with four corners fitted to the source, then add points until the count or the
 * tolerance is reached. expectCornersFittedTo() checks that first stage, and rmsBetween() measures
 * how far two warps lie apart.
 */
#include "PlyraControl/warp/CachedVectorField.h"
#include "PlyraControl/warp/ForwardMapMesh.h"
#include "PlyraControl/warp/ForwardMapRBF.h"
#include "Transforms/Mesh.h"
#include "Transforms/Testing/Fields.h"
#include "Transforms/Testing/Fixtures.h"
#include "devflags/DeveloperSettings.h"
#include "Common/Utf.h"
#include "LogCapture.h"
#include "OneIntegerProvider.h"
#include "WarpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

using Halvane::Transforms::ControlPoint;
using Halvane::Transforms::IRadialBasisFunction;
using Halvane::Transforms::RadialBasisFunction;
using Halvane::Transforms::Testing::FunctionField;

using PlyraControlTest::OneIntegerProvider;

namespace {

// A control-point warp whose grid points were pushed about, reproducibly.
std::unique_ptr<ForwardMapRBF> bentWarp(int rows = 4, int columns = 5, double amplitude = 0.03) {
    auto warp = std::make_unique<ForwardMapRBF>(Point2I(1920, 1200), rows, columns);
    warp->assign(std::make_shared<RadialBasisFunction>(
        Halvane::Transforms::Testing::randomDisplacedRbf(17, 1920, 1200, rows, columns, amplitude)));
    return warp;
}

// The four corners of `function`, each where `warp` maps its original position.
void expectCornersFittedTo(const IRadialBasisFunction& function, const ForwardMap& warp) {
    // A failed ASSERT leaves this helper but not the calling test, and it keeps the loop from
    // reading points that do not exist.
    ASSERT_EQ(function.numPoints(), 4);
    for (int i = 0; i < 4; ++i) {
        const ControlPoint* p = function.getPointAt(i);
        const Point2D target = warp.map(p->getOriginalX(), p->getOriginalY());
        // The points hold floats, so the double target is narrowed the same way before the exact
        // comparison.
        EXPECT_EQ(p->getX(), static_cast<float>(target.x));
        EXPECT_EQ(p->getY(), static_cast<float>(target.y));
    }
    // The last corner must be the bottom right of the screen, which shows that the fit still spans
    // the full 1920 by 1200 area.
    EXPECT_EQ(function.getPointAt(3)->getOriginalX(), 1920.0f);
    EXPECT_EQ(function.getPointAt(3)->getOriginalY(), 1200.0f);
}

double rmsBetween(const ForwardMap& a, const ForwardMap& b) {
    FieldDifference difference;
    // EXPECT is used because a fatal ASSERT needs a function that returns void.
    EXPECT_TRUE(ForwardMapRBF::compareFields(a.getForwardMap(), b.getForwardMap(), difference));
    return difference.rmsError;
}

}  // namespace

TEST(ForwardMapRBF, NewWarpIsAnUnmovedGrid) {
    const ForwardMapRBF warp({1920, 1200}, 3, 5);
    EXPECT_EQ(warp.getResolution(), Point2I(5, 3));
    EXPECT_EQ(warp.getScreenDimensions(), Point2I(1920, 1200));
    // 3 rows of 5 columns give 15 points; the constructor takes rows first, while the resolution
    // reports columns first.
    EXPECT_EQ(warp.getRadialBasisFunction()->numPoints(), 15);
    EXPECT_EQ(warp.numMovedPoints(), 0);
    WarpTest::ParsedXml(warp.toXml());  // a well-formed element
    const Point2D mapped = warp.map(123.0f, 456.0f);
    EXPECT_NEAR(mapped.x, 123.0, 1e-3);
    EXPECT_NEAR(mapped.y, 456.0, 1e-3);
}

TEST(ForwardMapRBF, FieldsAnswerThroughTheFunction) {
    const auto warp = bentWarp();
    const Point2D forward = warp->getRadialBasisFunction()->mapForward({700.0, 300.0});
    EXPECT_EQ(warp->getForwardMap().map(700.0f, 300.0f), Point2F(forward));
    EXPECT_EQ(warp->map(700.0f, 300.0f), forward);
    // The reverse field is asked at the forward result and must lead back to (700, 300) within a
    // hundredth.
    const Point2F back = warp->getReverseMap().map(float(forward.x), float(forward.y));
    EXPECT_NEAR(back.x, 700.0f, 1e-2);
    EXPECT_NEAR(back.y, 300.0f, 1e-2);
    Point2F out(-1.0f, -1.0f);
    EXPECT_TRUE(warp->getForwardMap().tryMap(700.0f, 300.0f, out));
    EXPECT_EQ(out, Point2F(forward));

    const auto points = warp->getForwardMap().getControlPoints();
    ASSERT_EQ(points.size(), 20u);
    EXPECT_EQ(points[7].getUID(), warp->getRadialBasisFunction()->getPointAt(7)->getUID());
    EXPECT_EQ(points[7].getX(), warp->getRadialBasisFunction()->getPointAt(7)->getX());
    EXPECT_EQ(warp->getReverseMap().getControlPoints().size(), 20u);
    EXPECT_EQ(warp->getForwardMap().getWidth(), 1920);
    EXPECT_EQ(warp->getReverseMap().getHeight(), 1200);
}

TEST(ForwardMapRBF, FieldsAnswerARowAtOnceAsTheyAnswerEachPoint) {
    const auto warp = bentWarp(6, 7);
    // The probes run from (-20, 1200) to (1923.5, 228.25), so they leave the screen on the left
    // and on the right. One NaN follows them as a point that cannot be mapped.
    std::vector<Point2F> points;
    for (int i = 0; i < 300; ++i)  // more than one batch of the forward field
        points.emplace_back(float(i * 6.5 - 20.0), float(1200.0 - i * 3.25));
    points.emplace_back(std::nanf(""), 5.0f);
    for (const Halvane::Transforms::VectorField* field : {&warp->getForwardMap(), &warp->getReverseMap()}) {
        std::vector<Point2F> many(points.size(), Point2F(-9.0f, -9.0f));
        // The filler 7 is neither 0 nor 1, so a flag that the call did not write would show.
        std::vector<std::uint8_t> mapped(points.size(), 7);
        field->tryMapMany(points.data(), many.data(), mapped.data(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(i);
            // The single answer starts from the same filler as the row answer; where a point is
            // not mapped, both must still hold it bit for bit.
            Point2F one(-9.0f, -9.0f);
            const bool expected = field->tryMap(points[i].x, points[i].y, one);
            EXPECT_EQ(mapped[i], expected ? 1 : 0);
            EXPECT_EQ(std::memcmp(&many[i], &one, sizeof one), 0);  // untouched where unmapped
        }
        EXPECT_EQ(mapped.back(), 0);
    }
    // The proxy's cache fills its nodes through the row call: each node is the field's answer.
    Vento4CodecLib::CachedVectorField cache(4);
    cache.fill(warp->getForwardMap());
    // With a spacing of 4 the last node, (480, 300), lies at (1920, 1200), the far corner of the
    // screen.
    for (const Point2I node : {Point2I(0, 0), Point2I(13, 7), Point2I(480, 300)}) {
        const float x = float(node.x * 4), y = float(node.y * 4);
        EXPECT_EQ(cache.map(x, y), warp->getForwardMap().map(x, y)) << node.x << ", " << node.y;
    }
}

TEST(ForwardMapRBF, CopiesOwnTheirFunctionAndAssignmentsShareIt) {
    const auto source = bentWarp();
    ForwardMapRBF copy(*source);
    const auto clone = source->clone();
    ForwardMapRBF assigned({640, 480}, 2, 2);
    assigned = *source;
    EXPECT_NE(copy.getRadialBasisFunction(), source->getRadialBasisFunction());
    EXPECT_EQ(assigned.getRadialBasisFunction(), source->getRadialBasisFunction());
    // The function is shared but the fields are not: the assigned warp has fields of its own that
    // ask the shared function.
    EXPECT_NE(&assigned.getForwardMap(), &source->getForwardMap());

    const Point2D before = source->map(960.0f, 600.0f);
    // Point 7 lies in the second row and third column of the 4 by 5 grid, close enough to the
    // middle to change the answer at (960, 600).
    source->getRadialBasisFunction()->getPointAt(7)->setX(1500.0f);
    const Point2D after = source->map(960.0f, 600.0f);
    EXPECT_NE(after, before);
    EXPECT_EQ(copy.map(960.0f, 600.0f), before);
    EXPECT_EQ(clone->map(960.0f, 600.0f), before);
    EXPECT_EQ(assigned.map(960.0f, 600.0f), after);
    EXPECT_EQ(assigned.getForwardMap().map(960.0f, 600.0f), Point2F(after));
}

TEST(ForwardMapRBF, AssignMakesBothFieldsAnswerThroughTheNewFunction) {
    ForwardMapRBF warp({1920, 1200}, 2, 2);
    const auto previous = warp.getRadialBasisFunction();
    auto shifted = std::make_shared<RadialBasisFunction>(1920, 1200, 2, 2, true);
    // Moving the four points by the same 50 units shifts the whole field: 100 becomes 150 forward,
    // and 150 becomes 100 in reverse.
    for (ControlPoint* p : shifted->getPoints())
        p->setX(p->getX() + 50.0f);
    warp.assign(shifted);
    EXPECT_EQ(warp.getRadialBasisFunction(), shifted);
    EXPECT_NEAR(warp.getForwardMap().map(100.0f, 100.0f).x, 150.0f, 1e-3);
    EXPECT_NEAR(warp.getReverseMap().map(150.0f, 100.0f).x, 100.0f, 1e-3);
    // A share handed out earlier keeps the old function alive and unchanged.
    EXPECT_NEAR(previous->mapForward({100.0, 100.0}).x, 100.0, 1e-3);
    // A null pointer is refused with an exception, and the shifted function stays in place.
    EXPECT_EQ(WarpTest::plyraErrorOf([&] { warp.assign(nullptr); }).first, PlyraException::InvalidArgument);
    EXPECT_EQ(warp.getRadialBasisFunction(), shifted);
}

TEST(ForwardMapRBF, ResampleOntoAGridKeepsTheShape) {
    const auto warp = bentWarp();
    const auto reference = warp->clone();
    // The counts are 6 rows and 7 columns, reported as (7, 6), which makes 42 points.
    warp->resample(nullptr, 6, 7);
    EXPECT_EQ(warp->getResolution(), Point2I(7, 6));
    EXPECT_EQ(warp->getRadialBasisFunction()->numPoints(), 42);
    for (const ControlPoint* p : warp->getRadialBasisFunction()->getPoints()) {
        const Point2D target = reference->map(p->getOriginalX(), p->getOriginalY());
        EXPECT_EQ(p->getX(), static_cast<float>(target.x));
        EXPECT_EQ(p->getY(), static_cast<float>(target.y));
    }

    // A given function is fitted and taken.
    auto given = std::make_shared<RadialBasisFunction>(1920, 1200, 3, 3, true);
    // Taken before the second resample, because the centre point of the given 3 by 3 function must
    // end where the warp maps (960, 600) at this moment.
    const Point2D expected = warp->map(960.0f, 600.0f);
    warp->resample(given, 3, 3);
    EXPECT_EQ(warp->getRadialBasisFunction(), given);
    EXPECT_EQ(given->getPointAt(4)->getX(), static_cast<float>(expected.x));
    EXPECT_EQ(given->getPointAt(4)->getY(), static_cast<float>(expected.y));
}

TEST(ForwardMapRBF, ResampleToFourOrFewerPointsGivesTheFittedCorners) {
    // Four corners are the floor: a smaller, zero or negative count gives the same result as 4.
    for (int count : {4, 3, 0, -2}) {
        SCOPED_TRACE(count);
        const auto warp = bentWarp();
        const auto reference = warp->clone();
        warp->resample(count);
        expectCornersFittedTo(*warp->getRadialBasisFunction(), *reference);
        EXPECT_EQ(warp->getResolution(), Point2I(2, 2));
    }
}

TEST(ForwardMapRBF, ResampleToMorePointsAddsThemWhereTheErrorIsLargest) {
    const auto warp = bentWarp();
    const auto reference = warp->clone();
    // This copy repeats the state from which the fit to 12 points starts, so its worst sample can
    // be worked out below.
    ForwardMapRBF corners(*warp);
    corners.resample(4);
    warp->resample(12);
    EXPECT_EQ(warp->getRadialBasisFunction()->numPoints(), 12);
    EXPECT_LT(rmsBetween(*warp, *reference), 0.5 * rmsBetween(corners, *reference));
    // The fifth point sits where the corners were worst.
    FieldDifference difference;
    ASSERT_TRUE(ForwardMapRBF::compareFields(corners.getForwardMap(), reference->getForwardMap(), difference));
    // Index 4 is the first point after the four corners. Its original position is the worst
    // sample, and its current x is the reference's answer there.
    const ControlPoint* fifth = warp->getRadialBasisFunction()->getPointAt(4);
    EXPECT_EQ(fifth->getOriginalX(), difference.worstSample.x);
    EXPECT_EQ(fifth->getOriginalY(), difference.worstSample.y);
    EXPECT_EQ(fifth->getX(), reference->getForwardMap().map(difference.worstSample.x, difference.worstSample.y).x);
}

TEST(ForwardMapRBF, CompareFieldsSamplesAGridOf251Points) {
    // Builds a field with the same answer everywhere, so the distance between two of them is known
    // in advance.
    const auto constant = [](float x, float y) {
        return FunctionField(1920, 1200, [x, y](float, float) { return Point2F(x, y); });
    };
    struct Case {
        const char* name;
        FunctionField a, b;
        float maxError;
        Point2F worst;
        double rms;  // negative: not checked
    };
    // The squares of 251² samples are divided by 250².
    const double sampleRatio = 251.0 / 250.0;
    // In the last case the error grows with x times y and reaches 23.04 at (1920, 1200), which
    // shows that the samples include the far edges.
    const Case cases[] = {
        // Equal distances everywhere: the first sample wins.
        {"everything 5 away", constant(0.0f, 0.0f), constant(3.0f, 4.0f), 5.0f, {0.0f, 0.0f}, 5.0 * sampleRatio},
        {"same field",
         FunctionField::identity(1920, 1200),
         FunctionField::identity(1920, 1200),
         0.0f,
         {0.0f, 0.0f},
         0.0},
        {"growing to the far corner",
         constant(0.0f, 0.0f),
         FunctionField(1920, 1200, [](float x, float y) { return Point2F(x * y / 100000.0f, 0.0f); }),
         1920.0f * 1200.0f / 100000.0f,
         {1920.0f, 1200.0f},
         -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldDifference difference;
        ASSERT_TRUE(ForwardMapRBF::compareFields(c.a, c.b, difference));
        EXPECT_NEAR(difference.maxError, c.maxError, 1e-3);
        EXPECT_EQ(difference.worstSample, c.worst);
        if (c.rms >= 0.0) {
            EXPECT_NEAR(difference.rmsError, c.rms, 1e-5);
        }
    }

    FieldDifference untouched;
    // This mark must survive the refusal: fields of different height, 1200 against 1080, give
    // false and leave the result as it was, with maxError still at its initial -1.
    untouched.rmsError = 42.0;
    EXPECT_FALSE(ForwardMapRBF::compareFields(FunctionField::identity(1920, 1200), FunctionField::identity(1920, 1080),
                                              untouched));
    EXPECT_EQ(untouched.rmsError, 42.0);
    EXPECT_EQ(untouched.maxError, -1.0f);
}

TEST(ForwardMapRBF, CleanApproximationStopsAtTheTolerance) {
    const auto source = bentWarp();
    ForwardMapRBF corners(*source);
    corners.resample(4);
    const double cornerError = rmsBetween(corners, *source);
    // If the corners alone already matched the source well, a quarter of their error would be a
    // poor test of adding points.
    ASSERT_GT(cornerError, 1.0);

    // The limit is inclusive: a tolerance equal to the corner error already ends the search with
    // four points.
    for (double tolerance : {cornerError, cornerError * 2.0}) {
        const auto approximation = ForwardMapRBF::CreateCleanApproximation(*source, tolerance);
        expectCornersFittedTo(*approximation->getRadialBasisFunction(), *source);
        EXPECT_EQ(approximation->getScreenDimensions(), Point2I(1920, 1200));
    }

    const double tolerance = cornerError / 4.0;
    const auto approximation = ForwardMapRBF::CreateCleanApproximation(*source, tolerance);
    EXPECT_GT(approximation->getRadialBasisFunction()->numPoints(), 4);
    EXPECT_LE(rmsBetween(*approximation, *source), tolerance);
}

TEST(ForwardMapRBF, CleanApproximationOfAMeshWarp) {
    ForwardMapMesh mesh(3, 3, {1920, 1200});
    // Moving the centre node by (80, 40) leaves the outer corners in place, so four fitted corners
    // cannot follow the bend and more points are needed.
    mesh.getMesh()->getPoint(1, 1)->movePoint(80.0f, 40.0f);
    const auto approximation = ForwardMapRBF::CreateCleanApproximation(mesh, 1.0);
    EXPECT_GT(approximation->getRadialBasisFunction()->numPoints(), 4);
    EXPECT_LE(rmsBetween(*approximation, mesh), 1.0);
}

TEST(ForwardMapRBF, CleanApproximationEndsWhenTheToleranceCannotBeMet) {
    // A cap from the developer settings.
    {
        // The setting limits the added points and not the total: 4 corners and 3 added points give
        // 7.
        const OneIntegerProvider provider("maxCleanApproximationPoints", 3);
        PlyraTest::LogCapture log("Plyra.PlyraControl.ForwardMapRBF");
        // The source is a temporary that is destroyed at the end of this statement, so the result
        // has to stand without it.
        const auto approximation = ForwardMapRBF::CreateCleanApproximation(*bentWarp(5, 6, 0.05), 0.0);
        EXPECT_EQ(approximation->getRadialBasisFunction()->numPoints(), 7);
        EXPECT_TRUE(log.contains("Clean approximation stopped at 3 added points"));
    }
    // An impossible tolerance on a source the corners already match: the error stops falling.
    {
        const ForwardMapRBF corners({1920, 1200}, 2, 2);
        PlyraTest::LogCapture log("Plyra.PlyraControl.ForwardMapRBF");
        // An rms error cannot be negative, so -1 is never met. The source is just four unmoved
        // corners, so added points bring no gain, and the search ends after 8 of them.
        const auto approximation = ForwardMapRBF::CreateCleanApproximation(corners, -1.0);
        EXPECT_EQ(approximation->getRadialBasisFunction()->numPoints(), 4 + 8);
        EXPECT_TRUE(log.contains("Clean approximation stopped at 8 added points"));
        EXPECT_TRUE(log.contains("no longer falls"));
    }
}

TEST(ForwardMapRBF, SetRadialBasisFunctionFindsTheElementOrChangesNothing) {
    RadialBasisFunction moved(1920, 1200, 2, 3, true);
    // Point 1 is the middle of the top row, originally at (960, 0); its y of 77 is the mark looked
    // for after reading.
    moved.getPointAt(1)->setY(77.0f);
    std::wostringstream functionText;
    moved.toXml(functionText, 0, false);
    ForwardMapRBF wrapper({1920, 1200}, 2, 2);
    wrapper.assign(std::make_shared<RadialBasisFunction>(moved));
    const std::wstring nestedText = wrapper.toXml();

    // The same function is offered bare and wrapped in the element a warp writes. Both replace the
    // 4 by 4 grid by 2 rows of 3 columns.
    for (const std::wstring& text : {functionText.str(), nestedText}) {
        ForwardMapRBF warp({1920, 1200}, 4, 4);
        ASSERT_TRUE(warp.setRadialBasisFunction(text));
        EXPECT_EQ(warp.getResolution(), Point2I(3, 2));
        EXPECT_EQ(warp.getRadialBasisFunction()->getPointAt(1)->getY(), 77.0f);
        EXPECT_NEAR(warp.getForwardMap().map(960.0f, 0.0f).y, 77.0f, 1e-3);
    }

    // The last text does hold a complete function, but inside the second child of its parent, so
    // it is not found.
    const std::wstring refused[] = {L"", L"not xml at all", L"<Warp><mesh/></Warp>",
                                    // Only the first child of each level is looked into.
                                    L"<Set><Other/><RBFWarp>" + functionText.str() + L"</RBFWarp></Set>"};
    for (const std::wstring& text : refused) {
        SCOPED_TRACE(Common::wideToUtf8(text.substr(0, 20)));
        ForwardMapRBF warp({1920, 1200}, 4, 4);
        // Pointers are compared afterwards, so a refused text may not even swap in an equal
        // function or replace the field.
        const auto before = warp.getRadialBasisFunction();
        const auto* forwardBefore = &warp.getForwardMap();
        EXPECT_FALSE(warp.setRadialBasisFunction(text));
        EXPECT_EQ(warp.getRadialBasisFunction(), before);
        EXPECT_EQ(&warp.getForwardMap(), forwardBefore);
    }
}

TEST(ForwardMapRBF, SetRadialBasisFunctionScalesOntoThePresentSize) {
    RadialBasisFunction half(960, 600, 2, 2, true);
    // The present screen is twice as wide as this function's, so 900 has to arrive as 1800.
    half.getPointAt(3)->setX(900.0f);
    std::wostringstream text;
    half.toXml(text, 0, false);
    ForwardMapRBF warp({1920, 1200}, 2, 2);
    ASSERT_TRUE(warp.setRadialBasisFunction(text.str()));
    EXPECT_EQ(warp.getScreenDimensions(), Point2I(1920, 1200));
    EXPECT_EQ(warp.getRadialBasisFunction()->getPointAt(3)->getX(), 1800.0f);
}

TEST(ForwardMapRBF, ContinuityChangesNothing) {
    const auto warp = bentWarp();
    // The list holds pointers, so its equality shows that the point objects are the same; the
    // mapped centre is the check that the shape did not change.
    const auto before = warp->getRadialBasisFunction()->getPoints();
    const Point2D mapped = warp->map(960.0f, 600.0f);
    warp->enforceWarpContinuity();
    EXPECT_EQ(warp->getRadialBasisFunction()->getPoints(), before);
    EXPECT_EQ(warp->map(960.0f, 600.0f), mapped);
}
