#include "DeviceManager/Jaydev/JsonBlockPattern.h"
#include "DeviceManager/Jaydev/JsonControl.h"
#include "DeviceManager/Jaydev/JsonIG.h"
#include "DeviceManager/Jaydev/JsonModel.h"
#include "DeviceManager/Jaydev/JsonStatus.h"
#include "DeviceManager/Jaydev/MarshalJson.h"
#include "DeviceManager/Jaydev/ProcessClock.h"

#include "GeometryFakes.h"
#include "LogCapture.h"
#include "ScriptedLink.h"
#include "TestJson.h"

#include "Common/HalvaneException.h"
#include "Common/Utf.h"
#include "Devices/ColorImages.h"
#include "Testing/FakeDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Jaydev;
using JaydevTest::answerWith;
using JaydevTest::json;
using JaydevTest::messageOf;
using JaydevTest::requestBytes;

namespace {

const char* const kNullResult = "JSON: result was nullptr, felt best not to read that";

/// A device that owns a scripted communicator at "dev:1", whose virtual clock is the
/// library's clock while it lives (time-outs pass at once).
struct DeviceLink {
    ScriptedCommunicator* communicator = new ScriptedCommunicator(L"dev:1");
    PlatformTesting::FakeDevice device{[this] {
        PlatformTesting::FakeDevice::Config config;
        config.communicator = communicator;
        return config;
    }()};
    Jaydev::ProcessClock::Scope clock{[this] { return communicator->nowMs(); }};
};

/// One operation on a fresh adapter; gives what the operation returned as text ("" for none).
using Operation = std::function<std::string(DeviceLink& link)>;

/// On an adapter made over the communicator alone.
template <class Adapter, class Call>
Operation on(Call call) {
    return [call](DeviceLink& link) {
        Adapter adapter(static_cast<Communicator*>(link.communicator));
        return call(adapter);
    };
}

/// On an adapter made over the device.
template <class Adapter, class Call>
Operation onDevice(Call call) {
    return [call](DeviceLink& link) {
        Adapter adapter(&link.device);
        return call(adapter);
    };
}

std::string shown(bool value) {
    return value ? "true" : "false";
}

std::string shown(int value) {
    return std::to_string(value);
}

std::string shown(unsigned value) {
    return std::to_string(value) + "u";
}

/// Quoted, with every character beyond ASCII as \uXXXX of its code point.
std::string shown(const std::wstring& value) {
    std::string out = "'";
    for (const wchar_t c : value) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out + "'";
}

std::string shown(const TestPatternItem& item) {
    return shown(item.first) + ":" + shown(item.second);
}

template <typename T>
std::string shown(const std::vector<T>& values) {
    std::string out = "[";
    for (const T& value : values)
        out += (out.size() > 1 ? "," : "") + shown(value);
    return out + "]";
}

/// What an operation returns or raises, as text: the result, or "raised: " and the message.
std::string outcome(const Operation& operation, DeviceLink& link) {
    try {
        return operation(link);
    } catch (const HalvaneExceptionBase& e) {
        return "raised: " + messageOf(e);
    }
}

struct AdapterCase {
    std::string name;
    Operation operation;
    std::string method;
    std::string params;
    std::string reply;     // the reply's "result", "none" for a reply without one
    std::string expected;  // what outcome() gives
};

const std::string kRaisedNull = std::string("raised: ") + kNullResult;

/// The rows of a block-pattern adapter whose methods begin with `prefix`.
template <class Adapter>
std::vector<AdapterCase> blockPatternCases(const std::string& prefix) {
    using Block = typename Adapter::Block;
    const std::string p = prefix;
    return {
        {p + "setPatternMode", on<Adapter>([](auto& a) { return a.setPatternMode(2), ""; }), p + "setPatternMode",
         "[2]", "none", ""},
        {p + "getPatternMode", on<Adapter>([](auto& a) { return shown(a.getPatternMode()); }), p + "getPatternMode",
         "[]", "3", "3"},
        {p + "getPatternMode null", on<Adapter>([](auto& a) { return shown(a.getPatternMode()); }),
         p + "getPatternMode", "[]", "null", kRaisedNull},
        {p + "setDisplayMode", on<Adapter>([](auto& a) { return a.setDisplayMode(1), ""; }), p + "setDisplayMode",
         "[1]", R"({"any":1})", ""},
        {p + "setGapColor", on<Adapter>([](auto& a) { return a.setGapColor(7), ""; }), p + "setGapColor", "[7]", "0",
         ""},
        {p + "getArbitraryBlockLimit", on<Adapter>([](auto& a) { return shown(a.getArbitraryBlockLimit()); }),
         p + "getArbitraryBlockLimit", "[]", "64", "64"},
        {p + "getArbitraryBlockLimit missing", on<Adapter>([](auto& a) { return shown(a.getArbitraryBlockLimit()); }),
         p + "getArbitraryBlockLimit", "[]", "none", kRaisedNull},
        {p + "setArbitraryBlock", on<Adapter>([](auto& a) {
             return a.setArbitraryBlock(3, {1, 2}, {9, 9}, 5), "";
         }),
         p + "setArbitraryBlock", R"([3,{"x":1,"y":2},{"x":9,"y":9},5])", "none", ""},
        {p + "setArbitraryBlocks blocks", on<Adapter>([](auto& a) {
             const std::vector<Block> blocks = {Block{{0, 0}, {9, 9}, 1}, Block{{10, 0}, {9, 9}, 2}};
             return a.setArbitraryBlocks(0, blocks), "";
         }),
         p + "setArbitraryBlocks2", R"([0,[{"x":0,"y":0},{"x":10,"y":0}],[{"x":9,"y":9},{"x":9,"y":9}],[1,2]])", "none",
         ""},
        {p + "setArbitraryBlocks no blocks",
         on<Adapter>([](auto& a) { return a.setArbitraryBlocks(0, std::vector<Block>()), ""; }),
         p + "setArbitraryBlocks2", "[0,[],[],[]]", "none", ""},
        {p + "setArbitraryBlocks points", on<Adapter>([](auto& a) {
             const std::vector<Point<int, 2>> corners = {{0, 0}, {-5, 5}};
             return a.setArbitraryBlocks(1, corners, {4, 4}, 3), "";
         }),
         p + "setArbitraryBlocks", R"([1,[{"x":0,"y":0},{"x":-5,"y":5}],{"x":4,"y":4},3])", "none", ""},
        {p + "clearArbitraryBlocks", on<Adapter>([](auto& a) { return a.clearArbitraryBlocks(), ""; }),
         p + "clearArbitraryBlocks", "[]", "none", ""},
        {p + "setArbitraryBlockRange", on<Adapter>([](auto& a) { return a.setArbitraryBlockRange(0, 9), ""; }),
         p + "setArbitraryBlockRange", "[0,9]", "none", ""},
        {p + "setBinaryBlocksPerLine", on<Adapter>([](auto& a) { return a.setBinaryBlocksPerLine(8), ""; }),
         p + "setBinaryBlocksPerLine", "[8]", "none", ""},
        {p + "setBinaryNumBlockLines", on<Adapter>([](auto& a) { return a.setBinaryNumBlockLines(2), ""; }),
         p + "setBinaryNumBlockLines", "[2]", "none", ""},
        {p + "setBinaryBlockColor", on<Adapter>([](auto& a) { return a.setBinaryBlockColor(1), ""; }),
         p + "setBinaryBlockColor", "[1]", "none", ""},
        {p + "setBinaryBlockExponent", on<Adapter>([](auto& a) { return a.setBinaryBlockExponent(2, 3), ""; }),
         p + "setBinaryBlockExponent", "[2,3]", "none", ""},
        {p + "setBinaryStartPosition", on<Adapter>([](auto& a) {
             return a.setBinaryStartPosition({10, 20}), "";
         }),
         p + "setBinaryStartPosition", R"([{"x":10,"y":20}])", "none", ""},
        {p + "setBinaryStartBlockCount", on<Adapter>([](auto& a) { return a.setBinaryStartBlockCount(4), ""; }),
         p + "setBinaryStartBlockCount", "[4]", "none", ""},
        {p + "setBinaryBlockSize", on<Adapter>([](auto& a) {
             return a.setBinaryBlockSize({16, 8}), "";
         }),
         p + "setBinaryBlockSize", R"([{"x":16,"y":8}])", "none", ""},
        {p + "setBinaryBlockSpacing", on<Adapter>([](auto& a) {
             return a.setBinaryBlockSpacing({2, 1}), "";
         }),
         p + "setBinaryBlockSpacing", R"([{"x":2,"y":1}])", "none", ""},
        {p + "flushCommandQueue true", on<Adapter>([](auto& a) { return a.flushCommandQueue(true), ""; }),
         p + "flushCommandQueue", "[]", "none", ""},
        {p + "flushCommandQueue false", on<Adapter>([](auto& a) { return a.flushCommandQueue(false), ""; }),
         p + "flushCommandQueue", "[]", "true", ""},
        {p + "from the device", onDevice<Adapter>([](auto& a) { return shown(a.getPatternMode()); }),
         p + "getPatternMode", "[]", "1", "1"},
    };
}

/// A white colour image of 2 × 1 pixels.
RGBImage* whiteImage() {
    return new RasterRGBImage(2, 1, new float[6]{1, 1, 1, 1, 1, 1}, true);
}

TEST(JsonDeviceAdapters, EveryOperationSendsItsRequestAndReadsItsResult) {
    static const SimpleIGContentProxy content(L"a", L"", whiteImage());
    static const SimpleIGContentProxy bare(L"b\u00e9", L"<c/>", nullptr);
    auto* const withImage = const_cast<SimpleIGContentProxy*>(&content);
    auto* const withoutImage = const_cast<SimpleIGContentProxy*>(&bare);
    const std::string& raised = kRaisedNull;
    const std::string temperatures = R"({"first":true,"second":{"first":["a","b"],"second":[40,41]}})";
    const auto allTemperatures = [](auto& a) {
        std::vector<std::wstring> names{L"old"};
        std::vector<int> values{1, 2, 3};
        const bool known = a.getAllTemperatures(names, values);
        return shown(known) + " " + shown(names) + " " + shown(values);
    };

    std::vector<AdapterCase> cases = {
        // control
        {"setFactoryDefault", on<JsonControl>([](auto& a) { return a.setFactoryDefault(2), ""; }),
         "ControlInterface::setFactoryDefault", "[2]", "none", ""},
        {"getInputSignal", on<JsonControl>([](auto& a) { return shown(a.getInputSignal()); }),
         "ControlInterface::getInputSignal", "[]", "3", "3"},
        {"getInputSignal text", on<JsonControl>([](auto& a) { return shown(a.getInputSignal()); }),
         "ControlInterface::getInputSignal", "[]", R"("3")", "raised: JSON Value could not be converted to an integer"},
        {"getInputSignalList", on<JsonControl>([](auto& a) { return shown(a.getInputSignalList()); }),
         "ControlInterface::getInputSignalList", "[]",
         "[{\"first\":1,\"second\":\"HDMI\"},{\"first\":5,\"second\":\"Entr\xc3\xa9"
         "e\"}]",
         "[1:'HDMI',5:'Entr\\u00e9e']"},
        {"getInputSignalList empty", on<JsonControl>([](auto& a) { return shown(a.getInputSignalList()); }),
         "ControlInterface::getInputSignalList", "[]", "[]", "[]"},
        {"setInputSignal", on<JsonControl>([](auto& a) { return a.setInputSignal(4), ""; }),
         "ControlInterface::setInputSignal", "[4]", R"({"ignored":true})", ""},
        {"getSignalStatus", on<JsonControl>([](auto& a) { return shown(a.getSignalStatus()); }),
         "ControlInterface::getSignalStatus", "[]", R"("1080p")", "'1080p'"},
        {"getOptionalInputSignalDescription",
         on<JsonControl>([](auto& a) { return shown(a.getOptionalInputSignalDescription(7)); }),
         "ControlInterface::getOptionalInputSignalDescription", "[7]",
         "\"Entr\xc3\xa9"
         "e 7\"",
         "'Entr\\u00e9e 7'"},
        {"getShutter", on<JsonControl>([](auto& a) { return shown(a.getShutter()); }), "ControlInterface::getShutter",
         "[]", "1", "1"},
        {"setShutter", on<JsonControl>([](auto& a) { return a.setShutter(4294967295u), ""; }),
         "ControlInterface::setShutter", "[4294967295]", "none", ""},
        {"getPower", on<JsonControl>([](auto& a) { return shown(a.getPower()); }), "ControlInterface::getPower", "[]",
         "11", "11"},
        {"setPower true", on<JsonControl>([](auto& a) { return shown(a.setPower(1)); }), "ControlInterface::setPower",
         "[1]", "true", "true"},
        {"setPower false", on<JsonControl>([](auto& a) { return shown(a.setPower(1)); }), "ControlInterface::setPower",
         "[1]", "false", "false"},
        {"setPower null", on<JsonControl>([](auto& a) { return shown(a.setPower(1)); }), "ControlInterface::setPower",
         "[1]", "null", raised},
        {"setPower off", on<JsonControl>([](auto& a) { return shown(a.setPower(0)); }), "ControlInterface::setPower",
         "[0]", "true", "true"},
        {"requestAutoSetup true", on<JsonControl>([](auto& a) { return shown(a.requestAutoSetup()); }),
         "ControlInterface::requestAutoSetup", "[]", "true", "true"},
        {"requestAutoSetup false", on<JsonControl>([](auto& a) { return shown(a.requestAutoSetup()); }),
         "ControlInterface::requestAutoSetup", "[]", "false", "false"},
        {"requestAutoSetup null", on<JsonControl>([](auto& a) { return shown(a.requestAutoSetup()); }),
         "ControlInterface::requestAutoSetup", "[]", "null", raised},
        {"isAutoSetupEnabled", on<JsonControl>([](auto& a) { return shown(a.isAutoSetupEnabled()); }),
         "ControlInterface::isAutoSetupEnabled", "[]", "1", "1"},
        {"isSourceLocked", on<JsonControl>([](auto& a) { return shown(a.isSourceLocked()); }),
         "ControlInterface::isSourceLocked", "[]", "0", "0"},
        {"setSourceLocked", on<JsonControl>([](auto& a) { return a.setSourceLocked(-1), ""; }),
         "ControlInterface::setSourceLocked", "[-1]", "none", ""},
        {"getAutomaticInputCycling", on<JsonControl>([](auto& a) { return shown(a.getAutomaticInputCycling()); }),
         "ControlInterface::getAutomaticInputCycling", "[]", "4000000000", "4000000000u"},
        {"getAutomaticInputCycling negative",
         on<JsonControl>([](auto& a) { return shown(a.getAutomaticInputCycling()); }),
         "ControlInterface::getAutomaticInputCycling", "[]", "-1",
         "raised: JSON Value could not be converted to an unsigned integer"},
        {"setAutomaticInputCycling", on<JsonControl>([](auto& a) { return a.setAutomaticInputCycling(5), ""; }),
         "ControlInterface::setAutomaticInputCycling", "[5]", "none", ""},
        {"control from the device", onDevice<JsonControl>([](auto& a) { return shown(a.setPower(1)); }),
         "ControlInterface::setPower", "[1]", "true", "true"},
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
        {"content from the device", onDevice<JsonIG>([](auto& a) { return shown(a.selectContent(L"a")); }),
         "IGInterface::selectContent", R"(["a"])", "true", "true"},
        // status
        {"getLampCounter", on<JsonStatus>([](auto& a) { return shown(a.getLampCounter()); }),
         "StatusInterface::getLampCounter", "[]", "5", "5"},
        {"getLampHours", on<JsonStatus>([](auto& a) { return shown(a.getLampHours()); }),
         "StatusInterface::getLampHours", "[]", "[100,200]", "[100,200]"},
        {"getLampHours not a list", on<JsonStatus>([](auto& a) { return shown(a.getLampHours()); }),
         "StatusInterface::getLampHours", "[]", "100", "raised: JSON Value could not be converted to a vector"},
        {"getProjectorHours", on<JsonStatus>([](auto& a) { return shown(a.getProjectorHours()); }),
         "StatusInterface::getProjectorHours", "[]", "1234", "1234"},
        {"getImageProcessorTemperature",
         on<JsonStatus>([](auto& a) { return shown(a.getImageProcessorTemperature()); }),
         "StatusInterface::getImageProcessorTemperature", "[]", "41", "41"},
        {"getPanelDriverTemperature", on<JsonStatus>([](auto& a) { return shown(a.getPanelDriverTemperature()); }),
         "StatusInterface::getPanelDriverTemperature", "[]", "42", "42"},
        {"getBackplaneTemperature", on<JsonStatus>([](auto& a) { return shown(a.getBackplaneTemperature()); }),
         "StatusInterface::getBackplaceTemperature", "[]", "43", "43"},
        {"getPostProcessingTemperature",
         on<JsonStatus>([](auto& a) { return shown(a.getPostProcessingTemperature()); }),
         "StatusInterface::getPostProcessingTemperature", "[]", "-44", "-44"},
        {"getPlyraFPGATemperature", on<JsonStatus>([](auto& a) { return shown(a.getPlyraFPGATemperature()); }),
         "StatusInterface::getPlyraFPGATemperature", "[]", "45", "45"},
        {"getSoftware", on<JsonStatus>([](auto& a) { return shown(a.getSoftware()); }), "StatusInterface::getSoftware",
         "[]", R"("2.1.0")", "'2.1.0'"},
        {"getModel", on<JsonStatus>([](auto& a) { return shown(a.getModel()); }), "StatusInterface::getModel", "[]",
         R"("M1")", "'M1'"},
        {"getModel null", on<JsonStatus>([](auto& a) { return shown(a.getModel()); }), "StatusInterface::getModel",
         "[]", "null", raised},
        {"getModel list", on<JsonStatus>([](auto& a) { return shown(a.getModel()); }), "StatusInterface::getModel",
         "[]", R"(["M1"])", "raised: JSON Value could not be converted to a string"},
        {"getSerialNumber", on<JsonStatus>([](auto& a) { return shown(a.getSerialNumber()); }),
         "StatusInterface::getSerialNumber", "[]", R"("SN-9")", "'SN-9'"},
        {"getNativeResolution", on<JsonStatus>([](auto& a) { return shown(a.getNativeResolution()); }),
         "StatusInterface::getNativeResolution", "[]", "[1920,1200,60]", "[1920,1200,60]"},
        {"getNativeResolution empty", on<JsonStatus>([](auto& a) { return shown(a.getNativeResolution()); }),
         "StatusInterface::getNativeResolution", "[]", "[]", "[]"},
        {"getSampleRate", on<JsonStatus>([](auto& a) { return shown(a.getSampleRate()); }),
         "StatusInterface::getSampleRate", "[]", R"("148.5 MHz")", "'148.5 MHz'"},
        {"getSyncType", on<JsonStatus>([](auto& a) { return shown(a.getSyncType()); }), "StatusInterface::getSyncType",
         "[]", R"("SOG")", "'SOG'"},
        {"getLampIntakeTemperature", on<JsonStatus>([](auto& a) { return shown(a.getLampIntakeTemperature()); }),
         "StatusInterface::getLampIntakeTemperature", "[]", "30", "30"},
        {"getLampExhaustTemperature", on<JsonStatus>([](auto& a) { return shown(a.getLampExhaustTemperature()); }),
         "StatusInterface::getLampExhaustTemperature", "[]", "60", "60"},
        {"getDMDHeatsinkTemperature", on<JsonStatus>([](auto& a) { return shown(a.getDMDHeatsinkTemperature()); }),
         "StatusInterface::getDMDHeatsinkTemperature", "[]", "50", "50"},
        {"getAllTemperatures", on<JsonStatus>(allTemperatures), "StatusInterface::getAllTemperatures", "[]",
         temperatures, "true ['a','b'] [40,41]"},
        {"getAllTemperatures unequal", on<JsonStatus>(allTemperatures), "StatusInterface::getAllTemperatures", "[]",
         R"({"first":false,"second":{"first":[],"second":[7]}})", "false [] [7]"},
        {"getAllTemperatures not an object", on<JsonStatus>(allTemperatures), "StatusInterface::getAllTemperatures",
         "[]", "[true]", "raised: JSON Value could not be converted to a pair"},
        {"getAllTemperatures null", on<JsonStatus>(allTemperatures), "StatusInterface::getAllTemperatures", "[]",
         "null", raised},
        {"getSync", on<JsonStatus>([](auto& a) { return shown(a.getSync()); }), "StatusInterface::getSync", "[]",
         R"("locked")", "'locked'"},
        {"getLampOvertempIndicator", on<JsonStatus>([](auto& a) { return shown(a.getLampOvertempIndicator()); }),
         "StatusInterface::getLampOvertempIndicator", "[]", "0", "0"},
        {"status from the device", onDevice<JsonStatus>([](auto& a) { return shown(a.getLampCounter()); }),
         "StatusInterface::getLampCounter", "[]", "2", "2"},
        // model
        {"updatePositionOrientation", onDevice<JsonModel>([](auto& a) {
             return shown(a.updatePositionOrientation({1, 2, 3}, {0, 0, 90}));
         }),
         "ModelInterface::updatePositionOrientation", R"([{"x":1.0,"y":2.0,"z":3.0},{"x":0.0,"y":0.0,"z":90.0}])",
         "true", "true"},
        {"updatePositionOrientation null", onDevice<JsonModel>([](auto& a) {
             return shown(a.updatePositionOrientation({1, 2, 3}, {0, 0, 90}));
         }),
         "ModelInterface::updatePositionOrientation", R"([{"x":1.0,"y":2.0,"z":3.0},{"x":0.0,"y":0.0,"z":90.0}])",
         "null", raised},
        {"updatePerspectivePositionOrientation", onDevice<JsonModel>([](auto& a) {
             return shown(a.updatePerspectivePositionOrientation({0.1f}, {1, 2, 3}, {0, 0, 90}));
         }),
         "ModelInterface::updatePerspectivePositionOrientation",
         R"([[0.1000000014901161],{"x":1.0,"y":2.0,"z":3.0},{"x":0.0,"y":0.0,"z":90.0}])", "false", "false"},
        {"updatePerspectivePositionOrientation empty", onDevice<JsonModel>([](auto& a) {
             return shown(a.updatePerspectivePositionOrientation({}, {-1.5, 0, 0}, {0, 0, 0}));
         }),
         "ModelInterface::updatePerspectivePositionOrientation",
         R"([[],{"x":-1.5,"y":0.0,"z":0.0},{"x":0.0,"y":0.0,"z":0.0}])", "true", "true"},
    };
    for (std::vector<AdapterCase> more :
         {blockPatternCases<JsonPreWarpBlockPattern>("PreWarpBlockPattern::"),
          blockPatternCases<JsonProjectorBlockPattern>("ProjectorBlockPatternInterface::")})
        cases.insert(cases.end(), more.begin(), more.end());

    for (const AdapterCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceLink link;
        answerWith(*link.communicator, c.reply);
        EXPECT_EQ(outcome(c.operation, link), c.expected);
        const std::vector<std::string> writes = link.communicator->writes();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0],
                  requestBytes(R"({"id":1,"jsonrpc":"2.0","method":")" + c.method + R"(","params":)" + c.params + "}"));
    }
}

