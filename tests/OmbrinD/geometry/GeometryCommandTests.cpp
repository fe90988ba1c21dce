#include "../CommandFixtures.h"
#include "../DeviceFixtures.h"
#include "../TestSettings.h"
#include "../blend/FloatImages.h"
#include "GeometryTestSupport.h"

#include "DeviceManager/Ombrin/GetBlackLevelBlendType.h"
#include "DeviceManager/Ombrin/commands/CommandSupport.h"
#include "DeviceManager/Ombrin/commands/SetWarp.h"
#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "DeviceManager/Ombrin/geometry/MeshSigning.h"
#include "DeviceManager/Ombrin/geometry/OmbrinWarpImpl.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "DeviceManager/Ombrin/transfer/CurlFunctions.h"
#include "Common/HalvaneException.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "devflags/Instrumentation.h"
#include "Transforms/ControlPoint.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

using Halvane::DeviceFramework2::OmbrinDevice;
using namespace OmbrinTest;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = Halvane::DeviceFramework2::Device::Geometry;
namespace Drawing = Halvane::DeviceFramework2::Device::Drawing;
using WarpParams = OmbrinDevice::WarpParams;

namespace {

constexpr char kToken[] = "tok-77";

// A device built the way a derived device of the family builds itself, so that a test may put
// in its own warp implementation and file handlers before the device's installers run.
class PreparedDevice : public OmbrinDevice {
public:
    using MakeImpl = std::function<std::shared_ptr<OmbrinWarpImpl>(std::shared_ptr<Jaydev::JsonInterpreter>)>;
    PreparedDevice(const TestProjector& projector, const MakeImpl& makeImpl,
                   const std::function<void(OmbrinDevice&)>& before)
        : OmbrinDevice(L"Q6M", projector.communicator(), L"", nullptr, true) {
        spriteProcessor = std::make_shared<OmbrinSpriteProcessor>(interpreter);
        warpImpl = makeImpl ? makeImpl(interpreter) : std::make_shared<OmbrinWarpImpl>(interpreter);
        determineIfRequiredQuillonModulesAreSupported();
        if (before)
            before(*this);
        initialize();
    }
};

// A warp implementation whose codec is not there.
class CodecLessWarpImpl : public OmbrinWarpImpl {
public:
    using OmbrinWarpImpl::OmbrinWarpImpl;
    void encodeBinaryWarp(WarpParams&, const G::WarpEncodeParameters&, int, const std::atomic<int>*) override {
        throw HalvaneException(L"Codec library missing: \u00e9chec");
    }
};

struct ProjectorSetup {
    int geometry = 4;
    int family = 58;
    int spriteVersion = 3;
};

// A projector of the family whose device runs the device's own geometry handlers. Its HTTP side
// is the fake's, reached as <host>:80 through the transfers' loopback mapping while it lives;
// uploads answer the token kToken, the show requests succeed and the sprite engine answers.
struct GeometryProjector {
    using Make = std::function<std::unique_ptr<OmbrinDevice>(const TestProjector&)>;
    explicit GeometryProjector(Host host, ProjectorSetup setup = {}, const Make& make = nullptr) : projector(host) {
        projector.setModules(moduleTable(setup.geometry, -1));
        projector->setResult("system:getFamily", Json::Value(setup.family));
        projector->setResult("sprites:version", json(R"({"version":)" + std::to_string(setup.spriteVersion) + "}"));
        projector->setResult("geometry:showSave", Json::Value(true));
        projector->setResult("testPattern:display", Json::Value(true));
        projector->setResult("sprites:loadPixmaps", Json::Value(5));
        projector->setResult("sprites:drawSprites", Json::Value(9));
        for (const char* method : {"sprites:clearSprites", "sprites:clearPixmaps"})
            projector->setResult(method, Json::Value(true));
        projector->setHttpReply("/cgi-bin/upload", std::string(R"({"token":")") + kToken + "\"}");
        projector->setHttpReply("/cgi-bin/geometry", std::string(R"({"token":")") + kToken + "\"}");
        CurlFunctions::setConnectTo({hostAddress(host) + ":80:127.0.0.1:" + std::to_string(projector->httpPort())});
        device = make ? make(projector) : makeDevice(projector);
    }
    ~GeometryProjector() {
        device.reset();
        CurlFunctions::setConnectTo({});
    }
    std::vector<Json::Value> paramsOf(const std::string& method) const {
        std::vector<Json::Value> found;
        for (const std::string& text : projector.requestsOf(method))
            found.push_back(OmbrinTest::paramsOf(text));
        return found;
    }
    std::vector<std::string> uploadedContents() {
        std::vector<std::string> contents;
        for (const auto& upload : projector->uploads())
            for (const auto& part : upload.parts)
                if (!part.fileName.empty())
                    contents.push_back(part.content);
        return contents;
    }

