/*
 * Checks how projectors store their warp and blend geometry: which devices need it, the order of
 * commands each one gets, the wait for a running store, and what becomes of failures. SaveDevice
 * scripts the progress and power answers, a save function runs against it, and the command log is
 * compared with lists built from the constants below. Progress 0 stands for not stored, 100 for
 * stored, and 50 for a store still running. The listed devices are tested for need before any save
 * starts, and those that need it are then saved side by side.
 */
#include "PlyraControl/projector/DeviceGeometrySave.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "Testing/FakeDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Geometry.h"
#include "Device/Exceptions.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using PlatformTesting::FakeCall;
using PlatformTesting::FakeDevice;
using PlatformTesting::FakeGate;
using PlyraControl::DeviceList;
using PlyraControl::MemoryLocation;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace Geometry = Halvane::DeviceFramework2::Device::Geometry;

namespace {

const wchar_t kPower[] = L"Cmd::GetEPowerState()";
// The parameter is the power state the device has just reported: On is logged as 0, Standby as 2.
const wchar_t kCanSaveOn[] = L"Cmd::Geometry::GetWithParameterCanSaveInPowerState(0)";
const wchar_t kBlendProgress[] = L"Cmd::Geometry::GetWhiteLevelBlendSaveProgress()";
const wchar_t kWarpProgress[] = L"Cmd::Geometry::GetWarpSaveProgress()";
const wchar_t kSaveWarp[] = L"Cmd::Geometry::RunSaveLastSetWarp(2, B\u00fchne)";
const wchar_t kSaveBlend[] = L"Cmd::Geometry::RunSaveLastSetWhiteLevelBlend(3, B\u00fchne)";

// The warp save takes the first number and the blend save the second, and both carry the name; the
// 4 turns up in neither command. The name has a letter outside ASCII, so text damaged on its way
// to the device would show in the log.
const MemoryLocation kLocation(2, 3, 4, L"B\u00fchne");

// A device that runs the six commands of the save; progress and power answers are scripted.
struct SaveDevice {
    // Answers are handed out in order and the last one repeats: with {0, 0, 50} the third question
    // and those after it get 50. The defaults describe a device that needs a save, since its warp
    // stands at 0.
    struct Answers {
        std::vector<int> blendProgress{100};
        std::vector<int> warpProgress{0};
        bool canSave = true;
        D2::EPowerState power = D2::On;
    };

    SaveDevice(const std::wstring& uid, const Answers& answers, bool withWarpProgress = true,
               const std::wstring& name = L"")
        : device([&] {
              // The configuration is put together inside the initialiser because the device takes
              // it when it is constructed. The answers can only be scripted afterwards, in the
              // constructor's body.
              FakeDevice::Config c;
              c.uid = uid;
              c.name = name;
              c.scriptCommand<Geometry::RunSaveLastSetWhiteLevelBlend>()
                  .scriptCommand<Geometry::GetWhiteLevelBlendSaveProgress>()
                  .scriptCommand<Geometry::RunSaveLastSetWarp>()
                  .scriptCommand<Geometry::GetWithParameterCanSaveInPowerState>()
                  .scriptCommand<D2::GetEPowerState>();
              // Leaving the command out is different from scripting it without a result: the test
              // for need then finds a device that cannot take part and asks it nothing, where an
              // absent result would raise an exception.
              if (withWarpProgress)
                  c.scriptCommand<Geometry::GetWarpSaveProgress>();
              return c;
          }()) {
        for (int progress : answers.blendProgress)
            device.command<Geometry::GetWhiteLevelBlendSaveProgress>().returns(progress);
        if (withWarpProgress)
            for (int progress : answers.warpProgress)
                device.command<Geometry::GetWarpSaveProgress>().returns(progress);
        device.command<Geometry::GetWithParameterCanSaveInPowerState>().returns(answers.canSave);
        device.command<D2::GetEPowerState>().returns(answers.power);
    }

