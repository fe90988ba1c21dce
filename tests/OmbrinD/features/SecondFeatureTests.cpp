/*
 * Checks five projector features against a fake JSON-RPC projector: check patterns, lamp history,
 * lamp alignment, network and interrogator. Each test scripts answers on the Wire, calls the
 * feature and compares the requests that were sent, in order, with literal JSON. Notifications
 * travel the other way: the test injects them through the Wire, and a recorder turns the observer
 * callbacks into lines of text. Answers that are errors, have the wrong type or never come are
 * scripted too, because the features treat them differently: some log, some return a fallback and
 * some throw.
 */
#include "FeatureTestSupport.h"

#include "Common/HalvaneException.h"
#include "Communicator/DeviceException.h"
#include "DeviceManager/Ombrin/features/OmbrinCheckPattern.h"
#include "DeviceManager/Ombrin/features/OmbrinInterrogator.h"
#include "DeviceManager/Ombrin/features/OmbrinLamp.h"
#include "DeviceManager/Ombrin/features/OmbrinLampLOC.h"
#include "DeviceManager/Ombrin/features/OmbrinNetwork.h"
#include "Devices/Observers.h"
#include "LogCapture.h"
#include <gtest/gtest.h>
#include <log4cxx/level.h>
#include <stdexcept>
#include <string>

using namespace OmbrinFeatureTest;

namespace {

std::string bit(bool on) {
    return on ? "1" : "0";
}

// Writes every callback it overrides into one log, so a test can compare the order across
// different callbacks and not just the values. The prefixes must stay distinct, since a line is
// the only trace of which callback ran.
class LocRecorder : public LampLOCObserver {
public:
    void xPositionChanged(int v) override { log.add("x " + std::to_string(v)); }
    void xMinimumChanged(int v) override { log.add("xMin " + std::to_string(v)); }
    void xMaximumChanged(int v) override { log.add("xMax " + std::to_string(v)); }
    void yPositionChanged(int v) override { log.add("y " + std::to_string(v)); }
    void zPositionChanged(int v) override { log.add("z " + std::to_string(v)); }
    void zMinimumChanged(int v) override { log.add("zMin " + std::to_string(v)); }
    void zMaximumChanged(int v) override { log.add("zMax " + std::to_string(v)); }
    void intensityChanged(int v) override { log.add("light " + std::to_string(v)); }
    void autoAlignmentProgress(int v) override { log.add("progress " + std::to_string(v)); }
    void autoAlignmentRunning(bool on) override { log.add("running " + bit(on)); }
    CallLog log;
};

class NetworkRecorder : public NetworkObserver {
public:
    void ipAddressChanged(const std::string& v) override { log.add("ip " + v); }
    void netMaskChanged(const std::string& v) override { log.add("mask " + v); }
    void gatewayChanged(const std::string& v) override { log.add("gateway " + v); }
    void dhcpChanged(bool on) override { log.add("dhcp " + bit(on)); }
    void addressChangeDone(bool ok) override { log.add("done " + bit(ok)); }
    CallLog log;
};

// Opens the lamp's base observer list.
class OpenLamp : public OmbrinLamp {
public:
    using OmbrinLamp::OmbrinLamp;
    // Compares addresses in a snapshot of the base class's list, so it tells whether this very
    // object was stored there, which hasObservers() alone would not show.
    bool baseHolds(Observer* observer) const {
        for (Observer* held : observersSnapshot())
            if (held == observer)
                return true;
        return false;
    }
};

// Makes getStrCommand callable from the tests, so that a command number without a code can be
// passed to it directly.
class OpenLampLOC : public OmbrinLampLOC {
public:
    using OmbrinLampLOC::getStrCommand;
    using OmbrinLampLOC::OmbrinLampLOC;
};

}  // namespace

// ---- check patterns -------------------------------------------------------------------------

