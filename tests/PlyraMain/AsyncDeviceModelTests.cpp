#include "PlyraMain/dialogs/AsyncDeviceModel.h"
#include "PlyraMain/dialogs/PowerState.h"
#include "ProjectorControlTestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace ProjectorControlTest;

namespace {

// A model that reads the power of its device and counts what the updater asks of it.
class CountingModel : public AsyncDeviceModel {
public:
    CountingModel(ControlInterface* control, QThread** destroyedOn) : m_control(control), m_destroyedOn(destroyedOn) {}
    ~CountingModel() override {
        if (m_destroyedOn)
            *m_destroyedOn = QThread::currentThread();
    }
    void syncWithDevice() override {
        reads.fetch_add(1);
        if (m_control)
            m_control->getPower();
        if (pendAfterRead)
            setUpdatePending(true);
    }
    bool updateUI() override {
        ++updates;
        return answer;
    }

    std::atomic<int> reads{0};
    std::atomic<bool> pendAfterRead{false};
    int updates = 0;  // UI thread
    bool answer = true;

private:
    ControlInterface* m_control;
    QThread** m_destroyedOn;
};

class AsyncDeviceModelTest : public ControlWorld {
protected:
    std::shared_ptr<CountingModel> model(FakeDevice& device, QThread** destroyedOn = nullptr) {
        return std::make_shared<CountingModel>(controlOf(device), destroyedOn);
    }
    /// Every read of `device` waits at the gate answered until it is opened.
    std::shared_ptr<PlatformTesting::FakeGate> holdReads(FakeDevice& device) {
        auto gate = std::make_shared<PlatformTesting::FakeGate>();
        control(device, L"getPower").blockOn(gate);
        return gate;
    }
};

TEST(PowerStateText, NamesEachCodeAndUnknownForTheRest) {
    const struct {
        int code;
        const char* text;
    } cases[] = {{0, "Off"}, {1, "On"}, {10, "Cooling Down"}, {11, "Warming Up"}, {-1, "Unknown"}, {5, "Unknown"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PowerState(c.code).toString(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(PowerState::normalised(5), -1);
    EXPECT_EQ(PowerState::normalised(10), 10);
}

TEST_F(AsyncDeviceModelTest, RefreshesEveryQuarterIntervalTruncated) {
    for (const int interval : {4000, 4001, 4003}) {
        SCOPED_TRACE(interval);
        AsyncDeviceModelUpdater updater(interval);
        EXPECT_EQ(updater.syncPeriod(), interval);
        EXPECT_EQ(updater.uiPeriod(), 1000);
        auto counting = model(makeDevice());
        updater.addModel(counting);
        ASSERT_TRUE(readDone(*counting));
        counting->setUpdatePending(true);
        advance(999);
        EXPECT_EQ(counting->updates, 0);
        advance(1);
        EXPECT_EQ(counting->updates, 1);
        EXPECT_FALSE(counting->isUpdatePending());
        advance(interval - 1000);  // the sync tick: one more read
        ASSERT_TRUE(readDone(*counting));
        EXPECT_EQ(counting->reads.load(), 2);
    }
}

TEST_F(AsyncDeviceModelTest, AddingReadsAtOnceAndKeepsEachModelOnce) {
    FakeDevice& device = makeDevice();
    AsyncDeviceModelUpdater updater(4000);
    updater.addModel(nullptr);
    EXPECT_EQ(updater.modelCount(), 0);

    auto counting = model(device);
    updater.addModel(counting);
    // No time has passed: the first read does not wait for a tick.
    ASSERT_TRUE(log->waitForCount(L"ControlInterface", L"getPower", 1));
    ASSERT_TRUE(readDone(*counting));
    updater.addModel(counting);
    EXPECT_FALSE(counting->isSyncRunning());
    EXPECT_EQ(updater.modelCount(), 1);
    EXPECT_EQ(counting->reads.load(), 1);
}

TEST_F(AsyncDeviceModelTest, AHeldReadStartsNoSecondOne) {
    FakeDevice& device = makeDevice();
    const auto gate = holdReads(device);
    AsyncDeviceModelUpdater updater(4000);
    auto counting = model(device);
    updater.addModel(counting);
    ASSERT_TRUE(gate->waitForWaiting(1));
    advance(4000 * 3);  // three sync ticks while the read is held
    EXPECT_EQ(calls(L"ControlInterface", L"getPower"), 1);
    EXPECT_EQ(counting->reads.load(), 1);
    gate->open();
    ASSERT_TRUE(readDone(*counting));
    advance(4000);
    ASSERT_TRUE(readDone(*counting));
    EXPECT_EQ(calls(L"ControlInterface", L"getPower"), 2);
}

TEST_F(AsyncDeviceModelTest, AFalseAnswerIsAskedAgainEveryTickAndHoldsTheNextRead) {
    AsyncDeviceModelUpdater updater(4000);
    auto counting = model(makeDevice());
    updater.addModel(counting);
    ASSERT_TRUE(readDone(*counting));
    counting->answer = false;
    counting->setUpdatePending(true);
    advance(4000);  // four refreshes; the sync tick reads nothing while the last read is unshown
    EXPECT_EQ(counting->updates, 4);
    EXPECT_TRUE(counting->isUpdatePending());
    EXPECT_FALSE(counting->isSyncRunning());
    EXPECT_EQ(counting->reads.load(), 1);
    counting->answer = true;
    advance(1000);
    EXPECT_EQ(counting->updates, 5);
    EXPECT_FALSE(counting->isUpdatePending());
    advance(3000);  // the next sync tick reads again
    ASSERT_TRUE(readDone(*counting));
    EXPECT_EQ(counting->reads.load(), 2);
    EXPECT_EQ(counting->updates, 5);
}

TEST_F(AsyncDeviceModelTest, ARefreshDoesNotWaitForARunningRead) {
    FakeDevice& device = makeDevice();
    const auto gate = holdReads(device);
    AsyncDeviceModelUpdater updater(4000);
    auto counting = model(device);
    updater.addModel(counting);
    ASSERT_TRUE(gate->waitForWaiting(1));
    counting->setUpdatePending(true);
    advance(1000);  // the read holds the model lock: the refresh passes it by
    EXPECT_EQ(counting->updates, 0);
    EXPECT_TRUE(counting->isUpdatePending());
    gate->open();
    ASSERT_TRUE(readDone(*counting));
    advance(1000);
    EXPECT_EQ(counting->updates, 1);
}

TEST_F(AsyncDeviceModelTest, RemovedModelsLiveUntilTheirReadEndsAndGoOnTheUiThread) {
    FakeDevice& device = makeDevice();
    const auto gate = holdReads(device);
    QThread* destroyedOn = nullptr;
    std::weak_ptr<CountingModel> watched;
    AsyncDeviceModelUpdater updater(4000);
    {
        auto counting = model(device, &destroyedOn);
        watched = counting;
        updater.addModel(counting);
    }
    ASSERT_TRUE(gate->waitForWaiting(1));
    updater.removeAllModels();
    EXPECT_EQ(updater.modelCount(), 0);
    EXPECT_FALSE(watched.expired());  // the running read holds it
    advance(4000);                    // the sync timer runs again and finds nothing
    EXPECT_EQ(calls(L"ControlInterface", L"getPower"), 1);
    gate->open();
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return watched.expired(); }, "the model to be released"));
    EXPECT_EQ(destroyedOn, QCoreApplication::instance()->thread());
}

TEST_F(AsyncDeviceModelTest, AModelOutsideASharedPointerIsRefused) {
    CountingModel loose(nullptr, nullptr);
    EXPECT_THROW(loose.beginSyncWithDevice(), std::bad_weak_ptr);
    EXPECT_FALSE(loose.isSyncRunning());
}

// Many models read their devices on the pool while the UI thread refreshes them, adds more and
// drops them all; every model ends on the UI thread once its last read is over.
TEST_F(AsyncDeviceModelTest, StressReadsRefreshesAndRemovals) {
    constexpr int kModels = 24;
    constexpr int kRounds = 40;
    std::vector<QThread*> destroyedOn(kModels * 2, nullptr);
    std::vector<std::weak_ptr<CountingModel>> watched;
    {
        AsyncDeviceModelUpdater updater(8);  // a refresh every 2 ms of virtual time
        for (int round = 0; round < kRounds; ++round) {
            if (round % 20 == 0) {
                for (int i = 0; i < kModels; ++i) {
                    auto counting = model(makeDevice(), &destroyedOn[watched.size()]);
                    counting->pendAfterRead = true;
                    watched.push_back(counting);
                    updater.addModel(counting);
                }
            }
            advance(2);
            QCoreApplication::processEvents();
            if (round == kRounds / 2 + 3)
                updater.removeAllModels();
        }
    }
    ASSERT_TRUE(PlyraTest::waitUntil(
        [&] {
            for (const auto& model : watched)
                if (!model.expired())
                    return false;
            return true;
        },
        "every model to be released"));
    for (QThread* thread : destroyedOn)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

}  // namespace

// A read that ends while the UI thread runs no events hands its model back with a release that
// never runs before the application ends: the application's end releases it, on the UI thread,
// while the application still lives.
TEST(AsyncDeviceModelEnd, AModelHandedBackWhenTheApplicationEndsGoesWithTheApplication) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr) << "the test makes the application it ends";
    QThread* destroyedOn = nullptr;
    std::weak_ptr<CountingModel> watched;
    {
        int argc = 1;
        char name[] = "AsyncDeviceModelEnd";
        char* argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        {
            auto counting = std::make_shared<CountingModel>(nullptr, &destroyedOn);
            watched = counting;
            counting->beginSyncWithDevice();
        }
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
        EXPECT_FALSE(watched.expired()) << "handed back to the UI thread, which has run no events";
    }
    EXPECT_TRUE(watched.expired()) << "released when the application ended";
    EXPECT_EQ(destroyedOn, QThread::currentThread());
}
