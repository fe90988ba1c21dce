/*
 * Runs the slot selection, naming and query calls of PlyraProjector against a scripted FakeDevice
 * and compares what reaches the device with exact lists of logged calls. SlotDevice binds a
 * projector to a fake device with a chosen slot range and set of interfaces, then empties the log,
 * so a test sees only its own calls. Refusals are checked from both sides: the kind of the
 * PlyraException, and a log that stays empty.
 */
#include "PlyraControl/projector/PlyraProjector.h"
#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/PlyraException.h"
#include "Testing/FakeDevice.h"
#include "Communicator/DeviceException.h"
#include "Common/Utf.h"
#include "LogCapture.h"
#include "WarpTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using PlatformTesting::FakeDevice;
using PlatformTesting::FakeInterface;
using PlyraControl::MemoryLocation;

namespace {

// Starts without a device; a test that leaves out setDevice gets the unbound projector that
// NoDeviceOrNoInterfaceIsRefused needs.
class TestProjector : public PlyraProjector {
public:
    TestProjector() : PlyraProjector(L"", {1920, 1200}) {}
};

struct SlotDevice {
    // One range, scripted on the warp interface, bounds the blend, mask, uniformity and black
    // level slots as well.
    explicit SlotDevice(std::pair<int, int> range,
                        std::set<FakeInterface> interfaces = {FakeInterface::Warp, FakeInterface::Blending,
                                                              FakeInterface::Masking, FakeInterface::BlackLevel}) {
        FakeDevice::Config config;
        config.interfaces = std::move(interfaces);
        device = std::make_unique<FakeDevice>(config);
        // Scripted before the device is bound, so the projector gets this range however early it
        // asks.
        device->script(L"WarpInterface", L"getWarpMemLocRange").returns(range);
        projector.setDevice(device.get(), nullptr);
        // Drops whatever binding logged; the tests compare the whole log, so a leftover entry
        // would fail them.
        device->log().clear();
    }
    // Declared before the projector, which holds a raw pointer to it: members are destroyed in
    // reverse order, so the device outlives the projector.
    std::unique_ptr<FakeDevice> device;
    TestProjector projector;
};

// Keeps only the kind from the pair and drops the rest.
int plyraKindOf(const std::function<void()>& call) {
    return WarpTest::plyraErrorOf(call).first;
}

}  // namespace

