/*
 * Draws a whole-degree graticule as boxes in three weights, with optional outlines of the other
 * projectors' pictures. getSphericalTestPatternScheme finds the first scheme whose points fit the
 * device's box limit, and drawSphericalTestPattern takes a scheme number and draws it. Both walk
 * the same grid and use the same frustum test and categorizePointForScheme, so the count matches
 * what is drawn as long as the frustum is the same. A change to either test affects the choice and
 * the picture together.
 */
#include "PlyraControl/patterns/AlignmentTestPattern.h"

#include "PlyraControl/patterns/BoxDrawer.h"
#include "PlyraControl/patterns/LineDrawer.h"
#include <cmath>
#include <cstdlib>

// The latitude/longitude graticule of the spherical pattern: 360 x 181 whole-degree points.

namespace {

constexpr int kLongitudes = 360;
constexpr int kMinLatitude = -90;
constexpr int kMaxLatitude = 90;
// Slack in picture fractions, so that a point lying exactly on the picture's edge is not lost to
// floating-point error.
constexpr double kTolerance = 1e-6;
const double kDegree = M_PI / 180.0;

// Works for negative latitudes as well, since the remainder of an exact multiple is 0 whatever the
// sign.
bool multipleOf(int value, int k) {
    return value % k == 0;
}

// Unit vector with x toward longitude 0 on the equator, y toward longitude 90 and z toward
// latitude 90.
Point<double, 3> directionOf(int longitude, int latitude) {
    const double l = longitude * kDegree;
    const double b = latitude * kDegree;
    return {std::cos(l) * std::cos(b), std::sin(l) * std::cos(b), std::sin(b)};
}

// The direction's picture fractions when it lies inside the frustum.
bool insideFrustum(const Frustum& frustum, int longitude, int latitude, Point<double, 2>& fraction) {
    if (!frustum.projectPoint(directionOf(longitude, latitude), fraction))
        return false;
    return fraction.x >= -kTolerance && fraction.x - 1.0 <= kTolerance && fraction.y >= -kTolerance &&
           fraction.y - 1.0 <= kTolerance;
}

}  // namespace

// Returns 0 for major, 1 for medium, 2 for minor and -1 for a point that is not drawn. The tests
// run in order: pole and density rules first, then the scheme range, the major lines and last the
// scheme's own rule.
int AlignmentTestPattern::categorizePointForScheme(int scheme, int l, int b) {
    const int absB = std::abs(b);
    if (absB == 90 && l != 0)
        return -1;  // each pole shows once, at longitude 0
    // Meridians converge toward the poles, so points there would crowd together. Longitudes are
    // thinned in steps: every 2nd from latitude 70, every 4th from 80 and every 20th from 86, on
    // both hemispheres. The equator and the meridians at multiples of 90 are exempt and stay
    // unbroken up to the poles.
    if (!multipleOf(l, 90) && !multipleOf(b, 90)) {
        if (absB >= 86 && !multipleOf(std::abs(l), 20))
            return -1;
        if (absB >= 80 && absB <= 85 && !multipleOf(std::abs(l), 4))
            return -1;
        if (absB >= 70 && absB <= 79 && !multipleOf(l, 2))
            return -1;
    }
    if (scheme < 0 || scheme > 6)
        return -1;
    if (l == 0 || b == 0 || multipleOf(l, 90) || multipleOf(b, 90))
        return 0;
    // True when v lies one degree beside a multiple of k. In scheme 3, longitude 11 at latitude 37
    // is minor because 10 is next to it, while longitude 12 at latitude 37 is left out.
    const auto near = [](int v, int k) { return multipleOf(v - 1, k) || multipleOf(v + 1, k); };
    switch (scheme) {
    case 0: return multipleOf(l, 5) || multipleOf(b, 5) ? 1 : 2;
    case 1:
        if (multipleOf(l, 5) || multipleOf(b, 5))
            return 1;
        return near(l, 5) || near(b, 5) ? 2 : -1;
    case 2:
        if (multipleOf(l, 10) || multipleOf(b, 10))
            return 1;
        return multipleOf(l, 2) || multipleOf(b, 2) ? 2 : -1;
    case 3:
        if (multipleOf(l, 10) || multipleOf(b, 10))
            return 1;
        return near(l, 10) || near(b, 10) ? 2 : -1;
    case 4:
        if (multipleOf(l, 10) || multipleOf(b, 10))
            return 1;
        // Both coordinates must be even here, where scheme 2 accepts either one. Longitude 12 at
        // latitude 37 is minor in scheme 2 and dropped in this one.
        return multipleOf(l, 2) && multipleOf(b, 2) ? 2 : -1;
    case 5: return multipleOf(l, 10) || multipleOf(b, 10) ? 1 : -1;
    // Scheme 6 ends here, so it shows just the major lines already returned above.
    default: return -1;
    }
}

