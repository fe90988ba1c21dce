// Sampling, viewing data and reshaping of mesh screens.
#include "PlyraScreen/MeshScreen.h"

#include "PlyraScreen/ScreenMath.h"
#include "Common/RotationMatrix.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace PlyraScreen {

using ScreenMath::unit;

namespace {

// The 29.0 in calculateGrid is this count less one, so that samples run from 0 to 1 with both ends
// included; the two have to change together.
constexpr int kGridSamples = 30;
constexpr double kRadiansPerDegree = 0.017453292;

using UVLine = std::vector<Point<double, 2>>;

// Where the outline edge p0-p1 crosses the sample segment q0-q1, if it does.
bool crossing(const Point<double, 2>& p0, const Point<double, 2>& p1, const Point<double, 2>& q0,
              const Point<double, 2>& q1, Point<double, 2>& x) {
    // For p (0, 0)-(1, 0) and q (0.5, -1)-(0.5, 1), den is -2 and h is 0.5, so x is (0.5, 0). This
    // solves for endless lines; the two tests at the end then require x to lie within both
    // segments.
    const double den = (q0.y - q1.y) * (p1.x - p0.x) - (q0.x - q1.x) * (p1.y - p0.y);
    if (den == 0.0)
        return false;  // parallel
    const double h = ((q0.x - p0.x) * (q0.y - q1.y) - (q0.y - p0.y) * (q0.x - q1.x)) / den;
    x = p0 + (p1 - p0) * h;
    // The position of x along b -> a, on the coordinate in which the segment extends more.
    const auto along = [&x](const Point<double, 2>& a, const Point<double, 2>& b) {
        // Dividing by the larger extent avoids a zero divisor on a horizontal or vertical segment.
        const bool useU = std::abs(a.x - b.x) >= std::abs(a.y - b.y);
        const double position = useU ? (x.x - b.x) / (a.x - b.x) : (x.y - b.y) / (a.y - b.y);
        return position >= 0.0 && position <= 1.0;
    };
    return along(p0, p1) && along(q0, q1);
}

// The pieces of a UV line that lie inside the outline polygon.
std::vector<UVLine> clip(const UVLine& samples, const std::vector<Point<double, 2>>& polygon) {
    // The first piece is there from the start, for a line that begins inside. A line that begins
    // outside leaves it empty, and calculateGrid passes it on as an empty polyline.
    std::vector<UVLine> pieces(1);
    if (samples.empty())
        return pieces;
    bool previous = MeshScreen::pointWithinBoundary(polygon, samples[0]);
    if (previous)
        pieces.back().push_back(samples[0]);
    const std::size_t m = polygon.size();
    for (std::size_t c = 1; c < samples.size(); ++c) {
        const bool inside = MeshScreen::pointWithinBoundary(polygon, samples[c]);
        if (inside && previous) {
            pieces.back().push_back(samples[c]);
        } else if (inside != previous) {
            // The side changed between two samples, so the crossing is inserted to make the piece
            // end on the outline and not at a sample. Going in starts a new piece, going out
            // finishes the current one. With 0.25 outside, 0.5 inside and the outline at 0.4, the
            // new piece starts 0.4, 0.5.
            for (std::size_t d = 0; d < m; ++d) {
                Point<double, 2> x;
                if (!crossing(polygon[d], polygon[(d + 1) % m], samples[c - 1], samples[c], x))
                    continue;
                if (inside)
                    pieces.push_back({x, samples[c]});
                else
                    pieces.back().push_back(x);
                break;
            }
        }
        previous = inside;
    }
    return pieces;
}

// The corner between a and b: mean position and UV, the normalised sum of the normals.
MeshVertex midpoint(const MeshVertex& a, const MeshVertex& b) {
    // The halfway values are the same with a and b exchanged, so two triangles that share an edge
    // get the same new corner whichever way round they hold it.
    MeshVertex m;
    m.position = (a.position + b.position) * 0.5;
    m.normal = unit(a.normal + b.normal);
    m.uv = (a.uv + b.uv) * 0.5;
    return m;
}

double angleBetween(const Point<double, 3>& a, const Point<double, 3>& b) {
    return std::acos(unit(a).dot(unit(b)));
}

Triangle makeTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
    Triangle triangle;
    triangle.setCorner(0, a);
    triangle.setCorner(1, b);
    triangle.setCorner(2, c);
    return triangle;
}

