/*
 * Runs a QXRProjector against a test projector and checks which commands and interfaces it offers,
 * how its timing callbacks are swapped, and what bytes its blend encoders make. The projector
 * tests create the tables first, then the projector, then the device, so the device is destroyed
 * before the things it talks to. Blend tests decode the PNG that comes back and compare its
 * samples with values worked out from the input channels. The artifact test also installs a global
 * diagnostics object and a setting, then reads the folder that encoding fills.
 */
#include "CommandFixtures.h"
#include "DaventaFixtures.h"
#include "TestSettings.h"
#include "blend/FloatImages.h"

#include "DeviceManager/Ombrin/PngBlendEncoders.h"
#include "DeviceManager/Ombrin/device/QXRProjector.h"
#include "DeviceManager/Ombrin/geometry/QXRBlackLevelBlending.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Common/FileNames.h"
#include "Common/HalvaneException.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"
#include "Device/Commands/Geometry.h"
#include "Device/Exceptions.h"
#include "DeviceHub/DeviceType.h"
#include "Devices/DeviceDiagnostics.h"
#include "Devices/GeometryInterfaces.h"
#include "Testing/FakeDiagnostics.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Halvane::DeviceFramework2::QXRProjector;
using namespace OmbrinTest;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace G = D2::Geometry;

namespace {

// The setting that the artifact test switches on; the blend support level depends on it as well as
// the writing of files.
constexpr char kArtifacts[] = "qxrSavesHardwareArtifacts";

// A web-service projector whose identifier is the one the artifact names are made of.
class NamedQXRProjector : public QXRProjector {
public:
    using QXRProjector::QXRProjector;
    // The colon and the dot may not stay in a file name, so artifact names carry this as AB-12-X.
    std::wstring getUID() const override { return L"AB:12.X"; }
    using QXRProjector::getColorBlendSupportLevel;
};

// The device talks through a communicator taken from the fixture, so the fixture has to outlive
// the device returned here.
std::unique_ptr<NamedQXRProjector> makeQXR(VelkorProjector& projector) {
    return std::make_unique<NamedQXRProjector>(L"Velkor", projector.projector.communicator(), L"P7", nullptr);
}

// Casts the command that comes back to C so that a caller can read its result directly. The
// pointer is null if the device hands back a command of another type, and exceptions pass through
// to the test.
template <class C>
std::shared_ptr<C> run(QXRProjector& device, std::shared_ptr<C> cmd) {
    return std::dynamic_pointer_cast<C>(device.execInternal(cmd, {}));
}

// The 16-bit samples of a PNG and its header's bit depth and colour type.
struct Png16 {
    // Colour type 0 is a real PNG value (greyscale), so -1 marks a header that was not read.
    int bitDepth = 0, colourType = -1;
    // For an RGB image the three values of the first pixel are at 0, 1 and 2.
    std::vector<std::uint16_t> samples;
};

// Bytes that decode to no pixels leave the defaults in place, so a bad encoding shows up in the
// caller's expectations as depth 0, type -1 and no samples.
Png16 readPng16(const std::vector<std::uint8_t>& bytes) {
    Png16 out;
    std::string text;
    const image_t image = readPngFromBuffer(bytes, text);
    if (bytes.size() < 26 || !image.hasPixels())
        return out;
    // A PNG starts with an 8-byte signature, then 8 bytes of chunk length and name, 4 of width and
    // 4 of height. That puts the bit depth at offset 24 and the colour type at 25, hence the check
    // for 26 bytes. Both are taken from the raw bytes, so they describe the file and not the
    // decoded image.
    out.bitDepth = bytes[24];
    out.colourType = bytes[25];
    // Two bytes make a sample: a 16 by 2 grey image has 64 bytes and 32 samples, an RGB one 192
    // bytes and 96 samples.
    out.samples.resize(std::size_t(image.sizeInBytes()) / 2);
    std::memcpy(out.samples.data(), image.pixels(), 2 * out.samples.size());
    return out;
}

// What the 16-bit sRGB encoding makes of the first sample of an image.
int srgb16(const image_t& image) {
    // The comparison starts from the 16-bit linear value, not the float, so the rounding of that
    // step is part of the expected value too.
    const image_t linear = image.convertTo(GREY_16);
    std::uint16_t v = 0;
    std::memcpy(&v, linear.pixels(), 2);
    const double n = double(v) / 65535.0;
    // The sRGB curve is a straight line near black and a power curve above it. A linear 0.15, for
    // example, becomes about 0.424.
    const double s = n <= 0.0031308 ? 12.92 * n : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    return int(std::lround(65535.0 * s));
}

// Channel i is 0.05 + step * i everywhere.
G::ColorBlendParams blendOf(std::size_t channels, float step = 0.1f) {
    G::ColorBlendParams params;
    // Every channel gets a different value, so a test can tell from the samples which channel was
    // sent. With the default step three channels are 0.05, 0.15 and 0.25, and ten end at 0.95.
    for (std::size_t i = 0; i < channels; ++i)
        params.images.push_back(floatImage(16, 2, 0.05f + step * float(i)));
    params.name = "Edge";
    params.xml = "<whiteblend/>";
    return params;
}

// Gives the names without their time stamps, which differ from run to run. A folder that does not
// exist counts as no artifacts.
std::vector<std::string> artifactNames(const PlatformTesting::FakeDiagnostics& diagnostics) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(diagnostics.dataFolder()))
        return names;
    for (const auto& entry : std::filesystem::directory_iterator(diagnostics.dataFolder())) {
        // The time stamp has 10 characters of date, an underscore and 12 of time, which is 23, and
        // the underscore after it makes 24. A name no longer than that is kept whole.
        const std::string name = entry.path().filename().string();
        // "<YYYY-MM-DD_hh-mm-ss-mmm>_" goes before each name.
        names.push_back(name.size() > 24 ? name.substr(24) : name);
    }
    // A directory iterator promises no order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the diagnostics installed for the length of a scope. The destructor clears the global
