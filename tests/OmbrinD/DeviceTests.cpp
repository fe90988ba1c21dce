/*
 * Builds OmbrinDevice objects against scripted projectors, or hosts that do not answer, and checks
 * how construction ends, which interfaces come out, how identity values are read, what is saved
 * and what destruction sends. A typical test scripts the replies first, then starts a log capture
 * or creator recorder, then constructs the device, because much of the checked behaviour happens
 * inside the constructor. Results are read back through the device, the captured log and the
 * projector's request counts. Several tests finish by expecting the global polling thread count to
 * be zero, which requires that no device from an earlier step is still alive.
 */
#include "DeviceFixtures.h"
#include "TestSettings.h"

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Common/HalvaneException.h"
#include "Communicator/DeviceException.h"
#include "Communicator/EthernetCommunicator.h"
#include "Communicator/OfflineCommunicator.h"
#include "DeviceHub/ErrorInterface.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <json/json.h>
#include <sstream>
#include <stdexcept>

using Halvane::DeviceFramework2::ColorBlendSupportLevel;
using Halvane::DeviceFramework2::OmbrinDevice;
using namespace OmbrinTest;

namespace {

const char* const kDeviceLogger = "DeviceManager.Ombrin.OmbrinDevice";

// Opens the protected members the tests look at.
class OpenDevice : public OmbrinDevice {
public:
    OpenDevice(const TestProjector& projector, const std::wstring& id = std::wstring())
        : OmbrinDevice(L"Q6M", projector.communicator(), id, nullptr, false) {}
    using OmbrinDevice::getColorBlendSupportLevel;
    using OmbrinDevice::toXmlInternal;
};

// Keeps the entries in logging order, so callers can index the result or take its last element as
// the latest message of that level.
std::vector<std::string> messagesAt(const PlyraTest::LogCapture& log, const std::string& level) {
    std::vector<std::string> found;
    for (const auto& entry : log.entries()) {
        if (entry.level == level)
            found.push_back(entry.message);
    }
    return found;
}

// Order matters here: the interface test compares this list, as part of a longer one, with the
// recorded creator calls by vector equality. These sixteen rows are expected for every module list
// and family in that test, even for an empty list.
const std::vector<std::string> kFixedRows = {"OmbrinColor",
                                             "OmbrinControl",
                                             "OmbrinMenu",
                                             "OmbrinOSD",
                                             "OmbrinFirmware",
                                             "OmbrinLampLOC",
                                             "OmbrinDynamicStatus",
                                             "OmbrinStatus",
                                             "OmbrinInterrogator",
                                             "OmbrinIdentifyProjectorTestPattern",
                                             "OmbrinLanguage",
                                             "OmbrinNetwork",
                                             "OmbrinProjectorBusyPatternGenerator",
                                             "OmbrinLamp",
                                             "OmbrinLens",
                                             "OmbrinRelativeLens"};

// ---- refusals ---------------------------------------------------------------------------------

struct RefusalCase {
    // One way a projector can answer so that construction is refused, with the exception text that
    // must result.
    const char* name;
    Host host;
    // A plain function pointer suffices because the lambdas in the table capture nothing; the
    // projector to script is passed in.
    void (*answer)(TestProjector&);
    const wchar_t* message;
    bool warns;  // the two getModules warnings
};

// Both refusals surface as HalvaneCantConnectException, but only the error reply is logged as a
// warning. The cinema projector does publish its modules, so it gets a different message and
// leaves the warning list empty.
TEST(OmbrinDeviceConstruction, RefusesProjectorsItCannotDrive) {
    const RefusalCase cases[] = {
        {"error reply", kRefusedModules,
         [](TestProjector& p) { p->setError("getModules", -32601, "Method not found"); },
         L"Suspect Q6M (Ombrin) projector family as firmware doesn't support getModules().", true},
        {"cinema", kRefusedCinema,
         [](TestProjector& p) {
             // Apart from the cinema entry this is an ordinary module list, so the refusal must
             // come from that one entry.
             p.setModules(R"([{"module":"geometry","version":5},{"module":"sprites","version":3},)"
                          R"({"module":"testPattern","version":1},{"module":"checks","version":1},)"
                          R"({"module":"ssl","version":1},{"module":"cinema","version":1}])");
         },
         L"K7Q is not supported with cinema projectors.", false},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestProjector projector(c.host);
        // The reply has to be in place before makeDevice, since the constructor is what asks for
        // the modules.
        c.answer(projector);
        PlyraTest::LogCapture log(kDeviceLogger);
        try {
            makeDevice(projector);
            // Reached only if construction returns. An exception of another type is not caught
            // here and fails the test through the framework.
            ADD_FAILURE() << "the projector was accepted";
        } catch (const HalvaneCantConnectException& e) {
            EXPECT_EQ(e.getMessage(), c.message);
        }
        const std::vector<std::string> warnings = messagesAt(log, "WARN");
        if (c.warns) {
            // A fatal assertion, because the lines below index both elements.
            ASSERT_EQ(warnings.size(), 2u);
            // rfind with position 0 can match only at the start, so a result of 0 means "begins
            // with this prefix". The rest of the message holds the projector's reply and is left
            // open, except for the final newline.
            EXPECT_EQ(warnings[0].rfind("getModules error. Response: ", 0), 0u) << warnings[0];
            EXPECT_EQ(warnings[0].back(), '\n');
            EXPECT_EQ(warnings[1],
                      "\nWARNING: This device does not publish a set of supported functionality.\nWe are assuming "
                      "this is a Ombrin Q6M device.");
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        // A refused construction must leave no polling thread behind. No destructor of the device
        // runs after its constructor throws, so the constructor itself has to stop the thread.
        EXPECT_EQ(pollingThreadCount(), 0);
    }
}

TEST(OmbrinDeviceConstruction, RefusesAModuleTableThatIsNoList) {
    TestProjector projector(kRefusedModuleList);
    // A successful reply whose payload is an object instead of an array is refused with the same
    // text as an error reply.
    projector->setResult("getModules", json(R"({"geometry":3})"));
    try {
        makeDevice(projector);
        ADD_FAILURE() << "the projector was accepted";
    } catch (const HalvaneCantConnectException& e) {
        EXPECT_EQ(e.getMessage(), L"Suspect Q6M (Ombrin) projector family as firmware doesn't support getModules().");
    }
    EXPECT_EQ(pollingThreadCount(), 0);
}

TEST(OmbrinDeviceConstruction, ASilentProjectorIsTakenOffline) {
    // Nothing listens on this host: every exchange fails at once.
    PlyraTest::LogCapture log(kDeviceLogger);
    const std::wstring address = hostAddressW(kSilentProjector);
    try {
        // The last argument is false, so the device makes its own interfaces and needs the module
        // list. With no projector to give one, the swap to an offline communicator still ends in
        // the refusal.
        OmbrinDevice device(L"Q6M", new EthernetCommunicator(address, 3003, 2000), L"", nullptr, false);
        ADD_FAILURE() << "the projector was accepted";
    } catch (const HalvaneCantConnectException& e) {
        EXPECT_EQ(e.getMessage(), L"Suspect Q6M (Ombrin) projector family as firmware doesn't support getModules().");
    } catch (const DeviceException& e) {
        // Catches the communication error separately, so that a failure which leaks out
        // unconverted is reported with its own text.
        ADD_FAILURE() << "raised " << e.fullMessageUtf8();
    }
    const std::vector<std::string> infos = messagesAt(log, "INFO");
    ASSERT_FALSE(infos.empty());
    // Only the first INFO entry is pinned; later ones may follow without failing the test.
    EXPECT_EQ(infos[0],
              "Expected Ombrin projector, but could not find it. Replacing communicator with an offline "
              "communicator");
    EXPECT_EQ(pollingThreadCount(), 0) << "the offline device's polling thread outlived the refusal";
}

// Counterpart of the refusal above: with the last argument true, the same silent host yields a
// usable device that keeps polling offline.
TEST(OmbrinDeviceConstruction, ASilentProjectorRunsOfflineWhenTheDerivedDeviceGoesOn) {
    const std::wstring address = hostAddressW(kSilentProjectorDerived);
    FakeTiming timing;
    OmbrinDevice device(L"Q6M", new EthernetCommunicator(address, 3003, 2000), L"saved", nullptr, true,
                        timing.timing());
    // No family number could be read, and -1 stands for that.
    EXPECT_EQ(device.getModelId(), -1);
    EXPECT_TRUE(device.isOffline());
    const auto* offline = dynamic_cast<const OfflineCommunicator*>(device.getCommunicator());
    // The cast gives null for any other communicator type, so this must stop the test before the
    // pointer is used.
    ASSERT_NE(offline, nullptr);
    ASSERT_NE(offline->getWrapped(), nullptr);
    // The offline communicator still reports the original address and port, so the device keeps
    // its location after the swap.
    EXPECT_EQ(offline->getLocationDes(), address + L":3003");
    EXPECT_TRUE(device.isRunning());
    EXPECT_TRUE(timing.waitForTurns(3));
    EXPECT_EQ(pollingThreadCount(), 1);
    EXPECT_EQ(device.getSpriteProcessor(), nullptr) << "a derived device makes its own interfaces";
}

TEST(OmbrinDeviceConstruction, TheGuardStopsPollingAndRethrowsAnyException) {
    RecordingCreators creators;
    // Makes one creator in the middle of the sequence throw, so that some interfaces already exist
    // when construction is abandoned.
    creators.throwAt(Ombrin::InterfaceRow::Language);
    const std::wstring address = hostAddressW(kGuardRethrows);
    try {
        // Offline: the polling thread runs while the interfaces are made.
        OmbrinDevice device(L"Q6M", new EthernetCommunicator(address, 3003, 2000), L"", nullptr, false);
        ADD_FAILURE() << "construction went on";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "creator of OmbrinLanguage failed");
    }
    EXPECT_EQ(pollingThreadCount(), 0);
    const std::vector<std::string> rows = creators.rows();
    ASSERT_FALSE(rows.empty());
    // The identify pattern row comes directly before the language row in the fixed order. Finding
    // it last shows that creation stopped at the throw and that the failing row itself was not
    // recorded.
    EXPECT_EQ(rows.back(), "OmbrinIdentifyProjectorTestPattern") << "creators after the failing one ran";
}

TEST(OmbrinDeviceConstruction, PassesJsonAndRangeErrorsThroughUnchanged) {
    {
        TestProjector projector(kGuardJsonType);
        // A text where a number is needed: JsonCpp throws LogicError when such a string is
        // converted to an integer.
        projector->setResult("system:getFamily", Json::Value("fifty-eight"));
        EXPECT_THROW(makeDevice(projector), Json::LogicError);
    }
    {
        TestProjector projector(kGuardLongVersion);
        // 99999999999 has only digits but exceeds the 32-bit integer maximum of 2147483647, so the
        // conversion reports a range error.
        projector.setModules(R"([{"module":"geometry","version":"99999999999"}])");
        EXPECT_THROW(makeDevice(projector), std::out_of_range);
        // The same projector is scripted again. "1.2" must be rejected as a whole, not cut down to
        // 1 at the point.
        projector.setModules(R"([{"module":"geometry","version":"1.2"}])");
        try {
            makeDevice(projector);
            ADD_FAILURE() << "1.2 was compared";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(e.getMessage(), L"Module version 1.2 cannot be converted to a number");
        }
    }
    EXPECT_EQ(pollingThreadCount(), 0);
}

// ---- interfaces -------------------------------------------------------------------------------

struct GeometryCase {
    const char* modules;
    int family;
    // Three states: -1 creates no settings object at all, while 0 and 1 store that value.
    int canvasUniformity;  // -1: no setting
    // Rows expected after the fixed ones, in creation order.
    std::vector<std::string> moduleRows;
    // Numeric value of the expected ColorBlendSupportLevel.
    int level;
};

TEST(OmbrinDeviceInterfaces, FollowTheModulesAndTheFamily) {
    const std::string warpRows = "OmbrinWarp OmbrinBlending OmbrinBlackLevelBlending";
    // Versions appear both as numbers and as strings, and both forms must work. Geometry 2 adds no
    // rows, while 3 and above add warp and blending. Black level blending and a level above 0
    // appear for family 58 but not for 64. Level 2 needs geometry 5 with the setting at 1; with
    // the setting at 0 the same projector gives level 1. The mixed case lists geometry, checks,
    // sprites, testPattern, yet its rows come out in the fixed creation order, not in the order of
    // the reply.
    const GeometryCase cases[] = {
        {R"([{"module":"geometry","version":2}])", 58, -1, {}, 0},
        {R"([{"module":"geometry","version":3}])",
         58,
         -1,
         {"OmbrinWarp", "OmbrinBlending", "OmbrinBlackLevelBlending"},
         1},
        {R"([{"module":"geometry","version":"3"}])", 64, -1, {"OmbrinWarp", "OmbrinBlending"}, 0},
        {R"([{"module":"geometry","version":5}])",
         58,
         1,
         {"OmbrinWarp", "OmbrinBlending", "OmbrinBlackLevelBlending"},
         2},
        {R"([{"module":"geometry","version":5}])",
         58,
         0,
         {"OmbrinWarp", "OmbrinBlending", "OmbrinBlackLevelBlending"},
         1},
        {R"([{"module":"geometry","version":5}])", 64, 1, {"OmbrinWarp", "OmbrinBlending"}, 0},
        {R"([{"module":"sprites","version":"1"}])",
         58,
         -1,
         {"OmbrinTestPattern", "OmbrinUserTestPattern", "OmbrinWarpPreview"},
         0},
        {R"([{"module":"testPattern","version":1},{"module":"checks","version":1}])",
         58,
         -1,
         {"OmbrinUploadTestPattern", "OmbrinCheckPattern"},
         0},
        {R"([{"module":"geometry","version":4},{"module":"checks","version":2},{"module":"sprites","version":3},)"
         R"({"module":"testPattern","version":1}])",
         58,
         -1,
         {"OmbrinWarp", "OmbrinBlending", "OmbrinBlackLevelBlending", "OmbrinTestPattern", "OmbrinUserTestPattern",
          "OmbrinWarpPreview", "OmbrinUploadTestPattern", "OmbrinCheckPattern"},
         1},
        {"[]", 58, -1, {}, 0},
    };
    // One projector serves all cases, so each round overwrites both the module list and the family
    // before a device is built.
    TestProjector projector(kGeometryLevels);
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(std::string(c.modules) + " family " + std::to_string(c.family));
        projector.setModules(c.modules);
        projector->setResult("system:getFamily", Json::Value(c.family));
        // Declared outside the if and before the device, so the settings outlive the device of
        // this round.
        std::unique_ptr<TestSettings> settings;
        if (c.canvasUniformity >= 0) {
            settings = std::make_unique<TestSettings>();
            settings->set("ombrinCanvasUniformityBlends", c.canvasUniformity);
        }
        // Must exist before the device, whose constructor runs the creators being recorded.
        RecordingCreators creators;
        OpenDevice device(projector);
        // The warp implementation is made first and is no row of its own. For geometry 3 with
        // family 64 the full list is 1 + 16 + 2 = 19 names.
        std::vector<std::string> expected = {"OmbrinWarpImpl"};
        expected.insert(expected.end(), kFixedRows.begin(), kFixedRows.end());
        expected.insert(expected.end(), c.moduleRows.begin(), c.moduleRows.end());
        EXPECT_EQ(creators.rows(), expected);
        EXPECT_EQ(device.getColorBlendSupportLevel(), static_cast<ColorBlendSupportLevel>(c.level));
        EXPECT_EQ(device.getModelId(), c.family);
        const bool warp = std::find(c.moduleRows.begin(), c.moduleRows.end(), "OmbrinWarp") != c.moduleRows.end();
        EXPECT_EQ(device.containsInterface(Ombrin::interfaceRowTypeName(Ombrin::InterfaceRow::Warp)), warp);
        // Blending comes and goes with warp in the table, so one flag covers both checks.
        EXPECT_EQ(device.getBlending() != nullptr, warp);
    }
}

