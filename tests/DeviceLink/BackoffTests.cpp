#include "communication/ExponentialBackoffConnectionStrategy.h"
#include "communication/InvokeLater.h"
#include "communication/ReadFile.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <stdexcept>
#include <vector>

using Halvane::ExponentialBackoffConnectionStrategy;
using Halvane::InvokeLaterToken;

namespace {

/// A scheduler that records the delays asked for and runs nothing, and a clock the test moves.
struct FakeScheduling {
    std::vector<long long> delays;
    std::int64_t nowNs = 0;

    Halvane::InvokeLaterFunction scheduler() {
        return [this](std::function<void()>, std::chrono::milliseconds delay) {
            delays.push_back(delay.count());
            return std::unique_ptr<InvokeLaterToken>();
        };
    }
    ExponentialBackoffConnectionStrategy::Clock clock() {
        return [this] { return nowNs; };
    }
    void advanceMs(long long ms) { nowNs += ms * 1000000; }
};

}  // namespace

TEST(Backoff, DelaysGrowByHalfWhileConnectionsDropSoonAndStopAtTheMaximum) {
    FakeScheduling fake;
    ExponentialBackoffConnectionStrategy strategy(fake.scheduler(), fake.clock());
    strategy.configure(1000, 60000, 60000, 1.5);
    EXPECT_EQ(strategy.currentDelay(), ExponentialBackoffConnectionStrategy::kUnsetDelay);
    for (int i = 0; i < 13; ++i) {
        strategy.notifyConnected();
        fake.advanceMs(3000);
        strategy.notifyDisconnected();
    }
    const std::vector<long long> expected{1000,  1500,  2250,  3375,  5063,  7595, 11393,
                                          17090, 25635, 38453, 57680, 60000, 60000};
    EXPECT_EQ(fake.delays, expected);
}

TEST(Backoff, ALongConnectionStartsAgainAndNoConnectionRepeatsTheDelay) {
    FakeScheduling fake;
    ExponentialBackoffConnectionStrategy strategy(fake.scheduler(), fake.clock());
    strategy.notifyDisconnected();  // first: the initial delay
    strategy.notifyConnected();
    fake.advanceMs(5000);
    strategy.notifyDisconnected();  // short: grows
    strategy.notifyDisconnected();  // no connection since: repeats
    strategy.notifyConnected();
    fake.advanceMs(59999);
    strategy.notifyDisconnected();  // just short of the threshold: grows
    strategy.notifyConnected();
    fake.advanceMs(120000);
    strategy.notifyDisconnected();  // two minutes: back to the start
    strategy.notifyConnected();
    fake.advanceMs(60000);
    strategy.notifyDisconnected();  // exactly the threshold counts as long
    const std::vector<long long> expected{1000, 1500, 1500, 2250, 1000, 1000};
    EXPECT_EQ(fake.delays, expected);
}

TEST(Backoff, WithoutASchedulerADisconnectionIsALogicError) {
    ExponentialBackoffConnectionStrategy strategy(Halvane::InvokeLaterFunction(), {});
    try {
        strategy.notifyDisconnected();
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "invoke later function is nullptr");
    }
}

TEST(Backoff, AStoppedStrategySchedulesNothingAndCancelsItsPendingAttempt) {
    std::atomic<int> runs{0};
    ExponentialBackoffConnectionStrategy strategy;  // the real scheduler
    strategy.configure(3600000, 3600000, 60000, 1.5);
    strategy.setConnectAction([&] { ++runs; });
    strategy.notifyDisconnected();
    EXPECT_TRUE(strategy.hasPendingAttempt());
    strategy.cancelPendingAttempt();
    EXPECT_FALSE(strategy.hasPendingAttempt());
    strategy.notifyDisconnected();
    strategy.stop();
    EXPECT_FALSE(strategy.hasPendingAttempt());
    strategy.notifyDisconnected();
    EXPECT_FALSE(strategy.hasPendingAttempt());
    EXPECT_EQ(runs.load(), 0);
}

TEST(InvokeLater, ACancelledTokenNeverRunsItsAction) {
    std::atomic<bool> ran{false};
    auto token = Halvane::invokeLater([&] { ran = true; }, std::chrono::hours(1));
    token.reset();
    EXPECT_FALSE(ran.load());
}

TEST(InvokeLater, ADelayOfZeroRunsOnTheTokensThread) {
    std::promise<std::thread::id> where;
    auto token =
        Halvane::invokeLater([&] { where.set_value(std::this_thread::get_id()); }, std::chrono::milliseconds(0));
    const std::thread::id id = where.get_future().get();
    EXPECT_NE(id, std::this_thread::get_id());
}

TEST(InvokeLater, AThrowingActionIsLoggedAndGoesNoFurther) {
    PlyraTest::LogCapture log("Common.RunCatch");
    std::promise<void> started;
    auto token = Halvane::invokeLater(
        [&] {
            started.set_value();
            throw std::runtime_error("connection refused");
        },
        std::chrono::milliseconds(0));
    started.get_future().get();
    token.reset();  // waits for the action to end
    EXPECT_TRUE(log.contains("Caught exception: connection refused")) << testing::PrintToString(log.messages());
}

TEST(InvokeLater, AnEmptyActionIsRefused) {
    try {
        Halvane::invokeLater(std::function<void()>(), std::chrono::milliseconds(0));
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "callback function is nullptr");
    }
}

TEST(ReadFile, TheWholeFileAsRawBytesOrNothing) {
    const std::string path = testing::TempDir() + "devicelink-readfile.bin";
    const std::string bytes("a\r\nb\0c\x1a", 7);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::vector<char> read = Halvane::DeviceFramework2::Communication::readFile(path);
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
    std::remove(path.c_str());
    EXPECT_TRUE(Halvane::DeviceFramework2::Communication::readFile(path).empty());
}
