/*
 * Pins the behaviour of a polyline of distinct point identifiers, which may be open or closed into
 * a ring, and of the functions that make such identifiers. Most polyline tests run a table of
 * cases: build a polyline through make, apply one edit, then compare the points, the closed flag
 * and, where an edit can split, the remainder. The iterators are copied into vectors first, so
 * results compare as plain values. The closing tests take identifiers from a counter shared with
 * ControlPoint and check their form, their order and their uniqueness under threads.
 */
#include "PlyraControl/blend/BUPolyline.h"
#include "PlyraControl/blend/PointUIDCreator.h"
#include "Transforms/ControlPoint.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

using Ids = std::vector<std::wstring>;
using Segments = std::vector<BUPolyline::Segment>;

Ids points(const BUPolyline& polyline) {
    return Ids(polyline.pointBegin(), polyline.pointEnd());
}

Segments segments(const BUPolyline& polyline) {
    Segments out;
    for (auto it = polyline.segmentBegin(); it != polyline.segmentEnd(); ++it)
        out.push_back(*it);
    return out;
}

// A polyline of the identifiers, closed when asked.
BUPolyline make(const Ids& ids, bool closed = false) {
    // Closing is asked for by repeating the first identifier, so a closed {a, b, c} is passed as
    // {a, b, c, a}. The list must not be empty when closed is set, because front() is read.
    Ids list = ids;
    if (closed)
        list.push_back(ids.front());
    BUPolyline polyline(list);
    // Two identifiers cannot be made closed: {a, b, a} stays open, so such a request fails here
    // and not in a later comparison.
    EXPECT_EQ(polyline.isClosed(), closed);
    return polyline;
}

}  // namespace

// A repeat of either end closes a list that already has three points, so {a, b, c, a} and {a, b,
// c, c} are both closed. A repeat of an inner point, as in {a, b, c, b}, only ends the reading.
// Empty identifiers are skipped.
TEST(BUPolyline, ListConstructorStopsAtTheFirstRepeat) {
    struct Case {
        Ids list;
        Ids expected;
        bool closed;
    };
    const Case cases[] = {
        {{L"a", L"b", L"c", L"a", L"d"}, {L"a", L"b", L"c"}, true},
        {{L"a", L"b", L"a"}, {L"a", L"b"}, false},
        {{L"a", L"", L"b"}, {L"a", L"b"}, false},
        {{L"a", L"b", L"c", L"b", L"x"}, {L"a", L"b", L"c"}, false},
        {{L"a", L"b", L"c", L"c"}, {L"a", L"b", L"c"}, true},
        {{L"a", L"b", L"c", L"d", L"b"}, {L"a", L"b", L"c", L"d"}, false},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        BUPolyline polyline(c.list);
        EXPECT_EQ(points(polyline), c.expected);
        EXPECT_EQ(polyline.isClosed(), c.closed);
    }
    // An empty identifier gives a polyline without points, not one with an unnamed point.
    EXPECT_EQ(BUPolyline(std::wstring()).size(), 0u);
    EXPECT_EQ(points(BUPolyline(L"p")), (Ids{L"p"}));
}

// The endpoint must be an end of an open polyline. When the new identifier is the opposite end the
// polyline closes and its points stay as they are, but only from three points up: b to a in {a, b}
// is refused. A single point counts as the last one, so b goes after a. An empty polyline takes
// the new point whatever endpoint is named.
TEST(BUPolyline, AddEndpointExtendsAtEitherEndOrCloses) {
    struct Case {
        Ids start;
        bool closed;
        std::wstring endpoint, uid;
        bool result;
        Ids expected;
        bool closedAfter;
    };
    const Case cases[] = {
        {{L"a", L"b", L"c"}, false, L"c", L"a", true, {L"a", L"b", L"c"}, true},
        {{L"a", L"b"}, false, L"b", L"a", false, {L"a", L"b"}, false},
        {{L"a", L"b", L"c"}, false, L"a", L"z", true, {L"z", L"a", L"b", L"c"}, false},
        {{L"a", L"b", L"c"}, false, L"c", L"z", true, {L"a", L"b", L"c", L"z"}, false},
        {{L"a", L"b", L"c"}, false, L"a", L"c", true, {L"a", L"b", L"c"}, true},
        {{L"a", L"b", L"c"}, false, L"b", L"z", false, {L"a", L"b", L"c"}, false},
        {{L"a", L"b", L"c"}, false, L"c", L"", false, {L"a", L"b", L"c"}, false},
        {{L"a", L"b", L"c"}, true, L"c", L"z", false, {L"a", L"b", L"c"}, true},
        {{L"a"}, false, L"a", L"b", true, {L"a", L"b"}, false},
        {{}, false, L"anything", L"n", true, {L"n"}, false},
    };
    for (const Case& c : cases) {
        BUPolyline polyline = c.start.empty() ? BUPolyline() : make(c.start, c.closed);
        EXPECT_EQ(polyline.addEndpoint(c.endpoint, c.uid), c.result) << c.endpoint << " " << c.uid;
        EXPECT_EQ(points(polyline), c.expected);
        EXPECT_EQ(polyline.isClosed(), c.closedAfter);
    }
}

