/*
 * Runs the capture commands of a DaventaDevice against a fake camera and checks the requests it
 * receives, the images filled in and the texts of failures. A test builds a CameraRig, makes a
 * device from it and sends commands through runCmd or execInternal; the first command that needs
 * the camera sets it up. The rig's camera records its requests in order, and tests take the count
 * before a step to compare only what that step sent. The device keeps the values last sent and the
 * latest capture, so the expected requests depend on the commands run before.
 */
#include "CameraFixtures.h"

#include "../CommandFixtures.h"
#include "LogCapture.h"

#include "DeviceManager/Ombrin/camera/DaventaCameraProtocol.h"
#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Device/Commands/Capture.h"
#include "Device/Exceptions.h"
#include "Devices/DeviceDiagnostics.h"
#include "Testing/FakeDiagnostics.h"
#include "devflags/Instrumentation.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace OmbrinTest;
using Halvane::DeviceFramework2::DaventaDevice;
namespace D2 = Halvane::DeviceFramework2::Device;
namespace Capture = D2::Capture;
using std::chrono::milliseconds;

namespace {

using Sequence = std::vector<std::string>;

// Also serves as the shortest way to trigger the camera's set-up.
std::int64_t exposureOf(DaventaDevice& device) {
    return runCmd(device, std::make_shared<Capture::GetExposure>())->getResult();
}

// Returns the id under which fill can fetch this frame until another capture or a cleared cache
// replaces it.
std::string capture(DaventaDevice& device, std::int64_t exposureUs, Resolution resolution) {
    Capture::CaptureImageParams parameters;
    parameters.exposureUs = exposureUs;
    parameters.resolution = resolution;
    return runCmd(device, std::make_shared<Capture::CaptureImage>(parameters))->getResult().id;
}

// The command holds only a pointer to the image, so the caller's image has to live until runCmd
// returns.
void fill(DaventaDevice& device, const std::string& id, image_t& image) {
    Capture::FillResourceImageParams parameters;
    parameters.id = id;
    parameters.image = &image;
    runCmd(device, std::make_shared<Capture::FillResourceImage>(parameters));
}

// The largest difference between the image's samples and the camera's drawn frame.
int largestDifference(const image_t& image) {
    // Takes the bytes per pixel as the number of channels, which holds for the 8-bit formats used
    // here. A JPEG loses detail, so callers allow a small difference.
    int largest = 0;
    const int channels = image.bytesPerPixel();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < channels; ++c) {
                const int drawn = PlyraTest::FakeOculonCamera::pixelAt(x, y, image.width(), image.height(), c);
                // Rows follow one another without padding: in an RGB image 640 wide, pixel (2, 1)
                // starts at (640 + 2) × 3 = 1926.
                const int got = image.pixels()[(std::size_t(y) * image.width() + x) * channels + c];
                largest = std::max(largest, std::abs(got - drawn));
            }
    return largest;
}

// ---- set-up --------------------------------------------------------------------------------------

TEST(CameraSetup, TheFirstCameraCommandSetsTheCameraUpAndAsksTheSerialNumberOnlyAtInfo) {
    CameraRig rig(kCameraSetup);
    {
        // While this holds the level at WARN, the serial number is not asked for, as it would only
        // be logged. The block ends before the second half needs the info level.
        CameraLogLevel quiet("WARN");
        const auto device = rig.makeDevice();
        runCmd(*device, std::make_shared<Capture::ClearCaptureCache>());
        EXPECT_TRUE(rig.camera.sequence().empty()) << "clearing the cache needs no camera";
        EXPECT_EQ(exposureOf(*device), 1000) << "the camera's shutter index 5";
        // The exposure is part of the set-up: the fourth request reads it, and the command answers
        // from that value.
        EXPECT_EQ(rig.camera.sequence(),
                  (Sequence{"get Status", R"(set Lock3A="")", "get Version", "get ShutterTime"}));
        const auto resolution = runCmd(*device, std::make_shared<Capture::GetNativeResolution>())->getResult();
        EXPECT_EQ(resolution.width, 1920);
        EXPECT_EQ(resolution.height, 1080);
        // The limits and the resolution above are answered without asking the camera, as the
        // unchanged count of requests shows.
        const auto limits = runCmd(*device, std::make_shared<Capture::GetExposureControlAttributes>())->getResult();
        EXPECT_EQ(limits.min, 31);
        EXPECT_EQ(limits.max, 200000);
        EXPECT_EQ(rig.camera.sequence().size(), 4u) << "set up once";
    }
    rig.camera.clearRequests();
    PlyraTest::LogCapture log("DeviceManager.Daventa.DaventaDevice");
    // The set-up belongs to the device object, so a second device goes through it again, this time
    // with the serial number between version and shutter time.
    const auto device = rig.makeDevice();
    EXPECT_EQ(exposureOf(*device), 1000);
    EXPECT_EQ(rig.camera.sequence(),
              (Sequence{"get Status", R"(set Lock3A="")", "get Version", "get CameraSN", "get ShutterTime"}));
    const std::vector<std::string> messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Initializing Oculon 1DLP camera " + hostAddress(kCameraSetup) + ":"),
              messages.end());
    EXPECT_TRUE(log.contains("  HW version: OC-1.4"));
    EXPECT_TRUE(log.contains("  Serial number: SN-0042"));
}

