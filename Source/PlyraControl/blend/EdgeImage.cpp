/*
 * Turns the two curves of an edge blend into brightness values that can be read at single
 * positions or in runs. Construction resamples both curves, joins them into a strip of quads,
 * settles which side of the black curve is dark and then builds lookup tables. A read combines a
 * starting side with the black segments crossed to the left of the position; if the result is not
 * dark, it looks for the quad that holds the position and shapes the place across it into a level.
 * A scan without tables serves input that is not finite. A group multiplies its members' values.
 */
#include "PlyraControl/blend/EdgeImage.h"

#include "PlyraControl/blend/EdgeBlend.h"
#include "PlyraControl/blend/XmlValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Serves as a distance in pixels, as slack on u and v, and as the bound below which coefficients
// and discriminants count as zero.
constexpr double kTolerance = 1e-7;
// One plus kTolerance: change the two together, or the two borders of a quad get different slack.
constexpr double kUpper = 1.0000001;

// Columns of the black segments' slabs and cells of the quad grid, in pixels, and the most of
// either along one axis (which bounds the index's size for curves that wander far).
constexpr double kSegmentColumnWidth = 32.0;
// At 32 pixels a column, 64 columns cover 2048 pixels; a wider curve gets wider columns instead of
// more of them.
constexpr int kMaxSegmentColumns = 64;
constexpr double kCellSize = 8.0;
constexpr int kMaxCellsPerAxis = 128;

double cross(const Point<double, 2>& a, const Point<double, 2>& b) {
    return a.x * b.y - a.y * b.x;
}

bool isFinite(const Point<double, 2>& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

/// Whether the black segment of `quad`, which spans height y, passes left of x there.
bool crossesLeftOf(const EdgeQuad& quad, double x, double y) {
    // The index settles segments in other columns without calling this function. These two exact
    // tests guarantee the same answer here, where the rounded division below might differ for a
    // point close to the segment.
    if (x > quad.blackStart.x && x > quad.blackEnd.x)
        return true;
    if (x < quad.blackStart.x && x < quad.blackEnd.x)
        return false;
    // The segment spans y, so its ends differ in height. A vertical one has infinite slope, which
    // makes the quotient 0 and leaves x > blackStart.x. The comparison is strict: a point on the
    // segment has not crossed it.
    return x > (y - quad.blackStart.y) / quad.slope + quad.blackStart.x;
}

}  // namespace

// The bucket count is rounded up, so buckets may be narrower than step: 0 to 100 with step 8 gives
// 13 buckets of about 7.7. Comparing with maxCount before the cast keeps huge spans from
// overflowing the int.
EdgeAxis::EdgeAxis(double low, double high, double step, int maxCount) : origin(low) {
    const double span = high - low;
    const double wanted = std::ceil(span / step);
    count = wanted >= maxCount ? maxCount : std::max(1, static_cast<int>(wanted));
    // A scale of 0 sends finite coordinates to bucket 0, which covers an empty span and one that
    // overflows to infinity.
    scale = span > 0.0 && std::isfinite(span) ? count / span : 0.0;
}

// The four corners come out of P(u, v) at u and v of 0 or 1; bend is zero when the quad is a
// parallelogram. The box is widened by the tolerance so that it does not reject border points the
// solver would accept.
EdgeQuad::EdgeQuad(const Point<double, 2>& b0, const Point<double, 2>& b1, const Point<double, 2>& w0,
                   const Point<double, 2>& w1)
    : blackStart(b0), blackEnd(b1),
      slope(b1.x - b0.x == 0.0 ? std::numeric_limits<double>::infinity() : (b1.y - b0.y) / (b1.x - b0.x)),
      maxX(std::max(std::max(b0.x, b1.x), std::max(w0.x, w1.x)) + kTolerance),
      maxY(std::max(std::max(b0.y, b1.y), std::max(w0.y, w1.y)) + kTolerance),
      minX(std::min(std::min(b0.x, b1.x), std::min(w0.x, w1.x)) - kTolerance),
      minY(std::min(std::min(b0.y, b1.y), std::min(w0.y, w1.y)) - kTolerance), across(w0 - b0), along(b1 - b0),
      bend(b0 - w0 - b1 + w1), crossAcrossBend(cross(across, bend)), crossAcrossAlong(cross(across, along)),
      positive(crossAcrossAlong > 0.0) {}

