#pragma once

#include "Devices/PointOfView.h"
#include <string>
#include <utility>
#include <vector>

/// A (slot or number, name) pair of a device list: memory slots, test patterns, inputs.
using TestPatternItem = std::pair<int, std::wstring>;

/// One line segment of an evaluated warp; kind 1 or 2.
struct WarpLineSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int kind = 1;
};
using WarpLineSegmentList = std::vector<WarpLineSegment>;

/// One error a device reports.
struct ErrorStruct {
    int code = 0;
    std::wstring text;
};
