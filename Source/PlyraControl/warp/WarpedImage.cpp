#include "PlyraControl/warp/WarpedImage.h"

#include "Transforms/VectorField.h"

#include <algorithm>
#include <cmath>

WarpedImage::WarpedImage(MeshProxy* proxy, GrayscaleImage* source)
    : NonIterativeImage(source ? source->getHSize() : 0, source ? source->getVSize() : 0), m_proxy(proxy),
      m_source(source) {}

WarpedImage::~WarpedImage() {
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
    if (!std::isfinite(mapped.x) || !std::isfinite(mapped.y))
        return 1.0f;
    const float u = std::clamp(mapped.x, 0.0f, static_cast<float>(m_source->getHSize()));
    const float v = std::clamp(mapped.y, 0.0f, static_cast<float>(m_source->getVSize()));
    return m_source->getLatticeValue(u, v);
}
