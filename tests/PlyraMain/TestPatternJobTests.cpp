// Test patterns drawn from the application model, and their clearing.

#include "JobTestSupport.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "PlyraScreen/FlatScreen.h"
#include "RecordingMessageHook.h"

#include <QSignalSpy>

#include <map>
#include <set>
#include <stdexcept>

namespace D2 = Halvane::DeviceFramework2::Device;
using PlatformTesting::FakeDevice;
using PlatformTesting::FakeGate;
using PlyraMainTest::JobWorld;

namespace {

// Spelled the way the log writes the last three arguments of drawLines, so they compare directly
// with what lineColours() cuts out.
const std::wstring kGreen = L"0, 255, 0", kRed = L"255, 0, 0";

// The colours ("r, g, b") of the lines drawn on each device.
std::map<std::wstring, std::set<std::wstring>> lineColours(const PlatformTesting::FakeCallLog& log) {
    // Repeated colours collapse in the set, and a device without lines gets no entry at all, so
    // comparing the whole map also shows which devices were drawn on.
    std::map<std::wstring, std::set<std::wstring>> colours;
    for (const auto& call : log.calls()) {
        if (call.operation != L"drawLines")
            continue;
        // x1, y1, x2, y2, r, g, b: the colour is what follows the fourth separator.
        size_t at = 0;
        // With "0, 0, 9, 0, 0, 255, 0" the position moves to 3, 6, 9 and 12, and the rest from 12
        // is "0, 255, 0". This relies on at least four separators being there.
        for (int i = 0; i < 4; ++i)
            at = call.arguments.find(L", ", at) + 2;
        colours[call.device].insert(call.arguments.substr(at));
    }
    return colours;
}

// Counts drawLines calls, each of which carries one line. The uid must match exactly.
int linesOf(const PlatformTesting::FakeCallLog& log, const std::wstring& uid) {
    int count = 0;
    for (const auto& call : log.calls())
        count += call.device == uid && call.operation == L"drawLines";
    return count;
}

}  // namespace

