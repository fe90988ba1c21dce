#pragma once

#include "PlyraControl/Export.h"
#include "Devices/Images.h"
#include "Devices/Proxies.h"
#include <memory>

/// A grey-scale image seen through a device warp: each lattice query is mapped back through
/// the warp and the source is sampled there. It owns the warp and the source.
class PLYRACONTROL_EXPORT WarpedImage : public NonIterativeImage {
public:
    /// Takes ownership of both; the image has the source's size.
    WarpedImage(MeshProxy* proxy, GrayscaleImage* source);
    ~WarpedImage() override;
    WarpedImage(const WarpedImage&) = delete;
    WarpedImage& operator=(const WarpedImage&) = delete;

    /// 1.0 (full intensity) where the warp has no finite inverse; the source at the mapped
    /// point clamped to the source otherwise.
    float getLatticeValue(float x, float y) const override;

private:
    std::unique_ptr<MeshProxy> m_proxy;
    std::unique_ptr<GrayscaleImage> m_source;
};
