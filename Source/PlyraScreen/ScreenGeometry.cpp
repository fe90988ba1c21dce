/*
 * Builds general screen behaviour out of a few operations that the concrete screens supply:
 * intersect, mapInto2D, mapInto3D, getScreenNormal and getBounds. Closest-point queries go from
 * space to UV, clamp there and come back, and the boundary and grid samplers walk the unit UV
 * square through mapInto3D with extrapolation on, so they need hasParameterization(). The class
 * holds no data per object. The static helpers hash parameters and build index lists for the
 * concrete screens.
 */
#include "PlyraScreen/ScreenGeometry.h"

#include "PlyraScreen/ScreenMath.h"
#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace PlyraScreen {

using ScreenMath::sign;

log4cxx::LoggerPtr ScreenGeometry::log = log4cxx::Logger::getLogger("Plyra.PlyraScreen.ScreenGeometry");

ScreenGeometry::~ScreenGeometry() = default;

IntersectionSet ScreenGeometry::intersectNearest(const Point<double, 3>& from, const Point<double, 3>& through) const {
    const IntersectionSet hits = intersect(from, through);
    return hits.empty() ? IntersectionSet() : IntersectionSet(hits.first());
}

std::vector<Point<double, 3>> ScreenGeometry::intersectChannelBoundary(const std::vector<Ray>& boundaryRays,
                                                                       const std::vector<Ray>& fallbackRays) const {
    // Written by findSide through its reference capture and read after it has succeeded: the sign
    // of the ray direction against the normal at the hit.
    int side = 0;
    const auto findSide = [this, &side](const std::vector<Ray>& rays) {
        for (const Ray& ray : rays) {
            const IntersectionSet hits = intersectNearest(ray.first, ray.second);
            if (hits.empty())
                continue;
            const Point<double, 3> normal = getScreenNormal(hits.first().point);
            side = sign((ray.second - ray.first).dot(normal));
            return true;
        }
        return false;
    };
    std::vector<Point<double, 3>> result;
    // Short-circuiting matters here: the fallback rays are tried only when no boundary ray hits
    // the section, so they cannot replace a side already found.
    if (!findSide(boundaryRays) && !findSide(fallbackRays))
        return result;
    // With the side known, the boundary rays are met with the surface extended past the section. A
    // ray that still misses adds no point, so the result can be shorter than boundaryRays and its
    // indices need not match.
    for (const Ray& ray : boundaryRays) {
        const IntersectionSet hits = intersectExtrapolatedWithSpecifiedNormal(ray.first, ray.second, side);
        if (!hits.empty())
            result.push_back(hits.first().point);
    }
    return result;
}

Point<double, 3> ScreenGeometry::getClosestPoint(const Point<double, 3>& p) const {
    // Without extrapolation the mapping may still return UV outside [0, 1] for points off the
    // section; the clamp below depends on that. For example (1.3, 0.4) becomes (1.0, 0.4), a point
    // on the right edge.
    Point<double, 2> uv = mapInto2D(p, false);
    uv.x = std::clamp(uv.x, 0.0, 1.0);
    uv.y = std::clamp(uv.y, 0.0, 1.0);
    Point<double, 3> out;
    mapInto3D(uv, out, false);  // the point is wanted even where the mapping says "off the section"
    return out;
}

double ScreenGeometry::getShortestDistance(const Point<double, 3>& p) const {
    return (p - getClosestPoint(p)).length();
}

void ScreenGeometry::getCentreFromScreenBounds(Point<double, 3>* out) const {
    Point<double, 3> min;
    Point<double, 3> max;
    getBounds(&min, &max);
    // Half the extent is added to the lower corner: from -2 to 4 gives -2 + 6 / 2 = 1.
    for (std::size_t i = 0; i < 3; ++i)
        (*out)[i] = min[i] + std::abs(max[i] - min[i]) / 2.0;
}

bool ScreenGeometry::getClosestIntersection(const Point<double, 3>& point, const Point<double, 3>& direction,
                                            const IScreenGeometry* screen, Intersection& out, bool extrapolate) {
    // Intersection queries follow a ray from its first point, so the line is covered by two rays
    // in opposite directions.
    const IntersectionSet forward = extrapolate
                                        ? screen->intersectExtrapolatedWithSpecifiedNormal(point, point + direction, 0)
                                        : screen->intersect(point, point + direction);
    const IntersectionSet backward = extrapolate
                                         ? screen->intersectExtrapolatedWithSpecifiedNormal(point, point - direction, 0)
                                         : screen->intersect(point, point - direction);

    // A default Intersection marks "nothing found": best stays equal to it until a candidate
    // replaces it.
    const Intersection none;
    Intersection best;
    double bestDistance = std::numeric_limits<double>::max();
    for (const IntersectionSet* set : {&forward, &backward}) {
        for (const Intersection& candidate : *set) {
            const double distance = ScreenMath::squaredLength(candidate.point - point);
            // The strict comparison keeps the earlier candidate on a tie, so a forward hit wins
            // over a backward one at equal distance.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = candidate;
            }
        }
    }
    if (best == none)
        return false;

    const Point<double, 3> closest = screen->getClosestPoint(point);
    // Both lengths are squared, so the factor 3 allows about 1.73 times the closest distance: with
    // the closest point 2 away, hits from about 3.46 on are rejected. The 1e-6 keeps a point lying
    // on the surface, where both lengths are 0, from failing the test.
    if (ScreenMath::squaredLength(best.point - point) >= 3.0 * ScreenMath::squaredLength(closest - point) + 1e-6)
        return false;
    // UV is computed just for hits that came without it, and out is assigned after the last check
    // so that a failure leaves it untouched.
    if (!best.hasUV) {
        best.uv = screen->mapInto2D(best.point, extrapolate);
        best.hasUV = true;
    }
    out = best;
    return true;
}

