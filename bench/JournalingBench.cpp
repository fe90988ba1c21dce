// Posting must cost one copy and one short lock, never a wait for listeners. Measured
// with one posting thread and with as many as the machine has (argument 0); the
// dispatch thread drains the queue between batches, outside the timing.
#include "BenchThreads.h"
#include "ShareNothingCeiling.h"
#include "journaling/Context.h"
#include "journaling/Mediator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace Halvane::Journaling;

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

constexpr int batch = 4096;

/// Waits until the dispatch thread has taken everything queued before the call.
class Drain : public IListener {
public:
    Drain() { getGlobalMediator().registerListener(*this, "bench.drain"); }
    ~Drain() override { getGlobalMediator().deregisterListener(*this); }
    void nonBlockingNotify(const Event&) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_seen;
        m_changed.notify_all();
    }
    void wait() {
        int target;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            target = ++m_posted;
        }
        getGlobalMediator().addEvent(Event("bench.drain", "", Severity::Normal, ContextId()));
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_seen >= target; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_posted = 0, m_seen = 0;
};

int threadCount(const benchmark::State& state) {
    return PlyraBench::threadCount(state.range(0));
}

// One batch of `work` shared out among `threads` posting threads; its seconds (the drain after
// it not counted).
template <typename Work>
double batchSeconds(int threads, const Work& work, Drain& drain) {
    const double seconds = PlyraBench::secondsOf([&] {
        PlyraBench::runShared(threads, batch, [&](int, int count) {
            for (int k = 0; k < count; ++k)
                work();
        });
    });
    drain.wait();
    return seconds;
}

// The batches on the row's threads, then (on several) their scaling beside the share-nothing
// ceiling, the same batch posted by one thread standing for one.
template <typename Work>
void runBatches(benchmark::State& state, Work work) {
    Drain drain;
    const int threads = threadCount(state);
    for (auto _ : state) {
        PlyraBench::runShared(threads, batch, [&](int, int count) {
            for (int k = 0; k < count; ++k)
                work();
        });
        state.PauseTiming();
        drain.wait();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    PlyraBench::reportScaling(state, threads, [&](int count) { return batchSeconds(count, work, drain); });
}

}  // namespace

static void BM_PostEvent(benchmark::State& state) {
    const Event event("context.Calculate Blends", "progress", Severity::Normal, ContextId(1));
    runBatches(state, [&] { getGlobalMediator().addEvent(event); });
}
BENCHMARK(BM_PostEvent)->Arg(1)->Arg(0)->UseRealTime();

static void BM_ContextScope(benchmark::State& state) {
    runBatches(state, [] {
        Context context("Calculate Blends");
        context.addChild();
    });
}
BENCHMARK(BM_ContextScope)->Arg(1)->Arg(0)->UseRealTime();
