/*
 * Exercises three small helpers on their own: a tokenizer that eats its input from the front, a
 * lock that its owner may enter repeatedly, and point arithmetic.
 */
#include "Common/CriticalSectionLock.h"
#include "Common/Point.h"
#include "Common/Tokens.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(NextWhitespaceToken, SplitsAtRunsOfBlanksTabsAndLineEnds) {
    std::wstring text = L" \t1.5  2\r\n\n-3 \t";
    std::vector<std::wstring> tokens;
    // Each call removes the token it returns, so the loop ends; an empty result means that the
    // text is used up.
    for (std::wstring t = nextWhitespaceToken(text); !t.empty(); t = nextWhitespaceToken(text))
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"1.5", L"2", L"-3"}));
    EXPECT_TRUE(text.empty());

    std::wstring one = L"x";
    EXPECT_EQ(nextWhitespaceToken(one), L"x");
    EXPECT_TRUE(one.empty());
    std::wstring rest = L"a  b";
    EXPECT_EQ(nextWhitespaceToken(rest), L"a");
    EXPECT_EQ(rest, L"b");  // the separators after the token are gone too
    std::wstring blank = L" \n ";
    EXPECT_EQ(nextWhitespaceToken(blank), L"");
    EXPECT_TRUE(blank.empty());
}

TEST(CriticalSectionLock, OwnerMayEnterAgainOthersWait) {
    CriticalSectionLock lock;
    int counter = 0;
    {
        CriticalSectionLock::Scope outer(lock);
        CriticalSectionLock::Scope inner(&lock);  // recursive entry does not deadlock
        std::atomic<bool> otherGotIn{false};
        // The attempt needs another thread, since the owner's own would succeed. It uses tryEnter
        // because a blocking entry would never return before the join.
        std::thread other([&] {
            otherGotIn = lock.tryEnter();
            if (otherGotIn)
                lock.leave();
        });
        other.join();
        EXPECT_FALSE(otherGotIn);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                std::lock_guard<CriticalSectionLock> guard(lock);
                // The counter is a plain int, so the total of 40000 depends on the lock alone.
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(Point, ArithmeticAndOrder) {
    const Point2I a(1920, 1080);
    EXPECT_EQ(a + Point2I(1, 2), Point2I(1921, 1082));
    // x decides first and y only breaks ties, so (0,5) comes before (1,0).
    EXPECT_TRUE(Point2I(0, 5) < Point2I(1, 0));
    EXPECT_TRUE(Point2I(1, 0) < Point2I(1, 1));
    const Point3D x(1, 0, 0), y(0, 1, 0);
    EXPECT_EQ(x.cross(y), Point3D(0, 0, 1));
    // The sum is (3, 4, 0), whose length is 5.
    EXPECT_DOUBLE_EQ((x * 3.0 + y * 4.0).length(), 5.0);
    EXPECT_EQ(Point2D(Point2I(3, 4)), Point2D(3.0, 4.0));
}
