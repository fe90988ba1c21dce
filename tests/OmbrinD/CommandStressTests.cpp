#include "CommandFixtures.h"
#include "DeviceFixtures.h"

#include "DeviceManager/Ombrin/commands/GeometrySaveInfo.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Geometry.h"
#include "Device/Exceptions.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <thread>

using namespace OmbrinTest;
namespace D2 = Halvane::DeviceFramework2::Device;

// While commands are captured for the queue, the polling thread's heartbeats and message steps
// and the exchanges of another thread wait: none goes into the capture, none takes one of its
// replies, and the queue holds exactly the queued commands' requests. The two threads that ask
// take the interpreter's lock back to back, and nothing promises the polling thread a turn in
// a given number of rounds: the rounds go on until it has sent its heartbeats among them.
TEST(OmbrinCommandStress, QueueingWhilePollingAndAnotherThreadAsk) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandSyncStress);
    projector->setResult("control:set", json("{}"));
    projector->setResult("control:get", json(R"({"value":77})"));
    projector->setResult("sync:queueRequests", json("{}"));
    FakeTiming timing;
    auto device = makeDevice(projector, &timing);

    std::atomic<bool> stop{false};
    std::atomic<int> asked{0};
    std::atomic<int> wrong{0};
    std::thread other([&] {
        while (!stop) {
            auto get = std::make_shared<D2::GetLensFocus>();
            try {
                device->execInternal(get, {});
                if (get->getResult() != 77)
                    ++wrong;
            } catch (...) {
                ++wrong;
            }
            ++asked;
        }
    });

    constexpr int kRounds = 100;
    constexpr std::size_t kHeartbeats = 3;
    // One "system:getFamily" is the connection test of the device's construction.
    const auto heartbeats = [&] {
        const std::size_t families = projector->count("system:getFamily");
        return families > 0 ? families - 1 : 0;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int round = 0;
    for (; round < kRounds || (heartbeats() < kHeartbeats && std::chrono::steady_clock::now() < giveUp); ++round) {
        timing.setTick(static_cast<std::uint32_t>(round + 1) * 1000u);  // a heartbeat is due
        D2::SyncQueueRequestsParameters two;
        two.requests = {std::make_shared<D2::SetLensFocus>(1200), std::make_shared<D2::SetLensFocus>(5)};
        CallbackRecord record;
        device->execInternal(std::make_shared<D2::RunSyncQueueRequests>(two), record.callbacks(true));
        EXPECT_EQ(record.failures, 0) << record.failureText;
    }
    stop = true;
    other.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(projector->count("control:set"), 0u);
    EXPECT_EQ(projector->count("control:get"), static_cast<std::size_t>(asked.load()));
    EXPECT_GE(heartbeats(), kHeartbeats);
    const auto queued = projector.requestsOf("sync:queueRequests");
    ASSERT_EQ(queued.size(), static_cast<std::size_t>(round));
    for (const std::string& text : queued) {
        const Json::Value requests = paramsOf(text)["requests"];
        ASSERT_EQ(requests.size(), 2u) << text;
        EXPECT_EQ(requests[0]["params"], json(R"({"code":"FCS","value":1200})"));
        EXPECT_EQ(requests[1]["params"], json(R"({"code":"FCS","value":5})"));
    }
}

// The timing collector is replaced while timed commands of other threads copy it: each command
// reports to the collector it copied, which stays alive while it does.
TEST(OmbrinCommandStress, CollectorsReplacedWhileTimedCommandsRun) {
    RecordingPatterns patterns;
    TestProjector projector(kCommandCollectorStress);
    projector->setResult("control:set", json("{}"));
    auto device = makeDevice(projector);
    std::atomic<int> heard{0};
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) {
            auto counter = std::make_shared<std::atomic<int>>(0);
            device->execInternal(
                std::make_shared<D2::SetTimingProfileCollector>([counter, &heard](std::string, std::int64_t) {
                    ++*counter;
                    ++heard;
                }),
                {});
            device->execInternal(std::make_shared<D2::SetTimingProfileCollector>(), {});
        }
    });
    constexpr int kCommands = 200;
    std::vector<std::thread> senders;
    for (int t = 0; t < 2; ++t) {
        senders.emplace_back([&] {
            for (int i = 0; i < kCommands; ++i)
                device->execInternal(std::make_shared<D2::SetLensFocus>(i), {});
        });
    }
    for (auto& sender : senders)
        sender.join();
    stop = true;
    swapper.join();
    EXPECT_EQ(projector->count("control:set"), 2u * kCommands);
    EXPECT_LE(heard.load(), 2 * kCommands);
}

