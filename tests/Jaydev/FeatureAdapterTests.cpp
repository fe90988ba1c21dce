/*
 * Checks that each JSON adapter turns a method call into the right request text and turns the
 * scripted reply back into the right value, without a real device. The tables of cases pair a call
 * with its method name, parameters, reply and expected result, and one loop runs them over a fresh
 * scripted link. Separate tests then cover what a table cannot show: which request goes first,
 * what callers keep after a failed call, log messages, fallbacks, threads and converter
 * registration. The registry of converters is shared by the whole process, so the tests that need
 * it empty run in child processes. Request ids count up from 1 on each link, which is why expected
 * texts and scripted error replies carry fixed ids.
 */
#include "DeviceManager/Jaydev/JsonCheckPattern.h"
#include "DeviceManager/Jaydev/JsonColor.h"
#include "DeviceManager/Jaydev/JsonGamma.h"
#include "DeviceManager/Jaydev/JsonGridTestPattern.h"
#include "DeviceManager/Jaydev/JsonRemote.h"
#include "DeviceManager/Jaydev/JsonTestPattern.h"
#include "DeviceManager/Jaydev/JsonUploadTestPattern.h"
#include "DeviceManager/Jaydev/JsonUserTestPattern.h"
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "FeatureFakes.h"
#include "GeometryFakes.h"
#include "LogCapture.h"
#include "ScriptedLink.h"
#include "TestJson.h"

#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "Communicator/DeviceException.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Jaydev;
using JaydevTest::answerByMethod;
using JaydevTest::answerWith;
using JaydevTest::json;
using JaydevTest::LinkDevice;
using JaydevTest::messageOf;
using JaydevTest::requestBytes;

