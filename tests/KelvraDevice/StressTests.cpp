/*
 * Runs device commands from several threads at once and checks that none fails and that the
 * answers stay right. runOnThreads spreads the work, collects exception texts and joins its
 * threads before returning, while the tests count wrong answers in an atomic. The commands are
 * picked from thread and round, so different kinds run beside each other on the same device. One
 * further test holds a reply back to show that a second device's exchange has to wait for the
 * first one's.
 */
#include "DeviceFixtures.h"

#include "DeviceManager/Kelvra/device/RequestRunner.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Testing/FakeHttpUploadServer.h"
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace KelvraDeviceTest;
namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

// Runs `work(thread, round)` on `threads` threads; the failures' texts.
std::vector<std::string> runOnThreads(int threads, int rounds, const std::function<void(int, int)>& work) {
    // Guards the list of failures while the threads run. It is not held during the work, which
    // would otherwise be serialised by the test itself.
    std::mutex mutex;
    std::vector<std::string> failures;
    std::vector<std::thread> pool;
    // The thread number is captured by value because the loop changes it while the threads are
    // already running. The other names can be captured by reference, since all threads are joined
    // before this function returns.
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                // The try is inside the loop, so a failed round is noted and the thread goes on
                // with the next. An exception leaving a thread's function would end the whole
                // program.
                try {
                    work(t, round);
                } catch (const std::exception& e) {
                    std::lock_guard<std::mutex> lock(mutex);
                    failures.push_back(e.what());
                }
            }
        });
    for (std::thread& thread : pool)
        thread.join();
    return failures;
}

}  // namespace

// Thread rule: commands of one device run on several threads at once; the shared members are
// read and replaced under the device's mutex, the exchanges one at a time under the runner's lock.
TEST(KelvraDeviceStress, CommandsOfEightThreadsOnOneDevice) {
    ConnectedDevice connected(kStressCommands);
    connected.projector.setTestPatternFiles({"A Full Screen Black x", "B Grid Red y", "foo"});
    TestDevice& device = connected.device;
    // Fills the pattern table before the threads start. Without it, selecting index 1 or 5 could
    // come first and be refused as not found.
    D2::execSync(device, D2::GetITPList());
    std::atomic<int> wrong{0};
    const auto failures = runOnThreads(8, 25, [&](int thread, int round) {
        // Thread 3 in round 6 gets 9 % 8 = 1, the alive check. Within one round the eight threads
        // have eight different cases, and over 25 rounds each thread goes through all of them.
        switch ((thread + round) % 8) {
        case 0:
            if (D2::execSync(device, D2::GetModel())->getResult() != "KP-4K")
                ++wrong;
            break;
        case 1:
            if (!D2::execSync(device, D2::GetAlive())->getResult())
                ++wrong;
            break;
        case 2: D2::execSync(device, D2::SetShutter(round % 2 == 0)); break;
        case 3:
            // Three files and the OFF entry.
            if (D2::execSync(device, D2::GetITPList())->getResult().size() != 4)
                ++wrong;
            break;
        case 4: D2::execSync(device, D2::SetActiveITPIndex(round % 2 == 0 ? 1 : 5)); break;
        case 5:
            // 0 is expected even while case 4 selects patterns 1 and 5 from other threads.
            if (D2::execSync(device, D2::GetActiveITPIndex())->getResult() != 0)
                ++wrong;
            break;
        case 6: {
            const std::string name = "ns" + std::to_string(thread);
            D2::execSync(device, D2::Geometry::SetWarpNamespace(name));
            // Another thread may have set its own name in between, so thread 3 can read back
            // "ns5". Only the common prefix can be relied on; it still catches a torn or empty
            // text.
            if (device.getWarpNamespace().substr(0, 2) != "ns")
                ++wrong;
            break;
        }
        default:
            if (D2::execSync(device, D2::GetIpAddress())->getResult() != hostAddress(kStressCommands))
                ++wrong;
            break;
        }
    });
    // gtest evaluates the streamed text only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, the first: " << failures.front();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(KelvraDeviceStress, CommandsOfTwoDevicesOnFourThreads) {
    ConnectedDevice first(kStressTwoDevicesFirst);
    ConnectedDevice second(kStressTwoDevicesSecond);
    const auto failures = runOnThreads(4, 20, [&](int thread, int round) {
        // Threads 0 and 2 work on the first device, 1 and 3 on the second.
        TestDevice& device = thread % 2 == 0 ? first.device : second.device;
        D2::execSync(device, D2::SetLensFocus(round));
        D2::execSync(device, D2::GetModel());
        D2::execSync(device, D2::GetITPList());
    });
    EXPECT_TRUE(failures.empty()) << failures.front();
    // Setting the lens focus sends one 1063, so two threads of 20 rounds make 40; a retry or a
    // request sent to the wrong projector would change the number.
    EXPECT_EQ(first.projector.requestsOf(1063).size(), 40u);
    EXPECT_EQ(second.projector.requestsOf(1063).size(), 40u);
}