// instance, so a later test does not write into this one's folder.
struct DiagnosticsInstalled {
    std::shared_ptr<PlatformTesting::FakeDiagnostics> diagnostics =
        std::make_shared<PlatformTesting::FakeDiagnostics>();
    DiagnosticsInstalled() { Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(diagnostics); }
    ~DiagnosticsInstalled() { Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(nullptr); }
};

}  // namespace

// ---- commands ---------------------------------------------------------------------------------

TEST(QXRProjector, SupportsItsOwnCommandsAndTheLensButNoColourFrameRate) {
    VelkorTables tables;
    VelkorProjector projector(kQXRCommands);
    const auto device = makeQXR(projector);
    EXPECT_EQ(device->getType().getName(), L"QXRProjector");
    EXPECT_FALSE(device->supports(D2::Drawing::GetColorFrameRate()));
    EXPECT_TRUE(device->supports(D2::GetLensFocus()));
    EXPECT_TRUE(device->supports(D2::SetLensFocus()));
    EXPECT_TRUE(device->supports(D2::GetExternalName()));
    EXPECT_TRUE(device->supports(D2::SetTimingProfileEmulator()));
    // Black levels go through the web-service form of the interface, beside the OEM blending.
    auto* black = dynamic_cast<QXRBlackLevelBlending*>(device->getInterface(BlackLevelInterface::interfaceTypeName));
    // The cast is part of the check: it gives null both when there is no black level interface and
    // when it is of another class. An assertion is needed because the next line uses the pointer.
    ASSERT_NE(black, nullptr);
    const Halvane::Device::UploadInfo info = black->getUploadInfo();
    EXPECT_EQ(info.host, hostAddress(kQXRCommands));
    EXPECT_EQ(info.remotePath, "/cgi-bin/upload.cgi");
    EXPECT_EQ(info.remoteFileType, "blendB");
    EXPECT_EQ(info.remoteFileExtension, ".PNG");

    // A projector whose geometry gate stays shut has no OEM blending, and so no black level.
    projector.setSubfamily("");
    // The fixture is changed before the second device is made, and the expectations are put to
    // that device alone.
    projector.projector.setModules(velkorModules("1.2.9", 3));
    const auto shut = makeQXR(projector);
    EXPECT_EQ(shut->getInterface(BlendingInterface::interfaceTypeName), nullptr);
    EXPECT_EQ(shut->getInterface(BlackLevelInterface::interfaceTypeName), nullptr);
}