TEST(CameraSetup, ACameraThatCannotBeSetUpFailsEachCommandUntilItCan) {
    CameraRig rig(kCameraSetupRefusals);
    CameraLogLevel quiet("WARN");
    const auto device = rig.makeDevice();
    // The two flags stand for connected and ready: the first one false gives the "disconnected"
    // text, the second one false the "busy" text.
    rig.camera.setStatus(false, true);
    EXPECT_EQ(whatOf([&] { exposureOf(*device); }), "unable to initialize disconnected Oculon camera");
    rig.camera.setStatus(true, false);
    EXPECT_EQ(whatOf([&] { exposureOf(*device); }), "unable to initialize busy Oculon camera");
    rig.settings.set("oculon_resolution", std::string("1920x1200"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        rig.camera.setStatus(true, true);
        // Marks the end of the requests so far, so that only those of this attempt are compared.
        const std::size_t before = rig.camera.sequence().size();
        EXPECT_EQ(whatOf([&] { runCmd(*device, std::make_shared<Capture::GetNativeResolution>()); }),
                  "resolution is unsupported: 1920x1200");
        // The unsupported resolution is noticed only after all four requests have been answered.
        EXPECT_EQ(sequenceSince(rig.camera, before),
                  (Sequence{"get Status", R"(set Lock3A="")", "get Version", "get ShutterTime"}));
    }
    // The two refusals by status stopped after one request each; the two by resolution took four
    // each.
    EXPECT_EQ(rig.camera.sequence().size(), 2u + 8u) << "each refused set-up tried again";
    rig.settings.set("oculon_resolution", std::string("640x480"));
    // The same device succeeds once the setting is valid, so an earlier failure is not remembered.
    const auto resolution = runCmd(*device, std::make_shared<Capture::GetNativeResolution>())->getResult();
    EXPECT_EQ(resolution.width, 640);
    EXPECT_EQ(resolution.height, 480);
}

TEST(CameraSetup, EightFirstCommandsAtOnceSetTheCameraUpOnce) {
    CameraRig rig(kCameraSetupOnce);
    CameraLogLevel quiet("WARN");
    const auto device = rig.makeDevice();
    constexpr int kThreads = 8;
    // Holds every thread until all eight are running, so that their first commands overlap.
    std::atomic<int> ready{0};
    // Each thread writes only its own element and the vector does not grow, so no lock is needed.
    // The -1 would show a thread that got no answer.
    std::vector<std::int64_t> exposures(kThreads, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            exposures[i] = exposureOf(*device);
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(exposures, std::vector<std::int64_t>(kThreads, 1000));
    const Sequence sequence = rig.camera.sequence();
    EXPECT_EQ(std::count(sequence.begin(), sequence.end(), "get Status"), 1);
    // Four requests in total: the threads that did not do the set-up waited for it and used its
    // exposure.
    EXPECT_EQ(sequence.size(), 4u);
}

TEST(CameraSetup, CameraRequestsWaitTheSettingsTimeOut) {
    CameraRig rig(kCameraTimeouts);
    CameraLogLevel quiet("WARN");
    // Picks the requests whose method begins with "Camera:"; searching backwards from position 0
    // matches only at the start.
    const auto cameraTimeouts = [](const TimeoutNotingInterpreter& noting) {
        std::vector<unsigned> found;
        for (const auto& [method, timeout] : noting.timeouts())
            if (method.rfind("Camera:", 0) == 0)
                found.push_back(timeout);
        return found;
    };
    {
        TimeoutNotingInterpreter* noting = nullptr;
        const auto device = rig.makeDevice(&noting);
        exposureOf(*device);
        // One entry for each of the four set-up requests.
        EXPECT_EQ(cameraTimeouts(*noting), std::vector<unsigned>(4, 10000)) << "oculon_defaultTimeoutMs unset";
    }
    // Set before the second device runs its first command, because the set-up is where the
    // time-out is taken over.
    rig.settings.set("oculon_defaultTimeoutMs", 2500);
    TimeoutNotingInterpreter* noting = nullptr;
    const auto device = rig.makeDevice(&noting);
    exposureOf(*device);
    capture(*device, 1000, {640, 480});
    // The status is asked before the setting becomes the protocol's time-out.
    EXPECT_EQ(cameraTimeouts(*noting), (std::vector<unsigned>{10000, 2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500}));
    EXPECT_EQ(DaventaCamera::Protocol::defaultTimeout(), milliseconds(2500));
}

// ---- capture ---------------------------------------------------------------------------------------

TEST(CameraCapture, ACaptureSendsOnlyWhatChangedSinceTheLast) {
    CameraRig rig(kCameraCaptures);
    CameraLogLevel quiet("WARN");
    rig.settings.set("oculon_enableFillImageInstrumentation", 1);
    // Guards the lines, which the log handler adds to and laps reads and empties, possibly on
    // different threads.
    std::mutex linesMutex;
    std::vector<std::string> lines;
    // The handler is global and refers to locals of this test, so it has to be removed before they
    // go out of scope.
    Instrumentation::setGlobalLogMessageHandler([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    });
    const auto device = rig.makeDevice();
    exposureOf(*device);
    // Returns the known marks in the order they were logged and empties the list, so each call
    // covers what happened since the one before.
    const auto laps = [&] {
        std::lock_guard<std::mutex> lock(linesMutex);
        std::vector<std::string> found;
        for (const std::string& line : lines)
            for (const char* lap :
                 {"lock acquired", "set gain to 1", "set lens to 2", "set shutter speed to 2000us",
                  "set resolution to 1920x1080", "getJpegFrame done", "captured image", "stb_read done"})
                if (line.find(lap) != std::string::npos)
                    found.push_back(lap);
        lines.clear();
        return found;
    };
    // Throws away what the set-up logged, so the first step starts from an empty list.
    laps();
    // Index 5 is the 1000 us read at set-up; 2000 us below is index 6.
    const Sequence everything = {"set GainValue=1", "set LensSelect=2", "set ShutterTime=5",
                                 R"(set Resolution="1920x1080")", "get Frame"};
    struct Step {
        const char* name;
        std::function<void()> before;
        Sequence sent;
    };
    // The steps build on each other: the third leaves 2000 us as the exposure, so the last one
    // sends index 6 and not 5. Clearing the cache forgets what was sent but keeps the chosen
    // exposure.
    const Step steps[] = {
        {"first", [] {}, everything},
        {"again", [] {}, {"get Frame"}},
        {"a new exposure",
         [&] { runCmd(*device, std::make_shared<Capture::SetExposure>(2000)); },
         {"set ShutterTime=6", "get Frame"}},
        {"after clearing the cache",
         [&] { runCmd(*device, std::make_shared<Capture::ClearCaptureCache>()); },
         {"set GainValue=1", "set LensSelect=2", "set ShutterTime=6", R"(set Resolution="1920x1080")", "get Frame"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        // Taken after step.before(), so only the requests of the capture itself are compared.
        const std::size_t before = rig.camera.sequence().size();
        image_t image;
        runCmd(*device, std::make_shared<Capture::FillNativeImage>(&image));
        EXPECT_EQ(sequenceSince(rig.camera, before), step.sent);
        EXPECT_EQ(image.width(), 1920);
        const std::vector<std::string> taken = laps();
        // A repeated capture sets nothing and goes straight to the frame. The lock is taken twice,
        // once to capture and once more to decode.
        if (std::string(step.name) == "again") {
            EXPECT_EQ(taken, (std::vector<std::string>{"lock acquired", "getJpegFrame done", "captured image",
                                                       "lock acquired", "stb_read done"}));
        }
    }
    Instrumentation::setGlobalLogMessageHandler({});
}

TEST(CameraCapture, EachCaptureHasANewIdAndOnlyTheLatestReadsTheFrame) {
    CameraRig rig(kCameraIds);
    CameraLogLevel quiet("WARN");
    auto diagnostics = std::make_shared<PlatformTesting::FakeDiagnostics>();
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(diagnostics);
    rig.settings.set("oculon_saveImageCaptures", 1);
    const auto device = rig.makeDevice();
    // Both captures use the same values, so the ids cannot be derived from the parameters alone.
    const std::string first = capture(*device, 1000, {640, 480});
    const std::string second = capture(*device, 1000, {640, 480});
    const std::regex hex16("[0-9a-f]{16}");
    EXPECT_TRUE(std::regex_match(first, hex16)) << first;
    EXPECT_TRUE(std::regex_match(second, hex16)) << second;
    EXPECT_NE(first, second);

    // One diagnostics file a capture, holding the frame as the camera sent it.
    const std::vector<std::uint8_t> jpeg = PlyraTest::FakeOculonCamera::drawnJpeg(640, 480);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(diagnostics->dataFolder())) {
        names.push_back(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        // The file has to match the drawn JPEG exactly, which rules out decoding and encoding it
        // again on the way.
        EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), jpeg) << names.back();
    }
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& id : {first, second}) {
        const std::string ending = "oculon.raw-camera-image." + id + ".jpeg";
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [&](const std::string& name) {
                                    // The length is compared first: for a shorter name the
                                    // subtraction in the next line would wrap around and compare
                                    // would throw. It also asks for something in front of the
                                    // ending.
                                    return name.size() > ending.size() &&
                                           name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
                                }),
                  1)
            << ending;
    }

    image_t image;
    // The device keeps one capture, and the second has taken the place of the first.
    EXPECT_EQ(commandFailureOf([&] { fill(*device, first, image); }), "resource with resid [" + first + "] not found");
    // Reading does not use the capture up; the same id can be filled again.
    for (int i = 0; i < 2; ++i) {
        image_t filled;
        fill(*device, second, filled);
        EXPECT_EQ(filled.format(), RGB_8);
    }
    runCmd(*device, std::make_shared<Capture::ClearCaptureCache>());
    EXPECT_EQ(commandFailureOf([&] { fill(*device, second, image); }),
              "resource with resid [" + second + "] not found");
    // Neither refused fill touched the image, which has been empty since it was declared.
    EXPECT_FALSE(image.hasPixels());
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(nullptr);
}

