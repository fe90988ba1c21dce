/*
 * Checks how QXR projectors are found and built: a service link answers projector:discover, each
 * record becomes a device template, the locator reports templates to an observer, and the builder
 * turns a template or stored XML into a device whose messages are routed through a service client.
 * Discovery tests replace the service with a callable that notes its calls; build tests use a fake
 * service client, which two of them connect to a test projector. The service client is
 * process-wide state, so the tests that set it clear it again before the objects behind it go.
 */
#include "DaventaFixtures.h"

#include "DeviceManager/Ombrin/device/QXRProjector.h"
#include "DeviceManager/Ombrin/device/QXRProjectorBuilder.h"
#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "DeviceManager/Ombrin/device/QXRProjectorType.h"
#include "DeviceManager/Ombrin/locator/QXRProjectorLocator.h"
#include "DeviceManager/Ombrin/locator/QXRProjectorTemplate.h"
#include "Common/HalvaneException.h"
#include "Common/XmlParse.h"
#include "Communicator/CommunicatorTemplate.h"
#include "Communicator/RoutedAsyncServiceClientCommunicator.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/Locator.h"
#include "Device/Commands/DeviceCommands.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "Devices/GeometryInterfaces.h"
#include "TestCertificates.h"
#include "Testing/FakeHttpUploadServer.h"
#include "Testing/FakeServiceClient.h"
#include "geometry/GeometryTestSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <json/json.h>
#include <atomic>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace OmbrinTest;
using PlatformTesting::FakeServiceClient;
namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

// Three path segments after the host, of which the last is the scene; projector URLs can be made
// only from this shape.
constexpr char kServiceUrl[] = "wss://svc.local/a/b/scene1";

// A service that answers "projector:discover" with `reply` and notes each call.
struct FakeDiscovery {
    // Read at the time of each call, so a test may change it after the link was handed out.
    Json::Value reply;
    struct Call {
        std::string method;
        Json::Value params;
        int timeoutSeconds;
    };
    std::vector<Call> calls;

    // The callable keeps a pointer to this object, so the object must outlive whatever holds the
    // link.
    QXRServiceLink link(const std::string& url = kServiceUrl) {
        QXRServiceLink made;
        made.url = url;
        made.call = [this](const std::string& method, const Json::Value& params, int timeoutSeconds) {
            calls.push_back({method, params, timeoutSeconds});
            return reply;
        };
        return made;
    }
};

struct Found {
    std::wstring id, mac, model, description, location;
};

// Runs one discovery and flattens the templates into plain strings. The details are asked for
// without a communicator, so they have to come from the discovered record alone.
std::vector<Found> discover(FakeDiscovery& service) {
    std::vector<std::unique_ptr<DeviceTemplate>> templates;
    getQXRProjectors(templates, service.link());
    std::vector<Found> found;
    for (const auto& each : templates) {
        const DeviceTemplateDetails details = each->getDetails(nullptr);
        found.push_back(
            {details.getId(), details.getMac(), details.getModel(), details.getDescription(), each->getLocationDes()});
        EXPECT_TRUE(details.isValid());
        // Compares addresses: templates refer to the one shared type object, not to an equal copy.
        EXPECT_EQ(&each->getType(), &getQXRProjectorType());
    }
    return found;
}

// Keeps what a search reports; may stop the search at its first report.
class ReportKeeper : public BroadcastWorkerObserver {
public:
    // Without a locator the keeper lets the search run to its end.
    explicit ReportKeeper(DeviceFramework1Locator* stopAtFirst = nullptr) : m_stopAtFirst(stopAtFirst) {}
    void deviceFound(DeviceTemplate* deviceTemplate, Communicator* communicator) override {
        // The keeper takes ownership of each reported template and deletes it when the vector
        // goes.
        found.emplace_back(deviceTemplate);
        EXPECT_EQ(communicator, nullptr);
        if (m_stopAtFirst)
            m_stopAtFirst->stopBroadcastObserverSearch();
    }
    std::vector<std::unique_ptr<DeviceTemplate>> found;

private:
    DeviceFramework1Locator* m_stopAtFirst;
};

