/*
 * Runs an OmbrinWarpImpl against a scripted Wire and compares the values it returns, the calls it
 * sends and the errors it logs. Each test builds the Wire first and hands its interpreter to the
 * implementation, sets an answer for a method, calls the implementation and then reads back what
 * was sent. Location 0 on the wire stands for the internal value -2 in both directions. A failed
 * request leaves a default or the old value and throws nothing.
 */
#include "../features/FeatureTestSupport.h"

#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace OmbrinFeatureTest;

namespace {
using Locations = std::vector<std::pair<int, std::wstring>>;
}

TEST(WarpImplLocations, ListsNamesWithLocationZeroAsNoGeometry) {
    Wire wire;
    SkippingClock clock;
    OmbrinWarpImpl impl(wire.interpreter());
    PlyraTest::LogCapture log("DeviceManager.Ombrin.WarpImpl");

    wire->setResult("getProperties", "WRP+SLCT", json(R"({"list":[[0,"a"],[3,"b"]]})"));
    // The stale entry shows that a good answer replaces the list instead of adding to it.
    Locations list{{9, L"old"}};
    impl.getItemNamesAndMemoryLocations("WRP+SLCT", list);
    EXPECT_EQ(list, (Locations{{-2, L"a"}, {3, L"b"}}));
    std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "getProperties");
    EXPECT_EQ(sent[0].params, json(R"(["WRP+SLCT"])"));

    // Without "list", a malformed entry or an error: the list stays.
    const char* keeping[] = {R"({"value":1})", R"({"list":[[1,"x"],["2","y"]]})"};
    // The second answer holds a good entry before the bad one, whose number is a string. Not even
    // the good entry may reach the caller's list.
    for (const char* answer : keeping) {
        SCOPED_TRACE(answer);
        wire->setResult("getProperties", "WRP+SLCT", json(answer));
        impl.getItemNamesAndMemoryLocations("WRP+SLCT", list);
        EXPECT_EQ(list, (Locations{{-2, L"a"}, {3, L"b"}}));
    }
    wire->setError("getProperties", "WRP+SLCT", -1, "no");
    impl.getItemNamesAndMemoryLocations("WRP+SLCT", list);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_TRUE(log.contains("getItemNamesAndMemoryLocations(WRP+SLCT) error. Message: "));
}

TEST(WarpImplLocations, ReadsAndSelectsTheActiveLocation) {
    Wire wire;
    SkippingClock clock;
    OmbrinWarpImpl impl(wire.interpreter());
    PlyraTest::LogCapture log("DeviceManager.Ombrin.WarpImpl");

    // Pairs an answer with the location expected for it. 0 maps to -2 and 3 passes unchanged. An
    // array in place of an object also ends as -2, but leaves the error that the log check below
    // looks for.
    const std::pair<const char*, int> reads[] = {{R"({"value":0})", -2}, {R"({"value":3})", 3}, {R"([1])", -2}};
    for (const auto& [answer, location] : reads) {
        SCOPED_TRACE(answer);
        wire->setResult("getProperties", "WRP+SLCT", json(answer));
        EXPECT_EQ(impl.getWarpLocation(), location);
    }
    EXPECT_TRUE(log.contains("getWarpLocation error. Message: "));

    wire->setResult("set", Json::Value(true));
    // Leaves the reads above out of sent(), so index 0 is the first selectWarp.
    wire.mark();
    impl.selectWarp(-2);
    impl.selectWarp(4);
    std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "set");
    EXPECT_EQ(sent[0].params, json(R"(["WRP+SLCT",0])"));
    EXPECT_EQ(sent[1].params, json(R"(["WRP+SLCT",4])"));
    wire->setError("set", -1, "refused");
    impl.selectWarp(5);
    EXPECT_TRUE(log.contains("selectWarp(5) error. Message: "));
}

TEST(WarpImplLocations, RangeNamesAndStoredFiles) {
    Wire wire;
    SkippingClock clock;
    OmbrinWarpImpl impl(wire.interpreter());
    PlyraTest::LogCapture log("DeviceManager.Ombrin.WarpImpl");

    wire->setError("geometry:getIndexList", -32601, "Method not found");
    EXPECT_EQ(impl.getWarpMemLocRange(), std::make_pair(1, 4));
    // The range runs from 2 to 7 although 4 to 6 are absent, so a number inside it need not be a
    // stored index.
    wire->setResult("geometry:getIndexList", json("[2,3,7]"));
    EXPECT_EQ(impl.getWarpMemLocRange(), std::make_pair(2, 7));
    // An empty list has no ends to report and gives the same 1 to 4 as the failed call.
    wire->setResult("geometry:getIndexList", json("[]"));
    EXPECT_EQ(impl.getWarpMemLocRange(), std::make_pair(1, 4));

    wire->setResult("geometry:recall", Json::Value("warp_2.K7VW"));
    wire->setResult("geometry:rename", Json::Value(true));
    wire.mark();
    EXPECT_EQ(impl.getGeometryFileName(2, "warp"), "warp_2.K7VW");
    impl.nameWarp(3, L"Links \u00e4");
    std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "geometry:recall");
    EXPECT_EQ(sent[0].params, json(R"({"idx":2,"type":"warp"})"));
    EXPECT_EQ(sent[1].method, "geometry:rename");
    // The wide character 00e4 travels as the two UTF-8 bytes C3 A4.
    EXPECT_EQ(sent[1].params, json("{\"idx\":3,\"name\":\"Links \xC3\xA4\",\"type\":\"warp\"}"));

    wire->setError("geometry:recall", -1, "empty");
    EXPECT_EQ(impl.getGeometryFileName(4, "blendW"), "");
    EXPECT_TRUE(log.contains("geometry:recall(4, blendW))) error. Message: "));
    wire->setError("geometry:rename", -1, "locked");
    impl.nameWarp(3, L"x");
    EXPECT_TRUE(log.contains("geometry:rename (nameWarp( 3, x)) error. Message: "));
}
