/*
 * Drives a model's TestPatternDrawManager against fake devices and compares the calls those
 * devices record with the requests that were queued. Requests enter through the manager's queue
 * methods, a draw thread works them off, and flushEventQueue() marks the point after which the
 * recorded calls may be read. A gate in the model can stop that thread, so that several requests
 * wait together and their merging can be seen. Scripted device failures are followed to the
 * manager's signal and on to the message box, which appears on the UI thread and therefore has to
 * be waited for separately after the flush.
 */
#include "ModelTestSupport.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/TestPatternDrawManager.h"
#include "Communicator/DeviceException.h"
#include "Common/HalvaneException.h"
#include "Testing/FakeScript.h"
#include "RecordingMessageHook.h"
#include "WaitUntil.h"

#include <QSignalSpy>

#include <functional>
#include <mutex>
#include <stdexcept>

using PlatformTesting::describeValue;
using PlatformTesting::FakeDevice;
using PlatformTesting::FakeGate;
using PlyraMainTest::ModelWorld;
using DrawState = TestPatternDrawManager::TestPatternDrawState;

namespace {

// A model whose draw thread can be held: asking whether points may go to the projector
// "hold" waits at the gate, so that requests pile up behind it.
class HeldModel : public PlyraModel {
public:
    // The draw thread asks this model's overrides: it has worked everything off before they go.
    ~HeldModel() override {
        // The gate has to open before the flush: with the draw thread still waiting in pass(), the
        // flush would not come to an end. Both must happen here, because after this destructor the
        // gate is gone and the virtual call no longer reaches the override.
        gate->open();
        getTestPatternManager()->flushEventQueue();
    }
    bool canSendPointsToProjector(PlyraProjectorUID uid) override {
        // Runs on the draw thread. Only the uid "hold" waits; a request for P is answered at once,
        // so it is held up merely by standing behind "hold" in the queue.
        if (uid == PlyraProjectorUID(L"hold"))
            gate->pass();
        return PlyraModel::canSendPointsToProjector(uid);
    }
    using PlyraModel::setTestPatternRunning;
    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
};

// Fixture with a single projector, uid P and name Left. Device calls are looked up by the uid,
// while the failure messages show the name.
class DrawManager : public ModelWorld {
protected:
    DrawManager() {
        model.addProjector(makeProjector(L"P", L"Left"));
        // Forgets what adding the projector may have recorded, so that calls() holds only what the
        // test itself brings about.
        log->clear();
    }
    TestPatternDrawManager& manager() { return *model.getTestPatternManager(); }
    /// Holds the draw thread until release().
    void hold() {
        // Uses a uid of its own, so neither the last queued state nor the recorded calls of P are
        // touched by the holding request.
        manager().queueUpdateColourEvent(PlyraProjectorUID(L"hold"), TestPatternInterface::Red);
        // Returns once the draw thread stands at the gate; requests queued from then on are
        // certain to wait behind it. A failing ASSERT leaves this helper only, not the test that
        // called it.
        ASSERT_TRUE(model.gate->waitForWaiting(1));
    }
    void release() { model.gate->open(); }
    std::vector<std::wstring> calls() { return patternCalls(L"P"); }

    // A member of the derived class, so it is destroyed, with its remaining drawing work, before
    // the ModelWorld base and the log kept there.
    HeldModel model;
    const PlyraProjectorUID p{L"P"};
};

}  // namespace

// Two states with the same content are equal even if one is invalid, so code that cares about
// validity has to ask isValid() and can't rely on a comparison.
TEST(TestPatternDrawState, ComparesEverythingButValidity) {
    const PlyraProjectorUID p(L"P");
    const DrawState invalid = DrawState::createInvalidState(p);
    EXPECT_EQ(invalid.colour, TestPatternInterface::Black);
    EXPECT_FALSE(invalid.isValid() || invalid.enabled || invalid.cleared);
    EXPECT_EQ(invalid.numSelectedPoints(), 0);
    EXPECT_EQ(DrawState().uid.asString(), L"invalid");

    const DrawState base(p, TestPatternInterface::Red, {{1, 2}, {3, 4}}, true, false);
    EXPECT_TRUE(base.isValid());
    EXPECT_TRUE(base.showSelectedPointsEnabledState());
    DrawState copy = base;
    copy.valid = false;
    EXPECT_EQ(copy, base);
    // Differs from base in one respect per entry: uid, colour, a point's value, the number of
    // points, enabled, cleared. A comparison that forgot one of them would fail on that entry
    // alone.
    const DrawState different[] = {
        DrawState(PlyraProjectorUID(L"Q"), TestPatternInterface::Red, {{1, 2}, {3, 4}}, true, false),
        DrawState(p, TestPatternInterface::Green, {{1, 2}, {3, 4}}, true, false),
        DrawState(p, TestPatternInterface::Red, {{1, 2}, {3, 5}}, true, false),
        DrawState(p, TestPatternInterface::Red, {{1, 2}}, true, false),
        DrawState(p, TestPatternInterface::Red, {{1, 2}, {3, 4}}, false, false),
        DrawState(p, TestPatternInterface::Red, {{1, 2}, {3, 4}}, true, true),
    };
    for (const DrawState& other : different)
        EXPECT_NE(other, base);
}

