// The send job of the application model: layers, permits, failures, cancel, blends, removal.

#include "JobTestSupport.h"
#include "PlyraMain/canvas/BlendStateManager.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "PlyraMain/shell/WarpEvaluator.h"
#include "PlyraControl/blend/Blend.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "RecordingMessageHook.h"

#include <QSignalSpy>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

using PlatformTesting::FakeGate;
using PlyraControl::MemoryLocation;
using PlyraMainTest::JobWorld;
using PlyraMainTest::kJobLocation;

namespace {

// Ends the message when the job as a whole fails. When single projectors fail, a list of their
// names stands there instead.
constexpr const char* kConnectionHint = "<p> <ul><li>Please check the projectors' connection.</li></ul><p>";

// Spinner texts arrive from the job's threads: recorded there under a lock.
class SpinnerRecorder {
public:
    // The direct connection runs the lambda on the emitting thread, so the texts keep their order
    // without an event loop. It captures this and lasts as long as the model, so the tests wait
    // for the job to end before the recorder goes.
    explicit SpinnerRecorder(PlyraModel& model) {
        QObject::connect(
            &model, &PlyraModel::spinnerMessage, &model,
            [this](const QString& text) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_texts.push_back(text);
            },
            Qt::DirectConnection);
    }
    // Returns a copy made under the lock, so the caller can go through it while more texts arrive.
    std::vector<QString> texts() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<QString> m_texts;
};

// A model whose automatic blend calculation is counted and may be made to fail.
class CountingModel : public PlyraModel {
public:
    // The draw manager's thread calls the model's virtual members: it works off its queue
    // before this class's part of the object goes, which changes the object's type under it.
    ~CountingModel() override { getTestPatternManager()->flushEventQueue(); }
    // Atomic because the job may write them on its own thread while the test reads them. A mode of
    // -1 means that no calculation has run yet.
    std::atomic<int> calculations{0};
    std::atomic<bool> failCalculation{false};
    std::atomic<int> modeDuringCalculation{-1};

protected:
    // Replaces the real calculation and does not call the base class. The count and the mode are
    // stored before the throw, so a failing calculation is recorded as well.
    void calculateAutomaticBlends(PlyraControl::Configuration& configuration) override {
        ++calculations;
        modeDuringCalculation = configuration.getBlendMode();
        if (failCalculation)
            throw std::runtime_error("calculation failed");
    }
};

// Gives a null string when nothing was emitted, so a missing status fails the comparison instead
// of reading from an empty list.
QString lastStatus(const QSignalSpy& spy) {
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

}  // namespace

// The rows show the bits: 1 is warp, 2 is blend, 8 is brightness uniformity, and 4 and 128 are the
// two masks. So 135 = 128 + 4 + 2 + 1 names everything except brightness uniformity. Bits 32 and
// 64 have no name: 64 alone gives an empty text and 1 | 32 is just warp. Zero has a text of its
// own.
TEST(LayersToText, NamesTheLayersOfABitSet) {
    struct Case {
        int layers;
        const char* text;
    };
    const Case cases[] = {{1, "warp"},
                          {3, "warp and blend"},
                          {142, "blend, mask, screen mask and brightness uniformity"},
                          {143, "all"},
                          {0, "empty blend"},
                          {64, ""},
                          {135, "warp, blend, mask and screen mask"},
                          {1 | 32, "warp"},
                          {8, "brightness uniformity"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layers);
        EXPECT_EQ(layersToText(c.layers, false), QString::fromLatin1(c.text));
        // Only the first letter changes. The check for empty is needed because 64 yields no text
        // and so has no character to replace.
        QString capital = QString::fromLatin1(c.text);
        if (!capital.isEmpty())
            capital[0] = capital[0].toUpper();
        EXPECT_EQ(layersToText(c.layers, true), capital);
    }
}

