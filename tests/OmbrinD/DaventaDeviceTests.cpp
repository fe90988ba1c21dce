/*
 * Runs a device against a fake projector on a loopback host and checks which interfaces it ends up
 * with, when its geometry support appears, and how power, raw calls and test pattern numbers pass
 * between the two. The device tests install product tables first, then start a projector, set its
 * answers and call makeDevice, since construction reads those answers. Interfaces are then fetched
 * by row name and cast to the class expected. The DaventaTestPattern tests need no device and put
 * the pattern object on an interpreter over a plain communicator.
 */
#include "CommandFixtures.h"
#include "DaventaFixtures.h"
#include "TestSettings.h"

#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "DeviceManager/Ombrin/device/OmbrinDeviceType.h"
#include "DeviceManager/Ombrin/features/DaventasControl.h"
#include "DeviceManager/Ombrin/geometry/DaventaBlending.h"
#include "DeviceManager/Ombrin/geometry/DaventaCodec.h"
#include "DeviceManager/Ombrin/geometry/DaventaWarpImpl.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarp.h"
#include "DeviceManager/Ombrin/patterns/DaventaTestPattern.h"
#include "DeviceManager/Ombrin/patterns/DaventaUploadTestPattern.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Common/HalvaneException.h"
#include "Communicator/EthernetCommunicator.h"
#include "Device/Commands/Geometry.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/PatternInterfaces.h"
#include "FakeJsonRpcProjector.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Halvane::DeviceFramework2::DaventaDevice;
using namespace OmbrinTest;
namespace Codec = Halvane::DaventaCodecLib;
namespace G = Halvane::DeviceFramework2::Device::Geometry;
using Ombrin::InterfaceRow;

namespace {

// The rows the OEM device makes from the family's table, in order: the fixed set but its
// control, then the sprite patterns around its own test pattern, then the check pattern.
const std::vector<std::string> kVelkorRows = {"OmbrinColor",
                                              "OmbrinMenu",
                                              "OmbrinOSD",
                                              "OmbrinFirmware",
                                              "OmbrinLampLOC",
                                              "OmbrinDynamicStatus",
                                              "OmbrinStatus",
                                              "OmbrinInterrogator",
                                              "OmbrinLanguage",
                                              "OmbrinNetwork",
                                              "OmbrinLamp",
                                              "OmbrinLens",
                                              "OmbrinRelativeLens",
                                              "OmbrinIdentifyProjectorTestPattern",
                                              "OmbrinProjectorBusyPatternGenerator",
                                              "OmbrinUserTestPattern",
                                              "OmbrinWarpPreview",
                                              "OmbrinCheckPattern"};

// Null means either that the device has no such row or that the row's object is of another class,
// because dynamic_cast passes a null through.
template <class I>
I* interfaceOf(const Device& device, InterfaceRow row) {
    return dynamic_cast<I*>(device.getInterface(Ombrin::interfaceRowTypeName(row)));
}

// Asks only for presence, for rows whose concrete class does not matter to the check.
bool has(const Device& device, InterfaceRow row) {
    return device.getInterface(Ombrin::interfaceRowTypeName(row)) != nullptr;
}

}  // namespace

