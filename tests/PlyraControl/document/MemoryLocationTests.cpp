#include "PlyraControl/document/MemoryLocation.h"
#include "PlyraControl/document/MemoryLocationModel.h"
#include "PlyraControl/projector/ProjectorCommunicator.h"
#include "Testing/FakeDevice.h"
#include "Device/Commands/Geometry.h"
#include "Device/Exceptions.h"
#include "TestXml.h"

#include <gtest/gtest.h>

#include <climits>

using PlyraControl::MemoryLocation;
using PlyraControl::MemoryLocationModel;
using PlyraControlTest::ParsedXml;
using PlyraControlTest::parseErrorOf;
namespace D2 = Halvane::DeviceFramework2::Device;

TEST(MemoryLocation, ReadsTheAttributesOfTheConfigurationElement) {
    struct Case {
        const wchar_t* element;
        int warp, blend, blackLevel;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"<Configuration Name=\"Show\" WarpLocation=\"3\" BlendLocation=\"4\" BlackLevelLocation=\"5\"/>", 3, 4, 5,
         L"Show"},
        {L"<Configuration Name=\"Show\" WarpLocation=\"3\" BlendLocation=\"4\"/>", 3, 4, -1, L"Show"},
        {L"<Configuration Name=\"\" WarpLocation=\" -2\" BlendLocation=\"7abc\" BlackLevelLocation=\"x\"/>", -2, 7, 0,
         L""},
        {L"<Configuration/>", -1, -1, -1, L"Plyra"},  // no attributes at all: the invalid location
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.element, c.element + wcslen(c.element)));
        const ParsedXml xml(c.element);
        const MemoryLocation location(xml.root());
        EXPECT_EQ(location.warpLocation(), c.warp);
        EXPECT_EQ(location.blendLocation(), c.blend);
        EXPECT_EQ(location.blackLevelLocation(), c.blackLevel);
        EXPECT_EQ(location.name(), c.name);
    }
    EXPECT_EQ(MemoryLocation(nullptr), MemoryLocation::kInvalidMemoryLocation);
}

TEST(MemoryLocation, MissingRequiredAttributesAreParseErrors) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"<Configuration WarpLocation=\"1\" BlendLocation=\"1\"/>", L"Configuration name missing"},
        {L"<Configuration Name=\"a\" BlendLocation=\"1\"/>", L"Configuration location missing"},
        {L"<Configuration Name=\"a\" WarpLocation=\"1\"/>", L"Configuration location missing"},
    };
    for (const auto& [element, message] : cases) {
        const ParsedXml xml(element);
        EXPECT_EQ(parseErrorOf([&] { MemoryLocation location(xml.root()); }), message);
    }
}

TEST(MemoryLocation, WritesTheStartTagWithAnEscapedName) {
    EXPECT_EQ(MemoryLocation(1, 2, -2, L"A&B \"<x>\"").toXml(),
              L"<Configuration Name=\"A&amp;B &quot;&lt;x&gt;&quot;\" WarpLocation=\"1\" BlendLocation=\"2\" "
              L"BlackLevelLocation=\"-2\">\n");
    const ParsedXml xml(MemoryLocation(1, 2, -2, L"A&B \"<x>\"").toXml() + L"</Configuration>");
    EXPECT_EQ(MemoryLocation(xml.root()).name(), L"A&B \"<x>\"");
}

TEST(MemoryLocation, TheDisabledSlotCountsAsValidTheInvalidOneDoesNot) {
    const MemoryLocation& disabled = MemoryLocation::kDisableMemoryLocation;
    EXPECT_TRUE(disabled.isWarpLocationValid() && disabled.isBlendLocationValid() &&
                disabled.isBlackLevelLocationValid());
    EXPECT_EQ(disabled.name(), L"Plyra");
    const MemoryLocation& invalid = MemoryLocation::kInvalidMemoryLocation;
    EXPECT_FALSE(invalid.isWarpLocationValid() || invalid.isBlendLocationValid() ||
                 invalid.isBlackLevelLocationValid());
    EXPECT_FALSE(MemoryLocation(0, 0, -1, L"x").isBlackLevelLocationValid());
}

