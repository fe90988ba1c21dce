#include "FeatureTestSupport.h"

#include "DeviceManager/Ombrin/features/OmbrinControl.h"
#include "Common/Utf.h"
#include "Devices/Observers.h"
#include "LogCapture.h"
#include <gtest/gtest.h>

using namespace OmbrinFeatureTest;

namespace {

class RecordingControlObserver : public ControlObserver {
public:
    explicit RecordingControlObserver(CallLog& log) : m_log(log) {}
    void autoSetupEnabledChanged(bool on) override { m_log.add(std::string("autoSetup ") + (on ? "1" : "0")); }
    void powerChanged(unsigned value) override { m_log.add("power " + std::to_string(value)); }
    void shutterChanged(unsigned value) override { m_log.add("shutter " + std::to_string(value)); }
    void inputChanged(unsigned index) override { m_log.add("input " + std::to_string(index)); }
    void inputListChanged(const std::vector<TestPatternItem>& list) override {
        m_log.add("inputList " + std::to_string(list.size()));
    }
    void powerNameChanged(const std::wstring& name) override { m_log.add("powerName " + Common::wideToUtf8(name)); }
    void shutterNameChanged(const std::wstring& name) override { m_log.add("shutterName " + Common::wideToUtf8(name)); }
    void inputEnabledChanged(bool on) override { m_log.add(std::string("inputEnabled ") + (on ? "1" : "0")); }

private:
    CallLog& m_log;
};

Json::Value notification(const std::string& text) {
    return json(text);
}

}  // namespace

TEST(OmbrinControl, PowerAndShutterTravelAsTheProjectorExpects) {
    Wire wire;
    SkippingClock clock;
    OmbrinControl control(nullptr, wire.interpreter());
    wire->setResult("control:get", json(R"({"value":2})"));
    wire->setResult("control:set", json("{}"));
    wire->setResult("get", "SHU", Json::Value(1));
    wire->setResult("set", Json::Value(true));

    EXPECT_EQ(control.getPower(), 2);
    EXPECT_TRUE(control.setPower(1));
    EXPECT_EQ(control.getShutter(), 1);
    EXPECT_TRUE(control.requestAutoSetup());
    control.setShutter(0);
    control.setInputSignal(4);
    const std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].method, "control:get");
    EXPECT_EQ(sent[0].params, json(R"({"code":"PWR"})"));
    EXPECT_EQ(sent[1].method, "control:set");
    EXPECT_EQ(sent[1].params, json(R"({"code":"PWR","value":1})"));
    EXPECT_EQ(sent[2].method, "get");
    EXPECT_EQ(sent[2].params, json(R"(["SHU"])"));
    EXPECT_EQ(sent[3].method, "set");
    EXPECT_EQ(sent[3].params, json(R"(["ASU",""])"));
    EXPECT_EQ(sent[4].params, json(R"(["SHU",0])"));
    EXPECT_EQ(sent[5].method, "set");
    EXPECT_EQ(sent[5].params, json(R"(["CHA",4])"));

    // A projector that does not answer.
    wire->setSilent("control:get");
    wire->setSilent("get", "SHU");
    EXPECT_EQ(clock.skipping([&] { return control.getPower(); }), -1);
    EXPECT_EQ(clock.skipping([&] { return control.getShutter(); }), 0);
    wire->setSilent("control:set");
    EXPECT_TRUE(clock.skipping([&] { return control.setPower(0); }));
}

TEST(OmbrinControl, FixedAnswersSendNothing) {
    Wire wire;
    OmbrinControl control(wire.interpreter(), true);
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinControl");
    control.setFactoryDefault(1);
    EXPECT_EQ(control.isSourceLocked(), -1);
    EXPECT_EQ(control.isAutoSetupEnabled(), -1);
    EXPECT_EQ(control.getSignalStatus(), L"");
    EXPECT_EQ(control.getOptionalInputSignalDescription(2), L"");
    EXPECT_EQ(control.getAutomaticInputCycling(), 0u);
    control.setSourceLocked(1);
    control.setAutomaticInputCycling(1);
    EXPECT_TRUE(wire.sent().empty());
    EXPECT_TRUE(log.contains("setFactoryDefault() : 1 "));
}

