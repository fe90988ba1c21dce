// Power checks, the power-on wait and memory locations of the application model.

#include "JobTestSupport.h"
#include "LogCapture.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Geometry.h"
#include "Device/Exceptions.h"
#include "Common/Utf.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

namespace D2 = Halvane::DeviceFramework2::Device;
using PlatformTesting::FakeCall;
using PlatformTesting::FakeDevice;
using PlatformTesting::FakeScript;
using PlyraControl::MemoryLocation;
using PlyraMainTest::JobWorld;

namespace {

// A clock that moves only when the wait sleeps; each sleep lands in the call log.
struct SteppedClock {
    // The log is the one the fake devices write to, so sleeps and commands end up in a single
    // ordered sequence that a test can compare as a whole. The identifier files the sleeps under
    // the device being waited for.
    SteppedClock(std::shared_ptr<PlatformTesting::FakeCallLog> callLog, std::wstring uid)
        : log(std::move(callLog)), device(std::move(uid)) {}
    std::shared_ptr<PlatformTesting::FakeCallLog> log;
    std::wstring device;
    std::mutex mutex;
    // Starts at the clock's zero point, so the time that has passed is simply this value minus an
    // empty time_point.
    std::chrono::steady_clock::time_point now{};
    std::function<void()> onSleep;

    // Both callbacks capture this object by pointer, so it must stay alive and in place for as
    // long as the wait may use them.
    PlyraModel::PowerOnPolling polling() {
        return PlyraModel::PowerOnPolling{
            [this](std::chrono::milliseconds duration) {
                {
                    // The lock covers only the step of the clock. It's released before onSleep
                    // runs, because the mutex isn't recursive and a callback that read the clock
                    // under it would deadlock.
                    std::lock_guard<std::mutex> lock(mutex);
                    now += duration;
                }
                // A pause of five seconds appears in the log as Sleep::(5000).
                log->append(FakeCall{device, L"Sleep", L"", std::to_wstring(duration.count())});
                if (onSleep)
                    onSleep();
            },
            [this] {
                std::lock_guard<std::mutex> lock(mutex);
                return now;
            }};
    }
};

}  // namespace

// State 0 means on. The projectors answering 2 and 1 are reported, while one that throws and one
// that gives no result are left out: no answer isn't taken for being off.
TEST_F(JobWorld, OnlyProjectorsReportingAnotherStateThanOnAreOff) {
    PlyraModel model;
    addProjector(model, L"On", L"On").command<D2::GetEPowerState>().returns(0);
    addProjector(model, L"Standby", L"Standby").command<D2::GetEPowerState>().returns(2);
    addProjector(model, L"Warming", L"Warming").command<D2::GetEPowerState>().returns(1);
    addProjector(model, L"Failing", L"Failing")
        .command<D2::GetEPowerState>()
        .throws(D2::Exceptions::CmdResponseParseException("no answer"));
    addProjector(model, L"Silent", L"Silent").command<D2::GetEPowerState>().withoutResult();
    std::set<std::wstring> off;
    for (PlyraProjector* projector : PlyraModel::getProjectorsNotPoweredOn(model.getProjectorList()))
        off.insert(projector->getUID().asString());
    EXPECT_EQ(off, (std::set<std::wstring>{L"Standby", L"Warming"}));
}