// Bit 1 without blend layers goes through saveWarp, blend layers without bit 1 through saveBlend,
// and both together through saveAll. The status is the capitalised layer text plus " sent", so
// flags 64, which have no name, leave only " sent".
TEST_F(JobWorld, EachLayerSetSavesThroughItsOperationAndReportsItsLayers) {
    struct Case {
        int flags;
        int enabledCleared;  // bits cleared in the send-enabled layers
        const wchar_t* interface;
        const wchar_t* operation;
        const char* status;
    };
    const Case cases[] = {
        {1, 0, L"WarpInterface", L"saveWarp", "Warp sent"},
        {143, 0, L"WarpInterface", L"saveAll", "All sent"},
        {142, 0, L"BlendingInterface", L"saveBlend", "Blend, mask, screen mask and brightness uniformity sent"},
        {64, 0, L"BlendingInterface", L"saveBlend", " sent"},
        {64, 143, L"BlendingInterface", L"saveBlend", " sent"},
        {143, 8, L"WarpInterface", L"saveAll", "Warp, blend, mask and screen mask sent"},
        {1 | 64, 0, L"WarpInterface", L"saveWarp", "Warp sent"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The log belongs to the fixture and outlives the model of one round, so it is emptied to
        // let the counts below start at zero.
        log->clear();
        PlyraModel model;
        // The index grows between the two ids, so the first round makes P1-0 and P2-1 and the next
        // one P1-1 and P2-2. No id comes back in a later round.
        const std::wstring first = L"P1-" + std::to_wstring(index++);
        addProjector(model, first, L"One");
        addProjector(model, L"P2-" + std::to_wstring(index), L"Two");
        selectAll(model);
        answerPowerPrompt(model, true);
        // Switches off the layers whose bit is in enabledCleared. In the row with 143 and 8 this
        // leaves 143 - 8 = 135: the save still goes through saveAll, but the status no longer
        // names brightness uniformity.
        for (ProjectorLayer layer : {ProjectorLayer::Blend, ProjectorLayer::Mask, ProjectorLayer::BrightnessUniformity,
                                     ProjectorLayer::ScreenMask})
            if (c.enabledCleared & layerBits(layer))
                model.setEnableSendFlag(layer, false);
        PlyraTest::RecordingMessageHook messages;
        QSignalSpy status(&model, &PlyraModel::statusMessage);
        model.sendToSelectedProjectors(c.flags);
        EXPECT_TRUE(model.isSending());
        ASSERT_TRUE(jobCompleted(model));
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(lastStatus(status), QString::fromLatin1(c.status));
        // Adds up all three operations, so a projector that was saved in two ways would push the
        // sum above 2.
        const int saves = log->count(L"WarpInterface", L"saveWarp") + log->count(L"WarpInterface", L"saveAll") +
                          log->count(L"BlendingInterface", L"saveBlend");
        EXPECT_EQ(saves, 2);  // one save per projector, of the expected kind
        EXPECT_EQ(log->count(c.interface, c.operation), 2);
        EXPECT_EQ(callsOf(first, c.interface, c.operation), 1);
    }
}

// Ten saves compete for four permits, and the test lets them through one at a time. A freed permit
// must go to a projector that has not saved yet.
TEST_F(JobWorld, AtMostFourProjectorsSaveAtOnce) {
    PlyraModel model;
    const auto gates = addGatedProjectors(model, L"P", 10);
    selectAll(model);
    answerPowerPrompt(model, true);
    model.sendToSelectedProjectors(1);
    const auto waiting = [&] { return waitingAt(gates); };
    for (int opened = 0; opened < 10; ++opened) {
        // Stays at 4 until fewer than four projectors are left. With 6 opened it is min(4, 4) = 4,
        // with 7 opened it is 3, and with 9 opened it is 1.
        const int expected = std::min(4, 10 - opened);
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return waiting() == expected; }, "the saves that hold a permit wait"));
        // Every save that began is waiting or was let through: none began beyond the permits.
        EXPECT_EQ(log->count(L"WarpInterface", L"saveWarp"), opened + expected);
        // Opens a single gate that holds a save, whichever comes first, because the order in which
        // projectors get their permits is not fixed.
        for (const auto& gate : gates) {
            if (gate->waiting() == 1) {
                ASSERT_TRUE(gate->waitForWaiting(1));
                gate->open();
                // The save must have left its gate before the next round counts. Otherwise the old
                // four could still be seen as waiting, and the check of the log would run before
                // the next save has begun.
                ASSERT_TRUE(PlyraTest::waitUntil([&] { return gate->waiting() == 0; }, "the save passes"));
                break;
            }
        }
    }
    ASSERT_TRUE(jobCompleted(model));
    EXPECT_EQ(log->count(L"WarpInterface", L"saveWarp"), 10);
}

