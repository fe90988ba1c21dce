#include "../DeviceFixtures.h"
#include "FeatureTestSupport.h"

#include "DeviceManager/Ombrin/device/OmbrinCreationTable.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/features/OmbrinColor.h"
#include "DeviceManager/Ombrin/features/OmbrinControl.h"
#include "DeviceManager/Ombrin/features/OmbrinDynamicStatus.h"
#include "DeviceManager/Ombrin/features/OmbrinLanguage.h"
#include "DeviceManager/Ombrin/features/OmbrinLens.h"
#include "DeviceManager/Ombrin/features/OmbrinOSD.h"
#include "DeviceManager/Ombrin/features/OmbrinRelativeLens.h"
#include "DeviceManager/Ombrin/features/OmbrinStatus.h"
#include "Common/Utf.h"
#include "Communicator/DeviceException.h"
#include "Devices/Observers.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <functional>

using Halvane::DeviceFramework2::OmbrinDevice;
using OmbrinTest::Host;
using OmbrinTest::TestProjector;

namespace {

template <typename Feature>
Feature* find(OmbrinDevice& device, Ombrin::InterfaceRow row) {
    return dynamic_cast<Feature*>(device.getInternalInterface(Ombrin::interfaceRowTypeName(row)));
}

struct RowCase {
    Ombrin::InterfaceRow row;
    std::function<bool(BaseInterface*)> isTheClass;
};

class PowerObserver : public ControlObserver {
public:
    void powerChanged(unsigned value) override { log.add("power " + std::to_string(value)); }
    OmbrinFeatureTest::CallLog log;
};

}  // namespace

TEST(OmbrinFeatureRows, TheDeviceMakesEachFeatureOnItsInterpreter) {
    TestProjector projector(OmbrinTest::kFeatureRows);
    auto device = OmbrinTest::makeDevice(projector);
    const RowCase cases[] = {
        {Ombrin::InterfaceRow::Color, [](BaseInterface* i) { return dynamic_cast<OmbrinColor*>(i) != nullptr; }},
        {Ombrin::InterfaceRow::Control, [](BaseInterface* i) { return dynamic_cast<OmbrinControl*>(i) != nullptr; }},
        {Ombrin::InterfaceRow::OSD, [](BaseInterface* i) { return dynamic_cast<OmbrinOSD*>(i) != nullptr; }},
        {Ombrin::InterfaceRow::DynamicStatus,
         [](BaseInterface* i) { return dynamic_cast<OmbrinDynamicStatus*>(i) != nullptr; }},
        {Ombrin::InterfaceRow::Status, [](BaseInterface* i) { return dynamic_cast<OmbrinStatus*>(i) != nullptr; }},
        {Ombrin::InterfaceRow::Language, [](BaseInterface* i) { return dynamic_cast<OmbrinLanguage*>(i) != nullptr; }},
        {Ombrin::InterfaceRow::Lens, [](BaseInterface* i) { return dynamic_cast<OmbrinLens*>(i) != nullptr; }},
        {Ombrin::InterfaceRow::RelativeLens,
         [](BaseInterface* i) { return dynamic_cast<OmbrinRelativeLens*>(i) != nullptr; }},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(Ombrin::interfaceRowName(c.row));
        BaseInterface* found = device->getInternalInterface(Ombrin::interfaceRowTypeName(c.row));
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(c.isTheClass(found));
        EXPECT_EQ(found->getDevice(), device.get());
    }
    // On the device's one interpreter: a setter of the relative lens reaches this projector.
    projector->setResult("set", Json::Value(true));
    find<OmbrinRelativeLens>(*device, Ombrin::InterfaceRow::RelativeLens)->stopFocusMove();
    EXPECT_EQ(projector->count("set", "LMV+FRUN"), 1u);
}

TEST(OmbrinFeatureRows, ABadNotificationCallsNoObserverAndPollingGoesOn) {
    TestProjector projector(OmbrinTest::kFeatureBadMember);
    projector->setResult("addListener", Json::Value(true));
    auto device = OmbrinTest::makeDevice(projector);
    auto* control = find<OmbrinControl>(*device, Ombrin::InterfaceRow::Control);
    ASSERT_NE(control, nullptr);
    PowerObserver observer;
    control->registerObserver(&observer);
    projector->notify("notify", OmbrinFeatureTest::json(R"({"code":"PWR","value":"x"})"));
    projector->notify("notify", OmbrinFeatureTest::json(R"({"code":"PWR","value":1})"));
    ASSERT_TRUE(OmbrinTest::eventually([&] { return observer.log.count() >= 1; }));
    EXPECT_EQ(observer.log.calls(), (std::vector<std::string>{"power 1"}));
    EXPECT_TRUE(device->isRunning());
    control->deregisterObserver(&observer);
}

TEST(OmbrinStatus, SerialNumberFromTheFactoryItem) {
    TestProjector projector(OmbrinTest::kFeatureStatusSerial);
    auto device = OmbrinTest::makeDevice(projector);
    auto* status = find<OmbrinStatus>(*device, Ombrin::InterfaceRow::Status);
    ASSERT_NE(status, nullptr);
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinStatus");
    projector->setResult("get", "FCT", OmbrinFeatureTest::json(R"([0,1,2,3,4,5,6,7,"SN-4711"])"));
    EXPECT_EQ(status->getSerialNumber(), L"SN-4711");
    projector->setResult("get", "FCT", OmbrinFeatureTest::json(R"([0,1,2,3,4,5,6,7])"));
    EXPECT_EQ(status->getSerialNumber(), L"");
    EXPECT_TRUE(log.contains("Unable to find serial number from returned from Ombrin firmware version 2.1.0"));
    projector->setError("get", "FCT", -1, "no");
    EXPECT_EQ(status->getSerialNumber(), L"");
    EXPECT_TRUE(log.contains("Unable to read serial number from Ombrin firmware version 2.1.0"));
    // Without a version the warning still comes, and nothing is thrown.
    projector->setError("status:getItem", "VERS", -1, "no");
    log.clear();
    EXPECT_EQ(status->getSerialNumber(), L"");
    EXPECT_TRUE(log.contains("Unable to read serial number from Ombrin firmware version UNKNOWN"));
    const auto requests = projector.requestsOf("get");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(OmbrinFeatureTest::json(requests.back())["params"], OmbrinFeatureTest::json(R"(["FCT",0])"));
}

