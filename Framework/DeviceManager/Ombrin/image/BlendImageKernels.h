#pragma once

#include "DeviceManager/Ombrin/image/image_t.h"

#include <cstdint>
#include <vector>

/// The 16-bit samples of one grey image (GREY_8, GREY_16, GREY_32 or GREY_FLOAT), width x height
/// of them, row by row from the top. Each value is first normalised to 0..1 of its type. Any
/// other format throws std::logic_error "Only expected greyscale images, not format = <code>".
/// Rows are converted in parallel (the calling thread taking part); the image must not change
/// during the call.
using BlendSamples = std::vector<std::uint16_t>;

/// Fixed point: the integer part of F x clamp(n / s) + 0.5, in single precision.
BlendSamples toFixedPointSamples(const image_t& image, std::int32_t fullScale, float scale);
/// F = 65535, s = 0.125: black levels, full scale at 0.125.
BlendSamples toBlackLevelFixedPointSamples(const image_t& image);
/// F = 32768, s = 1.
BlendSamples toWhiteBlendSamples(const image_t& image);
/// F = 16384, s = 1.
BlendSamples toWhiteBlendSamplesForManyChannels(const image_t& image);
/// Half floats of clamp(n) (floatToHalf); NaN stays NaN (0x7FFF).
BlendSamples toHalfFloat0To1Samples(const image_t& image);

/// Joins three grey images of one size and format into one RGB image (R from the first).
/// No image gives the empty image, one image its copy. Throws std::logic_error "Inputs images
/// do not have the same dimensions", "We do not have this format" (not GREY_8, GREY_16,
/// GREY_32 or GREY_FLOAT) or "Invalid channel Number" (not three), checked in that order.
image_t combineGreyImages(const image_t* first, const image_t* last);