Json::Value parsed(const std::string& text) {
    return json(text);
}

// A service client that relays routed messages to an OEM projector on its own loopback host,
// as the scene service relays them, and answers the other requests from `others`.
struct RelayingService {
    // The handler keeps a pointer to this object, and the client can be shared with the global
    // setting. That setting has to be cleared before this object is destroyed.
    explicit RelayingService(VelkorProjector& projector)
        : link(projector.projector.communicator()),
          client(std::make_shared<FakeServiceClient>([this](const Json::Value& message) { relay(message); })) {}
    // The communicator taken from the projector is owned here.
    ~RelayingService() { delete link; }

    // Unwraps the projector's request from the routed message, sends it over the link, waits for
    // the whole answer and wraps that in a reply. It runs inside the client's send, so the reply
    // is handed over before the send returns.
    void relay(const Json::Value& message) {
        if (message["method"].asString() != "route:message" || !message.isMember("id"))
            return;
        // The projector reads up to a NUL, which the routed message leaves out.
        const std::string text = message["params"]["message"].asString() + '\0';
        // Sent with its closing NUL, which std::string counts in its size here because it was
        // appended as a character.
        link->writeBytes(text.data(), int(text.size()), true, 1);
        std::string answer;
        char buffer[4096];
        // An answer may arrive in several pieces, and the NUL at its end shows that it is
        // complete. The test for empty comes first because back() needs a character.
        while (answer.empty() || answer.back() != '\0') {
            // A read that fails or brings nothing ends the relay without a reply, so the request
            // stays unanswered.
            const int count = link->readBytes(buffer, sizeof buffer, 1, 5000);
            if (count <= 0)
                return;
            answer.append(buffer, std::size_t(count));
        }
        // The routed form carries the text without the NUL.
        answer.pop_back();
        Json::Value reply(Json::objectValue);
        reply["jsonrpc"] = "2.0";
        // The outer id is that of the routed message, by which the client matches the reply. The
        // projector's own id stays inside the answer text.
        reply["id"] = message["id"];
        reply["result"]["message"] = answer;
        client->reply(Json::FastWriter().write(reply));
    }

    Communicator* link;
    std::shared_ptr<FakeServiceClient> client;
};

// The element belongs to the document, so the document must be kept alive while the element is
// used.
xercesc::DOMElement* rootOf(const Common::Xml::DocumentPtr& document) {
    return document->getDocumentElement();
}

}  // namespace

// ---- projector URLs ---------------------------------------------------------------------------

