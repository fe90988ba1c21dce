/*
 * Turns a brightness map into a grey image of correction factors. In the default mode a function
 * is built from the points on construction and evaluated at each lookup, where the global
 * intensity is applied. In boundary mode construction settles the whole result, constant or
 * blended, with the global intensity already inside, so the lookup only forwards.
 */
#include "PlyraControl/blend/BrightnessUniformityImage.h"

#include "PlyraControl/blend/BrightnessUniformity.h"
#include "PlyraControl/blend/XmlValues.h"
#include "PlyraControl/raster/BlendConstraintMap.h"
#include "PlyraControl/raster/RasterBlender3.h"
#include "Transforms/RadialBasisFunction.h"
#include "Common/HalvaneException.h"

#include <algorithm>

using Halvane::Transforms::ControlPoint;
using Halvane::Transforms::ControlPointPtrList;
using Halvane::Transforms::RadialBasisFunction;

BrightnessUniformityImage::BrightnessUniformityImage(const BrightnessUniformity* map, int width, int height)
    : NonIterativeImage(width, height), m_map(map) {
    render();
}

BrightnessUniformityImage::~BrightnessUniformityImage() = default;

void BrightnessUniformityImage::render() {
    // Dropping the old function first means the early return below leaves none behind, which
    // getLatticeValue takes as its sign to do without.
    m_function.reset();
    const int width = getHSize();
    const int height = getVSize();
    const Point<int, 2> resolution = m_map->getResolution();
    if (m_map->getNumPoints() < 2 || width <= 0 || height <= 0 || resolution.x <= 0 || resolution.y <= 0)
        return;
    // Scales map pixels to raster pixels: a resolution 1920 wide rendered at 960 gives sx 0.5, so
    // a point at x 400 sits at 200.
    const float sx = static_cast<float>(width) / static_cast<float>(resolution.x);
    const float sy = static_cast<float>(height) / static_cast<float>(resolution.y);

    // Each point maps its scaled position to (intensity, y): the function's first output is
    // the interpolated intensity.
    ControlPointPtrList points;
    points.reserve(m_map->getNumPoints());
    for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it) {
        const BUPoint& p = it->second;
        points.push_back(new ControlPoint(p.intensity, p.position.y * sy, p.position.x * sx, p.position.y * sy, p.uid));
    }
    // Until the constructor succeeds the raw pointers belong to this method, so a throw has to
    // delete them; afterwards they are left to the function.
    try {
        m_function = std::make_unique<RadialBasisFunction>(width, height, points, 5, 5);
    } catch (...) {
        for (ControlPoint* point : points)
            delete point;
        throw;
    }
    // The extra point is computed from unscaled map positions, so its original position needs the
    // same scaling as the points above.
    if (m_map->getNumPoints() == 2) {
        auto first = m_map->pointBegin();
        auto second = std::next(first);
        std::unique_ptr<ControlPoint> mid = BrightnessUniformity::createMidPoint(&first->second, &second->second);
        mid->setOriginalX(mid->getOriginalX() * sx);
        mid->setOriginalY(mid->getOriginalY() * sy);
        m_function->addPoint(mid.release(), false);
    }
}

float BrightnessUniformityImage::getLatticeValue(float x, float y) const {
    float value = 1.0f;
    // Without a function a single point spreads its own intensity everywhere; otherwise the value
    // stays 1.
    if (m_function) {
        value = static_cast<float>(m_function->mapForward({x, y}).x);
    } else if (m_map->getNumPoints() == 1) {
        value = m_map->pointBegin()->second.intensity;
    }
    // The clamp comes before the global factor: an interpolated 1.4 with global intensity 0.5
    // gives 0.625, not 0.7.
    return PlyraControl::XmlValues::clampNaNSafe(value, 0.0f, BrightnessUniformity::kIntensityMax) *
           m_map->getGlobalIntensity();
}

ConstantBrightnessUniformityImage::ConstantBrightnessUniformityImage(int width, int height, float value)
    : NonIterativeImage(width, height), m_value(value) {}

ConstantBrightnessUniformityImage::~ConstantBrightnessUniformityImage() = default;

float ConstantBrightnessUniformityImage::getLatticeValue(float, float) const {
    return m_value;
}

// getBlendedImage reads m_map and the base's size, so m_map must stay declared before m_image.
BlendedBrightnessUniformityImage::BlendedBrightnessUniformityImage(const BrightnessUniformity* map, int width,
                                                                   int height)
    : NonIterativeImage(width, height), m_map(map), m_image(getBlendedImage()) {}

BlendedBrightnessUniformityImage::~BlendedBrightnessUniformityImage() = default;

std::unique_ptr<GrayscaleImage> BlendedBrightnessUniformityImage::getBlendedImage() const {
    bool allEqual = true;
    float intensity = 1.0f;
    for (auto it = m_map->pointBegin(); it != m_map->pointEnd(); ++it) {
        if (it == m_map->pointBegin())
            intensity = it->second.intensity;
        else if (it->second.intensity != intensity)
            allEqual = false;
    }
    // An empty map also lands here with intensity 1. The global factor is applied here because
    // only generateListOfPolylines includes it for the other path.
    if (allEqual) {
        return std::make_unique<ConstantBrightnessUniformityImage>(
            getHSize(), getVSize(),
            std::min(BrightnessUniformity::kIntensityMax, intensity) * m_map->getGlobalIntensity());
    }
    // The polylines (and single points, as rings) hold their intensities; the blender spreads
    // them over the image.
    const Point<int, 2> resolution = m_map->getResolution();
    // The diameter is a percentage of the height: 5 at 1080 rows is 54 pixels, so the radius is
    // 27.
    const double radius = resolution.y * (m_map->getBUCircleDiameter() * 0.01) * 0.5;
    const BlendConstraintMap constraints(static_cast<std::uint32_t>(resolution.x + 1),
                                         static_cast<std::uint32_t>(resolution.y + 1), m_map->generateListOfPolylines(),
                                         true, radius);
    Blending::RasterBlender3 blender(&constraints, 15, 0.00001);
    // Negative sizes become 0 before the cast, which would otherwise wrap them to huge unsigned
    // values.
    blender.blend(static_cast<std::uint64_t>(std::max(0, getHSize())),
                  static_cast<std::uint64_t>(std::max(0, getVSize())));
    return blender.getImageAdapter();
}

float BlendedBrightnessUniformityImage::getLatticeValue(float x, float y) const {
    return m_image->getLatticeValue(x, y);
}