// Builds two devices on the same projector: one to compare the rows made and their order, the
// other to inspect the finished interfaces.
TEST(DaventaDevice, CarriesTheVariantsInterfacesForItsModules) {
    // Locals go in reverse order, so the device ends before the projector it talks to, and the
    // former tables come back last.
    VelkorTables tables;
    VelkorProjector projector(kVelkorInterfaces);
    {
        // The recorder ends with this block, so the second device below is built without it.
        RecordingCreators creators;
        const auto device = projector.makeDevice();
        EXPECT_EQ(creators.rows(), kVelkorRows) << "no warp implementation nor warp row of the family";
    }
    const auto device = projector.makeDevice();
    const std::vector<InterfaceRow> fixed = {
        InterfaceRow::Color,        InterfaceRow::Control,     InterfaceRow::Menu,          InterfaceRow::OSD,
        InterfaceRow::Firmware,     InterfaceRow::LampLOC,     InterfaceRow::DynamicStatus, InterfaceRow::Status,
        InterfaceRow::Interrogator, InterfaceRow::Language,    InterfaceRow::Network,       InterfaceRow::Lamp,
        InterfaceRow::Lens,         InterfaceRow::RelativeLens};
    // Thirteen of these are the leading entries of kVelkorRows; the fourteenth is Control, which
    // that list leaves out.
    EXPECT_EQ(fixed.size(), 14u);
    for (const InterfaceRow row : fixed)
        EXPECT_TRUE(has(*device, row)) << Ombrin::interfaceRowName(row);
    EXPECT_NE(interfaceOf<DaventasControl>(*device, InterfaceRow::Control), nullptr);
    EXPECT_TRUE(interfaceOf<StatusInterface>(*device, InterfaceRow::Status)->supportsWebUserInterface());

    // Geometry: the OEM warp implementation with its subfamily's limits, shared with the warp.
    EXPECT_NE(interfaceOf<OmbrinWarp>(*device, InterfaceRow::Warp), nullptr);
    // The concrete class is needed to reach constraints(), and the assertion stops the test before
    // a null would be dereferenced.
    const auto* impl = dynamic_cast<const DaventaWarpImpl*>(device->getWarpImpl().get());
    ASSERT_NE(impl, nullptr);
    // 16 belongs to subfamily J52, which the fixture answers by default; K519 gives 32 in the gate
    // test below.
    EXPECT_EQ(impl->constraints().pixelsBetweenGridPoints(), 16);
    auto* blending = interfaceOf<DaventaBlending>(*device, InterfaceRow::Blending);
    ASSERT_NE(blending, nullptr);
    // Compares addresses: the getter and the interface row must lead to one and the same blending
    // object.
    EXPECT_EQ(device->getBlending(), blending);
    EXPECT_FALSE(has(*device, InterfaceRow::BlackLevelBlending));

    // Sprites: five patterns, the variant's box limits.
    for (const InterfaceRow row :
         {InterfaceRow::IdentifyProjectorTestPattern, InterfaceRow::ProjectorBusyPatternGenerator,
          InterfaceRow::UserTestPattern, InterfaceRow::WarpPreview})
        EXPECT_TRUE(has(*device, row)) << Ombrin::interfaceRowName(row);
    EXPECT_NE(interfaceOf<DaventaTestPattern>(*device, InterfaceRow::TestPattern), nullptr);
    ASSERT_NE(device->getSpriteProcessor(), nullptr);
    const SpriteProcessorConstraints sprites = device->getSpriteProcessor()->spriteConstraints();
    // The limit stays 201 whatever count is passed, here 7 and 300.
    EXPECT_EQ(sprites.maxBoxSizeRepeat(7, true), 201);
    EXPECT_EQ(sprites.maxBoxSize(300), 201);
    Ombrin::BoxMap boxes;
    // The box has an empty list of positions, yet its size still counts: the width of 40 gives 201
    // / 40 = 5.025, while the height of 10 would have given 20.1.
    boxes[Ombrin::BoxToDraw(40, 10, "", {1, 1, 1, 1})] = {};
    EXPECT_DOUBLE_EQ(sprites.scaleRatio(boxes, true), 201.0 / 40);

    EXPECT_NE(interfaceOf<DaventaUploadTestPattern>(*device, InterfaceRow::UploadTestPattern), nullptr);
    EXPECT_TRUE(has(*device, InterfaceRow::CheckPattern));

    // Address comparison again, so the device must return the shared type object and not an equal
    // copy.
    EXPECT_EQ(&device->getType(), &getDaventasDeviceType());
    EXPECT_FALSE(device->canDeviceDoTiling());
    EXPECT_FALSE(device->getImposeSyncDelay());
    const auto support = Halvane::DeviceFramework2::Device::execSync(*device, G::GetColorBlendSupport());
    EXPECT_EQ(support->getResult(), G::ColorBlendNone);
}

