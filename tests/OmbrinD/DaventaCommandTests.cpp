/*
 * Runs device commands against a scripted projector and checks both ends: the result or failure a
 * caller sees, and the requests and files the projector received. Warps, white blends and test
 * images take the same route: the data is uploaded as a file, then a second request names it by
 * its token to show it. Saving a warp or blend is a separate, later command, whose progress goes
 * from 0 when shown through 50 to 100. A failing command reports to the callbacks if it was given
 * them and throws otherwise, except that a failed display throws past the callbacks.
 */
#include "CommandFixtures.h"
#include "DaventaFixtures.h"
#include "TestSettings.h"
#include "blend/FloatImages.h"
#include "geometry/GeometryTestSupport.h"

#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "DeviceManager/Ombrin/commands/SetWarp.h"
#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Device/Exceptions.h"
#include "Devices/GeometryInterfaces.h"
#include "Transforms/Testing/Fields.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using Halvane::DeviceFramework2::DaventaDevice;
using namespace OmbrinTest;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = D2::Geometry;
namespace Drawing = D2::Drawing;
using Halvane::Transforms::Testing::FunctionField;

namespace {

// Casts the command that execInternal returns back to its own type, so that a test can read the
// result in the same expression; the pointer is null if a command of another type comes back. With
// the default, empty callbacks a failure arrives as an exception.
template <class C>
std::shared_ptr<C> run(DaventaDevice& device, std::shared_ptr<C> cmd, const D2::CmdResultCallbacks& callbacks = {}) {
    return std::dynamic_pointer_cast<C>(device.execInternal(cmd, callbacks));
}

// Takes the GetCmd<int> base, so that one helper serves the warp and the white blend progress
// commands. The result is read from the command passed in, and as no callbacks are given, a
// failure throws before getResult is reached.
int progressOf(DaventaDevice& device, std::shared_ptr<D2::GetCmd<int>> cmd) {
    device.execInternal(cmd, {});
    return cmd->getResult();
}

// A request text with its id taken out.
std::string withoutId(const std::string& text) {
    // The id may differ from request to request and would spoil a comparison of whole texts:
    // "id":17 becomes "id":n. The outcome is no longer valid JSON and serves for text comparison
    // only.
    return std::regex_replace(text, std::regex("\"id\":[0-9]+"), "\"id\":n");
}

// One file part of an upload: the path it was posted to, its file name and its raw bytes, which
// may include zero bytes.
struct UploadedFile {
    std::string path, fileName, content;
};

// Flattens the uploads into their file parts, in the order uploads() lists them, and skips parts
// without a file name. The list covers everything received so far, so a test that uploads
// repeatedly looks at back(), and one that uploads once checks the size first.
std::vector<UploadedFile> uploadedFiles(VelkorProjector& projector) {
    std::vector<UploadedFile> files;
    for (const auto& upload : projector->uploads())
        for (const auto& part : upload.parts)
            if (!part.fileName.empty())
                files.push_back({upload.path, part.fileName, part.content});
    return files;
}

}  // namespace

// ---- layers and power states ------------------------------------------------------------------

TEST(DaventaCommands, TellTheLayersAndThePowerStatesItWorksIn) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorLayers);
    const auto device = projector.makeDevice();
    // Indexed by layer number: 1, 2, 4 and 5 can be drawn on, while 0, 3 and 6 cannot.
    const bool layers[] = {false, true, true, false, true, true, false};
    for (int layer = 0; layer <= 6; ++layer) {
        SCOPED_TRACE(layer);
        const auto cmd = run(*device, std::make_shared<Drawing::CanDrawOnLayer>(static_cast<Drawing::Layer>(layer)));
        EXPECT_EQ(cmd->getResult(), layers[layer]);
    }
    // Without this precondition the false for layer 6 would prove nothing about this device, as it
    // could come from the sprite processor.
    ASSERT_TRUE(device->getSpriteProcessor()->getSupportsSubliminal()) << "the family would draw on layer 6 here";
    // Of the four states, 0 alone allows saving. A "no" is still a successful command with the
    // result false, so the success callback runs once for each state.
    const bool states[] = {true, false, false, false};
    for (int state = 0; state <= 3; ++state) {
        SCOPED_TRACE(state);
        CallbackRecord record;
        const auto cmd =
            run(*device, std::make_shared<G::GetWithParameterCanSaveInPowerState>(static_cast<D2::EPowerState>(state)),
                record.callbacks(true));
        EXPECT_EQ(cmd->getResult(), states[state]);
        EXPECT_EQ(record.successes, 1);
    }
    // The commands only the family device's own installer files are not there, its sprite
    // engine of version 3 notwithstanding.
    EXPECT_FALSE(device->supports(D2::GetFrameDelay()));
    EXPECT_FALSE(device->supports(D2::GetITPFps()));
    EXPECT_FALSE(device->supports(Halvane::DeviceFramework2::OmbrinDevice::SetWarp()));
}

