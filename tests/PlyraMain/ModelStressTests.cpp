// The classes of the application model that other threads use, held to their thread rules
// under many threads at once; run under the thread and address sanitizers.
#include "ModelTestSupport.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "PlyraMain/shell/WarpEvaluator.h"
#include "PlyraControl/document/Configuration.h"
#include "PlyraControl/document/Set.h"
#include "Testing/FakeScript.h"

#include <QThreadPool>

#include <atomic>
#include <thread>
#include <vector>

using PlyraMainTest::ModelWorld;

namespace {
constexpr int kThreads = 6;
constexpr int kRounds = 200;
}  // namespace

// Queue operations from several threads while the draw thread works them off and resets
// come in between: every flush returns, and the last queued state is one that was asked for.
TEST_F(ModelWorld, DrawManagerTakesRequestsFromManyThreads) {
    PlyraModel model;
    for (int i = 0; i < kThreads; ++i)
        model.addProjector(makeProjector(L"P" + std::to_wstring(i), L"n"));
    TestPatternDrawManager& manager = *model.getTestPatternManager();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const PlyraProjectorUID uid(L"P" + std::to_wstring(t));
            for (int i = 0; i < kRounds; ++i) {
                manager.queueUpdateEnabledEvent(uid, i % 3 != 0);
                manager.queueUpdateColourEvent(uid, TestPatternInterface::TestPatternColour(1 + i % 7));
                manager.queueUpdateSelectedPointsEvent(uid, {{i, t}, {t, i}}, i % 5 == 0);
                if (i % 50 == 0) {
                    manager.queueClearEvent(uid);
                    manager.flushEventQueue();
                }
                if (t == 0 && i % 40 == 0)
                    model.resetTestPatternStateToFresh();
                (void)manager.getLastQueuedDrawState(uid);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    manager.flushEventQueue();
    for (int t = 0; t < kThreads; ++t) {
        const auto state = manager.getLastQueuedDrawState(PlyraProjectorUID(L"P" + std::to_wstring(t)));
        if (!state.isValid())
            continue;  // reset last
        ASSERT_EQ(state.selectedPoints.size(), 2u);
        EXPECT_EQ(state.selectedPoints[0].y, t);
    }
    EXPECT_TRUE(log->violations().empty());
}

// The draw thread and other threads ask the model while the UI thread adds projectors and
// marks sends running.
TEST_F(ModelWorld, ModelAnswersOtherThreadsWhileProjectorsAreAdded) {
    struct JobModel : PlyraModel {
        // The draw manager's thread calls the model's virtual members: it works off its queue
        // before this class's part of the object goes, which changes the object's type under it.
        ~JobModel() override { getTestPatternManager()->flushEventQueue(); }
        using PlyraModel::setSendRunning;
    };
    JobModel model;
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            while (!done.load()) {
                const PlyraProjectorUID uid(L"S" + std::to_wstring(t));
                (void)model.canSendPointsToProjector(uid);
                (void)model.isSending();
                (void)model.findProjectorDevice(uid);
                if (t == 0)
                    (void)model.getProjectorNamesThatFailedSendingTestPattern();
            }
        });
    }
    for (int i = 0; i < 40; ++i) {
        model.addProjector(makeProjector(L"S" + std::to_wstring(i), L"n"));
        model.setSendRunning(i % 2 == 0, {PlyraProjectorUID(L"S1")});
        model.getTestPatternManager()->queueUpdateEnabledEvent(PlyraProjectorUID(L"S" + std::to_wstring(i)), true);
    }
    done = true;
    for (auto& reader : readers)
        reader.join();
    model.setSendRunning(false);
    model.getTestPatternManager()->flushEventQueue();
    EXPECT_EQ(model.document->getNumberOfProjectors(), 40);
    EXPECT_NE(model.findProjectorDevice(PlyraProjectorUID(L"S39")), nullptr);
}

// Requests from many threads while the UI thread starts and stops the manager.
TEST(BlendStateManagerStress, RequestsFromManyThreadsWhileStartedAndStopped) {
    std::atomic<int> calculations{0};
    BlendStateManager manager([&] { ++calculations; });
    std::atomic<int> ready{0};
    QObject::connect(&manager, &BlendStateManager::blendReady, [&] { ++ready; });
    std::atomic<bool> done{false};
    std::vector<std::thread> requesters;
    for (int t = 0; t < kThreads; ++t)
        requesters.emplace_back([&] {
            while (!done.load()) {
                manager.setDirty();
                (void)manager.isDirty();
            }
        });
    for (int i = 0; i < 100; ++i) {
        manager.start();
        manager.stop();
    }
    done = true;
    for (auto& requester : requesters)
        requester.join();
    EXPECT_GE(calculations.load(), ready.load());
    EXPECT_FALSE(manager.isRunning());
}

// Many requests and cancellations of several evaluators, whose jobs run on the pool at once.
TEST_F(ModelWorld, WarpEvaluationsRunOnThePoolWhileTheUiRequestsAndCancels) {
    PlyraModel model;
    std::vector<WarpEvaluator*> evaluators;
    for (int i = 0; i < 4; ++i) {
        const std::wstring uid = L"W" + std::to_wstring(i);
        model.addProjector(makeProjector(uid, L"n"));
        deviceOf(uid).script(L"WarpInterface", L"evaluateWarp").returns(WarpLineSegmentList{{0, 0, 1, 1, 1}});
        WarpEvaluator* evaluator = model.getWarpEvaluator(PlyraProjectorUID(uid));
        ASSERT_NE(evaluator, nullptr);
        evaluator->setLineSegmentsCallback([](WarpLineSegmentList) {});
        evaluators.push_back(evaluator);
    }
    for (int i = 0; i < kRounds; ++i) {
        for (WarpEvaluator* evaluator : evaluators)
            evaluator->evalWarp();
        if (i % 25 == 0)
            model.cancelAllWarpEvaluatorJobs();
        if (i % 60 == 0)
            evaluators[0]->setLineSegmentsCallback([](WarpLineSegmentList) {});
    }
    model.cancelAllWarpEvaluatorJobs();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model.document->getProjectorByUID(PlyraProjectorUID(L"W" + std::to_wstring(i)))->evaluateWarpJobs(),
                  0);
    model.clear();  // cancels and deletes every evaluator
}