    PlyraTest::FakeJsonRpcProjector* operator->() { return &projector.fake(); }

    TestProjector projector;
    std::unique_ptr<OmbrinDevice> device;
};

template <class C>
std::shared_ptr<C> run(OmbrinDevice& device, std::shared_ptr<C> cmd, const D2::CmdResultCallbacks& callbacks = {}) {
    return std::dynamic_pointer_cast<C>(device.execInternal(cmd, callbacks));
}

}  // namespace

// ---- which commands a projector answers -------------------------------------------------------

TEST(OmbrinGeometryCommands, TheGeometryModuleAndTheSpriteEngineChooseTheWarpCommands) {
    struct Case {
        const char* name;
        Host host;
        ProjectorSetup setup;
        bool binary, jsonMesh, setWarp;
        G::ColorBlendSupportLevel level;
    };
    const Case cases[] = {
        {"geometry 4", kGeometryCommandsGeometry4, {4, 58, 3}, true, false, true, G::ColorBlendLevel1},
        {"geometry 5, family 64", kGeometryCommandsGeometry5, {5, 64, 3}, false, true, true, G::ColorBlendNone},
        {"sprites 2", kGeometryCommandsSprites2, {4, 58, 2}, true, false, false, G::ColorBlendLevel1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryProjector projector(c.host, c.setup);
        OmbrinDevice& device = *projector.device;
        EXPECT_EQ(device.supports(G::GetWithParameterWarpEncodeBinary()), c.binary);
        EXPECT_EQ(device.supports(G::GetWithParameterWarpEncodeJsonMesh()), c.jsonMesh);
        EXPECT_EQ(device.supports(G::EncodeConvergenceWarp()), c.jsonMesh);
        EXPECT_EQ(device.supports(G::SetConvergenceWarpData()), c.jsonMesh);
        EXPECT_EQ(device.supports(OmbrinDevice::SetWarp()), c.setWarp);
        for (const auto& always : std::vector<std::shared_ptr<D2::Cmd>>{
                 std::make_shared<G::EncodeBlend>(), std::make_shared<G::EncodeBlackLevelColorBlend>(),
                 std::make_shared<G::EncodeColorBlend>(), std::make_shared<G::SetBlend>(),
                 std::make_shared<Drawing::RunUploadImage>(), std::make_shared<Drawing::RunDrawCollection>()})
            EXPECT_TRUE(device.supports(*always)) << D2::cmdTypeName(*always);
        EXPECT_EQ(run(device, std::make_shared<G::GetColorBlendSupport>())->getResult(), c.level);
    }

    // A handler filed before the installers stays in place of the device's own.
    int earlyRuns = 0;
    GeometryProjector early(kGeometryCommandsEarlyHandler, {}, [&](const TestProjector& projector) {
        return std::make_unique<PreparedDevice>(projector, nullptr, [&](OmbrinDevice& device) {
            device.registerCmdHandler(Ombrin::Commands::cmdClassKey<Drawing::RunUploadImage>(),
                                      [&](std::shared_ptr<D2::Cmd> cmd, D2::CmdResultCallbacks) {
                                          ++earlyRuns;
                                          return cmd;
                                      });
        });
    });
    run(*early.device, std::make_shared<Drawing::RunUploadImage>(
                           Drawing::UploadImageParameters{false, Drawing::PreWarp, floatImage(4, 2, 1.0f)}));
    EXPECT_EQ(earlyRuns, 1);
    EXPECT_TRUE(early.projector->uploads().empty());
    // The device's own handlers answer the rest.
    EXPECT_TRUE(early.device->supports(G::GetWithParameterWarpEncodeBinary()));
}

// ---- blends ---------------------------------------------------------------------------------

TEST(OmbrinGeometryCommands, BlendEncodersGiveTheCodecsOwnBytes) {
    GeometryProjector projector(kGeometryCommandsBlends);
    OmbrinDevice& device = *projector.device;
    const auto a = floatImage(8, 4, 0.9f), b = floatImage(8, 4, 0.4f), c = floatImage(8, 4, 0.1f);

    G::ColorBlendParams one;
    one.images = {a};
    one.name = "Left";
    one.xml = "<whiteblend/>";
    const auto white = run(device, std::make_shared<G::EncodeBlend>(G::BlendParams{a, "Left", "<whiteblend/>"}));
    ASSERT_TRUE(white->hasResult());
    EXPECT_EQ(white->getResult()->bytes, Halvane::Vento4CodecBlendEncode(one).bytes);
    EXPECT_EQ(white->getResult()->name, "Left");
    EXPECT_EQ(white->getResult()->xml, "<whiteblend/>");

    G::ColorBlendParams three;
    three.images = {a, b, c};
    three.name = "RGB";
    const auto colour = run(device, std::make_shared<G::EncodeColorBlend>(three));
    ASSERT_TRUE(colour->hasResult());
    EXPECT_EQ(colour->getResult()->bytes, Halvane::Vento4CodecBlendEncode(three).bytes);

    // The black level keeps the channels that are there, in the form the projector asks for.
    G::ColorBlendParams gappy;
    gappy.images = {a, nullptr, b, c};
    gappy.name = "Black";
    gappy.xml = "<blackblend/>";
    G::ColorBlendParams kept = gappy;
    kept.images = {a, b, c};
    struct BlackCase {
        const char* name;
        int answer;  // of "geometry:getBlackLevelBlendEncodeFormat"
        std::function<G::BlendEncodeResult(const G::ColorBlendParams&)> encoder;
    };
    const BlackCase blackCases[] = {
        {"type 2, fixed point", 0,
         [](const G::ColorBlendParams& p) { return Halvane::Vento4CodecBlackLevelBlendFixedPointEncode(p); }},
        {"type 3, half floats", 1,
         [](const G::ColorBlendParams& p) { return Halvane::Vento4CodecBlackLevelBlendHalfFloat0To1Encode(p); }},
    };
    for (const BlackCase& bc : blackCases) {
        SCOPED_TRACE(bc.name);
        projector->setResult("geometry:getBlackLevelBlendEncodeFormat", Json::Value(bc.answer));
        const auto black = run(device, std::make_shared<G::EncodeBlackLevelColorBlend>(gappy));
        ASSERT_TRUE(black->hasResult());
        EXPECT_EQ(black->getResult()->bytes, bc.encoder(kept).bytes);
        EXPECT_NE(black->getResult()->bytes, Halvane::Vento4CodecBlendEncode(kept).bytes);
    }

    // Failures: type 4, which no encoder writes, and a blend without an image; each reaches the
    // failure callback when there is one and leaves the command without a result.
    projector->setResult("geometry:getBlackLevelBlendEncodeFormat", Json::Value(2));
    G::ColorBlendParams twoOfThree = gappy;
    twoOfThree.images = {a, nullptr, c};
    struct FailureCase {
        const char* name;
        std::shared_ptr<D2::Cmd> cmd;
        std::string message;
    };
    const FailureCase failures[] = {
        {"black-level type 4", std::make_shared<G::EncodeBlackLevelColorBlend>(gappy),
         "Black-level blend type 4 is not supported"},
        {"no image", std::make_shared<G::EncodeBlend>(G::BlendParams{nullptr, "Left", "<whiteblend/>"}),
         "No image for blend channel 0"},
        // The missing middle channel is left out: the codec sees two channels, not a gap.
        {"two channels", nullptr, "Block numbers are not one of 1, 3, 9"},
    };
    for (FailureCase f : failures) {
        SCOPED_TRACE(f.name);
        if (!f.cmd) {
            projector->setResult("geometry:getBlackLevelBlendEncodeFormat", Json::Value(0));
            f.cmd = std::make_shared<G::EncodeBlackLevelColorBlend>(twoOfThree);
        }
        CallbackRecord record;
        EXPECT_EQ(device.execInternal(f.cmd, record.callbacks(true)), f.cmd);
        EXPECT_EQ(record.failures, 1);
        EXPECT_EQ(record.successes, 0);
        EXPECT_EQ(record.failureText, f.message);
        EXPECT_THROW(dynamic_cast<D2::GetCmd<std::shared_ptr<G::BlendEncodeResult>>&>(*f.cmd).getResult(),
                     D2::Exceptions::CmdResultNotAvailableException);
        EXPECT_EQ(OmbrinGeometryTest::messageOf([&] { device.execInternal(f.cmd, {}); }), f.message);
    }
    projector->setResult("geometry:getBlackLevelBlendEncodeFormat", Json::Value(2));
    EXPECT_THROW(device.execInternal(failures[0].cmd, {}), D2::Exceptions::CommandNotAvailableNowException);
    EXPECT_THROW(device.execInternal(failures[1].cmd, {}), std::logic_error);
}

TEST(OmbrinGeometryCommands, SetBlendGoesToTheInterfaceItsXmlNames) {
    GeometryProjector projector(kGeometryCommandsSetBlend);
    struct Case {
        const char* xml;
        const char* path;
    };
    const Case cases[] = {
        {"<blend><blackblend>1</blackblend></blend>", "/cgi-bin/geometry"},
        {"<blend>blackblen</blend>", "/cgi-bin/upload"},
        {"", "/cgi-bin/upload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::size_t before = projector->uploads().size();
        G::SetBlendParams params;
        params.result.bytes = {'K', '7', 0, 1};
        params.result.name = "Left";
        params.result.xml = c.xml;
        params.location = 3;
        CallbackRecord record;
        run(*projector.device, std::make_shared<G::SetBlend>(params), record.callbacks(true));
        EXPECT_EQ(record.failureText, "");
        EXPECT_EQ(record.successes, 1);
        const auto uploads = projector->uploads();
        ASSERT_EQ(uploads.size(), before + 1);
        EXPECT_EQ(uploads.back().path, c.path);
    }

    // Without the interface the blend names, nothing is sent and the command fails.
    struct Missing {
        const char* name;
        Host host;
        ProjectorSetup setup;
        const char* xml;
        const char* message;
    };
    const Missing missing[] = {
        {"family 64 has no black level",
         kGeometryCommandsWithoutBlackLevel,
         {5, 64, 3},
         "<blackblend/>",
         "no black level interface"},
        {"geometry 2 has no blending",
         kGeometryCommandsWithoutBlending,
         {2, 58, 3},
         "<whiteblend/>",
         "no blending interface"},
    };
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.name);
        GeometryProjector without(m.host, m.setup);
        G::SetBlendParams params;
        params.result.xml = m.xml;
        CallbackRecord record;
        run(*without.device, std::make_shared<G::SetBlend>(params), record.callbacks(true));
        EXPECT_EQ(record.failureText, m.message);
        EXPECT_EQ(record.successes, 0);
        EXPECT_THROW(without.device->execInternal(std::make_shared<G::SetBlend>(params), {}),
                     D2::Exceptions::CommandNotAvailableNowException);
        EXPECT_TRUE(without->uploads().empty());
    }
}

