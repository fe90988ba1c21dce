#pragma once

#include "Device/Cmd.h"
#include "Device/Values.h"
#include <cstdint>
#include <string>
#include <vector>

namespace Halvane::Transforms {
class VectorField;
}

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

}  // namespace Halvane::DeviceFramework2::Device::Geometry