// Solves P(u, v) = p for u once v is known, with q = blackStart - p. It divides by the y component
// unless that is close to zero, and then by x.
double EdgeQuad::uOf(double v, const Point<double, 2>& q) const {
    const double e = v * bend.y + along.y;
    if (std::fabs(e) > kTolerance)
        return (-v * across.y - q.y) / e;
    const double e2 = v * bend.x + along.x;
    // Both components vanish where the quad's line at this v shrinks to a point; u then has no
    // effect on the position, and 0 passes the range test.
    if (std::fabs(e2) < kTolerance)
        return 0.0;
    return (-v * across.x - q.x) / e2;
}

// v is written only when the result is true.
bool EdgeQuad::contains(const Point<double, 2>& p, double& v) const {
    if (p.x < minX || p.y < minY || p.x > maxX || p.y > maxY)
        return false;
    const Point<double, 2> q = blackStart - p;
    // Crossing q + v across with along + v bend removes u and leaves a2 v² + a1 v + a0 = 0. For
    // black points (0,0), (0,10), white points (4,0), (4,10) and p = (1,5), a2 = 0, a1 = 40 and a0
    // = -10, so v = 0.25 and u = 0.5.
    const double a2 = crossAcrossBend;
    const double a1 = crossAcrossAlong + q.x * bend.y - q.y * bend.x;
    const double a0 = q.x * along.y - q.y * along.x;
    auto inRange = [](double value) { return -kTolerance < value && value < kUpper; };

    if (std::fabs(a2) < kTolerance) {
        // With both leading coefficients near zero the equation gives no usable v, as in a cell
        // whose black and white points lie on one line.
        if (std::fabs(a1) < kTolerance)
            return false;
        const double candidate = -a0 / a1;
        if (candidate < -kTolerance || candidate > kUpper)
            return false;
        if (!inRange(uOf(candidate, q)))
            return false;
        v = candidate;
        return true;
    }
    const double discriminant = a1 * a1 - 4.0 * a2 * a0;
    if (discriminant < -kTolerance)
        return false;
    // A discriminant within the tolerance of zero counts as a double root, so rounding does not
    // lose points where the two solutions meet.
    const double r = discriminant < kTolerance ? 0.0 : std::sqrt(discriminant);
    // In a folded quad both roots can be valid; the first in this order wins, so swapping them
    // would change values there.
    for (const double candidate : {(r - a1) / (2.0 * a2), (-a1 - r) / (2.0 * a2)}) {
        if (inRange(uOf(candidate, q)) && inRange(candidate)) {
            v = candidate;
            return true;
        }
    }
    return false;
}

// Measures the curve as a chain of 30 chords, then walks that chain in 100 equal steps and
// evaluates the curve at the interpolated parameters. The fixed result size lets the constructor
// pair black and white points by index.
std::vector<Point<double, 2>> EdgeImage::resampleCurve(const PlyraMasking::MaskCurve& curve) {
    constexpr int kSegments = 30;
    constexpr int kSamples = 100;
    Point<double, 2> samples[kSegments + 1];
    double lengths[kSegments + 1];
    for (int i = 0; i <= kSegments; ++i) {
        samples[i] = curve.eval(static_cast<double>(i) / kSegments);
        lengths[i] = i == 0 ? 0.0 : lengths[i - 1] + (samples[i] - samples[i - 1]).length();
    }
    const double total = lengths[kSegments];
    std::vector<Point<double, 2>> points;
    points.reserve(kSamples + 1);
    int j = 0;
    for (int k = 0; k <= kSamples; ++k) {
        const double s = (static_cast<double>(k) / kSamples) * total;
        // s does not decrease from one k to the next, so j can carry on from where it stood. It
        // stops at 29, which keeps j + 1 inside the array even if rounding puts s past the last
        // length.
        while (j + 1 < kSegments && s > lengths[j + 1])
            ++j;
        const double span = lengths[j + 1] - lengths[j];
        // With 30 equal chords, k = 50 stops at j = 14 with fraction 1, giving parameter 15/30 =
        // 0.5. A chord without length takes fraction 0 and avoids dividing by zero.
        const double fraction = span > 0.0 ? (s - lengths[j]) / span : 0.0;
        points.push_back(curve.eval((j + fraction) / kSegments));
    }
    return points;
}