TEST(JsonDeviceAdapters, EachReportsItsInterfaceTypeName) {
    DeviceLink link;
    Communicator* const communicator = link.communicator;
    const std::vector<std::pair<std::unique_ptr<BaseInterface>, std::wstring>> adapters = [&] {
        std::vector<std::pair<std::unique_ptr<BaseInterface>, std::wstring>> list;
        list.emplace_back(std::make_unique<JsonControl>(&link.device), L"ControlInterface");
        list.emplace_back(std::make_unique<JsonControl>(communicator), L"ControlInterface");
        list.emplace_back(std::make_unique<JsonIG>(&link.device), L"IGInterface");
        list.emplace_back(std::make_unique<JsonStatus>(communicator), L"StatusInterface");
        list.emplace_back(std::make_unique<JsonModel>(&link.device), L"ModelInterface");
        list.emplace_back(std::make_unique<JsonPreWarpBlockPattern>(communicator), L"PreWarpBlockPatternInterface");
        list.emplace_back(std::make_unique<JsonProjectorBlockPattern>(&link.device), L"ProjectorBlockPatternInterface");
        return list;
    }();
    for (const auto& [adapter, name] : adapters) {
        SCOPED_TRACE(Common::wideToUtf8(name));
        EXPECT_EQ(adapter->getInterfaceType(), name);
    }
    EXPECT_EQ(adapters[0].first->getDevice(), &link.device);
    EXPECT_EQ(adapters[1].first->getDevice(), nullptr);
    EXPECT_EQ(link.communicator->written(), "") << "making and destroying adapters sends nothing";
}

