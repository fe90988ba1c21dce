/*
 * Checks the JSON adapters for warp, blending, masking and black level against a scripted link, so
 * that the exact request bytes, the reading of replies and the log output can be compared without
 * a device. A table of operations covers the request side: each entry runs on a new adapter over a
 * new link, and the single write is compared as a whole. The remaining tests keep adapters alive
 * across several calls, changing the scripted reply before the call that is to read it. That order
 * matters, because a call reads its reply before it returns. Request ids count up from 1 over the
 * calls of an adapter, so hand-written replies and expected requests carry the id of the call they
 * belong to.
 */
#include "DeviceManager/Jaydev/JsonBlackLevel.h"
#include "DeviceManager/Jaydev/JsonBlending.h"
#include "DeviceManager/Jaydev/JsonMasking.h"
#include "DeviceManager/Jaydev/JsonWarp.h"
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "GeometryFakes.h"
#include "LogCapture.h"
#include "ScriptedLink.h"
#include "TestJson.h"

#include "Common/HalvaneException.h"
#include "Testing/FakeDevice.h"
#include "devflags/Instrumentation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace Jaydev;
using JaydevTest::answerWith;
using JaydevTest::json;
using JaydevTest::messageOf;
using JaydevTest::requestBytes;
using JaydevTest::TestMesh;

