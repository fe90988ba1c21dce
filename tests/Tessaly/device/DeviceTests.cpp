/*
 * Checks the Tessaly device layer (device, builder, finder, command handlers) against a fake media
 * server instead of real equipment. Fixture tests queue numbered replies on the server, build a
 * device whose constructor consumes some of them, then run commands and examine results,
 * callbacks, log lines or the packets the server received. The server and the loaded automation
 * library outlive a single test, so SetUp drops any old connection and reinstalls the standing
 * replies, and a test that changes something else has to put it back. One-shot replies are taken
 * in the order they were queued, so they must be set immediately before the call that needs them.
 * The finder's search logic is tested without a server, through a subclass that records each
 * survey and returns scripted answers.
 */
#include "DeviceManager/Tessaly/device/TessalyDevice.h"

#include "DeviceManager/Tessaly/binding/TsyBinding.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Tessaly/binding/TsyConnection.h"
#include "DeviceManager/Tessaly/finder/TessalyDeviceBuilder.h"
#include "DeviceManager/Tessaly/finder/TessalyDeviceFinder.h"
#include "DeviceManager/Tessaly/finder/TessalyDeviceTemplate.h"
#include "DeviceManager/Tessaly/image/TessalyImage.h"
#include "DeviceManager/Tessaly/patterns/TessalyTestPatterns.h"
#include "DeviceManager/Tessaly/plugin/TessalyDeviceType.h"
#include "DeviceManager/Tessaly/plugin/TessalySettings.h"
#include "Devices/GeometryInterfaces.h"
#include "Devices/ControlInterfaces.h"
#include "Common/HalvaneException.h"
#include "Communicator/TessalyCommunicator.h"
#include "Device/Commands/Capture.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Devices/ContentLayoutCommands.h"
#include "XmlReaderKit/XMLUtil.h"
#include "binding/StubLibrary.h"
#include "support/CameraParameters.h"
#include "support/MediaServer.h"
#include "LogCapture.h"
#include "TestSettings.h"
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace D2 = Halvane::DeviceFramework2::Device;
using Halvane::TessalyDevice;
using Halvane::TessalyDeviceBuilder;
using Halvane::TessalyDeviceFinder;
using PlyraTest::FakeMediaServer;
using namespace TessalyTest;

// Puts one byte of value 2 ahead of the encoded integer. The size replies (322) need this form;
// replies such as 384 and 127 carry the bare i32.
std::string intAttribute(std::int32_t value) {
    return std::string(1, '\2') + i32(value);
}

// The address, domain 0 and tag {1, 2} reappear in what the tests expect: id "1.2" and mac
// "127:0:0:1:0:1:2", which is the address, then the domain, then the two tag numbers.
TessalyConnectionInfo output12() {
    return TessalyConnectionInfo{L"127.0.0.1", 0, TessalyDmxTag{1, 2}};
}

// A document's elements, parsed with the system's parser, released at the end of the test.
struct Parsed {
    explicit Parsed(const std::wstring& text) {
        // Xerces has to be initialised before any parsing, and a test may reach this point without
        // other code having done it.
        XMLUtil::getInstance().initializeXML();
        document = XMLUtil::getInstance().parseWide(text);
    }
    ~Parsed() { document->release(); }
    // The returned node belongs to the document, so it is usable only while this Parsed object
    // lives.
    xercesc::DOMNode* root() const { return document->getDocumentElement(); }
    xercesc::DOMDocument* document;
};