TEST(JsonControlAdapter, TheInputListIsOneListEmptiedByEachCall) {
    DeviceLink link;
    JsonControl control(static_cast<Communicator*>(link.communicator));
    answerWith(*link.communicator, R"([{"first":1,"second":"HDMI"},{"first":2,"second":"DVI"}])");
    const std::vector<TestPatternItem>& inputs = control.getInputSignalList();
    EXPECT_EQ(inputs, (std::vector<TestPatternItem>{{1, L"HDMI"}, {2, L"DVI"}}));

    answerWith(*link.communicator, R"([{"first":3,"second":"SDI"}])");
    EXPECT_EQ(&control.getInputSignalList(), &inputs) << "two calls give the same list";
    EXPECT_EQ(inputs, (std::vector<TestPatternItem>{{3, L"SDI"}}));

    // A failed call leaves the list empty, whatever failed.
    const std::vector<std::string> failures = {"null", R"([{"first":"x","second":"y"}])", R"({"first":1})"};
    for (const std::string& reply : failures) {
        SCOPED_TRACE(reply);
        answerWith(*link.communicator, R"([{"first":3,"second":"SDI"}])");
        ASSERT_EQ(control.getInputSignalList().size(), 1u);
        answerWith(*link.communicator, reply);
        EXPECT_THROW(control.getInputSignalList(), HalvaneParseException);
        EXPECT_TRUE(inputs.empty());
    }
    answerWith(*link.communicator, R"([{"first":3,"second":"SDI"}])");
    ASSERT_EQ(control.getInputSignalList().size(), 1u);
    link.communicator->setResponder([](const std::string& request) {
        const std::string id = std::to_string(json(request.substr(0, request.find('\n')))["id"].asInt64());
        return R"({"id":)" + id + R"(,"error":{"code":1,"message":"busy"}})" + std::string(1, '\0');
    });
    EXPECT_THROW(control.getInputSignalList(), HalvaneExceptionBase);
    EXPECT_TRUE(inputs.empty()) << "an error reply empties it too";
}