// ---- uploaded images ------------------------------------------------------------------------------

TEST(DaventaCommands, ImagesGoToTheUploadCgiAndAreShownOneAfterTheOther) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorUploadImage);
    const auto device = projector.makeDevice();
    const auto image = floatImage(4, 2, 1.0f);
    std::vector<std::uint8_t> png;
    // The expected file is made with the library's own writer from the RGB_8 conversion, so the
    // upload can be compared byte for byte.
    ASSERT_TRUE(writePngToBuffer(png, image->convertTo(RGB_8)));
    struct Case {
        const char* name;
        int permit;  // -1: no setting
        // This is the synchronous flag the caller passes; the next field is the flag the display
        // request must carry.
        bool asked;
        bool sync;
        Drawing::Layer layer;
        const char* location;
    };
    // The display is asynchronous in one case alone: the setting is 1 and the caller asked for it.
    // With the setting absent or 0, an asynchronous request is shown synchronously, as in the
    // first and last cases. PreWarp gives the location "pre"; PostWarp and Layer5 both give
    // "post".
    const Case cases[] = {
        {"asked asynchronous", -1, false, true, Drawing::PreWarp, "pre"},
        {"asked synchronous", -1, true, true, Drawing::PostWarp, "post"},
        {"permitted, asynchronous", 1, false, false, Drawing::PreWarp, "pre"},
        {"permitted, synchronous", 1, true, true, Drawing::Layer5, "post"},
        {"setting off", 0, false, true, Drawing::PreWarp, "pre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one case only, and a permit of -1 writes no setting at all.
        TestSettings settings;
        if (c.permit >= 0)
            settings.set("daventaPermitAsynchronousImages", c.permit);
        CallbackRecord record;
        run(*device, std::make_shared<Drawing::RunUploadImage>(Drawing::UploadImageParameters{c.asked, c.layer, image}),
            record.callbacks(true));
        EXPECT_EQ(record.successes, 1);
        EXPECT_EQ(record.failureText, "");
        const UploadedFile uploaded = uploadedFiles(projector).back();
        EXPECT_EQ(uploaded.path, "/cgi-bin/upload.cgi");
        EXPECT_EQ(uploaded.fileName, "image.PNG");
        EXPECT_EQ(uploaded.content, std::string(png.begin(), png.end()));
        const Json::Value display = projector.paramsOf("testPattern:display").back();
        EXPECT_EQ(display["srcName"].asString(), kVelkorToken);
        EXPECT_EQ(display["location"].asString(), c.location);
        // Compared as a JSON value, so a missing member, which asBool would read as false, does
        // not pass for the asynchronous case.
        EXPECT_EQ(display["sync"], Json::Value(c.sync));
    }

    // A failure of the maker's family leaves wrapped, past the callbacks.
    projector->setError("testPattern:display", 4, "not now");
    CallbackRecord record;
    try {
        run(*device,
            std::make_shared<Drawing::RunUploadImage>(Drawing::UploadImageParameters{false, Drawing::PreWarp, image}),
            record.callbacks(true));
        ADD_FAILURE() << "shown";
    } catch (const D2::Exceptions::WrappedD1Exception& e) {
        // The projector's own error text, "not now", does not appear: the caller gets the fixed
        // message of the failed display inside the wrapper.
        EXPECT_STREQ(e.what(), "A Device1 layer exception caught: [Unable to encode the test pattern as PNG]");
    }
    // Neither callback has run, so a caller that relies on callbacks alone would hear nothing of
    // this failure.
    EXPECT_EQ(record.successes + record.failures, 0);

    // The command framework's own failures reach the failure callback.
    CallbackRecord none;
    // The display error set above is still in place, so the text "No image" shows that a null
    // image is refused before that error can matter.
    run(*device,
        std::make_shared<Drawing::RunUploadImage>(Drawing::UploadImageParameters{false, Drawing::PreWarp, nullptr}),
        none.callbacks(true));
    EXPECT_EQ(none.failureText, "No image");
}