TEST_F(JobWorld, FailedAndSkippedProjectorsAreNamedInOneBox) {
    {
        SCOPED_TRACE("two saves fail");
        PlyraModel model;
        // A result other than zero counts as a failure. The values 7 and 9 do not appear in the
        // message, and C, which succeeds, is not named.
        addProjector(model, L"PA", L"A").script(L"WarpInterface", L"saveWarp").returns(7);
        addProjector(model, L"PB", L"B").script(L"WarpInterface", L"saveWarp").returns(9);
        addProjector(model, L"PC", L"C");
        selectAll(model);
        answerPowerPrompt(model, true);
        PlyraTest::RecordingMessageHook messages;
        QSignalSpy status(&model, &PlyraModel::statusMessage);
        model.sendToSelectedProjectors(1);
        ASSERT_TRUE(jobCompleted(model));
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].kind, HVLCriticalMessage);
        EXPECT_EQ(messages.messages()[0].title, PlyraConstants::applicationName());
        const QString prefix = QStringLiteral("Plyra was unable to send warp to the following:<p> <ul>");
        // The order is the order of failure, which the two threads decide.
        EXPECT_TRUE(messages.texts()[0] == prefix + "<li>A</li><li>B</li></ul><p>" ||
                    messages.texts()[0] == prefix + "<li>B</li><li>A</li></ul><p>")
            << messages.texts()[0].toStdString();
        // Two failures out of three are enough for the whole send to be reported as failed.
        EXPECT_EQ(lastStatus(status), QStringLiteral("Send warp failed"));
    }
    {
        SCOPED_TRACE("a name is shown as text");
        PlyraModel model;
        // The message is HTML, so the name has to be escaped. Unescaped, its tags would turn the
        // A&B bold instead of being shown.
        addProjector(model, L"PAB", L"<b>A&B</b>").script(L"WarpInterface", L"saveWarp").returns(1);
        selectAll(model);
        answerPowerPrompt(model, true);
        PlyraTest::RecordingMessageHook messages;
        model.sendToSelectedProjectors(1);
        ASSERT_TRUE(jobCompleted(model));
        ASSERT_EQ(messages.texts().size(), 1u);
        EXPECT_EQ(messages.texts()[0], QStringLiteral("Plyra was unable to send warp to the following:<p> "
                                                      "<ul><li>&lt;b&gt;A&amp;B&lt;/b&gt;</li></ul><p>"));
    }
}

// Six projectors share four permits, so two are still waiting for theirs when the cancel comes.
// The four saves already begun are allowed to finish, and only the other two are reported.
TEST_F(JobWorld, ACancelBeforeTheirPermitsReportsTheProjectorsNotSent) {
    PlyraModel model;
    const auto gates = addGatedProjectors(model, L"C", 6);
    selectAll(model);
    answerPowerPrompt(model, true);
    PlyraTest::RecordingMessageHook messages;
    QSignalSpy status(&model, &PlyraModel::statusMessage);
    model.sendToSelectedProjectors(1);
    // The cancel has to wait for this state. An earlier one could stop more than two projectors,
    // and the counts below would not hold.
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return log->count(L"WarpInterface", L"saveWarp") == 4; },
                                     "four saves hold their permits"));
    // Must come before the gates open, because each finished save frees a permit that one of the
    // two remaining projectors could take.
    model.requestSendCancel();
    for (const auto& gate : gates)
        gate->open();
    ASSERT_TRUE(jobCompleted(model));
    EXPECT_EQ(log->count(L"WarpInterface", L"saveWarp"), 4);

    // Which four got a permit differs from run to run, so the expected names are taken from the
    // log: a projector without a saveWarp call was skipped.
    QStringList skipped;
    for (int i = 0; i < 6; ++i)
        if (callsOf(L"C" + std::to_wstring(i), L"WarpInterface", L"saveWarp") == 0)
            skipped << QStringLiteral("<li>C%1</li>").arg(i);
    ASSERT_EQ(skipped.size(), 2);
    const QString prefix = QStringLiteral("Plyra was unable to send warp to the following:<p> <ul>");
    ASSERT_EQ(messages.texts().size(), 1u);
    // The two skipped projectors can report in either order, so both orders are accepted.
    EXPECT_TRUE(messages.texts()[0] == prefix + skipped[0] + skipped[1] + "</ul><p>" ||
                messages.texts()[0] == prefix + skipped[1] + skipped[0] + "</ul><p>")
        << messages.texts()[0].toStdString();
    EXPECT_EQ(lastStatus(status), QStringLiteral("Send warp failed"));
}

