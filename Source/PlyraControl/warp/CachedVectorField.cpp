#include "PlyraControl/warp/CachedVectorField.h"

#include "PlyraControl/PlyraException.h"
#include "Common/ParallelFor.h"

#include <cmath>
#include <vector>

namespace Vento4CodecLib {

CachedVectorField::CachedVectorField(int step) : m_step(step), m_inverseStep(0.0f) {
    if (step < 1)
        PLYRA_THROW(PlyraException::InvalidArgument, L"The grid step of a cached field must be at least 1");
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

Point<float, 2> CachedVectorField::map(float x, float y) const {
    Point<float, 2> result(0.0f, 0.0f);
    tryMap(x, y, result);
    return result;
}

bool CachedVectorField::tryMap(float x, float y, Point<float, 2>& out) const {
    if (!m_source)
        return false;
    const float fx = x * m_inverseStep;
    const float fy = y * m_inverseStep;
    const int cellsAcross = m_width / m_step;
    const int cellsDown = m_height / m_step;
    // Compared as floats first, so that NaN and huge coordinates never reach an int.
    if (!m_nodes || !(fx >= 0.0f && fy >= 0.0f && fx < float(cellsAcross) && fy < float(cellsDown)))
        return m_source->tryMap(x, y, out);

    const int cx = static_cast<int>(std::floor(fx));
    const int cy = static_cast<int>(std::floor(fy));
    const std::size_t columns = static_cast<std::size_t>(m_columns);
    const std::size_t i = static_cast<std::size_t>(cy) * columns + static_cast<std::size_t>(cx);
    const std::size_t corners[4] = {i, i + 1, i + columns, i + columns + 1};
    int mappedCorners = 0;
    for (std::size_t corner : corners)
        mappedCorners += m_mapped[corner];
    if (mappedCorners == 0)
        return false;
    if (mappedCorners < 4)
        return m_source->tryMap(x, y, out);

    const float tx = fx - static_cast<float>(cx);
    const float ty = fy - static_cast<float>(cy);
    const Point<float, 2>& p00 = m_nodes[corners[0]];
    const Point<float, 2>& p10 = m_nodes[corners[1]];
    const Point<float, 2>& p01 = m_nodes[corners[2]];
    const Point<float, 2>& p11 = m_nodes[corners[3]];
    out.x = (1.0f - ty) * ((1.0f - tx) * p00.x + tx * p10.x) + ty * ((1.0f - tx) * p01.x + tx * p11.x);
    out.y = (1.0f - ty) * ((1.0f - tx) * p00.y + tx * p10.y) + ty * ((1.0f - tx) * p01.y + tx * p11.y);
    return true;
}

Halvane::Transforms::ControlPointList CachedVectorField::getControlPoints() const {
    return m_source ? m_source->getControlPoints() : Halvane::Transforms::ControlPointList();
}

}  // namespace Vento4CodecLib