EdgeImage::EdgeImage(const EdgeBlend* edgeBlend)
    : NonIterativeImage(edgeBlend->getScreenWidth(), edgeBlend->getScreenHeight()),
      m_edgeBlend(std::make_unique<EdgeBlend>(*edgeBlend)) {
    const double sharpness = m_edgeBlend->getSharpness();
    const double brightness = m_edgeBlend->getBrightness();
    // These make the sharpness curve equal 0.5 at m = 0.5 whatever the sharpness, so the two
    // mirrored halves in valueAcross meet without a step.
    m_sharpnessCubic = 4.0 * sharpness - 8.0;
    m_sharpnessSquare = 6.0 - 2.0 * sharpness;
    // This cubic runs from 0 at v = 0 to 1 at v = 1, with slope brightness at the start and 1 /
    // brightness at the end. Brightness 1 reduces it to level = v. The division relies on a
    // nonzero brightness.
    m_brightnessCubic = brightness - 2.0 + 1.0 / brightness;
    m_brightnessSquare = 3.0 - 2.0 * brightness - 1.0 / brightness;
    m_brightnessLinear = brightness;

    const PlyraMasking::MaskCurve empty;
    const auto* blackCurve = m_edgeBlend->getBlackCurve();
    const auto* whiteCurve = m_edgeBlend->getWhiteCurve();
    const std::vector<Point<double, 2>> black = resampleCurve(blackCurve ? *blackCurve : empty);
    const std::vector<Point<double, 2>> white = resampleCurve(whiteCurve ? *whiteCurve : empty);
    m_quads.reserve(100);
    int vote = 0;
    for (std::size_t i = 0; i + 1 < black.size(); ++i) {
        m_quads.emplace_back(black[i], black[i + 1], white[i], white[i + 1]);
        // Quads may disagree in orientation where curves twist, so the majority decides; a quad
        // without area counts as negative.
        vote += m_quads.back().positive ? 1 : -1;
    }

    const double width = getHSize();
    const double height = getVSize();
    // Ordering the ends by orientation makes the dark side independent of the direction in which
    // the curves were drawn.
    const Point<double, 2> e = vote > 0 ? black.back() : black.front();
    const Point<double, 2> f = vote > 0 ? black.front() : black.back();
    // These defaults lie outside the image, so rows inside it start on the lit side unless a curve
    // end replaces them below.
    m_closingYA = -1.0;
    m_closingYB = height + 1.0;
    bool eOnLeft = false;
    bool fOnLeft = false;
    if (e.x < kTolerance) {
        m_closingYA = e.y;
        eOnLeft = true;
    }
    if (f.x < kTolerance) {
        m_closingYB = f.y;
        fOnLeft = true;
    }
    // Neither end touches the left edge, so the angles of the ends about the image centre decide
    // whether the left side is dark. Setting YA above YB makes isBeyondClosing true for rows from
    // 0 to height.
    if (!eOnLeft && !fOnLeft &&
        std::atan2(e.y - height / 2.0, e.x - width / 2.0) > std::atan2(f.y - height / 2.0, f.x - width / 2.0)) {
        m_closingYA = height;
        m_closingYB = 0.0;
    }
    buildIndex();
}