TEST(OmbrinDeviceInterfaces, AreMadeInOrderFromTheDeviceItsInterpreterAndItsSpriteProcessor) {
    TestProjector projector(kCreatorOrder);
    RecordingCreators creators;
    OpenDevice device(projector);
    const std::vector<RecordingCreators::Call> calls = creators.calls();
    // One warp implementation, sixteen fixed rows and eight that depend on modules: 25 calls in
    // all, so this projector's default modules enable every row.
    ASSERT_EQ(calls.size(), 1u + 16u + 8u);
    EXPECT_EQ(calls[0].row, "OmbrinWarpImpl");
    ASSERT_NE(device.getSpriteProcessor(), nullptr);
    EXPECT_EQ(device.getSpriteProcessor()->getVersion(), 3);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i].row);
        // The cast converts to the base class pointer the creators receive, so that both sides
        // compare as the same type.
        EXPECT_EQ(calls[i].device, static_cast<Device*>(&device));
        EXPECT_EQ(calls[i].interpreter, device.getInterpreter().get());
        EXPECT_EQ(calls[i].spriteProcessor, device.getSpriteProcessor().get());
        if (i > 0) {
            // Call 0 is the warp implementation, so call i belongs to row i - 1. This ties the
            // enumerator values to the creation order, starting at 0; moving a row in the enum
            // without moving its creation breaks the test.
            const auto row = static_cast<Ombrin::InterfaceRow>(i - 1);
            EXPECT_EQ(calls[i].row, Ombrin::interfaceRowName(row));
            // The device must hand out the very object the creator returned, found under the type
            // name of its row.
            EXPECT_EQ(device.getInterface(Ombrin::interfaceRowTypeName(row)), calls[i].made);
        }
    }
    // The 1 again skips the warp implementation at the front of the calls.
    EXPECT_EQ(device.getBlending(), calls[1 + static_cast<std::size_t>(Ombrin::InterfaceRow::Blending)].made);
    EXPECT_NE(device.getInterface(ErrorInterface::interfaceTypeName), nullptr);
    EXPECT_EQ(device.getSupportedModules().count(), 4);
    EXPECT_TRUE(device.getImposeSyncDelay());
}

