/*
 * Pins down how a device manager owns its devices and how it makes them from stored XML or found
 * templates. Each device has a hold count that creating and getting raise and releasing lowers. At
 * zero an ordinary manager deletes the device, while a temporary one keeps it as retired until its
 * devices are adopted or it is destroyed. The ownership tests share the deletions counter and
 * reset it before they start counting. Tests call hubTestType() before they create devices, since
 * a description finds its builder through a registered type.
 */
#include "HubFixtures.h"

#include "DeviceHub/DeviceTemplate.h"
#include "Communicator/Communicator.h"
#include "Communicator/CommunicatorTemplate.h"
#include "Common/HalvaneException.h"

#include <gtest/gtest.h>

#include <map>

using namespace HubTest;

namespace {

enum class Op { Create, Get, Find, Release };

// One operation and the state expected right after it. The expectations are absolute, not
// differences from the step before, and Release steps do not look at sameDevice.
struct Step {
    Op op;
    const wchar_t* uid;
    bool sameDevice;  // Create/Get/Find: answers the device first made under `uid` (else a new one or null)
    int holds;        // the hold count of the device first made under `uid` afterwards (-1: none or gone)
    int deletions;    // devices deleted since the case began
};

struct HoldCase {
    const char* name;
    bool temporary;
    std::vector<Step> steps;
};

}  // namespace