TEST(JsonStatusAdapter, AllTemperaturesChangeNoListWhenTheResultCannotBeRead) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[true]", "JSON Value could not be converted to a pair"},
        {R"("warm")", "JSON Value could not be converted to a pair"},
        {R"({"first":true})", "JSON Value could not be converted to a pair"},
        {R"({"second":{"first":[],"second":[]}})", "JSON Value could not be converted to a pair"},
        {R"({"first":null,"second":{"first":[],"second":[]}})", "JSON Value could not be converted to a pair"},
        {R"({"first":true,"second":null})", "JSON Value could not be converted to a pair"},
        {R"({"first":true,"second":[["a"],[1]]})", "JSON Value could not be converted to a pair"},
        {R"({"first":true,"second":{"first":["a"]}})", "JSON Value could not be converted to a pair"},
        {R"({"first":true,"second":{"first":null,"second":[1]}})", "JSON Value could not be converted to a pair"},
        {R"({"first":true,"second":{"first":["a",null],"second":[1]}})",
         "JSON Value could not be converted to a string"},
        {R"({"first":true,"second":{"first":["a"],"second":[1,null]}})",
         "JSON Value could not be converted to an integer"},
        {R"({"first":true,"second":{"first":["a"],"second":["1"]}})",
         "JSON Value could not be converted to an integer"},
        {R"({"first":true,"second":{"first":"a","second":[1]}})", "JSON Value could not be converted to a vector"},
        {R"({"first":"yes","second":{"first":["a"],"second":[1]}})", "JSON Value could not be converted to a boolean"},
    };
    DeviceLink link;
    JsonStatus status(static_cast<Communicator*>(link.communicator));
    for (const auto& [reply, message] : cases) {
        SCOPED_TRACE(reply);
        std::vector<std::wstring> names{L"kept"};
        std::vector<int> values{9, 8};
        answerWith(*link.communicator, reply);
        try {
            status.getAllTemperatures(names, values);
            ADD_FAILURE() << "read";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(messageOf(e), message);
        }
        EXPECT_EQ(names, std::vector<std::wstring>{L"kept"});
        EXPECT_EQ(values, (std::vector<int>{9, 8}));
    }
}