TEST(OmbrinCheckPattern, DrawsChecksAndCosinesAndAlwaysClearsTheVisiblePattern) {
    Wire wire;
    OmbrinCheckPattern checks(nullptr, wire.interpreter());
    wire->setResult("checks:drawPattern", Json::Value(true));
    wire->setResult("checks:clearPattern", Json::Value(true));
    // The arguments are xSize, ySize, xShift, yShift, then sync, subliminal and sine. The last
    // flag picks the mode text: false gives "check" here and true gives "cos" in the next call.
    checks.displayCheckPattern(1, 1, 0, 0, true, false, false);
    checks.displayCheckPattern(8, 6, 3, 2, false, false, true);
    checks.clearCheckPattern(true);
    const std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].method, "checks:drawPattern");
    EXPECT_EQ(sent[0].params,
              json(R"({"mode":"check","subliminal":false,"sync":true,"xShift":0,"xSize":1,"yShift":0,"ySize":1})"));
    EXPECT_EQ(sent[1].params,
              json(R"({"mode":"cos","subliminal":false,"sync":false,"xShift":3,"xSize":8,"yShift":2,"ySize":6})"));
    EXPECT_EQ(sent[2].method, "checks:clearPattern");
    // Clearing takes just the sync flag. The request still carries "subliminal", fixed to false,
    // so it is the visible pattern that gets cleared.
    EXPECT_EQ(sent[2].params, json(R"({"sync":true,"subliminal":false})"));
}

TEST(OmbrinCheckPattern, RefusesBadParametersBeforeSendingInOrder) {
    struct Case {
        int xSize, ySize, xShift, yShift;
        const char* log;
        const char* message;
    };
    // The rows also fix the order of the checks. The first row has four bad values but expects the
    // complaint about xSize, and the third has two bad shifts but expects xShift, so checking
    // stops at the first failure. Sizes must be at least 1 and shifts at least 0.
    const Case cases[] = {
        {0, 0, -1, -1, "checks:drawPattern requires parameter xSize ( 0 to be >= 1 ) ",
         "checks:drawPattern requires parameter xSize to be >= 1 )"},
        {2, -3, 0, 0, "checks:drawPattern requires parameter ySize ( -3 to be >= 1 ) ",
         "checks:drawPattern requires parameter ySize to be >= 1 )"},
        {2, 2, -1, -1, "checks:drawPattern requires parameter xShift ( -1 to be >= 0 ) ",
         "checks:drawPattern requires parameter xShift to be >= 0 )"},
        {2, 2, 0, -7, "checks:drawPattern requires parameter yShift ( -7 to be >= 0 ) ",
         "checks:drawPattern requires parameter yShift to be >= 0 )"},
    };
    Wire wire;
    OmbrinCheckPattern checks(nullptr, wire.interpreter());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinCheckPattern");
        try {
            checks.displayCheckPattern(c.xSize, c.ySize, c.xShift, c.yShift, true, false, false);
            ADD_FAILURE() << "accepted";
        } catch (const HalvaneException& e) {
            // Widening character by character is enough because the expected messages are plain
            // ASCII.
            const std::string expected = c.message;
            EXPECT_EQ(e.getMessage(), std::wstring(expected.begin(), expected.end()));
            EXPECT_EQ(e.getFile(), "Framework/DeviceManager/Ombrin/OmbrinCheckPattern");
            EXPECT_GT(e.getLine(), 0);
        }
        // The log line carries the rejected value, as in "xSize ( 0 to be >= 1 )", while the
        // exception text leaves it out. The two strings therefore have to be kept separately in
        // each row.
        EXPECT_EQ(log.messages(), (std::vector<std::string>{c.log}));
    }
    // None of the four refused calls may have reached the projector, so validation has to come
    // before the request is built and sent.
    EXPECT_TRUE(wire.sent().empty());
}

