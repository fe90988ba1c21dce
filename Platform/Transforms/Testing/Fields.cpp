/*
 * Supplies three kinds of vector field for tests: one computed by a callable, one that wraps
 * another field and watches its use, and one interpolated from a node table. The callable and
 * table fields answer an unmappable point with a pair of NaNs from map. The named factories only
 * choose the callable and the predicate. The wrapper forwards each mapping call to the inner field
 * and keeps a Call object alive meanwhile; its counters are atomics, while thread ids and
 * coordinates share a mutex.
 */
#include "Transforms/Testing/Fields.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Halvane::Transforms::Testing {

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

FunctionField::FunctionField(int width, int height, Map map, Predicate unmappable, ControlPointList points,
                             int inputWidth, int inputHeight)
    : m_width(width), m_height(height), m_inputWidth(inputWidth), m_inputHeight(inputHeight), m_map(std::move(map)),
      m_unmappable(std::move(unmappable)), m_points(std::move(points)) {}

Point<float, 2> FunctionField::map(float x, float y) const {
    // An empty predicate means that no point is refused; calling an empty std::function would
    // throw. The predicate is asked first, so m_map never runs at a refused point.
    if (m_unmappable && m_unmappable(x, y))
        return {kNaN, kNaN};
    return m_map(x, y);
}

FunctionField FunctionField::identity(int width, int height) {
    return FunctionField(width, height, [](float x, float y) { return Point<float, 2>(x, y); });
}

FunctionField FunctionField::affine(int width, int height, float a, float b, float c, float d, float e, float f) {
    return FunctionField(width, height, [=](float x, float y) {
        // The sums are formed in double and rounded to float once, at the end.
        return Point<float, 2>(static_cast<float>(double(a) * x + double(b) * y + c),
                               static_cast<float>(double(d) * x + double(e) * y + f));
    });
}

FunctionField FunctionField::mirrorX(int width, int height) {
    // Takes [0, W] onto itself in reverse: with width 100, x = 30 becomes 70 and x = 0 becomes
    // 100.
    return FunctionField(width, height, [width](float x, float y) { return Point<float, 2>(float(width) - x, y); });
}

FunctionField FunctionField::shiftRows(int width, int height, float dx) {
    return FunctionField(width, height, [dx](float x, float y) { return Point<float, 2>(x + dx, y); });
}

FunctionField FunctionField::offLeft(int width, int height) {
    return FunctionField(width, height,
                         [width](float x, float y) { return Point<float, 2>(x - float(width) - 1.0f, y); });
}

FunctionField FunctionField::offRight(int width, int height) {
    return FunctionField(width, height,
                         [width](float x, float y) { return Point<float, 2>(x + float(width) + 1.0f, y); });
}

FunctionField FunctionField::failingAt(int width, int height, float fx, float fy) {
    return FunctionField(
        width, height, [](float x, float y) { return Point<float, 2>(x, y); },
        [fx, fy](float x, float y) { return x == fx && y == fy; });
}

FunctionField FunctionField::nanEverywhere(int width, int height) {
    return FunctionField(
        width, height, [](float x, float y) { return Point<float, 2>(x, y); }, [](float, float) { return true; });
}

// Marks one mapping call for as long as it lives. The constructor counts it and the destructor
// takes it out of flight. A named local in each forwarding method keeps it alive until the inner
// field's result has been computed, also when the inner call throws.
class CountingField::Call {
public:
    Call(const CountingField& field, std::atomic<long long>& counter, float x, float y) : m_field(field) {
        counter.fetch_add(1);
        // fetch_add returns the value before the addition, so the + 1 makes this call count
        // itself.
        const int now = field.m_inFlight.fetch_add(1) + 1;
        int seen = field.m_maxInFlight.load();
        // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
        // this thread has stored its value or another has stored one at least as high.
        while (now > seen && !field.m_maxInFlight.compare_exchange_weak(seen, now)) {
        }
        // The lock is held only until the constructor ends. Inner calls therefore still overlap,
        // which the in-flight maximum depends on.
        std::lock_guard<std::mutex> lock(field.m_mutex);
        field.m_threads.insert(std::this_thread::get_id());
        if (field.m_record)
            field.m_coordinates.emplace_back(x, y);
    }
    ~Call() { m_field.m_inFlight.fetch_sub(1); }

private:
    const CountingField& m_field;
};