TEST(CameraCapture, ImagesComeInTheFrameFormatOrGrey) {
    CameraRig rig(kCameraImages);
    CameraLogLevel quiet("WARN");
    rig.settings.set("oculon_resolution", std::string("640x480"));
    const auto device = rig.makeDevice();
    struct Case {
        const char* name;
        bool greyFrames;
        std::function<std::shared_ptr<D2::Cmd>(image_t*)> command;
        std::int32_t format;
    };
    // Small factories, because a command is made anew for each case with that case's image.
    const auto native = [](image_t* image) { return std::make_shared<Capture::FillNativeImage>(image); };
    const auto colour = [](image_t* image) { return std::make_shared<Capture::FillColorImage>(image); };
    const auto mono = [](image_t* image) { return std::make_shared<Capture::FillMonoImage>(image); };
    const Case cases[] = {
        {"native", false, native, RGB_8},
        {"colour", false, colour, RGB_8},
        {"mono", false, mono, GREY_8},
        {"native of grey frames", true, native, GREY_8},
        {"mono of grey frames", true, mono, GREY_8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.greyFrames)
            rig.camera.setFrameBytes(PlyraTest::FakeOculonCamera::greyJpeg(640, 480));
        else
            rig.camera.drawFrames();
        // Starts with another format and size, so the checks show that the command replaces both.
        image_t image(RGBA_8, 3, 3);
        // Run without callbacks, so a failure would come out as an exception and end the test.
        device->execInternal(c.command(&image), {});
        ASSERT_TRUE(image.hasPixels());
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.width(), 640);
        EXPECT_EQ(image.height(), 480);
        // A mono image made from a colour frame is left out: its grey values are a mixture and
        // match no single drawn channel.
        if (c.format == RGB_8 || c.greyFrames) {
            EXPECT_LE(largestDifference(image), 8) << "the camera's pixels within the JPEG's error";
        }
    }
    EXPECT_EQ(commandFailureOf([&] { device->execInternal(std::make_shared<Capture::FillNativeImage>(nullptr), {}); }),
              "No image");
}

