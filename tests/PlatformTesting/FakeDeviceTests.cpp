/*
 * Tests a configurable device double whose interfaces are switched on one by one and whose calls
 * are recorded as text. A call made through an interface or as a command is logged and may then be
 * held at a gate, delayed or passed to a hook, before it is answered from its script or with a
 * default. Scripts are found by interface and method name, or by command type, and their outcomes
 * are used in order with the last one repeating. The log can be shared by several devices, and it
 * marks calls made after a device was released. The helpers at the top supply named proxies, a
 * configuration with the interfaces switched on, and the table that pairs switches with interface
 * names.
 */
#include "Testing/FakeDevice.h"
#include "Testing/InterfaceOf.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/LampLensInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include "Devices/Proxies.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Communicator/DeviceException.h"
#include "Communicator/EthernetCommunicator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace D2 = Halvane::DeviceFramework2::Device;
using namespace PlatformTesting;

namespace {

// A mesh with fixed answers and no maps. Only its name matters here, because the call log writes a
// mesh as mesh(name), for example mesh(Stage).
class NamedMesh : public MeshProxy {
public:
    explicit NamedMesh(std::wstring name) : m_name(std::move(name)) {}
    bool preferForwardMap() const override { return true; }
    Halvane::Transforms::VectorField* getForwardMap() const override { return nullptr; }
    Halvane::Transforms::VectorField* getReverseMap() const override { return nullptr; }
    std::wstring getProxyName() const override { return m_name; }
    bool isGainCorrected() const override { return false; }
    std::wstring toXml() const override { return L"<Warp/>"; }
    bool isApplyWarpShift() const override { return false; }
    bool isTilingEnabled() const override { return false; }
    Point<int, 2> getInputWindowSize() const override { return {1920, 1200}; }
    Point<int, 2> getInputWindowPosition() const override { return {0, 0}; }
    int getWarpLatencyOverride() const override { return 0; }

private:
    std::wstring m_name;
};

// The blend counterpart of NamedMesh, logged as blend(name). It has no image, so it suits only
// calls that do not look at pixels.
class NamedBlend : public BlendProxy {
public:
    explicit NamedBlend(std::wstring name) : m_name(std::move(name)) {}
    GrayscaleImage* getImage() const override { return nullptr; }
    // Returns a reference into the object, so the name is valid only as long as the proxy lives.
    const std::wstring& getName() const override { return m_name; }
    std::wstring getXml() const override { return L"<BlendInfo/>"; }

private:
    std::wstring m_name;
};

// Switches on the 33 interfaces that kSwitches lists, under a fixed UID that the call log test
// expects. Tests that need other settings change the returned copy before they build a device from
// it. An interface added to the enumeration has to be added here by hand.
FakeDevice::Config allInterfaces() {
    FakeDevice::Config config;
    config.uid = L"Q6M-1";
    config.with({FakeInterface::Warp,
                 FakeInterface::Blending,
                 FakeInterface::Masking,
                 FakeInterface::BlackLevel,
                 FakeInterface::Status,
                 FakeInterface::Tiling,
                 FakeInterface::TestPattern,
                 FakeInterface::UserTestPattern,
                 FakeInterface::IdentifyProjector,
                 FakeInterface::PreWarpBlock,
                 FakeInterface::ProjectorBlock,
                 FakeInterface::Grid,
                 FakeInterface::Control,
                 FakeInterface::Upload,
                 FakeInterface::CheckPattern,
                 FakeInterface::Color,
                 FakeInterface::Gamma,
                 FakeInterface::DynamicStatus,
                 FakeInterface::OSD,
                 FakeInterface::Remote,
                 FakeInterface::Language,
                 FakeInterface::RelativeLens,
                 FakeInterface::Menu,
                 FakeInterface::Network,
                 FakeInterface::Firmware,
                 FakeInterface::Interrogator,
                 FakeInterface::ProjectorBusy,
                 FakeInterface::WarpPreview,
                 FakeInterface::Lens,
                 FakeInterface::Lamp,
                 FakeInterface::LampLOC,
                 FakeInterface::IG,
                 FakeInterface::Model});
    return config;
}

// Every switch with the interface it offers.
const std::pair<FakeInterface, const std::wstring*> kSwitches[] = {
    {FakeInterface::Warp, &WarpInterface::interfaceTypeName},
    {FakeInterface::Blending, &BlendingInterface::interfaceTypeName},
    {FakeInterface::Masking, &MaskingInterface::interfaceTypeName},
    {FakeInterface::BlackLevel, &BlackLevelInterface::interfaceTypeName},
    {FakeInterface::Status, &StatusInterface::interfaceTypeName},
    {FakeInterface::Tiling, &TilingInterface::interfaceTypeName},
    {FakeInterface::TestPattern, &TestPatternInterface::interfaceTypeName},
    {FakeInterface::UserTestPattern, &UserTestPatternInterface::interfaceTypeName},
    {FakeInterface::IdentifyProjector, &IdentifyProjectorTestPatternInterface::interfaceTypeName},
    {FakeInterface::PreWarpBlock, &PreWarpBlockPatternInterface::interfaceTypeName},
    {FakeInterface::ProjectorBlock, &ProjectorBlockPatternInterface::interfaceTypeName},
    {FakeInterface::Grid, &GridTestPatternInterface::interfaceTypeName},
    {FakeInterface::Control, &ControlInterface::interfaceTypeName},
    {FakeInterface::Upload, &UploadTestPatternInterface::interfaceTypeName},
    {FakeInterface::CheckPattern, &CheckPatternInterface::interfaceTypeName},
    {FakeInterface::Color, &ColorInterface::interfaceTypeName},
    {FakeInterface::Gamma, &GammaInterface::interfaceTypeName},
    {FakeInterface::DynamicStatus, &DynamicStatusInterface::interfaceTypeName},
    {FakeInterface::OSD, &OSDInterface::interfaceTypeName},
    {FakeInterface::Remote, &RemoteInterface::interfaceTypeName},
    {FakeInterface::Language, &LanguageInterface::interfaceTypeName},
    {FakeInterface::RelativeLens, &RelativeLensInterface::interfaceTypeName},
    {FakeInterface::Menu, &MenuInterface::interfaceTypeName},
    {FakeInterface::Network, &NetworkInterface::interfaceTypeName},
    {FakeInterface::Firmware, &FirmwareInterface::interfaceTypeName},
    {FakeInterface::Interrogator, &InterrogatorInterface::interfaceTypeName},
    {FakeInterface::ProjectorBusy, &ProjectorBusyInterface::interfaceTypeName},
    {FakeInterface::WarpPreview, &WarpPreviewInterface::interfaceTypeName},
    {FakeInterface::Lens, &LensInterface::interfaceTypeName},
    {FakeInterface::Lamp, &LampInterface::interfaceTypeName},
    {FakeInterface::LampLOC, &LampLOCInterface::interfaceTypeName},
    {FakeInterface::IG, &IGInterface::interfaceTypeName},
    {FakeInterface::Model, &ModelInterface::interfaceTypeName},
};

}  // namespace

