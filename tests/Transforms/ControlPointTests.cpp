/*
 * Checks control points as plain values and as parts of an owner, along with their identifiers and
 * the defaults of the vector field base. Identifiers join calendar seconds to a shared counter, so
 * the tests compare successive draws instead of expecting fixed numbers. An edit to a point held
 * by a function shows up in the function's next mapping, while an edit to a copy does not. A small
 * derived field shows which base answers follow from the overridden size and map methods.
 */
#include "Transforms/ControlPoint.h"
#include "Transforms/RadialBasisFunction.h"
#include "Transforms/VectorField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <set>
#include <thread>

using namespace Halvane::Transforms;

namespace {

// The counter part of an identifier "seconds:counter".
unsigned long counterOf(const std::wstring& uid) {
    // Without a colon find returns npos, npos + 1 wraps to 0 and the whole text is parsed.
    return std::stoul(uid.substr(uid.find(L':') + 1));
}

}  // namespace

TEST(ControlPointUID, IsSecondsColonCounterFromTheSharedCounter) {
    const std::wstring first = ControlPoint::CreateUID();
    EXPECT_TRUE(std::regex_match(first, std::wregex(L"[0-9]+:[0-9]+"))) << first.size();
    const std::uint32_t taken = takePointUIDNumber();
    const std::wstring second = ControlPoint::CreateUID();
    // If first holds counter 41, taken is 42 and second holds 43. This needs the three draws to
    // follow one another with no other thread drawing in between.
    EXPECT_EQ(counterOf(first) + 1, taken);
    EXPECT_EQ(counterOf(second), taken + 1u);
    const long long seconds = std::stoll(second.substr(0, second.find(L':')));
    EXPECT_GT(seconds, 1600000000LL);  // calendar seconds, not a steady-clock count
    EXPECT_EQ(formatPointUID(1700000000, 0), L"1700000000:0");
    EXPECT_EQ(formatPointUID(-5, 4294967295u), L"-5:4294967295");
}

TEST(ControlPointUID, StaysUniqueUnderEightThreads) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 20000;
    // The outer vector gets its full size up front and each thread appends to its own element
    // only, so the threads need no lock among themselves.
    std::vector<std::vector<std::wstring>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kPerThread; ++i)
                made[static_cast<std::size_t>(t)].push_back(ControlPoint::CreateUID());
        });
    for (auto& thread : threads)
        thread.join();
    // The set drops repeats, so it reaches 8 * 20000 = 160000 entries only if no identifier was
    // made twice.
    std::set<std::wstring> all;
    for (const auto& list : made)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads) * kPerThread);
}

TEST(ControlPoint, StoresAndMovesInSinglePrecision) {
    ControlPoint p(1.0f, 2.0f, 3.0f, 4.0f, L"a");
    EXPECT_EQ(p.getPosition(), Point2F(1.0f, 2.0f));
    EXPECT_EQ(p.getOriginalPosition(), Point2F(3.0f, 4.0f));
    p.movePoint(0.1f, -0.2f);
    // The expected sums are done in float too, so exact equality can be asked for; a sum in double
    // would differ.
    EXPECT_EQ(p.getX(), 1.0f + 0.1f);
    EXPECT_EQ(p.getY(), 2.0f - 0.2f);
    p.setOriginalX(-1.0f);
    p.setOriginalY(std::numeric_limits<float>::quiet_NaN());  // stored unchecked
    EXPECT_EQ(p.getOriginalX(), -1.0f);
    EXPECT_TRUE(std::isnan(p.getOriginalY()));
    EXPECT_EQ(ControlPoint().getUID(), L"");
}

TEST(ControlPoint, MovedMeansBeyondTheToleranceInXOrY) {
    struct Case {
        float x, y;
        bool moved;
    };
    // The limit lies between 0.0009 and 0.002. A NaN coordinate does not count as moved.
    const Case cases[] = {{100.0f, 50.0f, false},
                          {100.0009f, 50.0f, false},
                          {100.002f, 50.0f, true},
                          {100.0f, 49.998f, true},
                          {std::nanf(""), 50.0f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ControlPoint(c.x, c.y, 100.0f, 50.0f, L"").isMoved(), c.moved) << c.x << " " << c.y;
}

TEST(ControlPoint, CopiesAreValuesThatDoNotReachTheOwner) {
    RadialBasisFunction function(100, 100, 2, 2);
    ControlPoint* owned = function.getPointAt(3);
    // Setting the point is enough: the test tells the function nothing more, yet its next mapping
    // uses the new position.
    owned->setX(110.0f);
    const Point2D before = function.mapForward({100.0, 100.0});
    ASSERT_NEAR(before.x, 110.0, 1e-6);

    ControlPoint copy(*owned);
    copy.setX(50.0f);
    copy.movePoint(1.0f, 1.0f);
    EXPECT_EQ(function.mapForward({100.0, 100.0}), before);
    EXPECT_EQ(copy.getUID(), owned->getUID());

    // Assigning into an owned point is an edit of its owner.
    *owned = ControlPoint(120.0f, 100.0f, 100.0f, 100.0f, owned->getUID());
    EXPECT_NEAR(function.mapForward({100.0, 100.0}).x, 120.0, 1e-6);
}

namespace {

// A field that knows only its output size and its map; everything else is the base's.
class ShiftField : public VectorField {
public:
    int getWidth() const override { return 640; }
    int getHeight() const override { return 480; }
    Point<float, 2> map(float x, float y) const override {
        // A NaN coordinate is how map says there is no answer, which tryMap turns into false.
        return x < 0 ? Point<float, 2>(std::nanf(""), y) : Point<float, 2>(x + 1, y + 2);
    }
};

}  // namespace

TEST(VectorField, BaseIsAnEmptyIdentityAndDefaultsFollowTheVirtuals) {
    const VectorField base;
    EXPECT_EQ(base.getWidth(), 0);
    EXPECT_EQ(base.getInputHeight(), 0);
    EXPECT_EQ(base.map(3.5f, -2.0f), Point2F(3.5f, -2.0f));
    EXPECT_TRUE(base.getControlPoints().empty());

    const ShiftField field;
    const VectorField& asBase = field;
    EXPECT_EQ(asBase.getInputWidth(), 640);
    EXPECT_EQ(asBase.getInputHeight(), 480);
    EXPECT_EQ(asBase.mapX(1, 1), 2.0f);
    EXPECT_EQ(asBase.mapY(1, 1), 3.0f);
    Point2F out(-7, -7);
    EXPECT_TRUE(asBase.tryMap(1, 1, out));
    EXPECT_EQ(out, Point2F(2, 3));
    // Reset to a value the map would not give here, so that a failed call can be seen to leave it
    // alone.
    out = Point2F(-7, -7);
    EXPECT_FALSE(asBase.tryMap(-1, 1, out));
    EXPECT_EQ(out, Point2F(-7, -7));
}
