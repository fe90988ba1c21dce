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
    /// values[i] = getLatticeValue(x + i, y) for a run of positions along a row, bit for bit:
    /// the run goes through the warp in one call and on to the source's batch reads.
    void getLatticeRow(float x, float y, int count, float* values) const;
    /// values[i] = getLatticeValue(columns[i], y) for a run of positions along a row at columns of
    /// the caller's choosing, bit for bit, the same way.
    void getLatticeRow(const float* columns, float y, int count, float* values) const;

private:
    /// The row reads of both getLatticeRow: `columnOf(i)` is the x of the i-th position.
    template <class ColumnOf>
    void readRow(ColumnOf columnOf, float y, int count, float* values) const;

    std::unique_ptr<MeshProxy> m_proxy;
    std::unique_ptr<GrayscaleImage> m_source;
};
