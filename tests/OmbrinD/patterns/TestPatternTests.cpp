/*
 * Checks the point targets and the projector's internal patterns through the JSON requests they
 * cause and the notifications they handle. A pattern object shares the wire's interpreter with a
 * sprite processor; a test calls it, then compares the methods and parameters sent since the last
 * mark. Replies have to be set before the call that needs them, and marking the wire again
 * separates one step from the next.
 */
#include "../features/FeatureTestSupport.h"

#include "DeviceManager/Ombrin/patterns/DaventaTestPattern.h"
#include "DeviceManager/Ombrin/patterns/OmbrinTestPattern.h"
#include "LogCapture.h"
#include <gtest/gtest.h>

using OmbrinFeatureTest::json;
using OmbrinFeatureTest::Sent;
using OmbrinFeatureTest::Wire;

namespace {

// A wire whose projector has a sprite engine of `version`.
struct PatternWire {
    explicit PatternWire(int version) {
        wire->setResult("sprites:version", json("{\"version\":" + std::to_string(version) + "}"));
        wire->setResult("sprites:loadPixmaps", Json::Value(5));
        wire->setResult("sprites:drawSprites", Json::Value(9));
        for (const char* method : {"sprites:moveSprites", "sprites:clearPixmaps"})
            wire->setResult(method, Json::Value(true));
        // The replies are in place before the processor is built, and the mark after it keeps
        // requests made during construction out of the tests' counts.
        sprites = std::make_shared<OmbrinSpriteProcessor>(wire.interpreter());
        wire.mark();
    }
    std::vector<std::string> methods() {
        std::vector<std::string> found;
        for (const Sent& sent : wire.sent())
            found.push_back(sent.method);
        return found;
    }
    Json::Value paramsOf(const std::string& method) {
        // The first match since the last mark wins; without a match the result is a null
        // Json::Value.
        for (const Sent& sent : wire.sent())
            if (sent.method == method)
                return sent.params;
        return Json::Value();
    }
    Wire wire;
    std::shared_ptr<OmbrinSpriteProcessor> sprites;
};

// Draw and move requests both carry their sprites in "packed", so one decoder serves both. Just
// the top left corners are kept, in the order sent.
std::vector<Point<int, 2>> placedAt(const Json::Value& drawOrMove) {
    std::vector<Point<int, 2>> at;
    for (const auto& record : OmbrinSpriteProcessor::decodeSpriteDataFromBase64String(drawOrMove["packed"].asString()))
        at.emplace_back(record.left, record.top);
    return at;
}

const std::vector<std::string> kFullDraw{"sprites:clearPixmaps", "sprites:loadPixmaps", "sprites:drawSprites"};

TEST(OmbrinTestPattern, DrawsPointTargetsAndMovesThem) {
    PatternWire p(3);
    OmbrinTestPattern pattern(nullptr, p.wire.interpreter(), p.sprites);
    pattern.enablePointTestPattern(true);
    EXPECT_TRUE(p.methods().empty()) << "no points, nothing drawn";
    pattern.setPointTestPattern({{100, 100}, {200, 50}});
    EXPECT_EQ(p.methods(), kFullDraw);
    EXPECT_EQ(p.paramsOf("sprites:clearPixmaps"), json(R"({"location":"post","sync":true})"));
    const Json::Value load = p.paramsOf("sprites:loadPixmaps");
    EXPECT_EQ(load["location"], "post");
    ASSERT_EQ(load["pixmaps"].size(), 1u);
    EXPECT_EQ(load["pixmaps"][0]["width"], 11);
    EXPECT_EQ(load["pixmaps"][0]["height"], 11);
    EXPECT_EQ(load["pixmaps"][0]["data"], pattern.getPointTarget(2, 11).data);
    // An 11 pixel target is centred on its point, so its corner lies 5 pixels up and left: (200,
    // 50) gives (195, 45) and (100, 100) gives (95, 95). The last point comes first in the
    // request.
    EXPECT_EQ(placedAt(p.paramsOf("sprites:drawSprites")), (std::vector<Point<int, 2>>{{195, 45}, {95, 95}}));

    p.wire.mark();
    pattern.setPointTestPattern({{110, 100}, {200, 60}});
    // The number of points is unchanged and the pixmap is already loaded, so one move request
    // replaces the clear, load and draw.
    EXPECT_EQ(p.methods(), (std::vector<std::string>{"sprites:moveSprites"}));
    EXPECT_EQ(placedAt(p.paramsOf("sprites:moveSprites")), (std::vector<Point<int, 2>>{{195, 55}, {105, 95}}));

    p.wire.mark();
    pattern.setPointTestPatternColor(TestPatternInterface::Red);
    // A new colour needs a new pixmap, which a move cannot supply, so the full sequence runs
    // again.
    EXPECT_EQ(p.methods(), kFullDraw);
    EXPECT_EQ(p.paramsOf("sprites:loadPixmaps")["pixmaps"][0]["data"], pattern.getPointTarget(4, 11).data);

    p.wire.mark();
    pattern.enablePointTestPattern(false);
    EXPECT_EQ(p.methods(), (std::vector<std::string>{"sprites:clearPixmaps"}));
    p.wire.mark();
    pattern.enablePointTestPattern(true);
    // The points outlive the switching off: enabling draws them again without another
    // setPointTestPattern().
    EXPECT_EQ(p.methods(), kFullDraw);
}

TEST(OmbrinTestPattern, RedrawsWhereTheEngineCannotMove) {
    // With engine version 1 the same change of points that is a single move under version 3 takes
    // the full sequence.
    PatternWire p(1);
    OmbrinTestPattern pattern(nullptr, p.wire.interpreter(), p.sprites);
    pattern.enablePointTestPattern(true);
    pattern.setPointTestPattern({{100, 100}, {200, 50}});
    p.wire.mark();
    pattern.setPointTestPattern({{110, 100}, {200, 60}});
    EXPECT_EQ(p.methods(), kFullDraw);
}

TEST(OmbrinTestPattern, TargetsAreRingsOfTheColour) {
    PatternWire p(3);
    OmbrinTestPattern pattern(nullptr, p.wire.interpreter(), p.sprites);
    const auto pixels = [&](int colour) {
        return OmbrinSpriteProcessor::decodePixmapsDataFromBase64String(pattern.getPointTarget(colour, 11).data);
    };
    const auto black = pixels(8);
    // The pixels are stored row by row, 11 x 11 = 121 of them, so the index is row * 11 + column.
    // Index 60 is row 5, column 5, and index 12 is row 1, column 1. From the edge to the centre,
    // ring and clear pixels alternate.
    ASSERT_EQ(black.size(), 121u);
    // Full green reads 31 after decoding, not 255.
    const Ombrin::PixelColour ring(0, 0, 0, 1), clear(0, 0, 0, 0), green(0, 31, 0, 1);
    EXPECT_EQ(black[0], ring);
    EXPECT_EQ(black[12], clear);         // row 1, column 1
    EXPECT_EQ(black[2 * 11 + 5], ring);  // row 2
    EXPECT_EQ(black[60], clear);         // the centre
    EXPECT_EQ(black[4 * 11 + 5], ring);  // row 4
    const auto other = pixels(9);
    // Colour number 9 gets the same target as number 2, which is green.
    EXPECT_EQ(other, pixels(2));
    EXPECT_EQ(other[0], green);
    // The colour field is white here although the pixmap itself was asked for in colour 4; the
    // visible colour is in the data.
    EXPECT_EQ(pattern.getPointTarget(4, 11).colour, Ombrin::PixelColour(255, 255, 255, 1));
}

// Turns each callback into a short text in one log, so a test can compare the order of calls
// across the different callbacks.
class PatternRecorder : public TestPatternObserver {
public:
    void patternChanged(unsigned index) override { log.add("pattern " + std::to_string(index)); }
    void patternListChanged(const std::vector<TestPatternItem>& list) override {
        log.add("list " + std::to_string(list.size()));
    }
    void enabledChanged(bool enabled) override { log.add(enabled ? "enabled" : "disabled"); }
    OmbrinFeatureTest::CallLog log;
};

TEST(OmbrinTestPattern, InternalPatternsListAndSelection) {
    PatternWire p(3);
    OmbrinTestPattern pattern(nullptr, p.wire.interpreter(), p.sprites);
    p.wire->setResult("getProperties", "ITP", json(R"({"list":[[1,"Grid"],[3,"White"]]})"));
    p.wire->setResult("set", "ITP", Json::Value(true));
    p.wire->setResult("get", "ITP", Json::Value(3));
    // The first selection fetches the list before it sets anything. Number 7 is not in the list of
    // 1 and 3, so 0 is sent in its place.
    pattern.setInternalTestPattern(7);
    std::vector<Sent> sent = p.wire.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "getProperties");
    EXPECT_EQ(sent[1].method, "set");
    EXPECT_EQ(sent[1].params, json(R"(["ITP",0])"));
    p.wire.mark();
    pattern.setInternalTestPattern(3);
    sent = p.wire.sent();
    // The list is kept from the first selection, so this one needs only the "set" request.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params, json(R"(["ITP",3])"));
    EXPECT_EQ(pattern.getInternalTestPatternList(), (std::vector<TestPatternItem>{{1, L"Grid"}, {3, L"White"}}));
    EXPECT_EQ(pattern.getInternalTestPattern(), 3);
    EXPECT_TRUE(pattern.isInternalTestPatternShowing());
    p.wire->setError("get", "ITP", 1, "no");
    // An error reply to "get" reads as pattern 0, which counts as not showing.
    EXPECT_EQ(pattern.getInternalTestPattern(), 0);
    EXPECT_FALSE(pattern.isInternalTestPatternShowing());