// With the last argument true the constructor neither runs a creator nor asks for the module list,
// but the error interface is still there.
TEST(OmbrinDeviceInterfaces, AreNotMadeWhenADerivedDeviceMakesThem) {
    TestProjector projector(kCreatorOrderDerived);
    RecordingCreators creators;
    auto device = makeDevice(projector, nullptr, L"Q6M", L"", true);
    EXPECT_TRUE(creators.calls().empty());
    EXPECT_EQ(projector->count("getModules"), 0u);
    EXPECT_NE(device->getInterface(ErrorInterface::interfaceTypeName), nullptr);
}

// ---- identity ---------------------------------------------------------------------------------

TEST(OmbrinDeviceIdentity, AsksTheMacUntilTheProjectorAnswers) {
    TestProjector projector(kIdentityMac);
    projector->setError("get", "NET+MAC0", 5, "busy");
    PlyraTest::LogCapture log(kDeviceLogger);
    auto device = makeDevice(projector, nullptr, L"Q6M", L"saved");
    // Construction already asks once. The error reply is tolerated, and the MAC simply stays
    // empty.
    EXPECT_EQ(projector->count("get", "NET+MAC0"), 1u);
    EXPECT_EQ(device->getMac(), L"");
    // An empty result is not kept as an answer, so the getter asks again.
    EXPECT_EQ(projector->count("get", "NET+MAC0"), 2u);
    const std::vector<std::string> warnings = messagesAt(log, "WARN");
    // One warning for the attempt during construction and one for the getter call.
    ASSERT_EQ(warnings.size(), 2u);
    const std::string prefix = "NET+MAC0 response is null or error for device location description [" +
                               hostAddress(kIdentityMac) + ":3003] : ";
    EXPECT_EQ(warnings[1].rfind(prefix, 0), 0u) << warnings[1];
    projector->setResult("get", "NET+MAC0", Json::Value(TestProjector::kMac));
    EXPECT_EQ(device->getMac(), L"00:11:22:33:44:55");
    EXPECT_EQ(device->getMac(), L"00:11:22:33:44:55");
    // Two getter calls added a single request: the first successful answer is stored and the
    // second call is served from it.
    EXPECT_EQ(projector->count("get", "NET+MAC0"), 3u);
}