namespace {

// The exact message expected when a reply's result is null where a list or a gamut has to be read.
// It is compared as a whole, so a change of wording in the converters has to be made here too.
const char* const kNullResult = "JSON: result was nullptr, felt best not to read that";
// Serves both as a reply to read and as the expected text of a request. In the second role it is
// compared as text, so the order of the members and spellings such as 0.0 and 100.0 matter.
const char* const kGamutForm = R"({"bx":0.5,"by":0.25,"bz":0.0,"gx":1.0,"gy":-2.0,"gz":3.5,)"
                               R"("rx":0.125,"ry":1.0,"rz":100.0,"wx":0.3127,"wy":0.329,"wz":1.0})";

// Holds the same twelve numbers as kGamutForm, which starts with blue where this starts with red.
// Change both together, or the setGamut, overwriteMaxDrives and getGamut cases stop agreeing.
Gamut sampleGamut() {
    Gamut g;
    g.red = {0.125, 1.0, 100.0};
    g.green = {1.0, -2.0, 3.5};
    g.blue = {0.5, 0.25, 0.0};
    g.white = {0.3127, 0.329, 1.0};
    return g;
}

/// One operation on a fresh adapter over `communicator`; gives what it returned as text ("" for
/// nothing).
using Operation = std::function<std::string(ScriptedCommunicator& communicator)>;

// Hides the one difference in construction between the adapters, so that `on` can build any of
// them from a communicator alone. The caller owns the adapter, and the communicator has to outlive
// it.
template <class Adapter>
std::unique_ptr<Adapter> makeAdapter(ScriptedCommunicator& communicator) {
    // This has to be decided at compile time: both branches would otherwise be compiled for each
    // adapter, and a constructor call with the wrong number of arguments would not build. The null
    // pointer means that no upload adapter is attached.
    if constexpr (std::is_same_v<Adapter, JsonTestPattern>)
        return std::make_unique<Adapter>(&communicator, nullptr);
    else
        return std::make_unique<Adapter>(&communicator);
}

// The adapter type is named by the caller, while the type of the call is deduced. What comes back
// only describes the work: no adapter exists until the operation is run with a communicator.
template <class Adapter, class Call>
Operation on(Call call) {
    // The call is captured by value because the operation is stored in a case table and runs long
    // after `on` has returned.
    return [call](ScriptedCommunicator& communicator) {
        std::unique_ptr<Adapter> adapter = makeAdapter<Adapter>(communicator);
        // The result has to be text already at this point, since the adapter is destroyed on
        // return and a reference into it would dangle.
        return call(*adapter);
    };
}

/// The check-pattern adapter is made only for a device: one whose link is `communicator`.
template <class Call>
Operation onDevice(Call call) {
    return [call](ScriptedCommunicator& communicator) {
        // Declared before the adapter so that it is destroyed after it; the adapter holds a
        // pointer to this device.
        LinkDevice device(&communicator);
        JsonCheckPattern adapter(&device);
        return call(adapter);
    };
}

// As a plain function this wins over the template below for a bool. Without it std::to_string
// would turn true into "1", and it would no longer match the "true" in the tables.
std::string shown(bool value) {
    return value ? "true" : "false";
}

// Takes the numeric results. The type is kept as it is, so an unsigned 4000000000 is written as
// such and not as a negative int.
template <class T>
std::string shown(const T& value) {
    return std::to_string(value);
}

// The text is also a valid JSON array, for example [3,-1], or [] for an empty list. The list
// length test relies on this and uses it to build replies.
std::string shown(const std::vector<int>& values) {
    std::string out;
    // The comma goes in front of each entry but the first, which is recognised by the output still
    // being empty.
    for (int v : values)
        out += (out.empty() ? "" : ",") + std::to_string(v);
    return "[" + out + "]";
}

// Writes each item as number:name, so one item with 3 and Film gives [3:Film]. This form is only
// for comparison and is not JSON, unlike the one for integers.
std::string shown(const std::vector<TestPatternItem>& items) {
    std::string out;
    for (const TestPatternItem& item : items)
        out += (out.empty() ? "" : ",") + std::to_string(item.first) + ":" + Common::wideToUtf8(item.second);
    return "[" + out + "]";
}

// Gives the twelve numbers in the order red, green, blue, white, each as x, y, z, whatever order
// the JSON members had. Whole numbers lose their fraction: 100.0 in the reply is expected as 100
// here.
std::string shown(const Gamut& g) {
    std::string out;
    for (const Gamut::P* p : {&g.red, &g.green, &g.blue, &g.white})
        for (double v : {p->x, p->y, p->z})
            out += (out.empty() ? "" : ",") + Common::numberToString(v);
    return out;
}

// One row of the tables. The strings are JSON text or plain text rather than values, so that one
// loop can check calls of quite different signatures.
struct AdapterCase {
    std::string name;
    Operation operation;
    // The full name that goes over the link, with the interface in front; `name` is only the label
    // shown when a case fails.
    std::string method;
    // The whole parameter array as JSON text with its brackets, so a call without arguments has []
    // here.
    std::string params;
    std::string reply;     // the reply's "result"
    std::string expected;  // what the operation returned
};

using IntGetter = int (JsonColor::*)();
using IntSetter = void (JsonColor::*)(int);
using UnsignedGetter = unsigned (JsonColor::*)();

// The matrix in the interface's slot order: each second primary, each first primary within it,
// as value, minimum and maximum.
const std::vector<std::pair<const char*, IntGetter>> kMatrixGetters = {
    {"getRedOfRed", &JsonColor::getRedOfRed},
    {"getRedOfRedMin", &JsonColor::getRedOfRedMin},
    {"getRedOfRedMax", &JsonColor::getRedOfRedMax},
    {"getGreenOfRed", &JsonColor::getGreenOfRed},
    {"getGreenOfRedMin", &JsonColor::getGreenOfRedMin},
    {"getGreenOfRedMax", &JsonColor::getGreenOfRedMax},
    {"getBlueOfRed", &JsonColor::getBlueOfRed},
    {"getBlueOfRedMin", &JsonColor::getBlueOfRedMin},
    {"getBlueOfRedMax", &JsonColor::getBlueOfRedMax},
    {"getRedOfGreen", &JsonColor::getRedOfGreen},
    {"getRedOfGreenMin", &JsonColor::getRedOfGreenMin},
    {"getRedOfGreenMax", &JsonColor::getRedOfGreenMax},
    {"getGreenOfGreen", &JsonColor::getGreenOfGreen},
    {"getGreenOfGreenMin", &JsonColor::getGreenOfGreenMin},
    {"getGreenOfGreenMax", &JsonColor::getGreenOfGreenMax},
    {"getBlueOfGreen", &JsonColor::getBlueOfGreen},
    {"getBlueOfGreenMin", &JsonColor::getBlueOfGreenMin},
    {"getBlueOfGreenMax", &JsonColor::getBlueOfGreenMax},
    {"getRedOfBlue", &JsonColor::getRedOfBlue},
    {"getRedOfBlueMin", &JsonColor::getRedOfBlueMin},
    {"getRedOfBlueMax", &JsonColor::getRedOfBlueMax},
    {"getGreenOfBlue", &JsonColor::getGreenOfBlue},
    {"getGreenOfBlueMin", &JsonColor::getGreenOfBlueMin},
    {"getGreenOfBlueMax", &JsonColor::getGreenOfBlueMax},
    {"getBlueOfBlue", &JsonColor::getBlueOfBlue},
    {"getBlueOfBlueMin", &JsonColor::getBlueOfBlueMin},
    {"getBlueOfBlueMax", &JsonColor::getBlueOfBlueMax},
};

// The position in this table decides the number that is sent: the first entry gets -3 and the
// second gets 4. Entries can be moved or added freely, since the expected parameter is computed
// from the same number.
const std::vector<std::pair<const char*, IntSetter>> kIntSetters = {
    {"setSelectedColorAdjustment", &JsonColor::setSelectedColorAdjustment},
    {"setRedOfRed", &JsonColor::setRedOfRed},
    {"setGreenOfRed", &JsonColor::setGreenOfRed},
    {"setBlueOfRed", &JsonColor::setBlueOfRed},
    {"setRedOfGreen", &JsonColor::setRedOfGreen},
    {"setGreenOfGreen", &JsonColor::setGreenOfGreen},
    {"setBlueOfGreen", &JsonColor::setBlueOfGreen},
    {"setRedOfBlue", &JsonColor::setRedOfBlue},
    {"setGreenOfBlue", &JsonColor::setGreenOfBlue},
    {"setBlueOfBlue", &JsonColor::setBlueOfBlue},
    {"setRedX", &JsonColor::setRedX},
    {"setRedY", &JsonColor::setRedY},
    {"setGreenX", &JsonColor::setGreenX},
    {"setGreenY", &JsonColor::setGreenY},
    {"setBlueX", &JsonColor::setBlueX},
    {"setBlueY", &JsonColor::setBlueY},
    {"setWhiteX", &JsonColor::setWhiteX},
    {"setWhiteY", &JsonColor::setWhiteY},
};

// These are kept apart from the int getters because their reply lies above the range of a 32-bit
// int, which would show a result being squeezed through a signed type.
const std::vector<std::pair<const char*, UnsignedGetter>> kUnsignedGetters = {
    {"getRedX", &JsonColor::getRedX},
    {"getRedY", &JsonColor::getRedY},
    {"getGreenX", &JsonColor::getGreenX},
    {"getGreenY", &JsonColor::getGreenY},
    {"getBlueX", &JsonColor::getBlueX},
    {"getBlueY", &JsonColor::getBlueY},
    {"getWhiteX", &JsonColor::getWhiteX},
    {"getWhiteY", &JsonColor::getWhiteY},
    {"getColorXYMin", &JsonColor::getColorXYMin},
    {"getColorXYMax", &JsonColor::getColorXYMax},
    {"getColorTemperature", &JsonColor::getColorTemperature},
    {"getColorTemperatureMin", &JsonColor::getColorTemperatureMin},
    {"getColorTemperatureMax", &JsonColor::getColorTemperatureMax},
    {"getColorEnable", &JsonColor::getColorEnable},
};

// Builds the colour rows in two ways: the uniform getters and setters come from the member pointer
// tables, and calls with lists, strings, gamuts or booleans are written out one by one.
std::vector<AdapterCase> colourCases() {
    std::vector<AdapterCase> cases;
    int n = 0;
    for (const auto& [name, getter] : kMatrixGetters) {
        // Each getter gets its own negative answer, starting with -100, then -99, so both the sign
        // and the value have to survive the way back.
        const std::string reply = std::to_string(-100 + n++);
        // The init capture copies the pointer under the same name, because C++17 does not let a
        // lambda capture a structured binding directly.
        cases.push_back({name, on<JsonColor>([getter = getter](auto& a) { return shown((a.*getter)()); }),
                         std::string("ColorInterface::") + name, "[]", reply, reply});
    }
    // The counter starts again, since the setters have their own series of numbers.
    n = 0;
    for (const auto& [name, setter] : kIntSetters) {
        // Steps of seven from -3 give -3, 4, 11 and so on, so the setters send different numbers
        // and a negative one is among them.
        const int value = n++ * 7 - 3;
        // The value is captured as well as the setter, so the call and the expected parameter text
        // are sure to use the same number.
        cases.push_back({name, on<JsonColor>([setter = setter, value](auto& a) {
                             (a.*setter)(value);
                             return std::string();
                         }),
                         std::string("ColorInterface::") + name, "[" + std::to_string(value) + "]", "null", ""});
    }
    // All share one reply, 4000000000. It fits in an unsigned int but not in a 32-bit signed one.
    for (const auto& [name, getter] : kUnsignedGetters) {
        cases.push_back({name, on<JsonColor>([getter = getter](auto& a) { return shown((a.*getter)()); }),
                         std::string("ColorInterface::") + name, "[]", "4000000000", "4000000000"});
    }
    // Rows that need their own lambda, because the call takes arguments or its result needs work
    // before it can be compared.
    const std::vector<AdapterCase> rest = {
        {"getSelectedColorAdjustment", on<JsonColor>([](auto& a) { return shown(a.getSelectedColorAdjustment()); }),
         "ColorInterface::getSelectedColorAdjustment", "[]", "2", "2"},
        {"getSaturationValueRanges", on<JsonColor>([](auto& a) {
             // The call succeeds with an empty list but returns false, because the list does not
             // have the length expected for the ranges. The list length test goes through the
             // other lengths.
             std::vector<int> v;
             return shown(a.getSaturationValueRanges(v));
         }),
         "ColorInterface::getSaturationValueRanges", "[]", "[]", "false"},
        {"getSaturationValues", on<JsonColor>([](auto& a) {
             // Nine numbers are the full length here, so the call returns true.
             std::vector<int> v;
             return shown(a.getSaturationValues(v));
         }),
         "ColorInterface::getSaturationValues", "[]", "[1,2,3,4,5,6,7,8,9]", "true"},
        {"setColorXY", on<JsonColor>([](auto& a) {
             // The list is given back as text after the call, to show that setColorXY leaves the
             // caller's numbers alone. It travels as a nested array, followed by the second
             // argument.
             std::vector<int> v{3, -1};
             a.setColorXY(v, 2);
             return shown(v);
         }),
         "ColorInterface::setColorXY", "[[3,-1],2]", "0", "[3,-1]"},
        {"getXYValues", on<JsonColor>([](auto& a) {
             // The wide string goes out as an ordinary JSON string, and the eight numbers in the
             // reply are the length for which the call returns true.
             std::vector<int> v;
             return shown(a.getXYValues(v, L"n"));
         }),
         "ColorInterface::getXYValues", R"(["n"])", "[1,2,3,4,5,6,7,8]", "true"},
        {"setColorTemperature", on<JsonColor>([](auto& a) {
             // The largest 32-bit unsigned value. Sent through a signed int it would appear as -1
             // in the request.
             a.setColorTemperature(4294967295u);
             return std::string();
         }),
         "ColorInterface::setColorTemperature", "[4294967295]", "0", ""},
        {"setColorEnable", on<JsonColor>([](auto& a) {
             // The argument is a number and not a flag, so the request has to carry 1 and not
             // true.
             a.setColorEnable(1u);
             return std::string();
         }),
         "ColorInterface::setColorEnable", "[1]", "0", ""},
        {"recalcColorXY", on<JsonColor>([](auto& a) { return shown(a.recalcColorXY()); }),
         "ColorInterface::recalcColorXY", "[]", "true", "true"},
        {"recalcColorSat", on<JsonColor>([](auto& a) { return shown(a.recalcColorSat()); }),
         "ColorInterface::recalcColorSat", "[]", "false", "false"},
        {"getGamut", on<JsonColor>([](auto& a) { return shown(a.getGamut(L"")); }), "ColorInterface::getGamut",
         R"([""])", kGamutForm, "0.125,1,100,1,-2,3.5,0.5,0.25,0,0.3127,0.329,1"},
        {"setGamut", on<JsonColor>([](auto& a) {
             a.setGamut(L"D65 \u00e9", sampleGamut());
             return std::string();
         }),
         "ColorInterface::setGamut", std::string("[\"D65 \xc3\xa9\",") + kGamutForm + "]", "0", ""},
        {"overwriteMaxDrives", on<JsonColor>([](auto& a) {
             // Takes the same gamut as setGamut but without a name, so the gamut is the only
             // parameter.
             a.overwriteMaxDrives(sampleGamut());
             return std::string();
         }),
         "ColorInterface::overwriteMaxDrives", std::string("[") + kGamutForm + "]", "0", ""},
        {"getColorAdjustmentList", on<JsonColor>([](auto& a) { return shown(a.getColorAdjustmentList()); }),
         "ColorInterface::getColorAdjustmentList", "[]", R"([{"first":3,"second":"Film"}])", "[3:Film]"},
        {"getColorAdjustmentTypes", on<JsonColor>([](auto& a) {
             // The enum values are turned into ints for comparison. The reply holds -1 too and it
             // comes back unchanged, so the adapter passes numbers on without checking them
             // against a list of known types.
             std::vector<int> v;
             for (ColorInterface::ColorAdjustmentType t : a.getColorAdjustmentTypes())
                 v.push_back(static_cast<int>(t));
             return shown(v);
         }),
         "ColorInterface::getColorAdjustmentTypes", "[]", "[0,7,-1]", "[0,7,-1]"},
    };
    cases.insert(cases.end(), rest.begin(), rest.end());
    return cases;
}

// Covers the adapters other than colour. Where two adapters have a method of the same name, the
// label starts with the adapter so that a failure can be told apart.
std::vector<AdapterCase> otherCases() {
    // Adapts a call that returns nothing to the text result that `on` needs, by running it and
    // then giving an empty string. The call is copied into the inner lambda, which outlives this
    // one.
    const auto none = [](auto call) {
        return [call](auto& a) {
            call(a);
            return std::string();
        };
    };
    // The point lists are captured by value in the rows below, since the operations run after this
    // function has returned and its locals are gone.
    const std::vector<Point<int, 2>> points{{1, 2}};
    const std::vector<Point<int, 2>> twoPoints{{-3, 4}, {5, 0}};
    // For calls that return nothing the reply is free to vary: setType gets 0, sendKeyCode gets an
    // object and sendOSD gets none. All must pass, which shows that such a result is not
    // interpreted.
    return {
        // gamma
        {"getType", on<JsonGamma>([](auto& a) { return shown(a.getType()); }), "GammaInterface::getType", "[]", "3",
         "3"},
        {"setType", on<JsonGamma>(none([](auto& a) { a.setType(2); })), "GammaInterface::setType", "[2]", "0", ""},
        {"getGamma", on<JsonGamma>([](auto& a) { return shown(a.getGamma()); }), "GammaInterface::getGamma", "[]", "22",
         "22"},
        {"setGamma", on<JsonGamma>(none([](auto& a) { a.setGamma(-24); })), "GammaInterface::setGamma", "[-24]", "0",
         ""},
        {"getGammaCorrection", on<JsonGamma>([](auto& a) { return shown(a.getGammaCorrection()); }),
         "GammaInterface::getGammaCorrection", "[]", "5", "5"},
        {"setGammaCorrection", on<JsonGamma>(none([](auto& a) { a.setGammaCorrection(6); })),
         "GammaInterface::setGammaCorrection", "[6]", "0", ""},
        {"getSlope", on<JsonGamma>([](auto& a) { return shown(a.getSlope()); }), "GammaInterface::getSlope", "[]", "9",
         "9"},
        {"setSlope", on<JsonGamma>(none([](auto& a) { a.setSlope(10); })), "GammaInterface::setSlope", "[10]", "0", ""},
        // check pattern
        {"displayCheckPattern", onDevice(none([](auto& a) { a.displayCheckPattern(8, 6, 0, 0, true, false, true); })),
         "CheckPatternInterface::displayCheckPattern", "[8,6,0,0,true,false,true]", "0", ""},
        {"clearCheckPattern", onDevice(none([](auto& a) { a.clearCheckPattern(false); })),
         "CheckPatternInterface::clearCheckPattern", "[false]", "0", ""},
        // grid test pattern
        {"setLineColor", on<JsonGridTestPattern>(none([](auto& a) { a.setLineColor(255, 0, 128); })),
         "GridTestPatternInterface::setLineColor", "[255,0,128]", "0", ""},
        {"setBackgroundColor", on<JsonGridTestPattern>(none([](auto& a) { a.setBackgroundColor(1, 2, 3); })),
         "GridTestPatternInterface::setBackgroundColor", "[1,2,3]", "0", ""},
        {"setRange", on<JsonGridTestPattern>(none([](auto& a) { a.setRange(0, 1919, -1, 1079); })),
         "GridTestPatternInterface::setRange", "[0,1919,-1,1079]", "0", ""},
        {"setLines empty", on<JsonGridTestPattern>(none([](auto& a) { a.setLines(5, {}); })),
         "GridTestPatternInterface::setLines", "[5,[]]", "0", ""},
        {"setLines", on<JsonGridTestPattern>(none([](auto& a) {
             // The counterpart of the row before it: a filled list becomes a nested array, and an
             // empty one still has to be sent as [] and not be left out.
             a.setLines(0, {10, 20});
         })),
         "GridTestPatternInterface::setLines", "[0,[10,20]]", "0", ""},
        {"setMode", on<JsonGridTestPattern>(none([](auto& a) { a.setMode(GridTestPatternInterface::ModeShow); })),
         "GridTestPatternInterface::setMode", "[2]", "0", ""},
        {"flushCommandQueue", on<JsonGridTestPattern>(none([](auto& a) { a.flushCommandQueue(); })),
         "GridTestPatternInterface::flushCommandQueue", "[]", "0", ""},
        // test pattern
        {"getInternalTestPattern", on<JsonTestPattern>([](auto& a) { return shown(a.getInternalTestPattern()); }),
         "TestPatternInterface::getInternalTestPattern", "[]", "12", "12"},
        {"setInternalTestPattern", on<JsonTestPattern>(none([](auto& a) { a.setInternalTestPattern(4000000000u); })),
         "TestPatternInterface::setInternalTestPattern", "[4000000000]", "0", ""},
        {"getInternalTestPatternList",
         on<JsonTestPattern>([](auto& a) { return shown(a.getInternalTestPatternList()); }),
         "TestPatternInterface::getInternalTestPatternList", "[]", R"([{"first":1,"second":"White"}])", "[1:White]"},
        {"clearPointTestPattern", on<JsonTestPattern>(none([](auto& a) { a.clearPointTestPattern(); })),
         "TestPatternInterface::clearPointTestPattern", "[]", "0", ""},
        {"setPointTestPatternColor",
         on<JsonTestPattern>(none([](auto& a) { a.setPointTestPatternColor(TestPatternInterface::Red); })),
         "TestPatternInterface::setPointTestPatternColor", "[4]", "0", ""},
        {"enablePointTestPattern", on<JsonTestPattern>(none([](auto& a) { a.enablePointTestPattern(true); })),
         "TestPatternInterface::enablePointTestPattern", "[true]", "0", ""},
        {"addPointTestPattern", on<JsonTestPattern>(none([points](auto& a) { a.addPointTestPattern(points); })),
         "TestPatternInterface::addPointTestPattern", R"([[{"x":1,"y":2}]])", "0", ""},
        {"setPointTestPattern", on<JsonTestPattern>(none([twoPoints](auto& a) { a.setPointTestPattern(twoPoints); })),
         "TestPatternInterface::setPointTestPattern", R"([[{"x":-3,"y":4},{"x":5,"y":0}]])", "0", ""},
        {"TestPattern flushUserTestPattern", on<JsonTestPattern>(none([](auto& a) { a.flushUserTestPattern(); })),
         "TestPatternInterface::flushUserTestPattern", "[]", "0", ""},
        {"TestPattern clearUserTestPattern", on<JsonTestPattern>(none([](auto& a) { a.clearUserTestPattern(); })),
         "TestPatternInterface::clearUserTestPattern", "[]", "0", ""},
        {"TestPattern showUserTestPatternGrid",
         on<JsonTestPattern>(none([](auto& a) { a.showUserTestPatternGrid(1, 2, 3, 4, 5); })),
         "TestPatternInterface::showUserTestPatternGrid", "[1,2,3,4,5]", "0", ""},
        {"isInternalTestPatternShowing",
         on<JsonTestPattern>([](auto& a) { return shown(a.isInternalTestPatternShowing()); }),
         "TestPatternInterface::isInternalTestPatternShowing", "[]", "true", "true"},
        {"TestPattern drawBoxes",
         on<JsonTestPattern>(none([twoPoints](auto& a) { a.drawBoxes(twoPoints, 16, 9, 255, 128, 0); })),
         "TestPatternInterface::drawBoxes", R"([[{"x":-3,"y":4},{"x":5,"y":0}],16,9,255,128,0])", "0", ""},
        {"TestPattern drawLines", on<JsonTestPattern>(none([](auto& a) { a.drawLines(1, 2, 3, 4, 5, 6, 7); })),
         "TestPatternInterface::drawLines", "[1,2,3,4,5,6,7]", "0", ""},
        // upload test pattern (the upload itself has its own tests)
        {"getAvailableUploadSlots",
         on<JsonUploadTestPattern>([](auto& a) { return shown(a.getAvailableUploadSlots()); }),
         "UploadTestPatternInterface::getAvailableUploadSlots", "[]", R"([{"first":5,"second":"logo"}])", "[5:logo]"},
        {"removeUploadedTestPattern", on<JsonUploadTestPattern>(none([](auto& a) { a.removeUploadedTestPattern(5); })),
         "UploadTestPatternInterface::removeUploadedTestPattern", "[5]", "0", ""},
        // user test pattern
        {"UserTestPattern flushUserTestPattern",
         on<JsonUserTestPattern>(none([](auto& a) { a.flushUserTestPattern(true); })),
         "UserTestPatternInterface::flushUserTestPattern", "[true]", "0", ""},
        {"UserTestPattern clearUserTestPattern",
         on<JsonUserTestPattern>(none([](auto& a) { a.clearUserTestPattern(false); })),
         "UserTestPatternInterface::clearUserTestPattern", "[false]", "0", ""},
        {"UserTestPattern showUserTestPatternGrid",
         on<JsonUserTestPattern>(none([](auto& a) { a.showUserTestPatternGrid(5, 4, 3, 2, 1); })),
         "UserTestPatternInterface::showUserTestPatternGrid", "[5,4,3,2,1]", "0", ""},
        {"UserTestPattern drawBoxes",
         on<JsonUserTestPattern>(none([points](auto& a) { a.drawBoxes(points, 64, 64, 0, 0, 255); })),
         "UserTestPatternInterface::drawBoxes", R"([[{"x":1,"y":2}],64,64,0,0,255])", "0", ""},
        {"UserTestPattern drawLines", on<JsonUserTestPattern>(none([](auto& a) { a.drawLines(7, 6, 5, 4, 3, 2, 1); })),
         "UserTestPatternInterface::drawLines", "[7,6,5,4,3,2,1]", "0", ""},
        {"isUserTestPatternDisplayed",
         on<JsonUserTestPattern>([](auto& a) { return shown(a.isUserTestPatternDisplayed()); }),
         "UserTestPatternInterface::isUserTestPatternDisplayed", "[]", "false", "false"},
        {"getBoxLimit", on<JsonUserTestPattern>([](auto& a) { return shown(a.getBoxLimit()); }),
         "UserTestPatternInterface::getBoxLimit", "[]", "300", "300"},
        // remote
        {"sendKeyCode", on<JsonRemote>(none([](auto& a) { a.sendKeyCode(13); })), "RemoteInterface::sendKeyCode",
         "[13]", R"({"whatever":[1]})", ""},
        {"sendOSD", on<JsonRemote>(none([](auto& a) { a.sendOSD(-1); })), "RemoteInterface::sendOSD", "[-1]", "none",
         ""},
    };
}

// The common check for all rows. A new adapter method that sends one request needs only a new row
// in one of the tables.
TEST(JsonFeatureAdapters, EveryOperationSendsItsRequestAndReadsItsResult) {
    std::vector<AdapterCase> cases = colourCases();
    const std::vector<AdapterCase> others = otherCases();
    cases.insert(cases.end(), others.begin(), others.end());
    for (const AdapterCase& c : cases) {
        // All rows share the lines below, so without this label a failure would not tell which row
        // it came from.
        SCOPED_TRACE(c.name);
        // A new link for each row starts the ids again at 1 and leaves no writes of the row
        // before, which the checks below depend on.
        ScriptedCommunicator communicator(L"dev:1");
        // The reply has to be in place before the operation runs, since the call waits for its
        // answer.
        answerWith(communicator, c.reply);
        EXPECT_EQ(c.operation(communicator), c.expected);
        const std::vector<std::string> writes = communicator.writes();
        // Guards the index in the next check and shows that one call makes exactly one request. A
        // failed ASSERT leaves the whole test, so later rows are then not run.
        ASSERT_EQ(writes.size(), 1u);
        // The comparison covers the whole text, so the order id, jsonrpc, method, params is fixed
        // as well. For getType of gamma the text is
        // {"id":1,"jsonrpc":"2.0","method":"GammaInterface::getType","params":[]}.
        EXPECT_EQ(writes[0],
                  requestBytes(R"({"id":1,"jsonrpc":"2.0","method":")" + c.method + R"(","params":)" + c.params + "}"));
    }
}

/// The message of what `operation` raised, "" when it raised nothing of the family.
template <class Operation>
std::string failure(Operation operation) {
    // Operation is the template parameter here and hides the alias of the same name, so any
    // callable without arguments will do, and its result is dropped. Exceptions outside the caught
    // family pass through and fail the test.
    try {
        operation();
    } catch (const HalvaneExceptionBase& e) {
        return messageOf(e);
    }
    // The expected messages are not empty, so a call that wrongly succeeds shows up as a mismatch
    // in the comparison.
    return "";
}

TEST(JsonColorAdapter, TheColorMatcherIsNotServedAndNothingIsSent) {
    ScriptedCommunicator communicator(L"dev:1");
    // With an answer ready, an adapter that did send the request would return true at once, and
    // the test would fail for the right reason instead of by a time-out.
    answerWith(communicator, "true");
    JsonColor colour(&communicator);
    // The inner try looks at the exception and the outer macro checks that it was thrown at all.
    // One without the other would miss either the message or a call that returns normally.
    EXPECT_THROW(
        {
            try {
                colour.isColorMatcherEnabled();
            } catch (const HalvaneException& e) {
                EXPECT_EQ(messageOf(e), "Not Implemented");
                // The exception carries the source line it was raised at; only its presence is
                // checked, so that moving code does not break the test.
                EXPECT_GT(e.getLine(), 0);
                // Without throwing again the exception would end here, and EXPECT_THROW would
                // report that nothing was thrown.
                throw;
            }
        },
        HalvaneException);
    // The refusal has to come before any traffic, so not a single byte may have reached the link.
    EXPECT_EQ(communicator.written(), "");
}

// One call that fills a list given by the caller, together with the length for which it returns
// true.
struct ListCase {
    const char* name;
    std::function<bool(JsonColor&, std::vector<int>&)> read;
    std::size_t expected;
};

// Pins down two kinds of bad answer. A readable list of the wrong length replaces the caller's
// list and gives false, while an unreadable one throws and leaves the list untouched.
TEST(JsonColorAdapter, ListReadsReplaceTheCallersListAndCheckItsLength) {
    const std::vector<ListCase> cases = {
        {"getSaturationValueRanges", [](JsonColor& c, std::vector<int>& v) { return c.getSaturationValueRanges(v); },
         18},
        {"getSaturationValues", [](JsonColor& c, std::vector<int>& v) { return c.getSaturationValues(v); }, 9},
        {"getXYValues", [](JsonColor& c, std::vector<int>& v) { return c.getXYValues(v, L"n"); }, 8},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCommunicator communicator(L"dev:1");
        JsonColor colour(&communicator);
        // Tries one too few, the right number, one too many and none. For getSaturationValues
        // these are 8, 9, 10 and 0, and only 9 may give true.
        for (std::size_t count : {c.expected - 1, c.expected, c.expected + 1, std::size_t(0)}) {
            SCOPED_TRACE(count);
            std::vector<int> answer;
            // Gives -5, -2, 1, 4 and so on, so a wrong order or a lost sign is noticed.
            for (std::size_t i = 0; i < count; ++i)
                answer.push_back(static_cast<int>(i) * 3 - 5);
            answerWith(communicator, shown(answer));
            // Thirty entries are more than the longest reply, which has 19, and 99 does not occur
            // in the replies. Anything left over from before would therefore be seen.
            std::vector<int> values(30, 99);
            EXPECT_EQ(c.read(colour, values), count == c.expected);
            EXPECT_EQ(values, answer) << "nothing of the earlier content stays";
        }
        const std::vector<int> kept{1, 2, 3};
        // The third reply matters most: its first element is a good number and only the second
        // fails, so an adapter that wrote straight into the caller's list would leave a 1 behind.
        for (const char* reply : {"null", R"("1,2")", "[1,\"x\"]"}) {
            SCOPED_TRACE(reply);
            answerWith(communicator, reply);
            std::vector<int> values = kept;
            EXPECT_THROW(c.read(colour, values), HalvaneParseException);
            EXPECT_EQ(values, kept) << "a failed call leaves the list as it was";
        }
    }
}

// The adapter keeps the list as a member and returns a reference to it. Callers see later calls
// through an old reference and have to copy the list if they need it unchanged.
TEST(JsonColorAdapter, TheAdjustmentListIsOneListReplacedBySuccessfulCalls) {
    ScriptedCommunicator communicator(L"dev:1");
    JsonColor colour(&communicator);
    answerWith(communicator, R"([{"first":1,"second":"Native"},{"first":2,"second":"sRGB"}])");
    // Bound as a reference on purpose: a copy would hide both the shared address and the change
    // made by the next call.
    const std::vector<TestPatternItem>& first = colour.getColorAdjustmentList();
    EXPECT_EQ(first, (std::vector<TestPatternItem>{{1, L"Native"}, {2, L"sRGB"}}));

    answerWith(communicator, R"([{"first":7,"second":"Cin\u00e9"}])");
    const std::vector<TestPatternItem>& second = colour.getColorAdjustmentList();
    // The same object is returned again, so the first reference stays valid and now shows the new
    // content.
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(first, (std::vector<TestPatternItem>{{7, L"Cin\u00e9"}}));

    // In the row with two items the first is good and the second has text where a number belongs.
    // The old list has to survive that too, so the new one must be complete before it takes over.
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"null", kNullResult},
        {R"({"first":1,"second":"a"})", "JSON Value could not be converted to a vector"},
        {R"([{"first":1,"second":"a"},{"first":"2","second":"b"}])", "JSON value is not a std::pair<int, wstring>"},
        {R"([{"first":1}])", "JSON value is not a std::pair<int, wstring>"},
    };
    for (const auto& [reply, message] : refused) {
        SCOPED_TRACE(reply);
        answerWith(communicator, reply);
        EXPECT_EQ(failure([&] { colour.getColorAdjustmentList(); }), message);
        EXPECT_EQ(first, (std::vector<TestPatternItem>{{7, L"Cin\u00e9"}})) << "a failed call keeps the old list";
    }

    // The list of types fails in the same two ways, as a whole and on one element, but the element
    // message speaks of an integer because its items are plain numbers.
    answerWith(communicator, R"({"a":1})");
    EXPECT_EQ(failure([&] { colour.getColorAdjustmentTypes(); }), "JSON Value could not be converted to a vector");
    answerWith(communicator, R"([1,"2"])");
    EXPECT_EQ(failure([&] { colour.getColorAdjustmentTypes(); }), "JSON Value could not be converted to an integer");
}