TEST_F(DrawManager, RepeatedRequestsQueueNothing) {
    int colours = 0;
    QObject::connect(&manager(), &TestPatternDrawManager::queueUpdateColour, [&](DrawState) { ++colours; });
    manager().queueUpdateColourEvent(p, TestPatternInterface::Green);
    manager().queueUpdateColourEvent(p, TestPatternInterface::Green);
    // Read without a flush: the signal has to be out by the time the queueing calls return, and
    // the second, identical request must not emit it.
    EXPECT_EQ(colours, 1);
    EXPECT_EQ(manager().getLastQueuedDrawState(p).colour, TestPatternInterface::Green);

    // Asking for a uid without requests yields a black, empty and invalid state that still carries
    // the uid asked for.
    const DrawState never = manager().getLastQueuedDrawState(PlyraProjectorUID(L"never"));
    EXPECT_EQ(never.colour, TestPatternInterface::Black);
    EXPECT_TRUE(never.selectedPoints.empty());
    EXPECT_FALSE(never.enabled || never.cleared || never.valid);
    EXPECT_EQ(never.uid.asString(), L"never");
}

TEST_F(DrawManager, OnlyTheNewestOfQueuedRequestsReachesTheDevice) {
    hold();
    manager().queueUpdateEnabledEvent(p, true);
    manager().queueUpdateEnabledEvent(p, false);
    manager().queueUpdateEnabledEvent(p, true);
    release();
    manager().flushEventQueue();
    // Three requests waited, but one set of calls comes out, for the last state. The disabling in
    // between leaves no trace. No colour or points were requested, so the default black, sent as
    // 8, and an empty list go along.
    EXPECT_EQ(calls(), (std::vector<std::wstring>{L"enablePointTestPattern(true)", L"setPointTestPatternColor(8)",
                                                  L"setPointTestPattern([])"}));
}

TEST_F(DrawManager, SamePointsGoOutAgainOnlyWithRedraw) {
    const std::vector<Point2I> points{{10, 20}, {30, 40}};
    manager().queueUpdateEnabledEvent(p, true);
    manager().queueUpdateSelectedPointsEvent(p, points, false);
    manager().flushEventQueue();
    const std::wstring drawn = L"setPointTestPattern(" + describeValue(points) + L")";
    ASSERT_EQ(calls().back(), drawn);
    const size_t before = calls().size();

    // Equal points without the redraw flag add no call. With the flag exactly one call is added,
    // the points themselves; enabling and colour are not sent again.
    manager().queueUpdateSelectedPointsEvent(p, points, false);
    manager().flushEventQueue();
    EXPECT_EQ(calls().size(), before);
    manager().queueUpdateSelectedPointsEvent(p, points, true);
    manager().flushEventQueue();
    ASSERT_EQ(calls().size(), before + 1);
    EXPECT_EQ(calls().back(), drawn);

    // Disabled, the points are not drawn, and the pattern's points are cleared first.
    manager().queueUpdateEnabledEvent(p, false);
    manager().flushEventQueue();
    const std::vector<std::wstring> all = calls();
    // Compares only the tail, since the log still holds the earlier drawing. The clear has to
    // precede the disabling, and no setPointTestPattern follows.
    EXPECT_EQ(std::vector<std::wstring>(all.end() - 3, all.end()),
              (std::vector<std::wstring>{L"clearPointTestPattern()", L"enablePointTestPattern(false)",
                                         L"setPointTestPatternColor(8)"}));
}

