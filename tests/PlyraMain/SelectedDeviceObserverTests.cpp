/*
 * Feeds PlyraSelectedDeviceObserver templates of fake devices and checks what reaches the
 * document, the device manager and the recorded messages. A test scripts the shared manager with a
 * fake device for an address, wraps the same address in a template and hands the templates over in
 * one call of devicesSelected. The manager's events then show which devices were let go, and the
 * recorded texts show which addresses were refused together. The second half asks filterDevice
 * about MAC addresses, at first on one thread and then from four threads while projectors are
 * still being added.
 */
#include "PlyraMain/shell/PlyraSelectedDeviceObserver.h"
#include "PlyraControl/document/PlyraManager.h"
#include "PlyraControl/projector/PlyraProjector.h"
#include "DeviceHub/DeviceTemplate.h"
#include "Testing/FakeDeviceType.h"
#include "ModelTestSupport.h"
#include "RecordingMessageHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Adding the projectors chosen in the search: which are added, which are refused with which
// message, what goes back to the device manager, and which found devices are offered disabled.

using namespace PlyraMainTest;
using PlatformTesting::FakeDevice;
using PlatformTesting::FakeInterface;

namespace {

// Serves both as the type of the templates and as the default type name of the fake devices, so
// the two agree unless a test asks for another type.
const std::wstring kFamily = L"PRDReach";

/// The observer with one location that no device answers from.
class GatedObserver : public PlyraSelectedDeviceObserver {
public:
    using PlyraSelectedDeviceObserver::PlyraSelectedDeviceObserver;

protected:
    // The null result stands for a device that cannot be reached. The other addresses go through
    // the base class, so their devices come from the scripted manager.
    Device* addDeviceToDeviceManager(DeviceTemplate* deviceTemplate) override {
        if (deviceTemplate->getLocationDes() == L"010.000.000.001")
            return nullptr;
        return PlyraSelectedDeviceObserver::addDeviceToDeviceManager(deviceTemplate);
    }
};

class SelectedDevices : public ModelWorld {
protected:
    /// A found device at `address`; the manager makes it from `config` when one is given.
    std::unique_ptr<DeviceTemplate> found(const std::wstring& address, const FakeDevice::Config* config = nullptr) {
        if (config)
            manager.scriptCreateFromTemplate(address, std::make_unique<FakeDevice>(*config));
        return std::make_unique<DeviceTemplate>(PlatformTesting::FakeDeviceType::named(kFamily),
                                                CommunicatorTemplate(L"Ethernet", address, L""));
    }
    // The uid is also used as name and MAC, so one string finds the device in the manager and its
    // projector in the document.
    FakeDevice::Config device(const std::wstring& uid, std::initializer_list<FakeInterface> interfaces,
                              const std::wstring& type = kFamily, const std::wstring& version = L"2.0.0") {
        FakeDevice::Config config;
        config.typeName = type;
        config.uid = uid;
        config.name = uid;
        config.mac = uid;
        config.version = version;
        config.log = log;
        config.with(interfaces);
        return config;
    }

    PlyraModel model;
    PlyraTest::RecordingMessageHook messages;
};

}  // namespace

// Four templates meet four outcomes: .001 gives no device, .002 is a V-Line with version 1.2.0,
// .003 is accepted and .004 lacks the Warp interface.
TEST_F(SelectedDevices, AddsWhatCanBeDrivenAndReportsTheRest) {
    const FakeDevice::Config oldFirmware =
        device(L"AA:00:00:00:00:02", {FakeInterface::Status, FakeInterface::Warp}, L"V-Line", L"1.2.0");
    const FakeDevice::Config good = device(L"AA:00:00:00:00:03", {FakeInterface::Status, FakeInterface::Warp});
    const FakeDevice::Config noWarp = device(L"AA:00:00:00:00:04", {FakeInterface::Status});
    std::vector<std::unique_ptr<DeviceTemplate>> templates;
    templates.push_back(found(L"010.000.000.001"));
    templates.push_back(found(L"010.000.000.002", &oldFirmware));
    templates.push_back(found(L"010.000.000.003", &good));
    templates.push_back(found(L"010.000.000.004", &noWarp));

    GatedObserver observer(&model);
    // Drops the events of the preparation, so those read below come from devicesSelected alone.
    manager.clearEvents();
    observer.devicesSelected(std::move(templates));

    // One accepted device is enough for true, although three others were refused in the same call.
    EXPECT_TRUE(observer.devicesWereAdded());
    ASSERT_EQ(model.document->getNumberOfProjectors(), 1);
    EXPECT_NE(model.document->getProjectorByMac(L"AA:00:00:00:00:03"), nullptr);
    // The refused devices went back to the manager; the added one is held by its projector.
    const std::vector<std::wstring> events = manager.eventTexts();
    const auto happened = [&](const std::wstring& event) {
        return std::find(events.begin(), events.end(), event) != events.end();
    };
    // The number after holds tells the cases apart. A refused device is released down to 0 and can
    // no longer be found, while the accepted one is released with 1 hold left and must not reach
    // 0.
    EXPECT_TRUE(happened(L"release AA:00:00:00:00:02 holds=0"));
    EXPECT_TRUE(happened(L"release AA:00:00:00:00:04 holds=0"));
    EXPECT_TRUE(happened(L"release AA:00:00:00:00:03 holds=1"));
    EXPECT_FALSE(happened(L"release AA:00:00:00:00:03 holds=0"));
    EXPECT_EQ(manager.findDevice(L"AA:00:00:00:00:02"), nullptr);
    EXPECT_EQ(manager.findDevice(L"AA:00:00:00:00:04"), nullptr);
    EXPECT_NE(manager.findDevice(L"AA:00:00:00:00:03"), nullptr);
    const auto texts = messages.texts();
    // The three refusals have different causes, so each gets its own message.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[0].contains("010.000.000.001<br>")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains("010.000.000.002<br>")) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].contains("010.000.000.004<br>")) << texts[2].toStdString();
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains("010.000.000.003"));
}

