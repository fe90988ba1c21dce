/*
 * Fills holes in a UV grid from their edges inwards, and can first turn outliers into holes.
 * BoundaryWalker names an invalid cell beside an open one, pairsFor() collects sample pairs around
 * it, and their weighted prediction is stored before the walker moves on. Until the walk ends,
 * predictions are stored 100 too low, so that later cells can build on them yet weigh them less
 * than measured UVs. The marking pass feeds the filling pass only if the caller's marker has u
 * below -998.
 */
#include "PlyraControl/channels/UVExtrapolation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace UVExtrapolation {

namespace {

using Cell = Point<int, 2>;

// Taken off when a prediction is stored and added back at the end: u = 0.4 waits as -99.6. A cell
// without pairs waits as -107, which is neither invalid nor usable, so the walk may cross it but
// no pair uses it.
const Point<double, 2> kExtrapolatedShift{100.0, 100.0};
const Point<double, 2> kNoPairs{-7.0, -7.0};
constexpr int kPairCapacity = 64;

// Right, down, left, up: the walker needs this order of quarter turns, in which d + 1 and d + 3
// modulo 4 are the two sideways directions.
const std::array<Cell, 4> kDirections{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};

// No two steps share a direction, so no cell lies on two rays. Rays listed first win when the
// capacity runs out within a pass.
const std::array<Cell, 48> kExtrapolationRays{{
    {1, 0}, {-1, 0}, {0, 1},  {0, -1},                                       // axes
    {1, 1}, {1, -1}, {-1, 1}, {-1, -1},                                      // diagonals
    {1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1},  // 1:2
    {1, 3}, {1, -3}, {-1, 3}, {-1, -3}, {3, 1}, {3, -1}, {-3, 1}, {-3, -1},  // 1:3
    {2, 3}, {2, -3}, {-2, 3}, {-2, -3}, {3, 2}, {3, -2}, {-3, 2}, {-3, -2},  // 2:3
    {1, 4}, {1, -4}, {-1, 4}, {-1, -4}, {4, 1}, {4, -1}, {-4, 1}, {-4, -1},  // 1:4
    {3, 4}, {3, -4}, {-3, 4}, {-3, -4}, {4, 3}, {4, -3}, {-4, 3}, {-4, -3},  // 3:4
}};

class Grid {
public:
    Grid(std::vector<Sample>& samples, int columns, int rows) : m_samples(samples), m_columns(columns), m_rows(rows) {}

    bool contains(const Cell& c) const { return c.x >= 0 && c.y >= 0 && c.x < m_columns && c.y < m_rows; }
    Sample& at(const Cell& c) const { return m_samples[static_cast<std::size_t>(c.x + c.y * m_columns)]; }
    const Point<double, 2>& uv(const Cell& c) const { return at(c).second; }

