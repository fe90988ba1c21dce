#pragma once

#include "PlyraControl/Export.h"
#include "Transforms/VectorField.h"

#include <cstdint>
#include <memory>

namespace Vento4CodecLib {

/// A field sampled once on a square grid of `step` pixels and answered afterwards by bilinear
/// interpolation. Cells at the grid's edge and cells with some unmapped corner ask the source,
/// which must outlive the cache; a cell whose four corners are all unmapped answers false.
/// After a fill the cache is read-only and may be queried from any thread.
class PLYRACONTROL_EXPORT CachedVectorField : public Halvane::Transforms::VectorField {
public:
    /// A step below 1 raises PlyraException (InvalidArgument).
    explicit CachedVectorField(int step);
    CachedVectorField(const CachedVectorField&) = delete;
    CachedVectorField& operator=(const CachedVectorField&) = delete;
    ~CachedVectorField() override;

    /// Samples `source` at every node (c · step, r · step), one row per parallel task; the
    /// source's const operations must allow that. A field may be filled again.
    void fill(const Halvane::Transforms::VectorField& source);

    /// The source's size; −1 before the first fill.
    int getHeight() const override { return m_height; }
    int getWidth() const override { return m_width; }
    float mapX(float x, float y) const override { return map(x, y).x; }
    float mapY(float x, float y) const override { return map(x, y).y; }
    /// (0, 0) where the point cannot be mapped.
    Point<float, 2> map(float x, float y) const override;
    bool tryMap(float x, float y, Point<float, 2>& out) const override;
    /// tryMap of every point, bit for bit; the nodes of a cell are read once for the run of
    /// points that falls in it (a row of pixels crosses a cell every `step` points).
    void tryMapMany(const Point<float, 2>* points, Point<float, 2>* out, std::uint8_t* mapped,
                    std::size_t count) const override;
    Halvane::Transforms::ControlPointList getControlPoints() const override;

    /// Nodes per row and per column; 0 before the first fill.
    int getColumns() const { return m_columns; }
    int getRows() const { return m_rows; }

private:
    // The four nodes of one cell, top-left, top-right, bottom-left, bottom-right.
    struct Cell {
        int cx, cy;
        int mappedCorners;
        Point<float, 2> nodes[4];
    };
    Cell cellAt(float fx, float fy) const;
    static void interpolate(const Cell& cell, float fx, float fy, Point<float, 2>& out);

    const Halvane::Transforms::VectorField* m_source = nullptr;  // not owned
    int m_step;
    float m_inverseStep;
    int m_width = -1;
    int m_height = -1;
    int m_columns = 0;
    int m_rows = 0;
    std::unique_ptr<Point<float, 2>[]> m_nodes;  // m_columns × m_rows, row by row
    std::unique_ptr<std::uint8_t[]> m_mapped;    // 1 where the source mapped the node
};

}  // namespace Vento4CodecLib
