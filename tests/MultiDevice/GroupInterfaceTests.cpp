#include "GroupMembers.h"

#include "DeviceManager/MultiDevice/GroupControls.h"
#include "DeviceManager/MultiDevice/GroupGeometry.h"
#include "DeviceManager/MultiDevice/GroupPatterns.h"
#include "Communicator/DeviceException.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include "Testing/InterfaceOf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using PlatformTesting::FakeArgs;
using PlatformTesting::FakeDevice;
using PlatformTesting::FakeInterface;
using PlatformTesting::interfaceOf;

namespace {

const std::initializer_list<FakeInterface> everyGroupKind = {
    FakeInterface::BlackLevel, FakeInterface::Blending,    FakeInterface::Color,        FakeInterface::Control,
    FakeInterface::Grid,       FakeInterface::OSD,         FakeInterface::PreWarpBlock, FakeInterface::ProjectorBlock,
    FakeInterface::Remote,     FakeInterface::TestPattern, FakeInterface::Tiling,       FakeInterface::UserTestPattern,
    FakeInterface::Warp};

// Two members with every kind and one with none: the last one is skipped by every fan-out.
struct MixedGroup {
    MixedGroup() : members(2, everyGroupKind), bare(1, {}, members.log) {
        group = members.group();
        group->addDevice(bare.devices[0].get());
    }
    GroupMembers members;
    GroupMembers bare;
    std::unique_ptr<MultiDevice> group;
};

struct FanOutCase {
    const char* label;
    std::function<void(MultiDevice&)> call;
    std::wstring memberCall;  // what each capable member receives
};

}  // namespace

// Reaches the private helpers of the group interfaces.
struct MultiDeviceTestAccess {
    static std::wstring slotString(MultiDeviceProjectorControl& control, char kind, std::wstring name) {
        return control.getSlotString(kind, std::move(name));
    }
};

TEST(MultiDeviceInterfaces, TheControlsSlotTextIsEmpty) {
    GroupMembers members(2, everyGroupKind);
    auto group = members.group();
    auto& control = interfaceOf<MultiDeviceProjectorControl>(*group);
    for (char kind : {'W', 'B', '\0'}) {
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(MultiDeviceTestAccess::slotString(control, kind, L"Stage"), L"");
    }
    EXPECT_TRUE(members.log->calls().empty());  // no member was asked
}