// Geometry is set, saved and asked after on threads of their own, as uploads, saves and their
// progress polls come from different callers: each set geometry is saved at most once, under
// the name it was set with, and every progress answer is one of the three the state allows.
TEST(OmbrinCommandStress, GeometrySetSavedAndPolledFromSeveralThreads) {
    using Halvane::DeviceFramework2::OmbrinDevice;
    RecordingPatterns patterns;
    TestProjector projector(kCommandSaveStress);
    projector->setResult("geometry:save", json("true"));
    projector->setResult("geometry:getSaveStatus", json("[]"));  // a save ends at the first question
    auto device = makeDevice(projector);
    OmbrinDevice::GeometrySaveInfo info;
    info.reset("Q6M", "warp", device->getInterpreter());
    const std::string type = "Halvane::DeviceFramework2::Device::Geometry::RunSaveLastSetWarp";

    constexpr int kSets = 50;
    std::atomic<bool> setting{true};
    std::atomic<int> wrongProgress{0};
    std::atomic<int> otherFailures{0};
    std::atomic<int> progressQuestions{0};
    std::atomic<int> ready{0};
    auto startTogether = [&ready] {
        ++ready;
        while (ready.load() < 4)
            std::this_thread::yield();
    };
    auto askProgress = [&] {
        std::int32_t progress = -1;
        try {
            OmbrinDevice::implGetSaveProgress(type, progress, info);
        } catch (...) {
            ++otherFailures;
        }
        if (progress != 0 && progress != 50 && progress != 100)
            ++wrongProgress;
        ++progressQuestions;
    };
    std::vector<std::thread> threads;
    // Each set waits until a saver has taken it up (a way out after 10 s), so that sets, saves
    // and questions overlap all the way.
    std::atomic<int> untaken{0};
    threads.emplace_back([&] {
        startTogether();
        for (int i = 0; i < kSets; ++i) {
            info.setLastSet("S" + std::to_string(i));
            askProgress();
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (info.currentState() == OmbrinDevice::GeometrySaveInfo::kSetNotSaved) {
                if (std::chrono::steady_clock::now() > giveUp) {
                    ++untaken;
                    break;
                }
                std::this_thread::yield();
            }
        }
        setting = false;
    });
    for (int saver = 0; saver < 2; ++saver)
        threads.emplace_back([&] {
            startTogether();
            while (setting) {
                try {
                    OmbrinDevice::implRunSaveLastSetGeometry(type, {3, "M"}, info);
                } catch (const D2::Exceptions::CommandNotAvailableNowException&) {
                    // a save of the same geometry already runs
                } catch (...) {
                    ++otherFailures;
                }
            }
        });
    threads.emplace_back([&] {
        startTogether();
        while (setting)
            askProgress();
    });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(otherFailures.load(), 0);
    EXPECT_EQ(wrongProgress.load(), 0);
    EXPECT_EQ(untaken.load(), 0);
    EXPECT_GT(progressQuestions.load(), 0);
    std::set<std::string> saved;
    for (const std::string& text : projector.requestsOf("geometry:save")) {
        const std::string name = paramsOf(text)["srcName"].asString();
        EXPECT_EQ(name.rfind('S', 0), 0u) << text;
        EXPECT_TRUE(saved.insert(name).second) << name << " was saved twice";
    }
    EXPECT_EQ(saved.size(), static_cast<std::size_t>(kSets));  // each set was saved once
}
