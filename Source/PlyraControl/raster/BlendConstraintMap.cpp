/*
 * Turns points and polylines with values into one cloud of constraint points and keeps it in a k-d
 * tree. The constructors collect the points through addRing and addPolyline and build the tree
 * once, at the end. After that the tree is only read: the nearest-value query asks it directly,
 * and applyAllConstraints walks its nodes to write them into a lattice.
 */
#include "PlyraControl/raster/BlendConstraintMap.h"

#include "PlyraControl/raster/LatticeViewScaler.h"
#include "Common/HalvaneException.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

}  // namespace

BlendConstraintMap::BlendConstraintMap(std::uint32_t width, std::uint32_t height,
                                       const ConstraintPolylineSet& polylines, bool thick, double radius)
    : m_width(width), m_height(height), m_thick(thick) {
    std::vector<ConstraintPoint> points;
    for (const auto& polyline : polylines) {
        // The radius matters only for lists of one point. Empty lists add nothing, which also
        // keeps front() from being called on them.
        if (polyline.size() == 1)
            addRing(points, polyline.front(), radius, thick);
        else if (polyline.size() >= 2)
            addPolyline(points, polyline, thick);
    }
    m_tree.build(points);
}

BlendConstraintMap::BlendConstraintMap(std::uint32_t width, std::uint32_t height,
                                       const std::vector<ConstraintPoint>& points, bool thick, double radius)
    : m_width(width), m_height(height), m_thick(thick) {
    // The signed cast also refuses sizes of 2^31 and more, which would turn negative when
    // getResolution returns them as int.
    if (static_cast<std::int32_t>(width) <= 0 || static_cast<std::int32_t>(height) <= 0)
        HALVANE_THROW(HalvaneException, L"Cannot create a blender of zero size ");
    std::vector<ConstraintPoint> all;
    for (const ConstraintPoint& point : points) {
        if (radius > 0.0)
            addRing(all, point, radius, thick);
        else
            all.push_back(point);
    }
    m_tree.build(all);
}

BlendConstraintMap::~BlendConstraintMap() = default;

void BlendConstraintMap::addRing(std::vector<ConstraintPoint>& out, const ConstraintPoint& centre, double radius,
                                 bool thick) {
    double radii[2] = {radius, radius};
    int count = 1;
    if (thick) {
        radii[0] = radius + 0.5;
        // At a radius of 0.5 or less the inner ring keeps the radius itself, so it never becomes
        // zero or negative through the subtraction.
        radii[1] = radius > 0.5 ? radius - 0.5 : radius;
        count = 2;
    }
    for (int i = 0; i < count; ++i) {
        const double a = radii[i];
        // About one point per pixel of circumference: radius 2 gives floor(12.57) = 12 steps of
        // about 0.52 radians.
        const double steps = std::floor(a * kTwoPi);
        // Below a radius of about 0.16 there is not one full step, and dividing by zero steps must
        // be avoided, so a single point stands for the ring. With radius 0 it is the centre. The
        // negated test also catches NaN.
        if (!(steps >= 1.0)) {
            out.push_back({centre.x + a, centre.y, centre.value});
            continue;
        }
        const double step = kTwoPi / steps;
        for (double angle = 0.0; angle < kTwoPi; angle += step)
            out.push_back({centre.x + a * std::cos(angle), centre.y + a * std::sin(angle), centre.value});
    }
}

void BlendConstraintMap::addPolyline(std::vector<ConstraintPoint>& out, const std::vector<ConstraintPoint>& polyline,
                                     bool thick) {
    // Needs a list that is not empty. Each segment below adds only its end, so a point shared by
    // two segments is added once.
    out.push_back(polyline.front());
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        const ConstraintPoint& p = polyline[i - 1];
        const ConstraintPoint& q = polyline[i];
        const float dx = static_cast<float>(q.x) - static_cast<float>(p.x);
        const float dy = static_cast<float>(q.y) - static_cast<float>(p.y);
        // The length is cut to whole pixels and gives the number of parts. From (0, 0) to (4, 3)
        // it is 5, so four points go in between, 0.8 and 0.6 apart in x and y; below a length of 2
        // none do.
        const int count = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        if (count >= 2) {
            const float sx = dx / static_cast<float>(count);
            const float sy = dy / static_cast<float>(count);
            const double dv = (q.value - p.value) / count;
            float x = static_cast<float>(p.x);
            float y = static_cast<float>(p.y);
            double value = p.value;
            for (int step = 1; step < count; ++step) {
                x += sx;
                y += sy;
                value += dv;
                if (!thick) {
                    out.push_back({x, y, value});
                } else {
                    out.push_back({x - sx, y - sy, value});
                    out.push_back({x + sx, y - sy, value});
                    out.push_back({x - sx, y + sy, value});
                    out.push_back({x + sx, y + sy, value});
                }
            }
        }
        // The end is added as given, not from the running sums, so their rounding does not shift
        // it.
        out.push_back(q);
    }
}

double BlendConstraintMap::getNearestConstraintValue(const Point<double, 2>& point, double largestDistance) const {
    return m_tree.nearestValue(point, largestDistance);
}

double BlendConstraintMap::applyAllConstraints(const std::shared_ptr<Lattice::LatticeViewScaler>& scaler) const {
    return applyConstraintNodes(m_tree, scaler);
}

double applyConstraintNodes(const Blending::KDTree& tree, const std::shared_ptr<Lattice::LatticeViewScaler>& scaler) {
    // A missing scaler or lattice gives 0, the same answer as a lattice that already holds the
    // values.
    if (!scaler)
        return 0.0;
    const auto lattice = scaler->getLattice();
    if (!lattice)
        return 0.0;
    double sum = 0.0;
    for (const Blending::KDTree::Node& node : tree.nodes()) {
        // The nearest grid point, rounding half up: an entry nearer to a point outside the grid
        // (below -0.5 too) is skipped.
        const Point<double, 2> current = scaler->calcCurrentUVFromNative({node.x, node.y});
        // For example 2.5 goes to 3 and -0.4 to 0, while -0.6 gives -1.
        double* cell = lattice->valueAt(std::floor(current.x + 0.5), std::floor(current.y + 0.5));
        if (!cell)
            continue;
        // The change is added before the cell is overwritten. When several nodes fall on one cell,
        // each adds its change and the last one's value stays.
        sum += std::fabs(*cell - node.value);
        *cell = node.value;
    }
    return sum;
}