TEST(QXRProjectorUrl, IsTheServicesHostSceneAndTheEncodedId) {
    struct Case {
        const char* url;
        const wchar_t* id;
        const wchar_t* expected;  // null: malformed
    };
    // The path must have exactly three segments once empty ones are dropped, so doubled or
    // trailing slashes do no harm, while two or four segments are malformed. The id is
    // percent-encoded as UTF-8: letters, digits, underscore and hyphen stay, and even dots are
    // encoded, so "../x" becomes %2E%2E%2Fx and remains one segment. The result has no scheme.
    for (const Case& c : {
             Case{"wss://svc.local/a/b/scene1", L"P7", L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/P7"},
             Case{"wss://svc.local//a///b/scene1/", L"P7",
                  L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/P7"},
             Case{"wss://svc.local/a/b/scene1", L"a/b",
                  L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/a%2Fb"},
             Case{"wss://svc.local/a/b/scene1", L"../x",
                  L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/%2E%2E%2Fx"},
             Case{"wss://svc.local/a/b/scene1", L"a?b_c-D9",
                  L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/a%3Fb_c-D9"},
             Case{"wss://svc.local/a/b/scene1", L"\u00e9",
                  L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/%C3%A9"},
             Case{"wss://svc.local/a/scene1", L"P7", nullptr},
             Case{"wss://svc.local/a/b/c/scene1", L"P7", nullptr},
             Case{"", L"P7", nullptr},
         }) {
        SCOPED_TRACE(c.url);
        try {
            const std::wstring url = makeQXRProjectorUrl(c.url, c.id);
            // A URL that was expected to be refused stops here; the catch block fails for one that
            // was expected to work.
            ASSERT_NE(c.expected, nullptr) << "answered";
            EXPECT_EQ(url, c.expected);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(c.expected, nullptr);
            // The message repeats the service's URL as it was given, not the projector's id.
            EXPECT_EQ(std::string(e.what()), std::string("Malformed QXR Url: ") + c.url);
        }
    }
}

// ---- discovery ----------------------------------------------------------------------------------

TEST(QXRDiscovery, AsksTheServiceOnceAndMakesATemplateOfEachRecord) {
    FakeDiscovery service;
    // The records show which keys are read: the first has them all and one unknown key, the second
    // has only a name.
    service.reply = parsed(R"({"id":1,"result":[
        {"_id":"P7","name":"Left","macAddress":"00:1A","Model":"QX-1","extra":3},
        {"name":"Bare"}]})");
    const std::vector<Found> found = discover(service);
    // One request serves all records, with null parameters and a limit of 30 seconds.
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].method, "projector:discover");
    EXPECT_TRUE(service.calls[0].params.isNull());
    EXPECT_EQ(service.calls[0].timeoutSeconds, 30);
    ASSERT_EQ(found.size(), 2u);
    // The id in the details is the record's name. The record's _id is the location instead, and it
    // also ends the URL kept as the description.
    EXPECT_EQ(found[0].id, L"Left");
    EXPECT_EQ(found[0].mac, L"00:1A");
    EXPECT_EQ(found[0].model, L"QX-1");
    EXPECT_EQ(found[0].description, L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/P7");
    EXPECT_EQ(found[0].location, L"P7");
    EXPECT_EQ(found[1].id, L"Bare");
    EXPECT_EQ(found[1].mac, L"");
    EXPECT_EQ(found[1].model, L"");
    // A record without _id is still made into a template, with an empty location and a URL that
    // ends at the last slash.
    EXPECT_EQ(found[1].location, L"");
    EXPECT_EQ(found[1].description, L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/");
}

TEST(QXRDiscovery, RepliesWithoutRecordsGiveNoneAndANullReplyFails) {
    struct Case {
        const char* reply;
        std::size_t count;
    };
    // A result that is absent, null or not an array counts as no projectors, and so does an error
    // reply. Within an array the elements that are not objects are skipped: of 1, an object, "x"
    // and null, one template remains.
    for (const Case& c :
         {Case{R"({"id":1})", 0}, Case{R"({"id":1,"result":null})", 0}, Case{R"({"id":1,"result":[]})", 0},
          Case{R"({"id":1,"result":{"_id":"P"}})", 0}, Case{R"({"id":1,"result":"P"})", 0},
          Case{R"({"id":1,"error":{"code":1}})", 0}, Case{R"({"id":1,"result":[1,{"_id":"P"},"x",null]})", 1}}) {
        SCOPED_TRACE(c.reply);
        FakeDiscovery service;
        service.reply = parsed(c.reply);
        EXPECT_EQ(discover(service).size(), c.count);
    }
    // Unlike a reply without records, a null reply is an error, so a service that did not answer
    // is not mistaken for one without projectors.
    FakeDiscovery silent;  // a null reply
    try {
        discover(silent);
        ADD_FAILURE() << "discovered";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error during discovery of QXR projectors; null response from projector:discover");
    }
    std::vector<std::unique_ptr<DeviceTemplate>> none;
    // A default link has nothing to call, which gives no templates and no exception.
    getQXRProjectors(none, QXRServiceLink());
    EXPECT_TRUE(none.empty());
}

// ---- the locator --------------------------------------------------------------------------------

TEST(QXRProjectorLocator, ReportsEachProjectorUntilStopped) {
    FakeDiscovery service;
    service.reply = parsed(R"({"result":[{"_id":"A","name":"a"},{"_id":"B","name":"b"},{"_id":"C","name":"c"}]})");
    QXRProjectorLocator locator;
    ReportKeeper nobody;
    locator.broadcastObserverSearch(&nobody, 0);  // no client: nothing asked, nothing reported
    EXPECT_TRUE(nobody.found.empty());

    // The locator keeps the link for later searches; the two searches below both use it.
    locator.setServiceLink(service.link());
    locator.stopBroadcastObserverSearch();  // a stop before the search does not touch it
    ReportKeeper all;
    locator.broadcastObserverSearch(&all, 0);
    // All three arrive in the order of the reply, so a stop made before the search is forgotten
    // when the search begins.
    ASSERT_EQ(all.found.size(), 3u);
    EXPECT_EQ(all.found[2]->getLocationDes(), L"C");
    EXPECT_EQ(all.found[0]->getDetails(nullptr).getId(), L"a");

    ReportKeeper first(&locator);  // stops during its first report
    locator.broadcastObserverSearch(&first, 0);
    // The stop takes effect before the next report: A is kept, and B and C are never handed over.
    ASSERT_EQ(first.found.size(), 1u);
    EXPECT_EQ(first.found[0]->getLocationDes(), L"A");
    // One request for each search that had a link. The first search, without one, asked nothing,
    // and the stopped search had its whole reply before it reported A.
    EXPECT_EQ(service.calls.size(), 2u);

    std::list<JavaDeviceTemplate*> detected;
    // Looking for devices by address finds nothing here, and the type check below answers false
    // without a report, so the count of `all` stays at 3.
    locator.detectDevices(detected, L"127.0.0.1", 0, 100, L"");
    EXPECT_TRUE(detected.empty());
    EXPECT_FALSE(locator.validateProjectorType(&all, 0x0100007f, 0, L""));
    EXPECT_EQ(all.found.size(), 3u);
}

TEST(QXRProjectorLocator, FailuresOfTheDiscoveryReachTheCallerBeforeAnyReport) {
    FakeDiscovery service;
    service.reply = parsed(R"({"result":[{"_id":"A"}]})");
    QXRProjectorLocator locator;
    // The path has only two segments, so making the first projector's URL fails. The reply itself
    // is good, which leaves the URL as the sole cause.
    locator.setServiceLink(service.link("wss://svc.local/a/scene1"));
    ReportKeeper observer;
    try {
        locator.broadcastObserverSearch(&observer, 0);
        ADD_FAILURE() << "searched";
    } catch (const std::runtime_error& e) {
        // The exception of the URL builder comes through the locator unchanged.
        EXPECT_STREQ(e.what(), "Malformed QXR Url: wss://svc.local/a/scene1");
    }
    // A good URL with a null reply now, to reach the other failure.
    service.reply = Json::Value();
    locator.setServiceLink(service.link());
    EXPECT_THROW(locator.broadcastObserverSearch(&observer, 0), std::runtime_error);
    EXPECT_TRUE(observer.found.empty());
    // The reply is still null, so a search that asked the service would throw here. Returning
    // quietly shows that nothing was asked.
    locator.setQXRClient(nullptr);  // no client again
    locator.broadcastObserverSearch(&observer, 0);
    EXPECT_TRUE(observer.found.empty());
}

// ---- type and templates -------------------------------------------------------------------------

TEST(QXRProjectorType, IsOneTypeThatOwnsTheLocatorItIsGiven) {
    // The tests compare the type by address, so each call must return the same object.
    const DeviceType& type = getQXRProjectorType();
    EXPECT_EQ(&type, &getQXRProjectorType());
    EXPECT_EQ(type.getName(), L"QXRProjector");
    EXPECT_EQ(type.getVersion(), L"1");
    EXPECT_EQ(type.getCategory(), L"QXR Projector");
    EXPECT_TRUE(type.isSameType(&type));
    EXPECT_FALSE(type.isSameType(&getDaventasDeviceType()));
    EXPECT_TRUE(type.getKnownModels().empty());

    std::unique_ptr<DeviceFramework1Locator> first = std::make_unique<QXRProjectorLocator>();
    // The raw pointer is kept because the unique_ptr is empty after the move. It serves only for
    // comparing addresses.
    DeviceFramework1Locator* given = first.get();
    injectQXRProjectorDeviceFinder(std::move(first));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(type.getLocator(), given);
    std::unique_ptr<DeviceFramework1Locator> second = std::make_unique<QXRProjectorLocator>();
    given = second.get();
    injectQXRProjectorDeviceFinder(std::move(second));  // the first goes (ASan sees a leak or a double free)
    // Of the two locators the last one given is in use. It stays with the shared type after the
    // test ends.
    EXPECT_EQ(type.getLocator(), given);
}

TEST(QXRProjectorTemplate, ClonesCarryTheDetailsAndTheLocation) {
    // The record gives the name, address, model and location; the second argument is kept as the
    // description.
    const auto made = makeQXRProjectorDeviceTemplate(parsed(R"({"_id":"P7","name":"L","macAddress":"M","Model":"X"})"),
                                                     L"svc.local/p");
    EXPECT_EQ(made->getCommunicatorTemplate().getType(), L"QXRProjector");
    // The expectations are put to the copy, so a field that clone() left out would show.
    const auto copy = made->clone();
    EXPECT_EQ(copy->getLocationDes(), L"P7");
    EXPECT_EQ(&copy->getType(), &getQXRProjectorType());
    // The pointer does not refer to a real object. The call works only if the details are returned
    // without touching the communicator.
    const DeviceTemplateDetails details = copy->getDetails(reinterpret_cast<Communicator*>(0x10));
    EXPECT_EQ(details.getId(), L"L");
    EXPECT_EQ(details.getMac(), L"M");
    EXPECT_EQ(details.getModel(), L"X");
    EXPECT_EQ(details.getDescription(), L"svc.local/p");
}

// ---- builds ---------------------------------------------------------------------------------------

TEST(QXRProjectorBuilder, StoredXmlIsAskedForItsDetailsFirst) {
    // The handler needs the client that it is itself passed to, so it reaches it through this
    // pointer, filled in below. A shared pointer captured in the handler would keep the client
    // alive for ever.
    FakeServiceClient* raw = nullptr;
    // Each request is answered at once with the routed reply of the list's front.
    std::vector<std::string> answers;
    auto answering = std::make_shared<FakeServiceClient>([&answers, &raw](const Json::Value& message) {
        // With no answer left the request is only recorded.
        if (answers.empty())
            return;
        Json::Value reply(Json::objectValue);
        reply["id"] = message["id"];
        reply["result"]["message"] = answers.front();
        // Removed before the reply is delivered, so a request sent in response to it would meet
        // the next answer.
        answers.erase(answers.begin());
        raw->reply(Json::FastWriter().write(reply));
    });
    // Must be set before the first request, since the handler calls through it.
    raw = answering.get();
    setQXRProjectorServiceClient(answering);
    // The builder is a single instance, and it takes the service client from the global setting
    // made above.
    QXRProjectorBuilder& builder = *QXRProjectorBuilder::getInstance();
    EXPECT_EQ(&builder, QXRProjectorBuilder::getInstance());

    struct Case {
        const char* xml;
        const char* details;  // "": nothing may be sent
    };
    // The first four documents are refused as they stand: a root other than device, no hint, an
    // empty uid, no connection. The last three share one good document and differ in the
    // projector's answer, where null, an error and an empty list each end the build without a
    // device.
    for (const Case& c : {
             Case{"<other><connection><hint>Projector</hint><uid>P7</uid><url>u</url></connection></other>", ""},
             Case{"<device><connection><uid>P7</uid><url>u</url></connection></device>", ""},
             Case{"<device><connection><hint>Projector</hint><uid></uid><url>u</url></connection></device>", ""},
             Case{"<device><other/></device>", ""},
             Case{"<device><connection><hint>Projector</hint><uid>P7</uid><url>u</url></connection></device>",
                  R"({"id":1,"jsonrpc":"2.0","result":null})"},
             Case{"<device><connection><hint>Projector</hint><uid>P7</uid><url>u</url></connection></device>",
                  R"({"error":{"code":-1,"message":"no"},"id":1,"jsonrpc":"2.0"})"},
             Case{"<device><connection><hint>Projector</hint><uid>P7</uid><url>u</url></connection></device>",
                  R"({"id":1,"jsonrpc":"2.0","result":[]})"},
         }) {
        SCOPED_TRACE(c.xml);
        // The client's record grows over the cases, so each one is judged by the difference.
        const std::size_t before = answering->sent().size();
        // In the first four cases the list holds an empty string; the check there is that no
        // request is made at all.
        answers = {c.details};
        const auto document = Common::Xml::parseText(std::string_view(c.xml));
        EXPECT_EQ(builder.build(rootOf(document)), nullptr);
        const auto sent = answering->sent();
        if (*c.details == '\0') {
            EXPECT_EQ(sent.size(), before) << "nothing sent";
            continue;
        }
        // One query and no more: after a bad answer the builder neither retries nor goes on to
        // other requests.
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back()["method"].asString(), "route:message");
        // The uid of the XML becomes the target of the route and the hint is passed on as it is.
        EXPECT_EQ(sent.back()["params"]["to"].asString(), "P7");
        EXPECT_EQ(sent.back()["params"]["hint"].asString(), "Projector");
        EXPECT_NE(sent.back()["params"]["message"].asString().find("\"get:details\""), std::string::npos);
    }
    // The casts choose between overloads of build(), which a bare nullptr would leave ambiguous.
    // Both give null for null.
    EXPECT_EQ(builder.build(static_cast<xercesc::DOMNode*>(nullptr)), nullptr);
    EXPECT_EQ(builder.build(static_cast<Communicator*>(nullptr)), nullptr);
    // The handler refers to locals of this test, so the global client is dropped before they go.
    setQXRProjectorServiceClient(nullptr);
}

TEST(QXRProjectorBuilder, BuildsRoutedProjectorsFromTemplatesAndStoredXml) {
    VelkorTables tables;
    VelkorProjector projector(kQXRRouted);
    // The answer is a name unlike the template's, so the checks below can tell which of the two a
    // value came from.
    projector->setResult("get:details", parsed(R"([{"name":"Scene left","id":"P7"}])"));
    RelayingService service(projector);
    setQXRProjectorServiceClient(service.client);

    const auto found = makeQXRProjectorDeviceTemplate(parsed(R"({"_id":"P7","name":"Left"})"),
                                                      L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/P7");
    std::unique_ptr<Device> device;
    try {
        device.reset(QXRProjectorBuilder::getInstance()->build(*found));
    } catch (const HalvaneExceptionBase& e) {
        FAIL() << e.fullMessageUtf8();
    }
    // The name is taken from the template, while the external name, asked further down, comes from
    // the projector: "Left" against "Scene left".
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getName(), L"Left");
    EXPECT_EQ(device->getId(), L"P7");
    // The cast shows that messages go by way of the scene service and not over a direct
    // connection. Target and hint are what the service needs to deliver them.
    auto* routed = dynamic_cast<RoutedAsyncServiceClientCommunicator*>(device->getCommunicator());
    ASSERT_NE(routed, nullptr);
    EXPECT_EQ(routed->getTarget(), "P7");
    EXPECT_EQ(routed->getHint(), "Projector");
    EXPECT_EQ(routed->getLocationDes(), L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/P7");
    auto* qxr = dynamic_cast<Halvane::DeviceFramework2::QXRProjector*>(device.get());
    ASSERT_NE(qxr, nullptr);
    const auto name = std::make_shared<D2::GetExternalName>();
    // The result is read from the command that was passed in, so the device fills in that very
    // object.
    qxr->execInternal(name, {});
    EXPECT_EQ(name->getResult(), "Scene left");

    // The connection's XML is taken while the device exists, because `routed` was obtained from it
    // and must not be used after the reset. The device element around it is the root that the
    // builder asks for.
    const std::wstring stored = L"<device>" + routed->toXmlText() + L"</device>";
    device.reset();
    const auto document = Common::Xml::parseText(std::wstring_view(stored));
    std::unique_ptr<Device> rebuilt(QXRProjectorBuilder::getInstance()->build(rootOf(document)));
    ASSERT_NE(rebuilt, nullptr);
    // The stored connection does not hold the name "Left", so the rebuilt device is called by its
    // location.
    EXPECT_EQ(rebuilt->getName(), L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/P7");
    EXPECT_EQ(rebuilt->getId(), L"P7");
    EXPECT_NE(dynamic_cast<Halvane::DeviceFramework2::QXRProjector*>(rebuilt.get()), nullptr);
    // The device goes first, then the global client, then the relay and the projector at the end
    // of the scope.
    rebuilt.reset();
    setQXRProjectorServiceClient(nullptr);
}

// ---- threads --------------------------------------------------------------------------------------

TEST(QXRProjectorLocator, SearchesStopsAndNewClientsFromSeveralThreads) {
    // Three threads share one locator: one searches, one keeps stopping it and one keeps changing
    // its link and the global client. The checks during the storm hold for any interleaving, and
    // an exact one follows when it is over.
    QXRProjectorLocator locator;
    std::atomic<int> asked{0};
    const auto linkOf = [&asked](const std::string& id) {
        QXRServiceLink link;
        link.url = kServiceUrl;
        // The id is captured by value because the callable outlives the call that made it; the
        // counter is shared by every link.
        link.call = [&asked, id](const std::string&, const Json::Value&, int) {
            ++asked;
            Json::Value reply(Json::objectValue);
            for (int i = 0; i < 3; ++i) {
                Json::Value record(Json::objectValue);
                record["_id"] = id + std::to_string(i);
                reply["result"].append(record);
            }
            return reply;
        };
        return link;
    };
    locator.setServiceLink(linkOf("A"));
    std::atomic<bool> done{false};
    std::atomic<int> reported{0};
    std::thread searcher([&] {
        for (int i = 0; i < 300; ++i) {
            // A new observer for each search keeps the count of one search apart from the next.
            ReportKeeper observer;
            locator.broadcastObserverSearch(&observer, 0);
            reported += int(observer.found.size());
            for (const auto& each : observer.found)
                EXPECT_EQ(each->getDetails(nullptr).getDescription().find(L"svc.local/api/v1/"), 0u);
        }
        // Ends the other two loops, which run for as long as there are searches.
        done = true;
    });
    std::thread stopper([&] {
        while (!done)
            locator.stopBroadcastObserverSearch();
    });
    std::thread linker([&] {
        for (int i = 0; !done; ++i) {
            // Every fifth link is empty and the rest alternate: C, B, C, B, none, B. A search may
            // thus find no link at all, and must use one link throughout even if it is replaced
            // meanwhile.
            locator.setServiceLink(i % 5 == 4 ? QXRServiceLink() : linkOf(i % 2 ? "B" : "C"));
            auto client = std::make_shared<FakeServiceClient>();
            setQXRProjectorServiceClient(client);
            // Only this thread sets the global client, so it cannot be null right after being set.
            EXPECT_NE(qxrProjectorServiceClient(), nullptr);
        }
    });
    // All three must have ended before the counters are read for exact comparison.
    searcher.join();
    stopper.join();
    linker.join();
    // Each request brings three records, and a stopped search reports fewer, so three times the
    // requests is the most that can be reported.
    EXPECT_LE(reported.load(), 3 * asked.load());
    // The stopper may have ended every search of the storm before it asked; no stop outlives it.
    const int askedInTheStorm = asked.load();
    // The last link of the storm may have been the empty one, so a working link is set first.
    locator.setServiceLink(linkOf("D"));
    ReportKeeper calm;
    locator.broadcastObserverSearch(&calm, 0);
    // With no thread left to stop it, one search makes exactly one request and reports all three
    // records.
    EXPECT_EQ(asked.load(), askedInTheStorm + 1);
    EXPECT_EQ(calm.found.size(), 3u);
    setQXRProjectorServiceClient(nullptr);
    EXPECT_EQ(qxrProjectorServiceClient(), nullptr);
}

TEST(QXRProjectorBuilder, ARoutedProjectorPostsItsWhiteBlendToTheServiceOverHttps) {
    VelkorTables tables;
    VelkorProjector projector(kQXRUploads);
    // Commands reach the projector through this relay, while the image itself goes over HTTPS to
    // the upload server below.
    RelayingService service(projector);
    setQXRProjectorServiceClient(service.client);

    PlyraTest::TestCertificates certificates;
    // The certificate is issued for the service's host name, not for the loopback address on which
    // the server listens.
    const auto identity = certificates.serverFor("svc.local");
    PlatformTesting::FakeHttpUploadServer server(
        "127.0.0.1", {identity.certificatePem.toStdString(), identity.keyPem.toStdString()});
    // The location from the template, followed by the upload script and the blend type. The server
    // is set to answer on this path.
    const std::string path = "/api/v1/simulation/sceneId/scene1/projectorId/P7/cgi-bin/upload.cgi/blendW";
    server.setReply(path, R"({"result": 0, "token": "tok-w"})");
    QTemporaryDir dir;
    QFile authority(dir.filePath(QStringLiteral("authority.pem")));
    ASSERT_TRUE(authority.open(QIODevice::WriteOnly));
    authority.write(certificates.authorityPem());
    // Closing writes out the buffered certificate, which has to be on disk before the transfer
    // reads the file. The temporary folder removes it at the end of the test.
    authority.close();
    // Sends connections for svc.local port 443 to the test server's own port on loopback. The URL
    // and the name checked against the certificate are still svc.local.
    CurlFunctions::setConnectTo({"svc.local:443:127.0.0.1:" + std::to_string(server.port())});
    // The test authority must be known to the transfer, or the server's certificate would not
    // verify.
    CurlFunctions::setCertificateAuthorityFile(authority.fileName().toStdString());

    const auto found = makeQXRProjectorDeviceTemplate(parsed(R"({"_id":"P7","name":"Left"})"),
                                                      L"svc.local/api/v1/simulation/sceneId/scene1/projectorId/P7");
    std::unique_ptr<Device> device(QXRProjectorBuilder::getInstance()->build(*found));
    ASSERT_NE(device, nullptr);
    // The interface is borrowed from the device, so it is not used after the reset below.
    auto* blending = dynamic_cast<BlendingInterface*>(device->getInterface(BlendingInterface::interfaceTypeName));
    ASSERT_NE(blending, nullptr);
    OmbrinGeometryTest::TestBlend blend(L"Edge", L"<blend/>", 0.5f);
    blending->saveBlend(2, nullptr, nullptr, nullptr, &blend, nullptr);

    const auto requests = server.requests();
    // The blend goes up in a single request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, path);
    EXPECT_EQ(requests[0].headers.at("content-type"), "image/png");
    std::string text;
    const image_t sent =
        readPngFromBuffer(std::vector<std::uint8_t>(requests[0].body.begin(), requests[0].body.end()), text);
    // The body is decoded again, which shows that it is a whole PNG, in 16-bit grey like other
    // white blends.
    EXPECT_EQ(sent.format(), GREY_16);
    EXPECT_EQ(sent.width(), 2);
    // The upload's token is shown through the routed message.
    bool shown = false;
    // Looks through everything sent to the service, since building the device and saving the blend
    // send other messages too.
    for (const Json::Value& message : service.client->sent())
        if (message["params"]["message"].asString().find("geometry:show") != std::string::npos) {
            shown = true;
            EXPECT_EQ(message["method"].asString(), "route:message");
            EXPECT_EQ(message["params"]["to"].asString(), "P7");
        }
    EXPECT_TRUE(shown);
    // Seen from the projector's side: the token that the server returned for the upload names the
    // image to show, so the upload must be finished before this command is sent.
    EXPECT_EQ(projector.paramsOf("geometry:show").back(), parsed(R"({"srcName":"tok-w","type":"blendW"})"));

    // The device is released while its client and projector still exist. Then the transfer
    // settings and the client are put back, since they are global and would redirect the transfers
    // of later tests.
    device.reset();
    CurlFunctions::setConnectTo({});
    CurlFunctions::setCertificateAuthorityFile(std::string());
    setQXRProjectorServiceClient(nullptr);
}
