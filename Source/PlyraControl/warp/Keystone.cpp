/*
 * Solves the homography that carries four corners from their original to their current positions,
 * and applies it to points. Two equations per corner fill an 8 × 8 system, Gauss-Jordan
 * elimination inverts it, and the solution is accepted once the corners' weights pass a check; on
 * failure the identity takes its place with `solved` false. KeystoneState keeps one solution
 * between calls, and separately records where points lie under the inverse mapping, found by
 * solving with the corners' positions swapped.
 */
#include "PlyraControl/warp/Keystone.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

using Halvane::Transforms::ControlPoint;
using Halvane::Transforms::ControlPointPtrList;

log4cxx::LoggerPtr Keystone::log = log4cxx::Logger::getLogger("PlyraControl.Keystone");

namespace {

// A pivot this small against its column's largest entry means the corners do not fix a
// homography (two equal or three collinear original positions).
constexpr float kPivotTolerance = 1e-5f;
// A corner whose homogeneous weight is this small against the largest one maps to infinity:
// its current position collapsed onto another corner or onto the line through two others.
constexpr double kWeightTolerance = 1e-5;

// Leaves points where they are; `solved` tells this fallback from a real solution that happens to
// be the identity.
void setIdentity(KeystoneParameters& parameters) {
    parameters.coefficients = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    parameters.solved = false;
}

// True when every corner keeps a finite, non-vanishing weight c6·u + c7·v + 1.
bool cornersStayFinite(const KeystoneCoefficients& c, const ControlPointPtrList& corners) {
    if (!std::all_of(c.begin(), c.end(), [](float v) { return std::isfinite(v); }))
        return false;
    double weights[4];
    double largest = 0.0;
    for (int k = 0; k < 4; ++k) {
        weights[k] =
            std::fabs(double(c[6]) * corners[k]->getOriginalX() + double(c[7]) * corners[k]->getOriginalY() + 1.0);
        largest = std::max(largest, weights[k]);
    }
    if (!(largest > 0.0) || !std::isfinite(largest))
        return false;
    // The limit is relative: with a largest weight of 2, a corner whose weight is 0.00002 or less
    // is refused.
    return std::all_of(std::begin(weights), std::end(weights),
                       [&](double w) { return w > kWeightTolerance * largest; });
}

}  // namespace

// The two sizes play no part in the solution. Fewer than four corners, or a null one among the
// first four, end in the catch block; corners beyond the fourth do not enter the system.
std::shared_ptr<KeystoneParameters> Keystone::precalculateCoefficients(double, double, ControlPointPtrList corners) {
    auto parameters = std::make_shared<KeystoneParameters>();
    parameters->corners = corners;
    KeystoneParameters& p = *parameters;
    try {
        for (std::size_t k = 0; k < 4; ++k) {
            const ControlPoint* corner = corners.at(k);
            if (!corner)
                throw std::out_of_range("no corner");
            const float x = corner->getX(), y = corner->getY();
            const float u = corner->getOriginalX(), v = corner->getOriginalY();
            // Until the solve, `coefficients` holds the right-hand side. A corner moved from (100,
            // 50) to (110, 60) gives the row 100, 50, 1, 0, 0, 0, -11000, -5500 with right side
            // 110, and the row 0, 0, 0, 100, 50, 1, -6000, -3000 with right side 60.
            p.coefficients[2 * k] = x;
            p.coefficients[2 * k + 1] = y;
            p.matrix[2 * k] = {u, v, 1.0f, 0.0f, 0.0f, 0.0f, -u * x, -v * x};
            p.matrix[2 * k + 1] = {0.0f, 0.0f, 0.0f, u, v, 1.0f, -u * y, -v * y};
        }
    } catch (const std::exception&) {
        LOG4CXX_WARN(log, "Exception in Keystone::precalculateCoefficients");
        setIdentity(p);
        return parameters;
    }

    KeystoneMatrix inverse{};
    if (calculateInverse(p.matrix, inverse)) {
        // Needs an array of its own, because each row still reads all eight right-hand values from
        // p.coefficients.
        KeystoneCoefficients solution{};
        for (int i = 0; i < 8; ++i) {
            float sum = 0.0f;
            for (int j = 0; j < 8; ++j)
                sum += inverse[i][j] * p.coefficients[j];
            solution[i] = sum;
        }
        if (cornersStayFinite(solution, corners)) {
            p.coefficients = solution;
            p.solved = true;
            return parameters;
        }
    }
    LOG4CXX_WARN(log, "Keystone::precalculateCoefficients: the corners give a singular system");
    setIdentity(p);
    return parameters;
}