TEST(JsonStatusAdapter, TheBaseAnswersWithoutTheDevice) {
    DeviceLink link;
    JsonStatus status(static_cast<Communicator*>(link.communicator));
    std::list<ErrorStruct> errors(2);
    EXPECT_EQ(status.getErrorList(errors), 0);
    EXPECT_TRUE(errors.empty());
    int code = 5;
    EXPECT_EQ(status.getErrorStatus(code), L"");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(status.supportsWebUserInterface());
    EXPECT_EQ(link.communicator->written(), "");
}

TEST(JsonStatusAdapter, PairsTravelBothWays) {
    JsonStatus::registerStatusInterfaceTypes();
    const MarshalJson& registry = MarshalJson::instance();
    const PairBoolPairVectorStringVectorInt all{true, {{L"a", L"\u00e9"}, {40, -41}}};
    EXPECT_EQ(JaydevTest::text(registry.toJson("PairBoolPairVectorStringVectorInt", &all, {})),
              "{\"first\":true,\"second\":{\"first\":[\"a\",\"\xc3\xa9\"],\"second\":[40,-41]}}");
    EXPECT_EQ(registry.toJson("PairVectorStringVectorInt", nullptr, {}), Json::Value());
    void* read = registry.fromJson(json(R"({"first":["x"],"second":[1,2]})"), "PairVectorStringVectorInt");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*static_cast<PairVectorStringVectorInt*>(read), (PairVectorStringVectorInt{{L"x"}, {1, 2}}));
    registry.destroy("PairVectorStringVectorInt", read);
    EXPECT_EQ(registry.fromJson(Json::Value(), "PairBoolPairVectorStringVectorInt"), nullptr);
    void* empty = registry.create("PairBoolPairVectorStringVectorInt");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(*static_cast<PairBoolPairVectorStringVectorInt*>(empty), PairBoolPairVectorStringVectorInt());
    registry.destroy("PairBoolPairVectorStringVectorInt", empty);
}