// Runs each table row as a small script against a fresh manager, so holds from one row cannot leak
// into the next.
TEST(DeviceManager, HoldModel) {
    hubTestType();
    // In "the same identifier is held once", the second Create of A builds a device, finds A
    // already held, deletes the new one and answers the old. That is why holds go to 2 and
    // deletions to 1 in the same step. The two releases then bring A to 1 and to deletion, which
    // makes 2 deletions in all.
    const HoldCase cases[] = {
        {"the last release deletes", false, {{Op::Create, L"A", false, 1, 0}, {Op::Release, L"A", true, -1, 1}}},
        {"get holds, find does not",
         false,
         {{Op::Create, L"A", false, 1, 0},
          {Op::Get, L"A", true, 2, 0},
          {Op::Find, L"A", true, 2, 0},
          {Op::Release, L"A", true, 1, 0},
          {Op::Release, L"A", true, -1, 1},
          {Op::Find, L"A", false, -1, 1},
          {Op::Get, L"A", false, -1, 1}}},
        {"the same identifier is held once",
         false,
         {{Op::Create, L"A", false, 1, 0},
          {Op::Create, L"A", true, 2, 1},
          {Op::Create, L"B", false, 1, 1},
          {Op::Release, L"A", true, 1, 1},
          {Op::Release, L"A", true, -1, 2}}},
        {"releasing what is not held changes nothing",
         false,
         {{Op::Create, L"A", false, 1, 0}, {Op::Release, L"B", false, -1, 0}, {Op::Find, L"A", true, 1, 0}}},
        // The open-file path: bound (2), released as unsupported (1), replaced (0), then released again.
        {"a temporary manager retires instead of deleting",
         true,
         {{Op::Create, L"A", false, 1, 0},
          {Op::Get, L"A", true, 2, 0},
          {Op::Release, L"A", true, 1, 0},
          {Op::Release, L"A", true, 0, 0},
          {Op::Release, L"A", true, 0, 0},
          {Op::Find, L"A", false, 0, 0},
          {Op::Get, L"A", false, 0, 0},
          {Op::Create, L"A", false, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is shared by the whole test program, so it starts from zero for each row.
        deletions = 0;
        std::unique_ptr<IDeviceManager> owned =
            c.temporary ? DeviceManager::getTemporaryInstance()
                        : std::unique_ptr<IDeviceManager>(std::make_unique<LocalManager>(false));
        // The hold count is not read through the interface pointer but through the concrete class,
        // which both kinds of manager share.
        auto& manager = static_cast<DeviceManager&>(*owned);
        EXPECT_EQ(manager.isTemporary(), c.temporary);
        // Keeps the first device made under each identifier, even after its deletion. Later steps
        // can then ask the manager about a pointer it should no longer know; the test only
        // compares or passes on these pointers and does not read through them.
        std::map<std::wstring, Device*> first;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            Device* answer = nullptr;
            switch (step.op) {
            case Op::Create: answer = manager.createDevice(description(step.uid), true, L""); break;
            case Op::Get: answer = manager.getDevice(step.uid); break;
            case Op::Find: answer = manager.findDevice(step.uid); break;
            // An identifier that was never created releases null, which must leave the other
            // devices and their counts alone.
            case Op::Release: manager.releaseDevice(first.count(step.uid) ? first[step.uid] : nullptr); break;
            }
            if (step.op == Op::Create) {
                ASSERT_NE(answer, nullptr);
            }
            if (step.op != Op::Release) {
                // The count check comes first because operator[] would add an entry. With no
                // device recorded the left side is false, which matches the first Create's
                // sameDevice of false.
                EXPECT_EQ(first.count(step.uid) && answer == first[step.uid], step.sameDevice);
            }
            // Only the first device is recorded. When a retired A is created anew, the entry still
            // names the retired one, so that step expects 0 holds and not 1.
            if (!first.count(step.uid) && answer)
                first[step.uid] = answer;
            // For an identifier never made, operator[] adds a null entry and the manager is
            // expected to answer -1 for it.
            EXPECT_EQ(manager.getHoldCount(first[step.uid]), step.holds);
            EXPECT_EQ(deletions.load(), step.deletions);
        }
    }
}

// Follows the holds through an adoption: A has two, B has one and C has none left when the
// temporary manager hands over.
TEST(DeviceManager, AdoptionMovesTheDevicesAndDeletesTheRetiredOnes) {
    hubTestType();
    deletions = 0;
    LocalManager global(false);
    Device* previous = global.createDevice(description(L"A"), true, L"");  // the closed document's device
    std::unique_ptr<IDeviceManager> temporary(DeviceManager::getTemporaryInstance());
    Device* a = temporary->createDevice(description(L"A"), true, L"");
    Device* b = temporary->createDevice(description(L"B"), true, L"");
    Device* c = temporary->createDevice(description(L"C"), true, L"");
    ASSERT_NE(a, previous);  // the temporary manager does not see the global one
    // A second hold on A, so that the check after the adoption can tell a moved count from one
    // restarted at 1.
    temporary->getDevice(L"A");
    temporary->releaseDevice(c);  // retired

    global.adoptDevices(temporary.get());
    EXPECT_EQ(deletions.load(), 1);  // C
    EXPECT_TRUE(temporary->getDevices().empty());
    // The temporary manager has given A up entirely: -1 means unknown, where 0 would mean retired.
    EXPECT_EQ(static_cast<DeviceManager&>(*temporary).getHoldCount(a), -1);
    EXPECT_EQ(global.getHoldCount(a), 2);
    EXPECT_EQ(global.getHoldCount(b), 1);
    // The adopted device is the one the opened document is bound to; the older one is no longer found.
    EXPECT_EQ(global.findDevice(L"A"), a);
    // The older A is missing from the list although it still has a hold. It can be reached only
    // through the pointer its holder kept.
    EXPECT_EQ(global.getDevices(), (std::vector<Device*>{a, b}));
    EXPECT_EQ(global.getHoldCount(previous), 1);
    // Releasing by pointer must reach the older device and not the adopted one with the same
    // identifier. It had one hold, so it is deleted.
    global.releaseDevice(previous);
    EXPECT_EQ(deletions.load(), 2);

    temporary.reset();  // empty: deletes nothing
    EXPECT_EQ(deletions.load(), 2);
    global.adoptDevices(&global);  // refused, nothing changes
    EXPECT_EQ(global.getHoldCount(a), 2);
}

TEST(DeviceManager, DestroyingAManagerDeletesItsDevices) {
    hubTestType();
    deletions = 0;
    {
        std::unique_ptr<IDeviceManager> temporary(DeviceManager::getTemporaryInstance());  // a cancelled open
        temporary->createDevice(description(L"A"), true, L"");
        Device* b = temporary->createDevice(description(L"B"), true, L"");
        // B is retired but still owned, so the destructor has two devices to delete: A, which is
        // held, and B, which is not.
        temporary->releaseDevice(b);
    }
    EXPECT_EQ(deletions.load(), 2);
    LocalManager manager(false);
    manager.createDevice(description(L"A"), true, L"");
    // Deletes the held device at once, before the manager itself goes away, and leaves an empty
    // list behind.
    manager.shutdown();
    EXPECT_EQ(deletions.load(), 3);
    EXPECT_TRUE(manager.getDevices().empty());
}

TEST(DeviceManager, CreatesFromStoredDescriptionsThroughTheNamedType) {
    const auto& type = hubTestType();
    LocalManager manager(true);

    Device* plain = manager.createDevice(description(L"HubTest-1", L"x"), true, L"");
    ASSERT_NE(plain, nullptr);
    // Types are compared by address: the device must refer to the registered type object itself.
    EXPECT_EQ(&plain->getType(), &type);
    EXPECT_EQ(plain->getId(), L"x");
    ASSERT_NE(plain->getCommunicator(), nullptr);
    EXPECT_EQ(plain->getCommunicator()->getLocationDes(), L"10.0.0.5:3002");

    // The device element may sit inside another element.
    Device* nested = manager.createDevice(
        L"<Wrapper><Projector Width=\"1\" Height=\"2\"/>" + description(L"HubTest-2") + L"</Wrapper>", true, L"");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getUID(), L"HubTest-2");

    struct Case {
        const wchar_t* xml;
        const char* why;
    };
    // Descriptions that are well formed but lead to no device answer null. Those that cannot be
    // parsed, or whose contents the builder rejects, raise instead, as the two checks after the
    // loop show.
    const Case nothing[] = {
        {L"<device type=\"Unknown\" UID=\"u\"><id>1</id></device>", "type not registered"},
        {L"<device UID=\"u\"><id>1</id></device>", "no type attribute"},
        {L"<Projector Width=\"1\" Height=\"2\"/>", "no device element"},
        {L"<device type=\"HubTest\" UID=\"none\"><id>1</id></device>", "the builder makes none"},
    };
    for (const auto& c : nothing) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(manager.createDevice(c.xml, true, L""), nullptr);
    }
    EXPECT_THROW(manager.createDevice(L"<device type=\"HubTest\" UID=\"u\"/>", true, L""),
                 HalvaneParseException);  // builder's
    EXPECT_THROW(manager.createDevice(L"<device type=\"HubTest\"", true, L""), HalvaneParseException);
    // Only the plain and the nested device are held; none of the failed attempts left anything
    // behind.
    EXPECT_EQ(manager.getDevices().size(), 2u);
}

