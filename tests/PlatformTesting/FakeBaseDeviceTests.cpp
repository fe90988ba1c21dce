/*
 * Exercises a device double that answers commands through handlers registered per command type. A
 * command goes in through execSync or execInternal, its handler fills in the result, and the
 * finished command comes back to the caller. The second test changes the handler table while
 * another thread runs commands.
 */
#include "Testing/FakeBaseDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace D2 = Halvane::DeviceFramework2::Device;
using PlatformTesting::FakeBaseDevice;

TEST(FakeBaseDevice, RunsTheHandlersATestAdded) {
    FakeBaseDevice device;
    EXPECT_THROW(D2::execSync(device, D2::GetModel()), D2::Exceptions::CommandNotSupportedException);

    ASSERT_TRUE(device.addCmdHandler<D2::GetModel>([](D2::GetModel& cmd) { cmd.setResult("Q6M"); }));
    // A second handler for the same command is refused and the first stays, so the model read next
    // is still Q6M.
    EXPECT_FALSE(device.addCmdHandler<D2::GetModel>([](D2::GetModel& cmd) { cmd.setResult("other"); }));
    EXPECT_EQ(D2::execSync(device, D2::GetModel())->getResult(), "Q6M");

    std::vector<D2::EPowerState> set;
    device.addCmdHandler<D2::SetEPowerState>([&](D2::SetEPowerState& cmd) { set.push_back(cmd.getValue()); });
    D2::execSync(device, D2::SetEPowerState(D2::Standby));
    EXPECT_EQ(set, std::vector<D2::EPowerState>{D2::Standby});

    int progress = 0;
    device.addCmdHandler<D2::GetFrameDelay>([](D2::GetFrameDelay& cmd, D2::CmdResultCallbacks& callbacks) {
        // The caller may leave progress unset, so it is tested before the call.
        if (callbacks.progress)
            callbacks.progress(nullptr);
        cmd.setResult(3);
    });
    D2::CmdResultCallbacks callbacks;
    callbacks.progress = [&](std::shared_ptr<D2::Cmd>) { ++progress; };
    // execInternal takes the callbacks and returns the base command type, hence the cast before
    // the result is read.
    const auto done = device.execInternal(std::make_shared<D2::GetFrameDelay>(), callbacks);
    EXPECT_EQ(std::dynamic_pointer_cast<D2::GetFrameDelay>(done)->getResult(), 3);
    EXPECT_EQ(progress, 1);

    device.addCmdHandler<D2::GetFirmware>([](D2::GetFirmware&) { throw std::runtime_error("broken"); });
    // An exception from a handler reaches the caller with its own type.
    EXPECT_THROW(D2::execSync(device, D2::GetFirmware()), std::runtime_error);

    device.removeCmdHandler<D2::GetModel>();
    EXPECT_FALSE(device.supports(D2::GetModel()));
}

TEST(FakeBaseDevice, HandlersMayBeAddedWhileOtherThreadsRunCommands) {
    FakeBaseDevice device;
    device.addCmdHandler<D2::GetUid>([](D2::GetUid& cmd) { cmd.setResult("u"); });
    std::atomic<bool> stop{false};
    std::atomic<int> runs{0};
    std::thread runner([&] {
        while (!stop) {
            EXPECT_EQ(D2::execSync(device, D2::GetUid())->getResult(), "u");
            ++runs;
        }
    });
    // Adds and removes a handler of a different command, so GetUid must keep answering while the
    // table changes.
    for (int i = 0; i < 200; ++i) {
        device.addCmdHandler<D2::GetHostName>([](D2::GetHostName& cmd) { cmd.setResult("h"); });
        device.removeCmdHandler<D2::GetHostName>();
    }
    // The 200 rounds can end before the runner has had a turn; waiting for one run keeps the last
    // check independent of scheduling.
    while (runs == 0)
        std::this_thread::yield();
    stop = true;
    runner.join();
    EXPECT_GT(runs, 0);
}
