#pragma once

#include "PlyraControl/Export.h"
#include "Devices/Images.h"
#include <memory>

class BrightnessUniformity;
namespace Halvane::Transforms {
class RadialBasisFunction;
}

/// A brightness-uniformity map rendered in the default mode: the point intensities interpolated
/// by a radial-basis function through the points, clamped to 0..1.25 and times the global
/// intensity. It refers to the map, which must outlive it; lookups only read.
class PLYRACONTROL_EXPORT BrightnessUniformityImage : public NonIterativeImage {
public:
    /// Renders at once.
    BrightnessUniformityImage(const BrightnessUniformity* map, int width, int height);
    ~BrightnessUniformityImage() override;
    BrightnessUniformityImage(const BrightnessUniformityImage&) = delete;
    BrightnessUniformityImage& operator=(const BrightnessUniformityImage&) = delete;

    float getLatticeValue(float x, float y) const override;
    /// Builds the function anew from the map's present points.
    void render();

private:
    const BrightnessUniformity* m_map;
    std::unique_ptr<Halvane::Transforms::RadialBasisFunction> m_function;
};

/// The same value everywhere.
class PLYRACONTROL_EXPORT ConstantBrightnessUniformityImage : public NonIterativeImage {
public:
    ConstantBrightnessUniformityImage(int width, int height, float value = 1.0f);
    ~ConstantBrightnessUniformityImage() override;

    float getLatticeValue(float x, float y) const override;
    void setValue(float value) { m_value = value; }

private:
    float m_value;
};

/// A brightness-uniformity map rendered in boundary mode, computed once at construction. A map
/// without points, or whose points all have one intensity, is constant; in any other map the
/// polylines and points hold their intensities and the constraint blender fills the space between
/// them. Lookups only read, from any thread.
class PLYRACONTROL_EXPORT BlendedBrightnessUniformityImage : public NonIterativeImage {
public:
    BlendedBrightnessUniformityImage(const BrightnessUniformity* map, int width, int height);
    ~BlendedBrightnessUniformityImage() override;
    BlendedBrightnessUniformityImage(const BlendedBrightnessUniformityImage&) = delete;
    BlendedBrightnessUniformityImage& operator=(const BlendedBrightnessUniformityImage&) = delete;

    float getLatticeValue(float x, float y) const override;

private:
    std::unique_ptr<GrayscaleImage> getBlendedImage() const;

    const BrightnessUniformity* m_map;
    std::unique_ptr<GrayscaleImage> m_image;
};