TEST(CameraCapture, RequestedResolutionsBecomeTheCamerasOwnOfTheSameAspectRatio) {
    CameraRig rig(kCameraResolutions);
    CameraLogLevel quiet("WARN");
    const auto device = rig.makeDevice();
    // 1600 x 900 lies 320 columns and 180 rows from both 1280 x 720 and 1920 x 1080, so the order
    // of the table decides.
    const std::string first = capture(*device, 1000, {1600, 900});
    EXPECT_EQ(rig.camera.resolution(), "1280x720") << "equally near to 1920 x 1080: the earlier row";
    // The first is 16:10. The second only comes close to 16:9, since 1700 × 9 = 15300 but 956 × 16
    // = 15296, and is refused as well: the ratio has to match exactly.
    for (const Resolution refused : {Resolution{1920, 1200}, Resolution{1700, 956}}) {
        const std::string text = std::to_string(refused.width) + "x" + std::to_string(refused.height);
        SCOPED_TRACE(text);
        const std::size_t before = rig.camera.sequence().size();
        EXPECT_EQ(whatOf([&] { capture(*device, 2000, refused); }), "unsupported aspect ratio for resolution " + text);
        EXPECT_EQ(sequenceSince(rig.camera, before), (Sequence{"set ShutterTime=6"}))
            << "refused before the resolution";
    }
    image_t image;
    // The refused captures failed before asking for a frame, so the cached one still answers to
    // its id.
    fill(*device, first, image);
    EXPECT_EQ(image.width(), 1280) << "the capture before stays valid";
    const std::size_t before = rig.camera.sequence().size();
    // Gain, lens and resolution are as the first capture left them and are not sent again.
    capture(*device, 2000, {1280, 720});
    // The refused captures sent the new shutter time but kept the cache's exposure.
    EXPECT_EQ(sequenceSince(rig.camera, before), (Sequence{"set ShutterTime=6", "get Frame"}));
}

