#include "Device/BaseDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Geometry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace Halvane::DeviceFramework2::Device;

namespace {

// A device whose handler table the test drives directly.
class TableDevice : public BaseDevice {
public:
    using BaseDevice::addCmdHandler;
    using BaseDevice::finishAsyncCommands;
    using BaseDevice::removeCmdHandler;
    int installs = 0;
    // Its handlers call the device again: no command may run once this part is gone.
    ~TableDevice() override { finishAsyncCommands(); }

protected:
    void installCmdHandlers() override {
        ++installs;
        addCmdHandler<GetModel>([](std::shared_ptr<Cmd> cmd, CmdResultCallbacks) {
            std::static_pointer_cast<GetModel>(cmd)->setResult("Q6M");
            return cmd;
        });
    }
};

BaseDevice::Handler answering(int value) {
    return [value](std::shared_ptr<Cmd> cmd, CmdResultCallbacks) {
        std::dynamic_pointer_cast<Geometry::GetWarpSaveProgress>(cmd)->setResult(value);
        return cmd;
    };
}

}  // namespace

TEST(BaseDevice, HandlerTableKeepsTheFirstHandlerPerCommandClass) {
    TableDevice device;
    const Geometry::GetWarpSaveProgress progress;
    EXPECT_FALSE(device.supports(progress));

    EXPECT_TRUE(device.addCmdHandler<Geometry::GetWarpSaveProgress>(answering(50)));
    EXPECT_FALSE(device.addCmdHandler<Geometry::GetWarpSaveProgress>(answering(0)));  // first one stays
    EXPECT_TRUE(device.supports(progress));
    EXPECT_FALSE(device.supports(Geometry::GetWhiteLevelBlendSaveProgress()));  // same payload, other class

    auto cmd = std::make_shared<Geometry::GetWarpSaveProgress>();
    auto done = device.execInternal(cmd, {});
    EXPECT_EQ(done, cmd);  // the handler's object comes back
    EXPECT_EQ(cmd->getResult(), 50);
    EXPECT_EQ(execSync(device, progress)->getResult(), 50);

    device.removeCmdHandler<Geometry::GetWarpSaveProgress>();
    EXPECT_FALSE(device.supports(progress));
    try {
        device.execInternal(std::make_shared<Geometry::GetWarpSaveProgress>(), {});
        FAIL() << "no exception";
    } catch (const Exceptions::CommandNotSupportedException& e) {
        EXPECT_STREQ(e.what(),
                     "Command not supported: Halvane::DeviceFramework2::Device::Geometry::GetWarpSaveProgress");
    }
    EXPECT_TRUE(device.addCmdHandler<Geometry::GetWarpSaveProgress>(answering(0)));  // free again after removal
    EXPECT_EQ(execSync(device, progress)->getResult(), 0);
    EXPECT_EQ(device.execInternal(nullptr, {}), nullptr);
}

TEST(BaseDevice, HandlerFailuresAndMissingResultsReachTheCaller) {
    TableDevice device;
    device.addCmdHandler<GetEPowerState>(
        [](std::shared_ptr<Cmd> cmd, CmdResultCallbacks) { return cmd; });  // no result
    device.addCmdHandler<SetEPowerState>([](std::shared_ptr<Cmd>, CmdResultCallbacks) -> std::shared_ptr<Cmd> {
        throw Exceptions::CmdResponseIndicatesFailureException("SetEPowerState", "refused");
    });
    device.addCmdHandler<GetUid>([](std::shared_ptr<Cmd>, CmdResultCallbacks) -> std::shared_ptr<Cmd> {
        return std::make_shared<GetModel>();  // a broken handler answering another command
    });

    auto power = execSync(device, GetEPowerState());
    ASSERT_NE(power, nullptr);
    try {
        power->getResult();
        FAIL() << "no exception";
    } catch (const Exceptions::CmdResultNotAvailableException& e) {
        EXPECT_EQ(e.text(), "");
        EXPECT_EQ(e.commandTypeName(), "Halvane::DeviceFramework2::Device::GetEPowerState");
    }
    EXPECT_THROW(execSync(device, SetEPowerState(On)), Exceptions::CmdResponseIndicatesFailureException);
    EXPECT_THROW(execSync(device, GetUid()), Exceptions::IncorrectCommandTypeException);
}