// Searches from the diagonal down, because the rows above already hold finished pivots. On a tie
// the upper row stays.
int Keystone::choosePivotRow(const KeystoneMatrix& matrix, int column) {
    int pivot = column;
    for (int row = column + 1; row < 8; ++row)
        if (std::fabs(matrix[row][column]) > std::fabs(matrix[pivot][column]))
            pivot = row;
    return pivot;
}

// Applies the same row operations to both matrices: as `matrix` turns into the identity, `inverse`
// turns into the inverse of what it was. The input is consumed, and after a false return both are
// left partly reduced.
bool Keystone::calculateInverse(KeystoneMatrix& matrix, KeystoneMatrix& inverse) {
    // Column sizes are taken before elimination changes them, and they differ widely: with
    // positions near 1000 the last two columns reach about 1,000,000, so their pivots must exceed
    // about 10, while a column of ones asks for 0.00001.
    float columnScale[8];
    for (int j = 0; j < 8; ++j) {
        columnScale[j] = 0.0f;
        for (int i = 0; i < 8; ++i)
            columnScale[j] = std::max(columnScale[j], std::fabs(matrix[i][j]));
    }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            inverse[i][j] = i == j ? 1.0f : 0.0f;

    for (int j = 0; j < 8; ++j) {
        const int r = choosePivotRow(matrix, j);
        std::swap(matrix[j], matrix[r]);
        std::swap(inverse[j], inverse[r]);
        const float pivot = matrix[j][j];
        // The negated comparison also refuses a NaN pivot and a column of zeros.
        if (!(std::fabs(pivot) > kPivotTolerance * columnScale[j]))
            return false;
        for (int k = 0; k < 8; ++k) {
            matrix[j][k] /= pivot;
            inverse[j][k] /= pivot;
        }
        for (int i = 0; i < 8; ++i) {
            if (i == j)
                continue;
            // Copied first, since the loop below overwrites matrix[i][j] when k reaches j.
            const float factor = matrix[i][j];
            for (int k = 0; k < 8; ++k) {
                matrix[i][k] -= factor * matrix[j][k];
                inverse[i][k] -= factor * inverse[j][k];
            }
        }
    }
    return true;
}

// Divides by the homogeneous weight: with c[6] = 0.001 and c[7] = 0, a point at x = 1000 has
// weight 2, so both numerators are halved. The source is read before the destination is written,
// so both may be the same object.
void Keystone::getDestinationPoint(const Point<double, 2>& source, Point<double, 2>& destination,
                                   const KeystoneCoefficients& c) {
    const double x = source.x, y = source.y;
    const float w = static_cast<float>(1.0 / (c[6] * x + c[7] * y + 1.0));
    destination.x = (c[0] * x + c[1] * y + c[2]) * w;
    destination.y = (c[3] * x + c[4] * y + c[5]) * w;
}

// Solves anew on every call; corners without a solution give the point back unchanged.
Point<double, 2> Keystone::getKeystoneDestination(double width, double height, ControlPointPtrList corners,
                                                  const Point<double, 2>& point) {
    const auto parameters = precalculateCoefficients(width, height, std::move(corners));
    getDestinationPoint(point, parameters->destination, parameters->coefficients);
    return parameters->destination;
}

// The copies get new UIDs and belong to the caller, who must keep them alive while raw pointers to
// them are in use.
std::vector<std::unique_ptr<ControlPoint>> Keystone::swapCornerControlPoints(ControlPointPtrList corners) {
    std::vector<std::unique_ptr<ControlPoint>> swapped;
    swapped.reserve(corners.size());
    for (const ControlPoint* corner : corners) {
        if (!corner) {
            swapped.emplace_back();  // keeps the positions; the coefficients refuse it
            continue;
        }
        swapped.push_back(std::make_unique<ControlPoint>(corner->getOriginalX(), corner->getOriginalY(), corner->getX(),
                                                         corner->getY(), ControlPoint::CreateUID()));
    }
    return swapped;
}