TEST(FakeDevice, OffersTheInterfacesItIsGivenAndNoOthers) {
    FakeDevice::Config config;
    config.with({FakeInterface::Warp, FakeInterface::Status});
    FakeDevice device(config);
    // getInterface returns a base pointer, so the cast checks two things at once: the interface is
    // there, and the object behind the name really implements it.
    EXPECT_NE(dynamic_cast<WarpInterface*>(device.getInterface(WarpInterface::interfaceTypeName)), nullptr);
    EXPECT_NE(dynamic_cast<StatusInterface*>(device.getInterface(StatusInterface::interfaceTypeName)), nullptr);
    EXPECT_EQ(device.getInterface(BlendingInterface::interfaceTypeName), nullptr);
    EXPECT_FALSE(device.containsInterface(UserTestPatternInterface::interfaceTypeName));
    FakeDevice full(allInterfaces());
    // Walks over pointers to the names, so the strings are not copied. The names are wide and are
    // narrowed character by character for the failure message, which is enough for plain ASCII.
    for (const auto* name :
         {&PreWarpBlockPatternInterface::interfaceTypeName, &ProjectorBlockPatternInterface::interfaceTypeName,
          &GridTestPatternInterface::interfaceTypeName, &ControlInterface::interfaceTypeName,
          &IdentifyProjectorTestPatternInterface::interfaceTypeName, &TilingInterface::interfaceTypeName})
        EXPECT_TRUE(full.containsInterface(*name)) << std::string(name->begin(), name->end());
}

TEST(FakeDevice, EachSwitchOffersItsOwnInterfaceAloneOrLater) {
    for (const auto& [which, name] : kSwitches) {
        // A narrow copy of the interface name, so that a failure tells which row of the table it
        // belongs to.
        const std::string text(name->begin(), name->end());
        FakeDevice::Config config;
        config.with({which});
        FakeDevice device(config);
        const BaseInterface* iface = device.getInterface(*name);
        // Must stop the test on failure, since the next check dereferences the pointer.
        ASSERT_NE(iface, nullptr) << text;
        EXPECT_EQ(iface->getInterfaceType(), *name) << text;
        // Compares the device with the whole table: a row is offered exactly when it is the one
        // switched on. With Warp on, for instance, Warp must be present and the other 32 names
        // absent.
        for (const auto& other : kSwitches)
            EXPECT_EQ(device.containsInterface(*other.second), other.first == which) << text;

        // Braces are needed here: with parentheses the line would declare a function named late
        // instead of a device.
        FakeDevice late{FakeDevice::Config()};
        // An interface can also be added to a device that was built without any, and is then found
        // by name as usual.
        late.addFakeInterface(which);
        EXPECT_TRUE(late.containsInterface(*name)) << text;
    }
    // Relies on the enumerators counting up from 0 with Model as the last. The table then needs
    // Model + 1 rows, so an enumerator put in before Model without a row here fails the test.
    EXPECT_EQ(std::size(kSwitches), static_cast<std::size_t>(FakeInterface::Model) + 1) << "a switch is missing";
}