namespace {

// The JSON text expected for Geometry::blend, pasted unchanged into the parameter lists below. Its
// name and xml must stay equal to the constructor arguments there, and its keys stand in
// alphabetical order because requests are compared as text.
const char* const kBlendForm = R"({"image":{"compression":"RLE","h":1,"raster":"gA","v":1},"name":"b","xml":"x"})";
// Compared in full with the exception message, so any change of wording in the adapters' null
// check has to be repeated here.
const char* const kNullResult = "JSON: result was nullptr, felt best not to read that";

/// One operation on a fresh adapter over `communicator`.
using Operation = std::function<void(ScriptedCommunicator& communicator)>;

// One row of the request table. The name is only the label shown on failure and may differ from
// the method: the row "V1 selectUniformity" expects BlendingInterface::selectBlend. The method is
// written without quotes, while params is finished JSON array text that goes into the expected
// request as it stands.
struct RequestCase {
    const char* name;
    Operation operation;
    const char* method;
    std::string params;
};

// Adapter has to be named by the caller, as in on<JsonWarp>(...), while Call is deduced from the
// lambda. The lambdas take auto&, so one form serves adapters that share no base class here.
template <class Adapter, class Call>
Operation on(Call call) {
    // The call is captured by value because the returned Operation is stored in the table and runs
    // long after on() has returned. The adapter lives only for one run, which makes its request
    // the first one, with id 1.
    return [call](ScriptedCommunicator& communicator) {
        Adapter adapter(&communicator);
        call(adapter);
    };
}

// Arguments shared by the table rows. The mesh text, the names and the xml values reappear in the
// expected JSON, so both sides must be changed together. The numbers 4 and 3 given to the mesh do
// not show up in a request; only its xml text does.
struct Geometry {
    TestMesh mesh{nullptr, 4, 3, L"<mesh rows=\"2\"/>"};
    SimpleBlendProxy blend{L"b", L"x", JaydevTest::unitImage()};
    SimpleBlackLevelProxy blackLevel{L"k", L"", nullptr};
};

// Compares whole requests rather than parsed values, so a changed key order, an extra space or a
// missing null argument fails as well.
TEST(JsonGeometryAdapters, EveryOperationSendsItsMethodAndParameters) {
    JsonWarp::registerWarpTypes();
    // Static storage lets lambdas with an empty capture list use g directly, as the saveBlacklevel
    // row does. The mesh and blend pointers below are locals and need the [=] capture instead.
    static Geometry g;
    MeshProxy* const mesh = &g.mesh;
    BlendProxy* const blend = &g.blend;
    // A raw literal, so the backslashes are part of the text: the quotes inside the mesh xml
    // arrive escaped, and the outer quotes are those of the JSON string.
    const std::string meshForm = R"("<mesh rows=\"2\"/>")";
    // Parameters of the calls that take a location, a mesh, two nulls, a blend and a null. Null
    // pointers keep their place as JSON null, so the list has six entries whatever is missing.
    const std::string sixForm = "[1," + meshForm + ",null,null," + kBlendForm + ",null]";
    // Parameters of previewAll and saveAll: six numbers, then mesh, null, blend, null, null and
    // black level. The black level has no image and an empty xml text, which are sent as null and
    // "" and not left out.
    const std::string allForm = std::string("[1,2,3,4,5,6,") + meshForm + ",null," + kBlendForm + ",null,null," +
                                R"({"image":null,"name":"k","xml":""}])";
    const std::vector<RequestCase> cases = {
        // black level
        {"previewBlacklevel", on<JsonBlackLevel>([](auto& a) { a.previewBlacklevel(3, nullptr); }),
         "BlackLevelInterface::previewBlacklevel", "[3,null]"},
        {"saveBlacklevel", on<JsonBlackLevel>([](auto& a) { a.saveBlacklevel(-2, &g.blackLevel); }),
         "BlackLevelInterface::saveBlacklevel", R"([-2,{"image":null,"name":"k","xml":""}])"},
        {"deleteBlackLevel", on<JsonBlackLevel>([](auto& a) { a.deleteBlackLevel(4); }),
         "BlackLevelInterface::deleteBlackLevel", "[4]"},
        {"selectBlackLevel", on<JsonBlackLevel>([](auto& a) { a.selectBlackLevel(1); }),
         "BlackLevelInterface::selectBlackLevel", "[1]"},
        {"getMaxBlackLevelGainValue", on<JsonBlackLevel>([](auto& a) { a.getMaxBlackLevelGainValue(); }),
         "BlackLevelInterface::getMaxBlackLevelGainValue", "[]"},
        {"getBlackLevelBlendNamesAndLocations",
         on<JsonBlackLevel>([](auto& a) { a.getBlackLevelBlendNamesAndLocations(); }),
         "BlackLevelInterface::getBlackLevelBlendNamesAndLocations", "[]"},
        {"getBlackLevelLocation", on<JsonBlackLevel>([](auto& a) { a.getBlackLevelLocation(); }),
         "BlackLevelInterface::getBlackLevelLocation", "[]"},
        {"getBlackLevelXmlFromProjector", on<JsonBlackLevel>([](auto& a) { a.getBlackLevelXmlFromProjector(2); }),
         "BlackLevelInterface::getBlackLevelXmlFromProjector", "[2]"},
        // blending
        {"nameBlend", on<JsonBlending>([](auto& a) { a.nameBlend(1, L"Wand \u00e9"); }), "BlendingInterface::nameBlend",
         "[1,\"Wand \xc3\xa9\"]"},
        {"nameUniformity", on<JsonBlending>([](auto& a) { a.nameUniformity(2, L""); }),
         "BlendingInterface::nameUniformity", R"([2,""])"},
        {"saveBlend", on<JsonBlending>([=](auto& a) { a.saveBlend(1, mesh, nullptr, nullptr, blend, nullptr); }),
         "BlendingInterface::saveBlend", sixForm},
        {"saveUniformity",
         on<JsonBlending>([=](auto& a) { a.saveUniformity(1, mesh, nullptr, nullptr, blend, nullptr); }),
         "BlendingInterface::saveUniformity", sixForm},
        {"deleteBlend", on<JsonBlending>([](auto& a) { a.deleteBlend(3); }), "BlendingInterface::deleteBlend", "[3]"},
        {"deleteUniformity", on<JsonBlending>([](auto& a) { a.deleteUniformity(3); }),
         "BlendingInterface::deleteUniformity", "[3]"},
        {"previewBlend", on<JsonBlending>([=](auto& a) { a.previewBlend(1, mesh, nullptr, nullptr, blend, nullptr); }),
         "BlendingInterface::previewBlend", sixForm},
        {"previewUniformity",
         on<JsonBlending>([=](auto& a) { a.previewUniformity(1, mesh, nullptr, nullptr, blend, nullptr); }),
         "BlendingInterface::previewUniformity", sixForm},
        {"showBlend", on<JsonBlending>([](auto& a) { a.showBlend(); }), "BlendingInterface::showBlend", "[]"},
        {"showUniformity", on<JsonBlending>([](auto& a) { a.showUniformity(); }), "BlendingInterface::showUniformity",
         "[]"},
        {"selectBlend", on<JsonBlending>([](auto& a) { a.selectBlend(0); }), "BlendingInterface::selectBlend", "[0]"},
        {"selectUniformity", on<JsonBlending>([](auto& a) { a.selectUniformity(1); }),
         "BlendingInterface::selectUniformity", "[1]"},
        {"getBlendLocation", on<JsonBlending>([](auto& a) { a.getBlendLocation(); }),
         "BlendingInterface::getBlendLocation", "[]"},
        {"getUniformityLocation", on<JsonBlending>([](auto& a) { a.getUniformityLocation(); }),
         "BlendingInterface::getUniformityLocation", "[]"},
        // blending, first version
        {"V1 nameUniformity", on<JsonBlendingV1>([](auto& a) { a.nameUniformity(2, L""); }),
         "BlendingInterface::nameUniformity", R"([2,""])"},
        {"V1 deleteUniformity", on<JsonBlendingV1>([](auto& a) { a.deleteUniformity(1); }),
         "BlendingInterface::deleteUniformity", "[1]"},
        {"V1 selectBlend", on<JsonBlendingV1>([](auto& a) { a.selectBlend(0); }), "BlendingInterface::selectBlend",
         "[2]"},
        {"V1 selectUniformity", on<JsonBlendingV1>([](auto& a) { a.selectUniformity(1); }),
         "BlendingInterface::selectBlend", "[3]"},
        {"V1 getBlendLocation", on<JsonBlendingV1>([](auto& a) { a.getBlendLocation(); }),
         "BlendingInterface::getBlendLocation", "[]"},
        {"V1 getUniformityLocation", on<JsonBlendingV1>([](auto& a) { a.getUniformityLocation(); }),
         "BlendingInterface::getBlendLocation", "[]"},
        // masking
        {"nameMask", on<JsonMasking>([](auto& a) { a.nameMask(2, L"m"); }), "MaskingInterface::nameMask", R"([2,"m"])"},
        {"saveMask", on<JsonMasking>([=](auto& a) { a.saveMask(1, mesh, nullptr, nullptr, blend, nullptr); }),
         "MaskingInterface::saveMask", sixForm},
        {"deleteMask", on<JsonMasking>([](auto& a) { a.deleteMask(3); }), "MaskingInterface::deleteMask", "[3]"},
        {"previewMask", on<JsonMasking>([=](auto& a) { a.previewMask(1, mesh, nullptr, nullptr, blend, nullptr); }),
         "MaskingInterface::previewMask", sixForm},
        {"showMask", on<JsonMasking>([](auto& a) { a.showMask(); }), "MaskingInterface::showMask", "[]"},
        {"selectMask", on<JsonMasking>([](auto& a) { a.selectMask(4); }), "MaskingInterface::selectMask", "[4]"},
        {"getMaskLocation", on<JsonMasking>([](auto& a) { a.getMaskLocation(); }), "MaskingInterface::getMaskLocation",
         "[]"},
        // warp
        {"previewWarp", on<JsonWarp>([=](auto& a) { a.previewWarp(1, mesh, nullptr, nullptr, blend, nullptr); }),
         "WarpInterface::previewWarp", sixForm},
        {"saveWarp true", on<JsonWarp>([=](auto& a) { a.saveWarp(2, mesh, true); }), "WarpInterface::saveWarp",
         "[2," + meshForm + "]"},
        {"saveWarp false", on<JsonWarp>([=](auto& a) { a.saveWarp(2, mesh, false); }), "WarpInterface::saveWarp",
         "[2," + meshForm + "]"},
        {"saveWarp null mesh", on<JsonWarp>([=](auto& a) { a.saveWarp(2, nullptr, false); }), "WarpInterface::saveWarp",
         "[2,null]"},
        {"showWarp", on<JsonWarp>([](auto& a) { a.showWarp(); }), "WarpInterface::showWarp", "[]"},
        {"nameWarp", on<JsonWarp>([](auto& a) { a.nameWarp(1, L"w"); }), "WarpInterface::nameWarp", R"([1,"w"])"},
        {"deleteWarp", on<JsonWarp>([](auto& a) { a.deleteWarp(1); }), "WarpInterface::deleteWarp", "[1]"},
        {"previewAll", on<JsonWarp>([=](auto& a) {
             // Six different numbers, so two swapped arguments change the text and fail the row;
             // equal numbers would hide the swap.
             a.previewAll(1, 2, 3, 4, 5, 6, mesh, nullptr, blend, nullptr, nullptr, &g.blackLevel);
         }),
         "WarpInterface::previewAll", allForm},
        {"saveAll", on<JsonWarp>([=](auto& a) {
             // The same arguments as for previewAll, so only the method name may differ between
             // the two requests.
             a.saveAll(1, 2, 3, 4, 5, 6, mesh, nullptr, blend, nullptr, nullptr, &g.blackLevel);
         }),
         "WarpInterface::saveAll", allForm},
        {"getHorizontalPreFilter", on<JsonWarp>([](auto& a) { a.getHorizontalPreFilter(); }),
         "WarpInterface::getHorizontalPreFilter", "[]"},
        {"setHorizontalPreFilter", on<JsonWarp>([](auto& a) { a.setHorizontalPreFilter(4000000000u); }),
         "WarpInterface::setHorizontalPreFilter", "[4000000000]"},
        {"getVerticalPreFilter", on<JsonWarp>([](auto& a) { a.getVerticalPreFilter(); }),
         "WarpInterface::getVerticalPreFilter", "[]"},
        {"setVerticalPreFilter", on<JsonWarp>([](auto& a) { a.setVerticalPreFilter(3); }),
         "WarpInterface::setVerticalPreFilter", "[3]"},
        {"getLatency", on<JsonWarp>([](auto& a) { a.getLatency(); }), "WarpInterface::getLatency", "[]"},
        {"setLatency", on<JsonWarp>([](auto& a) { a.setLatency(2); }), "WarpInterface::setLatency", "[2]"},
        {"getWarpLocation", on<JsonWarp>([](auto& a) { a.getWarpLocation(); }), "WarpInterface::getWarpLocation", "[]"},
        {"selectWarp", on<JsonWarp>([](auto& a) { a.selectWarp(1); }), "WarpInterface::selectWarp", "[1]"},
        {"getMapControl", on<JsonWarp>([](auto& a) { a.getMapControl(); }), "WarpInterface::getMapControl", "[]"},
        {"setMapControl", on<JsonWarp>([](auto& a) { a.setMapControl(7); }), "WarpInterface::setMapControl", "[7]"},
        {"getSharpness", on<JsonWarp>([](auto& a) { a.getSharpness(); }), "WarpInterface::getSharpness", "[]"},
        {"setSharpness", on<JsonWarp>([](auto& a) { a.setSharpness(0); }), "WarpInterface::setSharpness", "[0]"},
        {"doesPlyraSupportCurrentWarpFormat", on<JsonWarp>([](auto& a) { a.doesPlyraSupportCurrentWarpFormat(); }),
         "WarpInterface::doesPlyraSupportCurrentWarpFormat", "[]"},
        {"getWarpXmlFromProjector", on<JsonWarp>([](auto& a) { a.getWarpXmlFromProjector(3); }),
         "WarpInterface::getWarpXmlFromProjector", "[3]"},
        {"getBlendXmlFromProjector", on<JsonWarp>([](auto& a) { a.getBlendXmlFromProjector(3); }),
         "WarpInterface::getBlendXmlFromProjector", "[3]"},
        {"getWarpNamesAndLocations", on<JsonWarp>([](auto& a) { a.getWarpNamesAndLocations(); }),
         "WarpInterface::getWarpNamesAndLocations", "[]"},
        {"getBlendNamesAndLocations", on<JsonWarp>([](auto& a) { a.getBlendNamesAndLocations(); }),
         "WarpInterface::getBlendNamesAndLocations", "[]"},
        // warp, first version
        {"V1 selectWarp", on<JsonWarpV1>([](auto& a) { a.selectWarp(1); }), "WarpInterface::selectWarp", "[3]"},
        {"V1 deleteWarp", on<JsonWarpV1>([](auto& a) { a.deleteWarp(1); }), "WarpInterface::deleteWarp", "[1]"},
        {"V1 nameWarp", on<JsonWarpV1>([](auto& a) { a.nameWarp(1, L""); }), "WarpInterface::nameWarp", R"([1,""])"},
        {"V1 getWarpXmlFromProjector", on<JsonWarpV1>([](auto& a) { a.getWarpXmlFromProjector(1); }),
         "WarpInterface::getWarpXmlFromProjector", "[1]"},
    };
    for (const RequestCase& c : cases) {
        // The loop runs all rows from the same source lines, so without this label a failure would
        // not tell which row it belongs to.
        SCOPED_TRACE(c.name);
        JaydevTest::ScriptedLink link;
        // One reply that every result converter reads: lists need an array, so the list
        // operations get one and the others get a number or a text.
        const std::string method = c.method;
        // The number suits operations that return an int or a float and those that ignore their
        // result. The more specific replies below replace it.
        std::string result = "1";
        // The search is case-sensitive: "Names" finds getWarpNamesAndLocations but not nameWarp,
        // which keeps the number.
        if (method.find("Names") != std::string::npos)
            result = "[]";
        else if (method.find("Xml") != std::string::npos)
            result = "\"<x/>\"";
        else if (method.find("does") != std::string::npos)
            result = "true";
        answerWith(link.communicator, result);
        c.operation(link.communicator);
        const std::vector<std::string> writes = link.communicator.writes();
        // An ASSERT, because writes[0] is read next and would be out of range if nothing had been
        // sent. It also catches an operation that sends two requests.
        ASSERT_EQ(writes.size(), 1u);
        // For deleteMask the text before framing is
        // {"id":1,"jsonrpc":"2.0","method":"MaskingInterface::deleteMask","params":[3]}.
        EXPECT_EQ(writes[0], requestBytes(std::string(R"({"id":1,"jsonrpc":"2.0","method":")") + c.method +
                                          R"(","params":)" + c.params + "}"));
    }
}