// Gives {a, b, c} with a·x + b·y = c: (0, 1) and (2, 5) yield {2, -1, -1}. The form has no
// vertical lines, so the two points need different x.
std::vector<double> Keystone::getEquationOfLine(const Point<double, 2>& p1, const Point<double, 2>& p2) {
    const double m = (p2.y - p1.y) / (p2.x - p1.x);
    return {m, -1.0, m * p1.x - p1.y};
}

// Cramer's rule on two {a, b, c} lines: {2, -1, -1} and {-1, -1, -4} have determinant -3 and meet
// at (1, 3). Parallel lines return (0, 0), which looks the same as a real crossing at the origin.
// A vector of fewer than three entries throws.
Point<double, 2> Keystone::getIntersectionOfTwoLines(const std::vector<double>& line1,
                                                     const std::vector<double>& line2) {
    const double a1 = line1.at(0), b1 = line1.at(1), c1 = line1.at(2);
    const double a2 = line2.at(0), b2 = line2.at(1), c2 = line2.at(2);
    const double det = a1 * b2 - a2 * b1;
    if (det == 0.0)
        return {0.0, 0.0};
    return {(c1 * b2 - c2 * b1) / det, (a1 * c2 - a2 * c1) / det};
}

Point<double, 2> Keystone::getIntersectionOfTwoLines(const Point<double, 2>& p1, const Point<double, 2>& p2,
                                                     const Point<double, 2>& p3, const Point<double, 2>& p4) {
    return getIntersectionOfTwoLines(getEquationOfLine(p1, p2), getEquationOfLine(p3, p4));
}

KeystoneState::KeystoneState(double width, double height) : m_width(width), m_height(height) {}

// Keeps the pointers for setOriginalWarpedPoints; getKeystoneDestination solves with the list
// passed to it instead.
void KeystoneState::setCorners(ControlPointPtrList corners) {
    m_parameters.corners = std::move(corners);
}

ControlPointPtrList KeystoneState::getCorners() const {
    return m_parameters.corners;
}

// `corners` matters only when a solve is due; otherwise the cached solution answers, whatever list
// is passed. Even then the call writes to the cached object's `destination`.
Point<double, 2> KeystoneState::getKeystoneDestination(ControlPointPtrList corners, const Point<double, 2>& point) {
    if (m_cornersChanged || !m_cached) {
        auto computed = Keystone::precalculateCoefficients(m_width, m_height, std::move(corners));
        // Corners without a solution keep the last good keystone, so that no point jumps to
        // infinity while a corner passes through a degenerate position.
        if (computed->solved || !m_cached)
            m_cached = std::move(computed);
        // Cleared after a failed solve too, so unusable corners are not solved again for every
        // point.
        m_cornersChanged = false;
    }
    Keystone::getDestinationPoint(point, m_cached->destination, m_cached->coefficients);
    return m_cached->destination;
}

// Solves on each call from the corners given to setCorners, not from the cache. The result is
// filed under the point's address and replaces an earlier entry; without a solution it is the
// point's current position.
Point<double, 2> KeystoneState::setOriginalWarpedPoints(const ControlPoint* point) {
    // The inverse homography: from the corners' current positions back to their original ones.
    const auto swapped = Keystone::swapCornerControlPoints(m_parameters.corners);
    ControlPointPtrList swappedPointers;
    for (const auto& corner : swapped)
        swappedPointers.push_back(corner.get());
    const auto inverse = Keystone::precalculateCoefficients(m_width, m_height, swappedPointers);
    Keystone::getDestinationPoint(Point<double, 2>(point->getX(), point->getY()), inverse->destination,
                                  inverse->coefficients);
    m_originalWarpedPoints[point] = inverse->destination;
    return inverse->destination;
}

// The pointer is only a key and is not dereferenced. A point with no entry gives the largest
// double in both coordinates, so callers must test for that before using the result.
Point<double, 2> KeystoneState::getOriginalWarpedPoints(const ControlPoint* point) const {
    const auto found = m_originalWarpedPoints.find(point);
    if (found == m_originalWarpedPoints.end()) {
        constexpr double largest = std::numeric_limits<double>::max();
        return {largest, largest};
    }
    return found->second;
}