// Flags 3 ask for warp and blend, and the planar mode makes the job calculate blends before it
// sends. The exception thrown there ends the job before any save.
TEST_F(JobWorld, AFailingJobReportsTheLayersAndReleasesTheBlendMode) {
    CountingModel model;
    addProjector(model, L"P1", L"One");
    selectAll(model);
    answerPowerPrompt(model, true);
    auto configuration = model.document->getConfiguration();
    configuration->setBlendMode(BlendModePlanar);
    model.failCalculation = true;
    PlyraTest::RecordingMessageHook messages;
    QSignalSpy status(&model, &PlyraModel::statusMessage);
    SpinnerRecorder spinner(model);
    model.sendToSelectedProjectors(3);
    ASSERT_TRUE(jobCompleted(model));
    EXPECT_EQ(model.calculations.load(), 1);
    EXPECT_EQ(model.modeDuringCalculation.load(), int(BlendModePlanar));
    ASSERT_EQ(messages.texts().size(), 1u);
    // The failure belongs to no single projector, so the text names the layers and adds the hint
    // about the connection.
    EXPECT_EQ(messages.texts()[0], QStringLiteral("Plyra was unable to send warp and blend.") + kConnectionHint);
    EXPECT_EQ(lastStatus(status), QStringLiteral("Send warp and blend failed"));
    EXPECT_EQ(log->count(L"WarpInterface", L"saveAll"), 0);
    // Released: a new mode is seen at once.
    configuration->setBlendMode(BlendModeAdvancedPlanar);
    EXPECT_EQ(configuration->getBlendMode(), BlendModeAdvancedPlanar);
    // The failed job must not leave the blend state manager stopped.
    EXPECT_TRUE(model.getBlendStateManager()->isRunning());
}

// A calculation needs both an automatic mode and blend among the layers. The rows that calculate
// all contain bit 2 (142 = 128 + 8 + 4 + 2), while the last row has the planar mode but only bit
// 1.
TEST_F(JobWorld, AutomaticBlendsAreCalculatedOnlyForBlendsOfTheAutomaticModes) {
    struct Case {
        BlendMode mode;
        int flags;
        bool calculated;
    };
    const Case cases[] = {{BlendModePlanar, 3, true},         {BlendModeSpherical, 142, true},
                          {BlendModeAdvancedPlanar, 2, true}, {BlendModeBasicCentric, 3, false},
                          {BlendModeCustomPlanar, 3, false},  {BlendModePlanar, 1, false}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flags " << c.flags);
        CountingModel model;
        // The index runs on through the cases, so the ids are One0, Two1, Three2, then One3 and so
        // on, and none is used twice.
        for (const wchar_t* name : {L"One", L"Two", L"Three"})
            addProjector(model, name + std::to_wstring(index++), name);
        selectAll(model);
        answerPowerPrompt(model, true);
        model.document->getConfiguration()->setBlendMode(c.mode);
        SpinnerRecorder spinner(model);
        model.sendToSelectedProjectors(c.flags);
        ASSERT_TRUE(jobCompleted(model));
        EXPECT_EQ(model.calculations.load(), c.calculated ? 1 : 0);
        // The text about finishing is expected in every case, even when nothing is calculated.
        // Calculating comes between it and sending, so planar with flags 1 gives just "Finishing
        // automatic blends" and "Sending warp".
        QStringList expected{QStringLiteral("Finishing automatic blends")};
        if (c.calculated)
            expected << QStringLiteral("Calculating automatic blends");
        expected << QStringLiteral("Sending ") + layersToText(c.flags, false);
        const std::vector<QString> texts = spinner.texts();
        EXPECT_EQ(QStringList(texts.begin(), texts.end()), expected);
        // The mode set before the send must still be there after it.
        EXPECT_EQ(model.document->getConfiguration()->getBlendMode(), c.mode);
    }
}