TEST(DaventaCommands, UploadedImagesNeedTheUploadInterface) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorNoUpload);
    // This module set lacks the upload interface for test patterns, and it is in place before the
    // device is made.
    projector.projector.setModules(velkorModules("1.3.0", 3, true, false));
    const auto device = projector.makeDevice();
    const auto cmd = std::make_shared<Drawing::RunUploadImage>(
        Drawing::UploadImageParameters{true, Drawing::PreWarp, floatImage(2, 2, 1)});
    CallbackRecord record;
    run(*device, cmd, record.callbacks(true));
    EXPECT_EQ(record.failures, 1);
    EXPECT_EQ(record.failureText, "no upload test-pattern interface on this device");
    try {
        // The same command object runs again without callbacks: the failure that went to the
        // callback above is now thrown, and the exception names the command's type.
        run(*device, cmd);
        ADD_FAILURE() << "shown";
    } catch (const D2::Exceptions::CommandNotAvailableNowException& e) {
        EXPECT_EQ(e.commandTypeName(), "Halvane::DeviceFramework2::Device::Drawing::RunUploadImage");
    }
    // Both refusals came before a file was sent.
    EXPECT_TRUE(projector->uploads().empty());
}

// ---- the deferred save --------------------------------------------------------------------------

TEST(DaventaCommands, AWarpGoesAsPfmIsShownAndIsSavedOnRequest) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorWarpSave);
    const auto device = projector.makeDevice();
    EXPECT_EQ(progressOf(*device, std::make_shared<G::GetWarpSaveProgress>()), 100) << "nothing shown yet";

    const FunctionField identity = FunctionField::identity(1920, 1200);
    OmbrinGeometryTest::TestMesh mesh(identity, L"Left", L"<warp/>");
    auto* warp = dynamic_cast<WarpInterface*>(device->getInterface(WarpInterface::interfaceTypeName));
    ASSERT_NE(warp, nullptr);
    EXPECT_EQ(warp->saveWarp(2, &mesh, false), 0);
    const std::vector<UploadedFile> files = uploadedFiles(projector);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "/cgi-bin/upload.cgi");
    EXPECT_EQ(files[0].fileName, "warp.PFM");
    // The header takes 3 + 7 + 5 = 15 bytes, and in PFM a negative scale marks little-endian
    // floats. The grid matches the 1920 by 1200 field sampled every 16 pixels with both edges
    // included: 1920 / 16 + 1 = 121 and 1200 / 16 + 1 = 76.
    EXPECT_EQ(files[0].content.substr(0, 15), "PF\n121 76\n-1.0\n");
    // After the header come 121 * 76 points of three 4-byte floats, then 7 bytes, the length of
    // the mesh's XML "<warp/>": 15 + 110352 + 7 = 110374.
    EXPECT_EQ(files[0].content.size(), 15u + 121u * 76u * 12u + 7u);
    const std::vector<std::string> shows = projector.projector.requestsOf("geometry:show");
    ASSERT_EQ(shows.size(), 1u);
    // Compared as text rather than as parsed JSON, so the order of the members and the closing
    // line break are part of the check.
    EXPECT_EQ(withoutId(shows[0]),
              std::string(R"({"id":n,"jsonrpc":"2.0","method":"geometry:show","params":{"srcName":")") + kVelkorToken +
                  R"(","type":"warp"}})" + "\n");
    EXPECT_EQ(projector.projector.requestsOf("geometry:showSave").size(), 0u);
    EXPECT_EQ(progressOf(*device, std::make_shared<G::GetWarpSaveProgress>()), 0) << "shown, not saved";

    // The answers are used up in this order: the first question finds a save still running, the
    // second finds none, which gives 50 and then 100. The refused second save below must not ask
    // for the status itself, or it would take the first answer and the first progress would
    // already be 100.
    projector->setAnswers("geometry:getSaveStatus", "",
                          {PlyraTest::FakeJsonRpcProjector::Answer::withResult(json("[1]")),
                           PlyraTest::FakeJsonRpcProjector::Answer::withResult(json("[]"))});
    CallbackRecord saved;
    run(*device, std::make_shared<G::RunSaveLastSetWarp>(G::SaveLastSetGeometryParameters{3, "Front"}),
        saved.callbacks(true));
    EXPECT_EQ(saved.successes, 1);
    EXPECT_EQ(projector.paramsOf("geometry:save").back(),
              json(std::string(R"({"idx":3,"name":"Front","srcName":")") + kVelkorToken + R"(","type":"warp"})"));
    CallbackRecord again;
    // Another index and name do not help while the first save runs. The refusal comes before a
    // request goes out, so the count of geometry:save stays at 1.
    run(*device, std::make_shared<G::RunSaveLastSetWarp>(G::SaveLastSetGeometryParameters{4, "Back"}),
        again.callbacks(true));
    EXPECT_EQ(again.failures, 1) << "a save runs already";
    EXPECT_EQ(projector.projector.requestsOf("geometry:save").size(), 1u);
    EXPECT_EQ(progressOf(*device, std::make_shared<G::GetWarpSaveProgress>()), 50);
    EXPECT_EQ(progressOf(*device, std::make_shared<G::GetWarpSaveProgress>()), 100);
    // The status question carries an empty parameter list, so it does not say which geometry is
    // meant.
    EXPECT_EQ(projector.paramsOf("geometry:getSaveStatus").back(), json("[]"));
}

