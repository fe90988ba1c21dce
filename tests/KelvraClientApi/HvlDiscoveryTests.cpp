#include "DeviceManager/Kelvra/clientapi/HvlDscvrCtl.h"
#include "DeviceManager/Kelvra/clientapi/HvlDscvrDev.h"
#include "FakeDiscoveryPeer.h"
#include "KelvraTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

using LibKelvra::CHvlDscvrCtl;
using LibKelvra::CHvlDscvrDev;
using LibKelvra::SHvlDscvrNetwork;
using PlyraTest::FakeDiscoveryPeer;
using StringMap = QMap<QString, QString>;

namespace {

/// Discovery on 127.0.0.1 alone, its datagrams going to the given ports.
SHvlDscvrNetwork loopbackOnly(int requestPort, int answerPort, const QString& mac = QStringLiteral("m")) {
    SHvlDscvrNetwork network;
    network.addresses = [] { return QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)}; };
    network.interfaceAddresses = [mac] {
        return QVector<SHvlDscvrNetwork::SInterfaceAddress>{{QHostAddress(QHostAddress::LocalHost), mac}};
    };
    network.requestPort = static_cast<quint16>(requestPort);
    network.answerPort = static_cast<quint16>(answerPort);
    return network;
}

const char kRequest[] = "<?xml version=\"1.0\"?><hvlDiscoveryReq>J1|J2</hvlDiscoveryReq>";
const char kAnswer[] =
    "<?xml version=\"1.0\"?><hvlDiscoveryRsp type=\"J\"><k>v</k><mac>m</mac><versions>"
    "<version name=\"firmware\">1.2</version></versions></hvlDiscoveryRsp>";

bool waitForDatagrams(FakeDiscoveryPeer& peer, std::size_t count) {
    return KelvraTest::runUntil([&] { return peer.received().size() >= count; });
}

/// A device of type J with info {k: v}, firmware 1.2 and MAC m, bound on 127.0.0.1.
std::unique_ptr<CHvlDscvrDev> deviceOfTypeJ(int answerPort, const QString& type = QStringLiteral("J")) {
    return std::make_unique<CHvlDscvrDev>(type, StringMap{{QStringLiteral("k"), QStringLiteral("v")}},
                                          StringMap{{QStringLiteral("firmware"), QStringLiteral("1.2")}}, 0,
                                          loopbackOnly(0, answerPort));
}

}  // namespace

