#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/warp/ILatticeBatch.h"
#include "Devices/Images.h"
#include "Common/Point.h"
#include <cstdint>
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

/// Maps coordinates to the buckets of a regular grid along one axis, clamped to the grid. The
/// map never decreases (a <= b gives bucketOf(a) <= bucketOf(b)), so a bucket range taken from
/// an interval's ends holds every coordinate inside the interval, rounding included.
struct PLYRACONTROL_EXPORT EdgeAxis {
    /// One bucket.
    EdgeAxis() = default;
    /// Buckets of about `step` over [low, high] (finite, low <= high): at least one, at most `maxCount`.
    EdgeAxis(double low, double high, double step, int maxCount);

    int bucketOf(double value) const {
        const double t = (value - origin) * scale;
        if (!(t > 0.0))
            return 0;
        if (t >= static_cast<double>(count - 1))
            return count - 1;
        return static_cast<int>(t);
    }

    double origin = 0.0;
    double scale = 0.0;
    int count = 1;
};

/// The grayscale image of one edge blend: 0 beyond the black curve, the drop-off across the
/// band, 1 on the white curve's side. It keeps its own copy of the edge blend and never changes
/// after construction, so lookups may run on any number of threads at once.
///
/// A lookup costs about the same whatever the curves: the constructor sorts the black segments
/// into horizontal slabs (between consecutive distinct heights of their ends, where the set of
/// segments a row crosses stays the same) and columns, and the quads into the cells of a grid
/// their bounding boxes overlap. A pixel then tests only the few segments and quads of its slab
/// column and cell; every other one is known to give the answer the full walk would give.
class PLYRACONTROL_EXPORT EdgeImage : public NonIterativeImage, public PlyraControl::ILatticeBatch {
public:
    explicit EdgeImage(const EdgeBlend* edgeBlend);
    ~EdgeImage() override;
    EdgeImage(const EdgeImage&) = delete;
    EdgeImage& operator=(const EdgeImage&) = delete;

    float getLatticeValue(float x, float y) const override;
    /// getLatticeValue at every point; the slab of a row is found once for a run of points on it.
    void getLatticeValues(const Point<float, 2>* points, int count, float* values) const override;

    /// The same value as getLatticeValue, found by walking every segment and every quad; the
    /// reference the indexed lookup is checked against.
    float getLatticeValueByScan(float x, float y) const;

    /// 101 points at nearly equal distances along the curve between parameters 0 and 1.
    static std::vector<Point<double, 2>> resampleCurve(const PlyraMasking::MaskCurve& curve);

    const std::vector<EdgeQuad>& getQuads() const { return m_quads; }

private:
    /// The sides of the closing line: the parity the crossings of the black curve start from.
    bool isBeyondClosing(double y) const;
    /// The value at a finite (x, y) of slab `slab`, `beyondClosing` being isBeyondClosing(y).
    float valueAt(double x, double y, std::size_t slab, bool beyondClosing) const;
    bool isBeyondBlackCurveByScan(double x, double y) const;
    /// The number of slab heights at or below y.
    std::size_t slabOf(double y) const;
    /// The first quad (in curve order) that holds p, or null.
    const EdgeQuad* findQuad(const Point<double, 2>& p, double& v) const;
    float valueAcross(double v) const;
    void buildIndex();

    std::unique_ptr<EdgeBlend> m_edgeBlend;
    double m_sharpnessCubic;    // 4 sharpness - 8
    double m_sharpnessSquare;   // 6 - 2 sharpness
    double m_brightnessCubic;   // brightness - 2 + 1 / brightness
    double m_brightnessSquare;  // 3 - 2 brightness - 1 / brightness
    double m_brightnessLinear;  // brightness
    std::vector<EdgeQuad> m_quads;
    double m_closingYA = -1.0;
    double m_closingYB = 0.0;

    // The index; m_indexed is false (and every lookup walks) when a curve point is not finite.
    bool m_indexed = false;
    std::vector<double> m_slabHeights;  // distinct heights of the black segments' ends, ascending
    // Buckets over those heights: where the search for a height's slab may start.
    EdgeAxis m_slabBuckets;
    std::vector<std::uint32_t> m_slabSearchStarts;  // per bucket: heights in buckets before it
    EdgeAxis m_segmentColumns;
    // Per slab and column: the parity of the slab's segments wholly left of the column, and the
    // offsets into m_columnSegments of those that reach into it (compressed rows).
    std::vector<std::uint8_t> m_leftParity;
    std::vector<std::uint32_t> m_columnStarts;
    std::vector<std::uint16_t> m_columnSegments;
    double m_quadMinX = 0.0, m_quadMaxX = 0.0, m_quadMinY = 0.0, m_quadMaxY = 0.0;
    EdgeAxis m_cellColumns;
    EdgeAxis m_cellRows;
    std::vector<std::uint32_t> m_cellStarts;  // per cell, row by row: offsets into m_cellQuads
    std::vector<std::uint16_t> m_cellQuads;   // ascending quad indexes per cell
};

/// The edge images of one blend seen as one: each value is the product of the members' values,
/// clamped to [0, 1], as the group reads; runs of positions go through each member's batch
/// reads. Like its members it never changes after construction: reads from any thread.
class PLYRACONTROL_EXPORT EdgeImageGroup : public GroupGrayscaleImage, public PlyraControl::ILatticeBatch {
public:
    /// Takes ownership of the images; null entries are skipped.
    EdgeImageGroup(std::vector<GrayscaleImage*> images, int width, int height);
    ~EdgeImageGroup() override;

    void getLatticeValues(const Point<float, 2>* points, int count, float* values) const override;
};
