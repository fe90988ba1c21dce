/*
 * Keeps the dot density of a grid tile per direction and produces the marker positions for one
 * density at a time. The pattern setters take the maximum of old and new value, so their order
 * does not matter, and a hidden tile stays hidden whatever they are given. isPatternMatch assigns
 * a dot to a single density, so asking for Fine, Medium and Coarse in turn yields no dot twice.
 */
#include "PlyraControl/patterns/TestPatternGridTile.h"

#include <algorithm>
#include <climits>
#include <cmath>

TestPatternGridTile::TestPatternGridTile(const Point<double, 2>& uvPosition, const Point<double, 2>& size,
                                         const Point<double, 3>& screenPosition, const Point<int, 2>& priority)
    : m_priority(priority), m_uvPosition(uvPosition), m_step(size * (1.0 / NUM_DOTS_PER_ROW_COLUMN)),
      m_screenPosition(screenPosition) {}

TestPatternGridTile::DotPattern TestPatternGridTile::getPattern() const {
    // Larger enum values mean wider spacing and None is the largest, so None in one direction is
    // enough to hide the tile.
    return std::max(m_horizontalPattern, m_verticalPattern);
}

void TestPatternGridTile::setHorizontalPattern(DotPattern pattern) {
    m_horizontalPattern = std::max(m_horizontalPattern, pattern);
}

void TestPatternGridTile::setVerticalPattern(DotPattern pattern) {
    m_verticalPattern = std::max(m_verticalPattern, pattern);
}

void TestPatternGridTile::hideTile() {
    m_horizontalPattern = None;
    m_verticalPattern = None;
}

bool TestPatternGridTile::isVisible() const {
    return getPattern() != None;
}

double TestPatternGridTile::screenDistance(const TestPatternGridTile& other) const {
    const Point<double, 3> d = m_screenPosition - other.m_screenPosition;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

int64_t TestPatternGridTile::priorityValue(int priority) {
    // The result needs 64 bits because 2^31 does not fit an int; it makes INT_MIN rank just above
    // INT_MAX.
    return priority == INT_MIN ? (int64_t(1) << 31) : int64_t(priority);
}

bool TestPatternGridTile::isPatternMatch(DotPattern pattern, int c, int d) const {
    // One direction that is fine enough lets the dot through to the tests below.
    if (m_horizontalPattern > pattern && m_verticalPattern > pattern)
        return false;
    if (pattern == Fine && c % 2 == 0 && d % 2 == 0)
        return false;  // those belong to the coarser densities
    if (pattern != Coarse && c % 4 == 0 && d % 4 == 0)
        return false;  // the corner belongs to Coarse
    // The column follows the horizontal spacing and the row the vertical one. Horizontal Fine with
    // vertical Coarse leaves the top row: Fine gives columns 1 and 3, Medium column 2 and Coarse
    // column 0.
    return c % m_horizontalPattern == 0 && d % m_verticalPattern == 0;
}

void TestPatternGridTile::createTestPatternMarkers(DotPattern pattern, std::vector<Point<double, 2>>& line,
                                                   std::vector<Point<double, 2>>& interior) const {
    if (!isVisible() || pattern == None)
        return;
    // The enum value is the loop step. A tile that is Fine both ways yields 12 Fine, 3 Medium and
    // 1 Coarse dot, together its 16 positions.
    for (int d = 0; d < NUM_DOTS_PER_ROW_COLUMN; d += pattern) {
        for (int c = 0; c < NUM_DOTS_PER_ROW_COLUMN; c += pattern) {
            if (!isPatternMatch(pattern, c, d))
                continue;
            // Columns and rows end at 3, so the right and bottom edges get no dots from this tile.
            // At u = 0.5 and a width of 0.1, column 3 lies at 0.575.
            const Point<double, 2> marker(m_uvPosition.x + c * m_step.x, m_uvPosition.y + d * m_step.y);
            (c != 0 && d != 0 ? interior : line).push_back(marker);
        }
    }
}
