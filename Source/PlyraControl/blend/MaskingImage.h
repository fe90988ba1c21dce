#pragma once

#include "PlyraControl/Export.h"
#include "Devices/Images.h"
#include "Common/Point.h"
#include <memory>
#include <utility>
#include <vector>

class Mask;

/// A mask outline sampled into line segments: (start, end) pairs.
using MaskSegments = std::vector<std::pair<Point<double, 2>, Point<double, 2>>>;

/// The grayscale image of a mask: 1 where the image stays visible, 0 where the mask hides it,
/// fractional values along the outline. It takes the outline at updateCurvePoints() and the
/// inverted flag at render(); the mask must outlive the image. Lookups only read, so they may
/// run on several threads at once, but not while updateCurvePoints() or render() run.
class PLYRACONTROL_EXPORT MaskingImage : public NonIterativeImage {
public:
    /// Sized from the mask's resolution, sub-sampling 1, and the outline sampled; not rendered.
    explicit MaskingImage(Mask* mask);
    MaskingImage(const MaskingImage& other);
    MaskingImage& operator=(const MaskingImage& other);
    ~MaskingImage() override;

    /// Samples the mask's curves into 100 segments per curve.
    void updateCurvePoints();
    /// Rasterises the outline with one value per f x f pixels. f is limited to
    /// 1..min(width, height), so that every rendered row has at least one value.
    void render(int subSampling);
    /// The rendered value covering (x, y); positions outside are clamped to the border. Before
    /// the first render it answers the value of a mask without outline (1, 0 inverted).
    float getLatticeValue(float x, float y) const override;

    int getSubSampling() const { return m_subSampling; }
    const MaskSegments& getSegments() const { return m_segments; }

private:
    float getValue(float x, float y) const;

    Mask* m_mask;  // not owned
    MaskSegments m_segments;
    std::unique_ptr<float[]> m_pixels;
    int m_subSampling = 1;
    int m_stride = 0;  // values per rendered row; 0 until rendered
};

/// Fills ceil(height / f) rows of width / f values from the polygon of the segments: four
/// sub-scanlines per row, exact horizontal coverage, even-odd rule. No segments give all 1
/// (0 when inverted).
PLYRACONTROL_EXPORT void rasterizeMaskPolygon(float* values, int width, int height, const MaskSegments& segments,
                                              bool inverted, int subSampling);