    bool isInvalid(const Cell& c) const { return contains(c) && uv(c).x < -998.0; }
    bool isExtrapolated(const Cell& c) const {
        return contains(c) && std::abs(uv(c).x + 100.0) < 2.0 && std::abs(uv(c).y + 100.0) < 2.0;
    }
    bool isUsable(const Cell& c) const { return contains(c) && std::abs(uv(c).x) < 102.0 && std::abs(uv(c).y) < 102.0; }
    bool isMeasured(const Cell& c) const { return contains(c) && std::abs(uv(c).x) < 2.0 && std::abs(uv(c).y) < 2.0; }
    // Outside the grid a cell is neither open nor invalid, so "not open" means a hole or the
    // grid's edge.
    bool isOpen(const Cell& c) const { return contains(c) && !isInvalid(c); }

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

private:
    std::vector<Sample>& m_samples;
    int m_columns;
    int m_rows;
};

double distance(const Point<double, 2>& a, const Point<double, 2>& b) {
    const Point<double, 2> d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

double squaredDistance(const Point<double, 2>& a, const Point<double, 2>& b) {
    const Point<double, 2> d = a - b;
    return d.x * d.x + d.y * d.y;
}

// Walks the border of the invalid areas: stands on a cell facing a direction whose cell (the
// target) is invalid.
class BoundaryWalker {
public:
    explicit BoundaryWalker(const Grid& grid) : m_grid(grid) {}

    Cell target() const { return m_cell + kDirections[static_cast<std::size_t>(m_direction)]; }

    // Relies on the row by row scan: every cell before the first hole is open, so the one to its
    // left, or above it in column 0, can be stood on. False when there is no hole or no open cell.
    bool start() {
        Cell first;
        if (!findFirst([this](const Cell& c) { return m_grid.isInvalid(c); }, first))
            return false;
        if (first.x >= 1) {
            place({first.x - 1, first.y}, 0);
        } else if (first.y >= 1) {
            place({0, first.y - 1}, 1);
        } else {
            // The hole is at (0, 0), so the first open cell is sought instead; the cell to its
            // left, or above it in column 0, must be a hole.
            Cell open;
            if (!findFirst([this](const Cell& c) { return m_grid.isOpen(c); }, open))
                return false;
            place(open, open.x != 0 ? 2 : 3);
        }
        return true;
    }

    // The present target must have its new UV by now: when the local border is done, start() takes
    // over and would otherwise find the same cell again.
    bool advance() {
        bool remembered = false;
        Cell outside;
        // Every step ends on a border the grid has; the cap only guards against a grid that
        // breaks the walk's assumptions.
        const long cap = 16L * (static_cast<long>(m_grid.columns()) * m_grid.rows() + 4);
        for (long step = 0; step < cap; ++step) {
            int moves = 0;
            // Goes round the same target: from (0, 0) facing right to (1, 0), the move leads to
            // (1, 1) facing up, again to (1, 0). After three moves all four sides have been seen
            // and no border is left to follow.
            while (m_grid.isOpen(m_cell + diagonal(m_direction))) {
                m_cell = m_cell + diagonal(m_direction);
                m_direction = (m_direction + 3) % 4;
                if (++moves == 3)
                    return start();
            }
            // Stepping sideways makes the diagonal cell, just found not open, the target; turning
            // does the same with the side cell. Either way the new target is a hole or outside the
            // grid.
            const Cell side = m_cell + kDirections[static_cast<std::size_t>((m_direction + 1) % 4)];
            if (m_grid.isOpen(side))
                m_cell = side;
            else
                m_direction = (m_direction + 1) % 4;
            const Cell t = target();
            if (m_grid.contains(t))
                return true;
            // Outside targets lead along the grid's edge. Meeting the first one again means a full
            // lap without a hole, but holes may remain further in, so start() scans for them.
            if (!remembered) {
                remembered = true;
                outside = t;
            } else if (t.x == outside.x && t.y == outside.y) {
                return start();
            }
        }
        return start();
    }

private:
    template <typename Test>
    bool findFirst(Test test, Cell& found) const {
        for (int r = 0; r < m_grid.rows(); ++r)
            for (int c = 0; c < m_grid.columns(); ++c)
                if (test(Cell{c, r})) {
                    found = {c, r};
                    return true;
                }
        return false;
    }

    static Cell diagonal(int d) {
        return kDirections[static_cast<std::size_t>(d)] + kDirections[static_cast<std::size_t>((d + 1) % 4)];
    }

    void place(const Cell& cell, int direction) {
        m_cell = cell;
        m_direction = direction;
    }

    const Grid& m_grid;
    Cell m_cell{-1, -1};
    int m_direction = 0;
};

std::vector<std::pair<Cell, Cell>> pairsFor(const Grid& grid, const Cell& target, int capacity) {
    std::vector<std::pair<Cell, Cell>> pairs;
    struct RayState {
        Cell step;
        Cell near;
        Cell far;
        bool taken = false;
    };
    std::array<RayState, kExtrapolationRays.size()> rays;
    for (std::size_t i = 0; i < rays.size(); ++i) {
        const Cell s = kExtrapolationRays[i];
        rays[i] = {s, target + s, target + s * 3, false};
    }
    int limit = std::max(grid.columns(), grid.rows());
    if (limit <= 1)
        return pairs;
    int found = 0;
    double weightSum = 0.0;
    bool limited = false;
    const Point<double, 2> targetPosition = grid.at(target).first;
    for (int pass = 1; pass < limit; ++pass) {
        const bool anyInside = std::any_of(rays.begin(), rays.end(),
                                           [&grid](const RayState& r) { return !r.taken && grid.contains(r.far); });
        if (!anyInside || found >= capacity)
            break;
        for (RayState& ray : rays) {
            if (found >= capacity)
                break;
            if (ray.taken)
                continue;
            double weight = 0.0;
            // The first pair adds weight 0, so until a second is taken the quotient below is NaN
            // or infinite and cannot shorten the search.
            if (found >= 1 && grid.contains(ray.far)) {
                weight = 1.0 / distance(targetPosition, grid.at(ray.far).first);
                if (grid.isExtrapolated(ray.near))
                    weight *= 0.5;
                if (grid.isExtrapolated(ray.far))
                    weight *= 0.5;
            }
            // A ray counts as negligible when it is far off or its far cell has left the grid
            // (weight 0). If this happens in pass 5, the limit becomes 9 and passes 6 to 8 still
            // run.
            if (!limited && weight / weightSum < 0.001) {
                limited = true;
                limit = pass + 4;
            }
            if (grid.isUsable(ray.near) && grid.isUsable(ray.far)) {
                ray.taken = true;
                pairs.emplace_back(ray.near, ray.far);
                ++found;
                weightSum += weight;
            } else {
                // Near waits at the first measured cell while far goes on. For target (5, 5) and
                // step (1, 0), (6, 5) and (8, 5) are followed by (6, 5) and (9, 5) if (6, 5) is
                // measured, else by (7, 5) and (9, 5).
                if (!grid.isMeasured(ray.near))
                    ray.near = ray.near + ray.step;
                ray.far = ray.far + ray.step;
            }
        }
    }
    return pairs;
}

Point<double, 2> unshifted(const Point<double, 2>& uv) {
    return uv.x < -50.0 ? uv + kExtrapolatedShift : uv;
}

}  // namespace

// All jumps are measured before the first marker is written, so marks made here cannot raise the
// jump of a cell still to be judged.
void invalidateErroneousUVPoints(std::vector<Sample>& samples, int columns, int rows, const Point<double, 2>& marker) {
    Grid grid(samples, columns, rows);
    struct Jump {
        Cell cell;
        double jump;
    };
    std::vector<Jump> jumps;
    jumps.reserve(samples.size());
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const Cell cell{c, r};
            const Point<double, 2> uv = grid.uv(cell);
            if (uv.x == marker.x && uv.y == marker.y)
                continue;
            double jump = 0.0;
            for (const Cell n : {Cell{c - 1, r}, Cell{c, r - 1}, Cell{c + 1, r}, Cell{c, r + 1}})
                if (grid.contains(n))
                    jump = std::max(jump, squaredDistance(uv, grid.uv(n)));
            jumps.push_back({cell, jump});
        }
    }
    std::stable_sort(jumps.begin(), jumps.end(), [](const Jump& a, const Jump& b) { return a.jump < b.jump; });
    if (jumps.empty())
        return;
    // With sorted jumps 1, 1.5, 2.8, 6 and 7, the accepted one climbs to 2.8; 6 is more than 5.6,
    // so 6 and 7 are marked.
    double accepted = jumps.front().jump;
    bool cutting = false;
    for (const Jump& j : jumps) {
        if (cutting) {
            grid.at(j.cell).second = marker;
        } else if (j.jump > accepted) {
            if (j.jump > 2.0 * accepted) {
                grid.at(j.cell).second = marker;
                cutting = true;
            } else {
                accepted = j.jump;
            }
        }
    }
}

