/*
 * Runs the Dispatcher loop with posted, delayed and handle-bound tasks, and checks their order,
 * how often they run and what ends the loop. Some tests call run() on their own thread and let a
 * task stop it, so plain variables are enough. Others run the loop on a second thread and read the
 * results through a Journal, which locks and waits. ManualTimers stands in for the system timers
 * where a test has to decide when a delay ends.
 */
#include "DeviceManager/Previsor/discovery/Dispatcher.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// An eventfd that the test owns and signals.
struct Event {
    // Nonblocking, so that reset() on an event without a signal returns at once and doesn't hang
    // the loop.
    Event() : fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Event() { ::close(fd); }
    void signal() const {
        // An eventfd takes 8-byte writes and adds them to a counter; it stays readable until that
        // counter is read.
        const uint64_t one = 1;
        EXPECT_EQ(::write(fd, &one, sizeof one), 8);
    }
    // One read takes the whole counter back to zero, so several signals before it count as one.
    void reset() const {
        uint64_t value;
        (void)!::read(fd, &value, sizeof value);
    }
    int fd;
};

// Timers the test fires by hand: each delay asked for gets an eventfd of its own, handed to
// the dispatcher (which closes it).
struct ManualTimers {
    // The returned function captures this object, so the timers must be declared before the
    // dispatcher that uses them.
    Dispatcher::TimerFactory factory() {
        return [this](std::chrono::milliseconds delay) {
            std::lock_guard<std::mutex> lock(mutex);
            const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
            // Keyed by the delay, so a second request for the same delay would replace the first
            // descriptor here.
            fds[delay.count()] = fd;
            asked.push_back(delay.count());
            return fd;
        };
    }
    // at() throws for a delay that was never asked for.
    void fire(long long delayMs) {
        std::lock_guard<std::mutex> lock(mutex);
        const uint64_t one = 1;
        EXPECT_EQ(::write(fds.at(delayMs), &one, sizeof one), 8);
    }
    std::mutex mutex;
    std::map<long long, int> fds;
    std::vector<long long> asked;
};

// What ran, in order, readable from the test thread while the loop runs.
struct Journal {
    void note(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(what);
        changed.notify_all();
    }
    // Gives up after 5 seconds and returns false, so a task that never runs fails the test and
    // doesn't hang it.
    bool waitForSize(std::size_t size) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return entries.size() >= size; });
    }
    std::vector<std::string> snapshot() {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> entries;
};

}  // namespace

TEST(Dispatcher, APostFromATaskRunsAtTheNextTurnAndStopEndsTheLoopAfterItsTask) {
    Dispatcher dispatcher;
    std::vector<std::string> order;
    auto first = dispatcher.post([&] {
        order.push_back("first");
        dispatcher.post([&] {
            order.push_back("posted from first");
            dispatcher.stop();
            // Posted after stop(), so it must never run: the loop ends once the current task
            // returns, and the later run() doesn't pick it up either.
            dispatcher.post([&] { order.push_back("after stop"); });
        });
    });
    auto second = dispatcher.post([&] { order.push_back("second"); });
    dispatcher.run();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted from first"}));
    dispatcher.run();  // a second run returns at once
    EXPECT_EQ(order.size(), 3u);
}

TEST(Dispatcher, DelayedTasksRunOnceEachWhenTheirTimersComeDue) {
    ManualTimers timers;
    Dispatcher dispatcher(timers.factory());
    Journal journal;
    auto soon = dispatcher.postAfter(500ms, [&] { journal.note("500"); });
    auto late = dispatcher.postAfter(5000ms, [&] { journal.note("5000"); });
    EXPECT_EQ(timers.asked, (std::vector<long long>{500, 5000}));
    std::thread loop([&] { dispatcher.run(); });

    timers.fire(500);
    ASSERT_TRUE(journal.waitForSize(1));
    timers.fire(500);  // a timer that comes due again finds its task finished
    timers.fire(5000);
    ASSERT_TRUE(journal.waitForSize(2));
    // A separate journal marks that the loop is still running tasks, without adding to the list
    // compared at the end.
    Journal done;
    auto last = dispatcher.post([&] { done.note("done"); });
    ASSERT_TRUE(done.waitForSize(1));
    dispatcher.stop();
    loop.join();
    EXPECT_EQ(journal.snapshot(), (std::vector<std::string>{"500", "5000"}));
}