// Builds the tables in two parts, black segments for the dark test and quads for the band. Both
// use a counting pass, running sums and a filling pass. An early return leaves m_indexed false, so
// reads use the scan.
void EdgeImage::buildIndex() {
    m_indexed = false;
    // Segment and quad indexes are stored in 16 bits.
    if (m_quads.empty() || m_quads.size() > std::numeric_limits<std::uint16_t>::max())
        return;
    // NaN would break the ordering that the sort and the binary search need, and differences can
    // overflow even when the corners are finite.
    for (const EdgeQuad& quad : m_quads) {
        if (!isFinite(quad.blackStart) || !isFinite(quad.blackEnd) || !isFinite(quad.across) || !isFinite(quad.along) ||
            !isFinite(quad.bend) || !std::isfinite(quad.minX) || !std::isfinite(quad.maxX) ||
            !std::isfinite(quad.minY) || !std::isfinite(quad.maxY))
            return;
    }

    // Slabs: with y in slab k (m_slabHeights[k - 1] <= y < m_slabHeights[k]) an end is above y
    // exactly when its height's rank is k or more, so a segment spans y exactly when k lies in
    // (lower rank, upper rank].
    m_slabHeights.clear();
    double blackMinX = m_quads.front().blackStart.x;
    double blackMaxX = blackMinX;
    for (const EdgeQuad& quad : m_quads) {
        m_slabHeights.push_back(quad.blackStart.y);
        m_slabHeights.push_back(quad.blackEnd.y);
        blackMinX = std::min({blackMinX, quad.blackStart.x, quad.blackEnd.x});
        blackMaxX = std::max({blackMaxX, quad.blackStart.x, quad.blackEnd.x});
    }
    std::sort(m_slabHeights.begin(), m_slabHeights.end());
    m_slabHeights.erase(std::unique(m_slabHeights.begin(), m_slabHeights.end()), m_slabHeights.end());
    auto rankOf = [&](double height) {
        return static_cast<std::size_t>(std::lower_bound(m_slabHeights.begin(), m_slabHeights.end(), height) -
                                        m_slabHeights.begin());
    };
    // A few buckets per height, so that the search from a bucket's start takes a step or two.
    const double heightSpan = m_slabHeights.back() - m_slabHeights.front();
    const int slabBuckets = 4 * static_cast<int>(m_slabHeights.size());
    m_slabBuckets =
        EdgeAxis(m_slabHeights.front(), m_slabHeights.back(),
                 heightSpan > 0.0 && std::isfinite(heightSpan) ? heightSpan / slabBuckets : 1.0, slabBuckets);
    m_slabSearchStarts.assign(static_cast<std::size_t>(m_slabBuckets.count), 0);
    for (const double height : m_slabHeights) {
        // Counts go one bucket further on, so the running sum gives the heights in earlier
        // buckets: heights in buckets 0, 0 and 2 of four give 0, 2, 2, 3. Heights in the last
        // bucket have no later one to count towards.
        const std::size_t next = static_cast<std::size_t>(m_slabBuckets.bucketOf(height)) + 1;
        if (next < m_slabSearchStarts.size())
            ++m_slabSearchStarts[next];
    }
    for (std::size_t b = 1; b < m_slabSearchStarts.size(); ++b)
        m_slabSearchStarts[b] += m_slabSearchStarts[b - 1];
    m_segmentColumns = EdgeAxis(blackMinX, blackMaxX, kSegmentColumnWidth, kMaxSegmentColumns);
    const std::size_t columns = static_cast<std::size_t>(m_segmentColumns.count);
    // One more slab than heights: the first and the last hold no segments but give rows outside
    // the curve a valid entry.
    const std::size_t slabs = m_slabHeights.size() + 1;

    struct Segment {
        std::size_t lowRank, highRank;
        int firstColumn, lastColumn;
    };
    std::vector<Segment> segments;
    segments.reserve(m_quads.size());
    for (const EdgeQuad& quad : m_quads) {
        const std::size_t start = rankOf(quad.blackStart.y);
        const std::size_t end = rankOf(quad.blackEnd.y);
        segments.push_back({std::min(start, end), std::max(start, end),
                            m_segmentColumns.bucketOf(std::min(quad.blackStart.x, quad.blackEnd.x)),
                            m_segmentColumns.bucketOf(std::max(quad.blackStart.x, quad.blackEnd.x))});
    }
    // A segment whose right end lies in a column left of x's passes left of x; one whose left
    // end lies in a column right of x's does not; only those reaching into x's column are tested.
    m_leftParity.assign(slabs * columns, 0);
    m_columnStarts.assign(slabs * columns + 1, 0);
    for (std::size_t k = 0; k < slabs; ++k) {
        for (const Segment& segment : segments) {
            if (!(segment.lowRank < k && k <= segment.highRank))
                continue;
            for (int c = segment.firstColumn; c <= segment.lastColumn; ++c)
                ++m_columnStarts[k * columns + static_cast<std::size_t>(c) + 1];
            for (std::size_t c = static_cast<std::size_t>(segment.lastColumn) + 1; c < columns; ++c)
                m_leftParity[k * columns + c] ^= 1;
        }
    }
    for (std::size_t i = 1; i < m_columnStarts.size(); ++i)
        m_columnStarts[i] += m_columnStarts[i - 1];
    m_columnSegments.assign(m_columnStarts.back(), 0);
    // Write cursors, one per entry; m_columnStarts itself must stay intact for lookups. The pass
    // below must select the same segments as the counting pass, or the ranges would overrun each
    // other.
    std::vector<std::uint32_t> fill(m_columnStarts.begin(), m_columnStarts.end() - 1);
    for (std::size_t k = 0; k < slabs; ++k) {
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const Segment& segment = segments[i];
            if (!(segment.lowRank < k && k <= segment.highRank))
                continue;
            for (int c = segment.firstColumn; c <= segment.lastColumn; ++c)
                m_columnSegments[fill[k * columns + static_cast<std::size_t>(c)]++] = static_cast<std::uint16_t>(i);
        }
    }

    // Cells: a quad is listed in every cell its bounding box overlaps, in curve order, so the
    // first quad of a cell that holds a point is the first of the whole curve.
    m_quadMinX = m_quads.front().minX;
    m_quadMaxX = m_quads.front().maxX;
    m_quadMinY = m_quads.front().minY;
    m_quadMaxY = m_quads.front().maxY;
    for (const EdgeQuad& quad : m_quads) {
        m_quadMinX = std::min(m_quadMinX, quad.minX);
        m_quadMaxX = std::max(m_quadMaxX, quad.maxX);
        m_quadMinY = std::min(m_quadMinY, quad.minY);
        m_quadMaxY = std::max(m_quadMaxY, quad.maxY);
    }
    m_cellColumns = EdgeAxis(m_quadMinX, m_quadMaxX, kCellSize, kMaxCellsPerAxis);
    m_cellRows = EdgeAxis(m_quadMinY, m_quadMaxY, kCellSize, kMaxCellsPerAxis);
    const std::size_t cellColumns = static_cast<std::size_t>(m_cellColumns.count);
    const std::size_t cells = cellColumns * static_cast<std::size_t>(m_cellRows.count);
    // Shared by the counting and filling passes so that both visit the same cells.
    auto forEachCell = [&](const EdgeQuad& quad, auto&& visit) {
        const int lastRow = m_cellRows.bucketOf(quad.maxY);
        const int lastColumn = m_cellColumns.bucketOf(quad.maxX);
        for (int r = m_cellRows.bucketOf(quad.minY); r <= lastRow; ++r)
            for (int c = m_cellColumns.bucketOf(quad.minX); c <= lastColumn; ++c)
                visit(static_cast<std::size_t>(r) * cellColumns + static_cast<std::size_t>(c));
    };
    m_cellStarts.assign(cells + 1, 0);
    for (const EdgeQuad& quad : m_quads)
        forEachCell(quad, [&](std::size_t cell) { ++m_cellStarts[cell + 1]; });
    for (std::size_t i = 1; i < m_cellStarts.size(); ++i)
        m_cellStarts[i] += m_cellStarts[i - 1];
    m_cellQuads.assign(m_cellStarts.back(), 0);
    fill.assign(m_cellStarts.begin(), m_cellStarts.end() - 1);
    for (std::size_t i = 0; i < m_quads.size(); ++i)
        forEachCell(m_quads[i], [&](std::size_t cell) { m_cellQuads[fill[cell]++] = static_cast<std::uint16_t>(i); });
    // Set last, once the tables are complete.
    m_indexed = true;
}