TEST(DaventaCommands, TheWarpsArtifactsHoldTheOemPfmFile) {
    VelkorTables tables;
    OmbrinTest::TestSettings settings;
    OmbrinGeometryTest::DiagnosticsScope diagnostics;
    VelkorProjector projector(kVelkorWarpArtifacts);
    const auto device = projector.makeDevice();
    // Set after the device is made, so the setting must not be read once and for all during
    // construction.
    settings.set("qxrSavesHardwareArtifacts", 1);
    const FunctionField identity = FunctionField::identity(1920, 1200);
    OmbrinGeometryTest::TestMesh mesh(identity, L"Left", L"<warp/>");
    auto* warp = dynamic_cast<WarpInterface*>(device->getInterface(WarpInterface::interfaceTypeName));
    ASSERT_NE(warp, nullptr);
    EXPECT_EQ(warp->saveWarp(2, &mesh, false), 0);
    const auto pfm = OmbrinGeometryTest::filesEndingIn(diagnostics.dataFolder(), "_Daventa.PFM");
    ASSERT_EQ(pfm.size(), 1u);
    // The artifact equals the uploaded file byte for byte, including the XML behind the pixel
    // data.
    EXPECT_EQ(OmbrinGeometryTest::contentOf(pfm[0]), uploadedFiles(projector).at(0).content);
    EXPECT_EQ(OmbrinGeometryTest::filesEndingIn(diagnostics.dataFolder(), ".K7VW").size(), 2u);
}

