/*
 * Covers what a device does by itself: writing its XML element, owning interfaces and
 * communicators, reporting whether it is offline, the base class defaults and naming threads. The
 * fixtures below append a tag to a shared list when they are destroyed, so the order of deletion
 * can be compared as a whole. No manager is involved, except where a written element is turned
 * back into a device.
 */
#include "HubFixtures.h"

#include "DeviceHub/BaseInterface.h"
#include "Communicator/EthernetCommunicator.h"
#include "Communicator/OfflineCommunicator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace HubTest;

namespace {

// Shared by both fixture classes, so a test has to clear it before it makes any of them.
std::vector<std::wstring> destroyed;  // what the fixtures below saw destroyed, in order

// The type is what the device looks interfaces up by; the tag tells two interfaces of the same
// type apart in the list.
class NamedInterface : public BaseInterface {
public:
    NamedInterface(Device* device, std::wstring type, std::wstring tag)
        : BaseInterface(device), m_type(std::move(type)), m_tag(std::move(tag)) {}
    ~NamedInterface() override { destroyed.push_back(m_tag); }
    const std::wstring& getInterfaceType() const override { return m_type; }

private:
    std::wstring m_type;
    std::wstring m_tag;
};

// Takes null as the communicator to wrap, so it records only its own destruction.
class NamedCommunicator : public OfflineCommunicator {
public:
    explicit NamedCommunicator(std::wstring tag) : OfflineCommunicator(nullptr), m_tag(std::move(tag)) {}
    ~NamedCommunicator() override { destroyed.push_back(m_tag); }

private:
    std::wstring m_tag;
};

// A device that answers the base's identifier rule and can run a polling thread.
class MacDevice : public Device {
public:
    explicit MacDevice(std::wstring mac) : m_mac(std::move(mac)) {}
    const DeviceType& getType() const override { return hubTestType(); }
    // The base class builds the identifier from this value, since getUID is not overridden here.
    std::wstring getMac() const override { return m_mac; }
    // The thread holds a reference to `stop` and ends only when it becomes true. The caller has to
    // set it before stopPolling joins, and keep it alive until then.
    void startPollingUntil(std::atomic<bool>& stop) {
        m_pollingThread = std::thread([&stop] {
            while (!stop)
                std::this_thread::yield();
        });
    }
    bool polling() const { return m_pollingThread.joinable(); }

private:
    std::wstring m_mac;
};

}  // namespace

TEST(Device, WritesItsElementWithEscapedAttributesAndTheLink) {
    TestDevice device(hubTestType(), L"HubTest-00:11", new EthernetCommunicator(L"10.0.0.5", 3002));
    device.setName(L"A&B <1>");
    device.updateId(L"x<y&z");
    device.setVersion(L"2.1.0");
    device.updatePassword(L"secret");
    // Markup characters are escaped in attributes and in the id text alike. The password attribute
    // is written empty although a password was set.
    const std::wstring element =
        L"<device type=\"HubTest\" name=\"A&amp;B &lt;1&gt;\" UID=\"HubTest-00:11\" password=\"\" version=\"2.1.0\">\n"
        L"\t<id>x&lt;y&amp;z</id>\n"
        L"\t<connection type=\"ETHERNET\">\n"
        L"\t\t<address>10.0.0.5</address>\n"
        L"\t\t<port>3002</port>\n"
        L"\t</connection>\n"
        L"</device>\n";
    EXPECT_EQ(device.toXml(), element);
    std::wostringstream indented;
    device.toXml(indented, 1);
    // Indenting by 1 puts one more tab before each line. The first 9 characters are that tab and
    // "<device ", and the address moves from two tabs to three.
    EXPECT_EQ(indented.str().substr(0, 9), L"\t<device ");
    EXPECT_NE(indented.str().find(L"\t\t\t<address>10.0.0.5</address>\n"), std::wstring::npos);
    // The last 11 characters are a tab, the 9 of the closing tag and the line break.
    EXPECT_EQ(indented.str().substr(indented.str().size() - 11), L"\t</device>\n");
    EXPECT_EQ(device.getPassword(), L"secret");  // kept, but never written into a document

    // The written element rebuilds the device.
    LocalManager manager(true);
    Device* rebuilt = manager.createDevice(element, true, L"");
    ASSERT_NE(rebuilt, nullptr);
    // Comparing text with text covers each written part at once. It can match because the password
    // was left out of the first element too.
    EXPECT_EQ(rebuilt->toXml(), element);
}