TEST_F(DrawManager, FlushReturnsAfterQueuedRequestsReachedTheDevice) {
    manager().queueUpdateEnabledEvent(p, true);
    manager().queueUpdateColourEvent(p, TestPatternInterface::Cyan);
    manager().flushEventQueue();
    // One enabling call is right whether the draw thread takes the two requests together or one
    // after the other, as the second changes only the colour.
    EXPECT_EQ(log->count(L"TestPatternInterface", L"enablePointTestPattern"), 1);
    EXPECT_EQ(calls().back(), L"setPointTestPattern([])");
    EXPECT_EQ(manager().getLastQueuedDrawState(p).colour, TestPatternInterface::Cyan);
    EXPECT_NE(std::find(calls().begin(), calls().end(), L"setPointTestPatternColor(3)"), calls().end());
}

TEST_F(DrawManager, AResetLetsTheSameStateBeDrawnAgainAndAClearGoesOut) {
    manager().queueUpdateEnabledEvent(p, true);
    manager().flushEventQueue();
    manager().queueUpdateEnabledEvent(p, true);  // unchanged: nothing
    manager().flushEventQueue();
    EXPECT_EQ(log->count(L"TestPatternInterface", L"enablePointTestPattern"), 1);
    // Without the reset the next request would equal the last state and be dropped, leaving the
    // count at 1.
    model.resetTestPatternStateToFresh();
    manager().queueUpdateEnabledEvent(p, true);
    manager().flushEventQueue();
    EXPECT_EQ(log->count(L"TestPatternInterface", L"enablePointTestPattern"), 2);

    model.resetTestPatternStateToFresh();
    manager().queueClearEvent(p);
    manager().flushEventQueue();
    EXPECT_EQ(calls().back(), L"clearPointTestPattern()");
    EXPECT_TRUE(manager().getLastQueuedDrawState(p).cleared);
}

TEST_F(DrawManager, AnyDeviceFailureOfAPatternChangeBecomesItsMessage) {
    struct Case {
        const char* name;
        const wchar_t* operation;  // of the test-pattern interface, failing
        bool enabled;              // the state asked for
        std::function<void(PlatformTesting::FakeScript&)> fail;
        const char* shown;  // what the box shows
    };
    // The two parse exceptions are wrapped in a sentence naming the action and the projector; the
    // plain runtime_error is shown with its own text alone. The tags and the ampersand must reach
    // the reader as written.
    const Case cases[] = {
        {"enable, a refusal", L"enablePointTestPattern", true,
         [](auto& s) { s.throws(HalvaneParseException(L"Json response contained Error tag: <b>off</b>")); },
         "Could not enable point test pattern on Left. \n The device is  Json response contained Error tag: "
         "<b>off</b>"},
        {"clear, junk", L"clearPointTestPattern", false,
         [](auto& s) { s.throws(HalvaneParseException(L"Failed to parse JSON response: <p>junk")); },
         "Could not clear test points from Left. \n The device is  Failed to parse JSON response: <p>junk"},
        {"colour, another failure", L"setPointTestPatternColor", true,
         [](auto& s) { s.throws(std::runtime_error("<b>no colour</b> & no pattern")); },
         "<b>no colour</b> & no pattern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice& device = deviceOf(L"P");
        // The device is the same for the whole table, so the failure scripted by the previous case
        // has to be removed before the next one is set.
        device.script(L"TestPatternInterface", L"enablePointTestPattern").reset();
        device.script(L"TestPatternInterface", L"clearPointTestPattern").reset();
        device.script(L"TestPatternInterface", L"setPointTestPatternColor").reset();
        c.fail(device.script(L"TestPatternInterface", c.operation));
        PlyraTest::RecordingMessageHook hook;
        // Case one ends with enabled requested, and case two starts by requesting enabled as well.
        // Without the reset that would be a repeat and the pattern would not be drawn.
        manager().resetStates();
        // Starts from the opposite state, so that the request under test is a real change. This
        // step can already fail, as the colour is sent when disabling too; its messages are
        // delivered and then dropped by hook.clear().
        manager().queueUpdateEnabledEvent(p, !c.enabled);
        manager().flushEventQueue();
        QCoreApplication::processEvents();
        hook.clear();
        manager().queueUpdateEnabledEvent(p, c.enabled);
        manager().flushEventQueue();
        ASSERT_TRUE(PlyraTest::waitUntil([&] { return !hook.messages().empty(); }, "the message"));
        // Lets a surplus message arrive before the count is checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(hook.messages().size(), 1u);
        EXPECT_EQ(hook.messages()[0].kind, int(HVLCriticalMessage));
        EXPECT_EQ(hook.messages()[0].title, PlyraConstants::applicationName());
        EXPECT_EQ(hook.messages()[0].shownText().toStdString(), c.shown);
    }
}

TEST_F(DrawManager, DeviceFailuresBecomeMessagesOnTheUiThread) {
    deviceOf(L"P").script(L"TestPatternInterface", L"enablePointTestPattern").throws(DeviceException(L"switched off"));
    // The slot is a plain lambda and runs on the thread that emits, which is the draw thread,
    // while the test reads the list on its own.
    std::mutex mutex;
    std::vector<std::pair<int, QString>> requested;
    QObject::connect(&manager(), &TestPatternDrawManager::displayMessageRequest,
                     [&](HVLMessageBoxType type, const QString&, const QString& text) {
                         std::lock_guard<std::mutex> lock(mutex);
                         requested.emplace_back(type, text);
                     });
    PlyraTest::RecordingMessageHook hook;
    manager().queueUpdateEnabledEvent(p, true);
    manager().flushEventQueue();
    const QString expected =
        QStringLiteral("Could not enable point test pattern on Left. \n The device is  switched off");
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(requested.size(), 1u);
        EXPECT_EQ(requested[0].first, 3);
        EXPECT_EQ(requested[0].second, expected);
    }
    EXPECT_EQ(log->count(L"TestPatternInterface", L"setPointTestPatternColor"), 0);  // the change ended there
    ASSERT_TRUE(PlyraTest::waitUntil([&] { return !hook.messages().empty(); }, "the message reaches the UI thread"));
    EXPECT_EQ(hook.messages()[0].kind, int(HVLCriticalMessage));
    EXPECT_EQ(hook.messages()[0].title, PlyraConstants::applicationName());
    EXPECT_EQ(hook.messages()[0].text, expected);
}

