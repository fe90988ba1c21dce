#pragma once

#include "Device/Cmd.h"
#include "Device/Values.h"
#include <cstdint>
#include <memory>
#include <string>

class image_t;

// The camera commands: taking a picture, filling the caller's images from it, exposure.
namespace Halvane::DeviceFramework2::Device::Capture {

struct CaptureImageParams {
    int64_t exposureUs = 0;
    ::Resolution resolution;
};
/// The device's name for a picture it took.
struct CaptureImageResult {
    std::string id;
};
class CaptureImage : public GetWithParameterCmd<CaptureImageResult, CaptureImageParams> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};

/// Fills the caller's image (borrowed for the synchronous run) from the picture `id`.
struct FillResourceImageParams {
    std::string id;
    image_t* image = nullptr;
};
class FillResourceImage : public SetCmd<FillResourceImageParams> {
public:
    using SetCmd::SetCmd;
};
/// Fill the caller's image (borrowed for the synchronous run) from the latest picture.
class FillNativeImage : public SetCmd<image_t*> {
public:
    using SetCmd::SetCmd;
};
class FillColorImage : public SetCmd<image_t*> {
public:
    using SetCmd::SetCmd;
};
class FillMonoImage : public SetCmd<image_t*> {
public:
    using SetCmd::SetCmd;
};

/// Exposure in microseconds.
class GetExposure : public GetCmd<int64_t> {};
class SetExposure : public SetCmd<int64_t> {
public:
    using SetCmd::SetCmd;
};
struct ExposureControlAttributes {
    int32_t min = 0, max = 0;
};
class GetExposureControlAttributes : public GetCmd<ExposureControlAttributes> {};
class GetNativeResolution : public GetCmd<::Resolution> {};
class ClearCaptureCache : public RunCmd {};
class GetColourImage : public GetCmd<std::shared_ptr<image_t>> {};

}  // namespace Halvane::DeviceFramework2::Device::Capture