// Five adapters share one link here, so each scripted reply serves whichever adapter calls next,
// and the write count covers them all.
TEST(JsonGeometryAdapters, ResultsAreReadOrIgnoredAsTheOperationSays) {
    JaydevTest::ScriptedLink link;
    JsonWarp warp(&link.communicator);
    JsonWarpV1 warpV1(&link.communicator);
    JsonBlendingV1 blendingV1(&link.communicator);
    JsonBlackLevel blackLevel(&link.communicator);
    JsonMasking masking(&link.communicator);

    answerWith(link.communicator, "none");
    warp.showWarp();
    masking.showMask();
    // An object is no number, yet setLatency and selectBlend must accept it, since they do not
    // convert their result.
    answerWith(link.communicator, R"({"any":[1,2]})");
    warp.setLatency(3);
    blendingV1.selectBlend(1);
    // Two show calls, one setLatency and one selectBlend: four requests went out and none of them
    // threw over its result.
    EXPECT_EQ(link.communicator.writes().size(), 4u);

    answerWith(link.communicator, "null");
    // Wrapping the getters as void functions drops the returned value, but the conversion that has
    // to throw still runs inside the call.
    const std::pair<const char*, std::function<void()>> nullResults[] = {
        {"getLatency", [&] { warp.getLatency(); }},
        {"getMaskLocation", [&] { masking.getMaskLocation(); }},
    };
    for (const auto& [name, call] : nullResults) {
        SCOPED_TRACE(name);
        // EXPECT_THROW checks only the type. The inner handler therefore compares the message
        // first and then rethrows, so that the outer check still sees the exception.
        EXPECT_THROW(
            {
                try {
                    call();
                } catch (const HalvaneParseException& e) {
                    EXPECT_EQ(messageOf(e), kNullResult);
                    throw;
                }
            },
            HalvaneParseException);
    }
    // A list getter must also refuse null instead of returning an empty list; only the exception
    // type is checked here.
    EXPECT_THROW(blackLevel.getBlackLevelBlendNamesAndLocations(), HalvaneParseException);

    // The first version takes off on reading the 2 it adds on selecting: a reply of 2 becomes
    // location 0.
    answerWith(link.communicator, "2");
    EXPECT_EQ(blendingV1.getBlendLocation(), 0);
    EXPECT_EQ(blendingV1.getUniformityLocation(), 0);
    // The subtraction has no lower limit, so a reply of 0 gives 0 - 2 = -2.
    answerWith(link.communicator, "0");
    EXPECT_EQ(blendingV1.getUniformityLocation(), -2);
    // The same reply read by both warp versions: the first version gives 3 - 2 = 1, the current
    // one returns 3 unchanged. saveWarp also hands back the number from the reply.
    answerWith(link.communicator, "3");
    EXPECT_EQ(warpV1.getWarpLocation(), 1);
    EXPECT_EQ(warp.getWarpLocation(), 3);
    EXPECT_EQ(warp.saveWarp(1, nullptr, true), 3);
    // 1.5 has an exact float representation, so the plain equality check is reliable.
    answerWith(link.communicator, "1.5");
    EXPECT_EQ(blackLevel.getMaxBlackLevelGainValue(), 1.5f);
    answerWith(link.communicator, R"("<whiteblend></whiteblend>")");
    EXPECT_EQ(warp.getBlendXmlFromProjector(1), L"<whiteblend></whiteblend>");
    // Digits inside a JSON string are not converted to a number.
    answerWith(link.communicator, R"("12")");
    EXPECT_THROW(warp.getSharpness(), HalvaneParseException) << "a text is no int";
    // An empty array is a valid result and gives an empty list, unlike null above.
    answerWith(link.communicator, R"([])");
    EXPECT_TRUE(blackLevel.getBlackLevelBlendNamesAndLocations().empty());
    // An entry without "second" makes the whole call fail; the missing field is not filled with a
    // default.
    answerWith(link.communicator, R"([{"first":1}])");
    EXPECT_THROW(blackLevel.getBlackLevelBlendNamesAndLocations(), HalvaneParseException);

    // Drops the earlier requests, so the empty check at the end speaks only for the three calls in
    // between.
    link.communicator.clearWrites();
    EXPECT_EQ(warp.getWarpMemLocRange(), std::make_pair(1, 4));
    EXPECT_EQ(warpV1.getWarpMemLocRange(), std::make_pair(1, 4));
    EXPECT_EQ(warp.flushWarp(), 0);
    EXPECT_EQ(link.communicator.written(), "") << "answered without the device";
}