TEST(OmbrinCheckPattern, TracesSubliminalDrawsAndLogsProjectorErrors) {
    Wire wire;
    OmbrinCheckPattern checks(nullptr, wire.interpreter());
    PlyraTest::LogCapture log("DeviceManager.Ombrin.OmbrinCheckPattern");  // logs everything
    wire->setResult("checks:drawPattern", Json::Value(true));
    checks.displayCheckPattern(8, 6, 0, 0, true, true, false);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"checks:drawPattern draw() width:8  height:6  xShift:0  yShift:0 "
                                        " sync:true  subliminal:true  sine:false"}));
    // The same draw without the subliminal flag must log nothing, so the trace line belongs to
    // subliminal draws and not to successful draws in general.
    log.clear();
    checks.displayCheckPattern(8, 6, 0, 0, true, false, false);
    EXPECT_TRUE(log.messages().empty());
    wire->setError("checks:drawPattern", -32000, "busy");
    wire->setError("checks:clearPattern", -32000, "busy");
    // Neither call throws when the projector answers with an error. The failure shows up in the
    // log alone, which is why the test counts exactly two messages.
    checks.displayCheckPattern(8, 6, 0, 0, true, false, false);
    checks.clearCheckPattern(false);
    const std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // search for "error" in the next check starts behind the prefix, because the prefix contains
    // that word itself and would satisfy it.
    EXPECT_EQ(messages[0].rfind("checks:drawPattern error: {", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find("error", std::string("checks:drawPattern error: ").size()), std::string::npos)
        << messages[0];
    EXPECT_EQ(messages[1].rfind("checks:clearPattern error: ", 0), 0u);
}

// ---- lamp -----------------------------------------------------------------------------------

TEST(OmbrinLamp, HistoryAppendsOneBeanPerLampInOrder) {
    Wire wire;
    OmbrinLamp lamp(nullptr, wire.interpreter());
    wire->setResult("system:getLampHistory", json(R"([
        {"totalHours":-1,"sn":"A1","strikes":12,"installDate":"2024-01-02","failedReStrikes":1,
         "failedStrikes":2,"preInstalledHours":3,"type":"UHP","unexpectedOffs":4},
        {"totalHours":700,"sn":"B2"}])"));
    std::vector<LampHistoryBean> history;
    lamp.getLampHistory(history);
    ASSERT_EQ(history.size(), 2u);
    // The answer's totalHours of -1 is kept as a bit pattern: converted to a 32-bit unsigned
    // number it wraps to 4294967295. The cast makes the comparison independent of the signedness
    // of the field.
    EXPECT_EQ(static_cast<unsigned>(history[0].hours), 4294967295u);
    EXPECT_EQ(history[0].serialNumber, L"A1");
    EXPECT_EQ(history[0].strikes, 12);
    EXPECT_EQ(history[0].installTime, L"2024-01-02");
    EXPECT_EQ(history[0].failedRestrikes, 1);
    EXPECT_EQ(history[0].failedStrikes, 2);
    EXPECT_EQ(history[0].preInstalledHours, 3);
    EXPECT_EQ(history[0].type, L"UHP");
    EXPECT_EQ(history[0].unexpectedOffs, 4);
    EXPECT_EQ(history[1].hours, 700);
    EXPECT_EQ(history[1].serialNumber, L"B2");
    EXPECT_EQ(history[1].type, L"");
    // The second lamp's entry has no strikes key, and a missing number reads as 0 and does not
    // raise an error.
    EXPECT_EQ(history[1].strikes, 0);
    // The caller's vector is not cleared, so the second read adds the same two beans again: 2 + 2
    // = 4, and the last one is lamp B2 once more.
    lamp.getLampHistory(history);
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[3].serialNumber, L"B2");
    const std::vector<Sent> sent = wire.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "system:getLampHistory");
    EXPECT_TRUE(sent[0].params.isNull());

    // Answers that are no list, and errors, leave the list alone; a text where a number
    // belongs raises the reader's error after the beans before it.
    wire->setResult("system:getLampHistory", json(R"({"totalHours":5})"));
    lamp.getLampHistory(history);
    wire->setError("system:getLampHistory", -1, "no lamp");
    lamp.getLampHistory(history);
    EXPECT_EQ(history.size(), 4u);
    wire->setResult("system:getLampHistory", json(R"([{"sn":"C3"},{"totalHours":"many"}])"));
    // The list is filled while the answer is being read. The bean for C3 is already in the vector
    // when "many" fails to convert, so the size goes from 4 to 5 although the call throws.
    EXPECT_THROW(lamp.getLampHistory(history), std::runtime_error);
    ASSERT_EQ(history.size(), 5u);
    EXPECT_EQ(history[4].serialNumber, L"C3");
}