struct ModelCase {
    const char* name;
    const char* payload;  // null: an error reply
    const wchar_t* model;
};

// Only a list whose first element is an object with a string value yields a model. Every other
// shape, and an error reply, gives an empty string instead of an exception.
TEST(OmbrinDeviceIdentity, ReadsTheModelWithoutEverRaising) {
    const ModelCase cases[] = {
        {"list", R"([{"value":"Q6M-4K"}])", L"Q6M-4K"},
        {"object", R"({"value":"Q6M-4K"})", L""},
        {"number", R"([{"value":7}])", L""},
        {"empty list", "[]", L""},
        {"element no object", R"(["Q6M"])", L""},
        {"error", nullptr, L""},
    };
    TestProjector projector(kIdentityModel);
    auto device = makeDevice(projector, nullptr, L"Q6M", L"saved");
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.payload)
            projector->setResult("status:getItem", "CONF", json(c.payload));
        else
            projector->setError("status:getItem", "CONF", 3, "no");
        const std::size_t before = projector->count("status:getItem", "CONF");
        EXPECT_EQ(device->getModel(), c.model);
        // Each call sends exactly one request, so the model is not cached. That is why one device
        // can be used for all the payloads.
        EXPECT_EQ(projector->count("status:getItem", "CONF"), before + 1);
    }
    const std::vector<std::string> texts = projector.requestsOf("status:getItem");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(json(texts.back())["params"], json(R"(["CONF",0])"));
}

