/*
 * Builds Previsor devices against a local test server that gives prepared JSON-RPC answers, then
 * checks what the device returns and which requests the server recorded. The answers are fixed
 * before the endpoint starts, and a build first asks the server's version and then which
 * interfaces it has. The tests go on to cover cached and repeated reads, refusals and silence,
 * devices stored as XML, commands with their callbacks, and the plugin's registration. Cases with
 * a silent server use a short call limit and run inside endsWithinBound, so that they end soon.
 */
#include "DeviceManager/Previsor/device/Previsor.h"
#include "DeviceManager/Previsor/device/PrevisorType.h"
#include "DeviceManager/Jaydev/JsonBlending.h"
#include "DeviceManager/Jaydev/JsonStatus.h"
#include "DeviceManager/Jaydev/JsonWarp.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Common/HalvaneException.h"
#include "Communicator/ClientFactory.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Exceptions.h"
#include "Communicator/CommunicatorTemplate.h"
#include "DeviceHub/DeviceTemplate.h"
#include "DeviceHub/DeviceType.h"
#include "DeviceHub/PluginEntry.h"
#include "Devices/ContentLayoutCommands.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include "FakePrelumenServer.h"
#include "LocatorSupport.h"
#include "XmlReaderKit/XMLUtil.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <atomic>
#include <thread>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

using PlyraTest::PrelumenAnswers;
using PlyraTest::PrelumenTcpEndpoint;
using PrevisorTest::endsWithinBound;
using PrevisorTest::kShortCallLimit;
namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

// The order matters here: entry i must be the name asked for in request i + 1, because request 0
// is the version question.
const std::vector<std::string> probedInOrder = {"BlendingInterface",
                                                "ControlInterface",
                                                "MaskingInterface",
                                                "ProjectorBlockPatternInterface",
                                                "StatusInterface",
                                                "UserTestPatternInterface",
                                                "UploadTestPatternInterface",
                                                "TestPatternInterface",
                                                "WarpInterface",
                                                "BlackLevelInterface",
                                                "IGInterface",
                                                "CheckPatternInterface",
                                                "ColorInterface"};

// Prepares a server with a full identity. Without a version no result is stored for that question,
// and the server then answers it with an error; the interfaces given are the ones it says yes to.
PrelumenAnswers answers(std::optional<int> version, std::set<std::string> interfaces) {
    PrelumenAnswers made;
    if (version)
        made.results["Interface::getVersion"] = *version;
    made.interfaces = std::move(interfaces);
    made.results["Device::getMac"] = "00:0a:0b:0c:0d:0e";
    made.results["Device::getModel"] = "Previsor P4";
    made.results["Device::getId"] = "P4-17";
    made.results["Device::getDescription"] = "Left";
    return made;
}

const std::chrono::milliseconds defaultLimit(Previsor::kCallTimeoutMs);

// release() turns the communicator into the raw pointer that build() takes. The result is null
// when the builder gives up, so callers check it before use.
std::unique_ptr<Device> buildOn(const PrelumenTcpEndpoint& endpoint, std::chrono::milliseconds limit = defaultLimit) {
    PrevisorBuilder builder(limit);
    return std::unique_ptr<Device>(
        builder.build(ClientFactory::createEthernetCommunicator(L"127.0.0.1", endpoint.port()).release()));
}

std::wstring connectionXml(int port) {
    return L"<connection type=\"ETHERNET\"><address>127.0.0.1</address><port>" + std::to_wstring(port) +
           L"</port></connection>";
}

// Parses a stored device and builds from its root element. The parsed document is released by hand
// on both ways out, because build() can throw, for instance on a missing name; the bare throw then
// passes the same exception on to the test.
std::unique_ptr<Device> buildFromXml(const std::wstring& xml, std::chrono::milliseconds limit = defaultLimit) {
    // Xerces has to be initialised before anything is parsed.
    XMLUtil::getInstance().initializeXML();
    xercesc::DOMDocument* document = XMLUtil::getInstance().parseWide(xml);
    PrevisorBuilder builder(limit);
    std::unique_ptr<Device> device;
    try {
        device.reset(builder.build(document->getDocumentElement()));
    } catch (...) {
        document->release();
        throw;
    }
    document->release();
    return device;
}

}  // namespace

