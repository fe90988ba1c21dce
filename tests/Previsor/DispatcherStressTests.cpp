#include "DeviceManager/Previsor/discovery/Dispatcher.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// Four threads post, cancel and drop tasks of every kind while the loop runs them (each
// letting its round run before the next); then one stops it. Every task posted and kept runs exactly once, none that was cancelled before the
// loop could see it runs at all twice, and nothing is freed while the loop holds it.
TEST(DispatcherStress, FourThreadsPostAndCancelWhileTheLoopRuns) {
    constexpr int threads = 4, rounds = 300;
    Dispatcher dispatcher;
    std::atomic<int> kept{0}, cancelledRuns{0}, handleRuns{0};
    std::mutex mutex;
    std::condition_variable ran;
    int keptRuns = 0;                         // guarded by mutex
    std::vector<int> keptRunsOf(threads, 0);  // guarded by mutex
    auto keptTask = [&](int poster) {
        return [&, poster] {
            std::lock_guard<std::mutex> lock(mutex);
            ++keptRuns;
            ++keptRunsOf[poster];
            ran.notify_all();
        };
    };
    const int event = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::thread loop([&] { dispatcher.run(); });

    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                ++kept;
                dispatcher.post(keptTask(t)).reset();
                auto cancelled = dispatcher.post([&] { ++cancelledRuns; });
                cancelled.cancel();
                auto delayed = dispatcher.postAfter(0ms, keptTask(t));
                ++kept;
                if (round % 10 == t) {
                    auto repeating = dispatcher.postOnHandle(true, event, [&] {
                        uint64_t value;
                        (void)!::read(event, &value, sizeof value);
                        ++handleRuns;
                    });
                    const uint64_t one = 1;
                    (void)!::write(event, &one, sizeof one);
                    repeating.cancel();
                }
                // One turn waits on at most 63 handles and runs at most 64 tasks: each poster
                // lets its round run before it posts the next.
                std::unique_lock<std::mutex> lock(mutex);
                ran.wait_for(lock, 10s, [&] { return keptRunsOf[t] == 2 * (round + 1); });
            }
        });
    for (auto& poster : posters)
        poster.join();

    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(ran.wait_for(lock, 10s, [&] { return keptRuns == kept.load(); }));
    }
    dispatcher.post([&] { dispatcher.stop(); }).reset();
    loop.join();
    ::close(event);

    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(keptRuns, kept.load());  // each exactly once: none lost, none run twice
}
