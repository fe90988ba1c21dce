#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "Testing/FakeDevice.h"
#include "Communicator/DeviceException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeGate;
using PlatformTesting::FakeInterface;
using PlyraControl::Set;

namespace {

class TestProjector : public PlyraProjector {
public:
    TestProjector() : PlyraProjector(L"", {320, 200}) {}
};

FakeDevice::Config warpDevice() {
    FakeDevice::Config config;
    config.with({FakeInterface::Warp});
    return config;
}

// What one evaluation job reported. The callbacks run on the job's thread.
struct Reports {
    std::mutex mutex;
    std::vector<WarpLineSegmentList> segments;
    std::vector<std::wstring> errors;

    PlyraProjector::WarpSegmentsCallback onSegments() {
        return [this](WarpLineSegmentList list) {
            std::lock_guard<std::mutex> lock(mutex);
            segments.push_back(std::move(list));
        };
    }
    PlyraProjector::WarpErrorCallback onError() {
        return [this](std::wstring text) {
            std::lock_guard<std::mutex> lock(mutex);
            errors.push_back(std::move(text));
        };
    }
    size_t segmentReports() {
        std::lock_guard<std::mutex> lock(mutex);
        return segments.size();
    }
};

// A background job as the warp editor starts one: it evaluates once and keeps its failure.
class Job {
public:
    Job(PlyraProjector& projector, IForwardMap* warp, Reports& reports, int number, const std::atomic<int>* current)
        : m_thread([&projector, warp, &reports, number, current, this] {
              try {
                  m_evaluated = projector.evaluateWarp(warp, reports.onSegments(), reports.onError(), number, current);
              } catch (...) {
                  m_failure = std::current_exception();
              }
          }) {}
    ~Job() {
        if (m_thread.joinable())
            m_thread.join();
    }
    /// Joins the job and answers its failure (null when it succeeded).
    std::exception_ptr finish() {
        m_thread.join();
        return m_failure;
    }

    /// Whether the job evaluated (false: its wait was cancelled); read after finish().
    bool evaluated() const { return m_evaluated; }

private:
    std::exception_ptr m_failure;
    bool m_evaluated = false;
    std::thread m_thread;  // last: starts once the failure slot exists
};

int plyraKindOf(std::exception_ptr failure) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const PlyraException& e) {
        return e.getExceptionType();
    } catch (...) {
        return -2;
    }
    return -1;
}

const WarpLineSegmentList kFold{{0, 0, 10, 10, 1}, {10, 0, 0, 10, 2}};

// A projector of 320 x 200 on a device with a warp interface, the warp of its set, the
// editor's current job number and what the jobs reported.
class WarpEvaluation : public ::testing::Test {
protected:
    WarpEvaluation() : device(warpDevice()) { projector.setDevice(&device, nullptr); }
    IForwardMap* warp() const { return set.getForwardMap(); }
    int evaluations() const { return device.log().count(L"WarpInterface", L"evaluateWarp"); }

    FakeDevice device;
    TestProjector projector;
    Set set{PlyraProjectorUID(L"P"), {320, 200}, L"Left", {3, 3}};
    std::atomic<int> current{1};
    Reports reports;
};

}  // namespace

TEST_F(WarpEvaluation, ARequestMadeBeforeTheJobIsTakenAtOnce) {
    device.script(L"WarpInterface", L"evaluateWarp").returns(kFold);
    current = 5;
    projector.beginEvaluateWarp();
    projector.evaluateWarp(warp(), reports.onSegments(), reports.onError(), 5, &current);
    ASSERT_EQ(reports.segments.size(), 1u);
    EXPECT_EQ(reports.segments[0].size(), 2u);
    EXPECT_EQ(reports.segments[0][1].kind, 2);
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_TRUE(projector.isEvaluateWarpFinished());
    EXPECT_EQ(device.log().texts(L"WarpInterface").back(), L"WarpInterface::evaluateWarp(mesh(), 5, job 5)");
    projector.waitFinishedEvaluateWarp();  // nothing runs: at once
}