TEST_F(DrawManager, ADrawingFailureNamesTheLostProjectorsOnce) {
    model.addProjector(makeProjector(L"Q", L"Right"));
    deviceOf(L"P").script(L"TestPatternInterface", L"setPointTestPattern").throws(DeviceException(L"gone"));
    // Both devices fail to draw and report that they are not alive, which leads to the lost
    // connection warning in place of the exception's text.
    deviceOf(L"P").script(L"Device", L"isAlive").returns(false);
    deviceOf(L"Q").script(L"TestPatternInterface", L"setPointTestPattern").throws(DeviceException(L"gone"));
    deviceOf(L"Q").script(L"Device", L"isAlive").returns(false);
    std::mutex mutex;
    std::vector<QString> texts;
    QObject::connect(&manager(), &TestPatternDrawManager::displayMessageRequest,
                     [&](HVLMessageBoxType, const QString&, const QString& text) {
                         std::lock_guard<std::mutex> lock(mutex);
                         texts.push_back(text);
                     });
    PlyraTest::RecordingMessageHook hook;
    manager().queueUpdateEnabledEvent(p, true);
    manager().queueUpdateEnabledEvent(PlyraProjectorUID(L"Q"), true);
    manager().flushEventQueue();
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(texts.size(), 1u);
    // One message covers both projectors, listed by uid, P and Q, not by the names Left and Right.
    EXPECT_EQ(texts[0].toStdWString(), DeviceException::DEVICE_LOST_CONNECTION_WARNING({L"P", L"Q"}));
}

TEST_F(DrawManager, NothingIsDrawnWhileAJobRuns) {
    model.setTestPatternRunning(true);
    manager().queueUpdateEnabledEvent(p, true);
    manager().flushEventQueue();
    EXPECT_TRUE(calls().empty());
    model.setTestPatternRunning(false);
    hold();
    // The last queued state is still "enabled" from the time of the job. Disabling first makes the
    // following request a change; held at the gate, only that last one is drawn.
    manager().queueUpdateEnabledEvent(p, false);
    manager().queueUpdateEnabledEvent(p, true);
    release();
    manager().flushEventQueue();
    // The single call stems from after the job: the request made during it was used up without
    // drawing.
    EXPECT_EQ(log->count(L"TestPatternInterface", L"enablePointTestPattern"), 1);
}