// ---- warps ----------------------------------------------------------------------------------

TEST(OmbrinGeometryCommands, SetWarpUploadsAndNamesTheWarpSignedFromGeometryFive) {
    OmbrinGeometryTest::SettingsFolder settings;
    settings.writeTestKey();
    const std::string mesh = R"({"mesh": [1, 2, 3]})";
    struct Case {
        const char* name;
        Host host;
        int geometry;
        bool isSigned;
    };
    const Case cases[] = {
        {"geometry 4", kGeometryCommandsWarp4, 4, false},
        {"geometry 5", kGeometryCommandsWarp5, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryProjector projector(c.host, {c.geometry, 58, 3});
        WarpParams warp;
        warp.data.assign(mesh.begin(), mesh.end());
        warp.params.name = "Left";
        warp.idx = 3;
        CallbackRecord record;
        run(*projector.device, std::make_shared<OmbrinDevice::SetWarp>(warp), record.callbacks(true));
        EXPECT_EQ(record.successes, 1);
        EXPECT_EQ(record.failureText, "");
        EXPECT_EQ(projector.uploadedContents(), std::vector<std::string>{mesh});
        const auto uploads = projector->uploads();
        for (const auto& part : uploads.at(0).parts)
            EXPECT_NE(part.name, "signature");
        const auto shows = projector.paramsOf("geometry:showSave");
        ASSERT_EQ(shows.size(), 1u);
        EXPECT_EQ(shows[0]["srcName"].asString(), kToken);
        EXPECT_EQ(shows[0]["type"].asString(), "warp");
        EXPECT_EQ(shows[0]["name"].asString(), "Left");
        EXPECT_EQ(shows[0]["idx"].asInt(), 3);
        EXPECT_EQ(shows[0].isMember("signature"), c.isSigned);
        if (c.isSigned) {
            EXPECT_EQ(shows[0]["signature"].asString(), Halvane::DeviceFramework2::signMeshText(mesh));
        }
    }

    GeometryProjector projector(kGeometryCommandsWarp4, {4, 58, 3});
    WarpParams warp;
    warp.data = {1, 2, 3};
    // A refused show: the handler's own DeviceException leaves it.
    projector->setError("geometry:showSave", 7, "busy");
    CallbackRecord refused;
    EXPECT_EQ(OmbrinGeometryTest::messageOf([&] {
                  projector.device->execInternal(std::make_shared<OmbrinDevice::SetWarp>(warp),
                                                 refused.callbacks(true));
              }),
              "Failed to upload warp to " + hostAddress(kGeometryCommandsWarp4));
    EXPECT_EQ(refused.successes, 0);

    // A failed upload: the failure callback hears of it, or it is raised without one.
    projector->setHttpReply("/cgi-bin/upload", "{}");
    const std::string uploadFailure = "Failed to read file location from response";
    CallbackRecord withCallback;
    run(*projector.device, std::make_shared<OmbrinDevice::SetWarp>(warp), withCallback.callbacks(true));
    EXPECT_EQ(withCallback.failures, 1);
    EXPECT_EQ(withCallback.successes, 0);
    EXPECT_EQ(withCallback.failureText.rfind(uploadFailure, 0), 0u) << withCallback.failureText;
    try {
        projector.device->execInternal(std::make_shared<OmbrinDevice::SetWarp>(warp), {});
        ADD_FAILURE() << "a failed upload read as success";
    } catch (const D2::Exceptions::DeviceException& e) {
        EXPECT_EQ(std::string(e.what()).rfind(uploadFailure, 0), 0u) << e.what();
    }
    EXPECT_EQ(projector->count("geometry:showSave"), 1u);  // only the refused one
}

TEST(OmbrinGeometryCommands, ConvergenceWarpsAreEncodedAndUploadedUpToTheirFirstNul) {
    GeometryProjector projector(kGeometryCommandsConvergence, {5, 58, 3});
    OmbrinDevice& device = *projector.device;
    G::ConvergenceWarpParameters convergence;
    convergence.width = 1920;
    convergence.height = 1080;
    const auto encoded = run(device, std::make_shared<G::EncodeConvergenceWarp>(convergence));
    ASSERT_TRUE(encoded->hasResult());
    EXPECT_EQ(*encoded->getResult(), OmbrinWarpImpl::generateJsonConvergenceWarp(convergence));

    CallbackRecord record;
    run(device, std::make_shared<G::SetConvergenceWarpData>(std::make_shared<std::string>("ab\0cd", 5)),
        record.callbacks(true));
    EXPECT_EQ(record.successes, 1);
    EXPECT_EQ(projector.uploadedContents(), std::vector<std::string>{"ab"});
    const auto shows = projector.paramsOf("geometry:showSave");
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(shows[0]["name"].asString(), "QuillonConvergence");
    EXPECT_EQ(shows[0]["idx"].asInt(), 1);
    EXPECT_EQ(shows[0]["type"].asString(), "convergence");
    EXPECT_EQ(shows[0]["srcName"].asString(), kToken);
    EXPECT_FALSE(shows[0].isMember("signature"));

    struct Failure {
        const char* name;
        std::shared_ptr<std::string> text;
        std::string message;
    };
    projector->setError("geometry:showSave", 3, "no room");
    const Failure failures[] = {
        {"refused", std::make_shared<std::string>("{}"), "Failed to transfer warp"},
        {"no text", nullptr, "No convergence warp data"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        CallbackRecord failed;
        run(device, std::make_shared<G::SetConvergenceWarpData>(f.text), failed.callbacks(true));
        EXPECT_EQ(failed.failureText, f.message);
        EXPECT_EQ(failed.successes, 0);
    }
    EXPECT_THROW(device.execInternal(std::make_shared<G::SetConvergenceWarpData>(nullptr), {}),
                 D2::Exceptions::CommandParameterValidationException);
}

TEST(OmbrinGeometryCommands, AConvergenceWarpWithAPointThatIsNotFiniteIsRefusedBeforeItIsSent) {
    GeometryProjector projector(kGeometryCommandsNotFinite, {5, 58, 3});
    G::ConvergenceWarpParameters convergence;
    convergence.width = 1920;
    convergence.height = 1080;
    convergence.red = {
        Halvane::Transforms::ControlPoint(std::numeric_limits<float>::infinity(), 1.0f, 0.0f, 0.0f, L"r")};
    convergence.green = {
        Halvane::Transforms::ControlPoint(1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, L"g")};
    convergence.blue = {Halvane::Transforms::ControlPoint(1.0f, 2.0f, 0.0f, 0.0f, L"b")};
    EXPECT_EQ(OmbrinGeometryTest::messageOf(
                  [&] { projector.device->execInternal(std::make_shared<G::EncodeConvergenceWarp>(convergence), {}); }),
              "Convergence point 0 is not a finite number");
    EXPECT_TRUE(projector.uploadedContents().empty());
    EXPECT_TRUE(projector.paramsOf("geometry:showSave").empty());
}

TEST(OmbrinGeometryCommands, WarpEncodersStoreTheirRecordOrReportTheEncodersFailure) {
    // The JSON mesh of geometry 5 is the warp implementation's own text.
    const OmbrinGeometryTest::TestField field(64, 48, 64, 48);
    const OmbrinGeometryTest::TestMesh mesh(field);
    {
        GeometryProjector projector(kGeometryCommandsJsonMesh, {5, 58, 3});
        CallbackRecord record;
        const auto encoded =
            run(*projector.device, std::make_shared<G::GetWithParameterWarpEncodeJsonMesh>(mesh.encode()),
                record.callbacks(true));
        ASSERT_TRUE(encoded->hasResult());
        WarpParams direct;
        OmbrinWarpImpl::encodeJsonMeshWarp(direct, mesh.encode());
        EXPECT_EQ(encoded->getResult()->data, direct.data);
        EXPECT_EQ(encoded->getResult()->status, WarpParams::kEncoded);
        EXPECT_EQ(record.successes, 1);
    }

    // A codec that fails with an exception of the maker's family leaves no result.
    GeometryProjector projector(kGeometryCommandsEncoderFailure, {4, 58, 3}, [](const TestProjector& p) {
        return std::make_unique<PreparedDevice>(
            p, [](std::shared_ptr<Jaydev::JsonInterpreter> i) { return std::make_shared<CodecLessWarpImpl>(i); },
            nullptr);
    });
    for (const bool withFailure : {false, true}) {
        SCOPED_TRACE(withFailure ? "with a failure callback" : "without one");
        CallbackRecord record;
        auto cmd = std::make_shared<G::GetWithParameterWarpEncodeBinary>(mesh.encode());
        EXPECT_EQ(projector.device->execInternal(cmd, record.callbacks(withFailure)), cmd);
        EXPECT_FALSE(cmd->hasResult());
        EXPECT_THROW(cmd->getResult(), D2::Exceptions::CmdResultNotAvailableException);
        EXPECT_EQ(record.successes, 0);
        EXPECT_EQ(record.failures, withFailure ? 1 : 0);
        EXPECT_EQ(record.failureText, withFailure ? "Codec library missing: \xc3\xa9"
                                                    "chec"
                                                  : "");
    }
}

// ---- uploaded images and sprite collections ---------------------------------------------------

TEST(OmbrinGeometryCommands, UploadedImagesAreConvertedAndShownOnTheirLayersSide) {
    GeometryProjector projector(kGeometryCommandsUploadImage);
    OmbrinDevice& device = *projector.device;
    const auto image = floatImage(4, 2, 1.0f);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(writePngToBuffer(png, image->convertTo(RGB_8)));
    const std::string expected(png.begin(), png.end());
    struct Case {
        Drawing::Layer layer;
        const char* location;
    };
    for (const Case& c : {Case{Drawing::PreWarp, "pre"}, Case{Drawing::PostWarp, "post"}}) {
        SCOPED_TRACE(c.location);
        CallbackRecord record;
        run(device, std::make_shared<Drawing::RunUploadImage>(Drawing::UploadImageParameters{true, c.layer, image}),
            record.callbacks(true));
        EXPECT_EQ(record.successes, 1);
        EXPECT_EQ(record.failureText, "");
        EXPECT_EQ(projector.uploadedContents().back(), expected);
        const Json::Value display = projector.paramsOf("testPattern:display").back();
        EXPECT_EQ(display["type"].asString(), "remote");
        EXPECT_EQ(display["srcName"].asString(), kToken);
        EXPECT_EQ(display["format"].asString(), "PNG");
        EXPECT_EQ(display["location"].asString(), c.location);
        EXPECT_EQ(display["sync"], Json::Value(false));
    }
    const std::size_t uploads = projector->uploads().size();

    struct Failure {
        const char* name;
        std::shared_ptr<image_t> image;
        std::string message;
        std::size_t newUploads;
    };
    projector->setError("testPattern:display", 4, "not now");
    const Failure failures[] = {
        {"display refused", image, "Unable to encode the test pattern as PNG", 1},
        // An empty image goes to the interface as it is, which cannot write it.
        {"no width", std::make_shared<image_t>(GREY_FLOAT, 0, 2), "Unable to encode the test pattern as PNG", 0},
        {"no image", nullptr, "No image", 0},
    };
    std::size_t sent = uploads;
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        CallbackRecord record;
        run(device,
            std::make_shared<Drawing::RunUploadImage>(Drawing::UploadImageParameters{false, Drawing::PreWarp, f.image}),
            record.callbacks(true));
        EXPECT_EQ(record.failureText, f.message);
        EXPECT_EQ(record.successes, 0);
        sent += f.newUploads;
        EXPECT_EQ(projector->uploads().size(), sent);
    }
}

namespace {

// The lines the instrumentation scopes send while it lives.
struct LapRecorder {
    LapRecorder() {
        Instrumentation::setGlobalLogMessageHandler([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        });
    }
    ~LapRecorder() { Instrumentation::setGlobalLogMessageHandler({}); }
    bool sent(const std::string& label) const {
        std::lock_guard<std::mutex> lock(mutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(label + " - ") != std::string::npos; });
    }
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

Drawing::DrawCollectionParameters boxesOn(Drawing::Layer layer, std::size_t count) {
    Drawing::DrawCollectionParameters collection;
    collection.layer = layer;
    for (std::size_t i = 0; i < count; ++i)
        collection.items.push_back(
            {Drawing::BoxDrawable{8, 4, {1, 0, 0, 1}}, {Point<int, 2>{static_cast<int>(i % 50) * 10, 20}}});
    return collection;
}

std::vector<std::string> spriteMethods(GeometryProjector& projector) {
    std::vector<std::string> methods;
    for (const auto& request : projector->requests()) {
        const std::string method = PlyraTest::FakeJsonRpcProjector::methodAndItem(request.text).first;
        if (method.rfind("sprites:", 0) == 0 && method != "sprites:version")
            methods.push_back(method);
    }
    return methods;
}

}  // namespace

TEST(OmbrinGeometryCommands, SpriteCollectionsDrawOnTheirLayerAndPutTheProcessorBack) {
    GeometryProjector projector(kGeometryCommandsDrawCollection);
    OmbrinDevice& device = *projector.device;
    OmbrinSpriteProcessor& sprites = *device.getSpriteProcessor();
    sprites.setDefaultWarpLocation("pre");
    sprites.setSubliminalEnabled(false);

    for (const Drawing::Layer layer : {Drawing::Layer1, Drawing::Layer3}) {
        SCOPED_TRACE(layer);
        CallbackRecord record;
        run(device, std::make_shared<Drawing::RunDrawCollection>(boxesOn(layer, 2)), record.callbacks(true));
        EXPECT_EQ(record.failureText, "Layer not supported");
    }
    EXPECT_TRUE(spriteMethods(projector).empty());

    std::vector<std::string> steps;
    device.execInternal(std::make_shared<D2::SetTimingProfileCollector>(
                            [&](std::string step, std::int64_t) { steps.push_back(std::move(step)); }),
                        {});
    TestSettings settings;
    settings.set("enableTimingProfileLogging", 1);
    LapRecorder laps;
    CallbackRecord record;
    run(device, std::make_shared<Drawing::RunDrawCollection>(boxesOn(Drawing::Subliminal, 3)), record.callbacks(true));
    EXPECT_EQ(record.failureText, "");
    EXPECT_EQ(record.successes, 1);
    const std::vector<std::string> methods = spriteMethods(projector);
    ASSERT_GE(methods.size(), 4u);
    EXPECT_EQ(methods[0], "sprites:clearSprites");
    EXPECT_EQ(methods[1], "sprites:clearPixmaps");
    EXPECT_EQ(methods.back(), "sprites:drawSprites");
    EXPECT_NE(std::find(methods.begin(), methods.end(), "sprites:loadPixmaps"), methods.end());
    for (const char* method : {"sprites:clearSprites", "sprites:clearPixmaps"})
        EXPECT_EQ(projector.paramsOf(method).at(0)["location"].asString(), "post") << method;
    const Json::Value draw = projector.paramsOf("sprites:drawSprites").at(0);
    EXPECT_EQ(draw["subliminal"], Json::Value(true));
    EXPECT_TRUE(laps.sent("prepare sprites"));
    EXPECT_TRUE(laps.sent("draw sprites"));
    EXPECT_EQ(steps, std::vector<std::string>{"Halvane::DeviceFramework2::Device::Drawing::RunDrawCollection"});
    EXPECT_EQ(sprites.defaultWarpLocation(), "pre");
    EXPECT_FALSE(sprites.isSubliminalEnabled());

    // The encoder's refusal (of the maker's family, so it leaves the handler) comes after the
    // clears; the processor is put back all the same.
    sprites.setDefaultWarpLocation("post");
    const std::size_t clears = projector->count("sprites:clearSprites");
    CallbackRecord refused;
    const std::string message = OmbrinGeometryTest::messageOf([&] {
        run(device,
            std::make_shared<Drawing::RunDrawCollection>(boxesOn(
                Drawing::PreWarp, static_cast<std::size_t>(OmbrinSpriteProcessor::getMaxNumberOfSprites()) + 1)),
            refused.callbacks(true));
    });
    EXPECT_EQ(message.rfind("This projector can draw at most", 0), 0u) << message;
    EXPECT_EQ(projector->count("sprites:clearSprites"), clears + 1);
    EXPECT_EQ(projector.paramsOf("sprites:clearSprites").back()["location"].asString(), "pre");
    EXPECT_EQ(sprites.defaultWarpLocation(), "post");
    EXPECT_FALSE(sprites.isSubliminalEnabled());
}

TEST(OmbrinGeometryCommandsStress, TwoThreadsDrawingOnOneDeviceNeverInterleaveTheirRequests) {
    GeometryProjector projector(kGeometryCommandsDrawStress);
    OmbrinDevice& device = *projector.device;
    const std::string before = device.getSpriteProcessor()->defaultWarpLocation();
    constexpr int kRounds = 12;
    std::vector<std::thread> drawers;
    for (const Drawing::Layer layer : {Drawing::PreWarp, Drawing::PostWarp}) {
        drawers.emplace_back([&device, layer] {
            for (int round = 0; round < kRounds; ++round)
                device.execInternal(std::make_shared<Drawing::RunDrawCollection>(boxesOn(layer, 2)), {});
        });
    }
    for (std::thread& drawer : drawers)
        drawer.join();

    // Each draw is its clears, its loads and its draw, all at its own location, before the next
    // draw begins.
    std::string location;
    bool drawing = false;
    int draws = 0;
    for (const auto& request : projector->requests()) {
        const std::string method = PlyraTest::FakeJsonRpcProjector::methodAndItem(request.text).first;
        const Json::Value params = OmbrinTest::paramsOf(request.text);
        if (method == "sprites:clearSprites") {
            EXPECT_FALSE(drawing) << "a draw began inside another";
            drawing = true;
            location = params["location"].asString();
        } else if (method == "sprites:clearPixmaps" || method == "sprites:loadPixmaps") {
            EXPECT_TRUE(drawing);
            EXPECT_EQ(params["location"].asString(), location);
        } else if (method == "sprites:drawSprites") {
            EXPECT_TRUE(drawing);
            drawing = false;
            ++draws;
        }
    }
    EXPECT_EQ(draws, 2 * kRounds);
    EXPECT_EQ(device.getSpriteProcessor()->defaultWarpLocation(), before);
}