TEST_F(WarpEvaluation, AJobWaitsForItsRequestAndTheWaitCountsARequestNotYetTaken) {
    device.script(L"WarpInterface", L"evaluateWarp").returns(kFold);
    Job job(projector, warp(), reports, 1, &current);
    projector.waitFinishedEvaluateWarp();  // no request yet, nothing runs: returns before any evaluation
    EXPECT_EQ(evaluations(), 0);
    EXPECT_FALSE(projector.isEvaluateWarpFinished());

    projector.beginEvaluateWarp();
    projector.waitFinishedEvaluateWarp();  // waits for the job to take the request and end
    EXPECT_EQ(evaluations(), 1);
    EXPECT_EQ(reports.segmentReports(), 1u);
    EXPECT_EQ(job.finish(), nullptr);
}

TEST_F(WarpEvaluation, EachRequestIsTakenByOneJob) {
    current = 2;
    // Two requests made before either job took one: both jobs evaluate, one after the other.
    projector.beginEvaluateWarp();
    projector.beginEvaluateWarp();
    Job first(projector, warp(), reports, 1, &current);
    Job second(projector, warp(), reports, 2, &current);
    projector.waitFinishedEvaluateWarp();
    EXPECT_EQ(evaluations(), 2);
    EXPECT_EQ(reports.segmentReports(), 1u);  // the older job gave up on the device
    EXPECT_EQ(first.finish(), nullptr);
    EXPECT_EQ(second.finish(), nullptr);
}

