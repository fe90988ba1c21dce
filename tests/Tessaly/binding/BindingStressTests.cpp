/*
 * Runs parameter calls, cached lookups, scoped connections and layer calls from several threads
 * against the stub library. Worker threads only count failures in an atomic; the totals are
 * checked after every thread has been joined, together with the demand that no connection is left
 * active.
 */
#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Tessaly/binding/TsyConnection.h"
#include "DeviceManager/Tessaly/binding/TsyQueries.h"

#include "binding/StubLibrary.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Wrappers, the camera cache and scoped connections from several threads at once: the
// automation mutex serialises every call into the library and every look at the shared state.
TEST(TsyBindingStress, WrappersCacheAndConnectionsFromManyThreads) {
    TessalyTest::BoundLibrary library(TessalyTest::stubFolder("full"));
    ASSERT_TRUE(library.loaded());
    TessalyTest::RecordedSleeps sleeps;  // the site retries sleep through the recorder
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kRounds; ++i) {
                // Adding the thread number shifts the start, so threads in the same round tend to
                // run different calls. 300 rounds over 5 cases give each case 60 turns per thread.
                switch ((t + i) % 5) {
                case 0:
                    if (!TSY::SetParamDouble(t, i, "X Pos", i * 0.5))
                        ++failures;
                    break;
                case 1: TSY::cachedCameraForOutput(t % 3, i % 7); break;
                case 2: {
                    // The manager is local to the round, because connecting writes the domain into
                    // it.
                    TessalyManager manager{Halvane::IPv4Address(127, 0, 0, 1), std::nullopt};
                    auto connection = TSY::scopedConnect(manager);
                    if (!connection.connected)
                        ++failures;
                    break;
                }
                case 3:
                    TSY::deviceName(t, i);
                    TSY::siteTypeContains(t, L"VIRTUAL");
                    break;
                default:
                    if (TSY::AddGraphicLayer(t) != 5)
                        ++failures;
                    break;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    // 6 threads with 60 turns each make exactly 360 calls; a lost or repeated call would change
    // the count.
    EXPECT_EQ(library.calls("AutoAddGraphicLayer"), kThreads * kRounds / 5);
    EXPECT_FALSE(TSY::activeAddress());
}

}  // namespace