// Defined here because the header only forward-declares EdgeBlend, and deleting the owned copy
// needs the full type.
EdgeImage::~EdgeImage() = default;

// With YA = 20 and YB = 80, rows outside 20..80 start dark; with the two swapped, the rows between
// them do, ends included.
bool EdgeImage::isBeyondClosing(double y) const {
    bool beyond = (y < m_closingYA && y < m_closingYB) || (y > m_closingYA && y > m_closingYB);
    if (m_closingYA > m_closingYB)
        beyond = !beyond;
    return beyond;
}

bool EdgeImage::isBeyondBlackCurveByScan(double x, double y) const {
    bool beyond = isBeyondClosing(y);
    for (const EdgeQuad& quad : m_quads) {
        // The strict test counts a shared end once: at y = 20 a segment from 10 to 20 is not
        // crossed, while its neighbour from 20 to 30 is. Slab ranks follow the same rule.
        const bool startAbove = quad.blackStart.y > y;
        const bool endAbove = quad.blackEnd.y > y;
        if (startAbove != endAbove && crossesLeftOf(quad, x, y))
            beyond = !beyond;
    }
    return beyond;
}

std::size_t EdgeImage::slabOf(double y) const {
    // Heights in buckets before y's are below y (the buckets never decrease), so the count
    // starts there.
    std::size_t slab = m_slabSearchStarts[static_cast<std::size_t>(m_slabBuckets.bucketOf(y))];
    while (slab < m_slabHeights.size() && !(m_slabHeights[slab] > y))
        ++slab;
    return slab;
}