TEST(WarpEvaluationFailures, EndTheEvaluationForEveryoneWaiting) {
    struct Case {
        const char* name;
        bool bound;
        bool withWarpInterface;
        bool withWarp;
        bool deviceFails;
        int kind;  // -2: the device's exception
    };
    const Case cases[] = {
        {"no device", false, true, true, false, PlyraException::InvalidArgument},
        {"no warp", true, true, false, false, PlyraException::InvalidArgument},
        {"no warp interface", true, false, true, false, PlyraException::InvalidArgument},
        {"device error", true, true, true, true, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice::Config config;
        if (c.withWarpInterface)
            config = warpDevice();
        FakeDevice device(config);
        if (c.deviceFails)
            device.script(L"WarpInterface", L"evaluateWarp").throws(DeviceException(L"lost")).returns(kFold);
        TestProjector projector;
        if (c.bound)
            projector.setDevice(&device, nullptr);
        Set set(PlyraProjectorUID(L"P"), {320, 200}, L"Left", {3, 3});
        std::atomic<int> current{1};
        Reports reports;

        Job job(projector, c.withWarp ? set.getForwardMap() : nullptr, reports, 1, &current);
        projector.beginEvaluateWarp();
        projector.waitFinishedEvaluateWarp();  // returns although no evaluation ever completed
        EXPECT_EQ(plyraKindOf(job.finish()), c.kind);
        EXPECT_FALSE(projector.isEvaluateWarpFinished());

        if (c.deviceFails) {  // the next request is served as usual
            Job next(projector, set.getForwardMap(), reports, 1, &current);
            projector.beginEvaluateWarp();
            projector.waitFinishedEvaluateWarp();
            EXPECT_EQ(next.finish(), nullptr);
            EXPECT_TRUE(projector.isEvaluateWarpFinished());
            EXPECT_EQ(reports.segmentReports(), 1u);
        }
    }
}

TEST_F(WarpEvaluation, CancellingWaitsForTheRunningEvaluationToGiveUp) {
    auto gate = std::make_shared<FakeGate>();
    device.script(L"WarpInterface", L"evaluateWarp").returns(kFold).blockOn(gate);
    Job job(projector, warp(), reports, 1, &current);
    projector.beginEvaluateWarp();
    EXPECT_TRUE(gate->waitForWaiting(1));  // the device is evaluating
    current = 2;                           // cancel, as the editor does, then wait
    bool endedFirst = false;
    std::thread waiter([&] {
        projector.waitFinishedEvaluateWarp();
        endedFirst = projector.isEvaluateWarpFinished();  // the device's evaluation was over
    });
    gate->open();
    waiter.join();
    EXPECT_TRUE(endedFirst);
    EXPECT_EQ(job.finish(), nullptr);
    EXPECT_EQ(reports.segmentReports(), 0u);  // the device gave up on the old job
    EXPECT_TRUE(reports.errors.empty());
}

// A job that never gets its request is released by a cancel (it evaluates nothing) and the
// next request is served as usual.
TEST_F(WarpEvaluation, ACancelReleasesTheWaitingJobs) {
    device.script(L"WarpInterface", L"evaluateWarp").returns(kFold);
    Job first(projector, warp(), reports, 1, &current);
    Job second(projector, warp(), reports, 1, &current);
    while (projector.evaluateWarpJobs() < 2)
        std::this_thread::yield();
    projector.cancelEvaluateWarp();
    EXPECT_EQ(first.finish(), nullptr);
    EXPECT_EQ(second.finish(), nullptr);
    EXPECT_FALSE(first.evaluated());
    EXPECT_FALSE(second.evaluated());
    EXPECT_EQ(evaluations(), 0);
    EXPECT_EQ(projector.evaluateWarpJobs(), 0);

    Job next(projector, warp(), reports, 1, &current);
    projector.beginEvaluateWarp();
    EXPECT_EQ(next.finish(), nullptr);
    EXPECT_TRUE(next.evaluated());
    EXPECT_EQ(evaluations(), 1);
}

// A projector destroyed while jobs wait for a request releases them before it goes; a
// destructor that did not would leave them waiting on freed memory.
TEST(WarpEvaluationLifetime, TheDestructorReleasesTheWaitingJobs) {
    for (int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        FakeDevice device(warpDevice());
        device.script(L"WarpInterface", L"evaluateWarp").returns(kFold);
        auto projector = std::make_unique<TestProjector>();
        projector->setDevice(&device, nullptr);
        Set set(PlyraProjectorUID(L"P"), {320, 200}, L"Left", {3, 3});
        std::atomic<int> current{1};
        Reports reports;
        std::vector<std::unique_ptr<Job>> waiting;
        for (int k = 0; k < jobs; ++k)
            waiting.push_back(std::make_unique<Job>(*projector, set.getForwardMap(), reports, 1, &current));
        while (projector->evaluateWarpJobs() < jobs)
            std::this_thread::yield();
        projector.reset();
        for (auto& job : waiting) {
            EXPECT_EQ(job->finish(), nullptr);
            EXPECT_FALSE(job->evaluated());
        }
        EXPECT_EQ(device.log().count(L"WarpInterface", L"evaluateWarp"), 0);
    }
}

// The destructor also waits for an evaluation that runs on the device.
TEST(WarpEvaluationLifetime, TheDestructorWaitsForTheRunningEvaluation) {
    FakeDevice device(warpDevice());
    auto gate = std::make_shared<FakeGate>();
    device.script(L"WarpInterface", L"evaluateWarp").returns(kFold).blockOn(gate);
    auto projector = std::make_unique<TestProjector>();
    projector->setDevice(&device, nullptr);
    Set set(PlyraProjectorUID(L"P"), {320, 200}, L"Left", {3, 3});
    std::atomic<int> current{1};
    Reports reports;
    Job running(*projector, set.getForwardMap(), reports, 1, &current);
    projector->beginEvaluateWarp();
    ASSERT_TRUE(gate->waitForWaiting(1));
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        projector.reset();
        destroyed = true;
    });
    // The evaluation is still on the device: the projector must still be there.
    EXPECT_FALSE(destroyed.load());
    gate->open();
    destroyer.join();
    EXPECT_EQ(running.finish(), nullptr);
    EXPECT_TRUE(running.evaluated());
    EXPECT_EQ(reports.segmentReports(), 1u);
}