TEST(JsonStatusAdapter, CallsFromSeveralThreadsEachGetTheirOwnReply) {
    DeviceLink link;
    JsonStatus status(static_cast<Communicator*>(link.communicator));
    // Every reply carries its request's id as the result.
    link.communicator->setResponder([](const std::string& request) {
        const std::string id = std::to_string(json(request.substr(0, request.find('\n')))["id"].asInt64());
        return R"({"id":)" + id + R"(,"result":)" + id + "}" + std::string(1, '\0');
    });
    constexpr int kThreads = 4;
    constexpr int kCalls = 50;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&status, &seen, t] {
            for (int i = 0; i < kCalls; ++i)
                seen[t].push_back(t % 2 ? status.getLampCounter() : status.getProjectorHours());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<int> all;
    for (const std::vector<int>& ids : seen)
        all.insert(all.end(), ids.begin(), ids.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kCalls));
    for (int i = 0; i < kThreads * kCalls; ++i)
        EXPECT_EQ(all[i], i + 1) << "one exchange per call, each with its own id";
}

std::unique_ptr<IGContentProxy> readContent(const std::string& text) {
    JsonIG::registerIGTypes();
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
    EXPECT_EQ(pictured->getImage()->getHSize(), 2);
    EXPECT_EQ(pictured->getImage()->getVSize(), 1);
    const RGBValue pixel = pictured->getImage()->getCenterValue(1, 0);
    EXPECT_EQ(pixel.r, 1.0f);
    EXPECT_EQ(pixel.g, 1.0f);
    EXPECT_EQ(pixel.b, 1.0f);

    EXPECT_EQ(readContent("null"), nullptr);
    EXPECT_EQ(MarshalJson::instance().toJson("IGContentProxy", nullptr, {}), Json::Value());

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
            ADD_FAILURE() << "read";
        } catch (const HalvaneParseException& e) {
            EXPECT_EQ(messageOf(e), "JSON value is not a IGContentProxy");
            EXPECT_GT(e.getLine(), 0);
        }
    }
    EXPECT_THROW(readContent(R"({"image":{"h":2,"raster":"gA","v":1},"name":"a","xml":""})"), HalvaneParseException)
        << "an image cut short";
}

