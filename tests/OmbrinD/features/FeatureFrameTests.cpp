/*
 * Checks how the feature interfaces share one interpreter: which observer a notification reaches,
 * what registering sends, and how JSON values are converted on the way. A Wire gives each observer
 * test a fake projector and a real interpreter; the test pushes "notify" messages and
 * CallLog::waitFor reads them on the test's own thread. Observers write into a shared CallLog, so
 * one ordered list shows who was called and with what. Since a call that does not come cannot be
 * waited for, several tests add a "fence" observer whose call shows that the message was handled.
 */
#include "FeatureTestSupport.h"

#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "DeviceManager/Ombrin/features/OmbrinControl.h"
#include "Common/JsonCompat.h"
#include "Devices/Observers.h"
#include <gtest/gtest.h>
#include <stdexcept>

using namespace OmbrinFeatureTest;

namespace {

// Writes its name and the value as one text, such as "first 1", so that several observers can
// share a log and still be told apart. It keeps a reference to the log, which must outlive it.
class PowerObserver : public ControlObserver {
public:
    PowerObserver(CallLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void powerChanged(unsigned value) override { m_log.add(m_name + " " + std::to_string(value)); }

private:
    CallLog& m_log;
    std::string m_name;
};

// Is no ControlObserver, so a control interface has nothing in it to call.
class OtherObserver : public LensObserver {};

// Counts the requests with this method whose first parameter is the code. The isArray test comes
// first because a request without parameters has a null value here.
std::size_t countOf(const std::vector<Sent>& sent, const std::string& method, const std::string& code) {
    std::size_t n = 0;
    for (const Sent& s : sent)
        n += s.method == method && s.params.isArray() && s.params[0u].asString() == code ? 1 : 0;
    return n;
}

}  // namespace

TEST(OmbrinFeatureFrame, TwoObserversInstallTheHandlersOnceAndTheSecondIsCalled) {
    Wire wire;
    CallLog calls;
    PowerObserver first(calls, "first"), second(calls, "second");
    OmbrinControl control(nullptr, wire.interpreter());
    control.registerObserver(&first);
    control.registerObserver(&second);
    const std::vector<Sent> sent = wire.sent();
    // Two registrations with four codes each make 8 requests. The listener messages are sent again
    // for the second observer, although the handlers on the interpreter are not doubled.
    EXPECT_EQ(sent.size(), 8u);
    for (const char* code : {"PWR", "SHU", "CHA", "ASU"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(countOf(sent, "addListener", code), 2u);
    }
    wire->notify("notify", json(R"({"code":"PWR","value":1})"));
    wire->notify("notify", json(R"({"code":"PWR","value":2})"));
    // waitFor counts all calls since the log was made, so the wanted number is a running total: 2
    // here and 3 after the next notification.
    ASSERT_TRUE(calls.waitFor(wire, 2));
    EXPECT_EQ(calls.calls(), (std::vector<std::string>{"second 1", "second 2"})) << "one handler per code";
    EXPECT_TRUE(control.hasObservers());
    // The first leaving does not take the current one with it.
    control.deregisterObserver(&first);
    wire->notify("notify", json(R"({"code":"PWR","value":3})"));
    ASSERT_TRUE(calls.waitFor(wire, 3));
    EXPECT_EQ(calls.calls().back(), "second 3");
}

TEST(OmbrinFeatureFrame, AnObserverOfAnotherClassChangesNothing) {
    Wire wire;
    CallLog calls;
    OtherObserver other;
    PowerObserver fence(calls, "fence");
    {
        OmbrinControl control(nullptr, wire.interpreter());
        control.registerObserver(&other);
        // The observer is not merely left uncalled: it does not count as registered, and no
        // listener request goes out for it.
        EXPECT_FALSE(control.hasObservers());
        EXPECT_TRUE(wire.sent().empty());
    }
    // No handler was left on the interpreter by the control above: only the fence's answers.
    OmbrinControl control(nullptr, wire.interpreter());
    control.registerObserver(&fence);
    wire->notify("notify", json(R"({"code":"PWR","value":4})"));
    ASSERT_TRUE(calls.waitFor(wire, 1));
    EXPECT_EQ(calls.calls(), (std::vector<std::string>{"fence 4"}));
}

TEST(OmbrinFeatureFrame, NoObserverIsCalledAfterDeregistrationOrDestruction) {
    Wire wire;
    CallLog calls;
    PowerObserver leaving(calls, "leaving"), fence(calls, "fence");
    // Lives on the same interpreter and outlasts the inner control, so its calls show that a
    // notification was handled both before and after that control is gone.
    OmbrinControl fenceControl(nullptr, wire.interpreter());
    {
        OmbrinControl control(nullptr, wire.interpreter());
        control.registerObserver(&leaving);
        control.deregisterObserver(&leaving);
        EXPECT_FALSE(control.hasObservers());
        // Registered only after the other observer has left, so notification 5 has one possible
        // receiver.
        fenceControl.registerObserver(&fence);
        wire->notify("notify", json(R"({"code":"PWR","value":5})"));
        ASSERT_TRUE(calls.waitFor(wire, 1));
        EXPECT_EQ(calls.calls(), (std::vector<std::string>{"fence 5"}));
        control.registerObserver(&leaving);  // current again, then the interface goes
    }
    // The inner control was destroyed with an observer still registered. A handler left behind
    // would add "leaving 6" to the log or run on a destroyed object.
    wire->notify("notify", json(R"({"code":"PWR","value":6})"));
    ASSERT_TRUE(calls.waitFor(wire, 2));
    EXPECT_EQ(calls.calls(), (std::vector<std::string>{"fence 5", "fence 6"}));
}

TEST(OmbrinFeatureFrame, AMemberThatDoesNotConvertSkipsTheCall) {
    Wire wire;
    CallLog calls;
    PowerObserver observer(calls, "power");
    OmbrinControl control(nullptr, wire.interpreter());
    control.registerObserver(&observer);
    wire->notify("notify", json(R"({"code":"PWR","value":"x"})"));
    wire->notify("notify", json(R"({"code":"PWR","value":[1]})"));
    // The list is an object instead of an array, yet the power call needs only the value and is
    // still made. As the messages are handled in order, "power 7" as the sole entry shows that the
    // two before it were skipped.
    wire->notify("notify", json(R"({"code":"PWR","list":{"a":1},"value":7})"));
    ASSERT_TRUE(calls.waitFor(wire, 1));
    EXPECT_EQ(calls.calls(), (std::vector<std::string>{"power 7"}));
}

namespace {

// One JSON text and what both readers make of it. A number is compared as its decimal text and a
// failure as the exception's message, so one column holds either.
struct ReadCase {
    const char* json;
    const char* intText;       // what readInt gives or raises
    const char* unsignedText;  // what readUnsigned gives or raises
};

}  // namespace

// The boundaries are where the two readers part: -0.5 truncates to 0 as an int but is refused as
// unsigned, and 4294967295, the largest 32-bit unsigned value, is refused only as an int.
TEST(OmbrinFeatureFrame, RepliesReadWithTheOldLibrarysTexts) {
    const ReadCase cases[] = {
        {"null", "0", "0"},
        {"true", "1", "1"},
        {"7", "7", "7"},
        {"-1", "-1", "Negative integer can not be converted to unsigned integer"},
        {"2.9", "2", "2"},
        {"-0.5", "0", "Real out of unsigned integer range"},
        {"4294967295", "unsigned integer out of signed int range", "4294967295"},
        {"4294967296", "unsigned integer out of signed int range", "unsigned integer out of unsigned int range"},
        {"\"3\"", "Type is not convertible to int", "Type is not convertible to uint"},
        {"[1]", "Type is not convertible to int", "Type is not convertible to uint"},
    };
    // Turns a result or a std::runtime_error into text. An exception of another type is not caught
    // and fails the test.
    const auto text = [](const auto& read) {
        try {
            return std::to_string(read());
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.json);
        const Json::Value value = json(c.json);
        EXPECT_EQ(text([&] { return Ombrin::readInt(value); }), c.intText);
        EXPECT_EQ(text([&] { return Ombrin::readUnsigned(value); }), c.unsignedText);
    }
    // The UTF-8 bytes C3 A9 become the single character U+00E9, so the text is decoded and not
    // widened byte by byte.
    EXPECT_EQ(Ombrin::readText(json("\"caf\xc3\xa9\"")), L"caf\u00e9");
    EXPECT_THROW(Ombrin::readText(json("5")), std::runtime_error);
    EXPECT_EQ(Ombrin::readPairList(json(R"([[1,"A"],[2,"B"]])")), (std::vector<TestPatternItem>{{1, L"A"}, {2, L"B"}}));
    // A null value reads as an empty list, while a pair whose number does not convert raises
    // instead of being dropped.
    EXPECT_TRUE(Ombrin::readPairList(Json::Value()).empty());
    EXPECT_THROW(Ombrin::readPairList(json(R"([["x","A"]])")), std::runtime_error);
    const std::map<int, std::string> table = {{0, "FCS"}, {3, "LVO"}};
    EXPECT_EQ(Ombrin::lookupCode(table, 3), "LVO");
    // A code missing from the table gives an empty text and no exception.
    EXPECT_EQ(Ombrin::lookupCode(table, 1), "");
}