// Media-server outputs of the fake server: 1920 × 1080, a server site, a Video output named
// "Left", no delays; the library connected to it (domain 0).
class TessalyDevices : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, though TearDown still runs.
    void SetUp() override {
        // Called only for its effect, ahead of loading the library; the returned reference is not
        // used.
        mediaServer();
        TSY::setLibraryFolderForTesting(automationFolder());
        {
            // The automation mutex is held across load, disconnect and UnInitialize so that nobody
            // using the same lock sees the library half reset. The block ends before the replies
            // are set, which do not need it.
            std::lock_guard<std::recursive_mutex> lock(TSY::automationMutex());
            ASSERT_TRUE(TSY::load());
            // A connection left by an earlier test would otherwise still be in force, and a device
            // for a different server is refused while one exists.
            TSY::disconnect();
            TSY::UnInitialize();
        }
        server().setReply(384, FakeMediaServer::echo(384, i32(0)));
        // With each delay at zero the tests do not spend time in the pauses these settings
        // control.
        for (const char* key :
             {"tessalyDelayBeforeRes", "tessalyDelayAfterRes", "tessalyDelayAfterTexture", "tessalyDelaySync",
              "tessalyDelayFindLayer", "tessalyDelayCanvasConfig", "tessalyDelayStopSearching"})
            settings.setValue(key, 0);
        server().setReply(318, FakeMediaServer::echo(318, text("SERVER")));
        // The type text becomes the end of the model name: "Video" here gives "TSY Server Video",
        // and the survey test gets "TSY Server Main Output" by answering "Main Output".
        server().setReply(321, FakeMediaServer::echo(321, text("Video")));
        server().setReply(385, FakeMediaServer::echo(385, text("Left")));
        server().setReply(127, FakeMediaServer::echo(127, i32(1)));
    }
    void TearDown() override { TSY::disconnect(); }
    FakeMediaServer& server() { return mediaServer(); }
    // The size replies are queued first because the constructor asks for them. The raw
    // communicator pointer is handed over to the device, which owns it from then on.
    std::unique_ptr<TessalyDevice> device(const std::wstring& name = L"", TessalyConnectionInfo info = output12()) {
        expectSize();
        return std::make_unique<TessalyDevice>(name, new TessalyCommunicator(info));
    }
    // Width must be queued before height, since the two requests share the number 322 and only
    // their order tells the answers apart. Call this once for each device about to be built:
    // unused replies would be left for the next request.
    void expectSize() {
        server().setNextReply(322, FakeMediaServer::echo(322, intAttribute(1920)));
        server().setNextReply(322, FakeMediaServer::echo(322, intAttribute(1080)));
    }
    // Executes the command and casts the returned one back to its own type. The result is null if
    // the device returns nothing or a command of another type. With the default empty callbacks a
    // handler has nobody to report success or failure to.
    template <class C>
    std::shared_ptr<C> run(TessalyDevice& on, std::shared_ptr<C> cmd, D2::CmdResultCallbacks callbacks = {}) {
        return std::dynamic_pointer_cast<C>(on.execInternal(cmd, std::move(callbacks)));
    }

    TessalyTest::TestSettings settings;
};

TEST(TessalyDeviceType, IsVexaOfTessalyWithThePluginsFinderAndBuilder) {
    const DeviceType& type = TessalyDevice::getDeviceType();
    // Comparing addresses, not contents, proves that there is one shared type object, which is
    // also what the plugin's tessalyDeviceType() returns.
    EXPECT_EQ(&type, &TessalyDevice::getDeviceType());
    EXPECT_EQ(&type, &Halvane::tessalyDeviceType());
    EXPECT_EQ(type.getName(), L"Vexa");
    EXPECT_EQ(type.getVersion(), L"0.1");
    EXPECT_EQ(type.getCategory(), L"Tessaly");
    EXPECT_EQ(type.getLocator(), &TessalyDeviceFinder::instance());
    EXPECT_EQ(type.getBuilder(), &TessalyDeviceBuilder::instance());
    EXPECT_TRUE(type.getKnownModels().empty());
    EXPECT_TRUE(type.isSameType(&type));
    // Only the setter is supported for the point of view; running the getter anyway ends in the
    // failure checked by the camera test.
    EXPECT_TRUE(type.supports(Halvane::DeviceFramework2::ContentLayoutCommands::SetPointOfView()));
    EXPECT_FALSE(type.supports(Halvane::DeviceFramework2::ContentLayoutCommands::GetPointOfView()));
}

TEST_F(TessalyDevices, AnOutputAnswersItsTagIdentifierAndModel) {
    auto made = device();
    EXPECT_EQ(made->getMac(), L"127:0:0:1:0:1:2");
    EXPECT_EQ(made->getId(), L"1.2");
    EXPECT_EQ(made->getDescription(), L"Tessaly Output");
    // The device was made with an empty name, so it falls back to "TESSALY"; a given name such as
    // "Left" is kept, as checked further down.
    EXPECT_EQ(made->getName(), L"TESSALY");
    EXPECT_EQ(made->getModel(), L"TSY Server Video");
    EXPECT_EQ(&made->getType(), &TessalyDevice::getDeviceType());
    EXPECT_FALSE(made->canDeviceDoTiling());
    EXPECT_EQ(made->outputDimensions().width, 1920);
    EXPECT_EQ(made->outputDimensions().height, 1080);
    EXPECT_EQ(TessalySettings::mediaServerAddress(), "127.0.0.1") << "published for discovery";
    for (const auto* name :
         {TestPatternInterface::interfaceTypeName.c_str(), UserTestPatternInterface::interfaceTypeName.c_str(),
          CheckPatternInterface::interfaceTypeName.c_str(), UploadTestPatternInterface::interfaceTypeName.c_str()})
        EXPECT_NE(made->getInterface(name), nullptr);
    // A second device for the same server can be built while the first exists, as they share the
    // connection.
    EXPECT_EQ(device(L"Left")->getName(), L"Left");
    // The device must still count as alive with the server's TCP side stopped. TCP is started
    // again because later tests use the same server.
    server().stopTcp();
    EXPECT_TRUE(made->isAlive(1));
    server().startTcp();
}

