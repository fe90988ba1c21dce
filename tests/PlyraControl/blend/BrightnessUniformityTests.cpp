/*
 * Exercises an editable map of brightness control points: its points and polylines, its XML form,
 * and the images computed from it. Points are addressed by a small integer index and by a unique
 * identifier, while polylines refer to them by identifier, so moving a point leaves the lines
 * intact. Most tests start from the default layout of 25 points or from an emptied map, edit it
 * through the public calls and read the result back through iterators or as XML. The image tests
 * then sample values, which are a point's intensity times the global intensity. Ordinary mode
 * interpolates through the points, and boundary mode spreads values between constraint lines and
 * rings.
 */
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/BrightnessUniformityImage.h"
#include "PlyraControl/raster/BlendConstraintMap.h"
#include "Transforms/ControlPoint.h"
#include "Devices/Images.h"
#include "TestXml.h"

#include "Common/HalvaneException.h"

#include <gtest/gtest.h>
#include <cmath>
#include <set>

using BlendTest::ParsedXml;
using BlendTest::written;

namespace {

using P = Point<float, 2>;

// Comparing two of these texts compares points, polylines and settings at once, though not
// identifiers, which are not written. The version appears in the text only together with the size.
std::wstring xmlOf(const BrightnessUniformity& map, const std::wstring& version = L"0", bool withSize = false) {
    return written([&](std::wostream& out) { map.toXml(out, 0, version, withSize); });
}

std::vector<P> positions(const BrightnessUniformity& map) {
    std::vector<P> out;
    for (auto it = map.pointBegin(); it != map.pointEnd(); ++it)
        out.push_back(it->second.position);
    return out;
}

// Reports the keys rather than the positions, so gaps left by deletions and later renumbering
// become visible.
std::vector<int> indexes(const BrightnessUniformity& map) {
    std::vector<int> out;
    for (auto it = map.pointBegin(); it != map.pointEnd(); ++it)
        out.push_back(it->first);
    return out;
}

// The point indexes of a polyline, in its order.
std::vector<int> polylinePoints(const BrightnessUniformity& map, int polyline) {
    std::vector<int> out;
    // An index without a polyline gives a null pointer, and the caller then sees an empty list and
    // fails its comparison instead of crashing.
    const BUPolyline* p = map.getBUPolyline(polyline);
    if (!p)
        return out;
    // A polyline yields identifiers, which are translated to indexes here. One that no longer
    // names a point would appear as -1.
    for (auto it = p->pointBegin(); it != p->pointEnd(); ++it)
        out.push_back(map.getBUPointIdx(*it));
    return out;
}

// A map without points: the element of an empty point list.
BrightnessUniformity emptyMap(int w = 100, int h = 100) {
    // The constructor fills in the default 25 points, so they have to be replaced by an element
    // with an empty list. GlobalIntensity must be given even then, because reading an element
    // without it throws.
    BrightnessUniformity map(Point<int, 2>{w, h});
    EXPECT_TRUE(map.setBrightnessUniformity(L"<BrightnessUniformity GlobalIntensity='1'></BrightnessUniformity>"));
    EXPECT_EQ(map.getNumPoints(), 0u);
    EXPECT_EQ(map.getNumPolylines(), 0u);
    return map;
}

}  // namespace

TEST(BrightnessUniformity, NewMapHasTheBorderRingAndNineInnerPoints) {
    BrightnessUniformity map(Point<int, 2>{1920, 1080});
    // Points sit at quarters of the size, here 480 and 270 apart. Indexes 0 to 15 run round the
    // border from the top left corner, along the top edge first. Indexes 16 to 24 fill the inside
    // column by column, which makes 20 the centre; later tests rely on that.
    const std::vector<P> expected = {{0, 0},      {480, 0},    {960, 0},    {1440, 0},    {1920, 0},
                                     {1920, 270}, {1920, 540}, {1920, 810}, {1920, 1080}, {1440, 1080},
                                     {960, 1080}, {480, 1080}, {0, 1080},   {0, 810},     {0, 540},
                                     {0, 270},    {480, 270},  {480, 540},  {480, 810},   {960, 270},
                                     {960, 540},  {960, 810},  {1440, 270}, {1440, 540},  {1440, 810}};
    EXPECT_EQ(positions(map), expected);
    EXPECT_EQ(indexes(map).back(), 24);
    ASSERT_EQ(map.getNumPolylines(), 10u);
    const BUPolyline* ring = map.getBUPolyline(0);
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isClosed());
    std::vector<int> border(16);
    for (int i = 0; i < 16; ++i)
        border[static_cast<std::size_t>(i)] = i;
    // The ring has 16 vertices and does not repeat the first one; the closed flag alone supplies
    // the segment from 15 back to 0.
    EXPECT_EQ(polylinePoints(map, 0), border);
    // Each inner point has a single-point polyline of its own: polyline 1 holds point 16, and
    // polyline 9 holds point 24.
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(polylinePoints(map, i), (std::vector<int>{15 + i}));
    for (auto it = map.pointBegin(); it != map.pointEnd(); ++it)
        EXPECT_EQ(it->second.intensity, 1.0f);
    EXPECT_EQ(map.getGlobalIntensity(), 1.0f);
    EXPECT_EQ(map.getBUCircleDiameter(), 5.0);
    EXPECT_FALSE(map.isBUBoundaryMode());
    // Identifiers are unique.
    std::set<std::wstring> uids;
    for (auto it = map.pointBegin(); it != map.pointEnd(); ++it)
        uids.insert(it->second.uid);
    EXPECT_EQ(uids.size(), 25u);
}