TEST(MultiDeviceInterfaces, EachKindReachesEveryMemberThatHasItAndSkipsTheOthers) {
    const FanOutCase cases[] = {
        {"black level", [](MultiDevice& g) { interfaceOf<MultiDeviceBlackLevel>(g).deleteBlackLevel(3); },
         BlackLevelInterface::interfaceTypeName + L"::deleteBlackLevel(3)"},
        {"blending", [](MultiDevice& g) { interfaceOf<MultiDeviceBlending>(g).nameUniformity(2, L"Left"); },
         BlendingInterface::interfaceTypeName + L"::nameUniformity(2, Left)"},
        {"control", [](MultiDevice& g) { interfaceOf<MultiDeviceProjectorControl>(g).setAutomaticInputCycling(5); },
         ControlInterface::interfaceTypeName + L"::setAutomaticInputCycling(5)"},
        {"grid",
         [](MultiDevice& g) { interfaceOf<MultiDeviceGridTestPattern>(g).setMode(GridTestPatternInterface::ModeShow); },
         GridTestPatternInterface::interfaceTypeName + L"::setMode(2)"},
        {"menu", [](MultiDevice& g) { interfaceOf<MultiDeviceOSD>(g).enableMenu(true); },
         OSDInterface::interfaceTypeName + L"::enableMenu(true)"},
        {"pre-warp blocks",
         [](MultiDevice& g) { interfaceOf<MultiDevicePreWarpBlockPattern>(g).flushCommandQueue(true); },
         PreWarpBlockPatternInterface::interfaceTypeName + L"::flushCommandQueue(true)"},
        {"projector blocks",
         [](MultiDevice& g) { interfaceOf<MultiDeviceProjectorBlockPattern>(g).flushCommandQueue(true); },
         ProjectorBlockPatternInterface::interfaceTypeName + L"::flushCommandQueue(false)"},
        {"remote", [](MultiDevice& g) { interfaceOf<MultiDeviceRemote>(g).sendOSD(7); },
         RemoteInterface::interfaceTypeName + L"::sendOSD(7)"},
        {"test pattern", [](MultiDevice& g) { interfaceOf<MultiDeviceTestPattern>(g).setInternalTestPattern(3); },
         TestPatternInterface::interfaceTypeName + L"::setInternalTestPattern(3)"},
        {"tiling", [](MultiDevice& g) { interfaceOf<MultiDeviceTiling>(g).setNumberOfRows(2); },
         TilingInterface::interfaceTypeName + L"::setNumberOfRows(2)"},
        {"user test pattern",
         [](MultiDevice& g) { interfaceOf<MultiDeviceUserTestPattern>(g).clearUserTestPattern(true); },
         UserTestPatternInterface::interfaceTypeName + L"::clearUserTestPattern(true)"},
        {"warp", [](MultiDevice& g) { EXPECT_EQ(interfaceOf<MultiDeviceWarp>(g).saveWarp(5, nullptr, false), 0); },
         WarpInterface::interfaceTypeName + L"::saveWarp(5, null, true)"},
        {"colour",
         [](MultiDevice& g) {
             Gamut gamut;
             gamut.red.x = 0.5;
             interfaceOf<MultiDeviceColor>(g).setGamut(L"Rec709", gamut);
         },
         ColorInterface::interfaceTypeName + L"::setGamut(Rec709, (0.5,0,0) (0,0,0) (0,0,0) (0,0,0))"},
    };
    std::set<std::wstring> kinds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MixedGroup mixed;
        c.call(*mixed.group);
        for (const auto& device : mixed.members.devices) {
            std::vector<std::wstring> received;
            for (const auto& call : mixed.members.log->calls())
                if (call.device == device->getUID())
                    received.push_back(call.text());
            EXPECT_EQ(received, std::vector<std::wstring>{c.memberCall});
        }
        EXPECT_EQ(mixed.members.log->calls().size(), 2u);  // the bare member got nothing
        kinds.insert(c.memberCall.substr(0, c.memberCall.find(L"::")));
    }
    EXPECT_EQ(kinds.size(), 13u);
}