// Needs a built index. Segments wholly left of x's column are already summed in the parity; those
// reaching into it are tested one by one.
float EdgeImage::valueAt(double x, double y, std::size_t slab, bool beyondClosing) const {
    bool beyond = beyondClosing;
    const std::size_t entry = slab * static_cast<std::size_t>(m_segmentColumns.count) +
                              static_cast<std::size_t>(m_segmentColumns.bucketOf(x));
    if (m_leftParity[entry])
        beyond = !beyond;
    for (std::uint32_t i = m_columnStarts[entry]; i < m_columnStarts[entry + 1]; ++i) {
        if (crossesLeftOf(m_quads[m_columnSegments[i]], x, y))
            beyond = !beyond;
    }
    if (beyond)
        return 0.0f;
    double v = 0.0;
    // A point on the lit side that no quad holds is past the band and gets full level.
    return findQuad({x, y}, v) ? valueAcross(v) : 1.0f;
}

const EdgeQuad* EdgeImage::findQuad(const Point<double, 2>& p, double& v) const {
    // Outside every bounding box no quad holds p (the test contains() starts with).
    if (p.x < m_quadMinX || p.y < m_quadMinY || p.x > m_quadMaxX || p.y > m_quadMaxY)
        return nullptr;
    const std::size_t cell =
        static_cast<std::size_t>(m_cellRows.bucketOf(p.y)) * static_cast<std::size_t>(m_cellColumns.count) +
        static_cast<std::size_t>(m_cellColumns.bucketOf(p.x));
    for (std::uint32_t i = m_cellStarts[cell]; i < m_cellStarts[cell + 1]; ++i) {
        const EdgeQuad& quad = m_quads[m_cellQuads[i]];
        if (quad.contains(p, v))
            return &quad;
    }
    return nullptr;
}

