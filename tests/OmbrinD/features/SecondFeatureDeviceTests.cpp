#include "../DeviceFixtures.h"
#include "FeatureTestSupport.h"

#include "DeviceManager/Ombrin/device/OmbrinCreationTable.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/features/OmbrinCheckPattern.h"
#include "DeviceManager/Ombrin/features/OmbrinFirmware.h"
#include "DeviceManager/Ombrin/features/OmbrinInterrogator.h"
#include "DeviceManager/Ombrin/features/OmbrinLamp.h"
#include "DeviceManager/Ombrin/features/OmbrinLampLOC.h"
#include "DeviceManager/Ombrin/features/OmbrinMenu.h"
#include "DeviceManager/Ombrin/features/OmbrinNetwork.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>

using Halvane::DeviceFramework2::OmbrinDevice;
using OmbrinTest::TestProjector;

namespace {

struct RowCase {
    Ombrin::InterfaceRow row;
    std::function<bool(BaseInterface*)> isTheClass;
};

template <typename Feature>
std::function<bool(BaseInterface*)> is() {
    return [](BaseInterface* i) { return dynamic_cast<Feature*>(i) != nullptr; };
}

}  // namespace

TEST(OmbrinSecondFeatureRows, TheDeviceMakesEachOnItsInterpreter) {
    TestProjector projector(OmbrinTest::kSecondFeatureRows);
    auto device = OmbrinTest::makeDevice(projector);
    const RowCase cases[] = {
        {Ombrin::InterfaceRow::Menu, is<OmbrinMenu>()},
        {Ombrin::InterfaceRow::Firmware, is<OmbrinFirmware>()},
        {Ombrin::InterfaceRow::LampLOC, is<OmbrinLampLOC>()},
        {Ombrin::InterfaceRow::Interrogator, is<OmbrinInterrogator>()},
        {Ombrin::InterfaceRow::Network, is<OmbrinNetwork>()},
        {Ombrin::InterfaceRow::Lamp, is<OmbrinLamp>()},
        {Ombrin::InterfaceRow::CheckPattern, is<OmbrinCheckPattern>()},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(Ombrin::interfaceRowName(c.row));
        BaseInterface* found = device->getInternalInterface(Ombrin::interfaceRowTypeName(c.row));
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(c.isTheClass(found));
        EXPECT_EQ(found->getDevice(), device.get());
    }
    projector->setResult("system:setNetworkAddress", Json::Value(true));
    auto* network = dynamic_cast<OmbrinNetwork*>(
        device->getInternalInterface(Ombrin::interfaceRowTypeName(Ombrin::InterfaceRow::Network)));
    ASSERT_NE(network, nullptr);
    EXPECT_TRUE(network->setAddress(true, "", "", ""));
    EXPECT_EQ(projector->count("system:setNetworkAddress"), 1u);
}

TEST(OmbrinSecondFeatureRows, TheFirmwareGoesToTheCommunicatorsHostOnPort80) {
    TestProjector projector(OmbrinTest::kFirmwareDevice);
    auto device = OmbrinTest::makeDevice(projector);
    auto* firmware = dynamic_cast<OmbrinFirmware*>(
        device->getInternalInterface(Ombrin::interfaceRowTypeName(Ombrin::InterfaceRow::Firmware)));
    ASSERT_NE(firmware, nullptr);
    const std::string host = OmbrinTest::hostAddress(OmbrinTest::kFirmwareDevice);
    CurlFunctions::setConnectTo({host + ":80:127.0.0.1:" + std::to_string(projector->httpPort())});
    const std::string path = ::testing::TempDir() + "fw-device-" + std::to_string(::getpid()) + ".bin";
    std::ofstream(path, std::ios::binary) << "IMAGE";
    projector->setResult("installer:clearStatus", Json::Value(0));
    projector->setResult("installer:getStatus", OmbrinFeatureTest::json(R"({"state":2})"));
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinFirmware");
    firmware->updateFirmware(std::wstring(path.begin(), path.end()));
    CurlFunctions::setConnectTo({});
    std::remove(path.c_str());
    EXPECT_FALSE(firmware->hadError()) << ::testing::PrintToString(log.messages());
    const auto uploads = projector->uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].path, "/cgi-bin/post");
    EXPECT_EQ(uploads[0].headers.at("host"), host);
}
