/*
 * Checks the parts of the hub that need no search and no plug-in: observer registration on an
 * interface, the error list built on it, the registry of device types, and the templates from
 * which links are made. Small subclasses count or store what the base classes report, and the
 * tests compare those records after each call. The type registry is shared by the whole process,
 * so the registry test uses a name of its own and types that are never destroyed before the
 * program ends.
 */
#include "HubFixtures.h"

#include "DeviceHub/BaseInterface.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/ErrorInterface.h"
#include "Communicator/Communicator.h"
#include "Communicator/EthernetCommunicator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

using namespace HubTest;

namespace {

// Counts what the base interface tells its device.
class CountingDevice : public TestDevice {
public:
    CountingDevice() : TestDevice(hubTestType(), L"u") {}
    void observerRegistered(BaseInterface*) override { ++registered; }
    void observerDeregistered(BaseInterface*) override { ++deregistered; }
    int registered = 0;
    int deregistered = 0;
};

// Makes the protected snapshot reachable for the tests and keeps the order in which observers were
// dropped.
class ForgettingInterface : public BaseInterface {
public:
    using BaseInterface::BaseInterface;
    using BaseInterface::observersSnapshot;
    const std::wstring& getInterfaceType() const override { return name; }
    std::wstring name = L"ForgettingInterface";
    std::vector<Observer*> forgotten;

protected:
    void onObserverDeregistered(Observer* observer) override { forgotten.push_back(observer); }
};

class CountingErrorObserver : public ErrorObserver {
public:
    // Stores a copy of the list as it was at the time of the report, so that a test can compare it
    // after later changes.
    void errorsChanged(ErrorInterface& errors) override {
        ++changes;
        last = errors.getErrors();
    }
    int changes = 0;
    std::vector<ErrorInterface::Entry> last;
};

class OtherType : public DeviceType {
public:
    // Passes neither a locator nor a builder, which is enough for tests that look at names and
    // identity.
    explicit OtherType(const std::wstring& name) : DeviceType(name, L"2.0", L"Media", nullptr, nullptr) {}
    bool isSameType(const DeviceType* other) const override { return dynamic_cast<const OtherType*>(other) != nullptr; }
};

}  // namespace

TEST(BaseInterface, RegistersEachObserverOnceAndTellsTheDevice) {
    CountingDevice device;
    ForgettingInterface iface(&device);
    Observer first;
    Observer second;
    EXPECT_FALSE(iface.hasObservers());
    iface.registerObserver(&first);
    iface.registerObserver(&first);
    iface.registerObserver(&second);
    iface.registerObserver(nullptr);
    // The repeated registration and the null one left no trace, and the order is that of
    // registration.
    EXPECT_EQ(iface.observersSnapshot(), (std::vector<Observer*>{&first, &second}));
    // The device was told once for each observer that was really added, so 2 and not 4.
    EXPECT_EQ(device.registered, 2);

    iface.deregisterObserver(&first);
    iface.deregisterObserver(&first);  // not registered any more: nothing happens
    EXPECT_EQ(iface.forgotten, std::vector<Observer*>{&first});
    EXPECT_EQ(device.deregistered, 1);
    EXPECT_TRUE(iface.hasObservers());

    // An interface may have no device. Registering and deregistering then work the same, with
    // nobody to tell.
    ForgettingInterface ownerless(nullptr);
    ownerless.registerObserver(&first);
    ownerless.deregisterObserver(&first);
    EXPECT_FALSE(ownerless.hasObservers());
}

// Source and property together form the key of an error, so one source can have several at a time.
// A report goes out when an entry appears, changes its message or is removed.
TEST(ErrorInterface, KeepsOneErrorPerSourceAndPropertyAndReportsChanges) {
    ErrorInterface errors(nullptr);
    EXPECT_EQ(errors.getInterfaceType(), L"ErrorInterface");
    CountingErrorObserver observer;
    errors.registerObserver(&observer);

    errors.errorNotify(L"lamp", L"hours", DeviceException(L"Lamp expired"));
    errors.errorNotify(L"lamp", L"temperature", DeviceException(L"Too hot"));
    errors.errorNotify(L"lamp", L"hours", DeviceException(L"Lamp expired"));  // no change, no report
    // The first two calls added entries; the third repeated a known message, so the count stays at
    // 2.
    EXPECT_EQ(observer.changes, 2);
    errors.errorNotify(L"lamp", L"hours", DeviceException(L"Lamp failed"));
    EXPECT_EQ(observer.changes, 3);
    ASSERT_EQ(observer.last.size(), 2u);
    // The new message replaced the old one in its place: "hours" is still first and "temperature"
    // second.
    EXPECT_EQ(observer.last[0].message, L"Lamp failed");
    EXPECT_EQ(observer.last[1].property, L"temperature");

    // The first call removes the entry and raises the count from 3 to 4. The second finds nothing
    // to remove and stays silent.
    errors.clearErrorNotify(L"lamp", L"hours");
    errors.clearErrorNotify(L"lamp", L"hours");
    EXPECT_EQ(observer.changes, 4);
    ASSERT_EQ(errors.getErrors().size(), 1u);
    EXPECT_EQ(errors.getErrors()[0].message, L"Too hot");
}