TEST_F(TessalyDevices, AnotherMediaServerIsRefusedWhileThisOneIsConnected) {
    auto first = device();
    // Counted after the first device is complete, so that its own traffic is excluded and an
    // unchanged count shows the refusal sent nothing to the connected server.
    const std::size_t before = server().packets().size();
    try {
        // No size replies are queued, because the constructor is expected to throw before asking
        // for them.
        TessalyDevice refused(L"", new TessalyCommunicator(TessalyConnectionInfo{L"10.0.0.6", 0, {1, 2}}));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "could not connect to Tessaly Manager at 10.0.0.6");
    }
    EXPECT_EQ(server().packets().size(), before);
}

TEST(ExternalName, TheTagPrefixIsRemovedWhenANameFollowsIt) {
    // The cut is made at the first "] ", so "a] b] c" becomes "b] c". "Left] " stays whole because
    // nothing follows the separator, and "]" stays because it has no space after it.
    const std::pair<const char*, const char*> cases[] = {{"1.2] Left", "Left"}, {"Left", "Left"}, {"Left] ", "Left] "},
                                                         {"a] b] c", "b] c"},   {"", ""},         {"]", "]"}};
    for (const auto& [text, name] : cases)
        EXPECT_EQ(Halvane::externalNameWithoutTag(text), name) << text;
}

TEST_F(TessalyDevices, ExternalNamesAreTaggedAndSentWithoutTheTag) {
    auto made = device();
    // Marks where the packets of this command begin, so that waitForBody does not look at those
    // sent while the device was built.
    const std::size_t before = server().packets().size();
    auto set = run(*made, std::make_shared<D2::SetExternalName>("1.2] Right"));
    ASSERT_TRUE(set);
    EXPECT_TRUE(waitForBody(before, [](const std::string& body) {
        return body.find("Right") != std::string::npos && body.find("1.2]") == std::string::npos;
    }));
    // The answer comes from the standing 385 reply, "Left", and not from the name just sent. The
    // tag is put in front without a bracket, giving "1.2 Left".
    auto get = run(*made, std::make_shared<D2::GetExternalName>());
    ASSERT_TRUE(get && get->hasResult());
    EXPECT_EQ(get->getResult(), "1.2 Left");
}

TEST_F(TessalyDevices, TheCameraTakesViewportsAndPointsOfViewButGivesNoPointOfView) {
    namespace Layout = Halvane::DeviceFramework2::ContentLayoutCommands;
    TessalyTest::CameraParameters parameters(server());
    auto made = device();
    std::vector<std::string> failures;
    D2::CmdResultCallbacks callbacks;
    callbacks.failure = [&](std::shared_ptr<D2::Cmd>, const std::exception& error) {
        failures.push_back(error.what());
    };

    auto pointOfView = std::make_shared<Layout::GetPointOfView>();
    // A failed command is still returned, as the same object but without a result; the reason goes
    // only to the failure callback.
    EXPECT_EQ(run(*made, pointOfView, callbacks), pointOfView);
    EXPECT_FALSE(pointOfView->hasResult());
    EXPECT_EQ(failures, std::vector<std::string>{"Could not retrieve PointOfView from TSY"});
    EXPECT_FALSE(run(*made, std::make_shared<Layout::GetPointOfView>())->hasResult());  // silent

    // Emptied before each step so that the comparison of the whole vector proves exactly one new
    // failure.
    failures.clear();
    // A roll of 45 degrees tilts the picture against the axes, so no planar viewport can describe
    // it and the read is refused.
    parameters.set("Z Roll", 45);
    EXPECT_FALSE(run(*made, std::make_shared<Layout::GetPlanarViewport>(), callbacks)->hasResult());
    EXPECT_EQ(failures, std::vector<std::string>{"TSY Camera is not using an orthogonal Z Roll"});

    // At roll 0 a viewport is written into the camera and one is read from it (the mathematics
    // has tests of its own).
    failures.clear();
    parameters.set("Z Roll", 0);
    // The aspect is set to that of the 1920 × 1080 output.
    parameters.set("Aspect", 1920.0 / 1080.0);
    run(*made, std::make_shared<Layout::SetPlanarViewport>(Layout::PlanarViewport{-2.0, 1.0, -0.5, 1.0}), callbacks);
    // The write is waited for before the read that follows, so the two steps do not overlap.
    EXPECT_TRUE(parameters.waitForWrite("FOV"));
    EXPECT_TRUE(run(*made, std::make_shared<Layout::GetPlanarViewport>(), callbacks)->hasResult());
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(made->supports(Layout::SetPointOfView()));
}