// All twelve members have to be there and be numeric. Additional members are ignored, and a bool
// counts as a number: true for wx is read as 1.
TEST(JsonColorAdapter, GamutsAreReadFromTheirTwelveMembers) {
    ScriptedCommunicator communicator(L"dev:1");
    JsonColor colour(&communicator);
    answerWith(communicator, R"({"rx":1,"ry":2,"rz":3,"gx":4,"gy":5,"gz":6,"bx":7,"by":8,"bz":9,)"
                             R"("wx":true,"wy":0.5,"wz":-1e300,"extra":"ignored"})");
    // This result is a value of its own, unlike the adjustment list, so later calls cannot change
    // it.
    const Gamut read = colour.getGamut(L"");
    EXPECT_EQ(shown(read), "1,2,3,4,5,6,7,8,9,1,0.5,-1e+300") << "an integer 1 reads as 1.0";
    EXPECT_EQ(communicator.writes().back(),
              requestBytes(R"({"id":1,"jsonrpc":"2.0","method":"ColorInterface::getGamut","params":[""]})"));

    // Lacks only wz, so each row built from it tests that one member: absent, text, null or an
    // array.
    const std::string complete = R"("rx":1,"ry":2,"rz":3,"gx":4,"gy":5,"gz":6,"bx":7,"by":8,"bz":9,"wx":1,"wy":1)";
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"{" + complete + "}", "JSON value is not a Gamut"},  // no "wz"
        {"{" + complete + R"(,"wz":"1"})", "JSON value is not a Gamut"},
        {"{" + complete + R"(,"wz":null})", "JSON value is not a Gamut"},
        {"{" + complete + R"(,"wz":[1]})", "JSON value is not a Gamut"},
        {"[1,2,3,4,5,6,7,8,9,10,11,12]", "JSON value is not a Gamut"},
        {"12", "JSON value is not a Gamut"},
        {"null", kNullResult},
    };
    // A wrong shape and a single bad member give the same message; only a null result has its own.
    for (const auto& [reply, message] : refused) {
        SCOPED_TRACE(reply);
        answerWith(communicator, reply);
        EXPECT_EQ(failure([&] { colour.getGamut(L"x"); }), message);
    }

    // The Gamut converter is in the registry because constructing a JsonColor puts it there. A
    // null object is written as JSON null and is not dereferenced.
    MarshalJson& registry = MarshalJson::instance();
    EXPECT_TRUE(registry.toJson("Gamut", nullptr, {}).isNull());
    // The registry hands out an untyped pointer that the caller owns. It has to go back through
    // destroy under the same key, since only the registry knows the real type.
    void* created = registry.create("Gamut");
    EXPECT_EQ(shown(*static_cast<Gamut*>(created)), "0,0,0,0,0,0,0,0,0,0,0,0");
    registry.destroy("Gamut", created);
}

