#include "FeatureTestSupport.h"

#include "DeviceManager/Ombrin/features/OmbrinLens.h"
#include "DeviceManager/Ombrin/features/OmbrinRelativeLens.h"
#include "Devices/Observers.h"
#include <gtest/gtest.h>
#include <functional>

using namespace OmbrinFeatureTest;

namespace {

class LensRecorder : public LensObserver {
public:
    void horizontalOffsetEnabled(bool on) override { log.add(std::string("hEnabled ") + (on ? "1" : "0")); }
    void horizontalOffsetMinimum(int v) override { log.add("hMin " + std::to_string(v)); }
    void horizontalOffsetMaximum(int v) override { log.add("hMax " + std::to_string(v)); }
    void horizontalOffsetValue(int v) override { log.add("hValue " + std::to_string(v)); }
    void verticalOffsetValue(int v) override { log.add("vValue " + std::to_string(v)); }
    void focusMinimum(int v) override { log.add("fMin " + std::to_string(v)); }
    void focusMaximum(int v) override { log.add("fMax " + std::to_string(v)); }
    void zoomEnabled(bool on) override { log.add(std::string("zEnabled ") + (on ? "1" : "0")); }
    CallLog log;
};

}  // namespace

TEST(OmbrinLens, PropertiesFillOnlyWhatTheProjectorSays) {
    Wire wire;
    SkippingClock clock;
    OmbrinLens lens(nullptr, wire.interpreter());
    wire->setResult("getProperties", "FCS", json(R"({"value":5,"min":0})"));
    EXPECT_EQ(lens.getFocusMax(), -1);
    EXPECT_EQ(lens.getFocusMin(), 0);
    int min = 11, max = 22;
    lens.getFocusRange(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 22);
    EXPECT_FALSE(lens.isFocusEnabled());
    wire->setResult("getProperties", "LVO", json(R"({"value":-3,"min":-100,"max":100,"enabled":true})"));
    int vmax = 0;
    lens.getVerticalOffsetMax(vmax);
    EXPECT_EQ(vmax, 100);
    EXPECT_TRUE(lens.isVerticalOffsetEnabled());
    wire->setResult("get", "ZOM", Json::Value(42));
    EXPECT_EQ(lens.getZoom(), 42);
    wire->setResult("set", Json::Value(true));
    lens.setHorizontalOffset(-7);
    const std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0].method, "getProperties");
    EXPECT_EQ(sent[0].params, json(R"(["FCS"])"));
    EXPECT_EQ(sent[6].params, json(R"(["ZOM"])"));
    EXPECT_EQ(sent[7].method, "set");
    EXPECT_EQ(sent[7].params, json(R"(["LHO",-7])"));
    EXPECT_EQ(lens.getStringCommand(static_cast<OmbrinLens::LENS_COMMAND>(4)), "");

    // Silence: every reference keeps its value, and the answer is still true.
    wire->setSilent("getProperties");
    for (const char* code : {"FCS", "ZOM", "LHO", "LVO"})
        wire->setSilent("getProperties", code);
    int v[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bool e[4] = {true, false, true, false};
    wire.mark();
    EXPECT_TRUE(clock.skipping([&] {
        return lens.getLensValues(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], e[0], e[1],
                                  e[2], e[3]);
    }));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(v[i], i + 1);
    EXPECT_TRUE(e[0] && !e[1] && e[2] && !e[3]);
    const std::vector<Sent> silent = wire.sentAtLeast(4);
    ASSERT_EQ(silent.size(), 4u);
    EXPECT_EQ(silent[3].params, json(R"(["LVO"])"));
    EXPECT_EQ(clock.skipping([&] { return lens.getFocusMin(); }), -1);
}

TEST(OmbrinLens, LensValuesTakeMinimumMaximumAndValuePerAxis) {
    Wire wire;
    OmbrinLens lens(nullptr, wire.interpreter());
    wire->setResult("getProperties", "FCS", json(R"({"value":5,"min":1,"max":9,"enabled":true})"));
    wire->setResult("getProperties", "ZOM", json(R"({"value":50,"min":10,"max":90})"));
    wire->setResult("getProperties", "LHO", json(R"({"enabled":true})"));
    wire->setResult("getProperties", "LVO", json(R"({"value":-2})"));
    int v[12] = {0};
    bool e[4] = {false, true, false, true};
    EXPECT_TRUE(lens.getLensValues(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], e[0], e[1],
                                   e[2], e[3]));
    const int expected[12] = {1, 9, 5, 10, 90, 50, 0, 0, 0, 0, 0, -2};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(v[i], expected[i]) << i;
    EXPECT_TRUE(e[0]);
    EXPECT_TRUE(e[1]) << "zoom says nothing of enabled";
    EXPECT_TRUE(e[2]);
    EXPECT_TRUE(e[3]);
}

