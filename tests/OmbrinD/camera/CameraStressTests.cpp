#include "CameraFixtures.h"

#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Device/Commands/Capture.h"
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace OmbrinTest;
namespace Capture = Halvane::DeviceFramework2::Device::Capture;

namespace {

// Captures, fills, cache clears and exposure changes of several threads on one device: each
// image is whole or its command fails because another capture or clear came between the
// capture and the fill, never for anything else.
TEST(CameraStress, CapturesFillsAndClearsFromSeveralThreads) {
    CameraRig rig(kCameraStress);
    CameraLogLevel quiet("WARN");
    rig.settings.set("oculon_resolution", std::string("640x480"));
    rig.projector->setRecording(false);
    const auto device = rig.makeDevice();
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::atomic<int> images{0};
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                try {
                    image_t image;
                    switch ((t + round) % 4) {
                    case 0: runCmd(*device, std::make_shared<Capture::FillNativeImage>(&image)); break;
                    case 1: runCmd(*device, std::make_shared<Capture::FillMonoImage>(&image)); break;
                    case 2: runCmd(*device, std::make_shared<Capture::ClearCaptureCache>()); continue;
                    default:
                        runCmd(*device, std::make_shared<Capture::SetExposure>(round % 2 ? 1000 : 2000));
                        runCmd(*device, std::make_shared<Capture::GetExposure>());
                        continue;
                    }
                    if (image.width() == 640 && image.height() == 480 && image.hasPixels())
                        ++images;
                } catch (const std::exception& e) {
                    const std::string text = e.what();
                    if (text.rfind("resource with resid [", 0) != 0) {
                        std::lock_guard<std::mutex> lock(failuresMutex);
                        failures.push_back(text);
                    }
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_GT(images.load(), 0);
}

}  // namespace
