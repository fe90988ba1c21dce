#include "ModelTestSupport.h"
#include "PlyraMain/shell/WarpEvaluator.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeScript.h"
#include "WaitUntil.h"

#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeGate;
using PlatformTesting::FakeInterface;
using PlyraControl::Set;

namespace {

class TestProjector : public PlyraProjector {
public:
    TestProjector() : PlyraProjector(L"P", {320, 200}) {}
};

const WarpLineSegmentList kFirst{{0, 0, 10, 10, 1}};
const WarpLineSegmentList kSecond{{10, 0, 0, 10, 2}, {5, 5, 6, 6, 1}};

bool sameSegments(const WarpLineSegmentList& a, const WarpLineSegmentList& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1 || a[i].x2 != b[i].x2 || a[i].y2 != b[i].y2 ||
            a[i].kind != b[i].kind)
            return false;
    return true;
}

// A projector on a fake device whose evaluations wait at a gate, and an evaluator over it that
// records what reaches the editor.
class Evaluation : public ::testing::Test {
protected:
    Evaluation() : device(config()) {
        projector.setDevice(&device, nullptr);
        device.script(L"WarpInterface", L"evaluateWarp").blockOn(gate).returnsSequence({kFirst, kSecond});
        evaluator.setLineSegmentsCallback([this](WarpLineSegmentList segments) {
            std::lock_guard<std::mutex> lock(mutex);
            shown.push_back(std::move(segments));
        });
    }
    ~Evaluation() override {
        gate->open();
        evaluator.cancelJob();
        QThreadPool::globalInstance()->waitForDone();
    }
    static FakeDevice::Config config() {
        FakeDevice::Config c;
        c.with({FakeInterface::Warp});
        return c;
    }
    int evaluations() const { return device.log().count(L"WarpInterface", L"evaluateWarp"); }
    std::vector<WarpLineSegmentList> shownSegments() {
        std::lock_guard<std::mutex> lock(mutex);
        return shown;
    }

    PlyraMainTest::ApplicationScope application;  // the global pool lives with the application
    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
    FakeDevice device;
    TestProjector projector;
    Set set{PlyraProjectorUID(L"P"), {320, 200}, L"Left", {3, 3}};
    WarpEvaluator evaluator{&projector, &set};
    std::mutex mutex;
    std::vector<WarpLineSegmentList> shown;
};

}  // namespace

TEST_F(Evaluation, TheSecondRequestsSegmentsAreShownLast) {
    evaluator.evalWarp();
    ASSERT_TRUE(gate->waitForWaiting(1));  // the first evaluation is on the device
    evaluator.evalWarp();                  // overtakes it
    EXPECT_EQ(evaluator.currentRequest(), 2);
    gate->open();
    ASSERT_TRUE(device.log().waitForCount(L"WarpInterface", L"evaluateWarp", 2));
    projector.waitFinishedEvaluateWarp();
    const auto shownNow = shownSegments();
    ASSERT_FALSE(shownNow.empty());
    EXPECT_TRUE(sameSegments(shownNow.back(), kSecond));
    EXPECT_EQ(shownNow.size(), 1u);  // the stale first evaluation handed nothing over
    EXPECT_EQ(device.log().texts(L"WarpInterface").back(), L"WarpInterface::evaluateWarp(mesh(), 2, job 2)");
}

TEST_F(Evaluation, CancelWaitsForTheRunningEvaluationAndReturnsAtOnceAfterTheLast) {
    evaluator.evalWarp();
    ASSERT_TRUE(gate->waitForWaiting(1));
    std::atomic<bool> opened{false};
    std::atomic<bool> returnedBeforeOpen{false};
    std::atomic<bool> returned{false};
    std::thread cancel([&] {
        evaluator.cancelJob();
        returnedBeforeOpen = !opened.load();
        returned = true;
    });
    // The cancellation raised the counter: the evaluation in flight is stale.
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return evaluator.currentRequest() == 2; }, "the cancel raises the counter"));
    opened = true;
    gate->open();
    cancel.join();
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(returnedBeforeOpen.load());
    EXPECT_TRUE(shownSegments().empty());  // stale: nothing handed over
    EXPECT_EQ(evaluations(), 1);

    // Nothing in flight: returns at once.
    evaluator.cancelJob();
    EXPECT_EQ(evaluator.currentRequest(), 3);
    EXPECT_EQ(projector.evaluateWarpJobs(), 0);
}

TEST_F(Evaluation, AnEvaluationWithoutDeviceFailsQuietly) {
    TestProjector unbound;
    WarpEvaluator lonely(&unbound, &set);
    lonely.evalWarp();  // the job's failure is logged, nothing escapes the pool
    lonely.cancelJob();
    EXPECT_EQ(unbound.evaluateWarpJobs(), 0);
    gate->open();
}

// A job still queued on the pool (every worker busy) counts: the cancellation waits for it to
// run and leave before the evaluator may go.
TEST_F(Evaluation, CancelAlsoWaitsForAJobStillQueuedOnThePool) {
    gate->open();  // the device answers at once
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int workers = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    auto busy = std::make_shared<FakeGate>();
    pool.start([busy] { busy->pass(); });
    ASSERT_TRUE(busy->waitForWaiting(1));  // the one worker is taken

    evaluator.evalWarp();  // queued behind it
    std::atomic<bool> opened{false};
    std::atomic<bool> returnedBeforeOpen{false};
    std::thread cancel([&] {
        evaluator.cancelJob();
        returnedBeforeOpen = !opened.load();
    });
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return evaluator.currentRequest() == 2; }, "the cancel raises the counter"));
    opened = true;
    busy->open();
    cancel.join();
    EXPECT_FALSE(returnedBeforeOpen.load());
    EXPECT_EQ(evaluations(), 1);  // the queued job did run, stale
    EXPECT_TRUE(shownSegments().empty());
    pool.setMaxThreadCount(workers);
}
