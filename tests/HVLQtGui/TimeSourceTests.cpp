/*
 * Drives timers and elapsed timers from a virtual clock that moves when a test calls advance(), so
 * no test waits for real time. The fixture installs the clock before the test body creates its
 * timers, and note() logs each callback with the clock's reading, so one comparison checks both
 * order and time. The last test works without the fixture, because it starts on the real source
 * and swaps a virtual one in and out.
 */
#include "Qt/HVLQtGui/TimeSource.h"

#include <QObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test runs on a virtual clock of its own.
class VirtualTime : public testing::Test {
protected:
    // Must stay above m_installed: members are built in this order, and m_installed takes the
    // clock as its argument.
    std::shared_ptr<VirtualTimeSource> m_clock = std::make_shared<VirtualTimeSource>();
    ScopedTimeSource m_installed{m_clock};
    std::vector<std::pair<std::string, qint64>> m_fired;  // (which, clock when it ran)

    // Reads the clock inside the callback, which shows that it stands at the timer's own due time
    // and not at the end of the advance: 1500 for a shot that fires during advance(2500).
    void note(const char* which) { m_fired.emplace_back(which, m_clock->nowMs()); }
};

using Fired = std::vector<std::pair<std::string, qint64>>;

}  // namespace

TEST_F(VirtualTime, AdvancingFiresDueTimersInTimeOrder) {
    HVLTimer repeating;
    repeating.setInterval(1000);
    QObject::connect(&repeating, &HVLTimer::timeout, [&] { note("repeating"); });
    repeating.start();
    HVLTimer::singleShot(1500, &repeating, [&] { note("single"); });

    m_clock->advance(2500);
    EXPECT_EQ(m_fired, (Fired{{"repeating", 1000}, {"single", 1500}, {"repeating", 2000}}));
    EXPECT_EQ(m_clock->nowMs(), 2500);
    EXPECT_TRUE(repeating.isActive());
    EXPECT_EQ(m_clock->activeTimerCount(), 1);  // the single shot is gone

    // The next shot is due at 3000. From 2500, a step of 499 ends at 2999 and fires nothing; one
    // more reaches it.
    m_fired.clear();
    m_clock->advance(499);
    EXPECT_TRUE(m_fired.empty());
    m_clock->advance(1);
    EXPECT_EQ(m_fired, (Fired{{"repeating", 3000}}));
}

TEST_F(VirtualTime, EqualDueTimesRunInStartOrderAndZeroDelaysAtTheNextAdvance) {
    HVLTimer::singleShot(0, nullptr, [&] { note("zero"); });
    HVLTimer::singleShot(200, nullptr, [&] { note("b"); });
    HVLTimer::singleShot(200, nullptr, [&] { note("c"); });
    EXPECT_TRUE(m_fired.empty());  // nothing runs without an advance
    m_clock->advance(0);
    EXPECT_EQ(m_fired, (Fired{{"zero", 0}}));
    // The log is not cleared, so "zero" stays in front. Both 200 shots are due at the same time,
    // and the one started first runs first.
    m_clock->advance(1000);
    EXPECT_EQ(m_fired, (Fired{{"zero", 0}, {"b", 200}, {"c", 200}}));
}

TEST_F(VirtualTime, CallbacksMayStartStopAndDestroyTimers) {
    auto doomed = std::make_unique<HVLTimer>();
    HVLTimer victim;
    victim.setSingleShot(true);
    QObject::connect(&victim, &HVLTimer::timeout, [&] { note("victim"); });
    victim.start(300);
    // Runs at 100. The victim, due at 300, is stopped in time, and the new shot falls due at 100 +
    // 50 = 150, well before the advance ends at 1000.
    QObject::connect(doomed.get(), &HVLTimer::timeout, [&] {
        note("doomed");
        doomed.reset();           // destroys the timer that is running
        victim.stop();            // stops one that is due later in this advance
        HVLTimer::singleShot(50,  // starts one that falls due within the same advance
                             nullptr, [&] { note("late"); });
    });
    doomed->start(100);
    m_clock->advance(1000);
    EXPECT_EQ(m_fired, (Fired{{"doomed", 100}, {"late", 150}}));
    EXPECT_EQ(m_clock->activeTimerCount(), 0);
}

TEST_F(VirtualTime, ARepeatingZeroTimerRunsOncePerAdvanceAndContextsCancelTheirShots) {
    HVLTimer spinning;
    int spins = 0;
    QObject::connect(&spinning, &HVLTimer::timeout, [&] { ++spins; });
    // A repeating timer with interval 0 is due again at once, so an advance that kept serving it
    // would never end. One run per advance gives 2 here, even though the second advance moves by
    // 0.
    spinning.start(0);
    m_clock->advance(10);
    m_clock->advance(0);
    EXPECT_EQ(spins, 2);

    auto context = std::make_unique<QObject>();
    HVLTimer::singleShot(5, context.get(), [&] { note("never"); });
    // The context goes at clock 10, before the shot is due at 15; the advance to 20 passes that
    // time without a call.
    context.reset();
    m_clock->advance(10);
    EXPECT_TRUE(m_fired.empty());
}

TEST_F(VirtualTime, ElapsedTimersReadTheSourceAndRestartAnswersTheTimePassed) {
    HVLElapsedTimer never;
    EXPECT_FALSE(never.isValid());
    EXPECT_EQ(never.elapsed(), -1);

    HVLElapsedTimer watch;
    watch.start();
    m_clock->advance(700);
    EXPECT_EQ(watch.elapsed(), 700);
    // The limit itself does not count as expired: after 700 ms, 700 is false and 699 is true.
    EXPECT_FALSE(watch.hasExpired(700));
    EXPECT_TRUE(watch.hasExpired(699));
    EXPECT_EQ(watch.restart(), 700);
    m_clock->advance(-5);  // the clock never goes back
    EXPECT_EQ(watch.elapsed(), 0);
}

TEST(TimeSource, TheScopedSourceIsCurrentForItsLifetimeAndTimersFollowTheSourceAtStart) {
    const std::shared_ptr<HVLTimeSource> before = HVLTimeSource::current();
    ASSERT_NE(before, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<RealTimeSource>(before), nullptr);
    HVLTimer timer;
    QSignalSpy spy(&timer, &HVLTimer::timeout);
    timer.setSingleShot(true);
    timer.start(60000);  // a real timer, never waited for
    EXPECT_TRUE(timer.isActive());
    {
        auto clock = std::make_shared<VirtualTimeSource>();
        ScopedTimeSource scoped(clock);
        EXPECT_EQ(HVLTimeSource::current(), clock);
        // A timer takes its source when it is started, so this restart moves it to the virtual
        // clock. The single count below comes from the 10 ms shot.
        timer.start(10);  // now on the virtual clock; the real one is stopped
        clock->advance(10);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_FALSE(timer.isActive());
    }
    // Leaving the block destroys the scoped object, which puts the earlier source back.
    EXPECT_EQ(HVLTimeSource::current(), before);
}