TEST(DaventaCommands, AWhiteBlendGoesAsPngIsShownAndIsSavedOnRequest) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorBlendSave);
    // makeDevice sets this pointer; through it the test can later read which timeout went with
    // which request.
    TimeoutNotingInterpreter* noting = nullptr;
    const auto device = projector.makeDevice(&noting);
    EXPECT_EQ(progressOf(*device, std::make_shared<G::GetWhiteLevelBlendSaveProgress>()), 100);

    OmbrinGeometryTest::TestBlend blend(L"Edge", L"<blend/>", 0.5f);
    auto* blending = dynamic_cast<BlendingInterface*>(device->getInterface(BlendingInterface::interfaceTypeName));
    ASSERT_NE(blending, nullptr);
    // The white blend is the fifth argument, and it is the only one given besides the number, so a
    // single file is uploaded.
    blending->saveBlend(2, nullptr, nullptr, nullptr, &blend, nullptr);
    const std::vector<UploadedFile> files = uploadedFiles(projector);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, "/cgi-bin/upload.cgi");
    EXPECT_EQ(files[0].fileName, "blendW.PNG");
    std::string text;
    const image_t decoded =
        readPngFromBuffer(std::vector<std::uint8_t>(files[0].content.begin(), files[0].content.end()), text);
    EXPECT_EQ(decoded.width(), 2);
    // The blend's own XML, "<blend/>", travels as text inside the PNG, wrapped in a whiteblend
    // element.
    EXPECT_EQ(text, "<whiteblend><blend/></whiteblend>");
    EXPECT_EQ(projector.paramsOf("geometry:show").back(),
              json(std::string(R"({"srcName":")") + kVelkorToken + R"(","type":"blendW"})"));
    // One geometry:show with a timeout of 30000 ms is enough; other requests may have other
    // timeouts.
    bool waited = false;
    for (const auto& [method, timeout] : noting->timeouts())
        waited = waited || (method == "geometry:show" && timeout == 30000u);
    EXPECT_TRUE(waited) << "the show waits 30 s";
    EXPECT_EQ(progressOf(*device, std::make_shared<G::GetWhiteLevelBlendSaveProgress>()), 0);

    // As for the warp, the two answers make the progress 50 and then 100, so nothing before the
    // first progress question may ask for the status.
    projector->setAnswers("geometry:getSaveStatus", "",
                          {PlyraTest::FakeJsonRpcProjector::Answer::withResult(json("[1]")),
                           PlyraTest::FakeJsonRpcProjector::Answer::withResult(json("[]"))});
    run(*device, std::make_shared<G::RunSaveLastSetWhiteLevelBlend>(G::SaveLastSetGeometryParameters{3, "Front"}));
    EXPECT_EQ(projector.paramsOf("geometry:save").back(),
              json(std::string(R"({"idx":3,"name":"Front","srcName":")") + kVelkorToken + R"(","type":"blendW"})"));
    // The first save still counts as running, because no status question has found it ended. With
    // no callbacks the refusal is thrown.
    EXPECT_THROW(
        run(*device, std::make_shared<G::RunSaveLastSetWhiteLevelBlend>(G::SaveLastSetGeometryParameters{3, "Front"})),
        D2::Exceptions::CommandNotAvailableNowException);
    EXPECT_EQ(progressOf(*device, std::make_shared<G::GetWhiteLevelBlendSaveProgress>()), 50);
    EXPECT_EQ(progressOf(*device, std::make_shared<G::GetWhiteLevelBlendSaveProgress>()), 100);
    EXPECT_EQ(projector.paramsOf("geometry:getSaveStatus").back(), json("[]"));
}

TEST(DaventaCommands, WithoutGeometryTheSaveCommandsHaveNoSaveRecord) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorNoGeometry);
    // With these modules the device still supports the four save and progress commands, but has no
    // save record for them to work on, so they fail when run and not when looked up.
    projector.projector.setModules(velkorModules("1.3.0", 2));
    const auto device = projector.makeDevice();
    const std::vector<std::shared_ptr<D2::Cmd>> commands = {
        std::make_shared<G::RunSaveLastSetWarp>(G::SaveLastSetGeometryParameters{1, "A"}),
        std::make_shared<G::GetWarpSaveProgress>(),
        std::make_shared<G::RunSaveLastSetWhiteLevelBlend>(G::SaveLastSetGeometryParameters{1, "A"}),
        std::make_shared<G::GetWhiteLevelBlendSaveProgress>()};
    for (const auto& cmd : commands) {
        SCOPED_TRACE(D2::cmdTypeName(*cmd));
        ASSERT_TRUE(device->supports(*cmd));
        CallbackRecord record;
        // The same command object runs twice, first with callbacks and then without, to see the
        // one failure in both forms: as a text and as a NullPtrException.
        device->execInternal(cmd, record.callbacks(true));
        EXPECT_EQ(record.failureText, "Geometry save info is nullptr");
        EXPECT_THROW(device->execInternal(cmd, {}), D2::Exceptions::NullPtrException);
    }
    // A failed progress command stays without a result, so a caller cannot mistake the failure for
    // a progress of 0 or 100.
    EXPECT_FALSE(std::dynamic_pointer_cast<G::GetWarpSaveProgress>(commands[1])->hasResult());
}

// ---- white blends -------------------------------------------------------------------------------