TEST(FakeDevice, RecordsEveryCallWithItsArgumentsAsText) {
    FakeDevice device(allInterfaces());
    NamedMesh mesh(L"Stage");
    NamedBlend mask(L"Mask");
    using Block = PreWarpBlockPatternInterface::Block;
    // One call together with the text the log must hold for it. The call is kept as a function so
    // that it runs only when its turn comes, after the log has been cleared.
    struct Case {
        std::function<void()> call;
        const wchar_t* text;
    };
    // The rows fix how argument kinds are written: pointers as null or by proxy name, enumerators
    // as numbers (Black is 8), lists in square brackets and points in parentheses. An unsigned -2
    // wraps to 4294967296 - 2 = 4294967294. The first saveAll row passes eleven arguments but is
    // logged with twelve, so the argument the call leaves out appears as a final null.
    const Case cases[] = {
        {[&] { interfaceOf<WarpInterface>(device).saveWarp(3, &mesh, false); },
         L"WarpInterface::saveWarp(3, mesh(Stage), false)"},
        {[&] { interfaceOf<WarpInterface>(device).saveAll(1, 2, 2, 2, 2, 2, &mesh, &mask, nullptr, nullptr, nullptr); },
         L"WarpInterface::saveAll(1, 2, 2, 2, 2, 2, mesh(Stage), blend(Mask), null, null, null, null)"},
        {[&] { interfaceOf<WarpInterface>(device).nameWarp(2, L"Left side"); },
         L"WarpInterface::nameWarp(2, Left side)"},
        {[&] { interfaceOf<WarpInterface>(device).selectWarp(static_cast<unsigned>(-2)); },
         L"WarpInterface::selectWarp(4294967294)"},
        {[&] { interfaceOf<BlendingInterface>(device).saveBlend(4, &mesh, &mask, nullptr, nullptr, nullptr); },
         L"BlendingInterface::saveBlend(4, mesh(Stage), blend(Mask), null, null, null)"},
        {[&] { interfaceOf<BlackLevelInterface>(device).saveBlacklevel(1, nullptr); },
         L"BlackLevelInterface::saveBlacklevel(1, null)"},
        {[&] { interfaceOf<TilingInterface>(device).setEnabled(false); }, L"TilingInterface::setEnabled(false)"},
        {[&] { interfaceOf<TestPatternInterface>(device).setPointTestPatternColor(TestPatternInterface::Black); },
         L"TestPatternInterface::setPointTestPatternColor(8)"},
        {[&] {
             interfaceOf<UserTestPatternInterface>(device).drawBoxes({{1, 2}, {3, 4}}, 10, 10, 255, 255, 0);
         },
         L"UserTestPatternInterface::drawBoxes([(1,2) (3,4)], 10, 10, 255, 255, 0)"},
        {[&] { interfaceOf<IdentifyProjectorTestPatternInterface>(device).flushIdentifyTestPattern(); },
         L"IdentifyProjectorTestPatternInterface::flushIdentifyTestPattern()"},
        {[&] {
             // A block is written as its two pairs followed by a colon and its last number, here
             // (5,6)(9,9):3.
             interfaceOf<PreWarpBlockPatternInterface>(device).setArbitraryBlocks(
                 0, std::vector<Block>{{{5, 6}, {9, 9}, 3}});
         },
         L"PreWarpBlockPatternInterface::setArbitraryBlocks(0, [(5,6)(9,9):3])"},
        {[&] { interfaceOf<ProjectorBlockPatternInterface>(device).setPatternMode(2); },
         L"ProjectorBlockPatternInterface::setPatternMode(2)"},
        {[&] {
             interfaceOf<GridTestPatternInterface>(device).setLines(4, {10, 20});
         },
         L"GridTestPatternInterface::setLines(4, [10 20])"},
        {[&] { interfaceOf<GridTestPatternInterface>(device).setMode(GridTestPatternInterface::ModeShow); },
         L"GridTestPatternInterface::setMode(2)"},
        {[&] { interfaceOf<ControlInterface>(device).setPower(1); }, L"ControlInterface::setPower(1)"},
        {[&] { interfaceOf<StatusInterface>(device).getNativeResolution(); },
         L"StatusInterface::getNativeResolution()"},
        {[&] { interfaceOf<UploadTestPatternInterface>(device).removeUploadedTestPattern(1001); },
         L"UploadTestPatternInterface::removeUploadedTestPattern(1001)"},
        {[&] { interfaceOf<UploadTestPatternInterface>(device).getAvailableUploadSlots(); },
         L"UploadTestPatternInterface::getAvailableUploadSlots()"},
        {[&] { interfaceOf<CheckPatternInterface>(device).displayCheckPattern(8, 6, 1, 2, true, false, true); },
         L"CheckPatternInterface::displayCheckPattern(8, 6, 1, 2, true, false, true)"},
        {[&] { interfaceOf<CheckPatternInterface>(device).clearCheckPattern(false); },
         L"CheckPatternInterface::clearCheckPattern(false)"},
        {[&] {
             // Only red and white are set; green and blue are expected as (0,0,0). The fractions
             // used are exact in binary, so the printed digits cannot be off by rounding.
             Gamut gamut;
             gamut.red = {0.5, 0.25, 0.25};
             gamut.white = {0.3125, 0.3125, 0.375};
             interfaceOf<ColorInterface>(device).setGamut(L"P3", gamut);
         },
         L"ColorInterface::setGamut(P3, (0.5,0.25,0.25) (0,0,0) (0,0,0) (0.3125,0.3125,0.375))"},
        {[&] {
             // Here the list is an input and appears in the text as [1 2]; compare getXYValues
             // below, whose list is an output.
             std::vector<int> values{1, 2};
             interfaceOf<ColorInterface>(device).setColorXY(values, 3);
         },
         L"ColorInterface::setColorXY([1 2], 3)"},
        {[&] {
             // The list is filled by the call and therefore left out of the text; only the name
             // Native is logged.
             std::vector<int> values;
             interfaceOf<ColorInterface>(device).getXYValues(values, L"Native");
         },
         L"ColorInterface::getXYValues(Native)"},
        {[&] { interfaceOf<ColorInterface>(device).setGreenOfBlue(-12); }, L"ColorInterface::setGreenOfBlue(-12)"},
        {[&] { interfaceOf<GammaInterface>(device).setGamma(22); }, L"GammaInterface::setGamma(22)"},
        {[&] { interfaceOf<DynamicStatusInterface>(device).getStatusItem("lamp", 2); },
         L"DynamicStatusInterface::getStatusItem(lamp, 2)"},
        {[&] { interfaceOf<OSDInterface>(device).enableMenu(true); }, L"OSDInterface::enableMenu(true)"},
        {[&] { interfaceOf<RemoteInterface>(device).sendOSD(5); }, L"RemoteInterface::sendOSD(5)"},
        {[&] { interfaceOf<IGInterface>(device).addContent(L"Logo", nullptr); },
         L"IGInterface::addContent(Logo, null)"},
        {[&] { interfaceOf<IGInterface>(device).selectContent(L"Logo"); }, L"IGInterface::selectContent(Logo)"},
        {[&] {
             interfaceOf<ModelInterface>(device).updatePositionOrientation({1, 2, 3.5}, {0, 0, 90});
         },
         L"ModelInterface::updatePositionOrientation((1,2,3.5), (0,0,90))"},
        {[&] {
             // The first argument is a list of floats and is written in square brackets, unlike
             // the two triples after it.
             interfaceOf<ModelInterface>(device).updatePerspectivePositionOrientation({0.5f, 2}, {1, 2, 3}, {0, 0, 0});
         },
         L"ModelInterface::updatePerspectivePositionOrientation([0.5 2], (1,2,3), (0,0,0))"},
        {[&] { interfaceOf<RelativeLensInterface>(device).stepZoomMove(-3); },
         L"RelativeLensInterface::stepZoomMove(-3)"},
        {[&] { interfaceOf<MenuInterface>(device).set("M1", L"on"); }, L"MenuInterface::set(M1, on)"},
        {[&] { interfaceOf<NetworkInterface>(device).setAddress(false, "10.0.0.5", "255.255.255.0", "10.0.0.1"); },
         L"NetworkInterface::setAddress(false, 10.0.0.5, 255.255.255.0, 10.0.0.1)"},
        {[&] { interfaceOf<FirmwareInterface>(device).updateFirmware(L"fw.bin", nullptr); },
         L"FirmwareInterface::updateFirmware(fw.bin, null)"},
        {[&] { interfaceOf<InterrogatorInterface>(device).startInterrogator(); },
         L"InterrogatorInterface::startInterrogator()"},
        {[&] { interfaceOf<ProjectorBusyInterface>(device).hideProjectorBusy(); },
         L"ProjectorBusyInterface::hideProjectorBusy()"},
        {[&] {
             interfaceOf<WarpPreviewInterface>(device).showPreview({{1, 2}}, 255, 0, 0);
         },
         L"WarpPreviewInterface::showPreview([(1,2)], 255, 0, 0)"},
        {[&] {
             // Both arguments are outputs, so the logged call has empty parentheses.
             int min = 0, max = 0;
             interfaceOf<LensInterface>(device).getVerticalOffsetRange(min, max);
         },
         L"LensInterface::getVerticalOffsetRange()"},
        {[&] { interfaceOf<LampInterface>(device).setLOCModule(L"B"); }, L"LampInterface::setLOCModule(B)"},
        {[&] { interfaceOf<LampLOCInterface>(device).setZMotorPosition(12); },
         L"LampLOCInterface::setZMotorPosition(12)"},
    };
    for (const auto& c : cases) {
        // The rows have no names; the distance of the row from the start of the array gives its
        // index in a failure message.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // Each row starts from an empty log, so the size check below proves that one call leaves
        // exactly one entry.
        device.log().clear();
        c.call();
        const auto calls = device.log().calls();
        // Stops the test when the log is empty, as calls[0] is read next.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text(), c.text);
        EXPECT_EQ(calls[0].device, L"Q6M-1");
        EXPECT_FALSE(calls[0].afterRelease);
    }
}