TEST(Device, OwnsItsInterfacesAndDeletesThemBeforeItsCommunicators) {
    destroyed.clear();
    {
        TestDevice device(hubTestType(), L"u", new NamedCommunicator(L"first link"));
        device.addInterface(new NamedInterface(&device, L"WarpInterface", L"warp"));
        device.addInterface(new NamedInterface(&device, L"StatusInterface", L"status"));
        device.addInterface(new NamedInterface(&device, L"WarpInterface", L"warp 2"));  // replaces and deletes "warp"
        // Null is ignored; the list checked next shows that it replaced and deleted nothing.
        device.addInterface(nullptr);
        EXPECT_EQ(destroyed, std::vector<std::wstring>{L"warp"});
        // A replaced communicator is kept, unlike a replaced interface, and is deleted only
        // together with the device.
        device.setCommunicator(new NamedCommunicator(L"second link"));  // the first stays alive
        EXPECT_EQ(destroyed.size(), 1u);

        auto* warp = dynamic_cast<NamedInterface*>(device.getInterface(L"WarpInterface"));
        ASSERT_NE(warp, nullptr);
        EXPECT_EQ(warp->getDevice(), &device);
        EXPECT_TRUE(device.containsInterface(L"StatusInterface"));
        EXPECT_FALSE(device.containsInterface(L"BlendingInterface"));
        EXPECT_EQ(device.getInterface(L"BlendingInterface"), nullptr);
        EXPECT_EQ(device.getInternalInterface(L"StatusInterface"), device.getInterface(L"StatusInterface"));
    }
    // "warp 2" took over the place of "warp" and so goes before "status". The communicators follow
    // after the interfaces, newest first.
    EXPECT_EQ(destroyed, (std::vector<std::wstring>{L"warp", L"warp 2", L"status", L"second link", L"first link"}));
}

TEST(Device, IsOfflineWithoutALiveCommunicator) {
    struct Case {
        const char* name;
        Communicator* communicator;
        bool offline;
    };
    // Each row's communicator passes to the device built from it in the loop, so a row can be used
    // only once. The last row shows that an offline communicator counts as offline even when it
    // wraps an Ethernet one.
    const Case cases[] = {
        {"none", nullptr, true},
        {"ethernet", new EthernetCommunicator(L"10.0.0.5", 3002), false},
        {"offline", new OfflineCommunicator(new EthernetCommunicator(L"10.0.0.5", 3002)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDevice device(hubTestType(), L"u", c.communicator);
        EXPECT_EQ(device.isOffline(), c.offline);
        // A device without a communicator must answer false here and not fail.
        EXPECT_EQ(device.isAlive(1), !c.offline);
    }
}

TEST(Device, DefaultsOfTheBase) {
    MacDevice device(L"00:1A:2B");
    EXPECT_EQ(device.getUID(), L"HubTest-00:1A:2B");
    // The base identifier and the static helper have to agree, because both are used to recognise
    // the same device.
    EXPECT_EQ(device.getUID(), DeviceType::buildUID(device.getType(), device.getMac()));
    EXPECT_TRUE(device.isTrafficEnabled());
    EXPECT_TRUE(device.observing());
    // Observing and traffic are switched together: stopping one turns the other off.
    device.stopObserving();
    EXPECT_FALSE(device.isTrafficEnabled());
    device.startObserving();
    EXPECT_TRUE(device.observing());
    EXPECT_FALSE(device.isCommunicatable());
    device.setCommunicatable(true);
    EXPECT_TRUE(device.isCommunicatable());
    EXPECT_FALSE(device.canDeviceDoTiling());
    // The base has no thread to start, so it answers an empty one that nobody needs to join.
    EXPECT_FALSE(device.startThread().joinable());
    device.setModelId(58);
    EXPECT_EQ(device.getModelId(), 58);

    std::atomic<bool> stop{false};
    device.startPollingUntil(stop);
    // Set before stopPolling, which joins; the thread's loop looks at nothing else and would
    // otherwise keep it waiting.
    stop = true;
    device.stopPolling();
    EXPECT_FALSE(device.polling());
    device.stopPolling();  // nothing to join
}

// Linux allows 16 bytes for a thread name with its closing zero, so 15 remain. "Poll Device: "
// takes 13: "10" still fits, and so does one 2-byte character. After an "a" that character would
// need bytes 15 and 16, so it is dropped whole and 14 bytes are kept.
TEST(Device, ThreadNamesAreCutAtACharacterBoundary) {
    struct Case {
        std::string name;
        std::string kept;
    };
    const Case cases[] = {
        {"Poll", "Poll"},
        {"Poll Device: 10.0.0.5", "Poll Device: 10"},
        {"Poll Device: a\xc3\x9c", "Poll Device: a"},  // the 2-byte character would end at byte 16
        {"Poll Device: \xc3\x9c", "Poll Device: \xc3\x9c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen;
        // Runs in a thread of its own so that the test runner's thread keeps its name. The join
        // comes before `seen` is read.
        std::thread([&] {
            Device::SetThreadName(pthread_self(), c.name);
            char buffer[32] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            seen = buffer;
        }).join();
        EXPECT_EQ(seen, c.kept);
    }
}
