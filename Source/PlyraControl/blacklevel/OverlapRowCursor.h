#pragma once

#include "PlyraControl/blacklevel/BlackLevelBlender.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace BlackLevelBlending {

// Walks one overlap list pixel by pixel in raster order: each row is inside from the x of its
// first point through the x of its last, each inside pixel carrying the type of the nearest
// point at or to its left. The cursor clears the "spans the row" flag of each row's last point
// in a copy of its own, so that several cursors may walk one list at once.
struct OverlapRowCursor {
    OverlapRowCursor(const std::vector<OverlapPoint>& list, int width, int height)
        : points(list), spansRow(list.size(), true), maxX(width - 1), maxY(height - 1) {
        for (std::size_t i = 0; i < list.size(); ++i)
            spansRow[i] = list[i].spansRow;
        runLength = advance(-1);
    }

    int advance(int previousRow) {
        for (;;) {
            while (current < points.size() && points[current].point.y < 0)
                ++current;
            if (current >= points.size())
                return 0;
            const int row = int(std::trunc(points[current].point.y));
            if (row > maxY) {
                current = points.size();
                return 0;
            }
            int start = int(std::trunc(points[current].point.x));
            if (start > maxX) {
                ++current;
                continue;
            }
            int stop;
            if (current + 1 < points.size() && int(std::trunc(points[current + 1].point.y)) == row) {
                stop = int(std::trunc(points[current + 1].point.x));
                if (stop > maxX)
                    stop = maxX + 1;
            } else {
                spansRow[current] = false;
                stop = maxX + 1;
            }
            if (stop <= 0 || stop == start) {
                ++current;
                continue;
            }
            start = std::max(start, 0);
            if (row != previousRow)
                skip = (row - previousRow - 1) * (maxX + 1) + start;
            return stop - start;
        }
    }

    bool inside() const { return current < points.size() && skip == 0 && (spansRow[current] || position == 0); }
    PointType type() const { return points[current].type; }

    void step() {
        if (skip > 0) {
            --skip;
            return;
        }
        ++position;
        if (position >= runLength && current < points.size()) {
            const int previousRow = int(std::trunc(points[current].point.y));
            ++current;
            runLength = advance(previousRow);
            position = 0;
        }
    }

    const std::vector<OverlapPoint>& points;
    std::vector<bool> spansRow;
    std::size_t current = 0;
    int maxX, maxY;
    int runLength = 0;
    int skip = 0;
    int position = 0;
};

}  // namespace BlackLevelBlending