TEST(Dispatcher, TheSystemTimersComeDueInTheOrderOfTheirDelays) {
    Dispatcher dispatcher;
    std::vector<int> order;
    // The longer delay is posted first, so running in posting order would give 40, 0 and fail.
    auto later = dispatcher.postAfter(40ms, [&] {
        order.push_back(40);
        dispatcher.stop();
    });
    auto sooner = dispatcher.postAfter(0ms, [&] { order.push_back(0); });
    dispatcher.run();
    EXPECT_EQ(order, (std::vector<int>{0, 40}));
}

TEST(Dispatcher, ARepeatingHandleTaskRunsAtEverySignalUntilCancelled) {
    Dispatcher dispatcher;
    Event event;
    Journal journal;
    auto repeating = dispatcher.postOnHandle(true, event.fd, [&] {
        // Without this the event would stay readable, and the task would run again at the next
        // turn with no new signal.
        event.reset();
        journal.note("signal");
    });
    std::thread loop([&] { dispatcher.run(); });
    for (std::size_t i = 1; i <= 3; ++i) {
        event.signal();
        ASSERT_TRUE(journal.waitForSize(i));
    }
    repeating.cancel();
    event.signal();
    Journal done;
    // Once this task has run, the loop has been active since the last signal, and the count must
    // still be 3.
    auto last = dispatcher.post([&] { done.note("done"); });
    ASSERT_TRUE(done.waitForSize(1));
    dispatcher.stop();
    loop.join();
    EXPECT_EQ(journal.snapshot().size(), 3u);
}

TEST(Dispatcher, AHandleLeftSignalledRunsItsTaskAtEveryTurn) {
    Dispatcher dispatcher;
    Event event;
    event.signal();
    int runs = 0;
    auto task = dispatcher.postOnHandle(true, event.fd, [&] {
        if (++runs == 5)
            dispatcher.stop();
    });
    // This event is signalled too, but the task posted before it is ready at every turn and is
    // chosen each time.
    int once = 0;
    Event other;
    other.signal();
    auto single = dispatcher.postOnHandle(false, other.fd, [&] { ++once; });
    dispatcher.run();
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(once, 0);  // the first signalled handle wins each turn
}

TEST(Dispatcher, ASixtyFourthHandleTaskEndsTheLoopAtTheNextRebuild) {
    Dispatcher dispatcher;
    Event event;
    std::vector<Dispatcher::TaskHandle> tasks;
    // The event is never signalled, so all 63 tasks stay waiting and fill the loop to its limit.
    for (int i = 0; i < 63; ++i)
        tasks.push_back(dispatcher.postOnHandle(false, event.fd, [] {}));
    bool ran = false;
    auto check = dispatcher.post([&] {
        ran = true;
        // Adding the 64th from inside a running task shows that the limit is also checked while
        // the loop is going; the exception leaves through run().
        tasks.push_back(dispatcher.postOnHandle(false, event.fd, [] {}));
    });
    EXPECT_THROW(dispatcher.run(), Dispatcher::TooManyTasks);
    EXPECT_TRUE(ran);  // 63 handle tasks were fine
}

TEST(Dispatcher, TheQuitMessageAndExceptionsEndTheLoop) {
    {
        Dispatcher dispatcher;
        std::thread loop([&] { dispatcher.run(); });
        // This may arrive before or after run() has started on the other thread, and the loop has
        // to end either way.
        dispatcher.postQuit();
        loop.join();
    }
    Dispatcher dispatcher;
    auto failing = dispatcher.post([] { throw std::runtime_error("task failed"); });
    EXPECT_THROW(dispatcher.run(), std::runtime_error);
    Dispatcher refused([](std::chrono::milliseconds) -> int { throw std::runtime_error("no timer"); });
    // The factory's own message is replaced by a fixed one, so the text has to be checked and not
    // just the type.
    try {
        refused.postAfter(10ms, [] {});
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CreateWaitableTimer failed");
    }
}