TEST(OmbrinLamp, EverythingElseIsNotImplementedAndTheObserverStaysOffTheBase) {
    Wire wire;
    OpenLamp lamp(nullptr, wire.interpreter());
    const std::function<void()> calls[] = {
        [&] { lamp.getLampPower(); },
        [&] { lamp.setLampChanged(L"today"); },
        [&] { lamp.isLampPowerEnabled(); },
        [&] { lamp.getApertureModeList(); },
        [&] {
            int a = 0, b = 0;
            lamp.getIntensityRange(a, b);
        },
        [&] {
            bool e[5];
            lamp.getEnabledSettings(e[0], e[1], e[2], e[3], e[4]);
        },
    };
    // Only NotImplementedException is caught. A different exception would leave the loop and fail
    // the test, and a call that returns normally is reported by ADD_FAILURE.
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const NotImplementedException& e) {
            EXPECT_EQ(e.getMessage(), L"Not implemented");
        }
    }
    // An empty subclass is enough, because this test cares about where the pointer is stored and
    // not about callbacks.
    class Lamps : public LampObserver {
    } observer;
    lamp.registerObserver(&observer);
    lamp.updateObservers();
    // Registering and updating must leave the base list empty and send nothing. Code that walks
    // the base observers will therefore not find lamp observers there.
    EXPECT_FALSE(lamp.baseHolds(&observer));
    EXPECT_FALSE(lamp.hasObservers());
    EXPECT_TRUE(wire.sent().empty());
}

// ---- lamp alignment -------------------------------------------------------------------------

TEST(OmbrinLampLOC, LimitsComeWithMotorNotificationsUntilTheFirstZ) {
    Wire wire;
    OmbrinLampLOC loc(nullptr, wire.interpreter());
    LocRecorder observer;
    loc.registerObserver(&observer);
    // While the window is open a motor notification yields three calls: minimum, maximum, then
    // position. The first Z still reports its own limits and closes the window afterwards, so the
    // second X notification yields only "x 11".
    wire->notify("notify", json(R"({"code":"LLM+MTRX","value":10,"min":0,"max":100})"));
    wire->notify("notify", json(R"({"code":"LLM+MTRZ","value":5,"min":-4,"max":40})"));
    wire->notify("notify", json(R"({"code":"LLM+MTRX","value":11,"min":0,"max":100})"));
    // Only the value 1 counts as running, so 2 is reported as "running 0". The light notification
    // further down has no value at all and is reported as 0.
    wire->notify("notify", json(R"({"code":"LLM+AUTO","value":2})"));
    wire->notify("notify", json(R"({"code":"LLM+AUTO","value":1})"));
    wire->notify("notify", json(R"({"code":"LLM+STAT","value":55})"));
    wire->notify("notify", json(R"({"code":"LLM+LGHT"})"));
    // Eleven calls are due: three for the first X, three for Z, one for the second X, two for AUTO
    // and one each for STAT and LGHT.
    ASSERT_TRUE(observer.log.waitFor(wire, 11));
    EXPECT_EQ(observer.log.calls(),
              (std::vector<std::string>{"xMin 0", "xMax 100", "x 10", "zMin -4", "zMax 40", "z 5", "x 11", "running 0",
                                        "running 1", "progress 55", "light 0"}));

    // A new registration opens the window again; absent limits read 0.
    loc.registerObserver(&observer);
    wire->notify("notify", json(R"({"code":"LLM+MTRX","value":3})"));
    ASSERT_TRUE(observer.log.waitFor(wire, 14));
    const std::vector<std::string> calls = observer.log.calls();
    // Skips the eleven calls of the first part. The same observer is now registered a second time,
    // yet the three new calls are expected once each.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 11, calls.end()),
              (std::vector<std::string>{"xMin 0", "xMax 0", "x 3"}));
}