CountingField::CountingField(const VectorField& inner, bool recordCoordinates)
    : m_inner(inner), m_record(recordCoordinates) {}

float CountingField::mapX(float x, float y) const {
    const Call call(*this, m_mapX, x, y);
    // Goes to the same method of the inner field, so calls the inner field makes on itself are not
    // counted.
    return m_inner.mapX(x, y);
}

float CountingField::mapY(float x, float y) const {
    const Call call(*this, m_mapY, x, y);
    return m_inner.mapY(x, y);
}

Point<float, 2> CountingField::map(float x, float y) const {
    const Call call(*this, m_map, x, y);
    return m_inner.map(x, y);
}

bool CountingField::tryMap(float x, float y, Point<float, 2>& out) const {
    const Call call(*this, m_tryMap, x, y);
    return m_inner.tryMap(x, y, out);
}

std::size_t CountingField::distinctThreads() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads.size();
}

std::vector<Point<float, 2>> CountingField::coordinates() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_coordinates;
}

void CountingField::reset() {
    // Assigning to an atomic yields the plain value, which lets the chain work. m_inFlight is left
    // alone because each live Call will still subtract its own 1.
    m_map = m_mapX = m_mapY = m_tryMap = 0;
    m_maxInFlight = 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.clear();
    m_coordinates.clear();
}

GridField::GridField(int width, int height, int nodeCols, int nodeRows, std::vector<Point<float, 2>> values,
                     std::vector<bool> mapped)
    : m_width(width), m_height(height), m_cols(nodeCols), m_rows(nodeRows), m_values(std::move(values)),
      m_mapped(std::move(mapped)) {
    const std::size_t nodes = static_cast<std::size_t>(nodeCols) * nodeRows;
    // Two nodes per axis are the least that form a cell, and map relies on this when it limits the
    // cell index to m_cols - 2.
    if (nodeCols < 2 || nodeRows < 2 || m_values.size() != nodes || (!m_mapped.empty() && m_mapped.size() != nodes))
        throw std::invalid_argument("GridField: the node table does not match the grid");
    if (m_mapped.empty())
        m_mapped.assign(nodes, true);
}

Point<float, 2> GridField::map(float x, float y) const {
    // Must come before the clamp: a NaN would pass through it and then be converted to int.
    // Infinite coordinates are refused too, not clamped to the edge.
    if (!std::isfinite(x) || !std::isfinite(y))
        return {kNaN, kNaN};
    const double u = std::clamp(double(x), 0.0, double(m_width)) / m_width * (m_cols - 1);
    const double v = std::clamp(double(y), 0.0, double(m_height)) / m_height * (m_rows - 1);
    // The limit puts the far edge into the last cell. With width 100 and 5 columns, x = 100 gives
    // u = 4, i = 3 and tu = 1, so node i + 1 = 4 still exists.
    const int i = std::min(static_cast<int>(u), m_cols - 2);
    const int j = std::min(static_cast<int>(v), m_rows - 2);
    const double tu = u - i, tv = v - j;
    const auto at = [&](int r, int c) -> const Point<float, 2>& {
        return m_values[static_cast<std::size_t>(r) * m_cols + c];
    };
    // All four corners count, even those with zero weight: a query exactly on a mapped node fails
    // if another corner of the chosen cell is unmapped.
    for (int r = j; r <= j + 1; ++r)
        for (int c = i; c <= i + 1; ++c)
            if (!m_mapped[static_cast<std::size_t>(r) * m_cols + c])
                return {kNaN, kNaN};
    // a and b are the upper corners, c and d the lower ones. With tu = 0.25 and tv = 0 the result
    // is 0.75 a + 0.25 b.
    const auto lerp = [&](double a, double b, double c, double d) {
        return (1 - tv) * ((1 - tu) * a + tu * b) + tv * ((1 - tu) * c + tu * d);
    };
    return {static_cast<float>(lerp(at(j, i).x, at(j, i + 1).x, at(j + 1, i).x, at(j + 1, i + 1).x)),
            static_cast<float>(lerp(at(j, i).y, at(j, i + 1).y, at(j + 1, i).y, at(j + 1, i + 1).y))};
}

}  // namespace Halvane::Transforms::Testing