TEST_F(JobWorld, ThePowerOnWaitSwitchesOnceAndPollsEveryFiveSeconds) {
    struct Case {
        const char* name;
        std::vector<int> answers;
        std::vector<std::wstring> calls;
    };
    const std::wstring get = L"Cmd::GetEPowerState()", set = L"Cmd::SetEPowerState(0)", sleep = L"Sleep::(5000)";
    // In the second case the first question gets 1, so the projector is switched on. The next poll
    // gets 1 again and is followed by a pause, and the third answer, 0, ends the wait. A projector
    // that is already on, or whose state can't be read, is asked once and neither switched nor
    // polled.
    const Case cases[] = {
        {"already on", {0}, {get}},
        {"on after two polls", {1, 1, 0}, {get, set, get, sleep, get}},
        {"failing", {}, {get}},
        {"without result", {}, {get}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        PlyraModel model;
        // Widens the name character by character, which is enough for plain ASCII, and so gives
        // each case a device of its own.
        const std::wstring uid = L"P-" + std::wstring(c.name, c.name + std::strlen(c.name));
        FakeDevice& device = addProjector(model, uid, L"One");
        FakeScript& power = device.command<D2::GetEPowerState>();
        for (int answer : c.answers)
            power.returns(answer);
        // This case has no answers queued, so the exception is what the very first question meets.
        if (std::string(c.name) == "failing")
            power.throws(D2::Exceptions::CmdResponseParseException("no answer"));
        if (std::string(c.name) == "without result")
            power.withoutResult();
        device.command<D2::SetEPowerState>();
        SteppedClock clock(log, uid);
        // Cleared again after the setup, so that calls made while adding the projector don't enter
        // the comparison.
        log->clear();
        // The null stop flag means that this wait can't be interrupted; it ends by the answers
        // alone.
        PlyraModel::waitForProjectorsToPowerOn({*model.getProjectorList().begin()}, nullptr, clock.polling());
        std::vector<std::wstring> calls;
        for (const auto& call : log->calls())
            calls.push_back(call.text());
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(JobWorld, ThePowerOnWaitEndsAtItsLimitOrWhenStopped) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped after the second sleep" : "never on");
        PlyraModel model;
        const std::wstring uid = stopped ? L"Stopped" : L"NeverOn";
        FakeDevice& device = addProjector(model, uid, L"One");
        // A single answer that repeats for every poll, so the projector never comes on and only
        // the limit or the flag can end the wait.
        device.command<D2::GetEPowerState>().returns(2);
        device.command<D2::SetEPowerState>();
        std::atomic<bool> stop{false};
        SteppedClock clock(log, uid);
        int sleeps = 0;
        // Runs inside the sleep callback, so the flag goes up during the second pause and the wait
        // sees it on return. The sleeps are counted only in the stopped case, because the
        // condition stops at its first half otherwise.
        clock.onSleep = [&] {
            if (stopped && ++sleeps == 2)
                stop = true;
        };
        log->clear();
        PlyraTest::LogCapture capture("Plyra.PlyraModel");
        PlyraModel::waitForProjectorsToPowerOn({*model.getProjectorList().begin()}, &stop, clock.polling());
        const int polls = log->count(L"Cmd", L"GetEPowerState");
        const int pauses = log->count(L"Sleep", L"");
        if (stopped) {
            EXPECT_EQ(pauses, 2);
            EXPECT_EQ(polls, 3);  // the first question and the poll before each sleep
        } else {
            EXPECT_EQ(pauses, 60);  // 300 s of 5 s pauses
            // One question at the start, one poll before each of the 60 pauses and one after the
            // last: 1 + 60 + 1 = 62.
            EXPECT_EQ(polls, 62);
            std::lock_guard<std::mutex> lock(clock.mutex);
            EXPECT_EQ(clock.now - std::chrono::steady_clock::time_point{}, std::chrono::seconds(300));
        }
        // The command to switch on goes out once, however often the state is polled afterwards.
        EXPECT_EQ(log->count(L"Cmd", L"SetEPowerState"), 1);
        // The message is logged in both cases, so stopping the wait early reports the projector as
        // well.
        EXPECT_TRUE(capture.contains(Common::wideToUtf8(uid) + " is still not powered on"));
    }
}

TEST_F(JobWorld, MemoryMustBeSelectedWhereASlotDiffersOrTheDeviceCannotSay) {
    struct Case {
        MemoryLocation location;
        PlyraModel::WarpBlendSelection selection;
        bool withProgress;
        bool needed;
    };
    // The devices report warp slot 3 and blend slot 4. The first number of a location is compared
    // with the warp slot and the second with the blend slot, so each of the other two locations
    // differs in exactly one.
    const MemoryLocation same(3, 4, 5, L"L"), otherBlend(3, 2, 5, L"L"), otherWarp(1, 4, 5, L"L");
    // Only the slots covered by the selection count: a blend slot of 2 against 4 matters for Blend
    // and Both but not for Warp. In the second row the slots match, but a device without the
    // progress command makes selecting necessary all the same.
    const Case cases[] = {
        {same, PlyraModel::Both, true, false},       {same, PlyraModel::Both, false, true},
        {otherBlend, PlyraModel::Warp, true, false}, {otherBlend, PlyraModel::Blend, true, true},
        {otherBlend, PlyraModel::Both, true, true},  {otherWarp, PlyraModel::Warp, true, true},
        {otherWarp, PlyraModel::Blend, true, false}, {otherWarp, PlyraModel::Both, true, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        PlyraModel model;
        for (const wchar_t* name : {L"P1", L"P2"}) {
            // The index has already been raised by the trace line, so the first case uses P11 and
            // P21 and the second P12 and P22.
            const std::wstring uid = name + std::to_wstring(index);
            FakeDevice& device = addProjector(model, uid, uid);
            device.script(L"WarpInterface", L"getWarpLocation").returns(3);
            device.script(L"BlendingInterface", L"getBlendLocation").returns(4);
            // Only the second device may lack the command, so that the first is asked too.
            if (c.withProgress || std::wstring(name) == L"P1")
                device.command<D2::Geometry::GetWhiteLevelBlendSaveProgress>().returns(100);
        }
        EXPECT_EQ(model.needSelectMemoryOnAllProjectors(c.location, c.selection), c.needed);
    }
    // Without projectors there is nothing to select, so the answer is false.
    PlyraModel empty;
    EXPECT_FALSE(empty.needSelectMemoryOnAllProjectors(same, PlyraModel::Both));
}

TEST_F(JobWorld, SelectingMemoryTriesWarpAndBlendOnEveryProjector) {
    PlyraModel model;
    addProjector(model, L"P1", L"One");
    addProjector(model, L"P2", L"Two");
    const MemoryLocation badWarp(9, 2, 5, L"L");  // slot 9 lies outside the devices' range
    PlyraTest::LogCapture capture("Plyra.PlyraModel");
    log->clear();
    // A refused warp doesn't stop the work: blend is still selected on the same projector, and the
    // next projector is still tried. The result holds one entry for each refusal.
    const auto refused = model.selectMemoryOnAllProjectors(badWarp, PlyraModel::Both, false);
    EXPECT_TRUE(capture.contains("Error selecting warp."));
    EXPECT_FALSE(capture.contains("Error selecting blend."));
    // Both refused the warp slot, in document order.
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].projector->getUID(), PlyraProjectorUID(L"P1"));
    EXPECT_EQ(refused[1].projector->getUID(), PlyraProjectorUID(L"P2"));
    // The message takes its names from the sets, so this one is given markup characters to show
    // that they're escaped. The location's name and the reason are escaped too, and an empty
    // reason drops the colon after the name.
    model.document->getConfiguration()->getSet(PlyraProjectorUID(L"P2"))->setName(L"<b>Two</b> & co");
    EXPECT_EQ(model
                  .refusedSelectionText(MemoryLocation(9, 2, 5, L"L\"1\""),
                                        {{refused[0].projector, "slot <9>"}, {refused[1].projector, ""}})
                  .toStdString(),
              "Plyra was unable to select the memory location \"L&quot;1&quot;\" on the following:<p> <ul><li>One: "
              "slot &lt;9&gt;</li><li>&lt;b&gt;Two&lt;/b&gt; &amp; co</li></ul><p>");
    for (const wchar_t* uid : {L"P1", L"P2"}) {
        SCOPED_TRACE(std::wstring(uid) == L"P1" ? "P1" : "P2");
        // The slot was refused before any command to set it reached the device.
        EXPECT_EQ(callsOf(uid, L"WarpInterface", L"setWarpLocation"), 0);
        int blendSelections = 0;
        // The comparison yields 0 or 1, so the sum is the number of calls this device got on its
        // blending interface.
        for (const auto& call : log->calls())
            blendSelections += call.device == uid && call.interface == L"BlendingInterface";
        EXPECT_GT(blendSelections, 0);
    }

    // Both records are emptied so that the errors and blend calls of the refused attempt don't
    // count against this one.
    log->clear();
    capture.clear();
    EXPECT_TRUE(model.selectMemoryOnAllProjectors(MemoryLocation(3, 4, 5, L"L"), PlyraModel::Warp, true).empty());
    EXPECT_FALSE(capture.contains("Error"));
    // One clear for each of the two projectors, asked for by the last argument, which was false in
    // the first call.
    EXPECT_EQ(log->count(L"Cmd", L"Drawing::RunClearTo"), 2);  // cleared first
    for (const auto& call : log->calls())
        EXPECT_NE(call.interface, L"BlendingInterface") << call.text();
}

