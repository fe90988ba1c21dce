/*
 * Exercises the text, XML and factory side of the communicators without needing a device at the
 * other end. Connection elements and templates go into ClientFactory, and the communicators that
 * come out are judged by their type, location text and XML. Refused input is expected to give a
 * null pointer instead of an exception, so the table tests use null as the marker for refusal. The
 * last test covers the exception types that device code throws and the warning text built from
 * projector names.
 */
#include "Communicator/ClientFactory.h"
#include "Communicator/CommunicatorTemplate.h"
#include "Communicator/DeviceException.h"
#include "Communicator/EthernetCommunicator.h"
#include "Communicator/OfflineCommunicator.h"
#include "Common/XmlParse.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// The factory hands back a raw pointer that the caller must delete. Wrapping it at once means that
// a failing ASSERT, which returns from the test early, still frees the object. A null result
// becomes an empty unique_ptr, so refusals can be compared with nullptr.
std::unique_ptr<Communicator> build(const std::string& xml) {
    auto document = Common::Xml::parseText(std::string_view(xml));
    return std::unique_ptr<Communicator>(ClientFactory::buildCommunicator(document->getDocumentElement()));
}

// The indent counts tabs in front of the outer element, and children get one more: indent 2 puts
// two tabs before the connection element and three before its address.
std::wstring xmlOf(const Communicator& communicator, int indent) {
    std::wostringstream out;
    communicator.toXml(out, indent);
    return out.str();
}

}  // namespace

TEST(CommunicatorXml, EthernetAndOfflineWriteTheirConnectionElements) {
    EthernetCommunicator ethernet(L"10.0.0.5", 3002);
    EXPECT_EQ(xmlOf(ethernet, 2),
              L"\t\t<connection type=\"ETHERNET\">\n"
              L"\t\t\t<address>10.0.0.5</address>\n"
              L"\t\t\t<port>3002</port>\n"
              L"\t\t</connection>\n");
    // Reserved characters in the address must become entities, otherwise the saved element could
    // not be parsed again. Building and writing such a communicator needs no reachable host, since
    // neither step connects.
    EXPECT_EQ(xmlOf(EthernetCommunicator(L"a&b<c", 1), 0),
              L"<connection type=\"ETHERNET\">\n\t<address>a&amp;b&lt;c</address>\n\t<port>1</port>\n</connection>\n");

    // With nothing wrapped there is no target to save, so the element closes itself and carries
    // the type alone.
    OfflineCommunicator bare(nullptr);
    EXPECT_EQ(xmlOf(bare, 1), L"\t<connection type=\"OFFLINE\"/>\n");
    OfflineCommunicator wrapping(new EthernetCommunicator(L"10.0.0.5", 3002));
    EXPECT_EQ(xmlOf(wrapping, 2), xmlOf(ethernet, 2));  // a saved offline device can come back live
}

// An offline communicator has to fail loudly on reads and writes, so that calling code cannot take
// it for a device that is merely silent, which would read as -1.
TEST(OfflineCommunicator, RefusesEveryExchangeAndShowsTheWrappedLocation) {
    OfflineCommunicator bare(nullptr);
    EXPECT_EQ(bare.getType(), L"OFFLINE");
    EXPECT_EQ(bare.getLocationDes(), L"Offline");
    char buffer[4];
    EXPECT_THROW(bare.readBytes(buffer, 4, 1, 10), DeviceNotConnectedException);
    EXPECT_THROW(bare.writeBytes("x", 1, true, 1), DeviceNotConnectedException);
    // Connecting does not throw, unlike an exchange, but it must not make the object look
    // connected either.
    bare.connect();
    EXPECT_FALSE(bare.isConnected());

    // The type comes from the wrapper and the location from the communicator inside, so a user
    // still sees which device is meant although the kind reads OFFLINE.
    OfflineCommunicator wrapping(new EthernetCommunicator(L"10.1.2.3", 3003));
    EXPECT_EQ(wrapping.getLocationDes(), L"10.1.2.3:3003");
    EXPECT_EQ(wrapping.getType(), OfflineCommunicator::typeName);
}