TEST(HvlDiscovery, TheControllerBindsEachAddressOnceAndSendsItsRequestThere) {
    struct Case {
        const char* types;
        std::string request;
    };
    const Case cases[] = {{"J1|J2", kRequest}, {"", "<?xml version=\"1.0\"?><hvlDiscoveryReq></hvlDiscoveryReq>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types);
        FakeDiscoveryPeer peer;
        CHvlDscvrCtl controller(QString::fromLatin1(c.types), 60000, 0, loopbackOnly(peer.port(), 0));
        controller.pollHvlDev();  // binds; the request goes out from the next cycle on
        ASSERT_EQ(controller.boundAddresses(), QStringList{QStringLiteral("127.0.0.1")});
        controller.pollHvlDev();
        controller.pollHvlDev();
        EXPECT_EQ(controller.boundAddresses(), QStringList{QStringLiteral("127.0.0.1")});
        ASSERT_TRUE(waitForDatagrams(peer, 2));
        for (const auto& datagram : peer.received()) {
            EXPECT_EQ(datagram.bytes, c.request);
            EXPECT_EQ(datagram.fromPort, controller.boundPorts().value(0));
        }
    }
}

TEST(HvlDiscovery, TheDeviceAnnouncesItselfAndAnswersRequestsForItsType) {
    FakeDiscoveryPeer peer;
    auto device = deviceOfTypeJ(peer.port(), QStringLiteral("Projector"));
    QList<QStringList> requests;
    QObject::connect(device.get(), &CHvlDscvrDev::hvlDscvrReqReceived,
                     [&](const QStringList& types) { requests.push_back(types); });
    device->start();
    ASSERT_TRUE(waitForDatagrams(peer, 1));  // the announcement on binding
    EXPECT_EQ(peer.received()[0].bytes,
              std::string(kAnswer).replace(std::string(kAnswer).find("\"J\""), 3, "\"Projector\""));
    const int devicePort = device->boundPorts().value(0);

    struct Case {
        const char* name;
        std::string datagram;
        bool answered;
        QStringList signalled;  // the requested types, when a signal comes
        bool signals;
    };
    const auto req = [](const std::string& body) {
        return "<?xml version=\"1.0\"?><hvlDiscoveryReq>" + body + "</hvlDiscoveryReq>";
    };
    const Case cases[] = {
        {"whole entry, case ignored", req("projector|other"), true, {"projector", "other"}, true},
        {"no substring match", req("projectors"), false, {"projectors"}, true},
        {"empty parts kept", req("a||b"), false, {"a", "", "b"}, true},
        {"empty request is invalid", req(""), false, {}, false},
        {"not well formed", "<hvlDiscoveryReq>Projector", false, {}, false},
        {"no request element", "<other>Projector</other>", false, {}, true},
        {"Latin-1 text", req("caf\xE9|projector"), true, {"café", "projector"}, true},
        {"a document type",
         "<!DOCTYPE r [<!ENTITY e \"Projector\">]><hvlDiscoveryReq>&e;</hvlDiscoveryReq>",
         false,
         {},
         false},
    };
    const std::string sentinel = req("PROJECTOR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.clear();
        const std::size_t before = peer.received().size();
        peer.sendTo(devicePort, c.datagram);
        // The device reads in order: once the sentinel's answer is in, the case was handled.
        peer.sendTo(devicePort, sentinel);
        ASSERT_TRUE(waitForDatagrams(peer, before + (c.answered ? 2 : 1)));
        EXPECT_EQ(peer.received().size(), before + (c.answered ? 2 : 1));
        QList<QStringList> expected;
        if (c.signals)
            expected.push_back(c.signalled);
        expected.push_back({QStringLiteral("PROJECTOR")});
        EXPECT_EQ(requests, expected);
    }
}

TEST(HvlDiscovery, TheControllerReportsAcceptedAnswers) {
    FakeDiscoveryPeer peer;
    CHvlDscvrCtl controller(QStringLiteral("J1|J2"), 60000, 0, loopbackOnly(peer.port(), 0));
    controller.pollHvlDev();
    const int port = controller.boundPorts().value(0);
    QList<StringMap> detected;
    QObject::connect(&controller, &CHvlDscvrCtl::hvlDevDetected, [&](const StringMap& d) { detected.push_back(d); });

    const auto rsp = [](const std::string& attributes, const std::string& body) {
        return "<?xml version=\"1.0\"?><hvlDiscoveryRsp" + attributes + ">" + body + "</hvlDiscoveryRsp>";
    };
    std::string nested;
    while (nested.size() + 3 <= 65507)
        nested += "<a>";
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"" + std::string(1000, 'x') + "\">";
    for (int level = 0; level < 4; ++level)
        bomb += "<!ENTITY " + std::string(1, char('b' + level)) + " \"" + [&] {
            std::string refs;
            for (int i = 0; i < 10; ++i)
                refs += "&" + std::string(1, char('a' + level)) + ";";
            return refs;
        }() + "\">";
    bomb += "]><hvlDiscoveryRsp type=\"J\"><k>&e;</k></hvlDiscoveryRsp>";
    ASSERT_EQ(nested.size(), 65505u);

    struct Case {
        const char* name;
        std::string datagram;
        bool accepted;
        StringMap expected;  // without ipAddress, which is always 127.0.0.1
    };
    const Case cases[] = {
        {"the issue's answer",
         kAnswer,
         true,
         {{"k", "v"}, {"mac", "m"}, {"firmwareVersion", "1.2"}, {"hvlDevType", "J"}}},
        {"requested type", rsp(" type=\"J1\"", ""), true, {{"hvlDevType", "J1"}}},
        {"type outside the request", rsp(" type=\"K\"", "<k>v</k>"), false, {}},
        {"empty type", rsp(" type=\"\"", ""), true, {{"hvlDevType", ""}}},
        {"no type attribute", rsp("", "<k>v</k>"), true, {{"k", "v"}, {"hvlDevType", ""}}},
        {"empty element, ipAddress replaced",
         rsp(" type=\"J\"", "<mac></mac><ipAddress>10.0.0.9</ipAddress>"),
         true,
         {{"hvlDevType", "J"}}},
        {"later element replaces earlier",
         rsp(" type=\"J\"", "<k>1</k><k>2</k>"),
         true,
         {{"k", "2"}, {"hvlDevType", "J"}}},
        {"version without name",
         rsp(" type=\"J\"", "<versions><version>3</version></versions>"),
         true,
         {{"hvlDevType", "J"}}},
        {"no answer element", "<x>w<y>z</y></x>", true, {{"x", "w"}, {"y", "z"}, {"hvlDevType", ""}}},
        {"not well formed", rsp(" type=\"J\"", "<k>v"), false, {}},
        {"65507 bytes of nested elements", nested + "xx", false, {}},
        {"entities expanding to megabytes", bomb, false, {}},
        {"Latin-1 text, as devices send it",
         rsp(" type=\"J\"", "<k>caf\xE9</k>"),
         true,
         {{"k", "café"}, {"hvlDevType", "J"}}},
        {"a document type declaring no entity",
         "<!DOCTYPE hvlDiscoveryRsp><hvlDiscoveryRsp type=\"J\"><k>v</k></hvlDiscoveryRsp>",
         true,
         {{"k", "v"}, {"hvlDevType", "J"}}},
    };
    const std::string sentinel = rsp(" type=\"J2\"", "<sentinel>1</sentinel>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detected.clear();
        peer.sendTo(port, c.datagram);
        peer.sendTo(port, sentinel);
        ASSERT_TRUE(KelvraTest::runUntil([&] {
            return !detected.isEmpty() && detected.back().value(QStringLiteral("sentinel")) == QLatin1String("1");
        }));
        ASSERT_EQ(detected.size(), c.accepted ? 2 : 1);
        if (c.accepted) {
            StringMap expected = c.expected;
            expected[QStringLiteral("ipAddress")] = QStringLiteral("127.0.0.1");
            EXPECT_EQ(detected[0], expected);
        }
    }
}

TEST(HvlDiscovery, AnswersEscapeValuesAndLeaveOutKeysThatAreNoXmlNames) {
    CHvlDscvrDev device(
        QStringLiteral("J\"<"),
        StringMap{{QStringLiteral("bad key"), QStringLiteral("x")}, {QStringLiteral("k"), QStringLiteral("<a&b>\"")}},
        StringMap{{QStringLiteral("fw\""), QStringLiteral("1&2")}}, 0, loopbackOnly(0, 0));
    QStringList errors;
    QObject::connect(&device, &CHvlDscvrDev::hvlDscvrErr, [&](const QString& e) { errors.push_back(e); });
    const QByteArray answer = device.answer(QStringLiteral("m<"));
    EXPECT_EQ(answer.toStdString(),
              "<?xml version=\"1.0\"?><hvlDiscoveryRsp type=\"J&quot;&lt;\"><k>&lt;a&amp;b&gt;&quot;</k>"
              "<mac>m&lt;</mac><versions><version name=\"fw&quot;\">1&amp;2</version></versions></hvlDiscoveryRsp>");
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("Device info key \"bad key\" is no XML name; left out of the answer.")});
    QString type;
    StringMap info;
    ASSERT_TRUE(LibKelvra::parseDiscoveryResponse(answer, QString(), type, info));
    EXPECT_EQ(type, QStringLiteral("J\"<"));
    EXPECT_EQ(info, (StringMap{{"k", "<a&b>\""}, {"mac", "m<"}, {"fw\"Version", "1&2"}}));
}

