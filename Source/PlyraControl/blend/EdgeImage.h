#pragma once

#include "PlyraControl/Export.h"
#include "Devices/Images.h"
#include "Common/Point.h"
#include <memory>
#include <vector>

class EdgeBlend;
namespace PlyraMasking {
class MaskCurve;
}

/// One cell of an edge blend's band: the bilinear patch
/// P(u, v) = B0 + u along + v across + u v bend between the black points B0, B1 (v = 0) and the
/// white points W0, W1 (v = 1) of two consecutive samples.
struct PLYRACONTROL_EXPORT EdgeQuad {
    EdgeQuad(const Point<double, 2>& b0, const Point<double, 2>& b1, const Point<double, 2>& w0,
             const Point<double, 2>& w1);

    /// The position across the cell (v) of a point inside it (cell borders included).
    bool contains(const Point<double, 2>& p, double& v) const;

    Point<double, 2> blackStart;
    Point<double, 2> blackEnd;
    double slope;                   // of the black segment; infinite when it is vertical
    double maxX, maxY, minX, minY;  // bounding box of the four corners, widened by 1e-7
    Point<double, 2> across;
    Point<double, 2> along;
    Point<double, 2> bend;
    double crossAcrossBend;
    double crossAcrossAlong;
    bool positive;

private:
    double uOf(double v, const Point<double, 2>& q) const;
};

/// The grayscale image of one edge blend: 0 beyond the black curve, the drop-off across the
/// band, 1 on the white curve's side. It keeps its own copy of the edge blend and never changes
/// after construction, so lookups may run on any number of threads at once.
class PLYRACONTROL_EXPORT EdgeImage : public NonIterativeImage {
public:
    explicit EdgeImage(const EdgeBlend* edgeBlend);
    ~EdgeImage() override;
    EdgeImage(const EdgeImage&) = delete;
    EdgeImage& operator=(const EdgeImage&) = delete;

    float getLatticeValue(float x, float y) const override;

    /// 101 points at nearly equal distances along the curve between parameters 0 and 1.
    static std::vector<Point<double, 2>> resampleCurve(const PlyraMasking::MaskCurve& curve);

    const std::vector<EdgeQuad>& getQuads() const { return m_quads; }

private:
    bool isBeyondBlackCurve(double x, double y) const;

    std::unique_ptr<EdgeBlend> m_edgeBlend;
    double m_sharpnessCubic;    // 4 sharpness - 8
    double m_sharpnessSquare;   // 6 - 2 sharpness
    double m_brightnessCubic;   // brightness - 2 + 1 / brightness
    double m_brightnessSquare;  // 3 - 2 brightness - 1 / brightness
    double m_brightnessLinear;  // brightness
    std::vector<EdgeQuad> m_quads;
    double m_closingYA = -1.0;
    double m_closingYB = 0.0;
};