// Each block takes away one condition for a send. A refused send is seen at once, because
// isSending is already false when the call returns, so only the block that does send waits for a
// job.
TEST_F(JobWorld, NoSendWithoutValidLocationOrPowerOrSelection) {
    {
        SCOPED_TRACE("the location stays invalid");
        PlyraModel model;
        addProjector(model, L"P1a", L"One");
        // An invalid location makes the model emit memLocNotSet once. As nobody sets a location in
        // answer, no job starts.
        model.document->getConfiguration()->setMemoryLocation(MemoryLocation::kInvalidMemoryLocation);
        selectAll(model);
        answerPowerPrompt(model, true);
        QSignalSpy notSet(&model, &PlyraModel::memLocNotSet);
        QSignalSpy ribbon(&model, &PlyraModel::ribbonNeedsUpdate);
        model.sendToSelectedProjectors(1);
        EXPECT_EQ(notSet.count(), 1);
        EXPECT_EQ(ribbon.count(), 1);
        EXPECT_FALSE(model.isSending());
        EXPECT_EQ(log->count(L"WarpInterface", L"saveWarp"), 0);
    }
    {
        SCOPED_TRACE("the operator sets the location when asked");
        PlyraModel model;
        addProjector(model, L"P1b", L"One");
        model.document->getConfiguration()->setMemoryLocation(MemoryLocation::kInvalidMemoryLocation);
        selectAll(model);
        answerPowerPrompt(model, true);
        // The slot runs inside the emission because signal and model are on the same thread. The
        // location is therefore valid when the model goes on after the signal, and the same call
        // still sends.
        QObject::connect(&model, &PlyraModel::memLocNotSet, &model,
                         [&] { model.document->getConfiguration()->setMemoryLocation(kJobLocation); });
        model.sendToSelectedProjectors(1);
        ASSERT_TRUE(jobCompleted(model));
        EXPECT_EQ(log->count(L"WarpInterface", L"saveWarp"), 1);
    }
    {
        SCOPED_TRACE("the operator declines powering on");
        PlyraModel model;
        addProjector(model, L"P1c", L"One");
        selectAll(model);
        answerPowerPrompt(model, false);
        PlyraTest::RecordingMessageHook messages;
        model.sendToSelectedProjectors(143);
        EXPECT_FALSE(model.isSending());
        // Declining is the operator's own choice, so no message box follows.
        EXPECT_TRUE(messages.messages().empty());
        EXPECT_EQ(log->count(L"WarpInterface", L"saveAll"), 0);
    }
    {
        SCOPED_TRACE("nothing selected");
        PlyraModel model;
        addProjector(model, L"P1d", L"One");
        answerPowerPrompt(model, true);
        int prompts = 0;
        QObject::connect(&model, &PlyraModel::promptUserPowerOnProjectorsIfNeeded, &model, [&] { ++prompts; });
        model.sendToSelectedProjectors(1);
        EXPECT_FALSE(model.isSending());
        // An empty selection ends the send before the question about power, so the operator is not
        // asked for nothing.
        EXPECT_EQ(prompts, 0);
    }
}