TEST_F(TessalyDevices, TheColourFrameRateIsTheSettingWithinTheRangeOfHertz) {
    auto made = device();
    struct Case {
        double setting;
        double answer;
    };
    // Inside the range the setting comes back unchanged, as 60 does. Zero is raised to the lower
    // bound and 1e12 is lowered to the upper one; the two bounds are reciprocals of each other.
    for (const Case c : {Case{60.0, 60.0}, Case{0.0, 1.0842021724855043e-10}, Case{1e12, 9223372036.854776}}) {
        settings.setValue("unknownProjectorColorFrameRateInHz", c.setting);
        int successes = 0;
        D2::CmdResultCallbacks callbacks;
        callbacks.success = [&](std::shared_ptr<D2::Cmd>) { ++successes; };
        auto rate = run(*made, std::make_shared<D2::Drawing::GetColorFrameRate>(), callbacks);
        ASSERT_TRUE(rate && rate->hasResult());
        // The comparison is exact, with no tolerance, so the bounds above have to be written with
        // all their digits.
        EXPECT_EQ(rate->getResult().value, c.answer);
        EXPECT_EQ(successes, 1);
    }
}

TEST_F(TessalyDevices, CaptureIsOfferedUnlessTheProbeAnswersError40) {
    // Each case builds a new device and queues the probe's answer beforehand. Error 40 alone
    // withdraws the command: error 3 is treated as a failure of that one attempt, and capture
    // stays on offer.
    server().setNextReply(403, FakeMediaServer::error(40));
    EXPECT_FALSE(device()->supports(D2::Capture::GetColourImage()));
    server().setNextReply(403, FakeMediaServer::error(3));
    EXPECT_TRUE(device()->supports(D2::Capture::GetColourImage()));
    server().setNextReply(403, FakeMediaServer::echo(403, i32(1) + i32(1) + blob("\1\2\3\4")));
    EXPECT_TRUE(device()->supports(D2::Capture::GetColourImage()));
}

TEST_F(TessalyDevices, ACaptureIsACopyOfTheOutputsRenderedPicture) {
    auto made = device();
    std::vector<std::string> failures;
    D2::CmdResultCallbacks callbacks;
    callbacks.failure = [&](std::shared_ptr<D2::Cmd>, const std::exception& error) {
        failures.push_back(error.what());
    };
    // Queued after the device exists, otherwise the probe for capture support could take it. The
    // reply holds width 2, height 1 and eight bytes, which is four bytes for each pixel.
    server().setNextReply(403, FakeMediaServer::echo(403, i32(2) + i32(1) + blob("\1\2\3\4\5\6\7\x8")));
    auto captured = run(*made, std::make_shared<D2::Capture::GetColourImage>(), callbacks);
    ASSERT_TRUE(captured && captured->hasResult());
    ASSERT_TRUE(captured->getResult());
    EXPECT_EQ(captured->getResult()->width(), 2);
    EXPECT_EQ(captured->getResult()->height(), 1);
    EXPECT_TRUE(failures.empty());
    server().setNextReply(403, FakeMediaServer::error(3));
    // An error reply does not throw: the command comes back without a picture and the callback
    // receives the message.
    EXPECT_FALSE(run(*made, std::make_shared<D2::Capture::GetColourImage>(), callbacks)->hasResult());
    EXPECT_EQ(failures, std::vector<std::string>{"TSY device failed to capture image"});
}

