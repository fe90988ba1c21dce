#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraLog4CxxWriter.h"
#include "DeviceManager/Kelvra/device/ServiceAccount.h"
#include "Device/Commands/DeviceCommands.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using namespace KelvraDeviceTest;
using Halvane::KelvraDevice::KelvraDevice;
using LibKelvra::CPqzMessage;
using PlyraTest::FakePqzProjector;
namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

bool supportsAnything(const KelvraDevice& device) {
    return device.supports(D2::GetModel()) || device.supports(D2::GetAlive()) || device.supports(D2::SetShutter()) ||
           device.supports(D2::GetITPList());
}

void expectFullScreenDisplay(const CPqzMessage& request) {
    // Full screen given; uncorrected, 3D, frame rate and peak luminance from the cache (453,
    // 455, 456, 457); the projector's constants 0 and 1 at 3 and 5.
    EXPECT_EQ(request.oid(), 1028);
    EXPECT_TRUE(boolAt(request, 0));
    EXPECT_TRUE(boolAt(request, 1));
    EXPECT_FALSE(boolAt(request, 2));
    EXPECT_EQ(uintAt(request, 3), 0u);
    EXPECT_EQ(uintAt(request, 4), 24u);
    EXPECT_TRUE(boolAt(request, 5));
    EXPECT_TRUE(boolAt(request, 6));
}

}  // namespace

TEST(KelvraDeviceConnection, ConnectsAtTheFamilysPortLogsInReadsTheResolutionAndShowsPatternsFullScreen) {
    SettingsFolder settings;
    TestProjector projector(kConnectTraffic);
    RecordingTiming timing;
    TestDevice device(timing);
    EXPECT_EQ(device.nativeResolution().width, 4096);
    EXPECT_EQ(device.nativeResolution().height, 2160);
    EXPECT_EQ(device.getWarpNamespace(), "Quillon");

    ASSERT_TRUE(device.connectTo(kConnectTraffic, 9999)) << "the port of the address does not count";
    EXPECT_EQ(projector.oids(), (std::vector<int>{1002, 2010, 4029, 1028}));
    const CPqzMessage login = projector.requests()[0];
    EXPECT_EQ(textAt(login, 0), QString(SettingsFolder::kUser));
    EXPECT_EQ(textAt(login, 1), QString(SettingsFolder::kPassword));
    expectFullScreenDisplay(projector.requests()[3]);
    EXPECT_EQ(device.nativeResolution().width, 1920);
    EXPECT_EQ(device.nativeResolution().height, 1200);
    EXPECT_EQ(device.hostAddress(), QString::fromStdString(hostAddress(kConnectTraffic)));
    EXPECT_TRUE(device.communicator()->isConnected());
    EXPECT_TRUE(device.supports(D2::GetModel()));
    EXPECT_EQ(timing.sleeps(), std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2000)});

    // Again with the family's own port: a new communicator, a new connection, the same traffic.
    const auto* first = device.communicator();
    projector.setStatus({701, 0, "3840"});
    projector.setStatus({702, 0, "2160"});
    ASSERT_TRUE(device.connectTo(kConnectTraffic, 5001));
    EXPECT_NE(device.communicator(), first);
    EXPECT_TRUE(projector->tcp().waitForClosed(0)) << "the first communicator's socket went with it";
    EXPECT_EQ(projector->tcp().connections(), 2);
    EXPECT_EQ(projector.oids(), (std::vector<int>{1002, 2010, 4029, 1028, 1002, 2010, 4029, 1028}));
    EXPECT_EQ(device.nativeResolution().width, 3840);
}

TEST(KelvraDeviceConnection, AnAddressWithoutAColonIsRefusedWithANewUnconnectedCommunicator) {
    SettingsFolder settings;
    TestProjector projector(kConnectWithoutColon);
    TestDevice device;
    EXPECT_FALSE(device.connectToDevice(QString::fromStdString(hostAddress(kConnectWithoutColon))));
    ASSERT_NE(device.communicator(), nullptr);
    EXPECT_FALSE(device.communicator()->isConnected());
    EXPECT_EQ(device.hostAddress(), QString());
    EXPECT_EQ(projector->tcp().connections(), 0);
    EXPECT_FALSE(supportsAnything(device));
}