// The gate holds the save of P1, which keeps the job running while the test looks at the model.
// Only P1 is selected, so P2 stays free for points during the send.
TEST_F(JobWorld, ASendTakesItsProjectorsAndAnnouncesABlendChangeAfterIt) {
    PlyraModel model;
    auto gate = std::make_shared<FakeGate>();
    addProjector(model, L"P1", L"One").script(L"WarpInterface", L"saveWarp").blockOn(gate);
    addProjector(model, L"P2", L"Two");
    model.getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(L"P1"), true);
    answerPowerPrompt(model, true);
    QSignalSpy changed(&model, &PlyraModel::blendChanged);
    int prompts = 0;
    QObject::connect(&model, &PlyraModel::promptUserPowerOnProjectorsIfNeeded, &model, [&] { ++prompts; });
    model.sendToSelectedProjectors(1);
    ASSERT_TRUE(gate->waitForWaiting(1));
    EXPECT_FALSE(model.canSendPointsToProjector(PlyraProjectorUID(L"P1")));
    EXPECT_TRUE(model.canSendPointsToProjector(PlyraProjectorUID(L"P2")));
    model.sendToSelectedProjectors(1);  // refused while one runs
    EXPECT_EQ(prompts, 1);
    // Two changes during the send are held back and become one blendChanged after it.
    model.notifyBlendChanged();
    model.notifyBlendChanged();
    EXPECT_EQ(changed.count(), 0);
    gate->open();
    ASSERT_TRUE(jobCompleted(model));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(model.canSendPointsToProjector(PlyraProjectorUID(L"P1")));
    // The second request was dropped and not queued: P1 is saved once.
    EXPECT_EQ(log->count(L"WarpInterface", L"saveWarp"), 1);
}

TEST_F(JobWorld, DestroyingTheModelWaitsForItsSend) {
    // Destroyed while four saves wait at their gates, or at once, perhaps before the job's first
    // step. Either way the model returns only after the job, before the devices go.
    for (const bool waitForSaves : {true, false}) {
        SCOPED_TRACE(waitForSaves ? "during the saves" : "right after the start");
        log->clear();
        std::vector<std::shared_ptr<FakeGate>> gates;
        // Declared outside the model's block, as are the gates, because the opener still uses them
        // while the model is being destroyed and is joined only afterwards.
        std::thread opener;
        {
            PlyraModel model;
            gates = addGatedProjectors(model, waitForSaves ? L"W" : L"N", 6);
            selectAll(model);
            answerPowerPrompt(model, true);
            model.sendToSelectedProjectors(1);
            if (waitForSaves) {
                ASSERT_TRUE(PlyraTest::waitUntil([&] { return log->count(L"WarpInterface", L"saveWarp") == 4; },
                                                 "four saves hold their permits"));
            }
            // The destructor waits for the job, and the job's saves wait at the gates. Another
            // thread has to open them, since this one is about to block.
            opener = std::thread([&gates] {
                for (const auto& gate : gates)
                    gate->open();
            });
        }
        opener.join();
        const int saves = log->count(L"WarpInterface", L"saveWarp");
        // Four saves had begun in the first round, so at least those are in the log. In the second
        // round the job may end before its first save, so any number from 0 to 6 is right.
        EXPECT_GE(saves, waitForSaves ? 4 : 0);
        EXPECT_LE(saves, 6);
        for (const auto& gate : gates)
            EXPECT_EQ(gate->waiting(), 0);
        EXPECT_TRUE(log->violations().empty());
    }
}