// In these cases geometry 2 keeps the gate shut whatever else holds. From geometry 3 on, one of
// three things opens it: a subfamily answer, the setting at 1, or a firmware no lower than the
// model's minimum in the tables.
TEST(DaventaDevice, TheGeometryGateOpensOnTheSubfamilyTheSettingOrTheFirmware) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorGate);
    struct Case {
        const char* name;
        std::string firmware;
        int geometry;
        std::string model;
        std::string subfamily;  // "": the projector answers an error
        int ignoreFirmware;     // -1: no setting
        bool geometryInterfaces;
        int spacing;
    };
    // Versions compare number by number: 1.10.0 is above the minimum 1.3.0 because 10 > 3, though
    // as text it would sort below, and 1.2.9 falls short. The spacing follows the subfamily, taken
    // from the answer or else from the tables. "Velkor J" has no minimum there but is listed as
    // J52, so the setting opens the gate and the spacing is 16; "Velkor K" is listed as K519 and
    // gets 32.
    const Case cases[] = {
        {"geometry 2", "9.9.9", 2, "Velkor A", "J52", 1, false, 0},
        {"subfamily answer, unlisted model", "0.1", 3, "Other", "K519", -1, true, 32},
        {"no answer, unlisted model", "9.9.9", 3, "Other", "", -1, false, 0},
        {"no answer, setting on", "0.1", 3, "Velkor J", "", 1, true, 16},
        {"no answer, setting off", "0.1", 3, "Velkor J", "", 0, false, 0},
        {"at its minimum", "1.3.0", 3, "Velkor A", "", -1, true, 16},
        {"above it", "1.10.0", 4, "Velkor A", "", -1, true, 16},
        {"a patch lower", "1.2.9", 3, "Velkor A", "", -1, false, 0},
        {"K519 at its minimum", "1.0.2", 3, "Velkor K", "", -1, true, 32},
        {"a firmware that is no version", "beta", 3, "Velkor A", "", -1, false, 0},
        {"no firmware module text", "", 3, "Velkor A", "", -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One projector serves all the cases, so each pass sets modules, model and subfamily anew;
        // otherwise an answer of the case before would carry over into this device.
        projector.projector.setModules(velkorModules(c.firmware, c.geometry));
        projector.setModel(c.model);
        projector.setSubfamily(c.subfamily);
        TestSettings settings;
        // -1 must skip the call and not be stored, so that these cases run with the setting
        // absent.
        if (c.ignoreFirmware >= 0)
            settings.set("daventaIgnoreFirmwareVersion", c.ignoreFirmware);
        const auto device = projector.makeDevice();
        // The two rows, the blending getter and the warp implementation must agree; a gate that
        // opened for only some of them would fail here.
        EXPECT_EQ(has(*device, InterfaceRow::Warp), c.geometryInterfaces);
        EXPECT_EQ(has(*device, InterfaceRow::Blending), c.geometryInterfaces);
        EXPECT_EQ(device->getBlending() != nullptr, c.geometryInterfaces);
        const auto* impl = dynamic_cast<const DaventaWarpImpl*>(device->getWarpImpl().get());
        EXPECT_EQ(impl != nullptr, c.geometryInterfaces);
        // A closed gate leaves no implementation to ask, so the spacing of 0 in those cases is
        // never compared.
        if (impl) {
            EXPECT_EQ(impl->constraints().pixelsBetweenGridPoints(), c.spacing);
        }
    }
    // The arguments are firmware, model and subfamily. A subfamily is enough by itself, even with
    // an empty firmware and a model the tables do not list. In the second call 1.3.0 would meet
    // the minimum of "Velkor A", so the lower case alone makes it fail.
    EXPECT_TRUE(DaventaDevice::passesGeometryGate("", "anything", "J52"));
    EXPECT_FALSE(DaventaDevice::passesGeometryGate("1.3.0", "velkor a", "")) << "model names match exactly";
}

// The setting opens the gate, but the projector names no subfamily and the tables do not list
// model "X", so there is nothing to take the warp limits from and the constructor throws.
TEST(DaventaDevice, AnOpenGateWithoutKnownLimitsEndsTheConstruction) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorGate2);
    projector.setModel("X");
    projector.setSubfamily("");
    TestSettings settings;
    settings.set("daventaIgnoreFirmwareVersion", 1);
    // A plain try block lets the message be compared as well as the type; ADD_FAILURE covers a
    // construction that returns normally.
    try {
        projector.makeDevice();
        ADD_FAILURE() << "built";
    } catch (const Codec::UnknownProjectorModelException& e) {
        EXPECT_STREQ(e.what(), "Unknown projector model specified; X");
    }
    // The destructor of an object whose constructor threw does not run, so this checks that the
    // failed build left no polling thread behind.
    EXPECT_EQ(pollingThreadCount(), 0);

    // Without sprites there are neither a processor nor the five sprite patterns.
    projector.projector.setModules(velkorModules("1.3.0", 2, false, false, false));
    // Model and setting are unchanged, but geometry 2 shuts the gate, so the limits are not needed
    // and this construction succeeds.
    const auto device = projector.makeDevice();
    EXPECT_EQ(device->getSpriteProcessor(), nullptr);
    for (const InterfaceRow row :
         {InterfaceRow::IdentifyProjectorTestPattern, InterfaceRow::ProjectorBusyPatternGenerator,
          InterfaceRow::TestPattern, InterfaceRow::UserTestPattern, InterfaceRow::WarpPreview,
          InterfaceRow::UploadTestPattern, InterfaceRow::CheckPattern})
        EXPECT_FALSE(has(*device, row)) << Ombrin::interfaceRowName(row);
}

