/*
 * Checks when a delayed call runs, on which thread, and what its destructor does before, during
 * and after the call. The tests steer the timing with promises and with two extreme delays, zero
 * and an hour of milliseconds, so that the outcome hardly depends on the speed of the machine.
 */
#include "Common/DelayedCall.h"
#include "Common/RunCatch.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(DelayedCall, ADelayOfZeroCallsAtOnce) {
    std::promise<std::thread::id> called;
    auto result = called.get_future();
    DelayedCall call([&] { called.set_value(std::this_thread::get_id()); }, 0);
    ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
    EXPECT_NE(result.get(), std::this_thread::get_id()) << "on a thread of its own";
}

// Destroyed long before its hour has passed: the call is dropped and the destructor returns
// without waiting out the delay.
TEST(DelayedCall, DestroyedBeforeItsDelayItNeverCalls) {
    std::atomic<int> calls{0};
    {
        DelayedCall call([&] { ++calls; }, 3600 * 1000);
    }
    EXPECT_EQ(calls.load(), 0);
}

TEST(DelayedCall, TheDestructorWaitsForACallThatRuns) {
    std::promise<void> started;
    std::atomic<bool> finished{false};
    // Held by pointer so that reset() runs the destructor at a chosen moment, between the start of
    // the call and the check.
    auto call = std::make_unique<DelayedCall>(
        [&] {
            started.set_value();
            std::this_thread::sleep_for(20ms);
            finished = true;
        },
        0);
    // Without this wait the destructor could come before the call has begun and drop it, leaving
    // finished false.
    started.get_future().wait();
    call.reset();
    EXPECT_TRUE(finished.load());
}

TEST(DelayedCall, AnExceptionOfTheCallGoesToRunCatchAndEndsTheThread) {
    PlyraTest::LogCapture log("Common.RunCatch");
    {
        std::promise<void> thrown;
        DelayedCall call(
            [&] {
                thrown.set_value();
                throw std::runtime_error("the call failed");
            },
            0);
        // The promise is set before the throw, so the log may still be empty here. The end of the
        // scope waits for the thread, which is why the log is read after it.
        thrown.get_future().wait();
    }
    EXPECT_TRUE(log.contains("Caught exception: the call failed")) << testing::PrintToString(log.messages());
}

// Many calls made and dropped at once, some before and some while they run (ASan, TSan).
TEST(DelayedCall, ManyMadeAndDestroyedAtOnceCallAtMostOnceEach) {
    std::atomic<int> calls{0};
    std::vector<std::thread> owners;
    for (int t = 0; t < 4; ++t)
        owners.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                DelayedCall call([&] { ++calls; }, (i + t) % 3 == 0 ? 0 : 3600 * 1000);
                if (i % 2)
                    std::this_thread::yield();
            }
        });
    for (auto& owner : owners)
        owner.join();
    // Only an upper bound holds: a call with delay zero may also be destroyed before it starts.
    EXPECT_LE(calls.load(), 4 * 50);
}
