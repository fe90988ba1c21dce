#pragma once

#include "Device/Cmd.h"
#include "Device/Values.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class image_t;

namespace Halvane::Transforms {
class ControlPoint;
class VectorField;
}  // namespace Halvane::Transforms

// The geometry commands: warp slots, storing the geometry last set, and the records of
// warp encoding.
namespace Halvane::DeviceFramework2::Device::Geometry {

/// The lowest and highest warp slot of a device.
struct SlotIndexRange {
    int32_t lowest = 0;
    int32_t highest = 0;
};
class GetWarpSlotIndexRange : public GetCmd<SlotIndexRange> {};

/// Where the geometry last set on the device is stored: the slot and its name (UTF-8).
struct SaveLastSetGeometryParameters {
    SaveLastSetGeometryParameters() = default;
    SaveLastSetGeometryParameters(int32_t index, std::string name) : idx(index), name(std::move(name)) {}
    SaveLastSetGeometryParameters(const IndexedItem& item) : idx(item.index), name(item.name) {}
    int32_t idx = 0;
    std::string name;
};
class RunSaveLastSetWarp : public SetCmd<SaveLastSetGeometryParameters> {
public:
    using SetCmd::SetCmd;
};
class RunSaveLastSetWhiteLevelBlend : public SetCmd<SaveLastSetGeometryParameters> {
public:
    using SetCmd::SetCmd;
};

/// Progress of a store: 0 the last geometry set is not stored, 100 nothing is being stored,
/// any other value a store in progress.
class GetWarpSaveProgress : public GetCmd<int> {};
class GetWhiteLevelBlendSaveProgress : public GetCmd<int> {};

/// Whether the device can store geometry in the given power state.
class GetWithParameterCanSaveInPowerState : public GetWithParameterCmd<bool, EPowerState> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};

/// One line of an encoded warp's outline, in device pixels.
struct WarpEncodeSegment {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// What a warp encoder is given. The maps are borrowed from the caller and stay valid while
/// the synchronous command runs.
struct WarpEncodeParameters {
    std::string name;
    const Halvane::Transforms::VectorField* forwardMap = nullptr;
    const Halvane::Transforms::VectorField* reverseMap = nullptr;
    bool area = false;
    std::string xml;
    int32_t latencyOverride = 0;
};

/// What a warp encoder gives back: the encoded bytes, a text form, the parameters it used,
/// the outline and a status (0, 1 or 2).
struct WarpEncodeResult {
    std::vector<uint8_t> data;
    std::string text;
    WarpEncodeParameters params;
    std::vector<WarpEncodeSegment> segments;
    int32_t status = 0;
};

/// An encoded blend: the bytes the device takes, a readable statistics text, its name and XML.
struct BlendEncodeResult {
    std::vector<uint8_t> bytes;
    std::string statistics, name, xml;
};

struct BlendParams {
    std::shared_ptr<image_t> image;
    std::string name, xml;
};
class EncodeBlend : public GetWithParameterCmd<std::shared_ptr<BlendEncodeResult>, BlendParams> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};

/// One image per colour channel.
struct ColorBlendParams {
    std::vector<std::shared_ptr<image_t>> images;
    std::string name;
    std::string xml = "<whiteblend></whiteblend>";
};
class EncodeBlackLevelColorBlend : public GetWithParameterCmd<std::shared_ptr<BlendEncodeResult>, ColorBlendParams> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};
class EncodeColorBlend : public GetWithParameterCmd<std::shared_ptr<BlendEncodeResult>, ColorBlendParams> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};

/// Sends an encoded blend to the device's blend store `location`.
struct SetBlendParams {
    BlendEncodeResult result;
    int32_t location = 0;
};
class SetBlend : public SetCmd<SetBlendParams> {
public:
    using SetCmd::SetCmd;
};

/// How far the device takes colour blends: 0 none, 1 and 2 the two levels of support.
enum ColorBlendSupportLevel : int32_t { ColorBlendNone = 0, ColorBlendLevel1 = 1, ColorBlendLevel2 = 2 };
class GetColorBlendSupport : public GetCmd<ColorBlendSupportLevel> {};

class GetWithParameterWarpEncodeBinary
    : public GetWithParameterCmd<std::shared_ptr<WarpEncodeResult>, WarpEncodeParameters> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};
class GetWithParameterWarpEncodeJsonMesh
    : public GetWithParameterCmd<std::shared_ptr<WarpEncodeResult>, WarpEncodeParameters> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};
class SetWarpData : public SetCmd<std::shared_ptr<WarpEncodeResult>> {
public:
    using SetCmd::SetCmd;
};

/// The per-channel control points of a convergence warp over a width x height raster.
struct ConvergenceWarpParameters {
    int width = 0, height = 0;
    std::vector<Halvane::Transforms::ControlPoint> red, green, blue;
};
class EncodeConvergenceWarp : public GetWithParameterCmd<std::shared_ptr<std::string>, ConvergenceWarpParameters> {
public:
    using GetWithParameterCmd::GetWithParameterCmd;
};
class SetConvergenceWarpData : public SetCmd<std::shared_ptr<std::string>> {
public:
    using SetCmd::SetCmd;
};

class GetScreenMask : public GetCmd<std::string> {};
class SelectWhiteLevelWarp : public SetCmd<int> {
public:
    using SetCmd::SetCmd;
};
class GetActiveWhiteLevelWarpSlotInfo : public GetCmd<IndexedItem> {};
class GetSavedWarpSlotsInfo : public GetCmd<std::vector<IndexedItem>> {};
class SetWarpNamespace : public SetCmd<std::string> {
public:
    using SetCmd::SetCmd;
};
class DoRevertWarpFile : public RunCmd {};
class DisableWhiteLevelWarp : public RunCmd {};

}  // namespace Halvane::DeviceFramework2::Device::Geometry
