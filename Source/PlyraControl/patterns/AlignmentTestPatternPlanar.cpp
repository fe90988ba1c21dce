#include "PlyraControl/patterns/AlignmentTestPattern.h"

#include "PlyraControl/patterns/BoxDrawer.h"
#include "PlyraControl/patterns/LineDrawer.h"
#include <algorithm>
#include <cmath>

// The line patterns of the planar (wallpaper) blend modes.

namespace {

// The picture position of line i of n on the canvas, as the int the cell maps it to; false when
// it falls outside 0..size-1, or when the lines or the cell give no position (one line or
// fewer, a cell of zero extent).
bool linePosition(int i, int n, double cellStart, double cellEnd, int size, int& position) {
    if (n <= 1 || size <= 0)
        return false;
    const double value = (static_cast<double>(i) / (n - 1) - cellStart) / (cellEnd - cellStart) * (size - 1) + 0.5;
    // Truncation toward zero gives a value below 0 exactly for value <= -1.
    if (!std::isfinite(value) || value <= -1.0 || value >= size)
        return false;
    position = static_cast<int>(value);
    return true;
}

// Truncates toward zero; values beyond any picture are held at a bound far outside it, which
// the clipping then rejects.
int truncated(double value) {
    return static_cast<int>(std::clamp(value, -1.0e9, 1.0e9));
}

bool sameCell(const PlanarBlendPosition& a, const PlanarBlendPosition& b) {
    return std::abs(a.left - b.left) <= 1e-8 && std::abs(a.top - b.top) <= 1e-8 &&
           std::abs(a.right - b.right) <= 1e-8 && std::abs(a.bottom - b.bottom) <= 1e-8;
}

void startLinePattern(Device* device, LineDrawer& lines, int internalPattern) {
    BoxDrawer::clear(device);
    lines.clear();
    AlignmentTestPattern::prepareToDrawTestPattern(device, internalPattern);
}

}  // namespace

void AlignmentTestPattern::drawPlanarTestPattern(PlanarBlendPosition cell, Device* device, Point<int, 3> colour,
                                                 Point<int, 2> resolution, Point<int, 2> lineCounts,
                                                 int internalPattern) {
    const int W = resolution.x;
    const int H = resolution.y;
    LineDrawer lines(device, resolution);
    startLinePattern(device, lines, internalPattern);
    int position = 0;
    for (int i = 0; i < lineCounts.x; ++i)
        if (linePosition(i, lineCounts.x, cell.left, cell.right, W, position))
            lines.addLine(double(position), 0.0, double(position), double(H - 1), colour);
    for (int i = 0; i < lineCounts.y; ++i)
        if (linePosition(i, lineCounts.y, cell.top, cell.bottom, H, position))
            lines.addLine(0.0, double(position), double(W - 1), double(position), colour);
    lines.draw(device);
}

void AlignmentTestPattern::drawPlanarOutlines(PlanarBlendPosition own, std::vector<PlanarBlendPosition> all,
                                              Device* device, Point<int, 3> colour, Point<int, 2> resolution,
                                              int internalPattern) {
    const int W = resolution.x;
    const int H = resolution.y;
    LineDrawer lines(device, resolution);
    startLinePattern(device, lines, internalPattern);
    const Point<int, 3> rotated(colour.y, colour.z, colour.x);
    const double width = own.right - own.left;
    const double height = own.bottom - own.top;
    for (const PlanarBlendPosition& p : all) {
        if (sameCell(p, own))
            continue;
        const double edges[4] = {(p.left - own.left) / width * W, (p.right - own.left) / width * W,
                                 (p.top - own.top) / height * H, (p.bottom - own.top) / height * H};
        if (!std::all_of(std::begin(edges), std::end(edges), [](double v) { return std::isfinite(v); }))
            continue;  // an own cell of zero extent places nothing
        const double x0 = truncated(edges[0]);
        const double x1 = truncated(edges[1]) - 1.0;
        const double y0 = truncated(edges[2]);
        const double y1 = truncated(edges[3]) - 1.0;
        if (x0 != 0)
            lines.addLine(x0, y0, x0, y1, rotated);
        if (x1 != W - 1)
            lines.addLine(x1, y0, x1, y1, rotated);
        if (y0 != 0)
            lines.addLine(x0, y0, x1, y0, rotated);
        if (y1 != H - 1)
            lines.addLine(x0, y1, x1, y1, rotated);
    }
    lines.addLine(0.0, 0.0, double(W - 1), 0.0, colour);
    lines.addLine(0.0, 0.0, 0.0, double(H - 1), colour);
    lines.addLine(double(W - 1), 0.0, double(W - 1), double(H - 1), colour);
    lines.addLine(0.0, double(H - 1), double(W - 1), double(H - 1), colour);
    lines.draw(device);
}
