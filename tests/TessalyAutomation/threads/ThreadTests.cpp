/*
 * Exercises the worker thread with its job queue, and the callback objects that serve as thread
 * bodies. Jobs are posted from any thread, but run only where RunJobs is called, so a body has to
 * call it in its own loop. Stop waits for the body to end and reports a slow one in the debug
 * output. The helper types make this visible by recording the order of jobs, counting deletions,
 * or blocking until released.
 */
#include "automation/threads/UT_Thread.h"

#include "TessalyTestSupport.h"
#include "Testing/CapturingDebugOutput.h"
#include "System/Event.h"
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The consumer side: a body that runs the posted jobs whenever it is woken, until told to stop.
struct Consumer {
    // Stop the thread before a Consumer is destroyed: members go in reverse order, so wake, stop
    // and seen would vanish while the body still uses them.
    UT_Thread thread;
    Halvane::Event wake{false};
    std::atomic<bool> stop{false};
    std::vector<std::pair<int, int>> seen;  // the consumer thread's only

    bool Loop() {
        while (!stop.load()) {
            // The 20 ms limit lets the loop look at stop and at the queue even if no wake arrives.
            wake.waitFor(std::chrono::milliseconds(20));
            thread.RunJobs();
        }
        // A job may be posted after the last RunJobs in the loop and before stop is seen; this
        // final run picks it up.
        thread.RunJobs();
        return true;
    }
    void Record(int producer, int sequence) { seen.emplace_back(producer, sequence); }
    void start() {
        // This object is gone when start returns, so the running thread cannot depend on it after
        // the call to Start.
        const GN_PredicateConc0<Consumer> body(this, &Consumer::Loop);
        thread.Start(&body, "consumer");
    }
};

struct Counted {
    explicit Counted(std::atomic<int>& d) : deleted(d) {}
    ~Counted() { ++deleted; }
    std::atomic<int>& deleted;
};

struct Target {
    std::atomic<int> runs{0};
    // Takes ownership, so the argument is deleted whether the job runs or is discarded; only runs
    // tells the two apart.
    void Take(std::unique_ptr<Counted> counted) {
        ++runs;
        counted.reset();
    }
};

// A body that ignores the running flag until released.
struct Stuck {
    Halvane::Event entered;
    Halvane::Event release;
    std::atomic<bool> ended{false};
    // Setting entered first lets a test know the body is running before it calls Stop; ended is
    // set last, as proof that the body got past its wait.
    bool Body() {
        entered.set();
        release.wait();
        ended.store(true);
        return true;
    }
};

}  // namespace

TEST(WorkerThread, JobsOfTwoProducersRunInEachProducersOrder) {
    constexpr int kPerProducer = 50000;
    Consumer consumer;
    consumer.start();
    auto produce = [&](int producer) {
        for (int i = 0; i < kPerProducer; ++i) {
            consumer.thread.Post(makeJob(&consumer, &Consumer::Record, producer, i));
            if (i % 64 == 0)
                consumer.wake.set();
        }
        consumer.wake.set();
    };
    std::thread first(produce, 0);
    std::thread second(produce, 1);
    first.join();
    second.join();
    // Both producers are joined by now, so every job is queued before stop becomes true, and the
    // consumer's last RunJobs cannot miss one.
    consumer.stop.store(true);
    consumer.wake.set();
    consumer.thread.Stop();
    ASSERT_EQ(consumer.seen.size(), size_t(2 * kPerProducer));
    // Holds the sequence expected next from each producer. The order (0,0), (1,0), (0,1) passes,
    // because interleaving between producers is free; starting with (0,1) fails.
    int next[2] = {0, 0};
    for (const auto& [producer, sequence] : consumer.seen) {
        ASSERT_EQ(sequence, next[producer]) << "producer " << producer;
        ++next[producer];
    }
}

TEST(WorkerThread, JobsLeftWhenTheThreadStopsAreDeletedUnrun) {
    std::atomic<int> deleted{0};
    Target target;
    {
        UT_Thread idle;
        for (int i = 0; i < 3; ++i)
            idle.Post(makeJob(&target, &Target::Take, std::make_unique<Counted>(deleted)));
        idle.Post(nullptr);
        idle.Stop();
        EXPECT_EQ(deleted.load(), 3);
        // Posting after Stop is allowed: the job stays queued, unrun, until the destructor deletes
        // it.
        idle.Post(makeJob(&target, &Target::Take, std::make_unique<Counted>(deleted)));
    }  // the destructor deletes the last one
    EXPECT_EQ(deleted.load(), 4);
    EXPECT_EQ(target.runs.load(), 0);
    UT_Thread running;
    running.Post(makeJob(&target, &Target::Take, std::make_unique<Counted>(deleted)));
    // This thread was never started; RunJobs runs the queue on the calling thread.
    running.RunJobs();
    EXPECT_EQ(target.runs.load(), 1);
    EXPECT_EQ(deleted.load(), 5);
}