// Splits until no edge is longer than limit. An edge is judged by its own length alone, so
// neighbours sharing an edge split it at the same midpoint and no gap opens between them. The
// order of corners is kept, so the pieces face the same way as the whole.
void subdivide(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, double limit,
               std::vector<Triangle>& out) {
    const bool ab = (b.position - a.position).length() > limit;
    const bool bc = (c.position - b.position).length() > limit;
    const bool ca = (a.position - c.position).length() > limit;
    const auto again = [&](const MeshVertex& x, const MeshVertex& y, const MeshVertex& z) {
        subdivide(x, y, z, limit, out);
    };

    if (!ab && !bc && !ca) {
        out.push_back(makeTriangle(a, b, c));
        return;
    }
    if (ab && bc && ca) {
        const MeshVertex mab = midpoint(a, b), mbc = midpoint(b, c), mca = midpoint(c, a);
        again(a, mab, mca);
        again(mab, mbc, mca);
        again(mab, b, mbc);
        again(mca, mbc, c);
        return;
    }
    // Rotate so that the long edges start at the first corner: one long edge (a-b), or two (a-b and b-c).
    const int longCount = int(ab) + int(bc) + int(ca);
    // The corners are shifted round, not swapped, which preserves the winding. The shifted call
    // sees the long edge as a-b and goes straight on to the split.
    if (longCount == 1) {
        if (bc)
            return subdivide(b, c, a, limit, out);
        if (ca)
            return subdivide(c, a, b, limit, out);
        const MeshVertex mab = midpoint(a, b);
        again(a, mab, c);
        again(mab, b, c);
        return;
    }
    if (bc && ca)
        return subdivide(b, c, a, limit, out);
    if (ca && ab)
        return subdivide(c, a, b, limit, out);
    // a-b and b-c long: the corner triangle at b and the quadrilateral a, m_ab, m_bc, c cut
    // along the diagonal that splits its angles more evenly.
    const MeshVertex mab = midpoint(a, b), mbc = midpoint(b, c);
    // The alphas are the parts into which the diagonal to m_bc cuts the angle at a; the gammas are
    // those at c for the diagonal to m_ab. Alphas of 30 and 35 degrees against gammas of 20 and 50
    // pick the diagonal from a.
    const double alpha1 = angleBetween(mbc.position - a.position, c.position - a.position);
    const double alpha2 = angleBetween(mab.position - a.position, mbc.position - a.position);
    const double gamma1 = angleBetween(a.position - c.position, mab.position - c.position);
    const double gamma2 = angleBetween(mbc.position - c.position, mab.position - c.position);
    if (std::abs(alpha2 - alpha1) <= std::abs(gamma2 - gamma1)) {
        again(a, mbc, c);
        again(a, mab, mbc);
    } else {
        again(a, mab, c);
        again(mab, mbc, c);
    }
    again(mab, b, mbc);
}

}  // namespace

// Spreads the samples from uStart to uEnd with both ends included: 5 over 0 to 1 lie at 0, 0.25,
// 0.5, 0.75 and 1. count has to be 2 or more, because the spacing divides by count - 1. A sample
// that mapInto3D refuses adds no entry.
void MeshScreen::sampleHorizontally(double v, double uStart, double uEnd, int count, int row, ScreenSampleMap& samples,
                                    bool extrapolate) const {
    for (int i = 0; i < count; ++i) {
        const double u = static_cast<double>(i) / (count - 1) * (uEnd - uStart) + uStart;
        Point<double, 3> point;
        if (mapInto3D(Point<double, 2>(u, v), point, extrapolate))
            samples[Point<int, 2>(i, row)] = point;
    }
}

void MeshScreen::sampleGrid(std::vector<ScreenPolyline>& grid, int lines) const {
    // The lock is held through the computation, so a second thread waits for the grid and does not
    // compute it again.
    std::lock_guard<std::recursive_mutex> lock(m_gridLock);
    if (lines != m_gridCacheLines) {
        m_gridCacheLines = lines;  // recorded first: a failed computation keeps the earlier grid
        m_gridCache = calculateGrid(lines);
    }
    if (&grid != &m_gridCache)
        grid = m_gridCache;
}