// The blocks remove the selected projectors in different situations: the last one, one of two, one
// with a warp evaluator and one that is being sent to.
TEST_F(JobWorld, RemovingProjectorsUpdatesTheBlendMode) {
    {
        SCOPED_TRACE("the last projector");
        PlyraModel model;
        addProjector(model, L"R1", L"One");
        model.document->getConfiguration()->setBlendMode(BlendModeManual);
        selectAll(model);
        QSignalSpy aboutToGo(&model, &PlyraModel::projectorAboutToBeRemoved);
        QSignalSpy removed(&model, &PlyraModel::projectorRemoved);
        ScopedTimeSource time(std::make_shared<VirtualTimeSource>());
        // Started here so that the check at the end of the block shows that a removal leaves the
        // manager running.
        model.getBlendStateManager()->start();
        model.removeProjector();
        EXPECT_EQ(model.document->getNumberOfProjectors(), 0);
        // The projector's set goes with it, and without any set the manual mode falls back to
        // none.
        EXPECT_EQ(model.document->getConfiguration()->getSetCount(), 0);
        EXPECT_EQ(model.document->getConfiguration()->getBlendMode(), BlendModeNone);
        EXPECT_EQ(aboutToGo.count(), 1);
        EXPECT_EQ(removed.count(), 1);
        EXPECT_TRUE(model.getProjectorSelection()->listIsEmpty());
        EXPECT_TRUE(model.getBlendStateManager()->isRunning());
    }
    {
        SCOPED_TRACE("one of two in planar mode");
        PlyraModel model;
        addProjector(model, L"R2", L"One");
        addProjector(model, L"R3", L"Two");
        // Places the two sets side by side, so each has a neighbour to blend with.
        setOf(model, L"R2").setCanvasPosition({0, 0});
        setOf(model, L"R3").setCanvasPosition({1, 0});
        auto configuration = model.document->getConfiguration();
        configuration->setBlendMode(BlendModePlanar);
        configuration->calculatePlanarBlendPositions();
        // Makes sure that R2 really gave up part of its right side to the neighbour. Otherwise the
        // full area expected after the removal would prove nothing.
        ASSERT_LT(setOf(model, L"R2").getBlend()->getPlanarBlendPosition().right, 1.0);
        model.getProjectorSelection()->changeSelectedProjector(PlyraProjectorUID(L"R3"), true);
        QSignalSpy changed(&model, &PlyraModel::blendChanged);
        ScopedTimeSource time(std::make_shared<VirtualTimeSource>());
        model.removeProjector();
        EXPECT_EQ(changed.count(), 1);
        // One set is left, so the mode stays planar, unlike in the block above where the last
        // projector went.
        EXPECT_EQ(configuration->getBlendMode(), BlendModePlanar);
        ASSERT_EQ(configuration->getSetCount(), 1);
        // Alone on the wall it covers the whole canvas again.
        EXPECT_EQ(setOf(model, L"R2").getBlend()->getPlanarBlendPosition(), (PlanarBlendPosition{0, 0, 1, 1}));
    }
    {
        SCOPED_TRACE("with a warp evaluator");  // which reads the projector and its set
        PlyraModel model;
        addProjector(model, L"R5", L"Five");
        WarpEvaluator* evaluator = model.getWarpEvaluator(PlyraProjectorUID(L"R5"));
        ASSERT_NE(evaluator, nullptr);
        evaluator->evalWarp();
        selectAll(model);
        ScopedTimeSource time(std::make_shared<VirtualTimeSource>());
        model.removeProjector();
        EXPECT_EQ(model.document->getNumberOfProjectors(), 0);
        // The model gives out no evaluator for a removed projector. The pointer fetched before the
        // removal is not used again.
        EXPECT_EQ(model.getWarpEvaluator(PlyraProjectorUID(L"R5")), nullptr);
        EXPECT_TRUE(log->violations().empty());
    }
    {
        SCOPED_TRACE("during a send");
        PlyraModel model;
        auto gate = std::make_shared<FakeGate>();
        addProjector(model, L"R4", L"Four").script(L"WarpInterface", L"saveWarp").blockOn(gate);
        selectAll(model);
        answerPowerPrompt(model, true);
        // Needs no lock: the model is the context object, so a signal from a job's thread is
        // delivered on the model's thread, which is the one running this test.
        std::vector<QString> events;
        QObject::connect(&model, &PlyraModel::statusMessage, &model,
                         [&](const QString& text) { events.push_back(text); });
        QObject::connect(&model, &PlyraModel::projectorRemoved, &model,
                         [&] { events.push_back(QStringLiteral("removed")); });
        model.sendToSelectedProjectors(1);
        ASSERT_TRUE(gate->waitForWaiting(1));
        ScopedTimeSource time(std::make_shared<VirtualTimeSource>());
        // Opens the gate from another thread because removeProjector blocks this one until the
        // send has ended.
        std::thread opener([&gate] { gate->open(); });
        model.removeProjector();  // waits for the send, which is reported first
        opener.join();
        EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("Warp sent"), QStringLiteral("removed")}));
        EXPECT_EQ(model.document->getNumberOfProjectors(), 0);
        EXPECT_TRUE(log->violations().empty());
    }
}
