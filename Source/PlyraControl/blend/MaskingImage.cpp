/*
 * Turns a mask's curves into a grid of visibility values and answers point lookups from it.
 * updateCurvePoints() stores the outline as segments, render() rasterises them into m_pixels and
 * sets m_subSampling and m_stride, and getValue() needs those two to find the cell of a position.
 * Changed curves show only after updateCurvePoints() followed by render(). The buffer has room for
 * full resolution, so a change of sub-sampling needs no new allocation.
 */
#include "PlyraControl/blend/MaskingImage.h"

#include "PlyraControl/blend/Mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Negative sizes count as 0, and the product is formed in size_t so that large sizes do not
// overflow int.
std::size_t pixelCount(int width, int height) {
    return static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0);
}

}  // namespace

MaskingImage::MaskingImage(Mask* mask)
    : NonIterativeImage(mask->getResolution().x, mask->getResolution().y), m_mask(mask),
      m_pixels(new float[pixelCount(getHSize(), getVSize())]()) {
    updateCurvePoints();
}

MaskingImage::MaskingImage(const MaskingImage& other)
    : NonIterativeImage(other), m_mask(other.m_mask), m_segments(other.m_segments),
      m_pixels(new float[pixelCount(other.getHSize(), other.getVSize())]), m_subSampling(other.m_subSampling),
      m_stride(other.m_stride) {
    std::copy_n(other.m_pixels.get(), pixelCount(getHSize(), getVSize()), m_pixels.get());
}

MaskingImage& MaskingImage::operator=(const MaskingImage& other) {
    if (this != &other) {
        // Allocated and filled before a member changes, so a failed allocation here leaves the
        // target untouched.
        std::unique_ptr<float[]> pixels(new float[pixelCount(other.getHSize(), other.getVSize())]);
        std::copy_n(other.m_pixels.get(), pixelCount(other.getHSize(), other.getVSize()), pixels.get());
        NonIterativeImage::operator=(other);
        m_mask = other.m_mask;
        m_segments = other.m_segments;
        m_pixels = std::move(pixels);
        m_subSampling = other.m_subSampling;
        m_stride = other.m_stride;
    }
    return *this;
}

MaskingImage::~MaskingImage() = default;

void MaskingImage::updateCurvePoints() {
    m_segments.clear();
    const int curves = m_mask->getNumCurves();
    m_segments.reserve(static_cast<std::size_t>(curves) * 100);
    for (int i = 0; i < curves; ++i) {
        // Segment j ends at the parameter where segment j + 1 starts (0.05 for j = 4), so the
        // pieces of a curve join up.
        for (int j = 0; j < 100; ++j)
            m_segments.emplace_back(m_mask->eval(i, j / 100.0), m_mask->eval(i, (j + 1) / 100.0));
    }
}

void MaskingImage::render(int subSampling) {
    const int largest = std::max(1, std::min(getHSize(), getVSize()));
    const int f = std::clamp(subSampling, 1, largest);
    m_subSampling = f;
    m_stride = getHSize() / f;
    rasterizeMaskPolygon(m_pixels.get(), getHSize(), getVSize(), m_segments, m_mask->getInverted(), f);
}

float MaskingImage::getLatticeValue(float x, float y) const {
    return getValue(x, y);
}

float MaskingImage::getValue(float x, float y) const {
    if (m_stride <= 0 || getVSize() <= 0)
        return m_mask->getInverted() ? 0.0f : 1.0f;
    const float width = static_cast<float>(getHSize());
    const float height = static_cast<float>(getVSize());
    // The negated test also turns NaN into 0, which must not reach the integer casts below.
    if (!(x >= 0.0f))
        x = 0.0f;
    if (!(y >= 0.0f))
        y = 0.0f;
    if (x >= width)
        x = width - 1.0f;
    if (y >= height)
        y = height - 1.0f;
    const float f = static_cast<float>(m_subSampling);
    // The stride is rounded down, so pixels right of the last whole cell share its value: with
    // width 10 and f = 4 the stride is 2, and x = 9 gives 2, lowered to 1. Rows need no such limit
    // because their number is rounded up.
    const int column = std::min(static_cast<int>(x / f), m_stride - 1);
    const int row = static_cast<int>(y / f);
    return m_pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_stride) +
                    static_cast<std::size_t>(column)];
}

void rasterizeMaskPolygon(float* values, int width, int height, const MaskSegments& segments, bool inverted,
                          int subSampling) {
    if (width <= 0 || height <= 0)
        return;
    const int f = subSampling > 0 ? subSampling : 1;
    if (segments.empty()) {
        // Fills the full width * height whatever the sub-sampling, so the caller's buffer must be
        // that large.
        std::fill_n(values, pixelCount(width, height), inverted ? 0.0f : 1.0f);
        return;
    }
    const int cols = width / f;
    std::vector<float> crossings;
    crossings.reserve(16);
    for (int r = 0, e = 0; e < height; ++r, e = r * f) {
        float* row = values + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols);
        std::fill_n(row, cols, 0.0f);
        for (int g = 0; g < 4; ++g) {
            // The four sub-scanlines lie in the middle of each quarter of the cell row: f = 4 and
            // e = 8 give 8.5, 9.5, 10.5 and 11.5.
            const float y = (static_cast<float>(g) + 0.5f) * 0.25f * static_cast<float>(f) + static_cast<float>(e);
            crossings.clear();
            for (const auto& [start, end] : segments) {
                const double y0 = start.y;
                const double y1 = end.y;
                // Horizontal segments never pass these strict tests, so the division by y1 - y0
                // cannot be by zero.
                if ((y0 < y && y < y1) || (y1 < y && y < y0))
                    crossings.push_back(static_cast<float>((y - y0) / (y1 - y0) * (end.x - start.x) + start.x));
            }
            std::sort(crossings.begin(), crossings.end());

            int c = 0;
            // A scanline starts outside the polygon, and the outside is visible only when
            // inverted.
            bool visible = inverted;
            bool ended = false;
            for (const float x : crossings) {
                const float u = x / static_cast<float>(f);
                while (static_cast<float>(c) <= u - 1.0f && c < cols) {
                    if (visible)
                        row[c] += 0.25f;
                    ++c;
                }
                if (static_cast<float>(c) < u) {
                    if (c >= cols) {
                        ended = true;
                        break;
                    }
                    // The crossing splits this cell. For u = 2.25, cell 2 gets 0.25 * 0.25 =
                    // 0.0625 if the part before the crossing is visible, else 0.25 * 0.75 =
                    // 0.1875. A crossing left of c, such as a negative one, only flips the state.
                    const float frac = u - std::trunc(u);
                    row[c] += visible ? 0.25f * frac : 0.25f * (1.0f - frac);
                    ++c;
                }
                visible = !visible;
                if (c >= cols) {
                    ended = true;
                    break;
                }
            }
            if (!ended) {
                for (; c < cols; ++c) {
                    if (visible)
                        row[c] += 0.25f;
                }
            }
        }
    }
}