// Four threads share one source but each has its own property, so their entries never overwrite
// each other while all of them change the same list.
TEST(ErrorInterface, IsSafeFromSeveralThreads) {
    ErrorInterface errors(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&errors, t] {
            const std::wstring property = L"p" + std::to_wstring(t);
            for (int i = 0; i < 200; ++i) {
                errors.errorNotify(L"poll", property, DeviceException(L"failure " + std::to_wstring(i)));
                // Odd steps clear what was just set. The last step is 199, which is odd, so each
                // thread leaves its property without an error.
                if (i % 2)
                    errors.clearErrorNotify(L"poll", property);
                // The result is not needed; the call puts readers among the writers.
                errors.getErrors();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(errors.getErrors().empty());  // every thread ended on a clear
}

TEST(DeviceTypeManager, KeepsTheFirstTypeOfEachName) {
    // Static because the registry lives as long as the process and hands out the address of the
    // very object it was given.
    static OtherType first(L"DeviceHubTests.Media");
    static OtherType second(L"DeviceHubTests.Media");
    auto& registry = DeviceTypeManager::getInstance();
    EXPECT_EQ(&registry, &DeviceTypeManager::getInstance());
    // Nobody else uses this name, so it must be unknown until the calls below.
    EXPECT_EQ(registry.getType(L"DeviceHubTests.Media"), nullptr);
    registry.addDeviceType(first);
    registry.addDeviceType(second);
    EXPECT_EQ(registry.getType(L"DeviceHubTests.Media"), &first);
    EXPECT_EQ(registry.getType(L"deviceHubTests.media"), nullptr);  // exact names
    const auto types = registry.getTypes();
    EXPECT_EQ(std::count(types.begin(), types.end(), &first), 1);

    const auto broadcast = registry.getBroadcastTypes();
    EXPECT_EQ(std::count(broadcast.begin(), broadcast.end(), &first), 0);  // a separate list
    // The broadcast list follows the same rule as the other one: the second type has a name
    // already present and is left out.
    registry.addBroadcastDeviceType(first);
    registry.addBroadcastDeviceType(second);
    const auto after = registry.getBroadcastTypes();
    EXPECT_EQ(std::count(after.begin(), after.end(), &first), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), &second), 0);
}

TEST(DeviceType, NamesIdentifiersAndIdentity) {
    const OtherType media(L"V-Line");
    EXPECT_TRUE(media.isOfNamedType(L"V-Line"));
    EXPECT_FALSE(media.isOfNamedType(L"v-line"));
    // The UID is the type's name, a hyphen and the identifier, with nothing else changed.
    EXPECT_EQ(DeviceType::buildUID(media, L"00:11:22:33:44:55"), L"V-Line-00:11:22:33:44:55");
    EXPECT_TRUE(media.isSameType(&media));
    EXPECT_FALSE(media.isSameType(&hubTestType()));
    EXPECT_TRUE(media.getKnownModels().empty());
    EXPECT_EQ(media.getCategory(), L"Media");
    EXPECT_EQ(media.getLocator(), nullptr);
}

TEST(DeviceTemplate, DescribesTheLinkAndMakesNewCommunicators) {
    // Stands for the link on which a device was found. It is declared before the template and so
    // outlives it.
    EthernetCommunicator found(L"10.0.0.7", 3002);
    DeviceTemplate deviceTemplate(hubTestType(), &found);
    deviceTemplate.modelId = 64;
    deviceTemplate.setPassword(L"pw");
    EXPECT_EQ(deviceTemplate.getLocationDes(), L"10.0.0.7:3002");
    EXPECT_EQ(deviceTemplate.getCommunicatorTemplate().getType(), L"ETHERNET");
    std::unique_ptr<Communicator> link(deviceTemplate.createCommunicator());
    ASSERT_NE(link, nullptr);
    // The template makes a new communicator with the same address and port instead of giving out
    // the one it was built from. The caller owns the result, here through the unique_ptr.
    EXPECT_NE(link.get(), &found);
    EXPECT_EQ(link->getLocationDes(), L"10.0.0.7:3002");

    std::unique_ptr<DeviceTemplate> copy(deviceTemplate.clone());
    // The clone carries over the fields set after construction as well, while the type is still
    // the same object and not a copy.
    EXPECT_EQ(copy->modelId, 64);
    EXPECT_EQ(copy->getPassword(), L"pw");
    EXPECT_EQ(&copy->getType(), &hubTestType());
    // Without a communicator to ask, the base template answers with empty details that count as
    // not valid.
    const DeviceTemplateDetails none = copy->getDetails(nullptr);
    EXPECT_EQ(none.getMac(), L"");
    EXPECT_FALSE(none.isValid());
    const DeviceTemplateDetails details(L"id", L"00:11", L"Q6M", L"desc", true);
    EXPECT_TRUE(details.getPower());
    EXPECT_TRUE(details.isValid());
    EXPECT_EQ(details.getModel(), L"Q6M");
}