// The list getters return a reference to a list that the adapter keeps. A failed call must leave
// that list as it was, because callers may still be holding the reference.
TEST(JsonGeometryAdapters, NameListsKeepTheirContentsWhenACallFails) {
    JaydevTest::ScriptedLink link;
    JsonWarp warp(&link.communicator);
    answerWith(link.communicator, R"([{"first":1,"second":"eins"}])");
    // Bound as a reference on purpose: the later comparisons look at the adapter's own list and
    // not at a copy. It is valid only as long as warp lives.
    const std::vector<TestPatternItem>& warps = warp.getWarpNamesAndLocations();
    ASSERT_EQ(warps, (std::vector<TestPatternItem>{{1, L"eins"}}));

    answerWith(link.communicator, "null");
    EXPECT_THROW(warp.getWarpNamesAndLocations(), HalvaneParseException);
    // This reply passes as an array and fails only at the entry, where "first" is a text. The old
    // entry must survive this too, so the list may be replaced only after the conversion has
    // succeeded.
    answerWith(link.communicator, R"([{"first":"x","second":"y"}])");
    EXPECT_THROW(warp.getWarpNamesAndLocations(), HalvaneParseException);
    EXPECT_EQ(warps, (std::vector<TestPatternItem>{{1, L"eins"}}));

    // A successful call replaces the contents and does not append: {1, eins} is gone and two new
    // entries are there, at the same address.
    answerWith(link.communicator, R"([{"first":2,"second":"zwei"},{"first":3,"second":"drei"}])");
    EXPECT_EQ(&warp.getWarpNamesAndLocations(), &warps);
    EXPECT_EQ(warps, (std::vector<TestPatternItem>{{2, L"zwei"}, {3, L"drei"}}));
    EXPECT_NE(&warp.getBlendNamesAndLocations(), &warps) << "the two lists are separate";
}