TEST(FakeDevice, AnswersFromScriptsInOrderAndRepeatsTheLastOutcome) {
    FakeDevice device(allInterfaces());
    auto& warp = interfaceOf<WarpInterface>(device);
    auto& control = interfaceOf<ControlInterface>(device);
    // A single outcome serves any number of calls: the second save gets 3 again.
    device.script(L"WarpInterface", L"saveWarp").returns(3);
    EXPECT_EQ(warp.saveWarp(1, nullptr, false), 3);
    EXPECT_EQ(warp.saveWarp(1, nullptr, false), 3);

    // Four reads against three values: 11, 11, 1 and then 1 again, because the last outcome
    // repeats.
    device.script(L"ControlInterface", L"getPower").returnsSequence({11, 11, 1});
    EXPECT_EQ(control.getPower(), 11);
    EXPECT_EQ(control.getPower(), 11);
    EXPECT_EQ(control.getPower(), 1);
    EXPECT_EQ(control.getPower(), 1);

    // Values and exceptions share one queue. The first call returns 0, the second throws, and the
    // third returns 7, so a throw uses up one place like a value does.
    device.script(L"WarpInterface", L"saveAll").returns(0).throws(DeviceException(L"Connection lost")).returns(7);
    EXPECT_EQ(warp.saveAll(1, 1, 1, 1, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    try {
        warp.saveAll(1, 1, 1, 1, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Reached only if the scripted exception did not come; without it, a plain return would
        // pass unnoticed.
        FAIL() << "no exception";
    } catch (const HalvaneExceptionBase& e) {
        EXPECT_EQ(e.getMessage(), L"Connection lost");
    }
    EXPECT_EQ(warp.saveAll(1, 1, 1, 1, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 7);

    device.script(L"WarpInterface", L"getWarpNamesAndLocations").returns(std::vector<TestPatternItem>{{1, L"Show"}});
    EXPECT_EQ(warp.getWarpNamesAndLocations().at(0).second, L"Show");
    // A wide literal is accepted as the outcome of a method that returns a string.
    device.script(L"WarpInterface", L"getWarpXmlFromProjector").returns(L"<Warp/>");
    EXPECT_EQ(warp.getWarpXmlFromProjector(2), L"<Warp/>");
    device.script(L"BlackLevelInterface", L"getMaxBlackLevelGainValue").returns(0.25);  // converted to float
    EXPECT_FLOAT_EQ(interfaceOf<BlackLevelInterface>(device).getMaxBlackLevelGainValue(), 0.25f);

    device.script(L"WarpInterface", L"getLatency").returns(std::wstring(L"not a number"));
    EXPECT_THROW(warp.getLatency(), std::logic_error);  // a fault of the test, not of the code under test
}

TEST(FakeDevice, AnswersThroughReferencesAndHandsOutNewRecords) {
    FakeDevice device(allInterfaces());
    auto& lens = interfaceOf<LensInterface>(device);
    // Fifteen values for sixteen outputs. The first twelve go to the numbers in order, the next
    // three (1, 0, 1) to the first three flags, and nothing is left for the fourth.
    device.script(L"LensInterface", L"getLensValues")
        .returns(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 0, 1});
    int v[12] = {};
    // Each flag starts with the opposite of what is expected afterwards, so a flag that the call
    // did not write would fail its check.
    bool e[4] = {false, true, false, true};
    EXPECT_TRUE(lens.getLensValues(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], e[0], e[1],
                                   e[2], e[3]));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(v[i], i + 1);
    EXPECT_TRUE(e[0]);
    EXPECT_FALSE(e[1]);
    EXPECT_TRUE(e[2]);
    EXPECT_FALSE(e[3]) << "a value missing from the script reads 0";
    // Start away from 0, so the zeros below show that an unscripted call writes its outputs too
    // and does not leave them as they were.
    int min = 5, max = 5;
    lens.getZoomRange(min, max);  // unscripted
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 0);

    auto& color = interfaceOf<ColorInterface>(device);
    // Starts with an element to show that the unscripted call empties the list as well as
    // answering false.
    std::vector<int> values{99};
    EXPECT_FALSE(color.getSaturationValueRanges(values));
    EXPECT_TRUE(values.empty());
    device.script(L"ColorInterface", L"getSaturationValues").returns(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9});
    // With a script the method answers true and replaces the content of the list, here with nine
    // values.
    EXPECT_TRUE(color.getSaturationValues(values));
    EXPECT_EQ(values.size(), 9u);
    unsigned low = 1, high = 1;
    // The script holds signed integers; they are converted to the unsigned outputs in order, the
    // low limit first.
    device.script(L"ColorInterface", L"getColorTemperatureRange").returns(std::vector<int>{3200, 9300});
    color.getColorTemperatureRange(low, high);
    EXPECT_EQ(low, 3200u);
    EXPECT_EQ(high, 9300u);
    device.script(L"ColorInterface", L"getColorAdjustmentList").returns(std::vector<TestPatternItem>{{2, L"Warm"}});
    EXPECT_EQ(color.getColorAdjustmentList().at(0).second, L"Warm");

    LampHistoryBean bean;
    bean.setHours(1200);
    // The outcome is a list of whole records and ends up in the output list; the hours set above
    // identify the record.
    device.script(L"LampInterface", L"getLampHistory").returns(std::vector<LampHistoryBean>{bean});
    std::vector<LampHistoryBean> history;
    interfaceOf<LampInterface>(device).getLampHistory(history);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].hours, 1200);

    auto& status = interfaceOf<DynamicStatusInterface>(device);
    device.script(L"DynamicStatusInterface", L"getStatusGroups")
        .returns(std::vector<StatusGroup>{{"lamp", L"Lamp", nullptr, 2}});
    // The caller takes over both the returned list and the groups in it, so each gets its own
    // owner here. The script holds a plain value, and the groups handed out are new objects made
    // from it.
    std::unique_ptr<std::vector<StatusGroup*>> groups(status.getStatusGroups());
    ASSERT_EQ(groups->size(), 1u);
    std::unique_ptr<StatusGroup> group(groups->at(0));
    EXPECT_EQ(group->name, L"Lamp");
    // A null item list in the script stays null and is not turned into an empty list.
    EXPECT_EQ(group->items, nullptr);
    // Without a script there is still a system record, with an empty group list instead of a null
    // one.
    std::unique_ptr<StatusSystem> system(status.getStatusSystem());
    ASSERT_NE(system->groups, nullptr);
    EXPECT_TRUE(system->groups->empty());
    // The owner above holds just the system record; its group list is freed separately, while the
    // record is still there to reach it.
    delete system->groups;
    EXPECT_EQ(status.getStatusItem("lamp", 1), nullptr) << "no item unless one is scripted";
    device.script(L"DynamicStatusInterface", L"getStatusItem").returns(StatusItem{1, L"Hours", L"1200", "lamp", 0});
    // The caller owns the item, which is why it goes straight into a unique_ptr.
    std::unique_ptr<StatusItem> item(status.getStatusItem("lamp", 1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->value, L"1200");

    // One pair fills two outputs: first goes to the flag and second to the message. The flag
    // starts as false, so the true read below must come from the script.
    device.script(L"FirmwareInterface", L"verifyFirmware").returns(std::pair<bool, std::wstring>(true, L"signed"));
    bool valid = false;
    std::wstring message;
    interfaceOf<FirmwareInterface>(device).verifyFirmware(valid, message);
    EXPECT_TRUE(valid);
    EXPECT_EQ(message, L"signed");
    device.script(L"InterrogatorInterface", L"getStatus").returns(InterrogatorStatus{2, 1, 30});
    // This record belongs to the caller too; 30 is the third value of the scripted one.
    std::unique_ptr<InterrogatorStatus> check(interfaceOf<InterrogatorInterface>(device).getStatus());
    EXPECT_EQ(check->timeRemaining, 30);
}