// The outputs are written one after the other as answers arrive, so a failure halfway leaves the
// first one changed. This test fixes that order.
TEST(JsonColorAdapter, RangesAskTheMinimumFirst) {
    struct RangeCase {
        const char* name;
        std::map<std::string, std::string> replies;  // a method without a reply fails
        std::pair<unsigned, unsigned> expected;      // min, max (both 1 before the call)
        // How many requests were sent, counting one that failed; it shows where the call stopped.
        std::size_t requests;
    };
    // If the maximum fails, the minimum 3200 is already stored and the other output keeps its 1.
    // If the minimum fails, the call ends after one request and both keep their 1.
    const std::vector<RangeCase> cases = {
        {"both",
         {{"ColorInterface::getColorTemperatureMin", "3200"}, {"ColorInterface::getColorTemperatureMax", "9300"}},
         {3200, 9300},
         2},
        {"maximum fails", {{"ColorInterface::getColorTemperatureMin", "3200"}}, {3200, 1}, 2},
        {"minimum fails", {{"ColorInterface::getColorTemperatureMax", "9300"}}, {1, 1}, 1},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCommunicator communicator(L"dev:1");
        answerByMethod(communicator, c.replies);
        JsonColor colour(&communicator);
        // Starting with 1 rather than a number from the replies makes it visible which outputs
        // were written.
        unsigned min = 1, max = 1;
        // Two scripted replies mean that the call can finish; with only one of them it has to
        // throw.
        if (c.replies.size() == 2)
            colour.getColorTemperatureRange(min, max);
        else
            EXPECT_THROW(colour.getColorTemperatureRange(min, max), HalvaneParseException);
        EXPECT_EQ(std::make_pair(min, max), c.expected);
        const std::vector<std::string> writes = communicator.writes();
        ASSERT_EQ(writes.size(), c.requests);
        // With a fresh link the first request has id 1, and here it has to be the one for the
        // minimum.
        EXPECT_EQ(writes[0], requestBytes(R"({"id":1,"jsonrpc":"2.0",)"
                                          R"("method":"ColorInterface::getColorTemperatureMin","params":[]})"));
    }
}