TEST(BaseDevice, InitializeInstallsTheHandlersOnce) {
    TableDevice device;
    EXPECT_FALSE(device.supports(GetModel()));
    device.initialize();
    device.initialize();
    EXPECT_EQ(device.installs, 1);
    EXPECT_EQ(execSync(device, GetModel())->getResult(), "Q6M");
}

TEST(BaseDevice, AHandlerMayRunFurtherCommandsOnTheSameDevice) {
    TableDevice device;
    device.addCmdHandler<Geometry::GetWarpSaveProgress>(answering(100));
    // Runs a nested command, and changes the table, while it runs: the table lock must be free.
    device.addCmdHandler<Geometry::GetWhiteLevelBlendSaveProgress>(
        [&device](std::shared_ptr<Cmd> cmd, CmdResultCallbacks) {
            const int warp = execSync(device, Geometry::GetWarpSaveProgress())->getResult();
            device.addCmdHandler<GetAlive>([](std::shared_ptr<Cmd> c, CmdResultCallbacks) { return c; });
            std::static_pointer_cast<Geometry::GetWhiteLevelBlendSaveProgress>(cmd)->setResult(warp + 1);
            return cmd;
        });
    EXPECT_EQ(execSync(device, Geometry::GetWhiteLevelBlendSaveProgress())->getResult(), 101);
    EXPECT_TRUE(device.supports(GetAlive()));
}

TEST(BaseDevice, AsyncExecutionYieldsTheCommandOrTheFailure) {
    TableDevice device;
    device.addCmdHandler<Geometry::GetWarpSaveProgress>(answering(7));
    auto future = device.execAsync(std::make_shared<Geometry::GetWarpSaveProgress>(), {});
    EXPECT_EQ(std::dynamic_pointer_cast<Geometry::GetWarpSaveProgress>(future.get())->getResult(), 7);

    auto missing = device.execAsync(std::make_shared<GetFirmware>(), {});
    EXPECT_THROW(missing.get(), Exceptions::CommandNotSupportedException);
}

TEST(BaseDevice, ConcurrentRegistrationAndExecutionAreSafe) {
    TableDevice device;
    device.addCmdHandler<Geometry::GetWarpSaveProgress>(answering(1));
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string key = "key-" + std::to_string(t) + "-" + std::to_string(i);
                EXPECT_TRUE(device.addCmdHandler(key, answering(i)));
                if (device.supports(GetFirmware()))
                    ADD_FAILURE() << "unexpected handler";
                answered += execSync(device, Geometry::GetWarpSaveProgress())->getResult();
                device.removeCmdHandler(key);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), 800);
}

// Destruction waits for a command started with execAsync, which still runs further commands
// through the device's handler table; afterwards the device refuses asynchronous commands.
TEST(BaseDevice, DestructionWaitsForTheAsyncCommandsThatHoldTheDevice) {
    auto device = std::make_unique<TableDevice>();
    device->initialize();
    std::promise<void> entered;
    std::promise<void> proceed;
    std::shared_future<void> go = proceed.get_future().share();
    TableDevice* raw = device.get();
    device->addCmdHandler<Geometry::GetWarpSaveProgress>(
        [&entered, go, raw](std::shared_ptr<Cmd> cmd, CmdResultCallbacks) {
            entered.set_value();
            go.wait();
            // Runs on the device after its release has begun.
            const bool model = execSync(*raw, GetModel())->getResult() == "Q6M";
            std::static_pointer_cast<Geometry::GetWarpSaveProgress>(cmd)->setResult(model ? 7 : 0);
            return cmd;
        });
    auto future = device->execAsync(std::make_shared<Geometry::GetWarpSaveProgress>(), {});
    entered.get_future().wait();
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        device.reset();
        destroyed = true;
    });
    EXPECT_FALSE(destroyed.load());
    proceed.set_value();
    destroyer.join();
    EXPECT_EQ(std::static_pointer_cast<Geometry::GetWarpSaveProgress>(future.get())->getResult(), 7);

    TableDevice closing;
    closing.initialize();
    closing.finishAsyncCommands();  // what the destructor does first
    EXPECT_THROW(closing.execAsync(std::make_shared<GetModel>(), {}).get(),
                 Exceptions::CommandNotAvailableNowException);
    EXPECT_EQ(execSync(closing, GetModel())->getResult(), "Q6M");  // synchronous calls still run
}