TEST(BrightnessUniformityXml, WritesTheElementLinePointsAndBoundaries) {
    BrightnessUniformity map(Point<int, 2>{1920, 1080});
    const std::wstring text = xmlOf(map, L"2.10", true);
    const std::wstring start =
        L"<BrightnessUniformity GlobalIntensity='1' BoundaryMode='false' CircleDiameter='5' width='1920' "
        L"height='1080' version='2.10'>\n\t0 0 1\n\t480 0 1\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
    // A boundary names its vertices by coordinates and not by index or identifier. Reading
    // therefore has to match positions.
    EXPECT_NE(text.find(L"\t<boundary isClosed='true'>\n\t\t0 0\n\t\t480 0\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"\t\t0 270\n\t</boundary>\n</BrightnessUniformity>\n"), std::wstring::npos);
    // Only the ring: single-point polylines are not written.
    std::size_t boundaries = 0;
    for (auto at = text.find(L"<boundary"); at != std::wstring::npos; at = text.find(L"<boundary", at + 1))
        ++boundaries;
    EXPECT_EQ(boundaries, 1u);
    const std::wstring plain = L"<BrightnessUniformity GlobalIntensity='1' BoundaryMode='false' CircleDiameter='5'>\n";
    EXPECT_EQ(xmlOf(map).substr(0, plain.size()), plain);
    // The version is free text inside a quoted attribute, so markup characters in it must be
    // escaped or the element could not be parsed again.
    EXPECT_NE(xmlOf(map, L"<&>", true).find(L"version='&lt;&amp;&gt;'"), std::wstring::npos);
}

TEST(BrightnessUniformityXml, ReadsBackItsPointsPolylinesAndSettings) {
    BrightnessUniformity map(Point<int, 2>{1920, 1080});
    map.setGlobalIntensity(0.75f);
    map.setBUBoundaryMode(true);
    map.setBUCircleDiameter(7.5);
    // Passing the identifier of point 20 moves that point and does not add another, so the map
    // still holds 25 points until the next line.
    map.addIsolatedPoint({100.5f, 200.25f}, 0.3f, map.getBUPointUID(20));
    map.deletePoint(map.getBUPointUID(3));  // leaves a gap at index 3
    map.createNewPolylineFromExistingPoints({16, 17, 18});
    const std::wstring text = xmlOf(map);

    ParsedXml xml(text);
    BrightnessUniformity back(xml.element(), Point<int, 2>{1920, 1080});
    EXPECT_EQ(back.getGlobalIntensity(), 0.75f);
    EXPECT_TRUE(back.isBUBoundaryMode());
    EXPECT_EQ(back.getBUCircleDiameter(), 7.5);
    // The coordinates 100.5 and 200.25 are exact in binary, so they can be compared for equality
    // after the trip through text.
    EXPECT_EQ(positions(back), positions(map));
    // Indexes are not stored either, so the 24 remaining points are numbered from 0 without the
    // gap.
    std::vector<int> renumbered(24);
    for (int i = 0; i < 24; ++i)
        renumbered[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(indexes(back), renumbered);
    // The second text equals the first although indexes and identifiers differ, since neither of
    // them is part of it.
    EXPECT_EQ(xmlOf(back), text);
    EXPECT_NE(back.getBUPointUID(0), map.getBUPointUID(0));  // identifiers are made anew

    // Written for 960 x 540 and read into 1920 x 1080, every coordinate doubles.
    BrightnessUniformity small(Point<int, 2>{960, 540});
    // The size attributes make the difference here: the reader scales by 1920 / 960 = 2 because
    // the element says what size it was written for.
    ParsedXml clip(xmlOf(small, L"2.10", true));
    BrightnessUniformity large(clip.element(), Point<int, 2>{1920, 1080});
    EXPECT_EQ(positions(large), positions(BrightnessUniformity(Point<int, 2>{1920, 1080})));
    EXPECT_EQ(polylinePoints(large, 0).size(), 16u);
    EXPECT_TRUE(large.getBUPolyline(0)->isClosed());
}

TEST(BrightnessUniformityXml, BoundariesMustMatchExistingPoints) {
    // The element's own text is read as triples of x, y and intensity. Its nine numbers give three
    // points, and the numbers inside child elements do not add to them.
    const std::wstring text =
        L"<BrightnessUniformity GlobalIntensity='1'>0 0 1 10 0 1 10 10 0.5"
        L"<boundary isClosed='true'>0 0 10 0 10 10</boundary>"
        L"<boundary isClosed='yes'>0 0 10.5 0</boundary>"
        L"<boundary>10 10</boundary>"
        L"<other>0 0 10 10</other></BrightnessUniformity>";
    ParsedXml xml(text);
    BrightnessUniformity map(xml.element(), Point<int, 2>{20, 20});
    ASSERT_EQ(map.getNumPoints(), 3u);
    // The ring joins the three points; the half-pixel-off and the one-vertex boundaries are
    // dropped, and the joined points lose their own polylines.
    ASSERT_EQ(map.getNumPolylines(), 1u);
    EXPECT_EQ(polylinePoints(map, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(map.getBUPolyline(0)->isClosed());
    EXPECT_EQ(map.getBUPoint(2)->intensity, 0.5f);
}

TEST(BrightnessUniformityXml, NullOrUnreadableInputGivesTheDefaultMap) {
    // The cast selects the constructor that takes a node, as a bare nullptr would not say which
    // overload is meant.
    BrightnessUniformity fromNull(static_cast<const xercesc::DOMNode*>(nullptr), Point<int, 2>{100, 50});
    EXPECT_EQ(fromNull.getNumPoints(), 25u);
    BrightnessUniformity fromBadText(std::string("<BrightnessUniformity"), Point<int, 2>{100, 50});
    EXPECT_EQ(fromBadText.getNumPoints(), 25u);
    // This constructor accepts any element name, unlike setBrightnessUniformity, which refuses a
    // foreign root in the next test. The intensity of 3 is cut to the upper limit of 1.25.
    BrightnessUniformity fromText(std::string("<Any GlobalIntensity='0.5'>1 2 3</Any>"), Point<int, 2>{100, 50});
    ASSERT_EQ(fromText.getNumPoints(), 1u);
    EXPECT_EQ(fromText.getBUPoint(0)->intensity, 1.25f);
    EXPECT_EQ(fromText.getGlobalIntensity(), 0.5f);
    try {
        // The text is well formed but lacks GlobalIntensity. That is an error and not a reason to
        // fall back on the default map.
        BrightnessUniformity missing(std::string("<BrightnessUniformity>1 2 3</BrightnessUniformity>"),
                                     Point<int, 2>{100, 50});
        ADD_FAILURE();
    } catch (const HalvaneParseException&) {
    }
}

TEST(BrightnessUniformityXml, SetBrightnessUniformityReplacesOnlyOnSuccess) {
    BrightnessUniformity map(Point<int, 2>{100, 100});
    const std::wstring before = xmlOf(map);
    // One text is cut off before its end tag, one has another element name, and one carries a
    // document type declaration. All three are refused by the return value, without an exception.
    const std::wstring refused[] = {
        L"<BrightnessUniformity GlobalIntensity='1'>",
        L"<Other GlobalIntensity='1'>0 0 1</Other>",
        L"<!DOCTYPE x><BrightnessUniformity GlobalIntensity='1'>0 0 1</BrightnessUniformity>",
    };
    for (const auto& text : refused) {
        EXPECT_FALSE(map.setBrightnessUniformity(text));
        EXPECT_EQ(xmlOf(map), before);
    }
    // An absent GlobalIntensity is reported by an exception instead of false. The map must be
    // unchanged in this case too, so the new content may replace the old only after it has been
    // read completely.
    EXPECT_THROW(map.setBrightnessUniformity(L"<BrightnessUniformity>0 0 1 5 5 1</BrightnessUniformity>"),
                 HalvaneParseException);
    EXPECT_EQ(xmlOf(map), before);

    // An empty point list keeps the element's settings and leaves no point.
    ASSERT_TRUE(map.setBrightnessUniformity(
        L"<Clip><BrightnessUniformity GlobalIntensity='0.5' BoundaryMode='TRUE' CircleDiameter='8'> 7 "
        L"</BrightnessUniformity></Clip>"));
    // The lone 7 has no y to go with it and makes no point. The element was found below another
    // root, and BoundaryMode was understood in capitals.
    EXPECT_EQ(map.getNumPoints(), 0u);
    EXPECT_EQ(map.getNumPolylines(), 0u);
    EXPECT_EQ(map.getGlobalIntensity(), 0.5f);
    EXPECT_TRUE(map.isBUBoundaryMode());
    EXPECT_EQ(map.getBUCircleDiameter(), 8.0);

    // The size of 50 read into a map of 100 doubles the coordinates, so (20, 20) becomes (40, 40).
    // The second point ends after its y and gets an intensity of 0.
    ASSERT_TRUE(map.setBrightnessUniformity(
        L"<BrightnessUniformity GlobalIntensity='nan' width='50' height='50'>10 10 0.5 20 20</BrightnessUniformity>"));
    EXPECT_EQ(map.getGlobalIntensity(), 0.0f);
    // The diameter was 8 after the previous read. An element without that attribute brings back
    // the default of 5 and does not keep the old value.
    EXPECT_EQ(map.getBUCircleDiameter(), 5.0);
    ASSERT_EQ(map.getNumPoints(), 2u);
    EXPECT_EQ(map.getBUPoint(1)->position, (P{40, 40}));
    EXPECT_EQ(map.getBUPoint(1)->intensity, 0.0f);
}

TEST(BrightnessUniformity, SettersClampAndPointsReuseFreeIndexes) {
    BrightnessUniformity map = emptyMap();
    // Point intensities are held within 0 and 1.25. NaN needs its own row because it fails every
    // ordered comparison, so a plain pair of limit checks could let it through.
    const std::pair<float, float> clamps[] = {{2.0f, 1.25f}, {-0.5f, 0.0f}, {0.7f, 0.7f}, {NAN, 0.0f}};
    for (const auto& [given, stored] : clamps) {
        const int index = map.addIsolatedPoint({1, 1}, given, L"");
        EXPECT_EQ(map.getBUPoint(index)->intensity, stored);
    }
    // Every isolated point brings a polyline of its own, so four points make four polylines.
    EXPECT_EQ(map.getNumPolylines(), 4u);
    for (int i = 4; i < 6; ++i)
        map.addIsolatedPoint({float(i), 0}, 1, L"");
    ASSERT_TRUE(map.deletePoint(map.getBUPointUID(3)));
    // The freed index 3 is used again before a new one is opened at 6. An index kept across a
    // deletion may therefore come to mean another point, while an identifier does not.
    EXPECT_EQ(map.addIsolatedPoint({9, 9}, 1, L""), 3);
    EXPECT_FALSE(map.deletePoint(L"no such point"));

    // The identifier of an existing point moves it.
    const std::wstring uid = map.getBUPointUID(2);
    EXPECT_EQ(map.addIsolatedPoint({50, 60}, 0.25f, uid), 2);
    EXPECT_EQ(map.getBUPoint(2)->position, (P{50, 60}));
    EXPECT_EQ(map.getNumPoints(), 6u);
    EXPECT_EQ(map.getBUPointIdx(uid), 2);
    // Failed lookups have their own answers: -1 for an index, an empty string for an identifier
    // and a null pointer for a point.
    EXPECT_EQ(map.getBUPointIdx(L"x"), -1);
    EXPECT_EQ(map.getBUPointUID(99), L"");
    EXPECT_EQ(map.getBUPoint(99), nullptr);

    // The global intensity stops at 1, not at the 1.25 allowed for a single point.
    for (const auto& [given, stored] : {std::pair<float, float>{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.4f, 0.4f}}) {
        map.setGlobalIntensity(given);
        EXPECT_EQ(map.getGlobalIntensity(), stored);
    }
}

TEST(BrightnessUniformity, PolylinesAreBuiltSplitAndJoined) {
    BrightnessUniformity map = emptyMap();
    for (int i = 0; i < 5; ++i)
        map.addIsolatedPoint({float(10 * i), 0}, 1, L"");
    // Neither -1 nor 42 names a point. Only point 2 is left, and one point is too few for a line.
    EXPECT_FALSE(map.createNewPolylineFromExistingPoints({-1, 2, 42}));
    // Entries of -1 are skipped without breaking the line, so points 1 and 2 become neighbours.
    // The four joined points give up their own polylines.
    ASSERT_TRUE(map.createNewPolylineFromExistingPoints({-1, 0, 1, -1, 2, 3}));
    EXPECT_EQ(polylinePoints(map, 0), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(map.getNumPolylines(), 2u);  // the line and point 4's own
    EXPECT_FALSE(map.getBUPolyline(0)->isClosed());

    // A point put on a segment joins the line; one on no segment is refused.
    EXPECT_EQ(map.addPointToSegment({1, 2}, {15, 1}, 0.5f, L""), 5);
    EXPECT_EQ(polylinePoints(map, 0), (std::vector<int>{0, 1, 5, 2, 3}));
    // Points 0 and 3 are both on the line but are not neighbours, and an open line has no segment
    // between its ends. The refusal must leave no stray point or polyline behind, which the two
    // counts below confirm.
    EXPECT_EQ(map.addPointToSegment({0, 3}, {99, 99}, 0.5f, L""), -1);
    EXPECT_EQ(map.getNumPoints(), 6u);
    EXPECT_EQ(map.getNumPolylines(), 2u);

    // Deleting an inner point joins its neighbours.
    ASSERT_TRUE(map.deletePoint(map.getBUPointUID(5)));
    EXPECT_EQ(polylinePoints(map, 0), (std::vector<int>{0, 1, 2, 3}));

    // Deleting a segment splits the line; the part after it gets its own polyline.
    ASSERT_TRUE(map.deleteSegment({map.getBUPointUID(1), map.getBUPointUID(2)}));
    EXPECT_EQ(polylinePoints(map, 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(polylinePoints(map, 1), (std::vector<int>{2, 3}));  // the smallest free index
    // Points 0 and 3 now lie on different polylines, so no segment joins them.
    EXPECT_FALSE(map.deleteSegment({map.getBUPointUID(0), map.getBUPointUID(3)}));

    // Deleting an end point of a two-point line leaves a single-point polyline, which goes when
    // its point belongs to another polyline too.
    ASSERT_TRUE(map.createNewPolylineFromExistingPoints({1, 4}));
    // Removing point 0 leaves point 1 alone on the first line. It is also on the line with point
    // 4, so the leftover polyline is dropped.
    ASSERT_TRUE(map.deletePoint(map.getBUPointUID(0)));
    for (auto it = map.polylineBegin(); it != map.polylineEnd(); ++it)
        EXPECT_GE(it->second.size(), 1u);
    int holding1 = 0;
    // containsPoint adds 0 or 1 for each polyline, so the sum is the number of polylines that hold
    // point 1.
    for (auto it = map.polylineBegin(); it != map.polylineEnd(); ++it)
        holding1 += it->second.containsPoint(map.getBUPointUID(1));
    EXPECT_EQ(holding1, 1);
}

TEST(BrightnessUniformity, RingsOpenWhenASegmentOrPointGoes) {
    BrightnessUniformity map(Point<int, 2>{40, 40});
    // A ring that loses a segment stays in one piece. It is opened there and reordered to start at
    // 3, run past 15 and 0, and end at 2, which is why the number of polylines stays at 10.
    ASSERT_TRUE(map.deleteSegment({map.getBUPointUID(2), map.getBUPointUID(3)}));
    const BUPolyline* ring = map.getBUPolyline(0);
    ASSERT_TRUE(ring);
    EXPECT_FALSE(ring->isClosed());
    EXPECT_EQ(polylinePoints(map, 0).front(), 3);
    EXPECT_EQ(polylinePoints(map, 0).back(), 2);
    EXPECT_EQ(map.getNumPolylines(), 10u);

    // Adding on the closing segment of a closed ring appends.
    BrightnessUniformity closed(Point<int, 2>{40, 40});
    // The segment from 15 back to 0 is where the list ends, so the new vertex goes after 15 and
    // the ring remains closed through it. Index 25 is the first free one after 0 to 24.
    EXPECT_EQ(closed.addPointToSegment({15, 0}, {0, 5}, 1, L""), 25);
    EXPECT_EQ(polylinePoints(closed, 0).back(), 25);
    EXPECT_TRUE(closed.getBUPolyline(0)->isClosed());
}

TEST(BrightnessUniformity, FindsTheClosestPointPolylineAndSegment) {
    BrightnessUniformity empty = emptyMap(30, 40);
    double distance = 0;
    EXPECT_EQ(empty.findClosestBUPoint({1, 1}, distance), -1);
    // With nothing to find, the distance is the square root of the map's area, sqrt(30 * 40), or
    // about 34.6. It is not the diagonal, which would be 50.
    EXPECT_DOUBLE_EQ(distance, std::sqrt(1200.0));
    EXPECT_EQ(empty.findClosestBUPolyline({1, 1}, distance), -1);
    EXPECT_EQ(empty.findClosestBUSegment(0, {1, 1}, distance), (std::pair<int, int>{-1, -1}));

    BrightnessUniformity map(Point<int, 2>{100, 100});
    EXPECT_EQ(map.findClosestBUPoint({26, 1}, distance), 1);  // (25, 0)
    EXPECT_NEAR(distance, std::sqrt(2.0), 1e-6);
    EXPECT_EQ(map.findClosestBUPoint({50, 50}, distance), 20);
    EXPECT_EQ(distance, 0.0);
    // The position is 3 below the top edge, which belongs to the ring, polyline 0. On that edge it
    // falls between point 1 at x = 25 and point 2 at x = 50.
    EXPECT_EQ(map.findClosestBUPolyline({40, 3}, distance), 0);
    EXPECT_NEAR(distance, 3, 1e-6);
    EXPECT_EQ(map.findClosestBUSegment(0, {40, 3}, distance), (std::pair<int, int>{1, 2}));
    // The nearest part is the left edge between point 15 at (0, 25) and point 0 at (0, 0). A
    // search over consecutive vertices alone would miss it.
    EXPECT_EQ(map.findClosestBUSegment(0, {-2, 10}, distance), (std::pair<int, int>{15, 0}));  // the closing one
    EXPECT_NEAR(distance, 2, 1e-6);
    // A polyline of one point has no segment, and an unknown polyline index gets the same pair of
    // -1.
    EXPECT_EQ(map.findClosestBUSegment(5, {40, 3}, distance), (std::pair<int, int>{-1, -1}));  // single point
    EXPECT_EQ(map.findClosestBUSegment(77, {40, 3}, distance), (std::pair<int, int>{-1, -1}));
}

TEST(BrightnessUniformity, MirrorsPointsNotPolylines) {
    BrightnessUniformity map(Point<int, 2>{100, 60});
    map.mirrorPoints(true, true);
    // A coordinate becomes the size minus itself, so (0, 0) goes to (100, 60), and point 16 at
    // (25, 15) goes to (75, 45). Indexes stay with their points.
    EXPECT_EQ(map.getBUPoint(0)->position, (P{100, 60}));
    EXPECT_EQ(map.getBUPoint(16)->position, (P{75, 45}));
    EXPECT_EQ(polylinePoints(map, 0).size(), 16u);
}

TEST(BrightnessUniformity, ConstraintLinesCarryTheScaledIntensities) {
    BrightnessUniformity map = emptyMap();
    map.setGlobalIntensity(0.5f);
    map.addIsolatedPoint({1, 2}, 1.25f, L"");
    map.addIsolatedPoint({3, 4}, 0.5f, L"");
    map.addIsolatedPoint({5, 6}, 1.0f, L"");
    map.addIsolatedPoint({7, 8}, 0.2f, L"");
    // Repeating the first index at the end closes the line. In the generated constraints that
    // shows as a fourth vertex equal to the first.
    ASSERT_TRUE(map.createNewPolylineFromExistingPoints({0, 1, 2, 0}));
    const ConstraintPolylineSet lines = map.generateListOfPolylines();
    ASSERT_EQ(lines.size(), 2u);
    // The set has its own order: the single point comes first although it was added after the
    // ring's points.
    const auto& single = *lines.begin();
    ASSERT_EQ(single.size(), 1u);
    // The product is formed in float and then widened. The double 0.1 would differ from it in the
    // last digits and fail the exact comparison.
    EXPECT_EQ(single[0].value, static_cast<double>(0.5f * 0.2f));  // in single precision
    const auto& ring = *std::next(lines.begin());
    ASSERT_EQ(ring.size(), 4u);
    // 1.25 * 0.5 = 0.625 and, below, 0.5 * 0.5 = 0.25. These are exact in binary, so no tolerance
    // is needed.
    EXPECT_EQ(ring[0].value, 0.625);
    EXPECT_EQ(ring[3].x, ring[0].x);
    EXPECT_EQ(ring[1].value, 0.25);
}

TEST(BrightnessUniformity, MidPointIsTheSecondPointTurnedAboutTheFirst) {
    const BUPoint a{{10, 20}, 0.8f, L"a"};
    const BUPoint b{{13, 24}, 0.4f, L"b"};
    auto mid = BrightnessUniformity::createMidPoint(&a, &b);
    ASSERT_TRUE(mid);
    // X and Y do not hold the position here: X takes the first point's intensity and Y is 100. The
    // position is in the original coordinates, where the offset (3, 4) becomes (-4, 3) after a
    // quarter turn.
    EXPECT_EQ(mid->getX(), 0.8f);
    EXPECT_EQ(mid->getY(), 100.0f);
    EXPECT_EQ(mid->getOriginalX(), 6.0f);   // 10 - (24 - 20)
    EXPECT_EQ(mid->getOriginalY(), 23.0f);  // 20 + (13 - 10)
    EXPECT_EQ(mid->getUID(), L"temppoint");
    EXPECT_EQ(BrightnessUniformity::createMidPoint(nullptr, &b), nullptr);
    EXPECT_EQ(BrightnessUniformity::createMidPoint(&a, nullptr), nullptr);
}

TEST(BrightnessUniformityImage, InterpolatesThroughThePoints) {
    BrightnessUniformity map(Point<int, 2>{1920, 1080});
    map.setGlobalIntensity(0.8f);
    // Lowers the centre point to 0.5 and leaves the others at 1, so the image has a single dip.
    map.addIsolatedPoint({960, 540}, 0.5f, map.getBUPointUID(20));
    auto image = map.getImage();
    ASSERT_TRUE(dynamic_cast<BrightnessUniformityImage*>(image.get()));
    EXPECT_EQ(image->getHSize(), 1920);
    EXPECT_NEAR(image->getLatticeValue(960, 540), 0.5f * 0.8f, 1e-3f);
    EXPECT_NEAR(image->getLatticeValue(0, 0), 0.8f, 1e-3f);
    EXPECT_NEAR(image->getLatticeValue(1440, 810), 0.8f, 1e-3f);
    // Halfway between point 17 at x = 480, worth 0.8, and the centre at x = 960, worth 0.4. The
    // test asks only for a value between the two, not for a particular curve.
    const float between = image->getLatticeValue(720, 540);
    EXPECT_GT(between, 0.5f * 0.8f);
    EXPECT_LT(between, 0.8f);

    // At another size the points are scaled with it.
    auto half = map.getImage(960, 540);
    EXPECT_EQ(half->getVSize(), 540);
    EXPECT_NEAR(half->getLatticeValue(480, 270), 0.4f, 1e-3f);
}

TEST(BrightnessUniformityImage, FewPointsRenderConstantOrThroughAnExtraPoint) {
    BrightnessUniformity map = emptyMap(200, 100);
    map.setGlobalIntensity(0.5f);
    // Without points the image is the global intensity everywhere.
    EXPECT_EQ(map.getImage()->getLatticeValue(10, 10), 0.5f);
    map.addIsolatedPoint({50, 50}, 1.2f, L"");
    // One point makes the whole image constant at 1.2 * 0.5 = 0.6, even far away from that point.
    EXPECT_FLOAT_EQ(map.getImage()->getLatticeValue(190, 5), 0.6f);
    map.addIsolatedPoint({150, 50}, 0.2f, L"");
    auto image = map.getImage();
    EXPECT_NEAR(image->getLatticeValue(50, 50), 0.6f, 1e-3f);
    EXPECT_NEAR(image->getLatticeValue(150, 50), 0.1f, 1e-3f);
    // Halfway between the two points the value is the mean of 0.6 and 0.1. Its tolerance is wider
    // than at the points themselves.
    EXPECT_NEAR(image->getLatticeValue(100, 50), 0.35f, 1e-2f);
    // Values stay within 0 .. 1.25 times the global intensity.
    for (float x = -500; x <= 700; x += 50)
        for (float y = -500; y <= 600; y += 50) {
            // Most samples lie far outside the 200 x 100 image, where a slope continued from the
            // two points would leave the range. The limit here is 1.25 * 0.5 = 0.625.
            const float v = image->getLatticeValue(x, y);
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.25f * 0.5f);
        }
}

TEST(BrightnessUniformityImage, BoundaryModeOfOneIntensityIsConstant) {
    BrightnessUniformity map(Point<int, 2>{64, 48});
    map.setBUBoundaryMode(true);
    map.setGlobalIntensity(0.5f);
    // Sets all 25 points to 0.8 in place by handing each its own position and identifier.
    for (int i = 0; i < 25; ++i)
        map.addIsolatedPoint(map.getBUPoint(i)->position, 0.8f, map.getBUPointUID(i));
    auto image = map.getImage(32, 24);
    ASSERT_TRUE(dynamic_cast<BlendedBrightnessUniformityImage*>(image.get()));
    EXPECT_EQ(image->getHSize(), 32);
    EXPECT_FLOAT_EQ(image->getLatticeValue(3, 20), 0.4f);

    BrightnessUniformity none = emptyMap();
    none.setBUBoundaryMode(true);
    // With no points, boundary mode also falls back to the global intensity, which emptyMap sets
    // to 1.
    EXPECT_EQ(none.getImage()->getLatticeValue(1, 1), 1.0f);

    // Differing intensities go through the constraint blender: the new point's ring holds 0.3.
    map.addIsolatedPoint({32, 24}, 0.3f, L"");
    auto blended = map.getImage(64, 48);
    EXPECT_FLOAT_EQ(blended->getLatticeValue(0.5f, 0.5f), 0.4f) << "the border polyline";
    // Point 20 keeps 0.8 at the same spot, since an empty identifier adds a point and does not
    // move one. The test therefore asks only that 0.3 * 0.5 = 0.15 pulls the centre below the
    // surrounding 0.4.
    EXPECT_LT(blended->getLatticeValue(32.5f, 24.5f), 0.4f);
}

TEST(BrightnessUniformityImage, BoundaryModeSpreadsTheIntensitiesBetweenTheConstraints) {
    BrightnessUniformity map(Point<int, 2>{1920, 1080});
    map.setBUBoundaryMode(true);
    const BUPoint* centre = map.getBUPoint(20);
    ASSERT_NE(centre, nullptr);
    // Confirms the default layout first, because the ring and the expected positions below are
    // computed around (960, 540).
    ASSERT_EQ(centre->position, (P{960, 540}));
    map.addIsolatedPoint(centre->position, 0.5f, map.getBUPointUID(20));

    std::unique_ptr<GrayscaleImage> image;
    ASSERT_NO_THROW(image = map.getImage());
    ASSERT_TRUE(dynamic_cast<BlendedBrightnessUniformityImage*>(image.get()));
    EXPECT_EQ(image->getHSize(), 1920);
    EXPECT_EQ(image->getVSize(), 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            // Samples every pixel at its centre. No constraint exceeds 1, so the spread values
            // must not either, and NaN fails the combined condition as well.
            const float v = image->getLatticeValue(x + 0.5f, y + 0.5f);
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << x << "," << y << ": " << v;
        }

    // The constraint entries, as the constraint map lays them out: two rings of radius
    // 1080 x 5 % / 2 = 27 (plus and minus half a pixel) around point 20, and the thickened
    // border polyline. The blend ends on the image's grid of 1920 x 1080 points over the map's
    // 1921 x 1081, so an entry lands on the grid point nearest to it there.
    const auto expectAtEntries = [&](const std::vector<ConstraintPoint>& entries, float value) {
        int checked = 0;
        for (const ConstraintPoint& e : entries) {
            // Maps 0 to 1920 onto grid indexes 0 to 1919 and rounds to the nearest. An entry at x
            // = 987, on the right of the ring, gives 986.49 and lands on 986.
            const double gx = std::floor(e.x * 1919.0 / 1920.0 + 0.5);
            const double gy = std::floor(e.y * 1079.0 / 1080.0 + 0.5);
            // Entries that fall outside the grid have no pixel to compare and are skipped.
            if (gx < 0 || gy < 0 || gx >= 1920 || gy >= 1080)
                continue;
            // Counts the entries really compared, so that the check cannot pass by skipping nearly
            // all of them.
            ++checked;
            // Adding 0.5 aims at the centre of the grid point. The comparison is exact because
            // constraint values must come through the spreading unchanged.
            ASSERT_EQ(image->getLatticeValue(float(gx) + 0.5f, float(gy) + 0.5f), value) << e.x << "," << e.y;
        }
        EXPECT_GT(checked, 100);
    };
    std::vector<ConstraintPoint> ring;
    BlendConstraintMap::addRing(ring, {960, 540, 0.5}, 27.0, true);
    expectAtEntries(ring, 0.5f);
    const ConstraintPolylineSet lines = map.generateListOfPolylines();
    std::vector<ConstraintPoint> border;
    // Lines with a single point are left out, which leaves the closed border, whose points are all
    // at intensity 1.
    for (const auto& line : lines)
        if (line.size() > 1)
            BlendConstraintMap::addPolyline(border, line, true);
    ASSERT_FALSE(border.empty());
    expectAtEntries(border, 1.0f);
    // Inside the ring the value is the ring's.
    EXPECT_NEAR(image->getLatticeValue(959.5f, 539.5f), 0.5f, 1e-3f);
    // Half-way to the next interior point the value lies between.
    const float between = image->getLatticeValue(1200.5f, 539.5f);
    EXPECT_GT(between, 0.5f);
    EXPECT_LT(between, 1.0f);
}

TEST(BrightnessUniformityProxy, HoldsASnapshot) {
    BrightnessUniformity map(Point<int, 2>{100, 100});
    map.addIsolatedPoint({50, 50}, 0.5f, map.getBUPointUID(20));
    auto proxy = map.createProxy("Proj 1");
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->getName(), L"Proj 1");
    // The text and the centre value are kept from before the map changes, to be compared with what
    // the proxy returns afterwards.
    const std::wstring xml = proxy->getXml();
    EXPECT_EQ(xml, xmlOf(map));
    const float centre = proxy->getImage()->getLatticeValue(50, 50);
    EXPECT_NEAR(centre, 0.5f, 1e-3f);
    // Both the points and the global intensity of the map change here. The proxy must still give
    // the old XML and, to the last digit, the old image value, so it cannot be reading from the
    // live map.
    map.reset();
    map.setGlobalIntensity(0.1f);
    EXPECT_EQ(proxy->getXml(), xml);
    EXPECT_EQ(proxy->getImage()->getLatticeValue(50, 50), centre);
}