int AlignmentTestPattern::getSphericalTestPatternScheme(Frustum frustum, Device* device) {
    const uint32_t limit = getBoxLimit(device);
    // Which points lie inside does not depend on the scheme: project them once.
    std::vector<Point<int, 2>> inside;
    Point<double, 2> fraction;
    for (int l = 0; l < kLongitudes; ++l)
        for (int b = kMinLatitude; b <= kMaxLatitude; ++b)
            if (insideFrustum(frustum, l, b, fraction))
                inside.push_back({l, b});
    for (int scheme = 0; scheme <= 5; ++scheme) {
        uint64_t count = 0;
        for (const Point<int, 2>& p : inside)
            if (categorizePointForScheme(scheme, p.x, p.y) != -1)
                ++count;
        if (count <= limit)
            return scheme;
    }
    // Scheme 6 is the last resort and is returned without counting its points.
    return 6;
}

void AlignmentTestPattern::drawSphericalTestPattern(int scheme, Frustum frustum, std::vector<Frustum> allFrusta,
                                                    Device* device, Point<int, 3> majorColour,
                                                    Point<int, 3> mediumColour, Point<int, 3> minorColour,
                                                    Point<int, 2> boxSize, bool drawOutlines, int internalPattern) {
    const int W = frustum.getWidth();
    const int H = frustum.getHeight();
    BoxDrawer::clear(device);
    LineDrawer lines(device, {W, H});
    lines.clear();
    prepareToDrawTestPattern(device, internalPattern);

    std::vector<Point<int, 2>> byCategory[3];
    Point<double, 2> fraction;
    for (int l = 0; l < kLongitudes; ++l) {
        for (int b = kMinLatitude; b <= kMaxLatitude; ++b) {
            if (!insideFrustum(frustum, l, b, fraction))
                continue;
            // The category serves as an array index below, so -1 has to be filtered out first.
            const int category = categorizePointForScheme(scheme, l, b);
            if (category < 0)
                continue;
            byCategory[category].push_back(
                {static_cast<int>(std::round(W * fraction.x)), static_cast<int>(std::round(H * fraction.y))});
        }
    }
    std::vector<Point<int, 2>>& major = byCategory[0];
    std::vector<Point<int, 2>>& medium = byCategory[1];
    std::vector<Point<int, 2>>& minor = byCategory[2];
    if (drawOutlines) {
        // Keep the boxes clear of the right edge, where the outline runs.
        const auto dropFrom = [W](std::vector<Point<int, 2>>& list, int width) {
            std::vector<Point<int, 2>> kept;
            for (const Point<int, 2>& p : list)
                if (p.x + width < W)
                    kept.push_back(p);
            list.swap(kept);
        };
        // The width passed is the one each list is drawn with: minor boxes have the plain size,
        // medium and major boxes twice that. With W at 1920 and a width of 10, centres up to x =
        // 1909 stay.
        dropFrom(minor, boxSize.x);
        dropFrom(medium, 2 * boxSize.x);
        dropFrom(major, 2 * boxSize.x);
    }
    BoxDrawer boxes;
    boxes.addBoxes(minor, boxSize, minorColour);
    boxes.addBoxes(medium, boxSize * 2, mediumColour);
    boxes.addBoxes(major, boxSize * 2, majorColour);
    boxes.draw(device);

    if (!drawOutlines)
        return;
    for (const Frustum& other : allFrusta) {
        if (other == frustum)
            continue;
        const double right = other.getWidth() - 1;
        const double bottom = other.getHeight() - 1;
        // The corners run around the picture, so corner i and corner (i + 1) % 4 always share an
        // edge, and the last edge closes the ring.
        const Point<double, 3> corners[4] = {other.pixelToDirection(0, 0), other.pixelToDirection(right, 0),
                                             other.pixelToDirection(right, bottom), other.pixelToDirection(0, bottom)};
        for (int i = 0; i < 4; ++i) {
            Point<double, 2> p;
            Point<double, 2> q;
            // An edge needs both of its ends projected; if one fails, that edge is skipped and the
            // others are still tried.
            if (frustum.projectPoint(corners[i], p) && frustum.projectPoint(corners[(i + 1) % 4], q))
                lines.addLine(W * p.x, H * p.y, W * q.x, H * q.y, Point<int, 3>(255, 0, 0));
        }
    }
    const Point<int, 3> green(0, 255, 0);
    lines.addLine(0, 0, W - 1, 0, green.x, green.y, green.z);
    lines.addLine(0, 0, 0, H - 1, green.x, green.y, green.z);
    lines.addLine(W - 1, 0, W - 1, H - 1, green.x, green.y, green.z);
    lines.addLine(0, H - 1, W - 1, H - 1, green.x, green.y, green.z);
    lines.draw();
}
