/*
 * Runs the warp evaluation against synthetic fields and checks the line segments it reports for
 * folded places. Each test wraps a field in a mesh, passes it through a helper that turns the
 * callbacks into a plain result, and compares counts and coordinates with the sampling grid.
 * Vertical lines come first in the list, then horizontal ones, and several tests index by that
 * order. Cancellation works through a shared job counter: a run goes on while the counter equals
 * its own job number.
 */
#include "DeviceManager/Jaydev/JsonWarp.h"

#include "GeometryFakes.h"
#include "ScriptedLink.h"

#include "Transforms/Testing/Fields.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

using Halvane::Transforms::Testing::CountingField;
using Halvane::Transforms::Testing::FunctionField;
using Jaydev::JsonWarp;
using JaydevTest::TestMesh;

namespace {

// The callback count is kept beside the list because an empty list that was reported and no report
// at all mean different things.
struct Evaluation {
    int callbacks = 0;
    WarpLineSegmentList segments;
    int messages = 0;
};

Evaluation evaluate(JsonWarp& warp, MeshProxy* mesh, int job = 7, const std::atomic<int>* currentJob = nullptr) {
    Evaluation result;
    // The callbacks write into a local by reference, so this helper depends on evaluateWarp making
    // its calls before it returns.
    warp.evaluateWarp(
        mesh,
        [&](WarpLineSegmentList list) {
            ++result.callbacks;
            result.segments = std::move(list);
        },
        [&](std::wstring) { ++result.messages; }, job, currentJob);
    return result;
}

struct WarpEvaluation : ::testing::Test {
    // Declared before warp, which holds its address, so it is constructed earlier and destroyed
    // later.
    ScriptedCommunicator communicator;
    JsonWarp warp{&communicator};
    // Starts at the default job number of evaluate, so a run counts as current until a test
    // changes it.
    std::atomic<int> currentJob{7};
};

TEST_F(WarpEvaluation, AnUnfoldedWarpReportsOneEmptyList) {
    const FunctionField identity = FunctionField::identity(1920, 1080);
    const CountingField counting(identity);
    TestMesh mesh(&counting, 1920, 1080);
    const Evaluation result = evaluate(warp, &mesh, 7, &currentJob);
    EXPECT_EQ(result.callbacks, 1);
    EXPECT_TRUE(result.segments.empty());
    EXPECT_EQ(result.messages, 0);
    // rows = 9: 17 vertical and 10 horizontal lines of 51 samples, three maps each.
    EXPECT_EQ(counting.mapCalls(), (17 * 51 + 10 * 51) * 3);
    EXPECT_EQ(counting.mapCalls(), 4131);
    EXPECT_EQ(communicator.written(), "") << "evaluated here, not on the device";

    // Without a counter there is nothing to compare the job with, and the run still reports.
    const Evaluation uncancellable = evaluate(warp, &mesh, 7, nullptr);
    EXPECT_EQ(uncancellable.callbacks, 1);
}

TEST_F(WarpEvaluation, AMirroredWarpFoldsEverywhereButTheFirstSampleOfEachLine) {
    const FunctionField mirror = FunctionField::mirrorX(1920, 1080);
    TestMesh mesh(&mirror, 1920, 1080);
    const Evaluation result = evaluate(warp, &mesh, 7, &currentJob);
    ASSERT_EQ(result.callbacks, 1);
    // Each line of 51 samples yields 50 segments, as the first sample has no predecessor. The size
    // is asserted because the fixed indices below depend on it.
    ASSERT_EQ(result.segments.size(), 1350u);  // 17 × 50 vertical, 10 × 50 horizontal
    const WarpLineSegment& first = result.segments.front();
    EXPECT_EQ(first.x1, 0.0);
    // Samples lie 1080 / 50 = 21.6 apart, and a segment runs from the current sample back to the
    // previous one.
    EXPECT_EQ(first.y1, 21.6);
    EXPECT_EQ(first.x2, 0.0);
    EXPECT_EQ(first.y2, 0.0);
    // The 17 × 50 = 850 vertical segments fill indices 0 to 849, so the horizontal ones begin at
    // 850, with a step of 1920 / 50 = 38.4.
    const WarpLineSegment& lastVertical = result.segments[849];
    EXPECT_EQ(lastVertical.x1, 1920.0);
    EXPECT_EQ(lastVertical.y1, 1080.0);
    const WarpLineSegment& firstHorizontal = result.segments[850];
    EXPECT_EQ(firstHorizontal.x1, 38.4);
    EXPECT_EQ(firstHorizontal.y1, 0.0);
    EXPECT_EQ(firstHorizontal.x2, 0.0);
    EXPECT_EQ(firstHorizontal.y2, 0.0);
    EXPECT_EQ(result.segments.back().y1, 1080.0);
    for (const WarpLineSegment& segment : result.segments)
        ASSERT_EQ(segment.kind, 1);
}

TEST_F(WarpEvaluation, AFieldThatCannotMapCountsAsAFold) {
    const FunctionField nan = FunctionField::nanEverywhere(100, 100);
    TestMesh mesh(&nan, 100, 100);
    // rows = 16: 17 vertical and 17 horizontal lines, 50 segments each.
    EXPECT_EQ(evaluate(warp, &mesh).segments.size(), 17u * 50u * 2u);
}

TEST_F(WarpEvaluation, AChangedJobCounterEndsTheRunWithoutACallback) {
    std::atomic<long long> calls{0};
    const FunctionField cancelling(1920, 1080, [&](float x, float y) {
        // With three maps per sample, 333 samples use 999 calls, so call 1000 is the first map of
        // sample 334. Its other two maps may still run, which gives the upper bound of 1002.
        if (++calls == 1000)
            currentJob = 8;
        return Point<float, 2>(x, y);
    });
    TestMesh mesh(&cancelling, 1920, 1080);
    const Evaluation result = evaluate(warp, &mesh, 7, &currentJob);
    EXPECT_EQ(result.callbacks, 0);
    EXPECT_LE(calls.load(), 1002) << "no sample after the change";
    EXPECT_GE(calls.load(), 1000);
}

TEST_F(WarpEvaluation, AWideWindowSamplesItsTopAndBottomLines) {
    const FunctionField mirror = FunctionField::mirrorX(1920, 100);
    TestMesh mesh(&mirror, 1920, 100);
    const Evaluation result = evaluate(warp, &mesh, 7, &currentJob);
    // Sixteen columns over 1920 would give 100 × 16 / 1920, about 0.83 rows. Two horizontal lines
    // are still expected, one at each edge.
    ASSERT_EQ(result.segments.size(), 17u * 50u + 2u * 50u);
    // The set reduces the 100 horizontal segments to their distinct heights, so a missing or
    // additional line would show.
    std::set<double> rows;
    for (std::size_t i = 850; i < result.segments.size(); ++i) {
        rows.insert(result.segments[i].y1);
        ASSERT_FALSE(std::isnan(result.segments[i].x1));
    }
    EXPECT_EQ(rows, (std::set<double>{0.0, 100.0}));
}

TEST_F(WarpEvaluation, NothingToSampleGivesOneEmptyList) {
    const FunctionField identity = FunctionField::identity(1920, 1080);
    const CountingField counting(identity);
    TestMesh empty(&counting, 0, 1080);
    TestMesh flat(&counting, 1920, -1);
    TestMesh noField(nullptr, 1920, 1080);
    // Zero width, negative height, a missing field and a null mesh each still report once, so a
    // caller waiting for a result gets one.
    for (MeshProxy* mesh : std::vector<MeshProxy*>{&empty, &flat, &noField, nullptr}) {
        const Evaluation result = evaluate(warp, mesh, 7, &currentJob);
        EXPECT_EQ(result.callbacks, 1);
        EXPECT_TRUE(result.segments.empty());
    }
    EXPECT_EQ(counting.mapCalls(), 0);
    warp.evaluateWarp(&empty, {}, {}, 7, &currentJob);  // no target: nothing to call
}

// The evaluation runs on a worker while the device is used and another thread moves the job
// counter on: every run either reports once or ends silently, and the remote calls are
// unaffected.
TEST_F(WarpEvaluation, RunsBesideRemoteCallsAndACancellingThread) {
    JaydevTest::answerWith(communicator, "5");
    const FunctionField identity = FunctionField::identity(640, 480);
    TestMesh mesh(&identity, 640, 480);
    std::atomic<bool> done{false};
    std::atomic<int> reported{0};
    std::atomic<int> silent{0};
    std::thread evaluator([&] {
        for (int run = 0; run < 40; ++run) {
            // Read anew for each run, so that it starts with a recent number. The canceller may
            // move the counter on at any point after this, even before the first sample.
            const int job = currentJob.load();
            const Evaluation result = evaluate(warp, &mesh, job, &currentJob);
            (result.callbacks == 1 ? reported : silent)++;
        }
        // Ends the canceller's loop, which has no other way out, so it has to follow the last run.
        done = true;
    });
    std::thread canceller([&] {
        while (!done)
            currentJob.fetch_add(1);
    });
    int answers = 0;
    // The remote calls use the same warp object from this thread while the evaluator is sampling.
    for (int i = 0; i < 40; ++i)
        answers += warp.getSharpness() == 5 ? 1 : 0;
    evaluator.join();
    canceller.join();
    // How the runs divide between reported and silent depends on timing, so only the sum is fixed.
    // Both counters are read after the joins, when they no longer change.
    EXPECT_EQ(reported + silent, 40);
    EXPECT_EQ(answers, 40);
}

}  // namespace
