#pragma once

#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Common/Point.h"
#include <array>
#include <memory>
#include <variant>
#include <vector>

class image_t;
namespace Halvane::DeviceFramework2::Device::Drawing {
struct DrawCollectionParameters;
}

namespace Ombrin {

/// Red, green, blue, alpha from 0 to 1.
using FloatColour = std::array<float, 4>;

/// An image drawn `repeatCount` + 1 times, stacked downwards.
struct SpriteImage {
    std::shared_ptr<image_t> image;
    int repeatCount = 0;
};
/// A box of width x height with a frame `border` pixels wide.
struct SpriteFramedBox {
    int width = 0, height = 0, border = 0;
    FloatColour frame{};
    FloatColour fill{};
};
struct SpritePlainBox {
    int width = 0, height = 0;
    FloatColour colour{};
};
/// One shape and the centres at which it is drawn; an item without a shape is skipped.
struct SpriteItem {
    std::variant<std::monostate, SpriteImage, SpriteFramedBox, SpritePlainBox> shape;
    std::vector<Point<int, 2>> locations;
};

/// The pixmap placements that draw the items, checked first against the engine's limits
/// (DeviceException "This projector can draw at most 4096 objects. ..." and "Sprite memory
/// exceeds pixmap memory space."); a framed box that cannot be drawn raises DeviceException
/// "Box of W x H with border B cannot be drawn". `verticalRepeat` is the processor's
/// getSupportsVRepeat; only the encoding of `details` is used.
std::vector<OmbrinSpriteProcessor::PixmapPlop> encodeSprites(const std::vector<SpriteItem>& items, bool verticalRepeat,
                                                             const OmbrinSpriteProcessor::Details& details);
/// The same for a draw collection: sizes truncated to whole pixels, images drawn once.
std::vector<OmbrinSpriteProcessor::PixmapPlop> encodeSprites(
    const Halvane::DeviceFramework2::Device::Drawing::DrawCollectionParameters& collection, bool verticalRepeat,
    const OmbrinSpriteProcessor::Details& details);

}  // namespace Ombrin