TEST(WorkerThread, StoppingAStuckBodyWritesTheFirstTimeoutAndWaitsOn) {
    PlatformTesting::CapturingDebugOutput output;
    UT_Thread defaults;
    EXPECT_EQ(defaults.FirstStopTimeout(), std::chrono::milliseconds(1000));
    EXPECT_EQ(defaults.SecondStopTimeout(), std::chrono::milliseconds(60000));
    const std::string first = "UT_Thread::Stop: first timeout. name: stuck \r\n";
    const std::string second = "UT_Thread::Stop: second timeout. name: stuck \r\n";
    struct Case {
        std::chrono::milliseconds secondTimeout;
        const std::string* releasedAfter;
        int seconds;
    };
    // The body is released only after the named message has appeared. In the first case that is
    // the 20 ms timeout, and the long second limit keeps the second message at count 0. In the
    // second case both limits are 20 ms, so both messages appear once and Stop still goes on
    // waiting.
    const Case cases[] = {{std::chrono::milliseconds(60000), &first, 0}, {std::chrono::milliseconds(20), &second, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        output.clear();
        Stuck stuck;
        UT_Thread thread;
        thread.SetStopTimeouts(std::chrono::milliseconds(20), c.secondTimeout);
        const GN_PredicateConc0<Stuck> body(&stuck, &Stuck::Body);
        thread.Start(&body, "stuck");
        ASSERT_TRUE(stuck.entered.waitFor(std::chrono::seconds(10)));
        // The release needs a thread of its own because Stop blocks this one until the body ends.
        std::thread releaser([&] {
            output.waitFor(*c.releasedAfter);
            stuck.release.set();
        });
        thread.Stop();
        // Stop came back only once the body had ended: no thread outlives its owner.
        EXPECT_TRUE(stuck.ended.load());
        releaser.join();
        EXPECT_EQ(output.count(first), 1);
        EXPECT_EQ(output.count(second), c.seconds);
    }
}

TEST(WorkerThread, StartingARunningThreadChangesNothing) {
    Stuck stuck;
    Stuck other;
    UT_Thread thread;
    EXPECT_EQ(thread.Name(), "no name");
    const GN_PredicateConc0<Stuck> body(&stuck, &Stuck::Body);
    thread.Start(&body, "first");
    ASSERT_TRUE(stuck.entered.waitFor(std::chrono::seconds(10)));
    EXPECT_TRUE(thread.IsRunning());
    // The id is polled for, since it may still be empty when the body has already begun.
    ASSERT_TRUE(TessalyTest::eventually([&] { return thread.RunningThreadId() != std::thread::id(); }));
    EXPECT_EQ(UT_Thread::StarterOf(thread.RunningThreadId()), std::this_thread::get_id());
    const GN_PredicateConc0<Stuck> otherBody(&other, &Stuck::Body);
    thread.Start(&otherBody);
    // With the thread running, a null body is ignored like the other one before it, but the name
    // is still taken over.
    thread.Start(nullptr, "named");
    EXPECT_EQ(thread.Name(), "named");
    stuck.release.set();
    thread.Stop();
    EXPECT_TRUE(stuck.ended.load());
    EXPECT_FALSE(other.ended.load());
    EXPECT_EQ(UT_Thread::StarterOf(std::this_thread::get_id()), std::thread::id());
}

namespace {

struct Counter {
    std::atomic<int> calls{0};
    std::string name = "counter";
    bool Count() { return ++calls > 0; }
};

}  // namespace

TEST(CallbackObjects, APredicateCallsItsBoundOperation) {
    Counter bound;
    Counter other;
    GN_PredicateConc0<Counter> predicate(&bound, &Counter::Count);
    EXPECT_TRUE(predicate.Call());
    EXPECT_TRUE(predicate.CallOn(&other));
    EXPECT_TRUE(predicate.IsBoundTo(&bound));
    EXPECT_FALSE(predicate.IsBoundTo(&other));
    std::unique_ptr<GN_Predicate> clone = predicate.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->BoundObject(), &bound);
    // Binding the clone to another object leaves the original alone: bound ends at 1 call, and
    // other at 2, one from CallOn and one from the clone.
    clone->Bind(&other);
    EXPECT_TRUE(clone->Call());
    EXPECT_EQ(bound.calls.load(), 1);
    EXPECT_EQ(other.calls.load(), 2);
    GN_Predicate base;
    EXPECT_FALSE(base.Call());
    EXPECT_FALSE(base.CallOn(&bound));
    // An unbound predicate is not bound to null either, although its BoundObject is null.
    EXPECT_FALSE(base.IsBoundTo(nullptr));
    EXPECT_EQ(base.BoundObject(), nullptr);
    EXPECT_EQ(base.Clone(), nullptr);
    GN_Functor job;
    job.Run();
    EXPECT_EQ(job.Target(), nullptr);
}
