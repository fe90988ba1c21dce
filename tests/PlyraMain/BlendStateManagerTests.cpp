#include "PlyraMain/canvas/BlendStateManager.h"
#include "Testing/FakeScript.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using PlatformTesting::FakeGate;

namespace {

// A count that a test can wait on (bounded, so that a fault fails instead of hanging).
class Count {
public:
    void add() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_value;
        m_changed.notify_all();
    }
    int load() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    bool reaches(int value) const {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_value >= value; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_value = 0;
};

// A manager whose calculations wait at a gate and are counted, with its announcements counted.
class BlendStates : public ::testing::Test {
protected:
    BlendStates() {
        QObject::connect(&manager, &BlendStateManager::blendReady, [this] { ready.add(); });
    }
    ~BlendStates() override { gate->open(); }

    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
    Count calculations;
    Count ready;
    std::atomic<bool> throwing{false};
    BlendStateManager manager{[this] {
        calculations.add();
        gate->pass();
        if (throwing.load())
            throw std::runtime_error("no blend");
    }};
};

}  // namespace

TEST_F(BlendStates, RequestsDuringACalculationCauseOneMore) {
    manager.start();  // begins with one calculation
    ASSERT_TRUE(gate->waitForWaiting(1));
    for (int i = 0; i < 10; ++i)
        manager.setDirty();
    EXPECT_TRUE(manager.isDirty());
    gate->open();
    // Wait for the two announcements, then stop: nothing more may have run.
    ASSERT_TRUE(ready.reaches(2));
    manager.stop();
    EXPECT_EQ(ready.load(), 2);
    EXPECT_EQ(calculations.load(), 2);
    EXPECT_FALSE(manager.isDirty());
}

TEST_F(BlendStates, StopDuringACalculationWaitsForItAndAnnouncesNothing) {
    manager.start();
    ASSERT_TRUE(gate->waitForWaiting(1));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        manager.stop();
        stopped = true;
    });
    // Open the gate only once stop has cleared the running flag and waits in the join.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (manager.isRunning() && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    ASSERT_FALSE(manager.isRunning());
    EXPECT_FALSE(stopped.load());  // the calculation still waits at the gate
    gate->open();
    stopper.join();
    EXPECT_TRUE(stopped.load());
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(ready.load(), 0);
    EXPECT_EQ(calculations.load(), 1);
}

TEST_F(BlendStates, RequestsWhileStoppedAreDroppedByTheNextStart) {
    gate->open();
    manager.setDirty();
    manager.setDirty();
    EXPECT_TRUE(manager.isDirty());
    EXPECT_EQ(calculations.load(), 0);
    manager.stop();  // stopped: nothing to do
    manager.start();
    manager.start();  // running: nothing
    ASSERT_TRUE(ready.reaches(1));
    manager.stop();
    EXPECT_EQ(calculations.load(), 1);
    EXPECT_EQ(ready.load(), 1);
}

TEST_F(BlendStates, AThrowingCalculationIsLoggedAndTheManagerStillStops) {
    throwing = true;
    gate->open();
    manager.start();
    ASSERT_TRUE(calculations.reaches(1));
    manager.setDirty();  // the thread still takes requests
    ASSERT_TRUE(calculations.reaches(2));
    manager.stop();
    EXPECT_EQ(calculations.load(), 2);
    EXPECT_EQ(ready.load(), 0);  // failed calculations announce nothing
    EXPECT_FALSE(manager.isRunning());
}