TEST(ClientFactory, BuildsCommunicatorsFromConnectionElements) {
    struct Case {
        const char* xml;
        const wchar_t* type;  // null: no communicator
        const wchar_t* location;
    };
    // Padding around element text is dropped: " host.local " with a port of "80" between line
    // breaks gives host.local:80. Ports 0 and 70000 fall outside the TCP range of 1 to 65535, and
    // 30x is refused as a whole instead of being read as 30. The type is matched with case, so
    // "ethernet" builds nothing, and neither does an element without a type.
    const Case cases[] = {
        {"<connection type=\"ETHERNET\"><address>10.0.0.5</address><port>3002</port></connection>", L"ETHERNET",
         L"10.0.0.5:3002"},
        {"<connection type=\"ETHERNET\">\n  <address> host.local </address>\n  <port>\n80\n</port>\n</connection>",
         L"ETHERNET", L"host.local:80"},
        {"<connection type=\"ETHERNET\"><address>10.0.0.5</address></connection>", nullptr, nullptr},
        {"<connection type=\"ETHERNET\"><port>3002</port></connection>", nullptr, nullptr},
        {"<connection type=\"ETHERNET\"><address/><port>3002</port></connection>", nullptr, nullptr},
        {"<connection type=\"ETHERNET\"><address>h</address><port>0</port></connection>", nullptr, nullptr},
        {"<connection type=\"ETHERNET\"><address>h</address><port>70000</port></connection>", nullptr, nullptr},
        {"<connection type=\"ETHERNET\"><address>h</address><port>30x</port></connection>", nullptr, nullptr},
        {"<connection type=\"OFFLINE\"/>", L"OFFLINE", L"Offline"},
        {"<connection type=\"QXRProjector\" hint=\"h\" uid=\"u\" url=\"x\"/>", nullptr, nullptr},
        {"<connection type=\"ethernet\"><address>h</address><port>1</port></connection>", nullptr, nullptr},
        {"<connection><address>h</address><port>1</port></connection>", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        auto communicator = build(c.xml);
        if (!c.type) {
            EXPECT_EQ(communicator, nullptr);
            continue;
        }
        // Must be an ASSERT because the pointer is dereferenced next; a failure here ends the test
        // and skips the remaining cases.
        ASSERT_NE(communicator, nullptr);
        EXPECT_EQ(communicator->getType(), c.type);
        EXPECT_EQ(communicator->getLocationDes(), c.location);
    }
    // A missing element is accepted as input and treated like an unusable one.
    EXPECT_EQ(ClientFactory::buildCommunicator(nullptr), nullptr);
}

// A copy must describe the same target while being a separate object, so that connecting or
// resetting one does not disturb the other.
TEST(ClientFactory, CopiesKeepKindAndTargetWithALinkOfTheirOwn) {
    EthernetCommunicator ethernet(L"10.0.0.5", 3002);
    std::unique_ptr<Communicator> copy(ClientFactory::copyCommunicator(&ethernet));
    ASSERT_NE(dynamic_cast<EthernetCommunicator*>(copy.get()), nullptr);
    EXPECT_NE(copy.get(), &ethernet);
    EXPECT_EQ(copy->toXmlText(), ethernet.toXmlText());

    OfflineCommunicator offline(new EthernetCommunicator(L"10.0.0.6", 3003));
    std::unique_ptr<Communicator> offlineCopy(ClientFactory::copyCommunicator(&offline));
    auto* asOffline = dynamic_cast<OfflineCommunicator*>(offlineCopy.get());
    ASSERT_NE(asOffline, nullptr);
    ASSERT_NE(asOffline->getWrapped(), nullptr);
    // The copy has to go one level down. If both wrappers held the same inner communicator, they
    // would share its connection and its lifetime.
    EXPECT_NE(asOffline->getWrapped(), offline.getWrapped());
    EXPECT_EQ(asOffline->getLocationDes(), L"10.0.0.6:3003");

    EXPECT_EQ(ClientFactory::copyCommunicator(nullptr), nullptr);
}

TEST(ClientFactory, CreatesFromTemplatesByXmlOrByLocation) {
    struct Case {
        CommunicatorTemplate source;
        const wchar_t* location;  // null: no communicator
    };
    EthernetCommunicator ethernet(L"10.0.0.5", 3002);
    // Without XML, the location text is split into host and port, so a missing port, an empty host
    // and 99999 each give null. The NAMEDPIPE row shows that a bare location is not enough for
    // that type. In the row with cut-off XML, the location h:1 would be usable, yet the result is
    // null: XML that is present decides, with no fallback to the location.
    const Case cases[] = {
        {CommunicatorTemplate(&ethernet), L"10.0.0.5:3002"},
        {CommunicatorTemplate(L"ETHERNET", L"192.168.1.20:5001", L""), L"192.168.1.20:5001"},
        {CommunicatorTemplate(L"ETHERNET", L"192.168.1.20", L""), nullptr},
        {CommunicatorTemplate(L"ETHERNET", L":5001", L""), nullptr},
        {CommunicatorTemplate(L"ETHERNET", L"h:99999", L""), nullptr},
        {CommunicatorTemplate(L"NAMEDPIPE", L"Prelumen", L""), nullptr},
        {CommunicatorTemplate(L"ETHERNET", L"h:1", L"<connection type=\"ETHERNET\"><address>"), nullptr},
        {CommunicatorTemplate(), nullptr},
    };
    for (const auto& c : cases) {
        // The index is the distance from the start of the array, which works because c is a
        // reference to the element; with a copy the subtraction would be meaningless.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        std::unique_ptr<Communicator> made(ClientFactory::createCommunicator(c.source));
        if (!c.location) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getLocationDes(), c.location);
    }
    const CommunicatorTemplate described(&ethernet);
    EXPECT_EQ(described.getType(), L"ETHERNET");
    EXPECT_EQ(described.getLocationDes(), L"10.0.0.5:3002");
}

TEST(DeviceException, BelongsToTheSystemFamilyAndBuildsTheLostConnectionWarning) {
    try {
        // The macro records where it was used, hence the positive line number below, whereas an
        // exception constructed directly reports -1.
        HALVANE_THROW(DeviceTimedOutException, L"no answer");
        FAIL() << "no exception";
    } catch (const HalvaneException& e) {
        EXPECT_NE(dynamic_cast<const DeviceException*>(&e), nullptr);
        EXPECT_EQ(e.getMessage(), L"no answer");
        EXPECT_GT(e.getLine(), 0);
    }
    EXPECT_EQ(NotImplementedException().getMessage(), L"Not implemented");
    EXPECT_EQ(DeviceException(L"x").getLine(), -1);
    // Each name gets a line of its own, and the last one ends with a line break too.
    EXPECT_EQ(DeviceException::DEVICE_LOST_CONNECTION_WARNING({L"Left", L"Right"}),
              L"The following projectors have lost their connection:\nLeft\nRight\n");
}
