#pragma once

#include "DeviceManager/Ombrin/camera/DaventaCameraCommands.h"
#include "DeviceManager/Ombrin/device/DaventaDevice.h"
#include "Device/Commands/Capture.h"
#include "Device/Values.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class image_t;

namespace Halvane::DeviceFramework2 {

/// What the OEM device keeps for its built-in camera: the implementation of each camera command
/// (set once while the handlers are installed), the once-flag of the camera's set-up and the
/// state of the captures.
///
/// Thread rule: the implementations are fixed before the first command runs. The set-up runs at
/// most once at a time (the once-flag's mutex and condition); gain, lens and native resolution
/// are written only by the set-up and read after it, under the flag's happens-before. The
/// exposure is atomic. The capture cache and the frame buffer are used only under the camera
/// mutex, which no command holds while it runs another.
struct DaventaDevice::CameraState {
    using Capture = Halvane::DeviceFramework2::Device::Capture::CaptureImageParams;
    using CaptureResult = Halvane::DeviceFramework2::Device::Capture::CaptureImageResult;
    using FillParams = Halvane::DeviceFramework2::Device::Capture::FillResourceImageParams;
    using Attributes = Halvane::DeviceFramework2::Device::Capture::ExposureControlAttributes;
    using AcmResult = DaventaCamera::AutoColorMatching::Result;
    using AcmProjectors = DaventaCamera::AutoColorMatching::Projectors;

    // The implementations, each given the command's type name first.
    std::function<void(const std::string&)> clearCaptureCache;
    std::function<void(const std::string&, image_t&)> fillNativeImage;  // also FillColorImage's
    std::function<void(const std::string&, image_t&)> fillMonoImage;
    std::function<void(const std::string&, CaptureResult&, Capture)> captureImage;
    std::function<void(const std::string&, FillParams&)> fillResourceImage;
    std::function<void(const std::string&, Attributes&)> getExposureControlAttributes;
    std::function<void(const std::string&, Resolution&)> getNativeResolution;
    std::function<void(const std::string&, std::int64_t&)> getExposure;
    std::function<void(const std::string&, std::int64_t)> setExposure;
    std::function<void(const std::string&, AcmResult&, AcmProjectors)> runAutoColorMatching;
    std::function<void(const std::string&, AcmResult&, AcmProjectors)> cancelAutoColorMatching;
    std::function<void(const std::string&, AcmResult&, DaventaCamera::SelectAutoColorMatchingParams)>
        selectAutoColorMatching;

    // The once-flag of the set-up: not done, running, done.
    enum class Setup { NotDone, Running, Done };
    std::mutex setupMutex;  // guards `setup`
    std::condition_variable setupChanged;
    Setup setup = Setup::NotDone;

    std::atomic<std::int64_t> exposureUs{0};
    Resolution nativeResolution;
    std::int32_t gain = 0;
    std::int32_t lens = 0;

    std::mutex cameraMutex;  // guards the cache and the frame below; not recursive
    struct CaptureCache {
        std::int64_t exposureUs = 0;
        Resolution resolution;
        std::string id;  // empty: no capture is valid
    } cache;
    std::vector<std::uint8_t> frame;
};

}  // namespace Halvane::DeviceFramework2