TEST(PrevisorDevice, AsksTheVersionThenEachInterfaceInOrder) {
    const std::set<std::string> all(probedInOrder.begin(), probedInOrder.end());
    PrelumenTcpEndpoint endpoint(answers(2, all));
    auto device = buildOn(endpoint);
    ASSERT_NE(device, nullptr);

    const auto methods = endpoint.methods();
    const auto params = endpoint.params();
    // One version question and 13 interface questions. This is an ASSERT because the loop below
    // indexes up to element 13.
    ASSERT_EQ(methods.size(), 14u);
    EXPECT_EQ(methods[0], "Interface::getVersion");
    EXPECT_TRUE(params[0].isArray() && params[0].empty());
    for (std::size_t i = 0; i < probedInOrder.size(); ++i) {
        SCOPED_TRACE(probedInOrder[i]);
        EXPECT_EQ(methods[i + 1], "Interface::hasInterface");
        ASSERT_EQ(params[i + 1].size(), 1u);
        EXPECT_EQ(params[i + 1][0].asString(), probedInOrder[i]);
    }
    for (const auto& request : endpoint.peer().requests())
        EXPECT_EQ(PlyraTest::JsonRpcPeer::parse(request.text)["jsonrpc"].asString(), "2.0");
    // The names are plain ASCII, so widening them character by character gives the right wide
    // string.
    for (const std::string& name : probedInOrder)
        EXPECT_NE(device->getInterface(std::wstring(name.begin(), name.end())), nullptr) << name;
}

