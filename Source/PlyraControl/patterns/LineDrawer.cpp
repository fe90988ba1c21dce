/*
 * Collects line segments and turns them into pattern calls on a device. Both addLine overloads
 * fill m_lines: the integer one stores its values as given, the floating-point one first passes
 * them through clip. draw asks the device for its user pattern interface and falls back to the
 * grid interface, which can show just vertical and horizontal lines. m_lines survives a draw, so
 * drawing again repeats the same lines, and clear acts on the device without emptying the list.
 */
#include "PlyraControl/patterns/LineDrawer.h"

#include "PlyraControl/projector/DeviceInterfaceAccess.h"
#include "DeviceHub/Device.h"
#include <algorithm>
#include <cmath>

using PlyraControl::interfaceOf;

LineDrawer::LineDrawer(Device* device, const Point<int, 2>& resolution) : m_resolution(resolution), m_device(device) {}

void LineDrawer::addLine(int x1, int y1, int x2, int y2, int red, int green, int blue) {
    m_lines.push_back(Line{x1, y1, x2, y2, red, green, blue});
}

void LineDrawer::addLine(double x1, double y1, double x2, double y2, const Point<int, 3>& colour) {
    // clip rewrites the by-value parameters, so the caller's numbers stay as they were. After it
    // no coordinate is negative, so the casts below round down: 10.9 becomes pixel 10.
    if (!clip(x1, y1, x2, y2))
        return;
    m_lines.push_back(Line{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2),
                           colour.x, colour.y, colour.z});
}

bool LineDrawer::clip(double& x1, double& y1, double& x2, double& y2) const {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    // With a width of 0, xMax would be -1, and std::clamp needs a lower bound that is not above
    // the upper one.
    if (m_resolution.x <= 0 || m_resolution.y <= 0)
        return false;
    const double xMax = m_resolution.x - 1;
    const double yMax = m_resolution.y - 1;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // Liang-Barsky: the part of the segment, as parameters t0..t1 of 0..1, inside each edge.
    const double p[4] = {-dx, dx, -dy, dy};
    // Distance of the start point from each edge, positive inside. With xMax = 100 and a line from
    // x = -50 to 150, the left edge gives -50 / -200 = 0.25 and the right edge 150 / 200 = 0.75,
    // so the kept part runs from x = 0 to 100.
    const double q[4] = {x1, xMax - x1, y1, yMax - y1};
    double t0 = 0.0;
    double t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;  // parallel to this edge and outside it
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment runs inwards across this edge, so t is an entry and can
        // only raise t0; a positive p is an exit and can only lower t1.
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        // Equal parameters pass, so a segment that merely touches the picture is kept as a single
        // point.
        if (t0 > t1)
            return false;
    }
    // Rounding may leave an end a hair outside; it never leaves the picture.
    const double nx1 = std::clamp(x1 + t0 * dx, 0.0, xMax);
    const double ny1 = std::clamp(y1 + t0 * dy, 0.0, yMax);
    const double nx2 = std::clamp(x1 + t1 * dx, 0.0, xMax);
    const double ny2 = std::clamp(y1 + t1 * dy, 0.0, yMax);
    // The results are written back last, because both ends are computed from the original x1 and
    // y1.
    x1 = nx1;
    y1 = ny1;
    x2 = nx2;
    y2 = ny2;
    return true;
}

void LineDrawer::clear() const {
    if (!m_device)
        return;
    // The interfaces are tried in the same order as in draw, so the one that drew the lines is the
    // one addressed here.
    if (auto* user = interfaceOf<UserTestPatternInterface>(*m_device))
        user->clearUserTestPattern(false);
    else if (auto* grid = interfaceOf<GridTestPatternInterface>(*m_device))
        grid->setMode(GridTestPatternInterface::ModeOff);
}

void LineDrawer::draw() const {
    draw(m_device);
}

void LineDrawer::draw(Device* device) const {
    if (!device)
        return;
    if (auto* user = interfaceOf<UserTestPatternInterface>(*device))
        drawLines(*user);
    else if (auto* grid = interfaceOf<GridTestPatternInterface>(*device))
        drawLines(*grid);
}

void LineDrawer::drawLines(UserTestPatternInterface& patterns) const {
    // With no lines collected the loop does nothing, but the flush is still sent.
    for (const Line& l : m_lines)
        patterns.drawLines(l.x1, l.y1, l.x2, l.y2, l.red, l.green, l.blue);
    patterns.flushUserTestPattern(false);
}

void LineDrawer::drawLines(GridTestPatternInterface& grid) const {
    if (m_lines.empty())
        return;
    std::vector<int> vertical;
    std::vector<int> horizontal;
    // A grid line is given by one coordinate, so the ends of a segment are lost and slanted
    // segments are left out. A single point has x1 == x2 and counts as vertical.
    for (const Line& l : m_lines) {
        if (l.x1 == l.x2)
            vertical.push_back(l.x1);
        else if (l.y1 == l.y2)
            horizontal.push_back(l.y1);
    }
    for (auto* list : {&vertical, &horizontal}) {
        // std::unique removes equal neighbours only, so the list has to be sorted first.
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    // The grid takes one colour for all its lines; the last line added decides it, even if it is
    // slanted and not shown itself.
    const Line& last = m_lines.back();
    const int nv = static_cast<int>(vertical.size());
    const int nh = static_cast<int>(horizontal.size());
    grid.setLineColor(last.red, last.green, last.blue);
    grid.setLines(0, vertical);
    grid.setLines(nv, horizontal);
    // Vertical lines take the indexes from 0 and horizontal ones follow. Three vertical and two
    // horizontal lines give the ranges 0..2 and 3..4; a list that is empty gives a range that ends
    // before it starts.
    grid.setRange(0, nv - 1, nv, nv + nh - 1);
    grid.setMode(GridTestPatternInterface::ModeShow);
}
