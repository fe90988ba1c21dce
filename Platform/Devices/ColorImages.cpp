/*
 * Implements a colour image over interleaved float triples, in memory that is either borrowed or
 * owned. Access always goes through m_values; m_owned only decides whether the memory is freed.
 * Reads clamp their position to the nearest edge pixel, while writes outside the image are
 * dropped.
 */
#include "Devices/ColorImages.h"

#include <algorithm>
#include <cstddef>

RGBImage::RGBImage() = default;
RGBImage::RGBImage(const RGBImage&) = default;
RGBImage& RGBImage::operator=(const RGBImage&) = default;
RGBImage::~RGBImage() = default;

RasterRGBImage::RasterRGBImage(int width, int height, float* rgb, bool takeOwnership)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_values(rgb) {
    if (!m_values) {
        // The trailing parentheses zero the array. An empty image gets a zero-length array, which
        // is valid to allocate and delete.
        m_owned.reset(new float[3 * static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height)]());
        m_values = m_owned.get();
    } else if (takeOwnership) {
        m_owned.reset(rgb);
    }
}

RasterRGBImage::~RasterRGBImage() = default;

int RasterRGBImage::getHSize() const {
    return m_width;
}

int RasterRGBImage::getVSize() const {
    return m_height;
}

RGBValue RasterRGBImage::getCenterValue(int col, int row) const {
    // Has to come before the clamps: with a size of 0 the upper bound would be -1, below the lower
    // one, which std::clamp does not allow.
    if (m_width == 0 || m_height == 0)
        return {};
    // At width 4, pixel (2, 1) starts at 3 * (1 * 4 + 2) = 18, so its values are at 18, 19 and 20.
    // Column 9 would read as column 3.
    const std::size_t index = 3 * (static_cast<std::size_t>(std::clamp(row, 0, m_height - 1)) * m_width +
                                   static_cast<std::size_t>(std::clamp(col, 0, m_width - 1)));
    return {m_values[index], m_values[index + 1], m_values[index + 2]};
}

float* RasterRGBImage::channel(int col, int row, int index) {
    // Null makes the setters ignore the write; clamping here would overwrite an edge pixel
    // instead.
    if (col < 0 || row < 0 || col >= m_width || row >= m_height)
        return nullptr;
    return m_values + 3 * (static_cast<std::size_t>(row) * m_width + static_cast<std::size_t>(col)) + index;
}

void RasterRGBImage::setRedValue(int col, int row, float value) {
    if (float* v = channel(col, row, 0))
        *v = value;
}

void RasterRGBImage::setGreenValue(int col, int row, float value) {
    if (float* v = channel(col, row, 1))
        *v = value;
}

void RasterRGBImage::setBlueValue(int col, int row, float value) {
    if (float* v = channel(col, row, 2))
        *v = value;
}