TEST(FakeDevice, UnscriptedCallsAnswerUsefulDefaults) {
    FakeDevice::Config config = allInterfaces();
    // Set to a value of its own, so that the check below proves the resolution comes from the
    // configuration.
    config.nativeResolution = {1280, 800};
    FakeDevice device(config);
    EXPECT_EQ(interfaceOf<StatusInterface>(device).getNativeResolution(), (std::vector<int>{1280, 800}));
    // The default range of memory locations runs from 1 to 4.
    EXPECT_EQ(interfaceOf<WarpInterface>(device).getWarpMemLocRange(), (std::pair<int, int>(1, 4)));
    // The defaults differ between the two texts: a blend reads as an empty element, a warp as an
    // empty string.
    EXPECT_EQ(interfaceOf<WarpInterface>(device).getBlendXmlFromProjector(1), L"<whiteblend></whiteblend>");
    EXPECT_EQ(interfaceOf<WarpInterface>(device).getWarpXmlFromProjector(1), L"");
    EXPECT_EQ(interfaceOf<WarpInterface>(device).saveWarp(1, nullptr, false), 0);
    EXPECT_EQ(interfaceOf<ControlInterface>(device).getPower(), 1);
    EXPECT_TRUE(device.isAlive(1));
    EXPECT_TRUE(interfaceOf<TestPatternInterface>(device).getInternalTestPatternList().empty());
    // Methods of the device itself are scripted under the interface name Device, and the script
    // then replaces the default answer true.
    device.script(L"Device", L"isAlive").returns(false);
    EXPECT_FALSE(device.isAlive(3));
    // The filter keeps only calls on the device itself, so the last entry is the isAlive(3) just
    // made, whatever was called on the interfaces before.
    EXPECT_EQ(device.log().texts(L"Device").back(), L"Device::isAlive(3)");
}