    PatternRecorder observer;
    p.wire.mark();
    pattern.registerObserver(&observer);
    ASSERT_EQ(p.wire.sent().size(), 1u);
    EXPECT_EQ(p.wire.sent()[0].method, "addListener");
    EXPECT_EQ(p.wire.sent()[0].params, json(R"(["ITP",true])"));
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinTestPattern");
    // Observers get the position in the list, not the projector's number: 3 is the second entry,
    // so "pattern 1" is logged. The value 12 is not in the list and gives "pattern 0" along with
    // the mismatch message.
    p.wire->notify("notify", json(R"({"code":"ITP","value":3})"));
    p.wire->notify("notify", json(R"({"code":"ITP","value":12})"));
    p.wire->notify("notify", json(R"({"code":"ITP","list":[[4,"Red"]],"enabled":false})"));
    // Three notifications make four calls, since the last one carries both a list and an enabled
    // flag; the list is reported first.
    ASSERT_TRUE(observer.log.waitFor(p.wire, 4));
    EXPECT_EQ(observer.log.calls(), (std::vector<std::string>{"pattern 1", "pattern 0", "list 1", "disabled"}));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"MISMATCHED ITP LIST AND PROJECTOR VALUE"}));

    p.wire.mark();
    pattern.updateObservers();
    sent = p.wire.sent();
    ASSERT_EQ(sent.size(), 2u);
    // The listener is added before one is removed, and this order is part of the check.
    EXPECT_EQ(sent[0].method, "addListener");
    EXPECT_EQ(sent[1].method, "removeListener");
    EXPECT_EQ(sent[1].params, json(R"(["ITP",true])"));
    // The observer is declared after the pattern and is therefore destroyed first, so it has to be
    // deregistered while it still exists.
    pattern.deregisterObserver(&observer);
}