TEST(OmbrinLampLOC, ReadsSetsAndListenerOrder) {
    Wire wire;
    SkippingClock clock;
    OpenLampLOC loc(nullptr, wire.interpreter());
    wire->setResult("getProperties", "LLM+MTRX", Json::Value());
    wire->setResult("getProperties", "LLM+MTRY", json(R"({"min":-5,"max":5})"));
    wire->setResult("getProperties", "LLM+LGHT", json(R"({"value":3})"));
    wire->setResult("get", "LLM+AUTO", Json::Value(1));
    wire->setResult("get", "LLM+MTRZ", Json::Value(77));
    wire->setResult("set", Json::Value(true));
    // A null answer gives -1, whereas an object that merely lacks the key gives 0, as
    // getIntensityMaximum shows with an answer that holds just "value". Callers can thus tell
    // missing properties from a missing limit.
    EXPECT_EQ(loc.getXMotorPositionMin(), -1);
    EXPECT_EQ(loc.getYMotorPositionMin(), -5);
    EXPECT_EQ(loc.getYMotorPositionMax(), 5);
    EXPECT_EQ(loc.getIntensityMaximum(), 0);
    EXPECT_TRUE(loc.isAutomaticLampLOCRunning());
    EXPECT_EQ(loc.getZMotorPosition(), 77);
    loc.startAutomaticLampLOC();
    loc.setYMotorPosition(-2);
    std::vector<Sent> sent = wire.sent();
    // Eight calls give eight requests: four getProperties, two get and two set. The minimum and
    // maximum of Y are fetched separately, so nothing is kept from one read to the next.
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent[0].method, "getProperties");
    EXPECT_EQ(sent[0].params, json(R"(["LLM+MTRX"])"));
    EXPECT_EQ(sent[4].method, "get");
    // Starting the automatic alignment is a plain set of the value 1 on the same code that
    // isAutomaticLampLOCRunning reads.
    EXPECT_EQ(sent[6].params, json(R"(["LLM+AUTO",1])"));
    EXPECT_EQ(sent[7].params, json(R"(["LLM+MTRY",-2])"));
    EXPECT_EQ(loc.getStrCommand(static_cast<OmbrinLampLOC::LampLocCommand>(6)), "");
    wire->setSilent("get", "LLM+STAT");
    // No answer ever comes for this code, so the getter falls back to 0 and does not throw. The
    // clock helper wraps the call because the exchange has to run into its time limit first.
    EXPECT_EQ(clock.skipping([&] { return loc.getAutomaticLampLOCProgress(); }), 0);
    // The projector may read the unanswered request only after the exchange gave up on it.
    ASSERT_EQ(wire.sentAtLeast(9).size(), 9u);

    // Starts the count of requests afresh, so index 0 below is the first request of
    // updateObservers.
    wire.mark();
    loc.updateObservers();
    sent = wire.sentAtLeast(12);
    ASSERT_EQ(sent.size(), 12u);
    const char* order[] = {"LLM+MTRX", "LLM+MTRY", "LLM+MTRZ", "LLM+STAT", "LLM+AUTO", "LLM+LGHT"};
    // No observer is registered here, yet all six codes are subscribed and then unsubscribed in
    // the same order. Requests 0 to 5 are addListener, 6 to 11 are removeListener, and i % 6 finds
    // the code: request 8 removes order[2], "LLM+MTRZ".
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].method, i < 6 ? "addListener" : "removeListener");
        Json::Value params(Json::arrayValue);
        params.append(order[i % 6]);
        params.append(true);
        EXPECT_EQ(sent[i].params, params);
    }
}

// ---- network --------------------------------------------------------------------------------

TEST(OmbrinNetwork, AddressChangesSendOnlyWhatTheyUse) {
    struct Case {
        bool dhcp;
        const char *ip, *mask, *gateway;
        const char* params;
    };
    // With DHCP on, the addresses are passed in but must not appear in the request, which then
    // consists of "auto" alone. With DHCP off, "auto" is absent and the address fields are sent
    // instead.
    const Case cases[] = {
        {true, "10.0.0.7", "255.0.0.0", "10.0.0.1", R"({"auto":true})"},
        {false, "10.0.0.7", "255.0.0.0", "", R"({"ip":"10.0.0.7","netmask":"255.0.0.0"})"},
        {false, "10.0.0.7", "255.0.0.0", "10.0.0.1", R"({"ip":"10.0.0.7","netmask":"255.0.0.0","gateway":"10.0.0.1"})"},
    };
    Wire wire;
    OmbrinNetwork network(nullptr, wire.interpreter());
    wire->setResult("system:setNetworkAddress", Json::Value(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        // Drops the previous row's request, so that each row can insist on exactly one.
        wire.mark();
        EXPECT_TRUE(network.setAddress(c.dhcp, c.ip, c.mask, c.gateway));
        const std::vector<Sent> sent = wire.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "system:setNetworkAddress");
        EXPECT_EQ(sent[0].params, json(c.params));
    }
}