TEST(KelvraDeviceConnection, AProjectorThatCannotBeReachedLeavesTheDeviceWithoutCommands) {
    SettingsFolder settings;
    TestDevice device;
    EXPECT_FALSE(device.connectTo(kConnectNoListener));
    ASSERT_NE(device.communicator(), nullptr);
    EXPECT_FALSE(device.communicator()->isConnected());
    EXPECT_EQ(device.hostAddress(), QString::fromStdString(hostAddress(kConnectNoListener)))
        << "the host is kept although the connection failed";
    EXPECT_FALSE(supportsAnything(device));
    EXPECT_EQ(device.nativeResolution().width, 4096);
}

TEST(KelvraDeviceConnection, AResolutionThatCannotBeReadFailsTheConnectionAndKeepsTheDefault) {
    SettingsFolder settings;
    struct Case {
        const char* name;
        Host host;
        std::function<void(TestProjector&, RecordingTiming&)> prepare;
        std::vector<int> traffic;
    };
    const Case cases[] = {
        {"no item 702",
         kConnectNoHeight,
         [](TestProjector& p, RecordingTiming&) { p.removeStatus(702); },
         {1002, 2010}},
        {"no status list at all",
         kConnectNoStatusList,
         [](TestProjector& p, RecordingTiming& t) {
             FakePqzProjector::Reply silent;
             silent.silent = true;
             p->script(2010, silent);
             t.shorten(2010);
         },
         {1002, 2010}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestProjector projector(c.host);
        RecordingTiming timing;
        c.prepare(projector, timing);
        TestDevice device(timing);
        EXPECT_FALSE(device.connectTo(c.host));
        EXPECT_EQ(projector.oids(), c.traffic);
        EXPECT_EQ(device.nativeResolution().width, 4096);
        EXPECT_EQ(device.nativeResolution().height, 2160);
        EXPECT_FALSE(supportsAnything(device));
    }
}

TEST(KelvraDeviceConnection, ARefusedFullScreenStepFailsTheConnectionWithTheHandlersInstalled) {
    SettingsFolder settings;
    TestProjector projector(kConnectRefusedDisplay);
    FakePqzProjector::Reply refused;
    refused.resultCode = 4;
    projector->script(1028, refused);
    RecordingTiming timing;
    TestDevice device(timing);
    EXPECT_FALSE(device.connectTo(kConnectRefusedDisplay));
    EXPECT_TRUE(device.supports(D2::GetModel()));
    EXPECT_EQ(device.nativeResolution().width, 1920);
    EXPECT_TRUE(timing.sleeps().empty()) << "no pause after a refusal";
}

TEST(KelvraDeviceConnection, WithoutAServiceAccountPasswordNothingIsConnected) {
    SettingsFolder settings;
    TestProjector projector(kConnectWithoutPassword);
    PlyraTest::LogCapture log("DeviceManager.KelvraDevice");
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"no password entry", [&] { settings.write("[ServiceAccount]\nuser=svc-test\n"); }},
        {"no file", [&] { settings.remove(); }},
        {"a file others can read", [&] { settings.write("[ServiceAccount]\npassword=pw-test-1\n", 0604); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        log.clear();
        TestDevice device;
        EXPECT_FALSE(device.connectTo(kConnectWithoutPassword));
        EXPECT_EQ(device.communicator(), nullptr) << "refused before connecting";
        EXPECT_TRUE(log.contains("no service-account password configured"));
        for (const std::string& message : log.messages())
            EXPECT_EQ(message.find("pw-test-1"), std::string::npos) << message;
    }
    EXPECT_EQ(projector->tcp().connections(), 0);
}

TEST(KelvraServiceAccount, ComesFromTheSettingsFileWithTheFamilysUserAsDefault) {
    SettingsFolder settings;
    PlyraTest::LogCapture log("DeviceManager.KelvraDevice");
    struct Case {
        const char* name;
        std::string content;
        mode_t mode;
        const char* user;
        const char* password;
        bool refusalLogged;
    };
    const Case cases[] = {
        {"both", "[ServiceAccount]\nuser=svc\npassword=secret\n", 0600, "svc", "secret", false},
        {"the password alone", "[ServiceAccount]\npassword=secret\n", 0600, "SecretService", "secret", false},
        {"as another tool writes it",
         "\xEF\xBB\xBF; account\r\n[Other]\r\npassword=no\r\n[ ServiceAccount ]\r\n"
         "  user = svc \r\n# comment\r\npassword = s3 cret\r\n",
         0600, "svc", "s3 cret", false},
        {"another section only", "[Other]\nuser=svc\npassword=secret\n", 0600, "SecretService", "", false},
        {"group can read it", "[ServiceAccount]\npassword=secret\n", 0640, "SecretService", "", true},
        {"others can read it", "[ServiceAccount]\npassword=secret\n", 0604, "SecretService", "", true},
        {"the owner alone may write", "[ServiceAccount]\npassword=secret\n", 0400, "SecretService", "secret", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.write(c.content, c.mode);
        log.clear();
        const Halvane::KelvraDevice::ServiceAccount account = Halvane::KelvraDevice::readServiceAccount();
        EXPECT_EQ(account.user, c.user);
        EXPECT_EQ(account.password, c.password);
        EXPECT_EQ(log.contains("Service account refused: group or others can read " + settings.iniFile().string()),
                  c.refusalLogged);
        for (const std::string& message : log.messages())
            EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    }
    settings.remove();
    EXPECT_EQ(Halvane::KelvraDevice::readServiceAccount().user, "SecretService");
    EXPECT_EQ(Halvane::KelvraDevice::readServiceAccount().password, "");
}

TEST(KelvraDeviceConnection, DevicesMadeAtOnceSetUpTheLibrarysLogOnce) {
    std::atomic<int> ready{0};
    std::unique_ptr<TestDevice> devices[2];
    std::thread makers[2];
    for (int i = 0; i < 2; ++i)
        makers[i] = std::thread([&, i] {
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            devices[i] = std::make_unique<TestDevice>();
        });
    for (std::thread& maker : makers)
        maker.join();
    LibKelvra::CLogManager& manager = LibKelvra::CLogManager::instance();
    const auto writers = manager.logWriters();
    EXPECT_EQ(std::count_if(writers.begin(), writers.end(),
                            [](LibKelvra::ILogWriter* w) {
                                return dynamic_cast<Halvane::KelvraDevice::KelvraLog4CxxWriter*>(w) != nullptr;
                            }),
              1);
    // A later device does not run the set-up again: the level set meanwhile stays.
    const int level = manager.logLevel();
    manager.setLogLevel(level == 1 ? 0 : 1);
    const int changed = manager.logLevel();
    TestDevice third;
    EXPECT_EQ(manager.logLevel(), changed);
    manager.setLogLevel(level);
}

TEST(KelvraDeviceConnection, DestructionShowsPatternsFullScreenOnceMoreAndJoinsTheThread) {
    SettingsFolder settings;
    TestProjector projector(kDestructionTraffic);
    RecordingTiming timing;
    auto device = std::make_unique<TestDevice>(timing);
    ASSERT_TRUE(device->connectTo(kDestructionTraffic));
    const std::size_t before = projector.requests().size();
    device.reset();
    const auto requests = projector.requests();
    ASSERT_EQ(requests.size(), before + 1);
    expectFullScreenDisplay(requests.back());
    EXPECT_EQ(timing.sleeps().size(), 2u) << "a pause after each of the two display settings";
    EXPECT_TRUE(projector->tcp().waitForClosed(0)) << "disconnected";
}

TEST(KelvraDeviceConnection, DestroyingADeviceThatNeverConnectedSendsNothing) {
    RecordingTiming timing;
    {
        TestDevice device(timing);
        EXPECT_EQ(device.communicator(), nullptr);
    }
    EXPECT_TRUE(timing.waits().empty());
    EXPECT_TRUE(timing.sleeps().empty());
}
