#pragma once

#include "DeviceManager/Ombrin/image/image_t.h"
#include <cstdint>

namespace Halvane {

/// An image of `format`, `width` × `height` built from `source` (the image's size in bytes)
/// with its first and third channel exchanged: a media server's blue-first pixels as a
/// red-first picture. Layouts of three or four channels are swapped sample by sample (samples of
/// 1, 2 or 4 bytes); other layouts are copied as they are.
image_t imageFromSwappedChannels(std::int32_t format, std::int32_t width, std::int32_t height,
                                 const std::uint8_t* source);

}  // namespace Halvane