TEST(OmbrinNetwork, TheObserverHearsOutcomesAndNotifications) {
    Wire wire;
    OmbrinNetwork network(nullptr, wire.interpreter());
    NetworkRecorder observer;
    network.registerObserver(&observer);
    std::vector<Sent> sent = wire.sent();
    // Registering the observer subscribes to four codes, beginning with DHCP and ending with the
    // gateway.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].params, json(R"(["NET+DHCP",true])"));
    EXPECT_EQ(sent[3].params, json(R"(["NET+GATE",true])"));

    // The shape of the answer decides what the observer hears. An object holding "ip" counts as
    // success and also reports that address after the "done 1". A bare true reports only "done 1",
    // and an error reports "done 0" and makes setAddress return false.
    wire->setResult("system:setNetworkAddress", json(R"({"ip":"10.0.0.7"})"));
    EXPECT_TRUE(network.setAddress(false, "10.0.0.7", "255.0.0.0", ""));
    wire->setResult("system:setNetworkAddress", Json::Value(true));
    EXPECT_TRUE(network.setAddress(true, "", "", ""));
    wire->setError("system:setNetworkAddress", -1, "refused");
    EXPECT_FALSE(network.setAddress(true, "", "", ""));
    // The log is compared without waiting, so the outcome has to reach the observer before
    // setAddress returns. The notifications further down do need waitFor.
    EXPECT_EQ(observer.log.calls(), (std::vector<std::string>{"done 1", "ip 10.0.0.7", "done 1", "done 0"}));

    wire->notify("notify", json(R"({"code":"NET+DHCP","value":true})"));
    // Both true and 1 mean on, but another number such as 2 is reported as off. getDHCP follows
    // the same rule for its answers.
    wire->notify("notify", json(R"({"code":"NET+DHCP","value":2})"));
    wire->notify("notify", json(R"({"code":"NET+SUB0"})"));
    wire->notify("notify", json(R"({"code":"NET+ETH0","value":7})"));  // skipped
    wire->notify("notify", json(R"({"code":"NET+GATE","value":"10.0.0.1"})"));
    // Four calls came from setAddress and four come from the notifications, which makes eight. The
    // skipped one carries a number where an address text is needed, so it adds no call.
    ASSERT_TRUE(observer.log.waitFor(wire, 8));
    const std::vector<std::string> calls = observer.log.calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.end()),
              (std::vector<std::string>{"dhcp 1", "dhcp 0", "mask ", "gateway 10.0.0.1"}));

    wire.mark();
    network.updateObservers();
    sent = wire.sentAtLeast(8);
    ASSERT_EQ(sent.size(), 8u);
    // The first four requests are followed by four removals. The order of removal is not that of
    // registration: DHCP was subscribed first but is removed last.
    EXPECT_EQ(sent[4].method, "removeListener");
    EXPECT_EQ(sent[4].params, json(R"(["NET+ETH0",true])"));
    EXPECT_EQ(sent[7].params, json(R"(["NET+DHCP",true])"));
}