// The minimum is asked first here as well, but it goes into the second argument, and the maximum
// goes into the first. Swapping the arguments in a caller would therefore still compile and give a
// reversed range.
TEST(JsonGammaAdapter, TheCorrectionRangeGivesTheMaximumFirst) {
    struct RangeCase {
        const char* name;
        std::map<std::string, std::string> replies;
        std::pair<int, int> expected;  // first, second (both -7 before the call)
        std::size_t requests;
    };
    // With both answers the pair is 200 and 10. If the maximum fails, the second output already
    // holds 10 while the first still has its -7.
    const std::vector<RangeCase> cases = {
        {"both",
         {{"GammaInterface::getCammaCorrectionRangeMin", "10"}, {"GammaInterface::getCammaCorrectionRangeMax", "200"}},
         {200, 10},
         2},
        {"maximum fails", {{"GammaInterface::getCammaCorrectionRangeMin", "10"}}, {-7, 10}, 2},
        {"minimum fails", {{"GammaInterface::getCammaCorrectionRangeMax", "200"}}, {-7, -7}, 1},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCommunicator communicator(L"dev:1");
        answerByMethod(communicator, c.replies);
        JsonGamma gamma(&communicator);
        // A negative start value cannot be mistaken for one of the answers, 10 and 200.
        int first = -7, second = -7;
        if (c.replies.size() == 2)
            gamma.getGammaCorrectionRange(first, second);
        else
            EXPECT_THROW(gamma.getGammaCorrectionRange(first, second), HalvaneParseException);
        EXPECT_EQ(std::make_pair(first, second), c.expected);
        const std::vector<std::string> writes = communicator.writes();
        ASSERT_EQ(writes.size(), c.requests);
        // The method names are compared letter by letter and have to stay as the adapter sends
        // them.
        EXPECT_EQ(writes[0], requestBytes(R"({"id":1,"jsonrpc":"2.0",)"
                                          R"("method":"GammaInterface::getCammaCorrectionRangeMin","params":[]})"));
        // Only a call whose first answer arrived gets as far as the second request, which then
        // carries id 2.
        if (c.requests == 2) {
            EXPECT_EQ(writes[1], requestBytes(R"({"id":2,"jsonrpc":"2.0",)"
                                              R"("method":"GammaInterface::getCammaCorrectionRangeMax","params":[]})"));
        }
    }
}