TEST(OmbrinLens, NotificationsAndASecondObserver) {
    Wire wire;
    OmbrinLens lens(nullptr, wire.interpreter());
    LensRecorder first, second;
    lens.registerObserver(&first);
    wire->notify("notify", json(R"({"code":"LHO","min":-5})"));
    wire->notify("notify", json(R"({"code":"LHO","value":3,"enabled":true})"));
    wire->notify("notify", json(R"({"code":"FCS","min":1,"max":9})"));
    wire->notify("notify", json(R"({"code":"LVO","value":"up","enabled":"x"})"));
    wire->notify("notify", json(R"({"code":"ZOM","enabled":false})"));
    ASSERT_TRUE(first.log.waitFor(wire, 5));
    EXPECT_EQ(first.log.calls(),
              (std::vector<std::string>{"hValue 3", "hEnabled 1", "fMin 1", "fMax 9", "zEnabled 0"}));
    lens.registerObserver(&second);
    std::size_t adds = 0;
    for (const Sent& s : wire.sent())
        adds += s.method == "addListener" ? 1 : 0;
    EXPECT_EQ(adds, 8u);
    wire->notify("notify", json(R"({"code":"LVO","value":4})"));
    ASSERT_TRUE(second.log.waitFor(wire, 1));
    EXPECT_EQ(second.log.calls(), (std::vector<std::string>{"vValue 4"})) << "handlers were installed once";
    EXPECT_EQ(first.log.count(), 5u);

    wire.mark();
    lens.updateObservers();
    const std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[3].params, json(R"(["LVO",true])"));
    EXPECT_EQ(sent[4].method, "removeListener");
    EXPECT_EQ(sent[4].params, json(R"(["FCS",true])"));
    EXPECT_EQ(sent[7].params, json(R"(["LVO",true])"));
}

TEST(OmbrinRelativeLens, RunsStopsAndStepsAreOneSetEach) {
    struct MoveCase {
        const char* name;
        std::function<void(OmbrinRelativeLens&)> move;
        const char* params;
    };
    const MoveCase cases[] = {
        {"start zoom back", [](OmbrinRelativeLens& l) { l.startZoomMove(false); }, R"(["LMV+ZRUN",-1])"},
        {"stop zoom", [](OmbrinRelativeLens& l) { l.stopZoomMove(); }, R"(["LMV+ZRUN",0])"},
        {"start focus", [](OmbrinRelativeLens& l) { l.startFocusMove(true); }, R"(["LMV+FRUN",1])"},
        {"stop horizontal", [](OmbrinRelativeLens& l) { l.stopHorizontalOffsetMove(); }, R"(["LMV+HRUN",0])"},
        {"start vertical", [](OmbrinRelativeLens& l) { l.startVerticalOffsetMove(true); }, R"(["LMV+VRUN",1])"},
        {"step vertical", [](OmbrinRelativeLens& l) { l.stepVerticalOffsetMove(-3); }, R"(["LMV+VSTP",-3])"},
        {"step zero", [](OmbrinRelativeLens& l) { l.stepFocusMove(0); }, R"(["LMV+FSTP",0])"},
        {"step zoom", [](OmbrinRelativeLens& l) { l.stepZoomMove(12); }, R"(["LMV+ZSTP",12])"},
        {"step horizontal", [](OmbrinRelativeLens& l) { l.stepHorizontalOffsetMove(-1); }, R"(["LMV+HSTP",-1])"},
    };
    Wire wire;
    wire->setResult("set", Json::Value(true));
    OmbrinRelativeLens lens(nullptr, wire.interpreter());
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        wire.mark();
        c.move(lens);
        const std::vector<Sent> sent = wire.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "set");
        EXPECT_EQ(sent[0].params, json(c.params));
    }
    class AnyObserver : public LensObserver {
    } observer;
    wire.mark();
    lens.registerObserver(&observer);
    EXPECT_TRUE(lens.hasObservers());
    EXPECT_TRUE(wire.sent().empty());
    lens.deregisterObserver(&observer);
}