void ScreenGeometry::sampleBoundary(std::vector<ScreenPolyline>& outline) const {
    if (!hasParameterization())
        return;
    const auto mapped = [this](double u, double v) {
        Point<double, 3> p;
        mapInto3D(Point<double, 2>(u, v), p, true);
        return p;
    };
    // Each edge omits its end corner because the next edge starts there: left ends at v = 0.95 and
    // bottom starts at (0, 1). Joined in this order they form a closed loop of 80 points without a
    // repeated corner.
    ScreenPolyline left, bottom, right, top;
    for (int i = 0; i < 20; ++i) {
        left.push_back(mapped(0.0, i / 20.0));
        bottom.push_back(mapped(i / 20.0, 1.0));
    }
    for (int n = 20; n >= 1; --n) {
        right.push_back(mapped(1.0, n / 20.0));
        top.push_back(mapped(n / 20.0, 0.0));
    }
    outline.push_back(std::move(left));
    outline.push_back(std::move(bottom));
    outline.push_back(std::move(right));
    outline.push_back(std::move(top));
}

void ScreenGeometry::sampleBoundaryUV(std::vector<Point<double, 2>>& /*outline*/) const {}

void ScreenGeometry::sampleGrid(std::vector<ScreenPolyline>& grid, int lines) const {
    if (!hasParameterization())
        return;
    grid.clear();
    grid.emplace_back();
    // This reference stays valid because nothing more is added to grid after it is taken.
    ScreenPolyline& path = grid.back();
    const auto add = [this, &path](double u, double v) {
        Point<double, 3> p;
        mapInto3D(Point<double, 2>(u, v), p, true);
        path.push_back(p);
    };
    // An odd count makes the last u-line run from v = 0 to v = 1 and end at (1, 1), which is where
    // the v-lines begin, so the path has no jump between the two passes.
    if (lines % 2 == 0)
        ++lines;
    const int last = lines - 1;
    const double lastD = static_cast<double>(last);

    // Down and up the lines of constant u, from left to right.
    for (int i = 0; i < lines; ++i) {
        const double u = i / lastD;
        const bool even = i % 2 == 0;
        for (int j = 0; j <= 20; ++j) {
            const double c = j * 0.05;
            add(u, even ? c : 1.0 - c);
        }
        // Three points between neighbouring lines let the connection follow a curved surface
        // instead of cutting straight across. They lie at the v where the line just drawn ended.
        if (i != last) {
            const double v = even ? 1.0 : 0.0;
            add(u + 0.25 / lastD, v);
            add(u + 0.5 / lastD, v);
            add(u + 0.75 / lastD, v);
        }
    }
    // Then right and left along the lines of constant v, from bottom to top.
    for (int i = 0; i < lines; ++i) {
        const double v = 1.0 - i / lastD;
        const bool even = i % 2 == 0;
        for (int j = 0; j <= 20; ++j) {
            const double c = j * 0.05;
            add(even ? 1.0 - c : c, v);
        }
        if (i != last) {
            const double u = even ? 0.0 : 1.0;
            add(u, v - 0.25 / lastD);
            add(u, v - 0.5 / lastD);
            add(u, v - 0.75 / lastD);
        }
    }
}

bool ScreenGeometry::isValid() const {
    return true;
}

void ScreenGeometry::getTesselation(std::vector<Triangle>& /*triangles*/) const {}

bool ScreenGeometry::hasTesselation() const {
    return false;
}

ScreenDataHash ScreenGeometry::calculateHash(const void* bytes, std::size_t count) {
    // SHA1 writes 20 bytes, which the digest array has to hold.
    ScreenDataHash digest{};
    SHA1(static_cast<const unsigned char*>(bytes), count, digest.data());
    // The digest runs on pool threads too (beside an OBJ parse), and those outlive the work:
    // give back the state OpenSSL keeps for this thread now, not at a thread exit that never comes.
    OPENSSL_thread_stop();
    return digest;
}

ScreenDataHash ScreenGeometry::calculateHash(const std::string& text) {
    return calculateHash(text.data(), text.size());
}

ScreenDataHash ScreenGeometry::hashDoubles(std::initializer_list<double> values) {
    std::string bytes;
    bytes.reserve(values.size() * 8);
    for (const double value : values) {
        // The bits are copied out and split by shifts, so the bytes do not depend on the machine's
        // byte order: 1.0 gives six zero bytes, then F0 and 3F. Values that compare equal but
        // differ in bits, such as 0.0 and -0.0, hash differently.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    return calculateHash(bytes);
}

bool ScreenGeometry::meetsFromSide(const Intersection& hit, const Point<double, 3>& from,
                                   const Point<double, 3>& through, int side) const {
    // Only the sign counts, so the direction needs no normalising.
    return sign((through - from).dot(getScreenNormal(hit.point))) == side;
}

// Indices count from 0, so the grid must be at the start of the vertex list. Size 3 begins with
// (0, 3, 4) and (0, 4, 1); size n appends 2 * (n - 1) * (n - 1) triangles.
void ScreenGeometry::appendGridTriangles(std::vector<int>& indices, int size) {
    for (int r = 1; r < size; ++r) {
        for (int c = 0; c + 1 < size; ++c) {
            const int above = (r - 1) * size;
            const int here = r * size;
            indices.insert(indices.end(), {above + c, here + c, here + c + 1});
            indices.insert(indices.end(), {above + c, here + c + 1, above + c + 1});
        }
    }
}

}  // namespace PlyraScreen