TEST(BUPolyline, CloseNeedsThreePointsAndAnEnd) {
    // The calls build on each other: c, the last point, closes the polyline, b opens it again, and
    // a, the first point, closes it once more.
    BUPolyline polyline = make({L"a", L"b", L"c"});
    EXPECT_TRUE(polyline.closeBUPolyline(L"c"));
    EXPECT_FALSE(polyline.closeBUPolyline(L"b"));  // an inner point opens it
    EXPECT_FALSE(polyline.isClosed());
    EXPECT_TRUE(polyline.closeBUPolyline(L"a"));
    BUPolyline two = make({L"a", L"b"});
    EXPECT_FALSE(two.closeBUPolyline(L"a"));
}

// The segment matches in either order. The closing segment of a ring has its gap at the end of the
// list, so inserting between c and a gives {a, b, c, x}. An identifier that is empty or already
// present is refused. With one point the segment only has to name it, and an empty polyline
// accepts any segment.
TEST(BUPolyline, InsertPointGoesBetweenTheSegmentsPoints) {
    struct Case {
        Ids start;
        bool closed;
        BUPolyline::Segment segment;
        std::wstring uid;
        bool result;
        Ids expected;
    };
    const Case cases[] = {
        {{L"a", L"b", L"c"}, true, {L"c", L"a"}, L"x", true, {L"a", L"b", L"c", L"x"}},
        {{L"a", L"b", L"c"}, true, {L"a", L"c"}, L"x", true, {L"a", L"b", L"c", L"x"}},
        {{L"a", L"b", L"c"}, false, {L"a", L"c"}, L"x", false, {L"a", L"b", L"c"}},
        {{L"a", L"b", L"c"}, false, {L"c", L"b"}, L"x", true, {L"a", L"b", L"x", L"c"}},
        {{L"a", L"b", L"c"}, false, {L"a", L"b"}, L"b", false, {L"a", L"b", L"c"}},
        {{L"a", L"b", L"c"}, false, {L"a", L"b"}, L"", false, {L"a", L"b", L"c"}},
        {{L"a"}, false, {L"q", L"a"}, L"x", true, {L"a", L"x"}},
        {{L"a"}, false, {L"q", L"r"}, L"x", false, {L"a"}},
        {{}, false, {L"q", L"r"}, L"x", true, {L"x"}},
    };
    for (const Case& c : cases) {
        BUPolyline polyline = c.start.empty() ? BUPolyline() : make(c.start, c.closed);
        EXPECT_EQ(polyline.insertPoint(c.segment, c.uid), c.result) << c.segment.first << c.segment.second;
        EXPECT_EQ(points(polyline), c.expected);
        // Insertion never changes the closed state, so the starting flag is expected back for
        // accepted and refused calls alike.
        EXPECT_EQ(polyline.isClosed(), c.closed);
    }
    BUPolyline three = make({L"a", L"b", L"c"});
    EXPECT_TRUE(three.insertPoint(L"a", L"b", L"m"));
    EXPECT_EQ(points(three), (Ids{L"a", L"m", L"b", L"c"}));
}

