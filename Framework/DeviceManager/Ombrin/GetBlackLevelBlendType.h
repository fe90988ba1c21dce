#pragma once

#include "DeviceManager/Ombrin/codec/Vento4Codec.h"
#include "Device/Commands/Geometry.h"
#include <log4cxx/logger.h>
#include <cstdint>

namespace Jaydev {
class JsonInterpreter;
}

// The codec blend encoders: one, three or nine grey channel images into a ".K7VB", ".K7VL" or
// ".K7VC" file. The one-argument forms make a codec of their own for the call; the others use
// the caller's codec without taking a reference. Settings read on every call:
// optimizeFindBestBlendEncoding, logBlendEncodingStats, dumpBlendImages. Every failure is an
// exception (nothing partial is returned). Calls share no state; two calls must not share a codec.
namespace Halvane {

using DeviceFramework2::Device::Geometry::BlendEncodeResult;
using DeviceFramework2::Device::Geometry::ColorBlendParams;

/// White-level blend: up to three images at 0x8000 full scale, four or more at 0x4000 kept as
/// they are.
BlendEncodeResult Vento4CodecBlendEncode(const ColorBlendParams& params);
BlendEncodeResult Vento4CodecBlendEncode(const ColorBlendParams& params, Vento4CodecLib::IVento4Codec& codec);
/// Black level in fixed point: 0.125 and more is full scale.
BlendEncodeResult Vento4CodecBlackLevelBlendFixedPointEncode(const ColorBlendParams& params);
BlendEncodeResult Vento4CodecBlackLevelBlendFixedPointEncode(const ColorBlendParams& params,
                                                             Vento4CodecLib::IVento4Codec& codec);
/// Black level in half floats of 0 to 1.
BlendEncodeResult Vento4CodecBlackLevelBlendHalfFloat0To1Encode(const ColorBlendParams& params);
BlendEncodeResult Vento4CodecBlackLevelBlendHalfFloat0To1Encode(const ColorBlendParams& params,
                                                                Vento4CodecLib::IVento4Codec& codec);

/// The name of a blend kind ("WhiteLevelBlend", …, "BlendType_unknown").
const char* blendTypeName(std::int32_t kind);

}  // namespace Halvane

/// The black-level form the projector takes, asked with
/// "geometry:getBlackLevelBlendEncodeFormat" (0 → 2, 1 → 3, 2 → 4, any other integer → 2 with
/// an error log). A projector that does not know the method (error reply, null or a value that
/// is no integer) gets 3 from geometry version 5 on, else 2, with a warning.
Vento4CodecLib::BlendType getBlackLevelBlendType(Jaydev::JsonInterpreter& interpreter, std::int32_t geometryVersion,
                                                 log4cxx::LoggerPtr logger);