TEST(JsonGeometryAdapters, ErrorRepliesReachTheCaller) {
    JaydevTest::ScriptedLink link;
    JsonBlending blending(&link.communicator);
    // The zero byte ending the reply is appended as a separate string, because a std::string built
    // from a plain literal would stop before it. The id 1 matches the first request of this
    // adapter.
    link.communicator.setResponder([](const std::string&) {
        return std::string(R"({"id":1,"error":{"code":-32601,"message":"no such method"}})") + std::string(1, '\0');
    });
    EXPECT_THROW(blending.showBlend(), HalvaneExceptionBase);
}

// The duration line belongs to success only: a save that fails logs its beginning and nothing
// more.
TEST(JsonGeometryAdapters, SavingABlendLogsItsDuration) {
    JaydevTest::ScriptedLink link;
    JsonBlending blending(&link.communicator);
    ScriptedCommunicator& communicator = link.communicator;
    // The scripted clock moves by 25 ms while the request is being answered, between the begin and
    // end of the measurement. The logged duration is therefore exactly 25 and does not depend on
    // how fast the test runs.
    communicator.setResponder([&communicator](const std::string&) {
        communicator.advanceMs(25);
        return std::string(R"({"id":1,"result":0})") + std::string(1, '\0');
    });
    {
        // The inner block ends this capture before the second one starts, so each capture holds
        // the lines of one save.
        PlyraTest::LogCapture log("DeviceManager.Jaydev.JsonBlending");
        blending.saveBlend(1, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(log.messages(), (std::vector<std::string>{"JsonBlending::saveBlend Begin",
                                                            "JsonBlending::saveBlend save done in 25 ms"}));
    }
    // The same adapter is used again, so this reply answers request 2.
    communicator.setResponder([](const std::string&) {
        return std::string(R"({"id":2,"error":{"code":1,"message":"full"}})") + std::string(1, '\0');
    });
    PlyraTest::LogCapture log("DeviceManager.Jaydev.JsonBlending");
    EXPECT_THROW(blending.saveBlend(1, nullptr, nullptr, nullptr, nullptr, nullptr), HalvaneExceptionBase);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"JsonBlending::saveBlend Begin"}));
}