// At density 1 the sum of column and row decides: C00 (0) and C11 (2) are green, C10 (1) and C21
// (3) are red. At density 0 both colours appear on each projector, so parity no longer shows in
// the sets.
TEST_F(JobWorld, AlternatingLinesFollowTheParityOfTheCanvasCell) {
    struct Case {
        int density;
        std::map<std::wstring, std::set<std::wstring>> colours;
    };
    // Density 0 draws outlines: the own border in the colour of the grid point (0, 0), green,
    // and the other cells' rectangles in that colour rotated.
    const Case cases[] = {
        {1,
         {{L"C00", {kGreen}},
          {L"C10", {kRed}},
          {L"C20", {kGreen}},
          {L"C01", {kRed}},
          {L"C11", {kGreen}},
          {L"C21", {kRed}}}},
        {0,
         {{L"C00", {kGreen, kRed}},
          {L"C10", {kGreen, kRed}},
          {L"C20", {kGreen, kRed}},
          {L"C01", {kGreen, kRed}},
          {L"C11", {kGreen, kRed}},
          {L"C21", {kGreen, kRed}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.density);
        PlyraModel model;
        for (int x = 0; x < 3; ++x) {
            for (int y = 0; y < 2; ++y) {
                const std::wstring name = L"C" + std::to_wstring(x) + std::to_wstring(y);
                // The density is part of the uid, which keeps the devices of the two cases apart:
                // C10-1 and C10-0.
                addProjector(model, name + L"-" + std::to_wstring(c.density), name);
                setOf(model, name + L"-" + std::to_wstring(c.density)).setCanvasPosition({x, y});
            }
        }
        auto configuration = model.document->getConfiguration();
        configuration->setBlendMode(BlendModePlanar);
        // The positions run up to (2, 1), which makes three columns and two rows. The parity
        // expected below makes sense only with this layout, hence the ASSERT.
        ASSERT_EQ(configuration->getPlanarLayout(), (Point<int, 2>{3, 2}));
        log->clear();
        QSignalSpy status(&model, &PlyraModel::statusMessage);
        QSignalSpy drawn(&model, &PlyraModel::testPatternsDrawn);
        model.alignmentTestPatternPlanar(c.density, 8, 0);
        // Drawing happens in a background job, so the log and the spies may be read only after it
        // has completed.
        ASSERT_TRUE(jobCompleted(model));
        std::map<std::wstring, std::set<std::wstring>> byName;
        // Cuts the density off again, C10-1 becoming C10, so that the keys match those in the
        // table.
        for (const auto& [uid, colours] : lineColours(*log))
            byName[uid.substr(0, 3)] = colours;
        EXPECT_EQ(byName, c.colours);
        ASSERT_EQ(status.count(), 1);
        EXPECT_EQ(status.at(0).at(0).toString(), QStringLiteral("Test patterns sent"));
        EXPECT_EQ(drawn.count(), 1);
    }
}

TEST_F(JobWorld, WarpLinesDrawTheWarpGridInTheRowColour) {
    PlyraModel model;
    addProjector(model, L"W1", L"One");
    log->clear();
    model.warpLinesTestPattern(0, 0);  // row 0: red
    ASSERT_TRUE(jobCompleted(model));
    EXPECT_EQ(linesOf(*log, L"W1"), 6);  // the 3 x 3 grid: three lines each way
    // A single line in another colour, in either direction, would add a second entry to the set.
    EXPECT_EQ(lineColours(*log)[L"W1"], (std::set<std::wstring>{kRed}));
}

// A pattern is refused when the blend mode doesn't suit it: the planar one in spherical mode, the
// spherical one in planar and manual mode.
TEST_F(JobWorld, PatternsOfAnotherBlendModeDrawNothing) {
    struct Case {
        BlendMode mode;
        bool spherical;
    };
    const Case cases[] = {{BlendModeSpherical, false}, {BlendModePlanar, true}, {BlendModeManual, true}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index);
        PlyraModel model;
        addProjector(model, L"M" + std::to_wstring(index++), L"One");
        model.document->getConfiguration()->setBlendMode(c.mode);
        log->clear();
        QSignalSpy ribbon(&model, &PlyraModel::ribbonNeedsUpdate);
        if (c.spherical)
            model.alignmentTestPatternSpherical(2, Qt::red, Qt::green, Qt::blue, 0, true);
        else
            model.alignmentTestPatternPlanar(1, 1, 0);
        // The refusal comes before a job is started, so nothing has to be waited for. Neither the
        // ribbon nor a device notices the call.
        EXPECT_FALSE(model.isSending());
        EXPECT_EQ(ribbon.count(), 0);
        EXPECT_TRUE(log->calls().empty());
    }
}

// The failure of F1 must not stop F2, and it is reported as a general hint about the connection;
// the exception's own text does not appear in the message.
TEST_F(JobWorld, AFailedDrawingIsReportedOnceTheOthersAreDrawn) {
    PlyraModel model;
    addProjector(model, L"F1", L"One")
        .script(L"UserTestPatternInterface", L"drawLines")
        .throws(std::runtime_error("the device refused"));
    addProjector(model, L"F2", L"Two");
    PlyraTest::RecordingMessageHook messages;
    QSignalSpy status(&model, &PlyraModel::statusMessage);
    model.alignmentTestPatternPlanar(1, 1, 0);
    ASSERT_TRUE(jobCompleted(model));
    EXPECT_GT(linesOf(*log, L"F2"), 0);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].kind, HVLCriticalMessage);
    EXPECT_EQ(messages.texts()[0], QStringLiteral("Plyra was unable to draw test patterns.<p> <ul><li>Please check "
                                                  "the projectors' connection.</li></ul><p>"));
    // Takes the last status, which is the outcome of the job.
    EXPECT_EQ(status.last().at(0).toString(), QStringLiteral("Draw test patterns failed"));
}