TEST(DaventaCommands, AWhiteBlendIsOneImageOfTheColourBlendChosenByItsCount) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorWhiteBlend);
    const auto device = projector.makeDevice();
    struct Case {
        std::size_t count;
        std::size_t chosen;
    };
    // The chosen index is (count - 1) / 2 in whole numbers: the middle image, or the lower of the
    // two middle ones when the count is even. So 4 gives 3 / 2 = 1 and 9 gives 8 / 2 = 4.
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{9, 4}}) {
        SCOPED_TRACE(c.count);
        G::ColorBlendParams params;
        // The images get different brightnesses, 0.1, 0.2 and so on, so that a single decoded
        // pixel tells which of them was encoded.
        for (std::size_t i = 0; i < c.count; ++i)
            params.images.push_back(floatImage(3, 1, float(i + 1) / 10.0f));
        params.name = "Edge";
        params.xml = "<whiteblend>x</whiteblend>";
        const G::BlendEncodeResult result = device->execEncodeWhiteBlend(params);
        std::string text;
        const image_t decoded = readPngFromBuffer(result.bytes, text);
        ASSERT_EQ(decoded.format(), GREY_8);
        // The expected value goes through the same GREY_8 conversion, so rounding cannot cause a
        // difference.
        const int expected = static_cast<int>(params.images[c.chosen]->convertTo(GREY_8).pixels()[0]);
        EXPECT_EQ(static_cast<int>(decoded.pixels()[0]), expected);
        EXPECT_EQ(result.name, "Edge");
        EXPECT_EQ(result.xml, "<whiteblend>x</whiteblend>");
        EXPECT_EQ(text, "<whiteblend>x</whiteblend>");
    }
    G::ColorBlendParams none;
    G::ColorBlendParams nullImage;
    // The null stands at index 1, the very image chosen from three: (3 - 1) / 2 = 1. Its valid
    // neighbours are not used in its place.
    nullImage.images = {floatImage(2, 2, 1), nullptr, floatImage(2, 2, 1)};
    for (const G::ColorBlendParams* params : {&none, &nullImage}) {
        try {
            device->execEncodeWhiteBlend(*params);
            ADD_FAILURE() << "encoded";
        } catch (const D2::Exceptions::CommandParameterValidationException& e) {
            EXPECT_STREQ(e.what(), "Colour blend holds no image");
        }
    }
    // Run as a command with callbacks, the empty blend gives the failure callback the same text
    // that the direct call throws.
    CallbackRecord record;
    run(*device, std::make_shared<G::EncodeColorBlend>(none), record.callbacks(true));
    EXPECT_EQ(record.failureText, "Colour blend holds no image");
    EXPECT_TRUE(projector->uploads().empty()) << "nothing sent";
}

// ---- commands from several threads --------------------------------------------------------------

TEST(DaventaCommands, RunFromSeveralThreadsAtOnce) {
    VelkorTables tables;
    VelkorProjector projector(kVelkorStress);
    projector->setResult("geometry:getSaveStatus", json("[]"));
    const auto device = projector.makeDevice();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run. Device
    // and failure counter are shared, the counter being atomic.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                try {
                    // Thread 0 asks for a save in rounds 0, 8, 16, 24 and 32. With nothing shown
                    // the command must come back without an exception, and it must not start a
                    // save, since all threads expect a progress of 100 throughout.
                    if (t == 0 && i % 8 == 0)  // nothing shown: a warning, nothing sent
                        run(*device, std::make_shared<G::RunSaveLastSetWarp>(G::SaveLastSetGeometryParameters{1, "A"}));
                    const auto canDraw = run(*device, std::make_shared<Drawing::CanDrawOnLayer>(Drawing::PreWarp));
                    if (!canDraw->getResult())
                        ++failures;
                    const auto state = run(*device, std::make_shared<G::GetWithParameterCanSaveInPowerState>(D2::On));
                    if (!state->getResult())
                        ++failures;
                    // A result is stored in its command, so each round makes new command objects
                    // and no thread reads another's answer.
                    const auto progress = std::make_shared<G::GetWarpSaveProgress>();
                    device->execInternal(progress, {});
                    if (progress->getResult() != 100)
                        ++failures;
                } catch (const std::exception&) {
                    // An exception leaving a thread function would end the whole process through
                    // std::terminate, so it is counted here and the thread goes on with its next
                    // round.
                    ++failures;
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Read after the joins, when no thread can add to the count any more.
    EXPECT_EQ(failures.load(), 0);
}