TEST(FakeDevice, AGateHoldsCallsSoThatOverlapCanBeSeen) {
    constexpr int kDevices = 3;
    auto gate = std::make_shared<FakeGate>();
    // One log for the three devices, so a single count covers their calls together.
    auto log = std::make_shared<FakeCallLog>();
    std::vector<std::unique_ptr<FakeDevice>> devices;
    for (int i = 0; i < kDevices; ++i) {
        FakeDevice::Config config = allInterfaces();
        config.uid = L"dev" + std::to_wstring(i);
        config.log = log;
        devices.push_back(std::make_unique<FakeDevice>(config));
        // Each device returns its own index, which lets the results show that no answer went to
        // the wrong caller. The gate holds the call before that value is handed back.
        devices.back()->script(L"WarpInterface", L"saveWarp").blockOn(gate).returns(i);
    }
    // Sized before the threads start and not resized later, so each thread can write its own
    // element without a lock. A -1 left at the end would mean a save that never returned.
    std::vector<int> results(kDevices, -1);
    std::vector<std::thread> workers;
    // The index is captured by value, because the loop changes it while the threads are already
    // running.
    for (int i = 0; i < kDevices; ++i)
        workers.emplace_back(
            [&, i] { results[i] = interfaceOf<WarpInterface>(*devices[i]).saveWarp(1, nullptr, false); });
    // Holds only if the calls overlap: saves made one after another would stop at the first held
    // call and never bring the number of waiting calls to three.
    EXPECT_TRUE(gate->waitForWaiting(kDevices));  // all three saves are in flight at once
    // The gate is still closed, so this also shows that a call is logged before it is answered.
    EXPECT_EQ(log->count(L"WarpInterface", L"saveWarp"), kDevices);
    gate->open();
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(results, (std::vector<int>{0, 1, 2}));
    // Calls let through no longer count as waiting.
    EXPECT_EQ(gate->waiting(), 0);
}

TEST(FakeDevice, HooksSeeTheArgumentsAndLatencyDelaysTheAnswer) {
    FakeDevice device(allInterfaces());
    NamedMesh mesh(L"Stage");
    const MeshProxy* seen = nullptr;
    // The hook gets the arguments in call order as std::any values. A cast must name the exact
    // stored type, here MeshProxy* and int; asking for const MeshProxy* or NamedMesh* would throw
    // std::bad_any_cast.
    device.script(L"WarpInterface", L"saveWarp").onCall([&](const FakeArgs& args) {
        seen = std::any_cast<MeshProxy*>(args.at(1));
        EXPECT_EQ(std::any_cast<int>(args.at(0)), 6);
    });
    interfaceOf<WarpInterface>(device).saveWarp(6, &mesh, true);
    EXPECT_EQ(seen, &mesh);

    // The latency is waited out before the answer, through the sleep the script was given.
    std::vector<std::chrono::milliseconds> slept;
    // The -1 stands until the sleep function runs, so a value of 0 or more proves that it did.
    int answeredBefore = -1;
    device.script(L"TilingInterface", L"getEnabled")
        .latency(std::chrono::milliseconds(20))
        .sleepWith([&](std::chrono::milliseconds d) {
            slept.push_back(d);
            answeredBefore = device.log().count(L"TilingInterface", L"getEnabled");
        })
        .returns(true);
    EXPECT_TRUE(interfaceOf<TilingInterface>(device).getEnabled());
    EXPECT_EQ(slept, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(20)}));
    // Accepts a count of 0 or 1, and so does not fix whether the call is logged before or after
    // the delay.
    EXPECT_GE(answeredBefore, 0);
    // Drops the latency, the sleep function and the outcome together; the script that follows
    // starts from nothing.
    device.script(L"TilingInterface", L"getEnabled").reset();
    device.script(L"TilingInterface", L"getEnabled").returns(false);
    EXPECT_FALSE(interfaceOf<TilingInterface>(device).getEnabled());
    EXPECT_EQ(slept.size(), 1u);  // no latency after a reset
}

