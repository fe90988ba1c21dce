// The projector jobs under many rounds at once with the draw manager's thread asking the
// model about them; run under the thread and address sanitizers.

#include "JobTestSupport.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "RecordingMessageHook.h"

#include <atomic>
#include <thread>

using PlyraMainTest::JobWorld;

namespace {
constexpr int kProjectors = 6;
constexpr int kRounds = 12;
constexpr int kRequestsPerRound = 3000;
}  // namespace

// Sends and pattern jobs run one after the other while another thread asks which projectors
// may get points and queues point requests; some sends are cancelled, some models destroyed
// in the middle of their send. Every job ends, every save that began is answered, and no
// device is called once its manager let it go.
TEST_F(JobWorld, JobsHoldTheirThreadRulesWhileOthersAsk) {
    PlyraTest::RecordingMessageHook messages;  // cancelled sends report the projectors not sent
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        auto model = std::make_unique<PlyraModel>();
        std::vector<PlyraProjectorUID> uids;
        for (int i = 0; i < kProjectors; ++i) {
            const std::wstring uid = L"R" + std::to_wstring(round) + L"-" + std::to_wstring(i);
            addProjector(*model, uid, L"S");
            uids.emplace_back(uid);
        }
        selectAll(*model);
        answerPowerPrompt(*model, true);
        std::atomic<bool> stop{false};
        PlyraModel* asked = model.get();
        std::thread reader([&] {
            TestPatternDrawManager& draw = *asked->getTestPatternManager();
            for (int i = 0; !stop.load() && i < kRequestsPerRound; ++i) {
                const PlyraProjectorUID& uid = uids[size_t(i) % uids.size()];
                (void)asked->canSendPointsToProjector(uid);
                (void)asked->isSending();
                draw.queueUpdateSelectedPointsEvent(uid, {{i % 50, 1}}, false);
            }
        });
        model->sendToSelectedProjectors(round % 2 == 0 ? 1 : 143);
        if (round % 3 == 1)
            model->requestSendCancel();
        if (round % 4 == 3) {
            stop = true;
            reader.join();
            model.reset();  // during the send
            EXPECT_TRUE(log->violations().empty());
            continue;
        }
        ASSERT_TRUE(jobCompleted(*model));
        model->alignmentTestPatternPlanar(1, 8, 0);
        ASSERT_TRUE(jobCompleted(*model));
        stop = true;
        reader.join();
        model.reset();
        EXPECT_TRUE(log->violations().empty());
    }
}
