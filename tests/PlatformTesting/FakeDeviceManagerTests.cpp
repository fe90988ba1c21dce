/*
 * Tests a device manager double that creates devices, counts the holds on them and logs each
 * operation. A creation is answered by a script for that description or address if there is one,
 * and otherwise by the builder of the named device type. Creating and getting add a hold, finding
 * does not, and releasing takes one away; a device whose last hold is gone is retired but stays
 * alive. While installed, the double also answers for the process-wide manager, which the last
 * test uses to play through the life of a stored projector.
 */
#include "Testing/FakeDeviceManager.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceType.h"
#include "Devices/GeometryInterfaces.h"
#include "DeviceHub/DeviceTemplate.h"
#include "Communicator/CommunicatorTemplate.h"
#include "Common/HalvaneException.h"

#include <gtest/gtest.h>

using namespace PlatformTesting;

namespace {

// A stored device element as a document keeps it.
std::wstring snippet(const std::wstring& type, const std::wstring& uid) {
    // The type selects the builder, and the UID and the version 1.5.0 are read back by the tests;
    // the other values are fixed filler.
    return L"<device type=\"" + type + L"\" name=\"Left\" UID=\"" + uid +
           L"\" password=\"\" version=\"1.5.0\">\n\t<id>7</id>\n"
           L"\t<connection "
           L"type=\"ETHERNET\">\n\t\t<address>10.0.0.5</address>\n\t\t<port>3002</port>\n\t</connection>\n</device>\n";
}

WarpInterface& warpOf(Device& device) {
    // The device must offer the warp interface, because the pointer is dereferenced before the
    // cast. An object of another type makes the reference cast throw std::bad_cast.
    return dynamic_cast<WarpInterface&>(*device.getInterface(WarpInterface::interfaceTypeName));
}

FakeDeviceType& projectorType() {
    // The type is looked up by name and held by reference, so the defaults set here apply to the
    // devices it builds afterwards, not just to this variable.
    FakeDeviceType& type = FakeDeviceType::named(L"FakeQ6M");
    FakeDevice::Config defaults;
    defaults.with({FakeInterface::Warp, FakeInterface::Status});
    defaults.nativeResolution = {1920, 1200};
    type.setDeviceDefaults(defaults);
    return type;
}

}  // namespace

TEST(FakeDeviceManager, LogsEveryOperationWithTheHoldsThatFollow) {
    FakeDeviceManager manager;
    const FakeDeviceType& type = projectorType();
    // Other tests use the same named type, so the builds are compared with a count taken first
    // instead of a fixed number.
    const int builds = type.builds();
    Device* device = manager.createDevice(snippet(L"FakeQ6M", L"FakeQ6M-A"), true, L"");  // through the type's builder
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(type.builds(), builds + 1);
    EXPECT_EQ(device->getVersion(), L"1.5.0");
    EXPECT_TRUE(device->containsInterface(WarpInterface::interfaceTypeName));
    EXPECT_EQ(manager.getDevice(L"FakeQ6M-A"), device);
    EXPECT_EQ(manager.findDevice(L"FakeQ6M-A"), device);
    EXPECT_EQ(manager.findDevice(L"FakeQ6M-B"), nullptr);
    // The creation and the get left two holds, the find none. These two releases bring the count
    // to 1 and then 0; the third finds nothing to release and is logged with -1, like the find
    // that missed.
    manager.releaseDevice(device);
    manager.releaseDevice(device);
    manager.releaseDevice(device);  // not held any more
    EXPECT_EQ(manager.eventTexts(),
              (std::vector<std::wstring>{L"create FakeQ6M-A holds=1", L"get FakeQ6M-A holds=2",
                                         L"find FakeQ6M-A holds=2", L"find - holds=-1", L"release FakeQ6M-A holds=1",
                                         L"release FakeQ6M-A holds=0", L"release - holds=-1"}));
    EXPECT_EQ(manager.getHoldCount(device), 0);  // retired, still alive
    EXPECT_EQ(device->getUID(), L"FakeQ6M-A");
}