// Only an answer of 2 gives the current blending and warp classes in these cases. An answer of 1,
// an error reply and no reply at all each lead to the V1 classes, and the build still succeeds.
TEST(PrevisorDevice, TheServersVersionChoosesTheBlendingAndWarpKinds) {
    struct VersionCase {
        const char* label;
        std::optional<int> version;  // none: the server refuses the question
        bool silent;                 // the server holds its answer to the question
        // A type_info can't be copied, so the cases hold references; the objects behind typeid
        // live as long as the program.
        const std::type_info& blending;
        const std::type_info& warp;
    };
    const VersionCase cases[] = {
        {"version 2", 2, false, typeid(Jaydev::JsonBlending), typeid(Jaydev::JsonWarp)},
        {"version 1", 1, false, typeid(Jaydev::JsonBlendingV1), typeid(Jaydev::JsonWarpV1)},
        {"no version", std::nullopt, false, typeid(Jaydev::JsonBlendingV1), typeid(Jaydev::JsonWarpV1)},
        {"silence", 2, true, typeid(Jaydev::JsonBlendingV1), typeid(Jaydev::JsonWarpV1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PrelumenAnswers server = answers(c.version, {"BlendingInterface", "WarpInterface"});
        // The prepared answer is still 2 but is held back, so getting the V1 kinds shows that the
        // device fell back after its call limit.
        if (c.silent)
            server.silentTo.insert("Interface::getVersion");
        PrelumenTcpEndpoint endpoint(server);
        auto device = endsWithinBound([&] { return buildOn(endpoint, c.silent ? kShortCallLimit : defaultLimit); });
        ASSERT_NE(device, nullptr);
        // After the version, however it went, every interface is still asked for.
        EXPECT_EQ(endpoint.methods().front(), "Interface::getVersion");
        EXPECT_EQ(endpoint.count("Interface::hasInterface"), static_cast<int>(probedInOrder.size()));
        BaseInterface* blending = device->getInterface(BlendingInterface::interfaceTypeName);
        BaseInterface* warp = device->getInterface(WarpInterface::interfaceTypeName);
        ASSERT_NE(blending, nullptr);
        ASSERT_NE(warp, nullptr);
        // typeid on the dereferenced pointer gives the exact dynamic class. A dynamic_cast would
        // also accept a class derived from the expected one.
        EXPECT_EQ(typeid(*blending), c.blending);
        EXPECT_EQ(typeid(*warp), c.warp);
    }
}

TEST(PrevisorDevice, AServerOfferingOnlyStatusGivesJustTheStatus) {
    PrelumenTcpEndpoint endpoint(answers(2, {"StatusInterface"}));
    auto device = buildOn(endpoint);
    ASSERT_NE(device, nullptr);
    // The cast checks for a non-null interface and for its concrete class in one step.
    EXPECT_NE(dynamic_cast<Jaydev::JsonStatus*>(device->getInterface(StatusInterface::interfaceTypeName)), nullptr);
    for (const std::string& name : probedInOrder)
        if (name != "StatusInterface") {
            EXPECT_EQ(device->getInterface(std::wstring(name.begin(), name.end())), nullptr) << name;
        }
}

// Covers the three ways to build: from a communicator, from stored XML and from a found device
// template. An unusable answer to an interface question must give null, unlike a failed version
// question, which the device gets past.
TEST(PrevisorDevice, NoBuilderMakesADeviceWhenTheServerRefusesOrIgnoresTheInterfaceQuestions) {
    struct QuestionCase {
        const char* label;
        bool silent;  // else an error reply
    };
    for (const QuestionCase& c : {QuestionCase{"refused", false}, QuestionCase{"silence", true}}) {
        SCOPED_TRACE(c.label);
        PrelumenAnswers server = answers(2, {});
        // A silent server makes each build wait out the short call limit, while a refusing one
        // sends an error reply.
        if (c.silent)
            server.silentTo.insert("Interface::hasInterface");
        else
            server.refuseInterfaceQuestions = true;
        PrelumenTcpEndpoint endpoint(server);
        // The stored device and the template point at the same endpoint, so all three builds are
        // counted together.
        const std::wstring stored = L"<device name=\"P\">" + connectionXml(endpoint.port()) + L"</device>";
        const DeviceTemplate found(getPrevisorType(),
                                   CommunicatorTemplate(L"ETHERNET", L"", connectionXml(endpoint.port())));
        endsWithinBound([&] {
            EXPECT_EQ(buildOn(endpoint, kShortCallLimit), nullptr);
            EXPECT_EQ(buildFromXml(stored, kShortCallLimit), nullptr);
            PrevisorBuilder builder(kShortCallLimit);
            EXPECT_EQ(builder.build(found), nullptr);
        });
        // Each build gives up at the first unanswered question.
        EXPECT_EQ(endpoint.count("Interface::hasInterface"), 3);
    }
}

// A server that answers the interface questions and then goes silent: every read fails after
// the device's call limit, nothing empty is kept, and the device reads as not alive.
TEST(PrevisorDevice, ASilentServerFailsEachReadAfterTheCallLimit) {
    PrelumenAnswers server = answers(2, {"StatusInterface"});
    // The version and interface questions are still answered, so the build succeeds and only the
    // later reads run into the silence.
    server.silentTo = {"Device::getMac", "Device::getModel", "Device::getId", "Device::getDescription"};
    PrelumenTcpEndpoint endpoint(server);
    auto device = buildOn(endpoint, kShortCallLimit);
    ASSERT_NE(device, nullptr);
    endsWithinBound([&] {
        EXPECT_FALSE(device->isAlive(1));
        // The second round shows that a failed read is tried again and not remembered as an empty
        // value.
        for (int round = 0; round < 2; ++round) {
            EXPECT_ANY_THROW(device->getMac());
            EXPECT_ANY_THROW(device->getId());
            EXPECT_ANY_THROW(device->getDescription());
        }
    });
    // The loop never reads the model and a build doesn't ask for it, so this single request comes
    // from isAlive().
    EXPECT_EQ(endpoint.count("Device::getModel"), 1);
    // Two rounds, two requests: each failed read went out to the server again.
    EXPECT_EQ(endpoint.count("Device::getMac"), 2);
    EXPECT_EQ(endpoint.count("Device::getId"), 2);
    EXPECT_EQ(endpoint.count("Device::getDescription"), 2);
}

// Counts requests after repeated reads. The MAC address and the id are kept after the first good
// answer, so two reads cost one request, while two reads of the model cost two.
TEST(PrevisorDevice, TheMacIsAskedOnceAndTheModelAtEveryCall) {
    PrelumenTcpEndpoint endpoint(answers(2, {}));
    auto device = buildOn(endpoint);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getMac(), L"00:0a:0b:0c:0d:0e");
    EXPECT_EQ(device->getMac(), L"00:0a:0b:0c:0d:0e");
    EXPECT_EQ(device->getModel(), L"Previsor P4");
    EXPECT_EQ(device->getModel(), L"Previsor P4");
    EXPECT_EQ(device->getId(), L"P4-17");
    EXPECT_EQ(device->getId(), L"P4-17");
    EXPECT_EQ(device->getDescription(), L"Left");
    EXPECT_EQ(endpoint.count("Device::getMac"), 1);
    EXPECT_EQ(endpoint.count("Device::getModel"), 2);
    EXPECT_EQ(endpoint.count("Device::getId"), 1);
    EXPECT_TRUE(device->canDeviceDoTiling());
    // No stored name was given to this build, so the device reports its default one.
    EXPECT_EQ(device->getName(), L"Previsor");
}

TEST(PrevisorDevice, IsAliveWhileTheServerAnswersAndFalseOnceItIsGone) {
    // Held by pointer so that the server can be destroyed while the device still exists.
    auto endpoint = std::make_unique<PrelumenTcpEndpoint>(answers(2, {}));
    auto device = buildOn(*endpoint);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isAlive(1));
    EXPECT_TRUE(device->isCommunicatable());
    endpoint.reset();
    // The lost connection must come back as false, not as an exception.
    EXPECT_FALSE(device->isAlive(1));
}