TEST_F(JobWorld, APatternJobHoldsPointsSendsAndBlendChangesBack) {
    PlyraModel model;
    auto gate = std::make_shared<FakeGate>();
    // Blocks J1 at the flush of its pattern, which keeps the job running for as long as the test
    // needs to try other actions.
    addProjector(model, L"J1", L"One").script(L"UserTestPatternInterface", L"flushUserTestPattern").blockOn(gate);
    addProjector(model, L"J2", L"Two");
    // Selection and power answer are prepared beforehand, so that the send refused below fails
    // because of the job and not for want of a projector.
    selectAll(model);
    answerPowerPrompt(model, true);
    QSignalSpy changed(&model, &PlyraModel::blendChanged);
    model.alignmentTestPatternPlanar(1, 1, 0);
    ASSERT_TRUE(gate->waitForWaiting(1));
    EXPECT_TRUE(model.isSending());
    // Even a uid the model doesn't know gets false: while the job runs the answer does not depend
    // on the projector.
    for (const wchar_t* uid : {L"J1", L"J2", L"Elsewhere"})
        EXPECT_FALSE(model.canSendPointsToProjector(PlyraProjectorUID(uid)));
    model.sendToSelectedProjectors(1);  // refused while the patterns are drawn
    model.warpLinesTestPattern(1, 0);   // refused as well
    model.notifyBlendChanged();
    gate->open();
    ASSERT_TRUE(jobCompleted(model));
    EXPECT_EQ(log->count(L"WarpInterface", L"saveWarp"), 0);
    EXPECT_EQ(changed.count(), 0);  // a pattern job does not announce it
    EXPECT_TRUE(model.canSendPointsToProjector(PlyraProjectorUID(L"J1")));

    model.sendToSelectedProjectors(1);
    ASSERT_TRUE(jobCompleted(model));
    // Two projectors, one saveWarp each. Had the refused send merely been postponed, there would
    // be more.
    EXPECT_EQ(log->count(L"WarpInterface", L"saveWarp"), 2);
    EXPECT_EQ(changed.count(), 1);  // the next send does
}

// The result tells whether the caller may go on, not whether something was cleared: No returns
// true and leaves the pattern, while closing the box returns false.
TEST_F(JobWorld, ShownPatternsAreClearedAfterAskingOnly) {
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        bool result;
        bool cleared;
    };
    const Case cases[] = {{"yes", QMessageBox::Yes, true, true},
                          {"no", QMessageBox::No, true, false},
                          {"closed or default", QMessageBox::NoButton, false, false}};
    ScopedTimeSource time(std::make_shared<VirtualTimeSource>());
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlyraModel model;
        // The declarators are evaluated from left to right, so both uids get the same number, S0
        // and Q0, before the index moves on.
        const std::wstring showing = L"S" + std::to_wstring(index), plain = L"Q" + std::to_wstring(index++);
        addProjector(model, showing, L"One")
            .script(L"TestPatternInterface", L"isInternalTestPatternShowing")
            .returns(true);
        addProjector(model, plain, L"Two");
        PlyraTest::RecordingMessageHook messages;
        messages.answerNext(c.answer);
        log->clear();
        EXPECT_EQ(model.checkAndClearTestPatterns(), c.result);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].kind, HVLWarningMessage);
        EXPECT_EQ(messages.messages()[0].title, PlyraConstants::applicationName());
        EXPECT_EQ(messages.texts()[0], QStringLiteral("Test patterns and/or selected points are currently displayed. "
                                                      "Do you want to remove them?\n"));
        EXPECT_EQ(callsOf(showing, L"Cmd", L"Drawing::RunClearTo"), c.cleared ? 1 : 0);
        // The projector that shows nothing is left alone, even after Yes.
        EXPECT_EQ(callsOf(plain, L"Cmd", L"Drawing::RunClearTo"), 0);
        model.getTestPatternManager()->flushEventQueue();
        // The draw manager's state has to agree with the device: marked as cleared after Yes only.
        // Otherwise later requests would be compared with a pattern that is no longer there.
        EXPECT_EQ(model.getTestPatternManager()->getLastQueuedDrawState(PlyraProjectorUID(showing)).cleared, c.cleared);
    }
    for (const auto& call : log->calls()) {
        if (call.operation == L"Drawing::RunClearTo") {
            EXPECT_EQ(call.arguments, L"2");
        }
    }
}