TEST(JsonContentProxy, TheRegistryCreatesNoContentProxy) {
    JsonIG::registerIGTypes();
    try {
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
        communicator.advanceMs(40);
        return std::string(R"({"id":1,"result":true})") + std::string(1, '\0');
    });
    {
        PlyraTest::LogCapture log("DeviceManager.Jaydev.JsonIG");
        EXPECT_TRUE(adapter.addContent(L"a", nullptr));
        EXPECT_EQ(log.messages(),
                  (std::vector<std::string>{"JsonIG::addContent Begin", "JsonIG::addContent save done in 40 ms"}));
    }
    communicator.setResponder([](const std::string&) {
        return std::string(R"({"id":2,"error":{"code":1,"message":"full"}})") + std::string(1, '\0');
    });
    PlyraTest::LogCapture log("DeviceManager.Jaydev.JsonIG");
    EXPECT_THROW(adapter.addContent(L"a", nullptr), HalvaneExceptionBase);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"JsonIG::addContent Begin"}));
}

TEST(JsonContentAdapter, AnAdapterOfADeviceSpeaksOverItsCommunicator) {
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
    EXPECT_EQ(deviceLink->writes().size(), 1u);
}

/// Writes a marker for any value: shows which converter a key holds.
struct MarkerConverter : JType {
    Json::Value toJson(const void*, const JTypeOptions&) const override { return Json::Value("marker"); }
    void* fromJson(const Json::Value&) const override { return nullptr; }
};

