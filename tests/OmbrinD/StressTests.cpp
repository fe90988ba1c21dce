// Concurrency checks, run under the thread and address sanitizers: the polling thread against
// calls from other threads, the sprite processor's settings and the creation table.
#include "DeviceFixtures.h"

#include "DeviceManager/Ombrin/device/OmbrinCreationTable.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Communicator/EthernetCommunicator.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "FakeJsonRpcProjector.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

using Halvane::DeviceFramework2::OmbrinDevice;
using namespace OmbrinTest;

namespace {

TEST(OmbrinDeviceStress, PollingAgainstCallsFromOtherThreads) {
    // The family's own interfaces: they send listener messages from inside the notification
    // handler below, each one an exchange nested in the wait of the thread that read it.
    TestProjector projector(kStress);
    projector->setRecording(false);
    // Declared before the device, which is given its address.
    FakeTiming timing;
    auto device = makeDevice(projector, &timing);
    // Atomic because the handler runs on whichever thread happens to read the notification.
    std::atomic<int> notified{0};
    const auto handle = device->getInterpreter()->addCallback("statusNotify", [&](Jaydev::DeviceMessage) {
        ++notified;
        device->emitMessage(nullptr);
    });
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 40 && !stop; ++i) {
                // Adding `t` staggers the threads: at i = 0 they take cases 0, 1, 2 and 3, so four
                // different calls meet in each round. Over 40 rounds a thread comes to each case
                // six or seven times.
                switch ((i + t) % 6) {
                case 0: EXPECT_FALSE(device->getId().empty()); break;
                case 1: EXPECT_EQ(device->getMac(), L"00:11:22:33:44:55"); break;
                case 2: EXPECT_EQ(device->getModel(), L"Q6M-CONF"); break;
                case 3: EXPECT_TRUE(device->isAlive(1)); break;
                case 4: device->updateId(L"id-" + std::to_wstring(t)); break;
                default:
                    // Only the first thread imposes the delay. The others stop and restart
                    // observing as a pair, so each leaves it started, though another's stop may
                    // fall in between.
                    if (t == 0)
                        device->imposeSyncDelayNow();
                    else
                        device->stopObserving(), device->startObserving();
                    break;
                }
            }
        });
    }
    // Heartbeats and notifications meanwhile, from the test's thread.
    for (std::uint32_t tick = 1000; tick <= 20000; tick += 1000) {
        // Time is the fake's: 20 steps of 1000 ticks, each with one notification and a wait for
        // two turns, so no real seconds have to pass.
        timing.setTick(tick);
        projector->notify("statusNotify", json(R"({"PWR":1})"));
        timing.waitForTurns(2);
    }
    for (std::thread& caller : callers)
        caller.join();
    // Notifications arrive on their own time, so the count is waited for. One is enough.
    EXPECT_TRUE(eventually([&] { return notified.load() > 0; }));
    // The handler refers to `device` and `notified`, so it must be gone before the device is
    // reset, or a late notification would go through an empty pointer.
    device->getInterpreter()->removeCallback(handle);
    device.reset();
    // Destroying the device has to end its polling thread before reset() returns.
    EXPECT_EQ(pollingThreadCount(), 0);
}

TEST(OmbrinSpriteProcessorStress, SettingsChangeWhilePatternsReadThem) {
    PlyraTest::FakeJsonRpcProjector fake;
    fake.setResult("sprites:version", json(R"({"version":3})"));
    EthernetCommunicator link(L"127.0.0.1", fake.port(), 2000);
    auto sprites = std::make_shared<OmbrinSpriteProcessor>(std::make_shared<Jaydev::JsonInterpreter>(&link));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Threads 0 and 2 write, 1 and 3 read.
                if (t % 2 == 0) {
                    sprites->setDefaultWarpLocation(i % 2 ? "pre" : "post");
                    sprites->setSubliminalEnabled(i % 3 == 0);
                    SpriteProcessorConstraints constraints;
                    // `i` is captured by value, since the function outlives this round and runs on
                    // other threads. It never goes below 0, which the readers check.
                    constraints.maxBoxSize = [i](int) { return i; };
                    sprites->setSpriteConstraints(constraints);
                } else {
                    const std::string location = sprites->defaultWarpLocation();
                    EXPECT_TRUE(location == "pre" || location == "post") << location;
                    (void)sprites->isSubliminalEnabled();
                    // One copy serves both the test and the call. Fetching the constraints twice
                    // could give two different sets, as a writer may come in between.
                    const SpriteProcessorConstraints constraints = sprites->spriteConstraints();
                    if (constraints.maxBoxSize) {
                        EXPECT_GE(constraints.maxBoxSize(1), 0);
                    }
                    // Copies are made while the writers are at work, so copying too must read the
                    // settings consistently.
                    OmbrinSpriteProcessor copy(*sprites);
                    EXPECT_EQ(copy.getVersion(), 3);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

TEST(OmbrinCreationTableStress, ReadersSeeWholeTables) {
    // Held for the whole test: it is put back at the end, and while it lives no new table can have
    // its address, which keeps the comparison below sound.
    const std::shared_ptr<const Ombrin::CreationTable> original = Ombrin::CreationTables::current();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &original] {
            for (int i = 0; i < 500; ++i) {
                if (t == 0) {
                    auto table = std::make_shared<Ombrin::CreationTable>();
                    (*table)[Ombrin::InterfaceRow::Color] = [](Halvane::DeviceFramework2::OmbrinDevice&,
                                                               const std::shared_ptr<Jaydev::JsonInterpreter>&,
                                                               const std::shared_ptr<OmbrinSpriteProcessor>&) {
                        return static_cast<BaseInterface*>(nullptr);
                    };
                    // The table is filled first and installed last; it is not touched again after
                    // that, so readers need no lock on its rows.
                    Ombrin::CreationTables::install(table);
                } else {
                    // The shared pointer keeps this table alive even if the writer installs
                    // another one meanwhile.
                    const auto table = Ombrin::CreationTables::current();
                    ASSERT_NE(table, nullptr);
                    // A table is whole once installed: a row is set in every table but the first.
                    const Ombrin::InterfaceCreator copy = (*table)[Ombrin::InterfaceRow::Color];
                    // The first table may lack this row, so an empty creator counts as a failure
                    // only in a table made by this test.
                    const bool installedOne = table != original;
                    EXPECT_TRUE(!installedOne || static_cast<bool>(copy));
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The current table is shared by the whole process, and the ones installed here create no
    // interface, so the first has to return before other tests make devices.
    Ombrin::CreationTables::install(original);
    EXPECT_EQ(Ombrin::CreationTables::current(), original);
}

}  // namespace