TEST(DeviceManager, ATagNamesTheTypeWhoseBuilderGetsTheWholeDescription) {
    const auto& offline = levelScanningType();
    // Registered as well, so that the element's own type attribute also has a match and the tag
    // has something to win against.
    hubTestType();
    LocalManager manager(true);
    const std::wstring wrapper =
        L"<Wrapper>" + description(L"OFP-00:11:22:33:44:55") + L"<Projector Width=\"1920\" Height=\"1200\"/></Wrapper>";
    auto* device =
        dynamic_cast<TestDevice*>(manager.createDevice(wrapper, true, DeviceTypeManager::phantomProjectorTypeName));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(&device->getType(), &offline);  // the tag decides, not the element's type attribute
    EXPECT_EQ(device->getUID(), L"OFP-00:11:22:33:44:55");
    // The Projector element lies beside the device element, not inside it, so these sizes can be
    // read only if the builder was given the whole wrapper.
    EXPECT_EQ(device->projectorWidth, 1920);
    EXPECT_EQ(device->projectorHeight, 1200);
    // An unknown tag answers null and does not fall back to the type attribute, which would have
    // matched.
    EXPECT_EQ(manager.createDevice(wrapper, true, L"NoSuchTag"), nullptr);
}

TEST(DeviceManager, RefusesDescriptionsWithDocumentTypesBeforeAnyBuilderRuns) {
    const auto& type = hubTestType();
    LocalManager manager(true);
    // Taken before the call, because the builder count belongs to the shared type and may already
    // be above zero from other tests.
    const int before = type.builds();
    EXPECT_THROW(
        manager.createDevice(L"<!DOCTYPE device [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>" + description(L"&x;"),
                             true, L""),
        HalvaneParseException);
    EXPECT_EQ(type.builds(), before);
    EXPECT_TRUE(manager.getDevices().empty());
}

TEST(DeviceManager, CreatesFoundDevicesFromTheirTemplates) {
    const auto& type = hubTestType();
    LocalManager manager(false);
    const DeviceTemplate found(type, CommunicatorTemplate(L"ETHERNET", L"10.0.0.9:3002", L""));
    Device* device = manager.createDevice(found, true);
    ASSERT_NE(device, nullptr);
    // The identifier is made of the type's name and the found location, so searching again and
    // finding the same address leads to the same device.
    EXPECT_EQ(device->getUID(), L"HubTest-10.0.0.9:3002");
    EXPECT_EQ(device->getCommunicator()->getLocationDes(), L"10.0.0.9:3002");
    EXPECT_EQ(manager.createDevice(found, true), device);  // same identifier: the held one
    // One hold from each of the two calls, on a single device.
    EXPECT_EQ(manager.getHoldCount(device), 2);
}

TEST(DeviceManager, TheProcessWideInstanceCanBeOverriddenForTests) {
    DeviceManager& processWide = DeviceManager::getInstance();
    EXPECT_EQ(&processWide, &DeviceManager::getInstance());
    EXPECT_FALSE(processWide.isTemporary());
    {
        // The inner scope matters: leaving it destroys the replacement, and the check after it
        // needs that to have happened.
        LocalManager replacement(true);
        EXPECT_EQ(DeviceManager::setInstanceOverride(&replacement), nullptr);
        EXPECT_EQ(&DeviceManager::getInstance(), &replacement);
    }  // a manager that goes away removes its override
    EXPECT_EQ(&DeviceManager::getInstance(), &processWide);
}