std::vector<std::pair<Point<int, 2>, Point<int, 2>>> findExtrapolationPairs(const std::vector<Sample>& samples,
                                                                            int columns, int rows,
                                                                            const Point<int, 2>& target, int capacity) {
    // The cast holds only while pairsFor() does nothing but read: Grid hands out mutable samples.
    Grid grid(const_cast<std::vector<Sample>&>(samples), columns, rows);
    if (!grid.contains(target))
        return {};
    return pairsFor(grid, target, capacity);
}

void extrapolateInvalidUVPoints(std::vector<Sample>& samples, int columns, int rows) {
    Grid grid(samples, columns, rows);
    BoundaryWalker walker(grid);
    walker.start();
    for (;;) {
        const Cell target = walker.target();
        // A target outside the grid on any side ends the walk (a grid without invalid samples
        // leaves the walker before its first row).
        if (!grid.contains(target))
            break;
        const auto pairs = pairsFor(grid, target, kPairCapacity);
        Point<double, 2> result = kNoPairs;
        if (!pairs.empty()) {
            const Point<double, 2> t = grid.at(target).first;
            Point<double, 2> sum{0.0, 0.0};
            double weightSum = 0.0;
            for (const auto& pair : pairs) {
                const Sample& a = grid.at(pair.first);
                const Sample& b = grid.at(pair.second);
                double weight = 1.0 / distance(t, b.first);
                if (grid.isExtrapolated(pair.first) || grid.isExtrapolated(pair.second))
                    weight *= 0.5;
                const Point<double, 2> uvA = unshifted(a.second);
                const Point<double, 2> uvB = unshifted(b.second);
                // Extends the line from b through a to the target. With the target at x = 0, a at
                // 10 (u = 0.5) and b at 30 (u = 0.7), k is 10 / 20 and the prediction 0.5 - 0.2 x
                // 0.5 = 0.4.
                const double k = (std::abs(a.first.x - t.x) + std::abs(a.first.y - t.y)) /
                                 (std::abs(b.first.x - a.first.x) + std::abs(b.first.y - a.first.y));
                const Point<double, 2> prediction = uvA + (uvA - uvB) * k;
                sum += prediction * weight;
                weightSum += weight;
            }
            result = sum * (1.0 / weightSum);
        }
        // Must precede advance(), which treats this cell as open; later targets may also use the
        // value.
        grid.at(target).second = result - kExtrapolatedShift;
        if (!walker.advance())
            break;
    }
    // Has to wait for the end of the walk, as the shift is what marks a UV as predicted.
    for (Sample& sample : samples)
        if (sample.second.x < -50.0)
            sample.second = sample.second + kExtrapolatedShift;
}

}  // namespace UVExtrapolation