TEST_F(TessalyDevices, RemovingTheUploadSlotRemovesTheOutputsMedia) {
    auto made = device();
    auto* upload = dynamic_cast<Halvane::TessalyUploadTestPatternInterface*>(
        made->getInterface(UploadTestPatternInterface::interfaceTypeName));
    ASSERT_TRUE(upload);
    // Capturing starts after construction, so log lines from building the device are not among
    // those searched.
    PlyraTest::LogCapture log("DeviceManager.Tessaly.TessalyAutomation");
    // Slot 7 must cause no removal call. It has to be tried before slot 1000, because the captured
    // log accumulates and would already contain the name afterwards.
    upload->removeUploadedTestPattern(7);
    EXPECT_FALSE(log.contains("AutoRemoveMediaById"));
    upload->removeUploadedTestPattern(1000);
    EXPECT_TRUE(log.contains("AutoRemoveMediaById res=1 (lastErr=0) | args= 1000 2")) << log.messages().back();
}

TEST_F(TessalyDevices, FillsClearTheUserPatternAndSelectAnInternalPattern) {
    auto made = device();
    auto* patterns = dynamic_cast<Halvane::TessalyTestPatternInterface*>(
        made->getInterface(TestPatternInterface::interfaceTypeName));
    auto* user = dynamic_cast<Halvane::TessalyUserTestPatternInterface*>(
        made->getInterface(UserTestPatternInterface::interfaceTypeName));
    ASSERT_TRUE(patterns && user);
    std::uint8_t rgba[] = {1, 2, 3, 4};
    user->showImage(image_t(RGBA_8, 1, 1, rgba), false);
    // Without this check the later "not displayed" could pass simply because the image had never
    // been shown.
    ASSERT_TRUE(user->isUserTestPatternDisplayed());
    // A fill does two things: it hides and blanks the user pattern (pixel 0 goes from set to 0),
    // and it selects a numbered internal pattern, 4 for this grey with bytes of 0x80.
    run(*made, std::make_shared<D2::Drawing::RunFill50GrayTo>());
    EXPECT_FALSE(user->isUserTestPatternDisplayed());
    EXPECT_EQ(user->image().pixels[0], 0);
    EXPECT_EQ(patterns->getInternalTestPattern(), 4);
    EXPECT_EQ(patterns->image().pixels[0], 0x80);
    run(*made, std::make_shared<D2::Drawing::RunFillWhiteTo>());
    EXPECT_EQ(patterns->getInternalTestPattern(), 3);
    run(*made, std::make_shared<D2::Drawing::RunFillBlackTo>());
    EXPECT_EQ(patterns->getInternalTestPattern(), 5);
    run(*made, std::make_shared<D2::Drawing::RunClearTo>());
    // Clearing selects pattern 0 and leaves no image shown, unlike the black fill, which is a
    // pattern of its own with number 5.
    EXPECT_EQ(patterns->getInternalTestPattern(), 0);
    EXPECT_FALSE(patterns->image().isShown());
}

TEST_F(TessalyDevices, AnUploadedPictureIsShownAsTheUserPattern) {
    auto made = device();
    auto* user = dynamic_cast<Halvane::TessalyUserTestPatternInterface*>(
        made->getInterface(UserTestPatternInterface::interfaceTypeName));
    std::uint8_t rgba[] = {10, 20, 30, 255};
    D2::Drawing::UploadImageParameters parameters;
    parameters.image = std::make_shared<image_t>(RGBA_8, 1, 1, rgba);
    int successes = 0;
    D2::CmdResultCallbacks callbacks;
    callbacks.success = [&](std::shared_ptr<D2::Cmd>) { ++successes; };
    run(*made, std::make_shared<D2::Drawing::RunUploadImage>(parameters), callbacks);
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(user->isUserTestPatternDisplayed());
    // The red and blue bytes are exchanged on the way in: RGBA 10, 20, 30 is stored with 30 at
    // index 0 and 10 at index 2.
    EXPECT_EQ(user->image().pixels[0], 30);
    EXPECT_EQ(user->image().pixels[2], 10);
}