TEST(OmbrinStatus, NativeResolutionFromTheOutputOrTheConfigurationItem) {
    TestProjector projector(OmbrinTest::kFeatureStatusResolution);
    auto device = OmbrinTest::makeDevice(projector);
    auto* status = find<OmbrinStatus>(*device, Ombrin::InterfaceRow::Status);
    ASSERT_NE(status, nullptr);
    // Neither the output sizes nor the item: raised, and asked again next time.
    projector->setError("get", "OTR+HRES", -1, "no");
    projector->setError("get", "OTR+VRES", -1, "no");
    projector->setResult("status:getItem", "CONF", OmbrinFeatureTest::json("[]"));
    try {
        status->getNativeResolution();
        ADD_FAILURE() << "no resolution was raised";
    } catch (const DeviceException& e) {
        EXPECT_EQ(e.getMessage(),
                  L"Unable to obtain a resolution for a Ombrin Device with a uid of " + device->getUID());
    }
    projector->setResult("status:getItem", "CONF", OmbrinFeatureTest::json(R"([{"idx":2,"value":"3840x2160"}])"));
    const std::size_t before = projector->requests().size();
    EXPECT_EQ(status->getNativeResolution(), (std::vector<int>{3840, 2160}));
    const auto items = projector.requestsOf("status:getItem");
    EXPECT_EQ(OmbrinFeatureTest::json(items.back())["params"], OmbrinFeatureTest::json(R"(["CONF",2])"));
    const std::size_t after = projector->requests().size();
    EXPECT_EQ(after - before, 3u) << "HRES, VRES, then the item";
    EXPECT_EQ(status->getNativeResolution(), (std::vector<int>{3840, 2160}));
    EXPECT_EQ(projector->requests().size(), after) << "the second call sends nothing";
}

TEST(OmbrinStatus, OutputSizesAndTextsOfTheItem) {
    struct TextCase {
        const char* value;
        std::vector<int> expected;
    };
    const TextCase cases[] = {
        {"1920x1080", {1920, 1080}}, {" +800x-600px", {800, -600}}, {"4096", {4096, 4096}}, {"wide", {0, 0}}};
    TestProjector projector(OmbrinTest::kFeatureStatusFixed);
    auto device = OmbrinTest::makeDevice(projector);
    projector->setError("get", "OTR+HRES", -1, "no");
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.value);
        OmbrinStatus status(device.get(), device->getInterpreter());
        Json::Value item = OmbrinFeatureTest::json("[{}]");
        item[0u]["value"] = c.value;
        projector->setResult("status:getItem", "CONF", item);
        EXPECT_EQ(status.getNativeResolution(), c.expected);
    }
    projector->setResult("get", "OTR+HRES", Json::Value(2560));
    projector->setResult("get", "OTR+VRES", Json::Value(1600));
    OmbrinStatus status(device.get(), device->getInterpreter());
    EXPECT_EQ(status.getNativeResolution(), (std::vector<int>{2560, 1600}));
    EXPECT_EQ(status.getSoftware(), L"2.1.0");
    EXPECT_TRUE(status.supportsWebUserInterface());

    // What the family reports through its dynamic status instead.
    const std::size_t before = projector->requests().size();
    std::vector<std::wstring> names;
    std::vector<int> values;
    std::list<ErrorStruct> errors;
    int errorStatus = 0;
    const std::vector<std::function<void()>> unsupported = {
        [&] { status.getLampCounter(); },
        [&] { status.getLampHours(); },
        [&] { status.getProjectorHours(); },
        [&] { status.getImageProcessorTemperature(); },
        [&] { status.getPanelDriverTemperature(); },
        [&] { status.getBackplaneTemperature(); },
        [&] { status.getPostProcessingTemperature(); },
        [&] { status.getPlyraFPGATemperature(); },
        [&] { status.getModel(); },
        [&] { status.getSampleRate(); },
        [&] { status.getSyncType(); },
        [&] { status.getLampIntakeTemperature(); },
        [&] { status.getLampExhaustTemperature(); },
        [&] { status.getDMDHeatsinkTemperature(); },
        [&] { status.getAllTemperatures(names, values); },
        [&] { status.getSync(); },
        [&] { status.getLampOvertempIndicator(); },
        [&] { status.getErrorList(errors); },
        [&] { status.getErrorStatus(errorStatus); },
        [&] { status.updateObservers(); },
    };
    EXPECT_EQ(unsupported.size(), 20u);
    for (std::size_t i = 0; i < unsupported.size(); ++i) {
        SCOPED_TRACE(i);
        try {
            unsupported[i]();
            ADD_FAILURE() << "answered";
        } catch (const NotImplementedException& e) {
            EXPECT_EQ(e.getMessage(), L"Not implemented");
        }
    }
    EXPECT_EQ(projector->requests().size(), before) << "nothing was sent";
}