// The order is shown by the last call: it fails with an error reply and its message is in the log
// all the same.
TEST(JsonCheckPatternAdapter, EachCallIsLoggedBeforeItIsSent) {
    ScriptedCommunicator communicator(L"dev:1");
    LinkDevice device(&communicator);
    JsonCheckPattern pattern(&device);
    EXPECT_EQ(pattern.getInterfaceType(), CheckPatternInterface::interfaceTypeName);
    // Has to exist before the first call, since it records only what is logged while it is in
    // place.
    PlyraTest::LogCapture log("DeviceManager.Jaydev.JsonCheckPattern");
    answerWith(communicator, "0");
    pattern.displayCheckPattern(8, 6, 0, 0, true, false, true);
    pattern.clearCheckPattern(false);
    // Replaces the plain answer with an error. The id is 3 because two calls have already gone
    // over this link, and the zero byte ends the message.
    communicator.setResponder([](const std::string&) {
        return std::string(R"({"id":3,"error":{"code":1,"message":"busy"}})") + std::string(1, '\0');
    });
    EXPECT_THROW(pattern.displayCheckPattern(-1, 2, 3, -4, false, true, false), HalvaneParseException);
    // Flags are logged as 1 and 0, although the request carries true and false. The three messages
    // have to appear in the order of the calls.
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{
                  "JSONRPC:displayCheckPattern from Zentrik xSize:8, ySize:6, xShift:0, yShift:0, sync:1, "
                  "subliminal:0, sine:1",
                  "JSONRPC:clearCheckPattern from Zentrik : clearing sync:0",
                  "JSONRPC:displayCheckPattern from Zentrik xSize:-1, ySize:2, xShift:3, yShift:-4, sync:0, "
                  "subliminal:1, sine:0"}));
    // Stops the test before the index below if the number of entries is not as expected.
    ASSERT_EQ(log.entries().size(), 3u);
    EXPECT_EQ(log.entries()[0].level, "DEBUG");
}

/// A test-pattern adapter over one link with the upload adapter over another.
struct PatternLinks {
    // Members are built in this order and destroyed in reverse. Each adapter takes the address of
    // something declared above it, so the links have to stay first and the combined adapter last.
    ScriptedCommunicator patterns{L"dev:1"};
    ScriptedCommunicator uploads{L"dev:1"};
    JsonUploadTestPattern upload{&uploads};
    JsonTestPattern withUpload{&patterns, &upload};
};