TEST(QXRProjector, ExternalNameIsTheNameOfTheDetails) {
    VelkorTables tables;
    VelkorProjector projector(kQXRExternalName);
    const auto device = makeQXR(projector);
    struct Case {
        const char* result;
        const char* name;  // null: the command fails
    };
    // An array whose first element is an object succeeds, and a name that is absent or not a
    // string reads as empty. Anything else, such as null, an empty array, a number as first
    // element or a bare object, fails the command.
    for (const Case& c :
         {Case{R"([{"name":"L"}])", "L"}, Case{"[{}]", ""}, Case{R"([{"name":7}])", ""}, Case{"null", nullptr},
          Case{"[]", nullptr}, Case{"[3]", nullptr}, Case{R"({"name":"L"})", nullptr}}) {
        SCOPED_TRACE(c.result);
        projector->setResult("get:details", json(c.result));
        try {
            const auto cmd = run(*device, std::make_shared<D2::GetExternalName>());
            // Reaching this line means that the command succeeded, so a case that expects failure
            // stops here. The catch block makes the opposite check.
            ASSERT_NE(c.name, nullptr) << "answered " << cmd->getResult();
            EXPECT_EQ(cmd->getResult(), c.name);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(c.name, nullptr);
            EXPECT_STREQ(e.what(), "unable to access external device");
        }
    }
    projector->setError("get:details", -32000, "gone");
    EXPECT_THROW(run(*device, std::make_shared<D2::GetExternalName>()), std::runtime_error);
    const auto params = projector.paramsOf("get:details");
    ASSERT_FALSE(params.empty());
    // The query is sent with one empty string as its parameter, not with an empty list.
    EXPECT_EQ(params.back(), json(R"([""])"));
}

TEST(QXRProjector, AnEmulatorSetGetsTheTimedStepsUntilAnotherTakesItsPlace) {
    VelkorTables tables;
    VelkorProjector projector(kQXREmulator);
    const auto device = makeQXR(projector);
    std::vector<std::string> steps;
    auto set = std::make_shared<D2::SetTimingProfileEmulator>();
    // The callback writes to a local vector, and the second argument, a number, is ignored here.
    set->setValue([&steps](std::string step, std::int64_t) { steps.push_back(std::move(step)); });
    run(*device, set);
    run(*device, std::make_shared<G::GetWhiteLevelBlendSaveProgress>());
    // One entry after two commands: setting the emulator is not itself reported as a step.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NE(steps[0].find("GetWhiteLevelBlendSaveProgress"), std::string::npos) << steps[0];

    // A later emulator takes the place of the earlier one.
    std::vector<std::string> later;
    set = std::make_shared<D2::SetTimingProfileEmulator>();
    set->setValue([&later](std::string step, std::int64_t) { later.push_back(std::move(step)); });
    run(*device, set);
    run(*device, std::make_shared<G::GetWhiteLevelBlendSaveProgress>());
    // The first list still has one entry, so neither the command that replaced its emulator nor
    // the one after it reached the old callback.
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(later.size(), 1u);

    run(*device, std::make_shared<D2::SetTimingProfileEmulator>());  // an empty callback: none
    run(*device, std::make_shared<G::GetWhiteLevelBlendSaveProgress>());
    EXPECT_EQ(later.size(), 1u);
}

// Replaces the callback on one thread while another runs commands that call it. Most of its worth
// lies in running without a crash or a data race.
TEST(QXRProjector, EmulatorsAreReplacedWhileTimedCommandsRun) {
    VelkorTables tables;
    VelkorProjector projector(kQXREmulatorStress);
    const auto device = makeQXR(projector);
    std::atomic<int> calls{0};
    std::atomic<bool> done{false};
    std::thread setter([&] {
        for (int i = 0; !done; ++i) {
            auto set = std::make_shared<D2::SetTimingProfileEmulator>();
            // Two sets of every three carry a callback and the third clears it, so commands meet
            // both states.
            if (i % 3 != 2)
                set->setValue([&calls](std::string, std::int64_t) { ++calls; });
            run(*device, set);
        }
    });
    for (int i = 0; i < 300; ++i)
        run(*device, std::make_shared<G::GetWhiteLevelBlendSaveProgress>());
    done = true;
    setter.join();
    // Only an upper bound holds: 300 timed commands report at most once each, and those that run
    // while no emulator is set report nothing.
    EXPECT_LE(calls.load(), 300);
}

