/*
 * Samples an image through a warp's reverse map, singly or by rows. Row reads map up to 256
 * positions at once, pack the usable ones together, read them from the source and scatter the
 * values back. The single read applies the same tests and clamping, so the two must change
 * together to keep their results equal.
 */
#include "PlyraControl/warp/WarpedImage.h"

#include "PlyraControl/warp/ILatticeBatch.h"
#include "Transforms/VectorField.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// A null source gives a 0 × 0 image whose queries all return 1.
WarpedImage::WarpedImage(MeshProxy* proxy, GrayscaleImage* source)
    : NonIterativeImage(source ? source->getHSize() : 0, source ? source->getVSize() : 0), m_proxy(proxy),
      m_source(source) {}

WarpedImage::~WarpedImage() {
    // Releases the warp before the source; the members' own destruction would run in the opposite
    // order.
    m_proxy.reset();
    m_source.reset();
}

float WarpedImage::getLatticeValue(float x, float y) const {
    const Halvane::Transforms::VectorField* reverse = m_proxy ? m_proxy->getReverseMap() : nullptr;
    if (!reverse || !m_source)
        return 1.0f;
    Point<float, 2> mapped{0.0f, 0.0f};
    if (!reverse->tryMap(x, y, mapped))
        return 1.0f;
    // Must come before the clamp, which would let NaN through and turn an infinity into an edge
    // position.
    if (!std::isfinite(mapped.x) || !std::isfinite(mapped.y))
        return 1.0f;
    const float u = std::clamp(mapped.x, 0.0f, static_cast<float>(m_source->getHSize()));
    const float v = std::clamp(mapped.y, 0.0f, static_cast<float>(m_source->getVSize()));
    return m_source->getLatticeValue(u, v);
}

template <class ColumnOf>
void WarpedImage::readRow(ColumnOf columnOf, float y, int count, float* values) const {
    const Halvane::Transforms::VectorField* reverse = m_proxy ? m_proxy->getReverseMap() : nullptr;
    if (!reverse || !m_source) {
        // A negative count is raised to 0 so that the end never lies before the start.
        std::fill(values, values + std::max(count, 0), 1.0f);
        return;
    }
    constexpr int kRun = 256;
    Point<float, 2> points[kRun];
    Point<float, 2> mapped[kRun];
    std::uint8_t isMapped[kRun];
    int sourceIndex[kRun];
    float sourceValues[kRun];
    const float width = static_cast<float>(m_source->getHSize());
    const float height = static_cast<float>(m_source->getVSize());
    for (int first = 0; first < count; first += kRun) {
        // A count of 600 is handled in runs of 256, 256 and 88.
        const int run = std::min(kRun, count - first);
        for (int i = 0; i < run; ++i)
            points[i] = Point<float, 2>(columnOf(first + i), y);
        reverse->tryMapMany(points, mapped, isMapped, static_cast<std::size_t>(run));
        // The positions the warp maps are packed to the front for the source, the others read 1.
        int inside = 0;
        for (int i = 0; i < run; ++i) {
            const Point<float, 2>& p = mapped[i];
            if (!isMapped[i] || !std::isfinite(p.x) || !std::isfinite(p.y)) {
                values[first + i] = 1.0f;
                continue;
            }
            // Overwriting points is possible because the warp has already read it. The index
            // inside never exceeds i.
            points[inside] = Point<float, 2>(std::clamp(p.x, 0.0f, width), std::clamp(p.y, 0.0f, height));
            sourceIndex[inside] = first + i;
            ++inside;
        }
        PlyraControl::readLatticeValues(*m_source, points, inside, sourceValues);
        for (int k = 0; k < inside; ++k)
            values[sourceIndex[k]] = sourceValues[k];
    }
}

void WarpedImage::getLatticeRow(float x, float y, int count, float* values) const {
    // Each x is computed from the start, not accumulated, so it equals the x + i of a single query
    // exactly.
    readRow([x](int i) { return x + static_cast<float>(i); }, y, count, values);
}

void WarpedImage::getLatticeRow(const float* columns, float y, int count, float* values) const {
    readRow([columns](int i) { return columns[i]; }, y, count, values);
}
