#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraExceptions.h"
#include "Device/Commands/DeviceCommands.h"
#include "LogCapture.h"
#include <gtest/gtest.h>

using namespace KelvraDeviceTest;
using Halvane::KelvraDevice::HalvaneKelvraDeviceException;
using LibKelvra::CPqzMessage;
using PlyraTest::FakePqzProjector;
namespace D2 = Halvane::DeviceFramework2::Device;

TEST(KelvraInformationCommands, TheLampPowerValueIsThePowerStateOfBothCommands) {
    ConnectedDevice connected(kPowerStates);
    struct Case {
        const char* value;
        D2::EPowerState state;
    };
    const Case cases[] = {{"1", D2::EPowerState::On},
                          {"0", D2::EPowerState::Standby},
                          {"2", D2::EPowerState::CoolingDown},
                          {"3", D2::EPowerState::WarmingUp}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        connected.projector.setStatus({1000, 0, c.value});
        ASSERT_TRUE(connected.reconnect());
        EXPECT_EQ(D2::execSync(connected.device, D2::GetLampPowerState())->getResult(), c.state);
        EXPECT_EQ(D2::execSync(connected.device, D2::GetEPowerState())->getResult(), c.state);
    }
    connected.projector.setStatus({1000, 0, "5"});
    ASSERT_TRUE(connected.reconnect());
    for (const std::function<void()>& read :
         {std::function<void()>([&] { D2::execSync(connected.device, D2::GetLampPowerState()); }),
          std::function<void()>([&] { D2::execSync(connected.device, D2::GetEPowerState()); })})
        // The parse failure itself, not the runner's error after three attempts.
        EXPECT_EQ(messageOf<D2::Exceptions::CmdResponseParseException>(read),
                  "Halvane::DeviceFramework2::Device::GetLampPowerState");
}

TEST(KelvraInformationCommands, SettingThePowerSendsOnForStateZeroAloneAndTheShutterReversed) {
    ConnectedDevice connected(kPowerSet);
    KelvraDeviceTest::TestDevice& device = connected.device;
    for (int state = 0; state <= 3; ++state) {
        D2::execSync(device, D2::SetEPowerState(static_cast<D2::EPowerState>(state)));
        D2::execSync(device, D2::SetLampPowerState(static_cast<D2::EPowerState>(state)));
    }
    D2::execSync(device, D2::SetShutter(true));
    D2::execSync(device, D2::SetShutter(false));
    const auto requests = connected.commandRequests();
    ASSERT_EQ(requests.size(), 10u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].oid(), 3000);
        EXPECT_EQ(boolAt(requests[i], 0), i / 2 == 0) << "state " << i / 2;
    }
    EXPECT_EQ(requests[8].oid(), 1030);
    EXPECT_FALSE(boolAt(requests[8], 0));
    EXPECT_EQ(requests[9].oid(), 1030);
    EXPECT_TRUE(boolAt(requests[9], 0));

    // A refused request fails after three attempts, naming the command and the projector.
    FakePqzProjector::Reply refused;
    refused.resultCode = 4;
    connected.projector->script(3000, refused);
    const std::string failure =
        messageOf<HalvaneKelvraDeviceException>([&] { D2::execSync(device, D2::SetEPowerState(D2::EPowerState::On)); });
    EXPECT_NE(failure.find("Halvane::DeviceFramework2::Device::SetLampPowerState(" + hostAddress(kPowerSet) +
                           ") - ResultCode(4) - "),
              std::string::npos)
        << failure;
    EXPECT_EQ(connected.projector.requestsOf(3000).size(), 11u);
}

TEST(KelvraInformationCommands, TheShutterReadsReversed) {
    ConnectedDevice connected(kShutter);
    EXPECT_FALSE(D2::execSync(connected.device, D2::GetShutter())->getResult()) << "360 reads true";
    connected.projector.setStatus({360, 2, "0"});
    ASSERT_TRUE(connected.reconnect());
    EXPECT_TRUE(D2::execSync(connected.device, D2::GetShutter())->getResult());
}