// Power is read with "get" and written with "set" on the item PWR, and the number passes through
// unmapped both ways.
TEST(DaventaDevice, ThePowerIsThePlainValueOfThePowerItem) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorPower);
    const auto device = projector.makeDevice();
    auto* control = interfaceOf<DaventasControl>(*device, InterfaceRow::Control);
    ASSERT_NE(control, nullptr);
    struct Case {
        const char* name;
        std::function<void()> answer;
        int power;
    };
    // Each answer replaces the one before, so it is kept as a function and run just before its
    // read. JsonCpp would convert null to 0, so the expected -1 shows that null is told apart from
    // a number.
    const Case cases[] = {
        {"on", [&] { projector->setResult("get", "PWR", Json::Value(1)); }, 1},
        {"a number of its own", [&] { projector->setResult("get", "PWR", Json::Value(7)); }, 7},
        {"an error", [&] { projector->setError("get", "PWR", 4, "busy"); }, -1},
        {"null", [&] { projector->setResult("get", "PWR", Json::Value()); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.answer();
        EXPECT_EQ(control->getPower(), c.power);
    }
    EXPECT_EQ(projector.projector.requestsOf("control:get").size(), 0u) << "the family's control request is not used";
    // Text is neither an error answer nor null: it does not become -1, and JsonCpp's conversion
    // error reaches the caller.
    projector->setResult("get", "PWR", Json::Value("on"));
    EXPECT_THROW(control->getPower(), Json::LogicError);

    projector->setResult("set", "PWR", Json::Value(true));
    EXPECT_TRUE(control->setPower(3));
    // The latest "set" request is the one just made; 3 arrives as given, not reduced to on or off.
    EXPECT_EQ(projector.paramsOf("set").back(), json(R"(["PWR",3])"));
    // A refused write is reported by the return value, not by an exception.
    projector->setError("set", "PWR", 4, "not now");
    EXPECT_FALSE(control->setPower(0));
}

TEST(DaventaDevice, CallCommunicatorAnswersTheWholeReply) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorCall);
    // Filled in by makeDevice and owned by the device, so it may be used only while the device
    // lives.
    TimeoutNotingInterpreter* noting = nullptr;
    const auto device = projector.makeDevice(&noting);
    // The interpreter answers this method itself. The id 7 and the "jsonrpc" member show that the
    // caller gets the whole envelope and not just its result.
    EXPECT_EQ(device->callCommunicator("test:seven", Json::Value(), 500),
              json(R"({"id":7,"jsonrpc":"2.0","result":true})"));

    projector->setResult("camera:status", json(R"({"state":"idle"})"));
    const DaventaDevice::CallFunction call = device->callCommunicatorFn();
    const Json::Value answer = call("camera:status", json(R"({"a":1})"), 4321);
    EXPECT_EQ(answer["jsonrpc"], "2.0");
    EXPECT_EQ(answer["result"], json(R"({"state":"idle"})"));
    // The id is chosen when the request is sent, so the expected one is read from the recorded
    // request.
    const Json::Value sent = json(projector.projector.requestsOf("camera:status").back());
    EXPECT_EQ(answer["id"], sent["id"]);
    EXPECT_EQ(sent["params"], json(R"({"a":1})"));
    // Has to come before the next call, which would add an entry of its own.
    EXPECT_EQ(noting->timeouts().back(), std::make_pair(std::string("camera:status"), 4321u));

    projector->setError("camera:status", 3, "no camera");
    // An error answer is thrown and not returned as a reply.
    EXPECT_THROW(call("camera:status", Json::Value(), 4321), HalvaneExceptionBase);
}

// ---- test patterns ------------------------------------------------------------------------------