TEST(CameraCapture, AnExposureOutsideTheShutterTableFailsOnlyTheNextCapture) {
    CameraRig rig(kCameraExposure);
    CameraLogLevel quiet("WARN");
    rig.settings.set("oculon_resolution", std::string("640x480"));
    const auto device = rig.makeDevice();
    image_t first;
    runCmd(*device, std::make_shared<Capture::FillNativeImage>(&first));
    const std::string id = capture(*device, 1000, {640, 480});
    // Setting the exposure does not check it; 20 is accepted and read back although the lower
    // limit is 31. It is refused only when a capture has to turn it into a shutter index.
    runCmd(*device, std::make_shared<Capture::SetExposure>(20));
    EXPECT_EQ(exposureOf(*device), 20);
    image_t image;
    EXPECT_EQ(whatOf([&] { runCmd(*device, std::make_shared<Capture::FillNativeImage>(&image)); }),
              "requesting an unsupported shutter speed: 20");
    EXPECT_FALSE(image.hasPixels());
    // The refusal comes before a frame is requested, so the earlier capture can still be read.
    fill(*device, id, image);
    EXPECT_TRUE(image.hasPixels()) << "the cache is kept";
}

TEST(CameraCapture, FirstGenerationFailuresAreWrappedAndReachNoCallback) {
    CameraRig rig(kCameraFailures);
    CameraLogLevel quiet("WARN");
    // Keeps the wait for the silent camera short; the frame request below runs into this limit.
    rig.settings.set("oculon_defaultTimeoutMs", 300);
    const auto device = rig.makeDevice();
    const std::string id = capture(*device, 1000, {640, 480});
    rig.camera.scriptSilence("Frame");
    CallbackRecord record;
    Capture::CaptureImageParams parameters;
    parameters.exposureUs = 1000;
    parameters.resolution = {640, 480};
    std::string text;
    try {
        // Callbacks are passed on purpose: a connection failure has to be thrown to the caller
        // even so, with neither callback run.
        device->execInternal(std::make_shared<Capture::CaptureImage>(parameters), record.callbacks(true));
        ADD_FAILURE() << "the capture returned";
    } catch (const D2::Exceptions::WrappedD1Exception& e) {
        text = e.what();
    }
    EXPECT_EQ(text, "A Device1 layer exception caught: [[" + hostAddress(kCameraFailures) +
                        ":3003]JsonConnection read line timed out]");
    EXPECT_EQ(record.failures, 0);
    EXPECT_EQ(record.successes, 0);

    // The failed frame request emptied the cache: the capture before is gone, a command-framework
    // failure goes to the failure callback, and the next capture sends everything again.
    rig.camera.clearScript("Frame");
    image_t image;
    Capture::FillResourceImageParams fillParameters;
    fillParameters.id = id;
    fillParameters.image = &image;
    // The same record is used again. This failure belongs to the command framework, so it goes to
    // the callback and execInternal returns normally.
    device->execInternal(std::make_shared<Capture::FillResourceImage>(fillParameters), record.callbacks(true));
    EXPECT_EQ(record.failures, 1);
    EXPECT_EQ(record.failureText, "resource with resid [" + id + "] not found");
    const std::size_t before = rig.camera.sequence().size();
    capture(*device, 1000, {640, 480});
    // Gain, lens, shutter time, resolution and frame, although the values equal those of the first
    // capture.
    EXPECT_EQ(sequenceSince(rig.camera, before).size(), 5u);
}