// With brightness 1 and sharpness 2, v = 0.25 gives 2 * 0.25² = 0.125, and v = 0.75 mirrors it to
// 0.875.
float EdgeImage::valueAcross(double v) const {
    const double level = ((m_brightnessCubic * v + m_brightnessSquare) * v + m_brightnessLinear) * v;
    const double m = level <= 0.5 ? level : 1.0 - level;
    double d = (m_sharpnessCubic * m + m_sharpnessSquare) * m * m;
    if (level > 0.5)
        d = 1.0 - d;
    // Strong settings overshoot: sharpness 10 at m = 0.2 gives (6.4 - 14) * 0.04 = -0.304, which
    // becomes 0.
    return static_cast<float>(PlyraControl::XmlValues::clampNaNSafe(d, 0.0, 1.0));
}

float EdgeImage::getLatticeValue(float xf, float yf) const {
    if (!m_indexed || !std::isfinite(xf) || !std::isfinite(yf))
        return getLatticeValueByScan(xf, yf);
    const double y = yf;
    return valueAt(xf, y, slabOf(y), isBeyondClosing(y));
}

void EdgeImage::getLatticeValues(const Point<float, 2>* points, int count, float* values) const {
    // Needed because rowY starts at 0, which is also a valid first row; without the flag that row
    // would use slab 0 unchecked.
    bool haveRow = false;
    float rowY = 0.0f;
    std::size_t slab = 0;
    bool beyondClosing = false;
    for (int i = 0; i < count; ++i) {
        const float xf = points[i].x;
        const float yf = points[i].y;
        if (!m_indexed || !std::isfinite(xf) || !std::isfinite(yf)) {
            values[i] = getLatticeValueByScan(xf, yf);
            continue;
        }
        // Both answers hang on comparisons with y alone, which a second y equal to the first
        // (0 and -0 included) answers alike.
        if (!haveRow || yf != rowY) {
            rowY = yf;
            haveRow = true;
            slab = slabOf(yf);
            beyondClosing = isBeyondClosing(yf);
        }
        values[i] = valueAt(xf, yf, slab, beyondClosing);
    }
}

// The dark test comes first here as in valueAt, so the part of a quad lying beyond the black curve
// reads 0 in both.
float EdgeImage::getLatticeValueByScan(float xf, float yf) const {
    const double x = xf;
    const double y = yf;
    if (isBeyondBlackCurveByScan(x, y))
        return 0.0f;
    const Point<double, 2> p{x, y};
    for (const EdgeQuad& quad : m_quads) {
        double v = 0.0;
        if (quad.contains(p, v))
            return valueAcross(v);
    }
    return 1.0f;
}

EdgeImageGroup::EdgeImageGroup(std::vector<GrayscaleImage*> images, int width, int height)
    : GroupGrayscaleImage(std::move(images), width, height) {}

EdgeImageGroup::~EdgeImageGroup() = default;

void EdgeImageGroup::getLatticeValues(const Point<float, 2>* points, int count, float* values) const {
    // The product in member order and then the clamp, as getLatticeValue takes them.
    constexpr int kRun = 256;
    // A separate buffer, because values already holds the running products. A count of 600 is read
    // in runs of 256, 256 and 88.
    float memberValues[kRun];
    for (int first = 0; first < count; first += kRun) {
        const int run = std::min(kRun, count - first);
        float* products = values + first;
        // Starting from 1 makes a group without members read as full level.
        std::fill(products, products + run, 1.0f);
        for (const GrayscaleImage* image : getImages()) {
            PlyraControl::readLatticeValues(*image, points + first, run, memberValues);
            for (int i = 0; i < run; ++i)
                products[i] *= memberValues[i];
        }
        for (int i = 0; i < run; ++i)
            products[i] = std::clamp(products[i], 0.0f, 1.0f);
    }
}
