/*
 * Answers field lookups from a grid of samples taken once from a slower source field. fill stores
 * the sampled points and a mapped flag for each; tryMap and tryMapMany then find the cell around a
 * point and either interpolate its four corners, report it unmapped or pass the point on to the
 * source. Both share insideCells, cellAt and interpolate, so they agree on each point. fill
 * replaces the arrays the queries read, so it must not overlap with them.
 */
#include "PlyraControl/warp/CachedVectorField.h"

#include "PlyraControl/PlyraException.h"
#include "Common/ParallelFor.h"

#include <cmath>
#include <vector>

namespace Vento4CodecLib {

namespace {

// Compared as floats first, so that NaN and huge coordinates never reach an int.
inline bool insideCells(float fx, float fy, int cellsAcross, int cellsDown) {
    // The upper bounds are exclusive because a cell also reads the nodes to its right and below.
    // At width 100 and step 8 there are 12 cells: x = 95 gives 11.875 and is inside, x = 96 gives
    // 12 and is not.
    return fx >= 0.0f && fy >= 0.0f && fx < float(cellsAcross) && fy < float(cellsDown);
}

}  // namespace

CachedVectorField::CachedVectorField(int step) : m_step(step), m_inverseStep(0.0f) {
    if (step < 1)
        PLYRA_THROW(PlyraException::InvalidArgument, L"The grid step of a cached field must be at least 1");
    // Set only after the check, so a step of 0 never reaches the division.
    m_inverseStep = 1.0f / static_cast<float>(step);
}

CachedVectorField::~CachedVectorField() = default;

void CachedVectorField::fill(const Halvane::Transforms::VectorField& source) {
    m_source = &source;
    m_width = source.getWidth();
    m_height = source.getHeight();
    m_nodes.reset();
    m_mapped.reset();
    m_columns = 0;
    m_rows = 0;
    if (m_width < 0 || m_height < 0)
        return;  // nothing to sample: every query goes to the source
    // One node more than there are whole cells: width 100 at step 8 gives 13 columns, at x = 0 to
    // 96. The strip beyond 96 has no cell and is left to the source.
    const int columns = m_width / m_step + 1;
    const int rows = m_height / m_step + 1;
    const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    m_nodes = std::make_unique<Point<float, 2>[]>(count);
    m_mapped = std::make_unique<std::uint8_t[]>(count);
    m_columns = columns;
    m_rows = rows;

    Point<float, 2>* nodes = m_nodes.get();
    std::uint8_t* mapped = m_mapped.get();
    const int step = m_step;
    // Each task writes only its own row of both arrays, asking the source for the row at once.
    const auto fillRow = [&](int r) {
        const std::size_t first = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
        std::vector<Point<float, 2>> points(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            points[static_cast<std::size_t>(c)] =
                Point<float, 2>(static_cast<float>(c * step), static_cast<float>(r * step));
        source.tryMapMany(points.data(), nodes + first, mapped + first, points.size());
    };
    if (rows == 1)
        fillRow(0);
    else
        Common::parallelFor(0, rows, fillRow);
}

// Drops tryMap's answer; a caller that must tell an unmapped point from one mapped to (0, 0) has
// to use tryMap.
Point<float, 2> CachedVectorField::map(float x, float y) const {
    Point<float, 2> result(0.0f, 0.0f);
    tryMap(x, y, result);
    return result;
}

// The point must have passed insideCells, or the indices below leave the arrays. With 13 columns,
// cell (2, 1) has i = 15 and reads nodes 15, 16, 28 and 29.
inline CachedVectorField::Cell CachedVectorField::cellAt(float fx, float fy) const {
    Cell cell;
    // Inside the cells both are at least 0, where the cast is the floor.
    cell.cx = static_cast<int>(fx);
    cell.cy = static_cast<int>(fy);
    const std::size_t columns = static_cast<std::size_t>(m_columns);
    const std::size_t i = static_cast<std::size_t>(cell.cy) * columns + static_cast<std::size_t>(cell.cx);
    const std::size_t corners[4] = {i, i + 1, i + columns, i + columns + 1};
    cell.mappedCorners = 0;
    for (int k = 0; k < 4; ++k) {
        cell.mappedCorners += m_mapped[corners[k]];
        cell.nodes[k] = m_nodes[corners[k]];
    }
    return cell;
}

// Blends along x within the top and bottom rows, then along y. For tx = 0.25 and ty = 0.5 the
// weights of nodes 0 to 3 are 0.375, 0.125, 0.375 and 0.125.
inline void CachedVectorField::interpolate(const Cell& cell, float fx, float fy, Point<float, 2>& out) {
    const float tx = fx - static_cast<float>(cell.cx);
    const float ty = fy - static_cast<float>(cell.cy);
    const Point<float, 2>& p00 = cell.nodes[0];
    const Point<float, 2>& p10 = cell.nodes[1];
    const Point<float, 2>& p01 = cell.nodes[2];
    const Point<float, 2>& p11 = cell.nodes[3];
    out.x = (1.0f - ty) * ((1.0f - tx) * p00.x + tx * p10.x) + ty * ((1.0f - tx) * p01.x + tx * p11.x);
    out.y = (1.0f - ty) * ((1.0f - tx) * p00.y + tx * p10.y) + ty * ((1.0f - tx) * p01.y + tx * p11.y);
}

bool CachedVectorField::tryMap(float x, float y, Point<float, 2>& out) const {
    if (!m_source)
        return false;
    const float fx = x * m_inverseStep;
    const float fy = y * m_inverseStep;
    if (!m_nodes || !insideCells(fx, fy, m_width / m_step, m_height / m_step))
        return m_source->tryMap(x, y, out);
    const Cell cell = cellAt(fx, fy);
    if (cell.mappedCorners == 0)
        return false;
    // An unmapped corner has no position worth blending in, so a partly mapped cell is decided by
    // the source for this exact point.
    if (cell.mappedCorners < 4)
        return m_source->tryMap(x, y, out);
    interpolate(cell, fx, fy, out);
    return true;
}

void CachedVectorField::tryMapMany(const Point<float, 2>* points, Point<float, 2>* out, std::uint8_t* mapped,
                                   std::size_t count) const {
    if (!m_source || !m_nodes) {
        // The qualified name calls the base version directly; an unqualified call would come back
        // here without end.
        VectorField::tryMapMany(points, out, mapped, count);
        return;
    }
    const int cellsAcross = m_width / m_step;
    const int cellsDown = m_height / m_step;
    Cell cell{};
    // The empty cell already carries the indices (0, 0). Without this flag a first point in that
    // cell would match it and be reported unmapped.
    bool haveCell = false;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = points[i].x;
        const float y = points[i].y;
        const float fx = x * m_inverseStep;
        const float fy = y * m_inverseStep;
        if (!insideCells(fx, fy, cellsAcross, cellsDown)) {
            mapped[i] = m_source->tryMap(x, y, out[i]) ? 1 : 0;
            continue;
        }
        const int cx = static_cast<int>(fx);
        const int cy = static_cast<int>(fy);
        // At step 8, the pixels x = 0 to 7 of a row share one read of the nodes. A point outside
        // the cells leaves the held cell as it is, ready for the next point.
        if (!haveCell || cx != cell.cx || cy != cell.cy) {
            cell = cellAt(fx, fy);
            haveCell = true;
        }
        if (cell.mappedCorners == 0) {
            mapped[i] = 0;
        } else if (cell.mappedCorners < 4) {
            mapped[i] = m_source->tryMap(x, y, out[i]) ? 1 : 0;
        } else {
            interpolate(cell, fx, fy, out[i]);
            mapped[i] = 1;
        }
    }
}

Halvane::Transforms::ControlPointList CachedVectorField::getControlPoints() const {
    return m_source ? m_source->getControlPoints() : Halvane::Transforms::ControlPointList();
}

}  // namespace Vento4CodecLib