// Runs in a fresh process: the registry is process-wide and other tests fill it.
class FreshAdapterRegistry : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FreshAdapterRegistry, TheAdapterRegistersTheContentKeyOnce) {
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

TEST_F(FreshAdapterRegistry, TwoStatusAdaptersRegisterThePairsOnce) {
    EXPECT_EXIT(
        {
            MarshalJson& registry = MarshalJson::instance();
            bool ok = !registry.isRegistered("PairVectorStringVectorInt") &&
                      !registry.isRegistered("PairBoolPairVectorStringVectorInt");
            // The lists are the registry's own; the status types do not replace them.
            static MarkerConverter marker;
            // The entries replaced below, put back before the end (their converters live on).
            const MarshalJson original(registry);
            registry.registerType(
                &marker, "std::vector<std::wstring>", [] { return nullptr; }, [](void*) {});
            ScriptedCommunicator communicator;
            JsonStatus first(&communicator);
            ok = ok && registry.isRegistered("PairVectorStringVectorInt") &&
                 registry.isRegistered("PairBoolPairVectorStringVectorInt");
            registry.registerType(
                &marker, "PairVectorStringVectorInt", [] { return nullptr; }, [](void*) {});
            registry.registerType(
                &marker, "PairBoolPairVectorStringVectorInt", [] { return nullptr; }, [](void*) {});
            JsonStatus second(&communicator);
            JsonStatus::registerStatusInterfaceTypes();
            for (const char* key :
                 {"std::vector<std::wstring>", "PairVectorStringVectorInt", "PairBoolPairVectorStringVectorInt"})
                ok = ok && registry.toJson(key, nullptr, {}) == Json::Value("marker");
            registry = original;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

/// Makes every adapter that registers nothing, with markers on the keys they use; true when
/// no key was entered or replaced.
bool adaptersWithoutTypesRegisterNothing() {
    MarshalJson& registry = MarshalJson::instance();
    // Markers on every key these adapters use show that none is entered again.
    static MarkerConverter marker;
    // The entries replaced below, put back before the end (their converters live on).
    const MarshalJson original(registry);
    const std::vector<std::string> used = {"int",
                                           "unsigned int",
                                           "bool",
                                           "std::wstring",
                                           "std::vector<TestPatternItem>",
                                           "Point2I",
                                           "Point3D",
                                           "std::vector<float>",
                                           "std::vector<Point2I>",
                                           "std::vector<int>"};
    for (const std::string& key : used)
        registry.registerType(
            &marker, key, [] { return nullptr; }, [](void*) {});
    DeviceLink link;
    Communicator* const communicator = link.communicator;
    {
        JsonControl control(communicator);
        JsonControl controlOfDevice(&link.device);
        JsonModel model(&link.device);
        JsonPreWarpBlockPattern preWarp(communicator);
        JsonProjectorBlockPattern projector(&link.device);
        JsonControl::registerControlInterfaceTypes();
        JsonModel::registerStatusInterfaceTypes();
    }
    bool ok = true;
    for (const std::string& key : used)
        ok = ok && registry.toJson(key, nullptr, {}) == Json::Value("marker");
    for (const char* key : {"PairVectorStringVectorInt", "PairBoolPairVectorStringVectorInt", "IGContentProxy",
                            "BlendProxy", "MeshProxy"})
        ok = ok && !registry.isRegistered(key);
    registry = original;
    return ok;
}

TEST_F(FreshAdapterRegistry, ControlModelAndBlockPatternAdaptersRegisterNothing) {
    EXPECT_EXIT(std::exit(adaptersWithoutTypesRegisterNothing() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