TEST(OmbrinNetwork, GettersReadTheProjectorEachTime) {
    Wire wire;
    SkippingClock clock;
    OmbrinNetwork network(nullptr, wire.interpreter());
    wire->setResult("get", "NET+ETH0", Json::Value("10.0.0.7"));
    wire->setResult("get", "NET+SUB0", Json::Value("255.255.0.0"));
    wire->setResult("get", "NET+GATE", Json::Value(12));
    wire->setResult("get", "NET+DHCP", Json::Value(1));
    EXPECT_EQ(network.getIpAddress(), "10.0.0.7");
    EXPECT_EQ(network.getNetMask(), "255.255.0.0");
    // A number is not turned into text for an address. The reader throws, and the getter lets that
    // exception through to its caller.
    EXPECT_THROW(network.getGateway(), std::runtime_error);
    EXPECT_TRUE(network.getDHCP());
    // The scripted answer changes from 1 to 2 between two calls, and the result must follow it.
    // This would fail if the feature remembered the first answer.
    wire->setResult("get", "NET+DHCP", Json::Value(2));
    EXPECT_FALSE(network.getDHCP());
    wire->setSilent("get", "NET+ETH0");
    EXPECT_EQ(clock.skipping([&] { return network.getIpAddress(); }), "");
    EXPECT_EQ(network.getMethodString(OmbrinNetwork::SetAddress), "system:setNetworkAddress");
    EXPECT_EQ(network.getMethodString(static_cast<OmbrinNetwork::NetworkMethod>(5)), "");
}

// ---- interrogator ---------------------------------------------------------------------------

TEST(OmbrinInterrogator, StatusAndPathReadOnlyWhatTheyAre) {
    Wire wire;
    OmbrinInterrogator interrogator(nullptr, wire.interpreter());
    // Instantiable without any override. Registering it must send nothing, so this feature
    // subscribes to no projector code.
    class Anything : public NetworkObserver {
    } observer;
    interrogator.registerObserver(&observer);
    EXPECT_TRUE(wire.sent().empty());
    wire->setResult("interrogator:start", Json::Value(true));
    interrogator.startInterrogator();
    wire->setResult("interrogator:getStatus", json(R"({"state":1,"overall":40})"));
    // getStatus hands over a heap object that the caller must delete, hence the unique_ptr and the
    // later reset calls.
    std::unique_ptr<InterrogatorStatus> status(interrogator.getStatus());
    EXPECT_EQ(status->state, 1);
    EXPECT_EQ(status->overall, 40);
    // The answer has no timeRemaining, and the field then reads 0. The next answer supplies 7 to
    // show that the key is used when present.
    EXPECT_EQ(status->timeRemaining, 0);
    wire->setResult("interrogator:getStatus", json(R"({"state":2,"overall":100,"timeRemaining":7})"));
    status.reset(interrogator.getStatus());
    EXPECT_EQ(status->timeRemaining, 7);
    wire->setError("interrogator:getStatus", -1, "idle");
    status.reset(interrogator.getStatus());
    // An error answer still yields a status object, with its numbers at zero, so callers get
    // something to read and to delete. A wrong type, as in the next step, throws instead.
    EXPECT_EQ(status->state + status->overall + status->timeRemaining, 0);
    wire->setResult("interrogator:getStatus", json(R"({"state":"busy"})"));
    // The delete matters only if the call unexpectedly returns: the object is then freed while
    // EXPECT_THROW reports the failure.
    EXPECT_THROW(delete interrogator.getStatus(), std::runtime_error);

    wire->setResult("interrogator:getPath", Json::Value("/results/run1.zip"));
    EXPECT_EQ(interrogator.getUrl(), L"/results/run1.zip");
    // Only a JSON string is taken as the path. A number, an object and null are not errors here,
    // unlike the wrongly typed state above, and the call returns without throwing.
    for (const char* other : {"5", R"({"path":"/x"})", "null"}) {
        SCOPED_TRACE(other);
        wire->setResult("interrogator:getPath", json(other));
        EXPECT_EQ(interrogator.getUrl(), L"");
    }
    const std::vector<Sent> sent = wire.sent();
    // One start, four status reads and four path reads make nine requests, so index 5 is the first
    // getPath. Failed and rejected answers count as well, because the request had already gone
    // out.
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_EQ(sent[0].method, "interrogator:start");
    EXPECT_EQ(sent[1].method, "interrogator:getStatus");
    EXPECT_EQ(sent[5].method, "interrogator:getPath");
    EXPECT_EQ(sent[0].params, json(R"([""])"));
    EXPECT_EQ(interrogator.getMethodString(static_cast<OmbrinInterrogator::InterrogatorMethod>(3)), "");
}