// Without join, removing b from an open {a, b, c, d} leaves {a} and moves {c, d} to the remainder.
// A ring opens instead and starts after the gap: removing c from {a, b, c, d} gives {d, a, b}.
// With join the neighbours are connected, yet a ring of three still opens, because two points
// cannot stay closed.
TEST(BUPolyline, RemovePointSplitsOpensOrJoins) {
    struct Case {
        Ids start;
        bool closed;
        std::wstring uid;
        bool join;
        Ids expected;
        bool closedAfter;
        Ids remainder;
    };
    const Case cases[] = {
        {{L"a", L"b", L"c", L"d"}, false, L"b", false, {L"a"}, false, {L"c", L"d"}},
        {{L"a", L"b", L"c", L"d"}, false, L"b", true, {L"a", L"c", L"d"}, false, {}},
        {{L"a", L"b", L"c"}, true, L"b", true, {L"c", L"a"}, false, {}},
        {{L"a", L"b", L"c", L"d"}, true, L"b", true, {L"a", L"c", L"d"}, true, {}},
        {{L"a", L"b", L"c", L"d"}, true, L"c", false, {L"d", L"a", L"b"}, false, {}},
        {{L"a", L"b", L"c", L"d"}, true, L"a", true, {L"b", L"c", L"d"}, true, {}},
        {{L"a", L"b", L"c"}, true, L"c", false, {L"a", L"b"}, false, {}},
        {{L"a", L"b"}, false, L"b", false, {L"a"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid);
        BUPolyline polyline = make(c.start, c.closed);
        BUPolyline remainder;
        EXPECT_TRUE(polyline.removePoint(c.uid, remainder, c.join));
        EXPECT_EQ(points(polyline), c.expected);
        EXPECT_EQ(polyline.isClosed(), c.closedAfter);
        EXPECT_EQ(points(remainder), c.remainder);
        EXPECT_FALSE(remainder.isClosed());
    }

    BUPolyline polyline = make({L"a", L"b", L"c"});
    BUPolyline busy(L"x");
    // The remainder has to be empty on entry. The call is refused even though a join would put
    // nothing into it.
    EXPECT_FALSE(polyline.removePoint(L"b", busy, true));
    BUPolyline empty;
    EXPECT_FALSE(polyline.removePoint(L"z", empty, true));
    // Both refused calls, the busy remainder and the unknown point, must leave the points
    // untouched.
    EXPECT_EQ(points(polyline), (Ids{L"a", L"b", L"c"}));
}

// Cutting a ring loses no point: it opens at the cut and the list is turned to start behind it, so
// cutting b to c gives {c, d, a, b}. Cutting the closing segment keeps the stored order. An open
// polyline splits, and the part behind the cut goes to the remainder.
TEST(BUPolyline, RemoveSegmentOpensOrSplits) {
    struct Case {
        Ids start;
        bool closed;
        BUPolyline::Segment segment;
        Ids expected;
        Ids remainder;
    };
    const Case cases[] = {
        {{L"a", L"b", L"c", L"d"}, true, {L"b", L"c"}, {L"c", L"d", L"a", L"b"}, {}},
        {{L"a", L"b", L"c", L"d"}, true, {L"a", L"d"}, {L"a", L"b", L"c", L"d"}, {}},
        {{L"a", L"b", L"c", L"d"}, false, {L"b", L"c"}, {L"a", L"b"}, {L"c", L"d"}},
        {{L"a", L"b", L"c", L"d"}, false, {L"b", L"a"}, {L"a"}, {L"b", L"c", L"d"}},
    };
    for (const Case& c : cases) {
        BUPolyline polyline = make(c.start, c.closed);
        BUPolyline remainder;
        EXPECT_TRUE(polyline.removeSegment(c.segment, remainder));
        EXPECT_EQ(points(polyline), c.expected);
        EXPECT_FALSE(polyline.isClosed());
        EXPECT_EQ(points(remainder), c.remainder);
    }
    BUPolyline open = make({L"a", L"b", L"c"});
    BUPolyline remainder;
    // The ends a and c form a segment only while the polyline is closed.
    EXPECT_FALSE(open.removeSegment({L"a", L"c"}, remainder));
    BUPolyline busy(L"x");
    EXPECT_FALSE(open.removeSegment({L"a", L"b"}, busy));
    EXPECT_EQ(points(open), (Ids{L"a", L"b", L"c"}));
}

TEST(BUPolyline, SegmentsIncludeTheClosingOne) {
    EXPECT_EQ(segments(make({L"a", L"b", L"c"}, true)), (Segments{{L"a", L"b"}, {L"b", L"c"}, {L"c", L"a"}}));
    EXPECT_EQ(segments(make({L"a", L"b"})), (Segments{{L"a", L"b"}}));
    const BUPolyline single(L"a");
    // One point has no segment, so the range is empty.
    EXPECT_TRUE(single.segmentBegin() == single.segmentEnd());
    EXPECT_TRUE(BUPolyline().segmentBegin() == BUPolyline().segmentEnd());

    BUPolyline polyline = make({L"a", L"b", L"c"}, true);
    auto it = polyline.segmentBegin();
    EXPECT_EQ(it->second, L"b");
    // The postfix step returns the old position, so before still shows a to b while it has moved
    // on to b to c.
    auto before = it++;
    EXPECT_EQ((*before).first, L"a");
    EXPECT_EQ((*it).first, L"b");
    auto end = polyline.segmentEnd();
    // The end iterator may be read and advanced: it yields a pair of empty identifiers and stays
    // at the end.
    EXPECT_EQ(*end, (BUPolyline::Segment{L"", L""}));
    ++end;
    EXPECT_TRUE(end == polyline.segmentEnd());
}

TEST(BUPolyline, ContainsSegmentInEitherOrder) {
    const BUPolyline closed = make({L"a", L"b", L"c"}, true);
    const BUPolyline open = make({L"a", L"b", L"c"});
    for (const BUPolyline::Segment& s : {BUPolyline::Segment{L"a", L"b"}, {L"b", L"a"}, {L"c", L"b"}}) {
        EXPECT_TRUE(closed.containsSegment(s));
        EXPECT_TRUE(open.containsSegment(s));
    }
    // This is the closing segment c to a in reverse, so only the ring has it.
    EXPECT_TRUE(closed.containsSegment({L"a", L"c"}));
    EXPECT_FALSE(open.containsSegment({L"a", L"c"}));
    EXPECT_FALSE(open.containsSegment({L"a", L"a"}));
    EXPECT_TRUE(open.containsPoint(L"b"));
    EXPECT_FALSE(open.containsPoint(L"B"));
}

TEST(PointUIDCreator, NumbersIdentifiersFromTheSharedCounter) {
    const auto calendarSeconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const long long before = calendarSeconds();
    const std::wstring first = PointUIDCreator::CreateUID();
    const std::wstring control = Halvane::Transforms::ControlPoint::CreateUID();
    const std::wstring second = PointUIDCreator::CreateUID();
    const long long after = calendarSeconds();
    // An identifier is the seconds, a colon and the counter value, as in 12:7, which splits into
    // 12 and 7.
    auto split = [](const std::wstring& uid) {
        const auto colon = uid.find(L':');
        EXPECT_NE(colon, std::wstring::npos) << uid;
        EXPECT_EQ(uid.find_first_not_of(L"0123456789:"), std::wstring::npos) << uid;
        return std::make_pair(std::stoll(uid.substr(0, colon)), std::stoul(uid.substr(colon + 1)));
    };
    const auto [s1, n1] = split(first);
    const auto [s2, n2] = split(control);
    const auto [s3, n3] = split(second);
    // The counter is shared, so the control point's number falls between the two others. This
    // holds only if nothing else makes an identifier in the meantime.
    EXPECT_EQ(n2, n1 + 1);
    EXPECT_EQ(n3, n1 + 2);
    // The seconds are the calendar time when each was made.
    EXPECT_LE(before, s1);
    EXPECT_LE(s1, s2);
    EXPECT_LE(s2, s3);
    EXPECT_LE(s3, after);
}

TEST(PointUIDCreator, IdentifiersStayUniqueAcrossThreads) {
    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    std::vector<std::vector<std::wstring>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread appends only to its own list and the outer vector already has its full size,
        // so the lists need no lock. The index is captured by value because the loop goes on
        // changing it.
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i)
                made[static_cast<std::size_t>(t)].push_back(PointUIDCreator::CreateUID());
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<std::wstring> unique;
    for (const auto& list : made)
        unique.insert(list.begin(), list.end());
    // The set drops duplicates, so it reaches 8 * 2000 = 16000 only when no identifier was
    // repeated.
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(kThreads * kEach));
}