// Unlike the model, a version that cannot be read is raised to the caller, after a warning naming
// the device's location.
TEST(OmbrinDeviceIdentity, ReadsTheVersionOrRaises) {
    TestProjector projector(kIdentityVersion);
    auto device = makeDevice(projector, nullptr, L"Q6M", L"saved");
    EXPECT_EQ(device->getVersion(), L"2.1.0");
    projector->setError("status:getItem", "VERS", 3, "no");
    // Started after construction and the successful read, so the one expected warning can come
    // only from the failing call.
    PlyraTest::LogCapture log(kDeviceLogger);
    try {
        device->getVersion();
        ADD_FAILURE() << "no exception";
    } catch (const DeviceException& e) {
        EXPECT_EQ(e.getMessage(), L"Error getting version from device.");
    }
    const std::vector<std::string> warnings = messagesAt(log, "WARN");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("VERS response is null or error for device location description [" +
                                    hostAddress(kIdentityVersion) + ":3003] : ",
                                0),
              0u)
        << warnings[0];
    EXPECT_EQ(device->getDescription(), L"Ombrin Description");
    EXPECT_FALSE(device->canDeviceDoTiling());
}

// A saved id takes the place of the projector's host name. Without one, the name is fetched during
// construction and then kept.
TEST(OmbrinDeviceIdentity, AsksTheHostNameOnceAndOnlyWithoutASavedId) {
    TestProjector projector(kIdentityId);
    {
        auto device = makeDevice(projector, nullptr, L"Q6M", L"saved");
        EXPECT_EQ(device->getId(), L"saved");
        EXPECT_EQ(projector->count("get", "NET+HOST"), 0u);
    }
    {
        // Passes no id, so the host name has to be requested.
        auto device = makeDevice(projector);
        EXPECT_EQ(projector->count("get", "NET+HOST"), 1u) << "construction reads the id";
        EXPECT_EQ(device->getId(), L"proj-host");
        EXPECT_EQ(device->getId(), L"proj-host");
        EXPECT_EQ(projector->count("get", "NET+HOST"), 1u);
        // Replaces the stored id, and later reads return the new one.
        device->updateId(L"renamed");
        EXPECT_EQ(device->getId(), L"renamed");
    }
    projector->setError("get", "NET+HOST", 9, "no");
    PlyraTest::LogCapture log(kDeviceLogger);
    try {
        // Because the id is read during construction, the error reply already makes makeDevice
        // throw; no getId call is needed.
        makeDevice(projector);
        ADD_FAILURE() << "no exception";
    } catch (const DeviceException& e) {
        EXPECT_EQ(e.getMessage(), L"Error getting id from device ");
    }
    EXPECT_TRUE(log.contains("Error getting id from device: NET+HOST command returned error "));
    EXPECT_EQ(pollingThreadCount(), 0);
}