// When a stored device lists several connections the last one is used, and the servers of earlier
// ones get no request at all.
TEST(PrevisorBuilder, ReadsTheNameAndTheLastConnectionOfAStoredDevice) {
    PrelumenTcpEndpoint first(answers(2, {}));
    PrelumenTcpEndpoint second(answers(2, {}));
    auto device = buildFromXml(L"<device name=\"Right\">" + connectionXml(first.port()) + connectionXml(second.port()) +
                               L"</device>");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getName(), L"Right");
    EXPECT_TRUE(first.methods().empty());
    EXPECT_EQ(second.count("Interface::getVersion"), 1);

    // A missing connection gives null, while a missing name, checked below, throws.
    EXPECT_EQ(buildFromXml(L"<device name=\"Right\"/>"), nullptr);
    // EXPECT_THROW would check only the type; catching by hand lets the test read the message and
    // the line as well. ADD_FAILURE reports the case where nothing is thrown.
    try {
        buildFromXml(L"<device>" + connectionXml(first.port()) + L"</device>");
        ADD_FAILURE() << "built without a name";
    } catch (const HalvaneParseException& e) {
        EXPECT_EQ(e.getMessage(), L"Device name is invalid");
        EXPECT_EQ(e.getLine(), 144);
    }
}

// Runs an upload command that fails in two ways. If the interface exists but the server rejects
// the call, the error text arrives inside a fixed prefix and a closing bracket; if the interface
// is absent, the device's own message arrives without that prefix.
TEST(PrevisorDevice, UploadFailuresReachTheFailureCallbackWrapped) {
    struct UploadCase {
        const char* label;
        std::set<std::string> interfaces;
        bool wrapped;  // a first-generation failure, wrapped; else the device's own
    };
    const UploadCase cases[] = {
        {"the server refuses the upload", {"UploadTestPatternInterface"}, true},
        {"no upload interface", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // No result is prepared for the upload call itself, so the server answers it with the "no
        // such method" error that is looked for below.
        PrelumenTcpEndpoint endpoint(answers(2, c.interfaces));
        auto device = buildOn(endpoint);
        ASSERT_NE(device, nullptr);
        // execInternal belongs to the DeviceFramework2 base, which the built device also derives
        // from.
        auto* commands = dynamic_cast<D2::BaseDevice*>(device.get());
        D2::Drawing::UploadImageParameters parameters;
        parameters.image = std::make_shared<image_t>(RGB_8, 4, 4);
        auto command = std::make_shared<D2::Drawing::RunUploadImage>(parameters);
        std::string message;
        bool succeeded = false;
        D2::CmdResultCallbacks callbacks;
        // The callbacks write to locals by reference and the results are read right after
        // execInternal returns, so the command has to finish within that call.
        callbacks.success = [&](std::shared_ptr<D2::Cmd>) { succeeded = true; };
        callbacks.failure = [&](std::shared_ptr<D2::Cmd>, const std::exception& error) { message = error.what(); };
        commands->execInternal(command, callbacks);
        EXPECT_FALSE(succeeded);
        const std::string prefix = "A Device1 layer exception caught: [";
        if (c.wrapped) {
            // Comparing the first prefix.size() characters is a starts-with test; zero means that
            // they match.
            EXPECT_EQ(message.compare(0, prefix.size(), prefix), 0) << message;
            EXPECT_NE(message.find("no such method"), std::string::npos) << message;
            EXPECT_EQ(message.back(), ']');
        } else {
            EXPECT_FALSE(message.empty());
            EXPECT_NE(message.compare(0, prefix.size(), prefix), 0) << message;
        }
        // Without a failure callback the exception leaves the command.
        EXPECT_THROW(commands->execInternal(command, D2::CmdResultCallbacks{}), D2::Exceptions::DeviceException);
    }
}

// Registration is checked in the test's own process: ctest runs each test alone.
TEST(PrevisorPlugin, RegistersTheTypeForBroadcastAndNormalUseForVersionOneOnly) {
    // RTLD_NOW resolves every symbol during the load, so a missing one fails here with the text
    // from dlerror(). The module is not closed, so what it registers stays usable for the checks
    // below.
    void* module = dlopen(PREVISOR_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto initialize =
        reinterpret_cast<hvl_initialize_device_plugin_fn>(dlsym(module, "hvl_initialize_device_plugin"));
    ASSERT_NE(initialize, nullptr);
    DeviceTypeManager& registry = DeviceTypeManager::getInstance();
    // The refused version has to come first: once version 1 has been accepted, the type is in the
    // registry and its absence could no longer be checked.
    EXPECT_EQ(initialize(0), -1);
    EXPECT_EQ(registry.getType(L"PVS"), nullptr);
    EXPECT_EQ(initialize(1), 0);
    const DeviceType* type = registry.getType(L"PVS");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->getVersion(), L"1.0");
    EXPECT_EQ(type->getCategory(), L"Projector");
    EXPECT_NE(type->getLocator(), nullptr);
    // The size is asserted before element 0 is read, and it also shows that the type was
    // registered for broadcast just once.
    ASSERT_EQ(registry.getBroadcastTypes().size(), 1u);
    EXPECT_EQ(registry.getBroadcastTypes()[0], type);
}

TEST(PrevisorDevice, ItsOwnCommandsBecomeTheServersDescriptionAndPointOfViewCalls) {
    PrelumenAnswers server = answers(2, {});
    // A null JSON value still counts as a result, so the two setters succeed; a method with no
    // entry would get an error reply.
    server.results["Device::setDescription"] = Json::Value();
    server.results["AbstractDevice::SetPointOfView"] = Json::Value();
    PrelumenTcpEndpoint endpoint(server);
    auto device = buildOn(endpoint);
    ASSERT_NE(device, nullptr);
    auto* commands = dynamic_cast<D2::BaseDevice*>(device.get());

    auto get = std::make_shared<D2::GetExternalName>();
    commands->execInternal(get, D2::CmdResultCallbacks{});
    ASSERT_TRUE(get->hasResult());
    EXPECT_EQ(get->getResult(), "Left");

    // The umlaut checks that text outside ASCII reaches the server unchanged.
    commands->execInternal(std::make_shared<D2::SetExternalName>(std::string("Bühne")), D2::CmdResultCallbacks{});
    PointOfView view;
    // Only two fields are set, so the checks at the end can tell set values from defaults that are
    // sent along.
    view.x = 1.5;
    view.bottom = -20;
    namespace Layout = Halvane::DeviceFramework2::ContentLayoutCommands;
    const Layout::SetPointOfView setView(view);
    EXPECT_TRUE(device->getType().supports(setView));
    commands->execInternal(std::make_shared<Layout::SetPointOfView>(view), D2::CmdResultCallbacks{});

    const auto methods = endpoint.methods();
    const auto params = endpoint.params();
    // The build has already sent its own questions, so the three commands are found by counting
    // back from the end. At least three entries are needed, or last - 2 would wrap around.
    ASSERT_GE(methods.size(), 3u);
    const std::size_t last = methods.size() - 1;
    EXPECT_EQ(methods[last - 2], "Device::getDescription");
    EXPECT_EQ(methods[last - 1], "Device::setDescription");
    EXPECT_EQ(params[last - 1][0].asString(), "Bühne");
    EXPECT_EQ(methods[last], "AbstractDevice::SetPointOfView");
    const Json::Value sent = params[last][0];
    EXPECT_EQ(sent["x"].asDouble(), 1.5);
    EXPECT_EQ(sent["bottom"].asDouble(), -20);
    // Fields left at their defaults must still be in the message; only their presence is checked,
    // not their values.
    for (const char* member : {"y", "z", "yaw", "pitch", "roll", "left", "right", "top"})
        EXPECT_TRUE(sent.isMember(member)) << member;
}

// Eight threads read one device's identity at once: the MAC address and the id are asked of
// the server once, the model at every call, and every reader gets the server's answer.
TEST(PrevisorDeviceStress, ConcurrentFirstReadersAskTheServerOnce) {
    constexpr int threads = 8, rounds = 20;
    PrelumenTcpEndpoint endpoint(answers(2, {}));
    auto device = buildOn(endpoint);
    ASSERT_NE(device, nullptr);
    // Each comparison adds 0 or 1, so the threads share one atomic count that is checked once
    // after they have all joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t)
        readers.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                wrong += device->getMac() != L"00:0a:0b:0c:0d:0e";
                wrong += device->getId() != L"P4-17";
                wrong += device->getModel() != L"Previsor P4";
            }
        });
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(endpoint.count("Device::getMac"), 1);
    EXPECT_EQ(endpoint.count("Device::getId"), 1);
    // 8 threads with 20 rounds each make 160 requests, since the model is never kept.
    EXPECT_EQ(endpoint.count("Device::getModel"), threads * rounds);
}