TEST(OmbrinControl, TheInputListIsOneObjectRefilledFromTheProjector) {
    Wire wire;
    OmbrinControl control(nullptr, wire.interpreter());
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinControl");
    wire->setAnswers("getProperties", "CHA",
                     {PlyraTest::FakeJsonRpcProjector::Answer::withResult(json(R"({"list":[[1,"HDMI"],[5,"DP"]]})")),
                      PlyraTest::FakeJsonRpcProjector::Answer::withError(-1, "busy"),
                      PlyraTest::FakeJsonRpcProjector::Answer::withResult(json(R"({"value":5})"))});
    const std::vector<TestPatternItem>& first = control.getInputSignalList();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1], TestPatternItem(5, L"DP"));
    const std::vector<TestPatternItem>& second = control.getInputSignalList();  // the error answer
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.size(), 2u) << "a failed request keeps the list";
    bool warned = false;
    for (const auto& entry : log.entries()) {
        if (entry.level == "WARN" &&
            entry.message.rfind("Result null or error sending json message; message: {", 0) == 0)
            warned = entry.message.size() > 2 && entry.message.substr(entry.message.size() - 2) == "\n\n";
    }
    EXPECT_TRUE(warned) << "the warning names the reply text, which ends with its own line feed";
    const std::vector<TestPatternItem>& third = control.getInputSignalList();  // no "list"
    EXPECT_EQ(&first, &third);
    EXPECT_EQ(third.size(), 2u);
    EXPECT_TRUE(log.contains("Input List is Empty and won't be initialized"));
    const std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].method, "getProperties");
    EXPECT_EQ(sent[0].params, json(R"(["CHA"])"));
}

TEST(OmbrinControl, NotificationsReachTheObserver) {
    Wire wire;
    CallLog calls;
    RecordingControlObserver observer(calls);
    OmbrinControl control(nullptr, wire.interpreter());
    control.registerObserver(&observer);
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinControl");

    wire->notify("notify", notification(R"({"code":"PWR","value":1,"list":[[0,"Off"],[1,"On"],[1,"Twice"]]})"));
    wire->notify("notify", notification(R"({"code":"PWR","value":3})"));
    wire->notify("notify", notification(R"({"code":"CHA","list":[[7,"SDI"],[9,"HDMI"]],"value":9})"));
    wire->notify("notify", notification(R"({"code":"CHA","value":4,"enabled":false})"));
    wire->notify("notify", notification(R"({"code":"SHU","value":0})"));
    wire->notify("notify", notification(R"({"code":"ASU","enabled":true})"));
    ASSERT_TRUE(calls.waitFor(wire, 9));
    const std::vector<std::string> expected = {"power 1", "powerName On",   "power 3",   "inputList 2", "input 1",
                                               "input 0", "inputEnabled 0", "shutter 0", "autoSetup 1"};
    EXPECT_EQ(calls.calls(), expected);
    EXPECT_TRUE(log.contains("Input 4 is not in the input list"));
    const std::vector<TestPatternItem>& list = control.getInputSignalList();
    ASSERT_EQ(list.size(), 2u) << "the notification refilled the list";
    EXPECT_EQ(list[0], TestPatternItem(7, L"SDI"));
}

TEST(OmbrinControl, UpdateObserversSendsTheListenerSequence) {
    Wire wire;
    OmbrinControl control(nullptr, wire.interpreter());
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinControl");
    control.updateObservers();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"addListener", "PWR"},    {"addListener", "SHU"},    {"addListener", "CHA"},    {"addListener", "ASU"},
        {"removeListener", "PWR"}, {"removeListener", "SHU"}, {"removeListener", "CHA"}, {"addListener", "ASU"}};
    const std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].method, expected[i].first);
        Json::Value params(Json::arrayValue);
        params.append(expected[i].second);
        params.append(true);
        EXPECT_EQ(sent[i].params, params);
    }
    EXPECT_TRUE(log.contains("OmbrinControl::updateObservers() : Should not reach this point."));
}
