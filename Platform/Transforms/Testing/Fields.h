#pragma once

#include "Transforms/VectorField.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// Vector fields for tests: maps that are hard to build from control points (folds, failures,
// NaN), counting decorators and explicit node tables. All const operations are thread-safe.
namespace Halvane::Transforms::Testing {

/// A field given by a function, with an optional "unmappable at (x, y)" predicate (where
/// `map` answers (NaN, NaN) and `tryMap` false) and an optional list of control points.
class FunctionField : public VectorField {
public:
    using Map = std::function<Point<float, 2>(float x, float y)>;
    using Predicate = std::function<bool(float x, float y)>;

    /// Input size -1 means "the same as the output size".
    FunctionField(int width, int height, Map map, Predicate unmappable = {}, ControlPointList points = {},
                  int inputWidth = -1, int inputHeight = -1);

    int getHeight() const override { return m_height; }
    int getWidth() const override { return m_width; }
    int getInputWidth() const override { return m_inputWidth < 0 ? m_width : m_inputWidth; }
    int getInputHeight() const override { return m_inputHeight < 0 ? m_height : m_inputHeight; }
    Point<float, 2> map(float x, float y) const override;
    ControlPointList getControlPoints() const override { return m_points; }

    /// (x, y).
    static FunctionField identity(int width, int height);
    /// (a·x + b·y + c, d·x + e·y + f).
    static FunctionField affine(int width, int height, float a, float b, float c, float d, float e, float f);
    /// (W − x, y).
    static FunctionField mirrorX(int width, int height);
    /// (x + dx, y): every row shifted sideways.
    static FunctionField shiftRows(int width, int height, float dx);
    /// (x − W − 1, y): everything lands left of the raster.
    static FunctionField offLeft(int width, int height);
    /// (x + W + 1, y): everything lands right of the raster.
    static FunctionField offRight(int width, int height);
    /// The identity, unmappable exactly at (x, y).
    static FunctionField failingAt(int width, int height, float x, float y);
    /// Unmappable everywhere.
    static FunctionField nanEverywhere(int width, int height);

private:
    int m_width, m_height, m_inputWidth, m_inputHeight;
    Map m_map;
    Predicate m_unmappable;
    ControlPointList m_points;
};

/// Counts the mapping calls made to another field (which must outlive it), the distinct
/// calling threads and the most calls in flight at once; optionally records the coordinates.
class CountingField : public VectorField {
public:
    explicit CountingField(const VectorField& inner, bool recordCoordinates = false);

    int getHeight() const override { return m_inner.getHeight(); }
    int getWidth() const override { return m_inner.getWidth(); }
    int getInputWidth() const override { return m_inner.getInputWidth(); }
    int getInputHeight() const override { return m_inner.getInputHeight(); }
    float mapX(float x, float y) const override;
    float mapY(float x, float y) const override;
    Point<float, 2> map(float x, float y) const override;
    bool tryMap(float x, float y, Point<float, 2>& out) const override;
    ControlPointList getControlPoints() const override { return m_inner.getControlPoints(); }

    long long mapCalls() const { return m_map.load(); }
    long long mapXCalls() const { return m_mapX.load(); }
    long long mapYCalls() const { return m_mapY.load(); }
    long long tryMapCalls() const { return m_tryMap.load(); }
    long long totalCalls() const { return mapCalls() + mapXCalls() + mapYCalls() + tryMapCalls(); }
    std::size_t distinctThreads() const;
    int maxInFlight() const { return m_maxInFlight.load(); }
    /// The recorded coordinates (in no particular order across threads).
    std::vector<Point<float, 2>> coordinates() const;
    void reset();

private:
    class Call;
    const VectorField& m_inner;
    const bool m_record;
    mutable std::atomic<long long> m_map{0}, m_mapX{0}, m_mapY{0}, m_tryMap{0};
    mutable std::atomic<int> m_inFlight{0}, m_maxInFlight{0};
    mutable std::mutex m_mutex;  // guards the two sets below
    mutable std::set<std::thread::id> m_threads;
    mutable std::vector<Point<float, 2>> m_coordinates;
};

/// A field answering from an explicit node table: nodeCols × nodeRows nodes spread evenly
/// over [0, W] × [0, H] (row-major values and "mapped" flags), bilinear in between. A point
/// of a cell with an unmapped node is unmappable; points outside the domain are clamped onto it.
class GridField : public VectorField {
public:
    GridField(int width, int height, int nodeCols, int nodeRows, std::vector<Point<float, 2>> values,
              std::vector<bool> mapped = {});

    int getHeight() const override { return m_height; }
    int getWidth() const override { return m_width; }
    Point<float, 2> map(float x, float y) const override;

private:
    int m_width, m_height, m_cols, m_rows;
    std::vector<Point<float, 2>> m_values;
    std::vector<bool> m_mapped;
};

}  // namespace Halvane::Transforms::Testing