// Goes through the reasons for not asking: the projector is off, the list of projectors is empty,
// or a job is running. In these cases the result is true, so the caller carries on.
TEST_F(JobWorld, NothingIsAskedWhileAJobRunsOrWhenNothingShows) {
    PlyraModel model;
    auto gate = std::make_shared<FakeGate>();
    FakeDevice& device = addProjector(model, L"N1", L"One");
    device.script(L"WarpInterface", L"saveWarp").blockOn(gate);
    // Powered off, its pattern does not count.
    device.command<D2::GetEPowerState>().returns(2);
    device.script(L"TestPatternInterface", L"isInternalTestPatternShowing").returns(true);
    PlyraTest::RecordingMessageHook messages;
    EXPECT_TRUE(model.checkAndClearTestPatterns());
    EXPECT_TRUE(model.checkAndClearTestPatterns({}));
    EXPECT_TRUE(messages.messages().empty());

    // Changes the power state from 2 to 0, so that being off no longer explains the silence; from
    // here on it is the running send that prevents the question.
    device.command<D2::GetEPowerState>().reset();
    device.command<D2::GetEPowerState>().returns(0);
    selectAll(model);
    answerPowerPrompt(model, true);
    model.sendToSelectedProjectors(1);
    // Once saveWarp waits at the gate the send is certainly under way, and it stays so until the
    // gate opens.
    ASSERT_TRUE(gate->waitForWaiting(1));
    EXPECT_TRUE(model.checkAndClearTestPatterns());
    model.clearAllTestPatterns();  // nothing while the send runs
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(log->count(L"Cmd", L"Drawing::RunClearTo"), 0);
    gate->open();
    ASSERT_TRUE(jobCompleted(model));
}

// The failing projector stands in the middle, so A3 shows that the loop goes on after the
// exception.
TEST_F(JobWorld, ClearingAllGoesOnPastAFailingProjector) {
    PlyraModel model;
    addProjector(model, L"A1", L"One");
    addProjector(model, L"A2", L"Two").command<D2::Drawing::RunClearTo>().throws(std::runtime_error("gone"));
    addProjector(model, L"A3", L"Three");
    log->clear();
    model.clearAllTestPatterns();
    // Clearing runs on the caller, so the log can be read at once. A2 counts as well, because a
    // call that throws is recorded too.
    for (const wchar_t* uid : {L"A1", L"A2", L"A3"})
        EXPECT_EQ(callsOf(uid, L"Cmd", L"Drawing::RunClearTo"), 1);
    model.getTestPatternManager()->flushEventQueue();
    EXPECT_TRUE(model.getTestPatternManager()->getLastQueuedDrawState(PlyraProjectorUID(L"A1")).cleared);
    // A failed clear must not be noted as done: A2 keeps its uncleared state while its neighbours
    // are marked.
    EXPECT_FALSE(model.getTestPatternManager()->getLastQueuedDrawState(PlyraProjectorUID(L"A2")).cleared);
    EXPECT_TRUE(model.getTestPatternManager()->getLastQueuedDrawState(PlyraProjectorUID(L"A3")).cleared);
}

