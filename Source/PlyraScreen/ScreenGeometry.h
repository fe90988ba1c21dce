#pragma once

#include "PlyraScreen/Export.h"
#include "PlyraScreen/IScreenGeometry.h"
#include <log4cxx/logger.h>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace PlyraScreen {

/// The implementations that all or most screens share.
class PLYRASCREEN_EXPORT ScreenGeometry : public IScreenGeometry {
public:
    ~ScreenGeometry() override;

    /// The nearest hit of intersect() alone (empty when there is none); screens that can find
    /// it more cheaply than all hits answer it themselves.
    virtual IntersectionSet intersectNearest(const Point<double, 3>& from, const Point<double, 3>& through) const;
    std::vector<Point<double, 3>> intersectChannelBoundary(const std::vector<Ray>& boundaryRays,
                                                           const std::vector<Ray>& fallbackRays) const override;
    /// The point of the section nearest in screen coordinates: p's UV clamped to [0, 1].
    Point<double, 3> getClosestPoint(const Point<double, 3>& p) const override;
    /// Four edges of 20 points each (left, bottom, right, top), when the screen has UV.
    void sampleBoundary(std::vector<ScreenPolyline>& outline) const override;
    /// Does nothing.
    void sampleBoundaryUV(std::vector<Point<double, 2>>& outline) const override;
    /// One serpentine polyline over the u-lines, then the v-lines, when the screen has UV;
    /// an even line count is raised by one.
    void sampleGrid(std::vector<ScreenPolyline>& grid, int lines) const override;
    bool isValid() const override;
    /// Does nothing.
    void getTesselation(std::vector<Triangle>& triangles) const override;
    bool hasTesselation() const override;
    double getShortestDistance(const Point<double, 3>& p) const override;

    /// The intersection of the whole line through `point` along `direction` that lies nearest
    /// to `point`, on either side; false when there is none or it lies too far away compared
    /// with the closest point of the section (then `out` is unchanged).
    static bool getClosestIntersection(const Point<double, 3>& point, const Point<double, 3>& direction,
                                       const IScreenGeometry* screen, Intersection& out, bool extrapolate);

    /// SHA-1 digest of bytes.
    static ScreenDataHash calculateHash(const void* bytes, std::size_t count);
    static ScreenDataHash calculateHash(const std::string& text);

    /// The middle of the bounding box; (0, 0, 0) for screens without bounds.
    void getCentreFromScreenBounds(Point<double, 3>* out) const;

    /// The logger of every screen class, "Plyra.PlyraScreen.ScreenGeometry".
    static log4cxx::LoggerPtr log;

protected:
    /// SHA-1 digest of doubles written one after the other as 8-byte little-endian IEEE-754 values.
    static ScreenDataHash hashDoubles(std::initializer_list<double> values);

    /// The row sampling of the parametric screens: `count` columns from uStart to uEnd;
    /// without extrapolation, columns whose u or v leave [0, 1] are skipped.
    template <typename PointOf>
    static void sampleParametricRow(double v, double uStart, double uEnd, int count, int row, ScreenSampleMap& samples,
                                    bool extrapolate, PointOf pointOf) {
        if (count < 2)
            return;
        for (int i = 0; i < count; ++i) {
            const double u = uStart + (uEnd - uStart) * i / (count - 1);
            if (!extrapolate && (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0))
                continue;
            samples[Point<int, 2>(i, row)] = pointOf(u, v);
        }
    }

    /// Of the crossings of a closed surface (nearer first), the first when `keep` accepts it
    /// and, when there are two or more, the last when `keep` accepts that.
    template <typename Keep>
    static IntersectionSet keepFirstAndLast(const IntersectionSet& all, Keep keep) {
        IntersectionSet kept;
        if (all.count() >= 1 && keep(all.first()))
            kept.add(all.first());
        if (all.count() >= 2 && keep(all.last()))
            kept.add(all.last());
        return kept;
    }

    /// Whether the ray from `from` through `through` meets `hit` from the given side.
    bool meetsFromSide(const Intersection& hit, const Point<double, 3>& from, const Point<double, 3>& through,
                       int side) const;

    /// Appends the triangles of a size x size vertex grid stored row by row: for each cell the
    /// triples (r-1, c), (r, c), (r, c+1) and (r-1, c), (r, c+1), (r-1, c+1).
    static void appendGridTriangles(std::vector<int>& indices, int size);
};

}  // namespace PlyraScreen
