#include "GroupMembers.h"

#include "DeviceManager/MultiDevice/GroupControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using PlatformTesting::FakeInterface;

// Eight threads fan out through four groups of twelve members while one thread of each group
// takes a member out and puts it back between its rounds: the pool never runs more than ten
// member calls at once, every call completes, and no member is deleted by a group.
TEST(MultiDeviceStress, EightThreadsOverFourGroupsWhileMembersComeAndGo) {
    constexpr int groups = 4, membersPerGroup = 12, threads = 8, rounds = 200;
    std::atomic<int> inFlight{0};
    std::atomic<int> mostAtOnce{0};
    auto log = std::make_shared<PlatformTesting::FakeCallLog>();
    std::vector<std::unique_ptr<GroupMembers>> members;
    std::vector<std::unique_ptr<MultiDevice>> group;
    for (int g = 0; g < groups; ++g) {
        members.push_back(std::make_unique<GroupMembers>(
            membersPerGroup, std::initializer_list<FakeInterface>{FakeInterface::Control}, log));
        members.back()->scriptEach(L"ControlInterface", L"setShutter", [&](auto& script) {
            script.onCall([&](const auto&) {
                const int now = ++inFlight;
                int seen = mostAtOnce.load();
                while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                --inFlight;
            });
        });
        group.push_back(members.back()->group());
    }

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            const int g = t % groups;
            const bool editor = t < groups;  // the one thread that changes this group's members
            auto* control =
                dynamic_cast<ControlInterface*>(group[g]->getInterface(ControlInterface::interfaceTypeName));
            for (int round = 0; round < rounds; ++round) {
                control->setShutter(static_cast<unsigned>(round));
                if (editor) {
                    Device* leaving = members[g]->devices[round % membersPerGroup].get();
                    group[g]->removeDevice(leaving);
                    control->setShutter(1);
                    group[g]->addDevice(leaving);
                }
            }
        });
    for (auto& worker : workers)
        worker.join();

    EXPECT_LE(mostAtOnce.load(), 10);
    EXPECT_GE(mostAtOnce.load(), 1);
    const int calls = log->count(L"ControlInterface", L"setShutter");
    // Each plain round reaches 11 or 12 members (the editor may have one out), each editor's
    // extra round exactly 11.
    EXPECT_GE(calls, threads * rounds * (membersPerGroup - 1) + groups * rounds * (membersPerGroup - 1));
    EXPECT_LE(calls, threads * rounds * membersPerGroup + groups * rounds * (membersPerGroup - 1));
    for (int g = 0; g < groups; ++g)
        EXPECT_EQ(group[g]->size(), membersPerGroup);
    group.clear();  // the groups go first; every member must still be whole
    EXPECT_TRUE(log->violations().empty());
    for (const auto& set : members)
        for (const auto& device : set->devices)
            EXPECT_FALSE(device->getName().empty());
}