// ---- saved form -------------------------------------------------------------------------------

TEST(OmbrinDeviceSavedForm, WritesTheIdAndTheConnectionAtTheIndent) {
    TestProjector projector(kSavedForm);
    OpenDevice device(projector, L"10.1.2.3");
    std::wostringstream out;
    // The second argument is the depth in tabs: 2 puts the id and connection elements behind two
    // tabs, and the address and port inside the connection behind three.
    device.toXmlInternal(out, 2);
    const std::wstring address = hostAddressW(kSavedForm);
    EXPECT_EQ(out.str(),
              L"\t\t<id>10.1.2.3</id>\n"
              L"\t\t<connection type=\"ETHERNET\">\n"
              L"\t\t\t<address>" +
                  address +
                  L"</address>\n"
                  L"\t\t\t<port>3003</port>\n"
                  L"\t\t</connection>\n");
}

TEST(OmbrinDeviceSavedForm, EscapesTheProjectorsAnswer) {
    TestProjector projector(kSavedFormEscaped);
    // The host name becomes the id and comes from outside, so its markup characters must be
    // escaped to keep the saved XML well formed.
    projector->setResult("get", "NET+HOST", Json::Value("a<b&c"));
    OpenDevice device(projector);
    std::wostringstream out;
    device.toXmlInternal(out, 0);
    // Compares only the beginning of the output; at depth 0 the id element starts without a tab,
    // and the connection after it is ignored.
    EXPECT_EQ(out.str().rfind(L"<id>a&lt;b&amp;c</id>\n", 0), 0u);
}