// One device's exchange holds the other's back until it has ended.
TEST(KelvraDeviceStress, ACommandOfOneDeviceWaitsForTheOthersExchange) {
    ConnectedDevice first(kRunnerTwoDevicesFirst);
    ConnectedDevice second(kRunnerTwoDevicesSecond);
    PlyraTest::FakePqzProjector::Reply held;
    // The projector takes the request but keeps its answer back, which leaves the first device in
    // the middle of its exchange.
    held.held = true;
    first.projector->script(1063, held);
    std::thread a([&] { D2::execSync(first.device, D2::SetLensFocus(1)); });
    // Waits for the 1063 itself and not just for the next request, since another kind may arrive
    // first. The short limit on each wait lets the loop look again.
    while (first.projector.requestsOf(1063).empty())
        first.projector->waitForRequests(first.projector.requests().size() + 1, std::chrono::milliseconds(50));
    std::thread b([&] { D2::execSync(second.device, D2::SetLensFocus(2)); });
    EXPECT_FALSE(
        second.projector->waitForRequests(second.projector.requests().size() + 1, std::chrono::milliseconds(100)))
        << "the second device's request went out while the first waited";
    // Must come before the joins: the first command ends with this reply, and only then can the
    // second device's request go out.
    first.projector->releaseHeld();
    a.join();
    b.join();
    EXPECT_EQ(second.projector.requestsOf(1063).size(), 1u);
}

// The geometry commands on several threads at once: uploads cross to the communicator's thread,
// whose objects carry them, while status reads, file lists and boxes go on beside them.
TEST(KelvraDeviceStress, WarpUploadsSlotsAndBoxesOnSixThreads) {
    // Created before the device, which is given the server's port when it is made.
    PlatformTesting::FakeHttpUploadServer http(hostAddress(kStressGeometry));
    http.setReply("/cgi-bin/post.py", "{}");
    ConnectedDevice connected(kStressGeometry, http.port());
    connected.projector.setTestPatternFiles({"Quillon.3.Dome.K7VW", "Bypass.K7VW"});
    TestDevice& device = connected.device;
    std::atomic<int> wrong{0};
    const auto failures = runOnThreads(6, 8, [&](int thread, int round) {
        switch ((thread + round) % 4) {
        case 0: {
            // A record of its own for each upload, so no two threads share the data. The 64 bytes
            // carry the thread's number.
            auto record = std::make_shared<D2::Geometry::WarpEncodeResult>();
            record->params.name = "Quillon.3.Dome.K7VW";
            record->data.assign(64, std::uint8_t(thread));
            record->status = 2;
            D2::execSync(device, D2::Geometry::SetWarpData(record));
            break;
        }
        case 1:
            // The Bypass slot and slot 3, "Dome". The uploads reuse the name of slot 3's file, so
            // the number of slots stays 2.
            if (D2::execSync(device, D2::Geometry::GetSavedWarpSlotsInfo())->getResult().size() != 2)
                ++wrong;
            break;
        case 2: {
            D2::Drawing::TestPatternDrawBoxesParameters boxes;
            boxes.layer = D2::Drawing::PreWarp;
            boxes.points = {{thread, round}};
            D2::execSync(device, D2::Drawing::RunTestPatternDrawBoxes(boxes));
            break;
        }
        default: D2::execSync(device, D2::Geometry::SelectWhiteLevelWarp(3)); break;
        }
    });
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(wrong.load(), 0);
    // 6 threads with 8 rounds make 48 commands, spread evenly over 4 cases: 12 uploads.
    EXPECT_EQ(http.requests().size(), 12u) << "every upload arrived";
}