// A list the projector pushes is read as one it is asked for: the OEM variant maps its native
// numbers by name, so the observer, the selection and a pushed value all see internal indexes.
TEST(OmbrinTestPattern, APushedListGoesThroughTheVariantsNameMap) {
    PatternWire p(3);
    DaventaTestPattern pattern(nullptr, p.wire.interpreter(), p.sprites);
    p.wire->setResult("set", "ITP", Json::Value(true));
    PatternRecorder observer;
    pattern.registerObserver(&observer);
    // By name, native 12 (White) becomes internal 3 and native 2 (Black) becomes internal 5. The
    // pushed value 2 is then Black, the second entry, reported as "pattern 1".
    p.wire->notify("notify", json(R"({"code":"ITP","list":[[12,"White"],[2,"Black"]]})"));
    p.wire->notify("notify", json(R"({"code":"ITP","value":2})"));
    ASSERT_TRUE(observer.log.waitFor(p.wire, 2));
    EXPECT_EQ(observer.log.calls(), (std::vector<std::string>{"list 2", "pattern 1"}));
    EXPECT_EQ(pattern.getInternalTestPatternList(), (std::vector<TestPatternItem>{{3, L"White"}, {5, L"Black"}}));

    p.wire.mark();
    pattern.setInternalTestPattern(5);
    const std::vector<Sent> sent = p.wire.sent();
    // The pushed list is enough for the selection: no list is requested, and internal 5 goes out
    // as native 2.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params, json(R"(["ITP",2])"));
    pattern.deregisterObserver(&observer);
}

}  // namespace