TEST(CameraCapture, AFrameThatCannotBeDecodedLeavesTheCallersImageAsItWas) {
    CameraRig rig(kCameraUndecodable);
    CameraLogLevel quiet("WARN");
    rig.settings.set("oculon_resolution", std::string("640x480"));
    const auto device = rig.makeDevice();
    const std::vector<std::uint8_t> jpeg = PlyraTest::FakeOculonCamera::drawnJpeg(640, 480);
    struct Case {
        const char* name;
        std::function<void()> script;
    };
    // Each case fails at a later stage than plain text would: broken base64, readable base64 that
    // holds no supported picture, and a JPEG that begins correctly but ends after 600 bytes.
    const Case cases[] = {
        {"text that is no base64", [&] { rig.camera.setFrameText("no frame at all"); }},
        {"base64 that stops at a character of another kind", [&] { rig.camera.setFrameText("/9j/4AAQ?frame"); }},
        {"bytes of no image",
         [&] {
             rig.camera.setFrameBytes({'G', 'I', 'F', '8', '9', 'a'});
         }},
        {"half a JPEG",
         [&] {
             rig.camera.setFrameBytes({jpeg.begin(), jpeg.begin() + 600});
         }},
    };
    const std::regex failure("unable to decode camera frame [0-9a-f]{16}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        // Both commands decode on their way to the caller's image, so both have to leave it alone
        // on failure.
        for (const bool mono : {false, true}) {
            image_t image(GREY_8, 2, 2);
            // Kept to compare addresses afterwards: the same pointer shows that the image was not
            // even allocated anew.
            const std::uint8_t* pixels = image.pixels();
            const std::string text = whatOf([&] {
                if (mono)
                    runCmd(*device, std::make_shared<Capture::FillMonoImage>(&image));
                else
                    runCmd(*device, std::make_shared<Capture::FillNativeImage>(&image));
            });
            // The text carries a capture id, so the frame had been taken and stored before
            // decoding failed.
            EXPECT_TRUE(std::regex_match(text, failure)) << text;
            EXPECT_EQ(image.pixels(), pixels);
            EXPECT_EQ(image.format(), GREY_8);
            EXPECT_EQ(image.width(), 2);
        }
    }
}

TEST(CameraCapture, AFrameLongerThanTheReplyLimitFailsAndTheNextOneIsRead) {
    CameraRig rig(kCameraLongFrame);
    CameraLogLevel quiet("WARN");
    // The 64 MiB frame crosses the loopback before its length is refused; under the sanitizers
    // that takes longer than the protocol's 10 s, so the camera's wait is widened.
    rig.settings.set("oculon_defaultTimeoutMs", 120000);
    rig.settings.set("oculon_resolution", std::string("640x480"));
    const auto device = rig.makeDevice();
    // 64 MiB is 67108864 bytes, the limit named in the message; the 16 characters more push the
    // text alone past it, whatever the reply adds around it.
    rig.camera.setFrameText(std::string(64u * 1024u * 1024u + 16u, 'A'));
    image_t image;
    const std::string text = whatOf([&] { runCmd(*device, std::make_shared<Capture::FillNativeImage>(&image)); });
    EXPECT_NE(text.find("A Device1 layer exception caught: ["), std::string::npos) << text;
    EXPECT_NE(text.find("longer than 67108864 bytes"), std::string::npos) << text;
    EXPECT_FALSE(image.hasPixels());
    // The next capture on the same device has to work, so nothing left of the long reply may be
    // taken for the answer to a later request.
    rig.camera.drawFrames();
    runCmd(*device, std::make_shared<Capture::FillNativeImage>(&image));
    EXPECT_EQ(image.width(), 640);
}

}  // namespace