TEST(MemoryLocationModel, ListsTheSlotsEveryDeviceOffers) {
    struct Case {
        const char* name;
        std::vector<PlyraControl::SlotRange> ranges;
        bool disabled;
        std::vector<int> values;
        int defaultIndex;
    };
    const Case cases[] = {
        {"three devices", {{0, 15}, {1, 15}, {0, 7}}, true, {-2, 1, 2, 3, 4, 5, 6, 7}, 1},
        {"three devices without disabled", {{0, 15}, {1, 15}, {0, 7}}, false, {1, 2, 3, 4, 5, 6, 7}, 0},
        {"no devices", {}, false, {1}, 0},
        {"no devices with disabled", {}, true, {-2, 1}, 1},
        {"no common slot", {{4, 7}, {8, 15}}, false, {}, -1},
        {"no common slot with disabled", {{4, 7}, {8, 15}}, true, {-2}, -1},
        {"range at the top of int", {{INT_MAX - 2, INT_MAX}}, false, {INT_MAX - 2, INT_MAX - 1, INT_MAX}, 0},
        {"negative slots only", {{-5, -3}}, false, {-5, -4, -3}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryLocationModel model(c.ranges, c.disabled);
        EXPECT_EQ(model.values(), c.values);
        EXPECT_EQ(model.itemCount(), static_cast<int>(c.values.size()));
        EXPECT_EQ(model.getDefaultIndex(), c.defaultIndex);
        for (int row = 0; row < model.itemCount(); ++row) {
            EXPECT_EQ(model.toModelValue(row), c.values[static_cast<size_t>(row)]);
            EXPECT_EQ(model.fromModelValue(c.values[static_cast<size_t>(row)]), row);
        }
        EXPECT_EQ(model.toModelValue(model.itemCount()), -1);
        EXPECT_EQ(model.toModelValue(-1), -1);
        EXPECT_EQ(model.fromModelValue(99), -1);
    }
}

TEST(MemoryLocationModel, AHugeReportedRangeIsCappedNotEnumerated) {
    const MemoryLocationModel model({{0, INT_MAX}}, true);
    ASSERT_EQ(model.itemCount(), 1 + MemoryLocationModel::kMaxSlotCount);
    EXPECT_EQ(model.toModelValue(1), 0);
    EXPECT_EQ(model.toModelValue(model.itemCount() - 1), MemoryLocationModel::kMaxSlotCount - 1);
    const MemoryLocationModel copy = model;
    EXPECT_EQ(copy.values(), model.values());
}

TEST(MemoryLocationModel, AsksEachDeviceForItsWarpSlotRange) {
    using PlatformTesting::FakeDevice;
    using PlatformTesting::FakeInterface;
    FakeDevice::Config config;
    config.with({FakeInterface::Warp});
    config.uid = L"A";
    FakeDevice first(config);
    config.uid = L"B";
    FakeDevice second(config);
    first.script(L"WarpInterface", L"getWarpMemLocRange").returns(std::pair<int, int>(0, 15));
    second.script(L"WarpInterface", L"getWarpMemLocRange").returns(std::pair<int, int>(2, 7));

    PlyraControl::DeviceList devices;
    const auto borrow = [](D2::AbstractDevice*) {};
    devices.emplace_back(&first, borrow);
    devices.emplace_back(nullptr, borrow);  // a projector without a device
    devices.emplace_back(&second, borrow);
    EXPECT_EQ(PlyraControl::d1SlotRangesFromDisplayDevices(devices),
              (std::vector<PlyraControl::SlotRange>{{0, 15}, {2, 7}}));
    const auto model = PlyraControl::createMemoryLocationModel(devices, false);
    EXPECT_EQ(model->itemCount(), 6);
    EXPECT_EQ(model->toModelValue(0), 2);

    second.command<D2::Geometry::GetWarpSlotIndexRange>().withoutResult();
    EXPECT_THROW(PlyraControl::d1SlotRangesFromDisplayDevices(devices), D2::Exceptions::CmdResultNotAvailableException);
}

TEST(CProjectorCommunicator, KeepsOnlySlotsZeroToFifteen) {
    CProjectorCommunicator record;
    EXPECT_EQ(record.getProjector(), nullptr);
    EXPECT_EQ(record.getMemoryLocation(), 0);
    for (const int value : {16, -1, 15, 100}) {
        record.setMemoryLocation(value);
    }
    EXPECT_EQ(record.getMemoryLocation(), 15);
    record.setName(L"Left");
    const CProjectorCommunicator copy(record);
    EXPECT_EQ(copy.getName(), L"Left");
    EXPECT_EQ(copy.getMemoryLocation(), 15);
}