TEST(ProjectorSlots, SelectionsAcceptValidAndDisabledSlots) {
    using Select = void (PlyraProjector::*)(const MemoryLocation&);
    struct Case {
        const char* name;
        // A member pointer lets one table drive all five selections through the same loop.
        Select select;
        std::pair<int, int> range;
        MemoryLocation location;
        std::vector<std::wstring> expected;  // empty: refused with kind 5
    };
    // The numbers of a MemoryLocation are the warp, blend and black level slots, in that order;
    // mask and uniformity share the blend slot. Both ends of a range are valid: 8 passes in (1,
    // 8), 0 passes in (0, 7). Slot 0 is expected twice in the log, other slots once. The disabled
    // slot -2 passes outside the range, and for warp even without a name; the warp call logs it as
    // unsigned 32 bit, 4294967296 - 2 = 4294967294, while the others log -2.
    const Case cases[] = {
        {"warp 0 in (0, 7)",
         &PlyraProjector::selectWarp,
         {0, 7},
         MemoryLocation(0, 5, 5, L"S"),
         {L"WarpInterface::selectWarp(0)", L"WarpInterface::selectWarp(0)"}},
        {"warp 0 outside (1, 8)", &PlyraProjector::selectWarp, {1, 8}, MemoryLocation(0, 5, 5, L"S"), {}},
        {"warp 8",
         &PlyraProjector::selectWarp,
         {1, 8},
         MemoryLocation(8, 5, 5, L"S"),
         {L"WarpInterface::selectWarp(8)"}},
        {"warp without a name", &PlyraProjector::selectWarp, {1, 8}, MemoryLocation(3, 5, 5, L""), {}},
        {"warp disabled",
         &PlyraProjector::selectWarp,
         {1, 8},
         MemoryLocation(-2, 5, 5, L""),
         {L"WarpInterface::selectWarp(4294967294)"}},
        {"blend disabled",
         &PlyraProjector::selectBlend,
         {1, 8},
         MemoryLocation(3, -2, 5, L"S"),
         {L"BlendingInterface::selectBlend(-2)"}},
        {"blend 0 in (0, 7)",
         &PlyraProjector::selectBlend,
         {0, 7},
         MemoryLocation(3, 0, 5, L"S"),
         {L"BlendingInterface::selectBlend(0)", L"BlendingInterface::selectBlend(0)"}},
        {"blend 9", &PlyraProjector::selectBlend, {1, 8}, MemoryLocation(3, 9, 5, L"S"), {}},
        {"mask uses the blend slot",
         &PlyraProjector::selectMasking,
         {1, 8},
         MemoryLocation(3, 6, 5, L"S"),
         {L"MaskingInterface::selectMask(6)"}},
        {"mask disabled",
         &PlyraProjector::selectMasking,
         {1, 8},
         MemoryLocation(3, -2, 5, L"S"),
         {L"MaskingInterface::selectMask(-2)"}},
        {"uniformity uses the blend slot",
         &PlyraProjector::selectUniformity,
         {0, 7},
         MemoryLocation(3, 0, 5, L"S"),
         {L"BlendingInterface::selectUniformity(0)", L"BlendingInterface::selectUniformity(0)"}},
        {"uniformity 8 outside (0, 7)", &PlyraProjector::selectUniformity, {0, 7}, MemoryLocation(3, 8, 5, L"S"), {}},
        {"black level disabled",
         &PlyraProjector::selectBlackLevel,
         {1, 8},
         MemoryLocation(3, 3, -2, L"S"),
         {L"BlackLevelInterface::selectBlackLevel(-2)"}},
        {"black level 5",
         &PlyraProjector::selectBlackLevel,
         {1, 8},
         MemoryLocation(3, 3, 5, L"S"),
         {L"BlackLevelInterface::selectBlackLevel(5)"}},
        {"black level outside", &PlyraProjector::selectBlackLevel, {1, 8}, MemoryLocation(3, 3, 9, L"S"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, so neither the range nor the log carries over.
        SlotDevice slots(c.range);
        const auto select = [&] { (slots.projector.*c.select)(c.location); };
        if (c.expected.empty())
            EXPECT_EQ(plyraKindOf(select), PlyraException::InvalidArgument);
        else
            select();
        // Also covers refusals: their expected list is empty, so a call sent to the device before
        // the exception would fail here.
        EXPECT_EQ(slots.device->log().texts(), c.expected);
    }
}

TEST(ProjectorSlots, NamingSendsTheSlotOfItsKind) {
    using Name = void (PlyraProjector::*)(const MemoryLocation&);
    // Three different slots show which one was sent: warp naming must log 2, the other three 3,
    // and the black level's 4 must not appear. The accented name must arrive unchanged.
    const MemoryLocation location(2, 3, 4, L"Show \u00e9t\u00e9");
    const std::pair<Name, std::wstring> cases[] = {
        {&PlyraProjector::nameWarp, L"WarpInterface::nameWarp(2, Show \u00e9t\u00e9)"},
        {&PlyraProjector::nameBlend, L"BlendingInterface::nameBlend(3, Show \u00e9t\u00e9)"},
        {&PlyraProjector::nameMasking, L"MaskingInterface::nameMask(3, Show \u00e9t\u00e9)"},
        {&PlyraProjector::nameUniformity, L"BlendingInterface::nameUniformity(3, Show \u00e9t\u00e9)"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(testing::Message() << Common::wideToUtf8(expected));
        SlotDevice slots({1, 8});
        (slots.projector.*name)(location);
        EXPECT_EQ(slots.device->log().texts(), std::vector<std::wstring>{expected});

        // An invalid slot or a missing name is refused, and so is the disabled slot.
        for (const MemoryLocation& bad :
             {MemoryLocation(9, 9, 4, L"S"), MemoryLocation(2, 3, 4, L""), MemoryLocation(-2, -2, 4, L"S")}) {
            // Removes the accepted call above, so the empty log below speaks for the refused call
            // alone.
            slots.device->log().clear();
            EXPECT_EQ(plyraKindOf([&] { (slots.projector.*name)(bad); }), PlyraException::InvalidArgument);
            EXPECT_TRUE(slots.device->log().calls().empty());
        }
    }
}

TEST(ProjectorSlots, CurrentSlotsComeFromTheDevice) {
    SlotDevice slots({1, 8});
    FakeDevice& device = *slots.device;
    // Each query gets its own number, so a getter that asked the wrong operation would return a
    // neighbour's value.
    device.script(L"WarpInterface", L"getWarpLocation").returns(2);
    device.script(L"BlendingInterface", L"getBlendLocation").returns(3);
    device.script(L"BlendingInterface", L"getUniformityLocation").returns(4);
    device.script(L"MaskingInterface", L"getMaskLocation").returns(5);
    device.script(L"BlackLevelInterface", L"getBlackLevelLocation").returns(6);
    EXPECT_EQ(slots.projector.getWarpLocation(), 2);
    EXPECT_EQ(slots.projector.getBlendLocation(), 3);
    EXPECT_EQ(slots.projector.getUniformityLocation(), 4);
    EXPECT_EQ(slots.projector.getMaskingLocation(), 5);
    EXPECT_EQ(slots.projector.getBlackLevelLocation(), 6);

    const std::pair<const wchar_t*, const wchar_t*> failing[] = {{L"BlackLevelInterface", L"getBlackLevelLocation"},
                                                                 {L"WarpInterface", L"getWarpLocation"}};
    for (const auto& [interface, operation] : failing) {
        // Clears the number scripted above, so that the next call meets the exception instead.
        device.script(interface, operation).reset();
        device.script(interface, operation).throws(DeviceException(L"unknown"));
    }
    // The device's exception becomes -1, which differs from the disabled slot -2.
    EXPECT_EQ(slots.projector.getBlackLevelLocation(), -1);
    EXPECT_THROW(slots.projector.getWarpLocation(), DeviceException);  // only the black level falls back
}

TEST(ProjectorSlots, DeviceFailuresPassExceptForTheBlackLevel) {
    SlotDevice slots({1, 8});
    slots.device->script(L"BlackLevelInterface", L"selectBlackLevel").throws(DeviceException(L"no black level here"));
    slots.device->script(L"BlendingInterface", L"selectBlend").throws(DeviceException(L"busy"));
    // Must exist before the call whose warning it is to catch.
    PlyraTest::LogCapture warnings("Plyra.PlyraControl.PlyraProjector");
    // Slot 1 lies in (1, 8), so the call gets as far as the device; its failure ends as a warning
    // carrying the device's text. Only device failures are softened: a black level slot outside
    // the range is still refused.
    EXPECT_NO_THROW(slots.projector.selectBlackLevel(MemoryLocation(1, 1, 1, L"S")));
    EXPECT_TRUE(warnings.contains("no black level here"));
    EXPECT_THROW(slots.projector.selectBlend(MemoryLocation(1, 1, 1, L"S")), DeviceException);
}

TEST(ProjectorSlots, NoDeviceOrNoInterfaceIsRefused) {
    TestProjector unbound;
    // Slot 1 lies in (0, 7) and the location has a name, so only the absent interface can cause
    // the refusals.
    SlotDevice warpOnly({0, 7}, {FakeInterface::Warp});
    const MemoryLocation location(1, 1, 1, L"S");
    // The disabled slot passes the range and name checks, yet it still needs a device and the
    // matching interface.
    const MemoryLocation disabled = MemoryLocation::kDisableMemoryLocation;
    // Entries 0 to 3 use the unbound projector, 4 to 11 the one with warp only. The last shows
    // that a missing black level interface is refused, not answered with -1 as a device failure
    // is.
    const std::function<void()> calls[] = {
        [&] { unbound.selectWarp(disabled); },
        [&] { unbound.selectBlend(disabled); },
        [&] { unbound.selectBlackLevel(disabled); },
        [&] { unbound.getWarpLocation(); },
        [&] { warpOnly.projector.selectBlend(location); },
        [&] { warpOnly.projector.selectMasking(disabled); },
        [&] { warpOnly.projector.selectUniformity(location); },
        [&] { warpOnly.projector.selectBlackLevel(location); },
        [&] { warpOnly.projector.nameBlend(location); },
        [&] { warpOnly.projector.nameMasking(location); },
        [&] { warpOnly.projector.getMaskingLocation(); },
        [&] { warpOnly.projector.getBlackLevelLocation(); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        // The index is the only label a failure gets, so it has to be counted off in the table
        // above.
        SCOPED_TRACE(i);
        EXPECT_EQ(plyraKindOf(calls[i]), PlyraException::InvalidArgument);
    }
    // Checked once after the loop: none of the eight calls on the bound projector may have reached
    // the device.
    EXPECT_TRUE(warpOnly.device->log().calls().empty());
}