// The result starts with the outline, joined into one polyline and closed by repeating its first
// point. The clipped lines of constant v follow, then those of constant u, with one entry for each
// piece, so a line cut in two adds two.
std::vector<ScreenPolyline> MeshScreen::calculateGrid(int lines) const {
    std::vector<ScreenPolyline> outlines;
    sampleBoundary(outlines);
    ScreenPolyline outline;
    for (const ScreenPolyline& part : outlines)
        outline.insert(outline.end(), part.begin(), part.end());
    if (!outline.empty())
        outline.push_back(outline.front());

    std::vector<Point<double, 2>> polygon;
    sampleBoundaryUV(polygon);

    std::vector<UVLine> horizontal, vertical;
    horizontal.reserve(static_cast<std::size_t>(lines));  // a negative count fails here
    vertical.reserve(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        const double w = i * (1.0 / (lines - 1));
        UVLine alongU, alongV;
        for (int j = 0; j < kGridSamples; ++j) {
            alongU.emplace_back(j / 29.0, w);
            alongV.emplace_back(w, j / 29.0);
        }
        for (UVLine& piece : clip(alongU, polygon))
            horizontal.push_back(std::move(piece));
        for (UVLine& piece : clip(alongV, polygon))
            vertical.push_back(std::move(piece));
    }

    std::vector<ScreenPolyline> result;
    result.push_back(std::move(outline));
    for (const std::vector<UVLine>* pieces : {&horizontal, &vertical}) {
        for (const UVLine& piece : *pieces) {
            ScreenPolyline mapped;
            for (const Point<double, 2>& uv : piece) {
                Point<double, 3> p;
                // Clipped ends sit on the outline, where rounding can put them just off the mesh,
                // so extrapolation is allowed to keep the lines reaching the edge.
                if (mapInto3D(uv, p, true))
                    mapped.push_back(p);
            }
            result.push_back(std::move(mapped));
        }
    }
    return result;
}

// With a parameterization the points are a UV grid less the samples that miss the mesh, so there
// may be fewer than columns * rows. Without one they are picked from the boundary outlines, plus
// one mesh corner for larger grids.
std::vector<Point<double, 3>> MeshScreen::getDefaultCalibrationPoints(int columns, int rows) const {
    std::vector<Point<double, 3>> points;
    if (hasParameterization()) {
        points.reserve(static_cast<std::size_t>(static_cast<long long>(columns) * rows));
        for (int i = 0; i < rows; ++i) {
            const double v = i * (1.0 / (rows - 1));
            ScreenSampleMap row;
            sampleHorizontally(v, 0.0, 1.0, columns, 1, row, false);
            for (const auto& sample : row)
                points.push_back(sample.second);
        }
        return points;
    }

    std::vector<ScreenPolyline> outlines;
    sampleBoundary(outlines);
    if (outlines.empty())
        return points;
    // A 4 x 3 grid has 2 * 7 - 4 = 10 rim points. An outline of 105 points then gets stride 10,
    // which takes indices 0 to 100, and the last point, 104, is added after the loop. The target
    // applies to each outline separately.
    const int target = 2 * (columns + rows) - 4;  // the points on the rim of a columns x rows grid
    for (const ScreenPolyline& outline : outlines) {
        const int n = static_cast<int>(outline.size());
        if (n == 0)
            continue;
        const int stride = target > 0 ? std::max(1, n / target) : 1;
        for (int i = 0; i < n; ++i)
            if (i % stride == 0)
                points.push_back(outline[static_cast<std::size_t>(i)]);
        points.push_back(outline.back());
    }
    // The stride may already have taken the last point of an outline; both copies are then
    // adjacent, which is what unique removes.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (columns > 2 || rows > 2) {
        Point<double, 3> interior;
        double smallest = std::numeric_limits<double>::max();
        for (const Triangle& triangle : m_triangles) {
            for (const MeshVertex& corner : triangle.corners) {
                // The sum of absolute coordinates serves as the distance from the origin, and the
                // first corner wins a tie.
                const double size =
                    std::abs(corner.position.x) + std::abs(corner.position.y) + std::abs(corner.position.z);
                if (size < smallest) {
                    smallest = size;
                    interior = corner.position;
                }
            }
        }
        points.push_back(interior);
    }
    return points;
}

// Triangles do not share vertices: triangle 2 uses indices 6, 7 and 8, and each vertex keeps its
// own normal. The indices count from 0, so they match when vertices comes in empty.
void MeshScreen::generateGeometry(Point<double, 3>& eye, std::vector<int>& indices,
                                  std::vector<Point<double, 3>>& vertices,
                                  std::vector<Point<double, 3>>& normals) const {
    eye = {0.0, -5.0, 0.0};
    const std::size_t n = m_triangles.size();
    indices.reserve(indices.size() + 3 * n);
    vertices.reserve(vertices.size() + 3 * n);
    normals.reserve(normals.size() + 3 * n);
    for (std::size_t t = 0; t < n; ++t) {
        for (std::size_t k = 0; k < 3; ++k) {
            vertices.push_back(m_triangles[t].corners[k].position);
            normals.push_back(m_triangles[t].corners[k].normal);
            indices.push_back(static_cast<int>(3 * t + k));
        }
    }
}