TEST(MultiDeviceInterfaces, SetPowerSendsOneOrZeroAndAnswersWhetherEveryMemberSucceeded) {
    struct PowerCase {
        const char* label;
        unsigned requested;
        int failingMember;  // -1: none
        bool failureThrows;
        const wchar_t* sent;
        bool answer;
    };
    const PowerCase cases[] = {
        {"on", 2, -1, false, L"1", true},
        {"off", 0, -1, false, L"0", true},
        {"a member refuses", 2, 1, false, L"1", false},
        {"a member fails", 1, 0, true, L"1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GroupMembers members(3, {FakeInterface::Control});
        if (c.failingMember >= 0) {
            auto& script = members.devices[c.failingMember]->script(L"ControlInterface", L"setPower");
            if (c.failureThrows)
                script.throws(DeviceException(L"unreachable"));
            else
                script.returns(false);
        }
        auto group = members.group();
        EXPECT_EQ(interfaceOf<MultiDeviceProjectorControl>(*group).setPower(c.requested), c.answer);
        EXPECT_EQ(members.log->texts(),
                  std::vector<std::wstring>(3, std::wstring(L"ControlInterface::setPower(") + c.sent + L")"));
    }
}

TEST(MultiDeviceInterfaces, GeometrySavesAnswerTheFirstRefusalInMemberOrder) {
    struct Save {
        const char* label;
        const wchar_t* operation;
        std::function<int(MultiDeviceWarp&)> call;
    };
    const Save saves[] = {
        {"saveWarp", L"saveWarp", [](MultiDeviceWarp& w) { return w.saveWarp(2, nullptr, false); }},
        {"saveAll", L"saveAll",
         [](MultiDeviceWarp& w) {
             return w.saveAll(2, 3, 3, 3, 3, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
        {"previewAll", L"previewAll",
         [](MultiDeviceWarp& w) {
             return w.previewAll(2, 3, 3, 3, 3, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
         }},
        {"previewWarp", L"previewWarp",
         [](MultiDeviceWarp& w) { return w.previewWarp(2, nullptr, nullptr, nullptr, nullptr, nullptr); }},
    };
    struct Refusal {
        const char* label;
        std::vector<int> codes;  // per member in address order; -1: the member throws
        int answer;
    };
    const Refusal refusals[] = {
        {"every member stores", {0, 0, 0}, 0},
        {"one refuses", {0, 7, 0}, 7},
        {"one throws", {0, 0, -1}, -1},
        {"the lowest address wins", {0, 5, 9}, 5},
        {"a throw before a code", {-1, 4, 0}, -1},
    };
    for (const auto& save : saves) {
        for (const auto& refusal : refusals) {
            SCOPED_TRACE(std::string(save.label) + ": " + refusal.label);
            GroupMembers members(3, {FakeInterface::Warp});
            std::vector<FakeDevice*> byAddress;
            for (const auto& device : members.devices)
                byAddress.push_back(device.get());
            std::sort(byAddress.begin(), byAddress.end(), std::less<FakeDevice*>());
            for (size_t i = 0; i < byAddress.size(); ++i) {
                auto& script = byAddress[i]->script(L"WarpInterface", save.operation);
                if (refusal.codes[i] < 0)
                    script.throws(DeviceException(L"unreachable"));
                else
                    script.returns(refusal.codes[i]);
            }
            auto group = members.group();
            EXPECT_EQ(save.call(interfaceOf<MultiDeviceWarp>(*group)), refusal.answer);
            EXPECT_EQ(members.log->count(L"WarpInterface", save.operation), 3);  // every member was asked
        }
    }
}

TEST(MultiDeviceInterfaces, RequestAutoSetupAnswersFalseWhenAMemberDid) {
    GroupMembers members(3, {FakeInterface::Control});
    members.scriptEach(L"ControlInterface", L"requestAutoSetup", [](auto& script) { script.returns(true); });
    auto group = members.group();
    auto& control = interfaceOf<MultiDeviceProjectorControl>(*group);
    EXPECT_TRUE(control.requestAutoSetup());
    members.devices[2]->script(L"ControlInterface", L"requestAutoSetup").reset();
    members.devices[2]->script(L"ControlInterface", L"requestAutoSetup").returns(false);
    EXPECT_FALSE(control.requestAutoSetup());
    EXPECT_EQ(members.log->count(L"ControlInterface", L"requestAutoSetup"), 6);
}

TEST(MultiDeviceInterfaces, FixedAnswersIgnoreWhatTheMembersHold) {
    GroupMembers members(2, everyGroupKind);
    members.scriptEach(L"WarpInterface", L"getLatency", [](auto& script) { script.returns(9); });
    members.scriptEach(L"UserTestPatternInterface", L"getBoxLimit", [](auto& script) { script.returns(12u); });
    auto group = members.group();
    auto& warp = interfaceOf<MultiDeviceWarp>(*group);

    warp.setLatency(9);
    EXPECT_EQ(warp.getLatency(), 0);
    EXPECT_EQ(members.log->count(L"WarpInterface", L"setLatency"), 2);
    EXPECT_EQ(warp.getWarpMemLocRange(), std::make_pair(0, 0));
    EXPECT_EQ(interfaceOf<MultiDeviceUserTestPattern>(*group).getBoxLimit(), 65536u);
    EXPECT_EQ(interfaceOf<MultiDeviceBlending>(*group).getBlendLocation(), -1);
    EXPECT_EQ(interfaceOf<MultiDeviceProjectorControl>(*group).getOptionalInputSignalDescription(1), L"Error");
    EXPECT_EQ(interfaceOf<MultiDeviceProjectorControl>(*group).isSourceLocked(), 1);
    const auto& names = warp.getWarpNamesAndLocations();
    EXPECT_EQ(&warp.getWarpNamesAndLocations(), &names);
    EXPECT_TRUE(names.empty());
    // Only the setter reached the members: no answer was asked of them.
    EXPECT_EQ(members.log->calls().size(), 2u);

    int reports = 0;
    warp.evaluateWarp(
        nullptr, [&](WarpLineSegmentList) { ++reports; }, [&](std::wstring) { ++reports; }, 1, nullptr);
    EXPECT_EQ(reports, 0);
}

TEST(MultiDeviceInterfaces, ColourOtherThanAGamutIsRefusedBeforeAnyMemberIsAsked) {
    GroupMembers members(2, {FakeInterface::Color});
    auto group = members.group();
    auto& color = interfaceOf<MultiDeviceColor>(*group);
    EXPECT_FALSE(color.isColorMatcherEnabled());
    const std::function<void()> refused[] = {
        [&] { color.getRedX(); },
        [&] { color.setBlueOfGreen(3); },
        [&] { color.getGamut(L"Rec709"); },
        [&] { color.getColorAdjustmentList(); },
    };
    for (const auto& call : refused) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const DeviceException& e) {
            EXPECT_EQ(e.getMessage(), L"Operation Not Supported");
        }
    }
    EXPECT_TRUE(members.log->calls().empty());
}

TEST(MultiDeviceInterfaces, SetGamutGivesEachMemberItsOwnCopies) {
    GroupMembers members(2, {FakeInterface::Color});
    // A copy's address tells it apart only while the other copy still exists, so each
    // member's call waits until both calls hold their arguments.
    std::mutex mutex;
    std::condition_variable bothArrived;
    std::set<const void*> gamutsSeen;
    members.scriptEach(L"ColorInterface", L"setGamut", [&](auto& script) {
        script.onCall([&](const FakeArgs& args) {
            std::unique_lock<std::mutex> lock(mutex);
            gamutsSeen.insert(std::any_cast<Gamut>(&args[1]));
            bothArrived.notify_all();
            bothArrived.wait_for(lock, std::chrono::seconds(10), [&] { return gamutsSeen.size() >= 2; });
        });
    });
    auto group = members.group();
    Gamut gamut;
    gamut.white.y = 0.25;
    interfaceOf<MultiDeviceColor>(*group).setGamut(L"P3", gamut);
    EXPECT_EQ(gamutsSeen.size(), 2u);
    EXPECT_EQ(members.log->count(L"ColorInterface", L"setGamut"), 2);
    EXPECT_EQ(gamut.white.y, 0.25);  // the caller's gamut is untouched
}

TEST(MultiDeviceInterfaces, TheGroupCarriesTheThirteenKindsAndItsOwnType) {
    MultiDevice group;
    const std::wstring kinds[] = {BlackLevelInterface::interfaceTypeName,
                                  BlendingInterface::interfaceTypeName,
                                  ColorInterface::interfaceTypeName,
                                  ControlInterface::interfaceTypeName,
                                  GridTestPatternInterface::interfaceTypeName,
                                  OSDInterface::interfaceTypeName,
                                  PreWarpBlockPatternInterface::interfaceTypeName,
                                  ProjectorBlockPatternInterface::interfaceTypeName,
                                  RemoteInterface::interfaceTypeName,
                                  TestPatternInterface::interfaceTypeName,
                                  TilingInterface::interfaceTypeName,
                                  UserTestPatternInterface::interfaceTypeName,
                                  WarpInterface::interfaceTypeName};
    for (const auto& kind : kinds) {
        BaseInterface* found = group.getInterface(kind);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->getInterfaceType(), kind);
        EXPECT_EQ(found->getDevice(), &group);
    }
    const DeviceType& type = group.getType();
    EXPECT_EQ(type.getName(), L"MultiDevice");
    EXPECT_EQ(type.getVersion(), L"1.0");
    EXPECT_EQ(type.getCategory(), L"MultiDevice");
    EXPECT_TRUE(type.getKnownModels().empty());
}
