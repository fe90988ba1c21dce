#pragma once

#include "Device/Commands/Geometry.h"
#include <cstdint>
#include <string>

class image_t;

// The PNG blend encoders: the white-level blend as an 8-bit grey PNG, or as a 16-bit grey PNG
// of sRGB-encoded values, and the black-level blend as a 16-bit RGB PNG of sRGB-encoded values.
// The xml text goes into a "xml" tEXt chunk when not empty. A PNG that cannot be written
// raises std::runtime_error "Unable to encode the blend as PNG". Calls share no state.
namespace Halvane {

using DeviceFramework2::Device::Geometry::BlendEncodeResult;
using DeviceFramework2::Device::Geometry::BlendParams;
using DeviceFramework2::Device::Geometry::ColorBlendParams;

BlendEncodeResult PNGBlendEncode(const BlendParams& params);
BlendEncodeResult PNGBlendEncodeForQXR(const BlendParams& params);
/// Images 0, 0, 0 for one or two images, 0, 4, 8 for nine, else 0, 1, 2; GREY_FLOAT black
/// levels, 0.125 and more at full scale. No image gives an empty result.
BlendEncodeResult PNGBlackLevelBlendEncode(const ColorBlendParams& params);

/// The PNG of the image with the xml text, and the name and xml copied.
BlendEncodeResult makePngBlendEncodeResult(const std::string& name, const std::string& xml, const image_t& image);
/// One GREY_FLOAT black-level channel as 16-bit sRGB grey: 65535 × clamp(8 v) + 0.5, then sRGB.
image_t makeBlackLevelPngChannel(const image_t& image);
/// sRGB-encodes 16-bit linear samples in place, blocks of them in parallel.
void encodeSrgb16(std::uint16_t* first, std::uint16_t* last);

}  // namespace Halvane