TEST(WrappedHandlers, AHalvaneExceptionReachesTheErrorCallbackOrIsThrownWrapped) {
    auto cmd = std::make_shared<D2::Drawing::GetColorFrameRate>();
    const auto raise = [] { HALVANE_THROW(HalvaneException, L"x"); };
    std::string reported;
    D2::CmdResultCallbacks callbacks;
    callbacks.failure = [&](std::shared_ptr<D2::Cmd>, const std::exception& error) { reported = error.what(); };
    callbacks.success = [&](std::shared_ptr<D2::Cmd>) { ADD_FAILURE() << "success after a failure"; };
    // With a failure callback the exception is reported, not thrown, and the command is still
    // returned. The original text "x" appears in brackets inside the wrapper's message.
    EXPECT_EQ(Halvane::runWrappedHandler(cmd, callbacks, raise), cmd);
    EXPECT_EQ(reported, "A Device1 layer exception caught: [x]");
    try {
        // With no failure callback the error would be lost, so it is thrown as a
        // WrappedD1Exception with the same text.
        Halvane::runWrappedHandler(cmd, {}, raise);
        ADD_FAILURE() << "no exception";
    } catch (const D2::Exceptions::WrappedD1Exception& error) {
        EXPECT_STREQ(error.what(), "A Device1 layer exception caught: [x]");
    }
    // Other failures pass unchanged.
    EXPECT_THROW(Halvane::runWrappedHandler(cmd, callbacks, [] { throw std::logic_error("y"); }), std::logic_error);
}

TEST_F(TessalyDevices, TheBuilderReadsTheStoredDeviceElement) {
    auto made = device(L"Left");
    std::wostringstream stored;
    made->toXml(stored, 0);
    // The id is written one tab deeper than the device element, which was given indent 0.
    EXPECT_NE(stored.str().find(L"\t<id>1.2</id>\n"), std::wstring::npos) << stored.str();
    EXPECT_NE(stored.str().find(L"<connection"), std::wstring::npos) << stored.str();

    TessalyDeviceBuilder& builder = TessalyDeviceBuilder::instance();
    {
        Parsed parsed(stored.str());
        // Building from XML constructs a full device, which asks for its size again; the replies
        // used by the first device are gone.
        expectSize();
        std::unique_ptr<Device> built(builder.build(parsed.root()));
        ASSERT_TRUE(built);
        EXPECT_EQ(built->getName(), L"Left");
        EXPECT_EQ(built->getId(), L"1.2");
    }
    // A valid connection element, used in the cases about the id so that the id is the only thing
    // wrong with them. The cases about the communicator have a valid id for the same reason.
    const std::wstring connection = output12().toXmlString();
    struct Case {
        std::wstring xml;
        const wchar_t* message;
    };
    // Each refusal frees the communicator it made (the leak checker holds it to that).
    const Case cases[] = {
        {L"<device name=\"Left\">" + connection + L"</device>", L"Device id incorrect"},
        {L"<device><id></id>" + connection + L"</device>", L"Device id incorrect"},
        {L"<device><id>1.2</id></device>", L"Device communicator invalid"},
        {L"<device><id>1.2</id><connection type=\"OTHER\"/></device>", L"Device communicator invalid"}};
    for (const auto& c : cases) {
        // Copying wide characters one by one into a narrow string works because these XML texts
        // are plain ASCII.
        SCOPED_TRACE(std::string(c.xml.begin(), c.xml.end()));
        Parsed parsed(c.xml);
        try {
            std::unique_ptr<Device> built(builder.build(parsed.root()));
            ADD_FAILURE() << "no exception";
        } catch (const HalvaneParseException& error) {
            EXPECT_EQ(error.getMessage(), c.message);
        }
    }
    Parsed parsed(L"<device>text</device>");
    // The first child of this element is a text node. Such a node yields null, not the parse
    // exception that an incomplete device element causes.
    EXPECT_EQ(builder.build(parsed.root()->getFirstChild()), nullptr);
}

TEST_F(TessalyDevices, TheBuilderMakesDevicesFromCommunicatorsAndTemplates) {
    TessalyDeviceBuilder& builder = TessalyDeviceBuilder::instance();
    expectSize();
    // The builder takes the communicator over. The connection info carries no name, so the device
    // gets the default one.
    std::unique_ptr<Device> fromCommunicator(builder.build(new TessalyCommunicator(output12())));
    ASSERT_TRUE(fromCommunicator);
    EXPECT_EQ(fromCommunicator->getName(), L"TESSALY");
    const TessalyConnectionInfo info = output12();
    // The connection travels as XML text inside the template, and the builder has to recreate a
    // communicator from it.
    Halvane::TessalyDeviceTemplate found(
        TessalyDevice::getDeviceType(),
        CommunicatorTemplate(TessalyConnectionInfo::typeDes(), info.locationDesc(), info.toXmlString()),
        DeviceTemplateDetails(L"Left", L"mac", L"model", L"Tessaly Output", true));
    expectSize();
    std::unique_ptr<Device> fromTemplate(builder.build(found));
    ASSERT_TRUE(fromTemplate);
    // None of the template's details contain "1.2", so the id must have come from the tag in the
    // connection XML.
    EXPECT_EQ(fromTemplate->getId(), L"1.2");
    // A construction that fails frees the communicator with the half-made device.
    server().setNextReply(322, FakeMediaServer::error(3));
    // The error answers the first size request, so no size replies are queued here; ones placed
    // ahead of it would let the construction succeed.
    EXPECT_THROW(builder.build(new TessalyCommunicator(output12())), std::runtime_error);
}