// The begin and end lines of a warp operation must stay paired even when an exception leaves the
// call, or a log reader would see a scope that never ends.
TEST(JsonGeometryAdapters, WarpScopesCloseWhenTheCallFails) {
    std::mutex mutex;
    std::vector<std::string> lines;
    Instrumentation::setGlobalLogMessageHandler([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    });
    JaydevTest::ScriptedLink link;
    JsonWarp warp(&link.communicator);
    // The four operations below convert their result to a number, so a null result makes each of
    // them throw after its scope has been opened.
    answerWith(link.communicator, "null");
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"JsonWarp::previewWarp", [&] { warp.previewWarp(1, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"JsonWarp::saveWarp", [&] { warp.saveWarp(1, nullptr, false); }},
        {"JsonWarp::previewAll",
         [&] { warp.previewAll(1, 2, 3, 4, 5, 6, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"JsonWarp::saveAll",
         [&] { warp.saveAll(1, 2, 3, 4, 5, 6, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }},
    };
    for (const auto& [scope, operation] : operations) {
        SCOPED_TRACE(scope);
        // Without this, front() would still be the Begin line of the previous operation.
        lines.clear();
        EXPECT_THROW(operation(), HalvaneParseException);
        // front() and back() need a line to read, and Begin and End must be two separate lines.
        // Further lines in between are allowed.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines.front().find(scope), std::string::npos) << lines.front();
        EXPECT_NE(lines.front().find("Begin"), std::string::npos) << lines.front();
        // The last line is written while the exception leaves the call, so it must already be
        // there when EXPECT_THROW has caught it.
        EXPECT_NE(lines.back().find(scope), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("End"), std::string::npos) << lines.back();
    }
    lines.clear();
    link.communicator.setResponder({});
    answerWith(link.communicator, "none");
    warp.showWarp();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.front().find("JsonWarp::showWarp"), std::string::npos);
    // The handler refers to the local lines and mutex, so an empty one takes its place before the
    // test body ends and they go out of scope.
    Instrumentation::setGlobalLogMessageHandler({});
}

// An adapter can be built from a device or straight from a communicator. Both ways must give the
// same interface type and the same requests, so the two links get equal names and equal replies,
// leaving the constructor as the only difference.
TEST(JsonGeometryAdapters, AnAdapterOfADeviceSpeaksLikeOneOfItsOwnCommunicator) {
    // The raw pointer is kept beside the config so that the test can script this link and read its
    // writes after the device has been made.
    auto* deviceLink = new ScriptedCommunicator(L"dev:1");
    PlatformTesting::FakeDevice::Config config;
    config.communicator = deviceLink;
    PlatformTesting::FakeDevice device(config);
    ScriptedCommunicator own(L"dev:1");
    answerWith(*deviceLink, "1");
    answerWith(own, "1");

    JsonWarp fromDevice(&device);
    JsonWarp fromCommunicator(&own);
    EXPECT_EQ(fromDevice.getInterfaceType(), WarpInterface::interfaceTypeName);
    EXPECT_EQ(fromCommunicator.getInterfaceType(), WarpInterface::interfaceTypeName);
    JsonBlackLevel blackFromDevice(&device);
    EXPECT_EQ(blackFromDevice.getInterfaceType(), BlackLevelInterface::interfaceTypeName);

    // Both adapters make the same calls in the same order; the ids are part of the request text,
    // so an extra call on one side would make the lists differ.
    fromDevice.selectWarp(2);
    fromCommunicator.selectWarp(2);
    EXPECT_EQ(fromDevice.getLatency(), 1);
    EXPECT_EQ(fromCommunicator.getLatency(), 1);
    EXPECT_EQ(deviceLink->writes(), own.writes());
    // The equality above would also hold for two lists that are wrong in the same way, so one
    // request is checked literally: getLatency is the second call and carries id 2.
    EXPECT_EQ(own.writes().at(1),
              requestBytes(R"({"id":2,"jsonrpc":"2.0","method":"WarpInterface::getLatency","params":[]})"));
}

}  // namespace