TEST(FakeDeviceManager, AnswersScriptedCreations) {
    FakeDeviceManager manager;
    FakeDevice::Config config;
    config.uid = L"V-Line-1";
    auto scripted = std::make_unique<FakeDevice>(config);
    // The raw pointer is taken before the move, which leaves the unique_ptr empty.
    Device* expected = scripted.get();
    manager.scriptCreate(L"<device UID=\"V-Line-1\"/>", std::move(scripted));
    manager.scriptCreateFailure(L"<broken/>", HalvaneParseException(L"Device id incorrect"));

    EXPECT_EQ(manager.createDevice(L"<device UID=\"V-Line-1\"/>", true, L""), expected);
    // The script is not used up by the first creation: the same device comes back, now with a
    // second hold.
    EXPECT_EQ(manager.createDevice(L"<device UID=\"V-Line-1\"/>", true, L""), expected);
    EXPECT_EQ(manager.getHoldCount(expected), 2);
    try {
        manager.createDevice(L"<broken/>", true, L"");
        FAIL() << "no exception";
    } catch (const HalvaneParseException& e) {
        EXPECT_EQ(e.getMessage(), L"Device id incorrect");
    }
    // Neither a script nor a registered type matches, so the answer is null and not an exception.
    EXPECT_EQ(manager.createDevice(L"<device type=\"NotRegistered\" UID=\"x\"/>", true, L""), nullptr);

    FakeDevice::Config found;
    found.uid = L"Found-1";
    auto foundDevice = std::make_unique<FakeDevice>(found);
    Device* foundPointer = foundDevice.get();
    manager.scriptCreateFromTemplate(L"10.0.0.8:3002", std::move(foundDevice));
    // The address of the communicator has to equal the scripted text for the script to answer.
    const DeviceTemplate located(projectorType(), CommunicatorTemplate(L"ETHERNET", L"10.0.0.8:3002", L""));
    EXPECT_EQ(manager.createDevice(located, true), foundPointer);
    const DeviceTemplate other(projectorType(), CommunicatorTemplate(L"ETHERNET", L"10.0.0.9:3002", L""));
    Device* built = manager.createDevice(other, true);  // unscripted: the type's builder
    ASSERT_NE(built, nullptr);
    // A device built from a template has no stored UID; it gets one made of the type name and the
    // address.
    EXPECT_EQ(built->getUID(), L"FakeQ6M-10.0.0.9:3002");
}

TEST(FakeDeviceManager, StandsInForTheProcessWideManagerWhileInstalled) {
    // Taken before the install, as getInstance answers with the double afterwards.
    DeviceManager& processWide = DeviceManager::getInstance();
    {
        FakeDeviceManager manager;
        manager.install();
        EXPECT_EQ(&DeviceManager::getInstance(), &manager);
        manager.uninstall();
        EXPECT_EQ(&DeviceManager::getInstance(), &processWide);
        // Left installed on purpose: the end of the scope must put the process-wide manager back
        // without a call to uninstall.
        manager.install();
    }
    EXPECT_EQ(&DeviceManager::getInstance(), &processWide);
}

// What a document does with a stored projector, written with the doubles alone: the device
// is rebuilt from its description, bound with a hold of its own, used, and released when the
// projector goes. A use after the last release is reported.
TEST(FakeDeviceManager, CarriesADocumentStyleTest) {
    FakeDeviceManager manager;
    manager.install();
    // Called for its effect, the returned type is not needed: the description below names this
    // type, and an unknown type would give a null device.
    projectorType();
    Device* created = DeviceManager::getInstance().createDevice(snippet(L"FakeQ6M", L"FakeQ6M-B"), true, L"");
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(created->isAlive(1));
    Device* bound = DeviceManager::getInstance().getDevice(created->getUID());  // the projector's own hold
    EXPECT_EQ(warpOf(*bound).saveWarp(2, nullptr, false), 0);
    DeviceManager::getInstance().releaseDevice(bound);  // the projector goes

    // The cast reaches the call log of the double, which the Device interface does not show.
    auto& fake = dynamic_cast<FakeDevice&>(*bound);
    EXPECT_TRUE(fake.log().violations().empty());
    EXPECT_EQ(fake.log().texts(),
              (std::vector<std::wstring>{L"Device::isAlive(1)", L"WarpInterface::saveWarp(2, null, false)"}));
    EXPECT_EQ(manager.eventTexts(), (std::vector<std::wstring>{L"create FakeQ6M-B holds=1", L"get FakeQ6M-B holds=2",
                                                               L"release FakeQ6M-B holds=1"}));

    DeviceManager::getInstance().releaseDevice(created);  // the creation hold, the last one
    EXPECT_TRUE(fake.isReleased());
    // The retired device still exists, so the late call is recorded as a violation and can be
    // checked below.
    warpOf(*bound).showWarp();  // a caller that kept the pointer
    ASSERT_EQ(fake.log().violations().size(), 1u);
    EXPECT_EQ(fake.log().violations()[0].text(), L"WarpInterface::showWarp()");
}