// Both devices have an old version and also lack Warp, yet a single message comes: a device is
// reported for one cause only.
TEST_F(SelectedDevices, OneMessageListsEveryRefusalOfItsKind) {
    const FakeDevice::Config first = device(L"BB:01", {FakeInterface::Status}, L"V-Line", L"1.4.9");
    const FakeDevice::Config second = device(L"BB:02", {FakeInterface::Status}, L"V-Line", L"1.0.0");
    std::vector<std::unique_ptr<DeviceTemplate>> templates;
    templates.push_back(found(L"010.000.000.011", &first));
    templates.push_back(found(L"010.000.000.012", &second));

    GatedObserver observer(&model);
    observer.devicesSelected(std::move(templates));

    EXPECT_FALSE(observer.devicesWereAdded());
    EXPECT_EQ(model.document->getNumberOfProjectors(), 0);
    const auto texts = messages.texts();
    ASSERT_EQ(texts.size(), 1u);
    // The addresses stand in the order of the templates, each followed by a line break.
    EXPECT_TRUE(texts[0].contains("010.000.000.011<br>010.000.000.012<br>")) << texts[0].toStdString();
    EXPECT_EQ(manager.findDevice(L"BB:01"), nullptr);
    EXPECT_EQ(manager.findDevice(L"BB:02"), nullptr);
}

// True from filterDevice means that the document already has a projector with this MAC. The third
// case differs from the stored address only in its last digit and must stay available.
TEST_F(SelectedDevices, DevicesOfTheDocumentAreFilteredWhateverTheLetterCase) {
    model.addProjector(makeProjector(L"AB:CD:EF:01:02:03", L"Left"));
    GatedObserver observer(&model);
    const DeviceTemplate any(PlatformTesting::FakeDeviceType::named(kFamily),
                             CommunicatorTemplate(L"Ethernet", L"010.000.000.020", L""));
    struct Case {
        const wchar_t* mac;
        bool filtered;
    };
    const Case cases[] = {{L"ab:cd:ef:01:02:03", true}, {L"AB:CD:EF:01:02:03", true}, {L"AB:CD:EF:01:02:04", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.mac)));
        // filterDevice takes a non-const pointer, hence the cast. One template serves all cases
        // because only the MAC in the details varies.
        EXPECT_EQ(observer.filterDevice(const_cast<DeviceTemplate*>(&any),
                                        DeviceTemplateDetails(c.mac, c.mac, L"m", L"", true)),
                  c.filtered);
    }
    // With no model there is no document to compare with, so even the MAC that was filtered above
    // passes.
    GatedObserver withoutModel(nullptr);
    EXPECT_FALSE(withoutModel.filterDevice(const_cast<DeviceTemplate*>(&any),
                                           DeviceTemplateDetails(L"AB:CD:EF:01:02:03", L"", L"m", L"", true)));
}

// The search's thread asks while the UI thread adds projectors and reads the addresses again.
TEST_F(SelectedDevices, FilteringFromTheSearchThreadWhileProjectorsAreAdded) {
    GatedObserver observer(&model);
    const DeviceTemplate any(PlatformTesting::FakeDeviceType::named(kFamily),
                             CommunicatorTemplate(L"Ethernet", L"010.000.000.030", L""));
    // The MAC of the last projector added below: the loop ends at i = 19, which gives CC:00:19.
    const DeviceTemplateDetails last(L"CC:00:19", L"CC:00:19", L"m", L"", true);
    std::atomic<bool> allAdded{false};
    std::atomic<int> searchersThatSawIt{0};
    std::vector<std::thread> searchers;
    // The threads use the observer, the flag and the counter by reference, so they must be joined
    // before these go. The loop has an upper bound so that a MAC that is never seen ends in a
    // failed count instead of a hang.
    for (int t = 0; t < 4; ++t)
        searchers.emplace_back([&] {
            // Until the last projector is in, it may or may not be seen; after that, it must be.
            for (long i = 0; i < 100000000L; ++i) {
                // Read before the question is asked, so a counted answer belongs to a call that
                // began after the last projector was in.
                const bool added = allAdded.load();
                if (observer.filterDevice(const_cast<DeviceTemplate*>(&any), last) && added) {
                    searchersThatSawIt.fetch_add(1);
                    return;
                }
            }
        });
    for (int i = 0; i < 20; ++i) {
        const std::wstring mac = L"CC:00:" + std::to_wstring(i);
        std::vector<std::unique_ptr<DeviceTemplate>> templates;
        const FakeDevice::Config config = device(mac, {FakeInterface::Status, FakeInterface::Warp});
        templates.push_back(found(L"010.000.001." + std::to_wstring(i), &config));
        observer.devicesSelected(std::move(templates));
    }
    // Set only after the last devicesSelected has returned, since from here on the searchers rely
    // on the address being known.
    allAdded = true;
    for (std::thread& searcher : searchers)
        searcher.join();
    EXPECT_EQ(searchersThatSawIt.load(), 4);
    EXPECT_EQ(model.document->getNumberOfProjectors(), 20);
}