// Adds up the unit directions from the eye to the corners, so distance has no influence. A corner
// shared by several triangles counts once for each, which gives finely divided parts more weight.
Point<double, 3> MeshScreen::getCenterOfScreenHeading() const {
    const Point<double, 3> eye = getEyepoint();
    Point<double, 3> sum;
    for (const Triangle& triangle : m_triangles)
        for (const MeshVertex& corner : triangle.corners)
            sum += unit(corner.position - eye);
    return unit(sum);
}

// The angle is in radians; a mesh without triangles gives 0.
double MeshScreen::getMaxAngleFromHeading() const {
    const Point<double, 3> eye = getEyepoint();
    const Point<double, 3> heading = unit(getCenterOfScreenHeading());
    double largest = 0.0;
    for (const Triangle& triangle : m_triangles) {
        for (const MeshVertex& corner : triangle.corners) {
            const double angle = std::acos(heading.dot(unit(corner.position - eye)));
            if (angle > largest)  // not-a-number angles are passed over
                largest = angle;
        }
    }
    return largest;
}

void MeshScreen::refine(double maxEdgeLength) {
    // The negated form refuses a not-a-number too. With a negative limit all edges would count as
    // too long and subdivide would not end.
    if (!(maxEdgeLength > 0.0)) {
        LOG4CXX_WARN(log, "refine needs an edge length above 0; the mesh is left as it is");
        return;
    }
    // Splitting outline edges adds corners to them, so a boundary worked out earlier no longer
    // fits the mesh.
    m_validBoundary = false;
    std::vector<Triangle> refined;
    refined.reserve(m_triangles.size());
    for (const Triangle& triangle : m_triangles)
        subdivide(triangle.corners[0], triangle.corners[1], triangle.corners[2], maxEdgeLength, refined);
    for (Triangle& triangle : refined)
        triangle.computeDerived();
    m_triangles = std::move(refined);
    initTriangleData();
}

void MeshScreen::applyTransform(const Point<double, 3>& translation, const Point<double, 3>& rotationDegrees,
                                double scale) {
    // rotationDegrees.x turns about z with its sign reversed, y about x, and z about y. Rotations
    // do not commute, so the order of the product matters.
    const Common::Matrix3x3 r1 = rotationMatrixAboutAxis(-rotationDegrees.x * kRadiansPerDegree, 0, 0, 1);
    const Common::Matrix3x3 r2 = rotationMatrixAboutAxis(rotationDegrees.y * kRadiansPerDegree, 1, 0, 0);
    const Common::Matrix3x3 r3 = rotationMatrixAboutAxis(rotationDegrees.z * kRadiansPerDegree, 0, 1, 0);
    const Common::Matrix3x3 m = Common::multiply(Common::multiply(r1, r2), r3);
    for (Triangle& triangle : m_triangles) {
        // Scaling and rotation come before the shift, so the translation itself is neither scaled
        // nor turned.
        for (MeshVertex& corner : triangle.corners)
            corner.position = Common::multiply(m, corner.position * scale) + translation;
        triangle.computeCentroids();
        triangle.computeDerived();
        // All three corners take the face normal, which replaces any smooth normals they had. This
        // has to follow computeDerived, so that the normal fits the new positions.
        for (MeshVertex& corner : triangle.corners)
            corner.normal = triangle.normal;
    }
    initTriangleData();
}

// Mirrors within the unit square: a u of 0.2 becomes 0.8, while positions stay as they are.
// Mirroring one axis reverses the UV winding, so the derived values are computed again before the
// search data is rebuilt.
void MeshScreen::applyParameterizationTransform(bool mirrorU, bool mirrorV) {
    if (!hasParameterization() || (!mirrorU && !mirrorV))
        return;
    for (Triangle& triangle : m_triangles) {
        for (MeshVertex& corner : triangle.corners) {
            if (mirrorU)
                corner.uv.x = 1.0 - corner.uv.x;
            if (mirrorV)
                corner.uv.y = 1.0 - corner.uv.y;
        }
        triangle.computeCentroids();
        triangle.computeDerived();
    }
    initTriangleData();
}