TEST(HvlDiscovery, ABindThatFailsIsReportedAndTriedAgain) {
    CHvlDscvrCtl first(QString(), 60000, 0, loopbackOnly(0, 0));
    first.pollHvlDev();
    const quint16 taken = first.boundPorts().value(0);
    ASSERT_NE(taken, 0);
    CHvlDscvrCtl second(QString(), 60000, taken, loopbackOnly(0, 0));
    CHvlDscvrDev device(QStringLiteral("J"), {}, {}, taken, loopbackOnly(0, 0));
    QStringList errors;
    const auto record = [&](const QString& e) { errors.push_back(e); };
    QObject::connect(&second, &CHvlDscvrCtl::hvlDscvrErr, record);
    QObject::connect(&device, &CHvlDscvrDev::hvlDscvrErr, record);
    second.pollHvlDev();
    second.pollHvlDev();
    device.start();
    const QString error = QStringLiteral("Bind to 127.0.0.1:%1 fail.").arg(taken);
    EXPECT_EQ(errors, (QStringList{error, error, error}));
    EXPECT_TRUE(second.boundAddresses().isEmpty());
    EXPECT_TRUE(device.boundPorts().isEmpty());
}

// At the real ports 17023 and 17024, on 127.0.0.1 only; ctest runs it alone (a resource lock).
TEST(HvlDiscoveryRealPorts, ADeviceAnnouncingItselfIsDetected) {
    CHvlDscvrCtl controller(QStringLiteral("J1|J2"), 60000, 17024, loopbackOnly(17023, 17024));
    QList<StringMap> detected;
    QObject::connect(&controller, &CHvlDscvrCtl::hvlDevDetected, [&](const StringMap& d) { detected.push_back(d); });
    controller.pollHvlDev();
    ASSERT_EQ(controller.boundPorts(), QList<quint16>{17024});
    CHvlDscvrDev device(QStringLiteral("J"), StringMap{{QStringLiteral("k"), QStringLiteral("v")}},
                        StringMap{{QStringLiteral("firmware"), QStringLiteral("1.2")}}, 17023,
                        loopbackOnly(17023, 17024));
    QList<QStringList> requests;
    QObject::connect(&device, &CHvlDscvrDev::hvlDscvrReqReceived, [&](const QStringList& t) { requests.push_back(t); });
    device.start();
    ASSERT_TRUE(KelvraTest::runUntil([&] { return !detected.isEmpty(); }));
    EXPECT_EQ(
        detected[0],
        (StringMap{
            {"k", "v"}, {"mac", "m"}, {"firmwareVersion", "1.2"}, {"hvlDevType", "J"}, {"ipAddress", "127.0.0.1"}}));
    // A request for J1|J2 reaches the device, which is of neither type and does not answer.
    controller.pollHvlDev();
    ASSERT_TRUE(KelvraTest::runUntil([&] { return !requests.isEmpty(); }));
    EXPECT_EQ(requests[0], (QStringList{QStringLiteral("J1"), QStringLiteral("J2")}));
    EXPECT_EQ(detected.size(), 1);
}