// Collects what a search reports.
class Observer : public BroadcastWorkerObserver {
public:
    void deviceFound(DeviceTemplate* found, Communicator* communicator) override {
        // The observer takes ownership of the reported template, and the unique_ptr frees it with
        // the observer.
        templates.emplace_back(found);
        // Adds 1 for a non-null communicator. The survey test expects 0, meaning outputs are
        // offered as templates without an open communicator.
        communicators += communicator != nullptr;
    }
    std::vector<std::unique_ptr<DeviceTemplate>> templates;
    int communicators = 0;
};

TEST_F(TessalyDevices, ASurveyOffersTheOutputsInSiteThenDeviceOrder) {
    server().setReply(400, FakeMediaServer::echo(400, idList({1, 2})));
    // The first list belongs to site 1 and the second to site 2, following the order of the site
    // list.
    server().setNextReply(320, FakeMediaServer::echo(320, idList({1, 2, 3})));
    server().setNextReply(320, FakeMediaServer::echo(320, idList({5})));
    // Each output's type is asked twice: by the survey, then for its model name.
    for (const char* type : {"Output", "Output", "Video", "Camera", "Main Output", "Main Output"})
        server().setNextReply(321, FakeMediaServer::echo(321, text(type)));
    // Traced through, the types go to 1.1 (Output, twice), 1.2 (Video), 1.3 (Camera) and 2.5 (Main
    // Output, twice). Video and Camera are asked once and dropped, which leaves two templates, for
    // 1.1 and 2.5.
    Observer observer;
    TessalyManager manager{Halvane::IPv4Address(127, 0, 0, 1), 0};
    ASSERT_TRUE(TessalyDeviceFinder::instance().locateOutputDevicesAt(manager, &observer, false));
    ASSERT_EQ(observer.templates.size(), 2u);
    EXPECT_EQ(observer.communicators, 0);
    const std::wstring macs[] = {L"127:0:0:1:0:1:1", L"127:0:0:1:0:2:5"};
    const std::wstring models[] = {L"TSY Server Output", L"TSY Server Main Output"};
    for (std::size_t i = 0; i < 2; ++i) {
        const DeviceTemplate& found = *observer.templates[i];
        EXPECT_EQ(found.modelId, 99);
        EXPECT_EQ(&found.getType(), &TessalyDevice::getDeviceType());
        EXPECT_EQ(found.getCommunicatorTemplate().getType(), L"Tessaly Output");
        const std::size_t before = server().packets().size();
        const DeviceTemplateDetails details = found.getDetails(nullptr);
        EXPECT_EQ(server().packets().size(), before) << "stored details, not asked";
        EXPECT_EQ(details.getId(), L"Left");
        EXPECT_EQ(details.getMac(), macs[i]);
        EXPECT_EQ(details.getModel(), models[i]);
        EXPECT_EQ(details.getDescription(), L"Tessaly Output");
        EXPECT_TRUE(details.isValid());
        // A clone has to keep the model number, the stored details and the connection XML, since a
        // device can be built from the template alone.
        auto copy = found.clone();
        EXPECT_EQ(copy->modelId, 99);
        EXPECT_EQ(copy->getDetails(nullptr).getMac(), macs[i]);
        EXPECT_EQ(copy->getCommunicatorTemplate().getXml(), found.getCommunicatorTemplate().getXml());
    }
    // SetUp does not reset reply 400, so the two sites would otherwise remain for whichever test
    // runs next.
    server().setReply(400, FakeMediaServer::echo(400, idList({})));
}