TEST(FakeDevice, EvaluatesWarpsUnlessANewerJobWasAskedFor) {
    FakeDevice device(allInterfaces());
    auto& warp = interfaceOf<WarpInterface>(device);
    // The empty name makes the mesh appear as mesh() in the text checked at the end.
    NamedMesh mesh(L"");
    // Atomic because this thread changes it further down while the evaluating thread may be
    // reading it.
    std::atomic<int> currentJob{4};
    std::vector<WarpLineSegmentList> delivered;
    std::vector<std::wstring> messages;
    // Results arrive through the callbacks and not as a return value, so the number of lists
    // delivered tells whether an evaluation finished.
    auto segments = [&](WarpLineSegmentList list) { delivered.push_back(std::move(list)); };
    auto message = [&](std::wstring text) { messages.push_back(std::move(text)); };

    warp.evaluateWarp(&mesh, segments, message, 4, &currentJob);  // unscripted: an empty evaluation
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].empty());

    device.script(L"WarpInterface", L"evaluateWarp").returns(WarpLineSegmentList{{0, 0, 10, 10, 1}, {10, 0, 0, 10, 2}});
    // Job 4 is still the current one, so the scripted list is delivered.
    warp.evaluateWarp(&mesh, segments, message, 4, &currentJob);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].size(), 2u);
    EXPECT_EQ(delivered[1][1].kind, 2);

    // Job 3 does not equal the current job 4: nothing is delivered and the count stays at 2.
    warp.evaluateWarp(&mesh, segments, message, 3, &currentJob);  // an old job gives up
    EXPECT_EQ(delivered.size(), 2u);

    // A job overtaken while the device works gives up too.
    auto gate = std::make_shared<FakeGate>();
    // Added to the existing script without a reset, so the two segments would still be delivered
    // if the job did not give up.
    device.script(L"WarpInterface", L"evaluateWarp").blockOn(gate);
    std::thread job([&] { warp.evaluateWarp(&mesh, segments, message, 4, &currentJob); });
    ASSERT_TRUE(gate->waitForWaiting(1));
    // Must happen between the wait and the opening of the gate. The job started while 4 was
    // current and is now held; once let through it finds 5 and delivers nothing.
    currentJob = 5;
    gate->open();
    // The join comes before the count is read, as the callback would have changed the list from
    // the other thread.
    job.join();
    EXPECT_EQ(delivered.size(), 2u);

    device.script(L"WarpInterface", L"evaluateWarp").reset();
    // A text as outcome goes to the message callback instead of the segment callback.
    device.script(L"WarpInterface", L"evaluateWarp").returns(L"Warp folds over");
    warp.evaluateWarp(&mesh, segments, message, 5, &currentJob);
    EXPECT_EQ(messages, std::vector<std::wstring>{L"Warp folds over"});
    // The two callbacks are left out of the text, and the job pointer is logged by the value it
    // points to, as job 5.
    EXPECT_EQ(device.log().texts(L"WarpInterface").back(), L"WarpInterface::evaluateWarp(mesh(), 5, job 5)");
}

TEST(FakeDevice, ScriptsSecondGenerationCommands) {
    FakeDevice::Config config = allInterfaces();
    // Commands can be set up in the configuration, before the device exists, and be given their
    // outcomes later.
    config.scriptCommand<D2::GetEPowerState>();
    FakeDevice device(config);
    device.command<D2::GetEPowerState>().returnsSequence({1, 1, 0});  // warming up, warming up, on
    device.command<D2::Geometry::GetWarpSaveProgress>().returnsSequence({50, 50, 0});
    // The command itself succeeds but carries no result, so it is the reading of the result that
    // throws below.
    device.command<D2::Geometry::GetWhiteLevelBlendSaveProgress>().withoutResult();
    device.command<D2::Geometry::GetWithParameterCanSaveInPowerState>().returns(false);
    // The first save succeeds and the second one fails, which the two executions further down rely
    // on.
    device.command<D2::Geometry::RunSaveLastSetWarp>().returns(0).throws(
        D2::Exceptions::CmdResponseIndicatesFailureException("Save", "busy"));

    std::vector<D2::EPowerState> states;
    std::vector<int> progress;
    // Four rounds against three scripted values, so the last round shows the final outcome being
    // repeated. The two commands use up their own sequences independently.
    for (int i = 0; i < 4; ++i) {
        states.push_back(D2::execSync(device, D2::GetEPowerState())->getResult());
        progress.push_back(D2::execSync(device, D2::Geometry::GetWarpSaveProgress())->getResult());
    }
    EXPECT_EQ(states, (std::vector<D2::EPowerState>{D2::WarmingUp, D2::WarmingUp, D2::On, D2::On}));
    EXPECT_EQ(progress, (std::vector<int>{50, 50, 0, 0}));
    EXPECT_THROW(D2::execSync(device, D2::Geometry::GetWhiteLevelBlendSaveProgress())->getResult(),
                 D2::Exceptions::CmdResultNotAvailableException);
    EXPECT_FALSE(D2::execSync(device, D2::Geometry::GetWithParameterCanSaveInPowerState(D2::Standby))->getResult());
    // Uses the first outcome; the same command right after it gets the scripted exception.
    D2::execSync(device, D2::Geometry::RunSaveLastSetWarp(D2::IndexedItem{2, "Show"}));
    EXPECT_THROW(D2::execSync(device, D2::Geometry::RunSaveLastSetWarp(D2::IndexedItem{2, "Show"})),
                 D2::Exceptions::CmdResponseIndicatesFailureException);
    EXPECT_EQ(device.log().count(L"ControlInterface", L"getPower"), 0);  // the script won over the bridge

    // No outcome is scripted for these commands, yet they are accepted and counted.
    D2::execSync(device, D2::SetEPowerState(D2::On));
    D2::execSync(device, D2::SetEPowerState(D2::Standby));
    D2::execSync(device, D2::Drawing::RunClearTo(D2::Drawing::FillParameters{D2::Drawing::PreWarp}));
    EXPECT_EQ(device.commandCount<D2::SetEPowerState>(), 2);
    EXPECT_EQ(device.commandCount<D2::Drawing::RunClearTo>(), 1);
    // The loop logged eight commands, at 0 to 7, and the blend progress query is at 8. That puts
    // the query with the power state at 9 and the first save at 10.
    const auto commands = device.log().texts(L"Cmd");
    EXPECT_EQ(commands[9], L"Cmd::Geometry::GetWithParameterCanSaveInPowerState(2)");
    EXPECT_EQ(commands[10], L"Cmd::Geometry::RunSaveLastSetWarp(2, Show)");
    // Enumerators inside command parameters are written as numbers as well; PreWarp appears as 2.
    EXPECT_EQ(commands.back(), L"Cmd::Drawing::RunClearTo(2)");
}