// The reversed extremes let the first corner set both ends. A mesh without triangles keeps each
// minimum above its maximum and gets a default centroid.
void MeshScreen::calculateBoundsAndCentroid() {
    const double most = std::numeric_limits<double>::max();
    m_boundsMin = {most, most, most};
    m_boundsMax = {-most, -most, -most};
    m_uvBoundsMin = {most, most};
    m_uvBoundsMax = {-most, -most};
    Point<double, 3> weighted;
    double totalArea = 0.0;
    for (const Triangle& triangle : m_triangles) {
        for (const MeshVertex& corner : triangle.corners) {
            for (std::size_t i = 0; i < 3; ++i) {
                m_boundsMin[i] = std::min(m_boundsMin[i], corner.position[i]);
                m_boundsMax[i] = std::max(m_boundsMax[i], corner.position[i]);
            }
            for (std::size_t i = 0; i < 2; ++i) {
                m_uvBoundsMin[i] = std::min(m_uvBoundsMin[i], corner.uv[i]);
                m_uvBoundsMax[i] = std::max(m_uvBoundsMax[i], corner.uv[i]);
            }
        }
        const Point<double, 3>& p0 = triangle.corners[0].position;
        const Point<double, 3>& p1 = triangle.corners[1].position;
        const Point<double, 3>& p2 = triangle.corners[2].position;
        const double l1 = (p1 - p0).length(), l2 = (p2 - p1).length(), l3 = (p0 - p2).length();
        // Heron's formula: sides 3, 4 and 5 give q = 6 and the root of 6 * 3 * 2 * 1 = 36, an area
        // of 6. The absolute value covers a very thin triangle whose product rounds to just below
        // 0, where the root would be not-a-number.
        const double q = (l1 + l2 + l3) / 2;
        const double area = std::sqrt(std::abs(q * (q - l1) * (q - l2) * (q - l3)));
        weighted += triangle.centroid * area;
        totalArea += area;
    }
    m_centroid = totalArea > 0.0 ? weighted / totalArea : Point<double, 3>();
}

void MeshScreen::getBounds(Point<double, 3>* min, Point<double, 3>* max) const {
    // One null pointer is enough to leave both targets unwritten.
    if (!min || !max)
        return;
    *min = m_boundsMin;
    *max = m_boundsMax;
}

void MeshScreen::scaleToUnitRectangle() {
    const double most = std::numeric_limits<double>::max();
    struct Extent {
        double minX, maxX, minY, maxY, minZ;
    };
    const auto extent = [this, most] {
        Extent e{most, -most, most, -most, most};
        for (const Triangle& triangle : m_triangles) {
            for (const MeshVertex& corner : triangle.corners) {
                e.minX = std::min(e.minX, corner.position.x);
                e.maxX = std::max(e.maxX, corner.position.x);
                e.minY = std::min(e.minY, corner.position.y);
                e.maxY = std::max(e.maxY, corner.position.y);
                e.minZ = std::min(e.minZ, corner.position.z);
            }
        }
        return e;
    };
    const Extent before = extent();
    // One size for all axes keeps the proportions. With x from 2 to 6 and y from 1 to 3 it is 4,
    // so x then spans -0.5 to 0.5, y spans -0.5 to 0, and z starts at 0.
    const double size = std::max(before.maxX - before.minX, before.maxY - before.minY);
    if (m_triangles.empty() || !(size > 0.0)) {
        LOG4CXX_WARN(log, "scaleToUnitRectangle needs a mesh that extends in x or y; the mesh is left as it is");
        return;
    }
    for (Triangle& triangle : m_triangles) {
        for (MeshVertex& corner : triangle.corners) {
            const Point<double, 3> p = corner.position;
            corner.position = {(p.x - before.minX) / size - 0.5, (p.y - before.minY) / size - 0.5,
                               (p.z - before.minZ) / size};
        }
        triangle.computeCentroids();
        triangle.computeDerived();
    }
    // Measured before the floor joins the list. For the same example the floor spans -0.7 to 0.7
    // in x and -0.7 to 0.2 in y, at the lowest z of the mesh.
    const Extent after = extent();
    const double x0 = after.minX - 0.2, x1 = after.maxX + 0.2, y0 = after.minY - 0.2, y1 = after.maxY + 0.2;
    const double z = after.minZ;
    const auto floorTriangle = [](const Point<double, 3>& a, const Point<double, 3>& b, const Point<double, 3>& c) {
        Triangle triangle;
        const Point<double, 3> corners[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            MeshVertex vertex;
            vertex.position = corners[k];
            triangle.setCorner(k, vertex);
        }
        triangle.computeDerived();
        for (MeshVertex& corner : triangle.corners)
            corner.normal = triangle.normal;
        return triangle;
    };
    // The two triangles share the diagonal from (x0, y0) to (x1, y1) and run the same way round,
    // so their normals agree.
    m_triangles.push_back(floorTriangle({x0, y0, z}, {x1, y1, z}, {x0, y1, z}));
    m_triangles.push_back(floorTriangle({x0, y0, z}, {x1, y0, z}, {x1, y1, z}));
    // The search data must not keep pointing into the list as it was; the scene still shows
    // the old mesh until the owner rebuilds it.
    initTriangleData();
}

}  // namespace PlyraScreen