    // Holds commands only. Pauses noted by notingSleep stay out of this list, so a test that wants
    // both reads the unfiltered log.
    std::vector<std::wstring> commands() const { return device.log().texts(L"Cmd"); }
    int saves() const {
        return device.commandCount<Geometry::RunSaveLastSetWarp>() +
               device.commandCount<Geometry::RunSaveLastSetWhiteLevelBlend>();
    }

    FakeDevice device;
};

// Entries that do not own their devices.
DeviceList listOf(std::initializer_list<FakeDevice*> devices) {
    // The deleter does nothing because the devices are locals of the test. The list must therefore
    // not be used after they are gone.
    DeviceList list;
    for (FakeDevice* device : devices)
        list.emplace_back(device, [](D2::AbstractDevice*) {});
    return list;
}

std::vector<std::wstring> concat(std::initializer_list<std::vector<std::wstring>> parts) {
    std::vector<std::wstring> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A sleep that only notes itself in the device's log.
PlyraControl::SaveProgressSleep notingSleep(FakeDevice& device) {
    // The pause returns at once. Noting it in the device's own log places it between the commands,
    // so a test can compare the order of questions and pauses in one list.
    return [&device](std::chrono::milliseconds pause) {
        device.log().append(FakeCall{device.getUID(), L"Test", L"sleep", std::to_wstring(pause.count())});
    };
}

// A clock that only the save's own pauses move on.
struct PausedClock {
    PlyraControl::SaveProgressPolling polling() {
        // Both functions refer to this object, so it has to outlive the save that uses them. As
        // time moves on through pauses alone, reaching the deadline depends on the number of
        // pauses and not on the speed of the machine.
        return {[this](std::chrono::milliseconds pause) {
                    // A save that never gives up ends the test instead of hanging it.
                    if (++pauses > 1000)
                        throw std::runtime_error("still asking after 1000 pauses");
                    elapsed = elapsed.load() + pause;
                },
                [this] { return std::chrono::steady_clock::time_point(elapsed.load()); }};
    }
    // Atomic because devices are saved on threads of their own, while the test body reads the
    // values.
    std::atomic<std::chrono::milliseconds> elapsed{std::chrono::milliseconds(0)};
    std::atomic<int> pauses{0};
};

}  // namespace

TEST(DeviceGeometrySave, ADeviceNeedsASaveWhenItCanStoreAndHoldsUnstoredGeometry) {
    struct Case {
        const char* name;
        SaveDevice::Answers answers;
        bool allCommands;
        bool needs;
        std::vector<std::wstring> asked;
    };
    // The questions stop as soon as the answer is known. A blend at 0 settles it, so the warp is
    // not asked; a power state in which the device cannot save settles it before any progress is
    // read. A store under way, 50, does not count as a need.
    const Case cases[] = {
        {"blend not stored", {{0}, {100}}, true, true, {kPower, kCanSaveOn, kBlendProgress}},
        {"warp not stored", {{100}, {0}}, true, true, {kPower, kCanSaveOn, kBlendProgress, kWarpProgress}},
        {"both stored", {{100}, {100}}, true, false, {kPower, kCanSaveOn, kBlendProgress, kWarpProgress}},
        {"storing", {{50}, {50}}, true, false, {kPower, kCanSaveOn, kBlendProgress, kWarpProgress}},
        {"cannot store in standby",
         {{0}, {0}, false, D2::Standby},
         true,
         false,
         {kPower, L"Cmd::Geometry::GetWithParameterCanSaveInPowerState(2)"}},
        {"no warp progress command", {{0}, {0}}, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDevice save(L"Dev", c.answers, c.allCommands);
        EXPECT_EQ(PlyraControl::needCallGeometrySave(listOf({&save.device})), c.needs);
        EXPECT_EQ(save.commands(), c.asked);
    }
}

TEST(DeviceGeometrySave, TheListIsAskedInOrderUntilOneNeedsASave) {
    SaveDevice stored(L"A", {{100}, {100}});
    SaveDevice unstored(L"B", {{0}, {0}});
    SaveDevice later(L"C", {{0}, {0}});
    EXPECT_FALSE(PlyraControl::needCallGeometrySave({}));
    DeviceList withEmptyEntry = listOf({&stored.device, &unstored.device, &later.device});
    withEmptyEntry.insert(withEmptyEntry.begin(), nullptr);
    // The empty entry in front is passed over. The first device answers all four questions without
    // needing a save, the second decides the result, and the third is left alone.
    EXPECT_TRUE(PlyraControl::needCallGeometrySave(withEmptyEntry));
    EXPECT_EQ(stored.commands().size(), 4u);
    EXPECT_TRUE(later.commands().empty());  // the answer was known
    EXPECT_FALSE(PlyraControl::needCallGeometrySave(listOf({&stored.device, &stored.device})));

    SaveDevice silent(L"D", {});
    // The answer scripted by the constructor is dropped and replaced by none. The check then
    // throws; it does not take silence as "no save needed".
    silent.device.command<D2::GetEPowerState>().reset();
    silent.device.command<D2::GetEPowerState>().withoutResult();
    EXPECT_THROW(PlyraControl::needCallGeometrySave(listOf({&silent.device})),
                 D2::Exceptions::CmdResultNotAvailableException);
}

TEST(DeviceGeometrySave, EachDeviceStoresWarpThenBlend) {
    const std::vector<std::wstring> test{kPower, kCanSaveOn, kBlendProgress, kWarpProgress};
    // Each save is framed by questions about progress: the one before it makes sure that no
    // earlier store is still running, the one after it waits for the new store to end. The blend
    // is saved here although it reported 100, because a device in need gets both stores.
    const std::vector<std::wstring> warpStore{kWarpProgress, kSaveWarp, kWarpProgress};
    const std::vector<std::wstring> blendStore{kBlendProgress, kSaveBlend};
    {
        SCOPED_TRACE("waiting");
        SaveDevice save(L"Dev", {{100}, {0}});
        PlyraControl::execSaveAllGeometryIfNeeded(listOf({&save.device}), kLocation);
        EXPECT_EQ(save.commands(), concat({test, warpStore, blendStore, {kBlendProgress}}));
    }
    {
        SCOPED_TRACE("not waiting for the blend");
        SaveDevice save(L"Dev", {{100}, {0}});
        // The last question is the whole difference: the wait for the warp store remains, as the
        // blend save must come after it. The log is compared right after the return, so the blend
        // save has been sent by then.
        PlyraControl::execAsyncSaveAllGeometryIfNeeded(listOf({&save.device}), kLocation);
        EXPECT_EQ(save.commands(), concat({test, warpStore, blendStore}));
    }
    {
        SCOPED_TRACE("listed twice, saved once");
        SaveDevice save(L"Dev", {{100}, {0}});
        PlyraControl::execSaveAllGeometryIfNeeded(listOf({&save.device, &save.device}), kLocation);
        EXPECT_EQ(save.device.commandCount<Geometry::RunSaveLastSetWarp>(), 1);
    }
    PlyraControl::execSaveAllGeometryIfNeeded({}, kLocation);  // nothing to do
}

TEST(DeviceGeometrySave, ABusyStoreIsAskedAgainEveryFiveSeconds) {
    SaveDevice save(L"Dev", {{0}, {50, 50, 0}});
    // The blend at 0 settles the need, which leaves all three warp answers to the wait before the
    // save. Each 50 costs one pause and the 0 lets the save go ahead. That 0 then repeats and ends
    // the wait behind the save too: a wait is over at 0 as well as at 100.
    PlyraControl::execSaveAllGeometryIfNeeded(listOf({&save.device}), kLocation, {notingSleep(save.device), {}});
    EXPECT_EQ(save.device.log().texts(),
              (std::vector<std::wstring>{kPower, kCanSaveOn, kBlendProgress,  // the test: the blend is not stored
                                         kWarpProgress, L"Test::sleep(5000)", kWarpProgress, L"Test::sleep(5000)",
                                         kWarpProgress, kSaveWarp, kWarpProgress, kBlendProgress, kSaveBlend,
                                         kBlendProgress}));
}

TEST(DeviceGeometrySave, AStoreStuckBusyFailsAtTheDeadlineNamingTheProjector) {
    struct Case {
        const char* name;
        SaveDevice::Answers answers;
        bool waiting;
        const char* kind;  // the store named in the failure; null: no failure
        int saves;         // save commands sent
    };
    // The place of the 50 decides which wait gets stuck. In the second row the first 0 answers the
    // test for need, the next one the question before the save, and 50 follows the save, so one
    // save was sent. In the third the warp at 100 passes and the blend sticks after its own save,
    // the second one. The last row has the same answers but no final wait, hence no failure.
    const Case cases[] = {
        {"a warp store before ours", {{0}, {50}}, true, "warp", 0},
        {"our warp store", {{100}, {0, 0, 50}}, true, "warp", 1},
        {"our blend store", {{0, 0, 50}, {100}}, true, "white-level blend", 2},
        {"a blend store not waited for", {{0, 0, 50}, {100}}, false, nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDevice save(L"00:11:22:33:44:55", c.answers, true, L"Stage left");
        PausedClock clock;
        const DeviceList devices = listOf({&save.device});
        std::string failure;
        try {
            if (c.waiting)
                PlyraControl::execSaveAllGeometryIfNeeded(devices, kLocation, clock.polling());
            else
                PlyraControl::execAsyncSaveAllGeometryIfNeeded(devices, kLocation, clock.polling());
        } catch (const D2::Exceptions::DeviceException& e) {
            failure = e.what();
        }
        EXPECT_EQ(save.saves(), c.saves);
        if (!c.kind) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(clock.pauses.load(), 0);
            continue;
        }
        EXPECT_EQ(failure, std::string("The projector Stage left (00:11:22:33:44:55) is still storing its ") + c.kind +
                               " after 300 s (progress 50)");
        // Asked every five seconds up to the deadline, then given up.
        EXPECT_EQ(clock.elapsed.load(), PlyraControl::kSaveProgressLimit);
        // 300 s in steps of 5 s make 60 pauses. The failure comes when the limit is reached,
        // without a further pause beyond it.
        EXPECT_EQ(clock.pauses.load(), 60);
    }
}

TEST(DeviceGeometrySave, OnlyTheDevicesThatNeedItAreSaved) {
    SaveDevice first(L"A", {{100}, {0}});
    SaveDevice standby(L"B", {{0}, {0}, false, D2::Standby});
    SaveDevice stored(L"C", {{100}, {100}});
    SaveDevice last(L"D", {{0}, {100}});
    // The choice is made for each device by itself: the second is ruled out by its power state and
    // the third by having both at 100, and neither keeps the others from being saved.
    PlyraControl::execSaveAllGeometryIfNeeded(listOf({&first.device, &standby.device, &stored.device, &last.device}),
                                              kLocation);
    EXPECT_EQ(first.saves(), 2);
    EXPECT_EQ(standby.saves(), 0);
    EXPECT_EQ(stored.saves(), 0);
    EXPECT_EQ(last.saves(), 2);  // both stores, although only the blend was unstored
}

TEST(DeviceGeometrySave, AFailingTestStartsNoSave) {
    SaveDevice fine(L"A", {{0}, {0}});
    SaveDevice silent(L"B", {});
    silent.device.command<Geometry::GetWithParameterCanSaveInPowerState>().reset();
    silent.device.command<Geometry::GetWithParameterCanSaveInPowerState>().withoutResult();
    // The first device needs a save and would be next in order, yet it gets none, because the
    // second one fails while the need is still being tested. An exception at that stage leaves all
    // devices as they were.
    EXPECT_THROW(PlyraControl::execSaveAllGeometryIfNeeded(listOf({&fine.device, &silent.device}), kLocation),
                 D2::Exceptions::CmdResultNotAvailableException);
    EXPECT_EQ(fine.saves(), 0);
}

TEST(DeviceGeometrySave, TheFirstFailureIsRethrownOnceEveryDeviceHasFinished) {
    SaveDevice first(L"A", {});
    SaveDevice failing(L"B", {});
    SaveDevice third(L"C", {});
    // The gates hold the saves at known points, so the overlap does not depend on timing. The
    // first one stops all three warp saves, the second the blend saves of the two devices that
    // carry on.
    auto warpSaves = std::make_shared<FakeGate>();
    auto blendSaves = std::make_shared<FakeGate>();
    for (SaveDevice* save : {&first, &failing, &third})
        save->device.command<Geometry::RunSaveLastSetWarp>().blockOn(warpSaves);
    failing.device.command<Geometry::RunSaveLastSetWarp>().throws(
        D2::Exceptions::CmdResponseIndicatesFailureException("RunSaveLastSetWarp", "storage full"));
    for (SaveDevice* save : {&first, &third})
        save->device.command<Geometry::RunSaveLastSetWhiteLevelBlend>().blockOn(blendSaves);

    const DeviceList devices = listOf({&first.device, &failing.device, &third.device});
    auto call = std::async(std::launch::async, [&] { PlyraControl::execSaveAllGeometryIfNeeded(devices, kLocation); });
    // These checks let the test go on when they fail. Leaving at this point would destroy the
    // std::async future, whose destructor waits for the call while the saves still stand at a
    // closed gate.
    EXPECT_TRUE(warpSaves->waitForWaiting(3));  // the three warp saves are under way at once
    warpSaves->open();
    EXPECT_TRUE(blendSaves->waitForWaiting(2));  // the failure is known, the other two go on
    // This can only catch a call that returns too early. A correct one is held by the closed gate,
    // so a slow machine cannot make the check fail.
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    blendSaves->open();
    try {
        call.get();
        ADD_FAILURE() << "the failure was not reported";
    } catch (const D2::Exceptions::CmdResponseIndicatesFailureException& e) {
        EXPECT_STREQ(e.what(), "storage full");
    }
    for (SaveDevice* save : {&first, &third}) {
        EXPECT_EQ(save->commands().back(), kBlendProgress);  // ended with the wait for its blend store
        EXPECT_EQ(save->saves(), 2);
    }
    EXPECT_EQ(failing.saves(), 1);  // nothing after the failure
}

TEST(DeviceGeometrySave, TheNonWaitingSaveLogsFailuresInsteadOfThrowing) {
    SaveDevice failing(L"B", {});
    SaveDevice fine(L"C", {});
    // The failure is placed in the blend save, the last command of this variant, so the warp store
    // of the same device has already gone through.
    failing.device.command<Geometry::RunSaveLastSetWhiteLevelBlend>().throws(
        D2::Exceptions::CmdResponseIndicatesFailureException("RunSaveLastSetWhiteLevelBlend", "no blend slot"));
    // The capture has to be in place before the save runs. The log entry is the sign of the
    // failure that the caller gets, so the text of the exception must appear in it, and the other
    // device must still receive both saves.
    PlyraTest::LogCapture log("Plyra.PlyraControl.DeviceGeometrySave");
    EXPECT_NO_THROW(PlyraControl::execAsyncSaveAllGeometryIfNeeded(listOf({&failing.device, &fine.device}), kLocation));
    EXPECT_TRUE(log.contains("no blend slot"));
    EXPECT_EQ(fine.saves(), 2);
}