// The list is built in two steps, built-in patterns first and uploaded images after them. The
// cases below fail each step in turn to show what the caller's reference holds afterwards.
TEST(JsonTestPatternAdapter, TheListHoldsTheBuiltInPatternsThenTheUploadedImages) {
    PatternLinks links;
    answerWith(links.patterns, R"([{"first":1,"second":"White"}])");
    answerWith(links.uploads, R"([{"first":5,"second":"logo"}])");
    const std::vector<TestPatternItem>& list = links.withUpload.getInternalTestPatternList();
    EXPECT_EQ(list, (std::vector<TestPatternItem>{{1, L"White"}, {5, L"logo"}}));
    // The upload adapter has a link of its own, so its first request has id 1 although the other
    // link has been used before.
    EXPECT_EQ(
        links.uploads.writes().at(0),
        requestBytes(
            R"({"id":1,"jsonrpc":"2.0","method":"UploadTestPatternInterface::getAvailableUploadSlots","params":[]})"));

    // Two patterns now and no images, so an entry left from the first call, such as logo, would
    // show.
    answerWith(links.patterns, R"([{"first":2,"second":"Grid"},{"first":3,"second":"Red"}])");
    answerWith(links.uploads, "[]");
    EXPECT_EQ(&links.withUpload.getInternalTestPatternList(), &list);
    EXPECT_EQ(list, (std::vector<TestPatternItem>{{2, L"Grid"}, {3, L"Red"}})) << "no earlier entry stays";

    // The uploads link has an answer ready that must not be used: if the second step ran anyway,
    // item 6 would appear or a third request would be counted.
    answerWith(links.patterns, "null");
    answerWith(links.uploads, R"([{"first":6,"second":"x"}])");
    EXPECT_THROW(links.withUpload.getInternalTestPatternList(), HalvaneParseException);
    EXPECT_EQ(list, (std::vector<TestPatternItem>{{2, L"Grid"}, {3, L"Red"}})) << "step 1 failed: list kept";
    EXPECT_EQ(links.uploads.writes().size(), 2u) << "the slots are not asked after a failed first step";

    answerWith(links.patterns, R"([{"first":1,"second":"White"}])");
    // Two requests have gone over this link so far, so the one that gets the error has id 3.
    links.uploads.setResponder([](const std::string&) {
        return std::string(R"({"id":3,"error":{"code":1,"message":"no slots"}})") + std::string(1, '\0');
    });
    EXPECT_THROW(links.withUpload.getInternalTestPatternList(), HalvaneParseException);
    // Unlike a failure of the first step, this one does change the list: the new built-in patterns
    // are in it and the images are missing.
    EXPECT_EQ(list, (std::vector<TestPatternItem>{{1, L"White"}})) << "step 2 failed: the new built-in patterns";

    // Without an upload adapter the list consists of the first step alone. The patterns link still
    // gives the answer set above.
    JsonTestPattern alone(&links.patterns, nullptr);
    // Drops the earlier requests, so that the check below speaks only of this call.
    links.uploads.clearWrites();
    EXPECT_EQ(alone.getInternalTestPatternList(), (std::vector<TestPatternItem>{{1, L"White"}}));
    EXPECT_EQ(links.uploads.written(), "");
}

// The limit has a default of 65536, used for any answer that cannot be read as an unsigned number
// and also for no answer at all. Only the loss of the connection reaches the caller as an
// exception.
TEST(JsonUserTestPatternAdapter, TheBoxLimitFallsBackWhenTheServerGivesNoUsableAnswer) {
    const std::string error = R"({"id":1,"error":{"code":-32601,"message":"no such method"}})";
    struct LimitCase {
        const char* name;
        // Prepares the link in whatever way the case needs, including doing nothing at all for
        // silence.
        std::function<void(ScriptedCommunicator&)> script;
        unsigned expected;
    };
    // A number in quotes is not converted: the text "300" gives 65536, while the plain 300 is
    // taken. The largest unsigned value is still a valid answer, and -1 is not.
    const std::vector<LimitCase> cases = {
        {"answer", [](ScriptedCommunicator& c) { answerWith(c, "300"); }, 300},
        {"largest", [](ScriptedCommunicator& c) { answerWith(c, "4294967295"); }, 4294967295u},
        {"error reply", [error](ScriptedCommunicator& c) { c.addBytes(JaydevTest::nul(error)); }, 65536},
        {"silence", [](ScriptedCommunicator&) {}, 65536},
        {"unreadable", [](ScriptedCommunicator& c) { c.addBytes(JaydevTest::nul("{\"id\":1,")); }, 65536},
        {"no result", [](ScriptedCommunicator& c) { answerWith(c, "none"); }, 65536},
        {"null", [](ScriptedCommunicator& c) { answerWith(c, "null"); }, 65536},
        {"negative", [](ScriptedCommunicator& c) { answerWith(c, "-1"); }, 65536},
        {"text", [](ScriptedCommunicator& c) { answerWith(c, R"("300")"); }, 65536},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        JaydevTest::ScriptedLink link;
        c.script(link.communicator);
        // The adapter is const here, so this also checks that the limit can be read through a
        // const object.
        const JsonUserTestPattern pattern(&link.communicator);
        EXPECT_EQ(pattern.getBoxLimit(), c.expected);
        // One request in each case means that the adapter does not ask again after a bad answer or
        // after silence.
        EXPECT_EQ(link.communicator.writes().size(), 1u);
    }

    JaydevTest::ScriptedLink silent;
    const JsonUserTestPattern pattern(&silent.communicator);
    // Time is read from the link's own clock, before and after the call, to measure how long the
    // adapter waited.
    const std::int64_t before = silent.communicator.nowMs();
    EXPECT_EQ(pattern.getBoxLimit(), 65536u);
    EXPECT_GE(silent.communicator.nowMs() - before, 10000) << "it waited the whole time-out";

    // With the connection gone a default would hide the loss, so this case has to throw instead of
    // giving 65536.
    JaydevTest::ScriptedLink lost;
    lost.communicator.addNotConnected();
    const JsonUserTestPattern cut(&lost.communicator);
    EXPECT_THROW(cut.getBoxLimit(), DeviceNotConnectedException);
}

// Each adapter can be built on a device or directly on a communicator. Both ways have to send the
// same requests and differ only in what getDevice returns.
TEST(JsonFeatureAdapters, AnAdapterOfADeviceSpeaksLikeOneOfItsOwnCommunicator) {
    ScriptedCommunicator deviceLink(L"dev:1");
    ScriptedCommunicator own(L"dev:1");
    LinkDevice device(&deviceLink);
    answerWith(deviceLink, "5");
    answerWith(own, "5");
    // The list is filled inside a lambda that is called at once, because an initializer list would
    // have to copy the unique pointers. This way the finished list can still be const.
    const std::vector<std::pair<std::unique_ptr<BaseInterface>, std::unique_ptr<BaseInterface>>> pairs = [&] {
        std::vector<std::pair<std::unique_ptr<BaseInterface>, std::unique_ptr<BaseInterface>>> p;
        p.emplace_back(std::make_unique<JsonColor>(&device), std::make_unique<JsonColor>(&own));
        p.emplace_back(std::make_unique<JsonGamma>(&device), std::make_unique<JsonGamma>(&own));
        p.emplace_back(std::make_unique<JsonGridTestPattern>(&device), std::make_unique<JsonGridTestPattern>(&own));
        p.emplace_back(std::make_unique<JsonTestPattern>(&device, nullptr),
                       std::make_unique<JsonTestPattern>(&own, nullptr));
        p.emplace_back(std::make_unique<JsonUploadTestPattern>(&device), std::make_unique<JsonUploadTestPattern>(&own));
        p.emplace_back(std::make_unique<JsonUserTestPattern>(&device), std::make_unique<JsonUserTestPattern>(&own));
        p.emplace_back(std::make_unique<JsonRemote>(&device), std::make_unique<JsonRemote>(&own));
        return p;
    }();
    // Has to follow the order in which the pairs were added, since the loop below matches the two
    // by index.
    const std::vector<std::wstring> names = {ColorInterface::interfaceTypeName,
                                             GammaInterface::interfaceTypeName,
                                             GridTestPatternInterface::interfaceTypeName,
                                             TestPatternInterface::interfaceTypeName,
                                             UploadTestPatternInterface::interfaceTypeName,
                                             UserTestPatternInterface::interfaceTypeName,
                                             RemoteInterface::interfaceTypeName};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(Common::wideToUtf8(names[i]));
        EXPECT_EQ(pairs[i].first->getInterfaceType(), names[i]);
        EXPECT_EQ(pairs[i].second->getInterfaceType(), names[i]);
        EXPECT_EQ(pairs[i].first->getDevice(), &device);
        // An adapter built on a bare communicator has no device to name and gives a null pointer,
        // which callers have to expect.
        EXPECT_EQ(pairs[i].second->getDevice(), nullptr);
    }
    // The casts are unchecked and rely on the order above: index 0 is the colour adapter and index
    // 6 the remote. Inserting an adapter in between means changing these numbers.
    static_cast<JsonColor&>(*pairs[0].first).setRedOfBlue(3);
    static_cast<JsonColor&>(*pairs[0].second).setRedOfBlue(3);
    static_cast<JsonRemote&>(*pairs[6].first).sendOSD(1);
    static_cast<JsonRemote&>(*pairs[6].second).sendOSD(1);
    ASSERT_EQ(own.writes().size(), 2u);
    // Compares the ids too. Two different adapters share each link, and both links have to number
    // the two requests in the same way.
    EXPECT_EQ(deviceLink.writes(), own.writes());
}