// ---- destruction ------------------------------------------------------------------------------

TEST(OmbrinDeviceDestruction, StopsPollingAndTellsTheProjectorToStopNotifying) {
    TestProjector projector(kDestruction);
    PlyraTest::LogCapture log(kDeviceLogger);
    auto device = makeDevice(projector);
    // The thread may need a moment to start, hence the wait instead of a direct comparison.
    ASSERT_TRUE(eventually([] { return pollingThreadCount() == 1; }));
    EXPECT_EQ(projector->count("removeAllListeners"), 0u);
    // Runs the destructor, which must have ended the polling thread by the time it returns, since
    // the count is checked without waiting.
    device.reset();
    EXPECT_EQ(pollingThreadCount(), 0);
    const std::vector<std::string> warnings = messagesAt(log, "WARN");
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), "OmbrinDevice::~OmbrinDevice()");
    ASSERT_TRUE(projector->waitForRequests(projector->requests().size()));
    const std::vector<std::string> texts = projector.requestsOf("removeAllListeners");
    ASSERT_EQ(texts.size(), 1u);
    // The request id depends on how many requests went before, so it is taken from the message
    // itself. The rest is then compared character by character, including member order and the
    // closing newline.
    const int id = json(texts[0])["id"].asInt();
    EXPECT_EQ(texts[0], "{\"id\":" + std::to_string(id) +
                            ",\"jsonrpc\":\"2.0\",\"method\":\"removeAllListeners\",\"params\":[\"\"]}\n");
    // The polling thread has to stop before this request goes out; otherwise a late poll could
    // follow it.
    EXPECT_EQ(projector->requests().back().text, texts[0]) << "nothing is sent after it";
}

}  // namespace
