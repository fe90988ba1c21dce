#pragma once

#include "PlyraControl/Export.h"
#include "Devices/PatternInterfaces.h"
#include "Common/Point.h"
#include <vector>

class Device;

/// Collects straight lines in device pixels and draws them through the user test pattern of the
/// device, or as full-length grid lines on a device that only has those. A plain value; the
/// device is borrowed. Runs on the caller's thread and holds no locks.
class PLYRACONTROL_EXPORT LineDrawer {
public:
    struct Line {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int red = 0, green = 0, blue = 0;
    };

    LineDrawer() = default;
    LineDrawer(Device* device, const Point<int, 2>& resolution);

    /// Appends the line as it stands.
    void addLine(int x1, int y1, int x2, int y2, int red, int green, int blue);
    /// Clips the line to the picture and appends it with its ends truncated; a line that misses
    /// the picture (or has a coordinate that is not finite) is dropped.
    void addLine(double x1, double y1, double x2, double y2, const Point<int, 3>& colour);

    /// Through the user test pattern, else switches the grid lines off.
    void clear() const;
    void draw() const;
    /// Through the user test pattern, else as grid lines; otherwise nothing.
    void draw(Device* device) const;
    /// One drawLines call per line in order, then the flush.
    void drawLines(UserTestPatternInterface& patterns) const;

    /// Clips the segment to 0..W-1 by 0..H-1 in place. False, and nothing changed, when no part
    /// of it lies in the picture or a coordinate is not finite; on true every coordinate lies
    /// inside the picture.
    bool clip(double& x1, double& y1, double& x2, double& y2) const;

    const std::vector<Line>& lines() const { return m_lines; }

private:
    void drawLines(GridTestPatternInterface& grid) const;

    std::vector<Line> m_lines;
    Point<int, 2> m_resolution;
    Device* m_device = nullptr;  // not owned
};