// Several threads share one adapter and one link. Each answer depends on its request, so an answer
// given to the wrong thread shows up as a wrong number.
TEST(JsonFeatureAdapters, CallsFromSeveralThreadsEachGetTheirOwnAnswer) {
    // The server answers getXYValues with eight copies of the number in the name asked for.
    ScriptedCommunicator communicator(L"dev:1");
    communicator.setResponder([](const std::string& request) {
        Json::Value value;
        // Only the part before the line break is parsed, since that is where the JSON text of the
        // request ends.
        Common::JsonCompat::parse(request.substr(0, request.find('\n')), value, nullptr);
        const std::string n = value["params"][0].asString();
        std::string result = n;
        for (int i = 1; i < 8; ++i)
            result += "," + n;
        // The id of the request is copied into the reply, so that the answer belongs to that
        // request and not to one from another thread.
        return R"({"id":)" + std::to_string(value["id"].asInt64()) + R"(,"result":[)" + result + "]}" +
               std::string(1, '\0');
    });
    JsonColor colour(&communicator);
    constexpr int kThreads = 4;
    constexpr int kCalls = 50;
    // One counter for each thread, so the threads write to different elements and need no lock.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value, because the loop variable changes while the thread is
        // running.
        threads.emplace_back([&colour, &wrong, t] {
            for (int i = 0; i < kCalls; ++i) {
                // Unique over all threads as long as kCalls stays at 1000 or below: call 7 of
                // thread 2 asks for 2007.
                const int n = t * 1000 + i;
                std::vector<int> values;
                // Both parts are needed: the return value only tells that eight numbers came, not
                // that they are the right ones.
                if (!colour.getXYValues(values, std::to_wstring(n)) || values != std::vector<int>(8, n))
                    ++wrong[t];
            }
        });
    }
    // All threads have to be finished before the counters are read, and a std::thread that is
    // destroyed without being joined ends the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    // Four threads with 50 calls each make 200 requests, so none was lost, merged or sent twice.
    EXPECT_EQ(communicator.writes().size(), static_cast<std::size_t>(kThreads * kCalls));
}

// Each case runs in a fresh process: the registry is process-wide and other tests fill it.
class FreshColourRegistry : public ::testing::Test {
protected:
    // With this style the child starts the test program anew and runs only this test. A plain fork
    // would inherit the registry as earlier tests had left it.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The keys that constructing a JsonColor adds. They are checked to be absent before and present
// after, so a new type registered there should be listed here too.
const char* const kColourKeys[] = {"Gamut", "ColorInterface::ColorAdjustmentType",
                                   "std::vector<ColorInterface::ColorAdjustmentType>", "ColorAdjustmentItem",
                                   "std::vector<ColorAdjustmentItem>"};

/// Writes a marker for any value: shows which converter a key holds.
struct MarkerConverter : JType {
    // Ignores the object, so the checks can pass a null pointer and still see which converter
    // answered.
    Json::Value toJson(const void*, const JTypeOptions&) const override { return Json::Value("marker"); }
    void* fromJson(const Json::Value&) const override { return nullptr; }
};

/// What a fresh process's registry holds around two colour adapters; exits 0 when all is right.
[[noreturn]] void checkColourRegistration() {
    // Runs only in the child process. In a process where a colour adapter had been made before,
    // the first check would already fail.
    MarshalJson& registry = MarshalJson::instance();
    // Collects the checks in one flag, because the parent sees only the exit code of this process.
    bool ok = true;
    for (const char* key : kColourKeys)
        ok = ok && !registry.isRegistered(key);
    // Static because the registry is given its address and goes on calling it after this
    // statement.
    static MarkerConverter marker;
    registry.registerType(
        &marker, "ColorAdjustmentItem", [] { return nullptr; }, [](void*) {});
    ScriptedCommunicator communicator;
    // Made after the marker was registered, so this constructor meets one key that is taken and
    // others that are free.
    JsonColor first(&communicator);
    for (const char* key : kColourKeys)
        ok = ok && registry.isRegistered(key);
    // The key that was taken still gives the marker, so the adapter adds only the missing keys.
    ok = ok && registry.toJson("ColorAdjustmentItem", nullptr, {}) == Json::Value("marker");
    // A second adapter, or the registration again, changes nothing.
    registry.registerType(
        &marker, "Gamut", [] { return nullptr; }, [](void*) {});
    // Gamut now holds the marker although the first adapter had registered it, so registerType
    // itself overwrites. Leaving existing keys alone is done by the colour registration, which has
    // to look before it registers.
    JsonColor second(&communicator);
    JsonColor::registerColorInterfaceTypes();
    ok = ok && registry.toJson("Gamut", nullptr, {}) == Json::Value("marker") &&
         registry.toJson("ColorAdjustmentItem", nullptr, {}) == Json::Value("marker");
    // The lists read and write through their element converters.
    const std::vector<TestPatternItem> items{{1, L"a"}};
    // The item key still holds the marker, yet the list is written in its real form. The list
    // converter therefore does not take its element form from that key.
    ok = ok && JaydevTest::text(registry.toJson("std::vector<ColorAdjustmentItem>", &items, {})) ==
                   R"([{"first":1,"second":"a"}])";
    // Gives an untyped pointer owned by the caller, which is why it is destroyed through the
    // registry below, after the last use of `read`.
    void* types = registry.fromJson(json("[2,-3]"), "std::vector<ColorInterface::ColorAdjustmentType>");
    const auto* read = static_cast<std::vector<ColorInterface::ColorAdjustmentType>*>(types);
    // The size is checked first, so the index is not reached for a shorter list. The value -3 is
    // kept as it is.
    ok = ok && read->size() == 2 && (*read)[1] == static_cast<ColorInterface::ColorAdjustmentType>(-3);
    registry.destroy("std::vector<ColorInterface::ColorAdjustmentType>", types);
    // Making a colour adapter must not bring in types of other features. IGContentProxy, for one,
    // is added by the upload adapter.
    ok = ok && !registry.isRegistered("BlendProxy") && !registry.isRegistered("IGContentProxy");
    // Ends the child process; returning is not allowed here, as the function is declared noreturn.
    std::exit(ok ? 0 : 1);
}

// The parent only compares the exit code, so a failure here does not say which of the checks went
// wrong.
TEST_F(FreshColourRegistry, TheColourAdapterRegistersWhatIsMissingAndNothingElse) {
    EXPECT_EXIT(checkColourRegistration(), ::testing::ExitedWithCode(0), "");
}

// The same idea in the other direction: the upload adapter adds the content type and leaves the
// colour types out.
TEST_F(FreshColourRegistry, TheUploadAdapterRegistersTheContentTypes) {
    EXPECT_EXIT(
        {
            bool ok = !MarshalJson::instance().isRegistered("IGContentProxy");
            ScriptedCommunicator communicator;
            JsonUploadTestPattern upload(&communicator);
            ok = ok && MarshalJson::instance().isRegistered("IGContentProxy");
            ok = ok && !MarshalJson::instance().isRegistered("Gamut");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
