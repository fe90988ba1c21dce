#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <cstdint>
#include <utility>
#include <vector>

/// One tile of the projector-centric marker grid in screen UV: where it sits, how densely its
/// top and left edges and its inside are dotted, and how long it survives thinning. A plain
/// value.
class PLYRACONTROL_EXPORT TestPatternGridTile {
public:
    /// The spacing of the dots in quarters of a tile.
    enum DotPattern { Fine = 1, Medium = 2, Coarse = 4, None = 5 };
    static constexpr int NUM_DOTS_PER_ROW_COLUMN = 4;

    TestPatternGridTile(const Point<double, 2>& uvPosition = {}, const Point<double, 2>& size = {},
                        const Point<double, 3>& screenPosition = {}, const Point<int, 2>& priority = {});
    TestPatternGridTile(const TestPatternGridTile&) = default;
    TestPatternGridTile& operator=(const TestPatternGridTile&) = default;
    ~TestPatternGridTile() = default;

    /// The coarser of the two patterns.
    DotPattern getPattern() const;
    /// (horizontal, vertical).
    std::pair<DotPattern, DotPattern> get2DPattern() const { return {m_horizontalPattern, m_verticalPattern}; }
    const Point<int, 2>& getPriority() const { return m_priority; }
    const Point<double, 2>& getUVPosition() const { return m_uvPosition; }

    /// Coarsens the pattern to the given one; a pattern never becomes finer.
    void setHorizontalPattern(DotPattern pattern);
    void setVerticalPattern(DotPattern pattern);
    void hideTile();
    bool isVisible() const;
    /// The distance between the two tiles' screen points.
    double screenDistance(const TestPatternGridTile& other) const;
    /// Appends the markers of one density: those on the top or left edge to `line`, the others
    /// to `interior`.
    void createTestPatternMarkers(DotPattern pattern, std::vector<Point<double, 2>>& line,
                                  std::vector<Point<double, 2>>& interior) const;

    /// A priority as the number it stands for: the top priority's bit pattern (the most
    /// negative int) is 2^31.
    static int64_t priorityValue(int priority);

private:
    bool isPatternMatch(DotPattern pattern, int column, int row) const;

    DotPattern m_horizontalPattern = Fine;
    DotPattern m_verticalPattern = Fine;
    Point<int, 2> m_priority;
    Point<double, 2> m_uvPosition;
    Point<double, 2> m_step;
    Point<double, 3> m_screenPosition;
};