TEST(KelvraInformationCommands, TheLensCommandsSendFocusAndLensFiles) {
    ConnectedDevice connected(kLens);
    KelvraDeviceTest::TestDevice& device = connected.device;
    D2::execSync(device, D2::SetLensFocus(7));
    D2::execSync(device, D2::LensSaveFile(""));
    D2::execSync(device, D2::SetLensFile("lens-b"));
    EXPECT_EQ(D2::execSync(device, D2::GetLensActiveFile())->getResult(), "lens-a");
    const auto requests = connected.commandRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].oid(), 1063);
    EXPECT_EQ(intAt(requests[0], 0), 7);
    EXPECT_FALSE(boolAt(requests[0], 1));
    EXPECT_TRUE(boolAt(requests[0], 2));
    EXPECT_EQ(requests[1].oid(), 1021);
    EXPECT_EQ(intAt(requests[1], 0), 1);
    EXPECT_EQ(textAt(requests[1], 1), QString());
    EXPECT_EQ(requests[2].oid(), 1022);
    EXPECT_EQ(intAt(requests[2], 0), 1);
    EXPECT_EQ(textAt(requests[2], 1), QStringLiteral("lens-b"));
    EXPECT_EQ(connected.timing.waitsOf(1021).at(0).requestedMs, 5000);
    EXPECT_EQ(connected.timing.waitsOf(1022).at(0).requestedMs, 15000);
}

TEST(KelvraInformationCommands, TheIdentityComesFromTheStatusListAndTheConnection) {
    ConnectedDevice connected(kIdentity);
    KelvraDeviceTest::TestDevice& device = connected.device;
    EXPECT_EQ(D2::execSync(device, D2::GetModel())->getResult(), "KP-4K");
    EXPECT_EQ(D2::execSync(device, D2::GetFirmware())->getResult(), "4.2.1");
    EXPECT_EQ(D2::execSync(device, D2::GetHostName())->getResult(), "kp-stage-left");
    EXPECT_EQ(D2::execSync(device, D2::GetMacAddress())->getResult(), "00:04:a3:12:34:56");
    EXPECT_EQ(D2::execSync(device, D2::GetIpAddress())->getResult(), hostAddress(kIdentity));
    EXPECT_EQ(D2::execSync(device, D2::GetNativeResolutionWidth())->getResult(), 1920);
    EXPECT_EQ(D2::execSync(device, D2::GetNativeResolutionHeight())->getResult(), 1200);
    const auto resolution = D2::execSync(device, D2::GetNativeResolution())->getResult();
    EXPECT_EQ(resolution.width, 1920);
    EXPECT_EQ(resolution.height, 1200);
    EXPECT_TRUE(connected.commandRequests().empty()) << "all from the status list read at the connection";

    // A model the list does not hold: the runner's error with the general failure.
    connected.projector.removeStatus(11);
    ASSERT_TRUE(connected.reconnect());
    const std::string failure = messageOf<HalvaneKelvraDeviceException>([&] { D2::execSync(device, D2::GetModel()); });
    EXPECT_NE(failure.find("Halvane::DeviceFramework2::Device::GetModel(" + hostAddress(kIdentity) +
                           ") - ResultCode(100) - A general failure has occured."),
              std::string::npos)
        << failure;

    // A connection without a socket (an address without a port) has no address.
    EXPECT_FALSE(device.connectToDevice(QString::fromStdString(hostAddress(kIdentity))));
    EXPECT_EQ(D2::execSync(device, D2::GetIpAddress())->getResult(), "");
}

TEST(KelvraInformationCommands, AProjectorThatNeverAnswersIsNotAliveAndNothingIsThrown) {
    ConnectedDevice connected(kSilentProjector);
    KelvraDeviceTest::TestDevice& device = connected.device;
    EXPECT_TRUE(D2::execSync(device, D2::GetAlive())->getResult());
    EXPECT_FALSE(D2::execSync(device, D2::IsOffline())->getResult());

    FakePqzProjector::Reply silent;
    silent.silent = true;
    connected.projector->script(8060, silent);
    connected.timing.shorten(8060);
    PlyraTest::LogCapture log("Common.RunCatch");
    EXPECT_FALSE(D2::execSync(device, D2::GetAlive())->getResult());
    EXPECT_TRUE(D2::execSync(device, D2::IsOffline())->getResult());
    const auto waits = connected.timing.waitsOf(8060);
    ASSERT_EQ(waits.size(), 8u) << "one each while it answered, then three attempts for each command";
    for (const auto& wait : waits)
        EXPECT_EQ(wait.requestedMs, 5000);
    EXPECT_TRUE(
        log.contains("GetAlive(" + hostAddress(kSilentProjector) + ") - ResultCode(1) - No response was received"));
    EXPECT_TRUE(log.contains("IsOffline(" + hostAddress(kSilentProjector) + ") - ResultCode(1)"));
}