TEST(FakeDevice, CanHoldEveryCommandAtAGate) {
    constexpr int kDevices = 3;
    auto gate = std::make_shared<FakeGate>();
    std::vector<std::unique_ptr<FakeDevice>> devices;
    for (int i = 0; i < kDevices; ++i) {
        devices.push_back(std::make_unique<FakeDevice>(allInterfaces()));
        // One gate for the commands of the whole device, in contrast to blockOn, which holds a
        // single scripted method.
        devices.back()->blockCommandsOn(gate);
        // Sets the command up without an outcome; the test needs only the call itself and the gate
        // that holds it.
        devices.back()->command<D2::Geometry::RunSaveLastSetWarp>();
    }
    std::vector<std::thread> saves;
    // The threads refer to the elements of the vector, which must therefore not change until they
    // have been joined.
    for (auto& device : devices)
        saves.emplace_back([&device] {
            D2::execSync(*device, D2::Geometry::RunSaveLastSetWarp(D2::IndexedItem{1, "A"}));
        });
    EXPECT_TRUE(gate->waitForWaiting(kDevices));  // the per-device saves overlap
    gate->open();
    for (auto& save : saves)
        save.join();
    // The joins have passed, so the counts are final: one save on each device and none sent twice.
    for (auto& device : devices)
        EXPECT_EQ(device->commandCount<D2::Geometry::RunSaveLastSetWarp>(), 1);
}

TEST(FakeDevice, WritesItsDescriptionOrTheConfiguredText) {
    // No UID is given here; the device makes one from the type name and the MAC text, which gives
    // Q6M-00:11.
    FakeDevice::Config config;
    config.typeName = L"Q6M";
    config.mac = L"00:11";
    config.name = L"Left";
    config.id = L"42";
    config.version = L"1.5.0";
    config.communicator = new EthernetCommunicator(L"10.0.0.5", 3002);
    FakeDevice device(config);
    EXPECT_EQ(device.getUID(), L"Q6M-00:11");
    // The expected text fixes the attribute order, the tab indentation and the final line break,
    // so a change in layout fails here as well as a change in content.
    EXPECT_EQ(device.toXml(),
              L"<device type=\"Q6M\" name=\"Left\" UID=\"Q6M-00:11\" password=\"\" version=\"1.5.0\">\n"
              L"\t<id>42</id>\n"
              L"\t<connection type=\"ETHERNET\">\n"
              L"\t\t<address>10.0.0.5</address>\n"
              L"\t\t<port>3002</port>\n"
              L"\t</connection>\n"
              L"</device>\n");

    FakeDevice::Config scripted;
    scripted.xml = L"<device type=\"V-Line\" UID=\"V-1\">\n<address>10.1.2.37</address>\n</device>";
    FakeDevice given(scripted);
    // A configured text replaces the generated description and is returned unchanged, without a
    // line break at the end.
    EXPECT_EQ(given.toXml(), scripted.xml);
    std::wostringstream out;
    // The stream form with level 1 puts one tab before each line of the configured text and ends
    // it with a line break that the text itself does not have.
    given.toXml(out, 1);
    EXPECT_EQ(out.str(), L"\t<device type=\"V-Line\" UID=\"V-1\">\n\t<address>10.1.2.37</address>\n\t</device>\n");
}

TEST(FakeDevice, MarksCallsOnAReleasedDevice) {
    FakeDevice device(allInterfaces());
    interfaceOf<WarpInterface>(device).showWarp();
    // The same call counts as a violation only after the release; this check makes sure that the
    // ones below do not come from the first showWarp.
    EXPECT_TRUE(device.log().violations().empty());
    device.markReleased();
    // A released device goes on answering; the call is marked in the log and does not fail.
    interfaceOf<WarpInterface>(device).showWarp();
    // Commands are marked in the same way as interface calls, and both end up in one list in the
    // order they were made.
    D2::execSync(device, D2::GetUid());
    const auto violations = device.log().violations();
    ASSERT_EQ(violations.size(), 2u);
    EXPECT_EQ(violations[0].text(), L"WarpInterface::showWarp()");
    EXPECT_EQ(violations[1].text(), L"Cmd::GetUid()");
}
