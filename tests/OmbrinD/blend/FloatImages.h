#pragma once

#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include <memory>

namespace OmbrinTest {

/// A grey blend image of 32-bit floats, every pixel `value`.
inline std::shared_ptr<image_t> floatImage(int width, int height, float value) {
    auto image = std::make_shared<image_t>(GREY_FLOAT, width, height);
    const PixelAccessor<GREY_FLOAT> pixels(*image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels(x, y) = value;
    return image;
}

}  // namespace OmbrinTest