TEST(DaventaTestPattern, MapsTheProjectorsNumbersByName) {
    PlyraTest::FakeJsonRpcProjector projector;
    projector.setResult("sprites:version", json(R"({"version":3})"));
    projector.setResult("getProperties", "ITP",
                        json(R"({"list":[[12,"White"],[2,"Black"],[30,"Sparkles"],[31,"Stripes"],[40,"Grid"]]})"));
    projector.setResult("set", "ITP", Json::Value(true));
    EthernetCommunicator communicator(L"127.0.0.1", projector.port(), 2000);
    // The interpreter holds a plain pointer to the communicator, which therefore has to be
    // declared first and so outlives it.
    auto interpreter = std::make_shared<Jaydev::JsonInterpreter>(&communicator);
    DaventaTestPattern patterns(interpreter, false);
    // Reading the list comes first because the conversions below rest on the numbers and names it
    // brings.
    const std::vector<TestPatternItem> list = patterns.getInternalTestPatternList();
    // The name decides the index, not the projector's number: "White" gives 3 although its number
    // is 12. Names without an index of their own, "Sparkles" and "Stripes", both become 200.
    const std::vector<TestPatternItem> expected = {
        {3, L"White"}, {5, L"Black"}, {200, L"Sparkles"}, {200, L"Stripes"}, {1, L"Grid"}};
    EXPECT_EQ(list, expected);

    struct Sent {
        unsigned index;
        int number;
    };
    // 200 is offered (twice) and maps to the later number; an index not offered sends the
    // number of 0, which the list does not hold either.
    for (const Sent& s : {Sent{3, 12}, Sent{5, 2}, Sent{1, 40}, Sent{200, 31}, Sent{9, 200}}) {
        SCOPED_TRACE(s.index);
        patterns.setInternalTestPattern(s.index);
        EXPECT_EQ(OmbrinTest::paramsOf(projector.requests().back().text),
                  json("[\"ITP\"," + std::to_string(s.number) + "]"));
    }
    // This direction loses detail: 30, 31 and the unlisted 99 all read as 200. Setting 200 again
    // sends 31, even if 30 was on show.
    struct Read {
        int number;
        int index;
    };
    for (const Read& r : {Read{12, 3}, Read{2, 5}, Read{31, 200}, Read{30, 200}, Read{99, 200}}) {
        SCOPED_TRACE(r.number);
        projector.setResult("get", "ITP", Json::Value(r.number));
        EXPECT_EQ(patterns.getInternalTestPattern(), r.index);
    }
}

TEST(DaventaTestPattern, SpritesAreLimitedTo201Pixels) {
    Ombrin::BoxMap boxes;
    boxes[Ombrin::BoxToDraw(40, 10, "", {1, 1, 1, 1})] = {{0, 0}};
    boxes[Ombrin::BoxToDraw(20, 60, "", {1, 1, 1, 1})] = {{5, 5}};
    // With false the longest side counts, 60, giving 3.35. With true the width of 40 decides,
    // giving 5.025, and the box 60 high does not lower it.
    EXPECT_DOUBLE_EQ(DaventaTestPattern::getScaleRatio(boxes, false), 201.0 / 60);
    EXPECT_DOUBLE_EQ(DaventaTestPattern::getScaleRatio(boxes, true), 201.0 / 40);
    for (int count : {0, 1, 4096})
        for (bool repeat : {false, true})
            EXPECT_EQ(DaventaTestPattern::getDaventaBoxSizeRepeat(count, repeat), 201);
}

// One thread reads the list again and again while three others convert the number 12, which must
// come out as 3 at every moment.
TEST(DaventaTestPattern, ConvertsWhileTheListIsReadAgain) {
    PlyraTest::FakeJsonRpcProjector projector;
    projector.setResult("sprites:version", json(R"({"version":3})"));
    projector.setResult("getProperties", "ITP", json(R"({"list":[[12,"White"],[2,"Black"]]})"));
    projector.setResult("get", "ITP", Json::Value(12));
    projector.setResult("set", "ITP", Json::Value(true));
    // No check here looks at the requests, and the threads send some hundreds of them.
    projector.setRecording(false);
    EthernetCommunicator communicator(L"127.0.0.1", projector.port(), 2000);
    auto interpreter = std::make_shared<Jaydev::JsonInterpreter>(&communicator);
    DaventaTestPattern patterns(interpreter, false);
    // The first read is done before the threads start, so that 12 is already known as "White" when
    // the first conversion runs.
    patterns.getInternalTestPatternList();
    // Atomic because three threads may count at the same time.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i)
            patterns.getInternalTestPatternList();
    });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            // The list's content never changes, so an index other than 3 would mean that a reader
            // saw the mapping half rebuilt.
            for (int i = 0; i < 100; ++i)
                if (patterns.getInternalTestPattern() != 3)
                    ++wrong;
        });
    // The threads use the locals by reference, so they must end before the count is read and
    // before those locals go.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(DaventaDevice, CameraHelpers) {
    EXPECT_EQ(DaventaDevice::cameraResolutionText({1920, 1080}), "1920x1080");
    EXPECT_EQ(DaventaDevice::cameraResolutionText({640, 480}), "640x480");
    // Checked before the setting is made, so this is the default.
    EXPECT_EQ(DaventaDevice::cameraDefaultTimeoutMs(), 10000);
    TestSettings settings;
    settings.set("oculon_defaultTimeoutMs", 2500);
    // The same function gave 10000 above, so a value cached at the first call would fail here.
    EXPECT_EQ(DaventaDevice::cameraDefaultTimeoutMs(), 2500) << "read at each call";
}