TEST_F(JobWorld, PoseBasedPatternsNeedAScreenAndRunOnTheCaller) {
    PlyraModel model;
    addProjector(model, L"B1", L"One");
    log->clear();
    // Both calls return without effect as long as the configuration has no screen to relate the
    // projectors to.
    model.alignmentTestPatternProjectorCentric(1, 2, Qt::red, Qt::green, 0, model.getProjectorList());
    model.alignmentTestPatternCustomPlanar(1, 2, Qt::red, Qt::green, 0, model.getProjectorList());
    EXPECT_TRUE(log->calls().empty());  // no screen
    EXPECT_FALSE(model.isSending());

    // With a screen the pattern is drawn before the call returns, in the two colours given.
    model.document->getConfiguration()->setScreenGeometryInterface(std::make_shared<PlyraScreen::FlatScreen>(4.0, 3.0));
    model.alignmentTestPatternCustomPlanar(1, 2, Qt::red, Qt::green, 0, model.getProjectorList());
    EXPECT_FALSE(model.isSending());
    std::set<std::wstring> colours;
    // The arguments end in a bracketed list followed by plain numbers. Skipping three characters
    // from the last bracket, "], ", leaves for example "4, 4, 255, 0, 0", whose last three numbers
    // are the colour. Repeated boxes collapse in the set.
    for (const auto& call : log->calls())
        if (call.operation == L"drawBoxes")
            colours.insert(call.arguments.substr(call.arguments.rfind(L"]") + 3));
    EXPECT_EQ(colours, (std::set<std::wstring>{L"4, 4, 255, 0, 0", L"2, 2, 0, 255, 0"}));
    EXPECT_EQ(log->count(L"UserTestPatternInterface", L"flushUserTestPattern"), 1);
}

// Of six projectors four draw at a time. Cancelling lets those four finish and keeps the other two
// from starting.
TEST_F(JobWorld, ACancelledPatternJobSkipsTheProjectorsStillWaitingAndSucceeds) {
    PlyraModel model;
    std::vector<std::shared_ptr<FakeGate>> gates;
    for (int i = 0; i < 6; ++i) {
        // Gives each projector its own gate, so the number waiting can be added up across them.
        gates.push_back(std::make_shared<FakeGate>());
        addProjector(model, L"K" + std::to_wstring(i), L"K")
            .script(L"UserTestPatternInterface", L"flushUserTestPattern")
            .blockOn(gates.back());
    }
    log->clear();
    QSignalSpy status(&model, &PlyraModel::statusMessage);
    model.alignmentTestPatternPlanar(1, 1, 0);
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return waitingAt(gates) == 4; }, "four drawings hold their permits"));
    // The cancel must come before the gates open; otherwise a finished drawing would free its
    // permit and a fifth projector could begin.
    model.requestSendCancel();
    // Opens the gates of the skipped projectors as well, since which four went first is not fixed.
    for (const auto& gate : gates)
        gate->open();
    ASSERT_TRUE(jobCompleted(model));
    int drawn = 0;
    // For the same reason only the number of projectors with lines is checked, not their uids.
    for (int i = 0; i < 6; ++i)
        drawn += linesOf(*log, L"K" + std::to_wstring(i)) > 0;
    EXPECT_EQ(drawn, 4);
    ASSERT_EQ(status.count(), 1);
    // Cancelling is not a failure: the status is the same as after a complete run.
    EXPECT_EQ(status.at(0).at(0).toString(), QStringLiteral("Test patterns sent"));
}

// The counterpart to the refused spherical pattern: with the matching blend mode the same call
// starts a job and returns while it is still running.
TEST_F(JobWorld, TheSphericalPatternRunsAsABackgroundJobInSphericalMode) {
    PlyraModel model;
    addProjector(model, L"H1", L"One");
    model.document->getConfiguration()->setBlendMode(BlendModeSpherical);
    QSignalSpy status(&model, &PlyraModel::statusMessage);
    QSignalSpy drawn(&model, &PlyraModel::testPatternsDrawn);
    model.alignmentTestPatternSpherical(2, Qt::red, Qt::green, Qt::blue, 0, true);
    EXPECT_TRUE(model.isSending());
    ASSERT_TRUE(jobCompleted(model));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(drawn.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), QStringLiteral("Test patterns sent"));
    // How many flushes the pattern takes is left open; what matters is that it reached the device.
    EXPECT_GT(log->count(L"UserTestPatternInterface", L"flushUserTestPattern"), 0);
}