// A finder whose surveys are recorded and answered as the test says.
class RecordingFinder : public TessalyDeviceFinder {
public:
    using TessalyDeviceFinder::TessalyDeviceFinder;
    // Replaces the real survey, so searches and validations run without a network. Each call is
    // noted as "address/domain", with -1 when there is no domain and " all" appended when
    // honourStop is false.
    bool locateOutputDevicesAt(TessalyManager manager, BroadcastWorkerObserver*, bool honourStop) override {
        surveyed.push_back(manager.address.toString() + "/" + std::to_string(manager.domain.value_or(-1)) +
                           (honourStop ? "" : " all"));
        // Runs in the middle of a survey, on the searching thread, which lets a test stop the
        // search at a known point without a second thread.
        if (during)
            during();
        // Scripted answers are used up from the front; once none are left, each survey succeeds.
        return answers.empty() ? true : [&] {
            const bool answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }();
    }
    std::vector<std::string> surveyed;
    std::vector<bool> answers;
    std::function<void()> during;
};

TEST(TessalyDeviceFinder, ASearchTriesAFailedManagerOnceMore) {
    TessalyDeviceFinder::Options options;
    options.managers = [] {
        return std::vector<TessalyManager>{{Halvane::IPv4Address(10, 0, 0, 1), 1},
                                           {Halvane::IPv4Address(10, 0, 0, 2), 2}};
    };
    RecordingFinder finder(options);
    // Manager 1 fails, manager 2 succeeds, and the third answer is for the second attempt at
    // manager 1.
    finder.answers = {false, true, true};
    finder.broadcastObserverSearch(nullptr, 0);
    // The retry comes after the whole round, not directly after the failure, and a manager that
    // succeeded is not surveyed again.
    EXPECT_EQ(finder.surveyed, (std::vector<std::string>{"10.0.0.1/1", "10.0.0.2/2", "10.0.0.1/1"}));
    // Finishing a search does not change the state back; it stays Running until a stop is
    // requested.
    EXPECT_EQ(finder.state(), TessalyDeviceFinder::Running);
}

TEST(TessalyDeviceFinder, StoppingWaitsOnlyForARunningSearchAndASearchEndsAtTheNextManager) {
    TessalyTest::TestSettings settings;
    settings.setValue("tessalyDelayStopSearching", 25);
    std::vector<long long> sleeps;
    TessalyDeviceFinder::Options options;
    // Records the requested wait instead of sleeping, so the test can check its length and takes
    // no real time.
    options.sleep = [&](std::chrono::milliseconds duration) { sleeps.push_back(duration.count()); };
    options.managers = [] {
        return std::vector<TessalyManager>{{Halvane::IPv4Address(10, 0, 0, 1), 0},
                                           {Halvane::IPv4Address(10, 0, 0, 2), 0}};
    };
    RecordingFinder finder(options);
    EXPECT_EQ(finder.state(), TessalyDeviceFinder::Stopped);
    // Nothing is running yet, so the stop returns without waiting.
    finder.stopBroadcastObserverSearch();
    EXPECT_TRUE(sleeps.empty());

    finder.during = [&] { finder.stopBroadcastObserverSearch(); };
    finder.broadcastObserverSearch(nullptr, 0);
    EXPECT_EQ(finder.surveyed, std::vector<std::string>{"10.0.0.1/0"});
    EXPECT_EQ(sleeps, std::vector<long long>{25});
    EXPECT_EQ(finder.state(), TessalyDeviceFinder::Stopped);
}

TEST(TessalyDeviceFinder, AValidationSurveysTheAddressOfTheBytesLowestFirstInTheNumbersDomain) {
    RecordingFinder finder;
    // The lowest byte is the first part of the address: 127 in bits 0 to 7 and 1 in bits 24 to 31
    // give 127.0.0.1. The next argument, 3, is the domain, and the text has no influence on the
    // survey.
    EXPECT_TRUE(finder.validateProjectorType(nullptr, 127u | (0u << 8) | (0u << 16) | (1u << 24), 3, L"ignored"));
    EXPECT_TRUE(finder.validateProjectorType(nullptr, 10u | (5u << 24), 0, L""));
    EXPECT_EQ(finder.surveyed, (std::vector<std::string>{"127.0.0.1/3 all", "10.0.0.5/0 all"}));
    std::list<JavaDeviceTemplate*> found;
    // detectDevices adds nothing to the list it is given, even for an address that validation
    // accepts.
    finder.detectDevices(found, L"127.0.0.1", 0, 0, L"");
    EXPECT_TRUE(found.empty());
}

}  // namespace
