#pragma once

#include "DeviceManager/Ombrin/device/OmbrinDevice.h"
#include "Device/Cmd.h"
#include "Device/Commands/Geometry.h"
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The actions of the geometry commands of the projector device. Each takes the device and the command's type name (for the failures it raises); they
// run on the thread that executes the command and keep no state of their own.
namespace Ombrin::Commands {

using Halvane::DeviceFramework2::OmbrinDevice;
namespace Geometry = Halvane::DeviceFramework2::Device::Geometry;

/// The signature sent with a warp upload, or none.
using WarpSigner = std::function<std::optional<std::string>(const OmbrinDevice::WarpParams& params)>;

/// Default colour-blend parameters with the blend's image as the only channel (also when it
/// is empty), its name and XML.
Geometry::ColorBlendParams colorBlendParamsFromBlend(const Geometry::BlendParams& blend);
/// Default colour-blend parameters with the channel images that are present, in order, and the
/// name and XML.
Geometry::ColorBlendParams colorBlendParamsFromBlackLevelBlend(const Geometry::ColorBlendParams& blackLevel);

/// Hands the encoded blend to the black-level interface when its XML holds "blackblend", else to
/// the blending interface; CommandNotAvailableNowException when the projector has not that one.
void setBlend(OmbrinDevice& device, const std::string& typeName, const Geometry::SetBlendParams& params);

/// Uploads the convergence warp (the text up to its first NUL) as "QuillonConvergence" to
/// location 1; DeviceException "Failed to transfer warp" when the projector refuses it.
void setConvergenceWarpData(OmbrinDevice& device, const std::string& typeName, const std::string& text);

/// No signature below geometry 5; from 5 on the mesh signature of the warp's data.
WarpSigner warpSignerFor(int geometryVersion);

/// The whole SetWarp handler: the upload through the device's warp implementation with the
/// signer's signature. A refused upload is DeviceException "Failed to upload warp to <host>";
/// any failure of the maker's family goes to the failure callback as a DeviceException with its
/// message, or is raised as one without a callback.
std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> runSetWarp(
    OmbrinDevice& device, const WarpSigner& signer, std::shared_ptr<Halvane::DeviceFramework2::Device::Cmd> cmd,
    const Halvane::DeviceFramework2::Device::CmdResultCallbacks& callbacks);

}  // namespace Ombrin::Commands