TEST_F(JobWorld, SelectedLocationsAreValidOnlyOnEverySelectedProjector) {
    PlyraModel model;
    addProjector(model, L"P1", L"One");
    addProjector(model, L"P2", L"Two");
    // An empty selection counts as not valid, although no projector has refused the location.
    EXPECT_FALSE(model.isSelectedProjectorsWarpLocationsValid());  // nothing selected
    EXPECT_FALSE(model.isSelectedProjectorsBlendLocationsValid());
    selectAll(model);
    EXPECT_TRUE(model.isSelectedProjectorsWarpLocationsValid());
    EXPECT_TRUE(model.isSelectedProjectorsBlendLocationsValid());
    // Only the blend slot changes, from a value the devices accept to 7, which they don't. The
    // warp check must stay true, which shows that the two look at separate slots.
    model.document->getConfiguration()->setMemoryLocation(MemoryLocation(3, 7, 5, L"L"));
    EXPECT_TRUE(model.isSelectedProjectorsWarpLocationsValid());
    EXPECT_FALSE(model.isSelectedProjectorsBlendLocationsValid());
    // The mirror case: the warp slot is negative while the blend slot is back at 4, so the two
    // answers change places.
    model.document->getConfiguration()->setMemoryLocation(MemoryLocation(-1, 4, 5, L"L"));
    EXPECT_FALSE(model.isSelectedProjectorsWarpLocationsValid());
    EXPECT_TRUE(model.isSelectedProjectorsBlendLocationsValid());
}
