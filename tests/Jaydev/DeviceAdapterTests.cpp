/*
 * Checks the JSON adapter for content objects against scripted replies, with no real device
 * involved. For the table of operations, a scripted communicator returns a prepared result and
 * records the written bytes, so both the request and the decoded answer are compared. Further
 * tests cover the JSON form of a content proxy, the log lines around a call and the adapter built
 * from a device. Converters sit in a registry shared by the whole process, so reading code
 * registers the content type first, and the test of that registration runs in a process of its
 * own.
 */
#include "DeviceManager/Jaydev/JsonIG.h"
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "GeometryFakes.h"
#include "LogCapture.h"
#include "ScriptedLink.h"
#include "TestJson.h"

#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Devices/ColorImages.h"
#include "Testing/FakeDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Jaydev;
using JaydevTest::answerWith;
using JaydevTest::json;
using JaydevTest::messageOf;
using JaydevTest::requestBytes;

namespace {

// Expected both when the result is null and when the reply has no result at all.
const char* const kNullResult = "JSON: result was nullptr, felt best not to read that";

/// One operation on a fresh adapter over `communicator`; gives what the operation returned
/// as text ("" for none).
using Operation = std::function<std::string(ScriptedCommunicator& communicator)>;

template <class Adapter, class Call>
Operation on(Call call) {
    // The call is captured by value and the adapter is built inside the lambda, so the table can
    // be set up before any communicator exists and each run gets a new adapter.
    return [call](ScriptedCommunicator& communicator) {
        Adapter adapter(&communicator);
        return call(adapter);
    };
}

std::string shown(bool value) {
    return value ? "true" : "false";
}

/// What an operation returns or raises, as text: the result, or "raised: " and the message.
std::string outcome(const Operation& operation, ScriptedCommunicator& communicator) {
    // Only the project's own exceptions become text; any other kind passes through and fails the
    // test.
    try {
        return operation(communicator);
    } catch (const HalvaneExceptionBase& e) {
        return "raised: " + messageOf(e);
    }
}

// The params and reply are JSON text. The params are compared byte for byte, so key order and
// spacing count.
struct AdapterCase {
    const char* name;
    Operation operation;
    const char* method;
    std::string params;
    std::string reply;     // the reply's "result", "none" for a reply without one
    std::string expected;  // what outcome() gives
};

/// A white colour image of 2 × 1 pixels.
RGBImage* whiteImage() {
    // Two pixels with three channels each make the six floats, and 1 is full intensity.
    return new RasterRGBImage(2, 1, new float[6]{1, 1, 1, 1, 1, 1}, true);
}

TEST(JsonDeviceAdapters, EveryOperationSendsItsRequestAndReadsItsResult) {
    // Static, so the proxies stay valid for the lambdas, which capture only pointers to them.
    static const SimpleIGContentProxy content(L"a", L"", whiteImage());
    static const SimpleIGContentProxy bare(L"b\u00e9", L"<c/>", nullptr);
    // The const is cast away because these pointers are passed on to addContent as non-const.
    auto* const withImage = const_cast<SimpleIGContentProxy*>(&content);
    auto* const withoutImage = const_cast<SimpleIGContentProxy*>(&bare);
    const std::string raised = std::string("raised: ") + kNullResult;

    const std::vector<AdapterCase> cases = {
        // content
        {"addContent null", on<JsonIG>([](auto& a) { return shown(a.addContent(L"a", nullptr)); }),
         "IGInterface::addContent", R"(["a",null])", "true", "true"},
        {"addContent image", on<JsonIG>([=](auto& a) { return shown(a.addContent(L"a", withImage)); }),
         "IGInterface::addContent", R"(["a",{"image":{"h":2,"raster":"gA/F","v":1},"name":"a","xml":""}])", "false",
         "false"},
        {"addContent no image", on<JsonIG>([=](auto& a) { return shown(a.addContent(L"x", withoutImage)); }),
         "IGInterface::addContent", "[\"x\",{\"image\":null,\"name\":\"b\xc3\xa9\",\"xml\":\"<c/>\"}]", "true", "true"},
        {"addContent null result", on<JsonIG>([](auto& a) { return shown(a.addContent(L"a", nullptr)); }),
         "IGInterface::addContent", R"(["a",null])", "null", raised},
        {"selectContent true", on<JsonIG>([](auto& a) { return shown(a.selectContent(L"a")); }),
         "IGInterface::selectContent", R"(["a"])", "true", "true"},
        {"selectContent false", on<JsonIG>([](auto& a) { return shown(a.selectContent(L"a")); }),
         "IGInterface::selectContent", R"(["a"])", "false", "false"},
        {"selectContent null", on<JsonIG>([](auto& a) { return shown(a.selectContent(L"")); }),
         "IGInterface::selectContent", R"([""])", "null", raised},
        {"selectContent missing", on<JsonIG>([](auto& a) { return shown(a.selectContent(L"a")); }),
         "IGInterface::selectContent", R"(["a"])", "none", raised},
    };
    for (const AdapterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new link per case restarts the request numbering, which is why the expected id is 1
        // throughout.
        JaydevTest::ScriptedLink link;
        // The reply is scripted before the operation runs, because the operation waits for its
        // answer.
        answerWith(link.communicator, c.reply);
        EXPECT_EQ(outcome(c.operation, link.communicator), c.expected);
        const std::vector<std::string> writes = link.communicator.writes();
        // ASSERT, not EXPECT: the next check reads writes[0]. Exactly one write also rules out a
        // retry after a null result.
        ASSERT_EQ(writes.size(), 1u);
        // Builds the full envelope around the case's method and params. For "selectContent true"
        // that is {"id":1,"jsonrpc":"2.0","method":"IGInterface::selectContent","params":["a"]},
        // which requestBytes turns into the bytes sent.
        EXPECT_EQ(writes[0], requestBytes(std::string(R"({"id":1,"jsonrpc":"2.0","method":")") + c.method +
                                          R"(","params":)" + c.params + "}"));
    }
}

std::unique_ptr<IGContentProxy> readContent(const std::string& text) {
    // The key must be registered before it is looked up. Repeating the call for each read is
    // harmless, since an existing entry is kept.
    JsonIG::registerIGTypes();
    // The caller owns the proxy. JSON null gives an empty pointer, while text of the wrong form
    // raises an exception instead.
    return std::unique_ptr<IGContentProxy>(
        static_cast<IGContentProxy*>(MarshalJson::instance().fromJson(json(text), "IGContentProxy")));
}

TEST(JsonContentProxy, ReadsTheFormAndRefusesOthers) {
    const std::unique_ptr<IGContentProxy> plain = readContent(R"({"image":null,"name":"a","xml":""})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getName(), L"a");
    EXPECT_EQ(plain->getXml(), L"");
    EXPECT_EQ(plain->getImage(), nullptr);

    const std::unique_ptr<IGContentProxy> pictured =
        readContent("{\"image\":{\"h\":2,\"raster\":\"gA/F\",\"v\":1},\"name\":\"\xc3\xa9\",\"xml\":\"<x/>\"}");
    ASSERT_TRUE(pictured);
    EXPECT_EQ(pictured->getName(), L"\u00e9");
    EXPECT_EQ(pictured->getXml(), L"<x/>");
    ASSERT_NE(pictured->getImage(), nullptr);
    // "h":2 and "v":1 give an image two pixels wide and one high.
    EXPECT_EQ(pictured->getImage()->getHSize(), 2);
    EXPECT_EQ(pictured->getImage()->getVSize(), 1);
    // Column 1 is the second and last pixel of the row, so this shows that the raster was decoded
    // to its end.
    const RGBValue pixel = pictured->getImage()->getCenterValue(1, 0);
    EXPECT_EQ(pixel.r, 1.0f);
    EXPECT_EQ(pixel.g, 1.0f);
    EXPECT_EQ(pixel.b, 1.0f);

    // Null passes both ways: JSON null reads as no proxy, and no proxy is written as JSON null.
    EXPECT_EQ(readContent("null"), nullptr);
    EXPECT_EQ(MarshalJson::instance().toJson("IGContentProxy", nullptr, {}), Json::Value());

    // The first three lack one key each: xml, image, then name. The next four hold a value of the
    // wrong type, and the last two are not objects. A null image is allowed, but a missing one is
    // not.
    const char* const refused[] = {
        R"({"image":null,"name":"a"})",
        R"({"name":"a","xml":""})",
        R"({"image":null,"xml":""})",
        R"({"image":[],"name":"a","xml":""})",
        R"({"image":3,"name":"a","xml":""})",
        R"({"image":null,"name":1,"xml":""})",
        R"({"image":null,"name":"a","xml":{}})",
        R"(["a"])",
        R"("a")",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        try {
            readContent(text);
            // Reached only if nothing was thrown, so accepted text counts as a failure.
            ADD_FAILURE() << "read";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(messageOf(e), "JSON value is not a IGContentProxy");
            EXPECT_GT(e.getLine(), 0);
        }
    }
    // The raster "gA" is shorter than the "gA/F" used above for the same 2 × 1 size. Only the
    // exception type is checked here, not its message.
    EXPECT_THROW(readContent(R"({"image":{"h":2,"raster":"gA","v":1},"name":"a","xml":""})"), HalvaneParseException)
        << "an image cut short";
}

TEST(JsonContentProxy, TheRegistryCreatesNoContentProxy) {
    JsonIG::registerIGTypes();
    try {
        // The type is registered, but it has no empty state to create, so its creator throws
        // rather than returning null.
        MarshalJson::instance().create("IGContentProxy");
        ADD_FAILURE() << "created";
    } catch (const HalvaneException& e) {
        EXPECT_EQ(messageOf(e), "You cannot create an empty IGContentProxy");
        EXPECT_GT(e.getLine(), 0) << "thrown with its source location";
    }
    // The destroyer frees a proxy through its own destructor.
    MarshalJson::instance().destroy("IGContentProxy",
                                    static_cast<IGContentProxy*>(new SimpleIGContentProxy(L"a", L"", whiteImage())));
}

TEST(JsonContentAdapter, AddingContentLogsItsDuration) {
    JaydevTest::ScriptedLink link;
    JsonIG adapter(&link.communicator);
    ScriptedCommunicator& communicator = link.communicator;
    communicator.setResponder([&communicator](const std::string&) {
        // The scripted time moves on 40 ms while the request is being answered, so the logged
        // duration is exact and does not depend on the speed of the machine.
        communicator.advanceMs(40);
        // The reply ends with a zero byte. It is appended as a string of its own because building
        // a std::string from a literal drops the literal's terminator.
        return std::string(R"({"id":1,"result":true})") + std::string(1, '\0');
    });
    {
        PlyraTest::LogCapture log("DeviceManager.Jaydev.JsonIG");
        EXPECT_TRUE(adapter.addContent(L"a", nullptr));
        EXPECT_EQ(log.messages(),
                  (std::vector<std::string>{"JsonIG::addContent Begin", "JsonIG::addContent save done in 40 ms"}));
    }
    communicator.setResponder([](const std::string&) {
        // The id is 2 because this is the second request over the same communicator.
        return std::string(R"({"id":2,"error":{"code":1,"message":"full"}})") + std::string(1, '\0');
    });
    // A new capture starts empty, so the messages of the successful call are not counted again.
    PlyraTest::LogCapture log("DeviceManager.Jaydev.JsonIG");
    EXPECT_THROW(adapter.addContent(L"a", nullptr), HalvaneExceptionBase);
    // The duration line is written only after a successful answer; a failed call leaves just the
    // Begin line.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"JsonIG::addContent Begin"}));
}

TEST(JsonContentAdapter, AnAdapterOfADeviceSpeaksOverItsCommunicator) {
    // The plain pointer is kept so that the test can script the communicator and inspect it after
    // the device has been configured with it.
    auto* deviceLink = new ScriptedCommunicator(L"dev:1");
    PlatformTesting::FakeDevice::Config config;
    config.communicator = deviceLink;
    PlatformTesting::FakeDevice device(config);
    answerWith(*deviceLink, "true");
    JsonIG adapter(&device);
    EXPECT_EQ(adapter.getInterfaceType(), L"IGInterface");
    EXPECT_EQ(adapter.getInterfaceType(), IGInterface::interfaceTypeName);
    EXPECT_EQ(adapter.getDevice(), &device);
    EXPECT_TRUE(adapter.selectContent(L"a"));
    // One write in total: the call went through the device's communicator, and building the
    // adapter sent nothing.
    EXPECT_EQ(deviceLink->writes().size(), 1u);
}

/// Writes a marker for any value: shows which converter a key holds.
struct MarkerConverter : JType {
    // Ignores the value, so even a null proxy gives "marker", where the real converter gives JSON
    // null. That difference tells the two apart.
    Json::Value toJson(const void*, const JTypeOptions&) const override { return Json::Value("marker"); }
    void* fromJson(const Json::Value&) const override { return nullptr; }
};

// Runs in a fresh process: the registry is process-wide and other tests fill it.
class FreshContentRegistry : public ::testing::Test {
protected:
    // The threadsafe style starts the test binary again for the child instead of continuing from a
    // fork, so the child does not inherit a registry that earlier tests have filled.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FreshContentRegistry, TheAdapterRegistersTheContentKeyOnce) {
    // Checks made in the child do not reach the parent, so the verdict travels as the exit code.
    // It is 0 only if the key was absent before the first adapter, present after it, and still
    // held the first converter once a marker, a second adapter and a direct registration had all
    // tried to claim it.
    EXPECT_EXIT(
        {
            const bool before = MarshalJson::instance().isRegistered("IGContentProxy");
            ScriptedCommunicator communicator;
            JsonIG first(&communicator);
            const bool after = MarshalJson::instance().isRegistered("IGContentProxy");
            // A second adapter leaves the entry as it is.
            static MarkerConverter marker;
            MarshalJson::instance().registerType(
                &marker, "IGContentProxy", [] { return nullptr; }, [](void*) {});
            JsonIG second(&communicator);
            JsonIG::registerIGTypes();
            const bool kept = MarshalJson::instance().toJson("IGContentProxy", nullptr, {}) == Json::Value("marker");
            std::exit(!before && after && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