// ---- blends -----------------------------------------------------------------------------------

TEST(QXRProjector, WhiteBlendsAreOneChannelAsSixteenBitSrgbGrey) {
    VelkorTables tables;
    VelkorProjector projector(kQXRWhiteBlends);
    const auto device = makeQXR(projector);
    EXPECT_EQ(device->getColorBlendSupportLevel(), Halvane::DeviceFramework2::ColorBlendsWithCanvasUniformity);
    struct Case {
        std::size_t count, sent;
    };
    // Up to two channels send the first, nine send the middle one (index 4), and three, four and
    // ten send index 1. With three channels the samples must therefore match 0.15, not 0.05.
    for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{9, 4}, Case{10, 1}}) {
        SCOPED_TRACE(c.count);
        const G::ColorBlendParams params = blendOf(c.count);
        const G::BlendEncodeResult result = device->execEncodeWhiteBlend(params);
        EXPECT_EQ(result.name, "Edge");
        EXPECT_EQ(result.xml, "<whiteblend/>");
        const Png16 png = readPng16(result.bytes);
        EXPECT_EQ(png.bitDepth, 16);
        EXPECT_EQ(png.colourType, 0);
        // 16 by 2 pixels with a single sample each.
        ASSERT_EQ(png.samples.size(), 32u);
        const int expected = srgb16(*params.images[c.sent]);
        // One step of 65535 is allowed for rounding that differs between the encoder and the
        // formula.
        for (std::uint16_t sample : png.samples)
            EXPECT_LE(std::abs(int(sample) - expected), 1) << sample << " for " << expected;
    }
    // A white blend without images is refused, while an empty black blend gives empty bytes.
    EXPECT_THROW(device->execEncodeWhiteBlend(G::ColorBlendParams{}),
                 D2::Exceptions::CommandParameterValidationException);
    EXPECT_TRUE(projector->uploads().empty()) << "encoding sends nothing";
}

TEST(QXRProjector, BlackBlendsAreRgbOfThreeChannels) {
    VelkorTables tables;
    VelkorProjector projector(kQXRBlackBlends);
    const auto device = makeQXR(projector);
    struct Case {
        std::size_t count;
        std::vector<std::size_t> planes;
    };
    // Below three channels the first fills all planes. Nine channels give first, middle and last,
    // so red, green and blue come from 0.05, 0.082 and 0.114.
    for (const Case& c : {Case{1, {0, 0, 0}}, Case{2, {0, 0, 0}}, Case{3, {0, 1, 2}}, Case{9, {0, 4, 8}}}) {
        SCOPED_TRACE(c.count);
        const G::ColorBlendParams params = blendOf(c.count, 0.008f);  // all below the black level's top
        const G::BlendEncodeResult result = device->execEncodeBlackBlend(params);
        EXPECT_EQ(result.bytes, Halvane::PNGBlackLevelBlendEncode(params).bytes);
        const Png16 png = readPng16(result.bytes);
        EXPECT_EQ(png.colourType, 2);
        // Three samples for each of the 32 pixels. A single channel is also encoded as RGB, so the
        // oracle below has 96 as well.
        ASSERT_EQ(png.samples.size(), 96u);
        for (std::size_t plane = 0; plane < 3; ++plane) {
            // The encoder's own form of that channel alone is the oracle.
            G::ColorBlendParams alone;
            alone.images = {params.images[c.planes[plane]]};
            const Png16 expected = readPng16(Halvane::PNGBlackLevelBlendEncode(alone).bytes);
            ASSERT_EQ(expected.samples.size(), 96u);
            // Samples are interleaved, so index `plane` is that colour of the first pixel. In the
            // oracle the three planes are equal and its first sample is enough.
            EXPECT_EQ(png.samples[plane], expected.samples[0]) << "plane " << plane;
        }
    }
    EXPECT_TRUE(device->execEncodeBlackBlend(G::ColorBlendParams{}).bytes.empty());
}

TEST(QXRProjector, WithTheArtifactSettingEveryEncodedBlendIsWrittenInAllItsEncodings) {
    VelkorTables tables;
    VelkorProjector projector(kQXRArtifacts);
    DiagnosticsInstalled installed;
    TestSettings settings;
    const auto device = makeQXR(projector);

    device->execEncodeWhiteBlend(blendOf(3));
    EXPECT_TRUE(artifactNames(*installed.diagnostics).empty()) << "off: none";

    settings.set(kArtifacts, 1);
    // The same device answers differently once the setting is on, so the level is worked out at
    // the time of the call.
    EXPECT_EQ(device->getColorBlendSupportLevel(), Halvane::DeviceFramework2::ColorBlends);
    // Caught here so that a failure prints the exception's full message.
    try {
        device->execEncodeWhiteBlend(blendOf(3));
    } catch (const HalvaneExceptionBase& e) {
        FAIL() << e.fullMessageUtf8();
    }
    EXPECT_EQ(
        artifactNames(*installed.diagnostics),
        (std::vector<std::string>{"AB-12-X_BlackLevelBlend_Vento4_FixedOffset.K7VL",
                                  "AB-12-X_BlackLevelBlend_Vento5_HalfFloat0To1.K7VL", "AB-12-X_WhiteLevelBlend.K7VB",
                                  "AB-12-X_unencoded_0.PNG", "AB-12-X_unencoded_1.PNG", "AB-12-X_unencoded_2.PNG"}));
    // The unencoded channel is the image as it was given.
    for (const auto& entry : std::filesystem::directory_iterator(installed.diagnostics->dataFolder()))
        if (entry.path().filename().string().find("_unencoded_1.PNG") != std::string::npos) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text;
            const image_t back = readPngFromStream(in, text);
            EXPECT_EQ(back.width(), 16);
            EXPECT_EQ(back.height(), 2);
        }

    // The folder is emptied so that the count below covers the second encoding alone.
    std::filesystem::remove_all(installed.diagnostics->dataFolder());
    std::filesystem::create_directories(installed.diagnostics->dataFolder());
    device->execEncodeBlackBlend(blendOf(9));
    const std::vector<std::string> nine = artifactNames(*installed.diagnostics);
    // Nine unencoded channels and three encoded files. The white level file has the
    // CanvasUniformity name here and not the plain one that three channels gave.
    EXPECT_EQ(nine.size(), 12u);
    EXPECT_EQ(std::count(nine.begin(), nine.end(), "AB-12-X_WhiteLevelBlend_CanvasUniformity.K7VC"), 1);
    EXPECT_EQ(std::count(nine.begin(), nine.end(), "AB-12-X_WhiteLevelBlend.K7VB"), 0);
    EXPECT_EQ(std::count(nine.begin(), nine.end(), "AB-12-X_unencoded_8.PNG"), 1);

    // A blend the codec refuses (too narrow to compress) is not encoded.
    G::ColorBlendParams refused;
    for (int i = 0; i < 3; ++i)
        refused.images.push_back(floatImage(3, 2, 0.05f + 0.1f * float(i)));
    try {
        device->execEncodeWhiteBlend(refused);
        ADD_FAILURE() << "encoded";
    } catch (const HalvaneExceptionBase& e) {
        // With the setting on, the codec's refusal reaches the caller of the white encoding as an
        // exception. The images are 3 pixels wide, where those of the earlier blends are 16.
        EXPECT_NE(e.fullMessageUtf8().find("Encoder failed to compress"), std::string::npos) << e.fullMessageUtf8();
    }
}

TEST(HardwareArtifacts, FileNamesLoseWhatFilesCannotCarry) {
    // The literal holds two backslashes, and the pair becomes one dash. Two dots, in the next
    // case, become two dashes.
    EXPECT_EQ(Common::sanitizeFileName("a\\\\b:c", "-"), "a-b-c");
    EXPECT_EQ(Common::sanitizeFileName("x..y", "-"), "x--y");
    EXPECT_EQ(Common::sanitizeFileName("AB:12.X", "-"), "AB-12-X");
}
