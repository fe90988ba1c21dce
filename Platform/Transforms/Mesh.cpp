/*
 * Implements an image warp defined by a grid of control points: their displacements are
 * interpolated into a map from original to current positions, and that map is inverted numerically
 * for the way back. Edits change points under the owner's mutex and touch the owner; a later map
 * call takes a snapshot of the displacements through a LazyState and computes on that instead of
 * on the live points. Forward mapping needs the displacements alone, while reverse mapping also
 * builds an index of cell boxes that supplies starting points for Newton's method. Row and column
 * curves point into the same points and frame, so they are rebuilt whenever those are replaced.
 */
#include "Transforms/Mesh.h"

#include "Transforms/detail/LazyState.h"
#include "Transforms/detail/MeshFrame.h"
#include "Transforms/detail/MeshSurface.h"
#include "Transforms/detail/PointOwner.h"
#include "Transforms/detail/XmlForms.h"

#include "Common/Format.h"
#include "Common/HalvaneException.h"

#include "Common/ParallelFor.h"

#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Halvane::Transforms {

using detail::Jacobian;
using detail::MeshGeometry;
using detail::P2;
using detail::PointOwnerAccess;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Two lines each way are the minimum because later code divides by the line count minus one and
// looks for a cell between two neighbouring lines.
void checkMeshSize(int rows, int cols, int width, int height) {
    if (rows < 2 || cols < 2 || rows > kMaxGridDimension || cols > kMaxGridDimension || width < 1 || height < 1 ||
        width > kMaxImageDimension || height > kMaxImageDimension) {
        HALVANE_THROW(HalvaneException, formatWString(L"Mesh: invalid grid (%d rows, %d columns, size %d x %d)", rows,
                                                      cols, width, height));
    }
}

// A closed box. The default has x1 < x0, which marks it as empty: contains refuses every point,
// and code walking the boxes tests x1 >= x0 before using one.
struct Box {
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool contains(const P2& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    void include(const P2& p) {
        // An empty box takes the first point as both corners. Merging instead would drag in the
        // default corner: (5, 7) must give 5, 7, 5, 7 and not 0, 0, 5, 7.
        if (x1 < x0) {
            *this = {p.x, p.y, p.x, p.y};
            return;
        }
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
};

// The reverse map of one state of a mesh: a snapshot of its displacements, the grown image
// box of every cell and a bucket grid over those boxes.
struct MeshIndex {
    MeshGeometry geometry;
    std::vector<P2> displacement;  // row-major
    // True when every displacement is exactly zero; inverse() then answers its input without
    // searching.
    bool identity = true;
    std::vector<Box> cellBoxes;  // row-major cells; empty for an unmappable cell
    Box bounds;
    int bucketCols = 1, bucketRows = 1;
    double bucketW = 1, bucketH = 1;
    // The cells of bucket b are bucketCells from index bucketStart[b] up to, but not including,
    // bucketStart[b + 1]. A cell is listed in every bucket its box touches, so one bucket is
    // enough for a lookup.
    std::vector<int> bucketStart;
    std::vector<int> bucketCells;
    std::vector<int> boundaryNodes;

    P2 node(int r, int c) const { return displacement[static_cast<std::size_t>(r) * geometry.cols + c]; }
    // The node's place on the nominal grid plus its displacement, not the control point's stored
    // position.
    P2 current(int r, int c) const {
        return P2(geometry.nodeX[static_cast<std::size_t>(c)], geometry.nodeY[static_cast<std::size_t>(r)]) +
               node(r, c);
    }
    P2 map(const P2& p, Jacobian* j) const {
        return detail::evaluateSurface(
            geometry, [this](int r, int c) { return node(r, c); }, p, j);
    }

    // Call once on a fresh snapshot: bounds and boundaryNodes are only added to here, never reset.
    void build() {
        const MeshGeometry& g = geometry;
        const int cellCols = g.cols - 1;
        const int cellRows = g.rows - 1;
        cellBoxes.assign(static_cast<std::size_t>(cellCols) * cellRows, Box{});
        const auto accessor = [this](int r, int c) { return node(r, c); };
        // Each call writes the boxes of its own cell row and nothing else shared, so rows can run
        // in parallel without a lock.
        const auto boxRow = [&](int j) {
            for (int i = 0; i < cellCols; ++i) {
                Box box;
                bool finite = true;
                // Samples the cell at parameters 0, 0.5 and 1 in each direction: the four corners,
                // the four edge middles and the centre.
                for (int sv = 0; sv <= 2; ++sv) {
                    for (int su = 0; su <= 2; ++su) {
                        P2 d;
                        detail::evaluateCell(g, accessor, i, su / 2.0, j, sv / 2.0, d, nullptr, nullptr);
                        const P2 source(
                            g.nodeX[static_cast<std::size_t>(i)] +
                                su / 2.0 *
                                    (g.nodeX[static_cast<std::size_t>(i) + 1] - g.nodeX[static_cast<std::size_t>(i)]),
                            g.nodeY[static_cast<std::size_t>(j)] +
                                sv / 2.0 *
                                    (g.nodeY[static_cast<std::size_t>(j) + 1] - g.nodeY[static_cast<std::size_t>(j)]));
                        const P2 image = source + d;
                        // One sample that is not finite spoils the whole cell. Its entry in
                        // cellBoxes then stays empty, so it enters neither the bounds nor any
                        // bucket.
                        finite = finite && detail::isFinite(image);
                        box.include(image);
                    }
                }
                if (!finite)
                    continue;
                // Nine samples can miss a bulge of the curved surface between them, so the box is
                // widened by half a unit plus a tenth of its longer side. A box of 100 by 40 grows
                // by 0.5 + 10 = 10.5 on every side.
                const double grow = 0.5 + 0.1 * std::max(box.x1 - box.x0, box.y1 - box.y0);
                cellBoxes[static_cast<std::size_t>(j) * cellCols + i] = {box.x0 - grow, box.y0 - grow, box.x1 + grow,
                                                                         box.y1 + grow};
            }
        };
        // Small grids are not worth the cost of starting tasks; 64 rows of 64 cells just reach the
        // limit. Isolation keeps a thread that waits for the rows from picking up outside tasks,
        // such as an outer loop's that would ask for this unfinished index.
        if (cellRows * cellCols >= 4096) {
            tbb::this_task_arena::isolate([&] { Common::parallelFor(0, cellRows, boxRow); });
        } else {
            for (int j = 0; j < cellRows; ++j)
                boxRow(j);
        }
        // Empty boxes are skipped, or their default corners would stretch the bounds toward the
        // coordinate origin.
        for (const Box& box : cellBoxes)
            if (box.x1 >= box.x0) {
                bounds.include(P2(box.x0, box.y0));
                bounds.include(P2(box.x1, box.y1));
            }
        // About one bucket per cell.
        bucketCols = cellCols;
        bucketRows = cellRows;
        // The extra last entry lets bucketStart[b + 1] be read for the last bucket too. If no cell
        // can be mapped, all entries stay zero and every bucket reads as empty.
        bucketStart.assign(static_cast<std::size_t>(bucketCols) * bucketRows + 1, 0);
        if (bounds.x1 >= bounds.x0) {
            // The lower limit keeps the divisor in bucketX and bucketY above zero.
            bucketW = std::max((bounds.x1 - bounds.x0) / bucketCols, 1e-300);
            bucketH = std::max((bounds.y1 - bounds.y0) / bucketRows, 1e-300);
            std::vector<int> counts(static_cast<std::size_t>(bucketCols) * bucketRows, 0);
            // Counting and filling both walk the buckets through this one lambda. They must visit
            // the same buckets for a box, or the fill would run past the room counted for it.
            const auto forBuckets = [&](const Box& box, auto&& visit) {
                const int bx0 = bucketX(box.x0), bx1 = bucketX(box.x1);
                const int by0 = bucketY(box.y0), by1 = bucketY(box.y1);
                for (int by = by0; by <= by1; ++by)
                    for (int bx = bx0; bx <= bx1; ++bx)
                        visit(by * bucketCols + bx);
            };
            for (const Box& box : cellBoxes)
                if (box.x1 >= box.x0)
                    forBuckets(box, [&](int b) { ++counts[static_cast<std::size_t>(b)]; });
            // Running sums turn counts into start positions: counts 2, 0, 3 give 0, 2, 2, 5.
            for (std::size_t b = 0; b < counts.size(); ++b)
                bucketStart[b + 1] = bucketStart[b] + counts[b];
            bucketCells.assign(static_cast<std::size_t>(bucketStart.back()), 0);
            // The next free slot of each bucket, starting at the bucket's first. bucketStart
            // itself has to stay unchanged for the lookups.
            std::vector<int> fill(bucketStart.begin(), bucketStart.end() - 1);
            for (std::size_t cell = 0; cell < cellBoxes.size(); ++cell)
                if (cellBoxes[cell].x1 >= cellBoxes[cell].x0)
                    forBuckets(cellBoxes[cell], [&](int b) {
                        bucketCells[static_cast<std::size_t>(fill[static_cast<std::size_t>(b)]++)] =
                            static_cast<int>(cell);
                    });
        }
        // Row-major numbers of the nodes on the grid's rim, the starting points for targets no
        // cell accounts for. In a 3 x 3 grid this is every node but number 4.
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.cols; ++c)
                if (r == 0 || c == 0 || r == g.rows - 1 || c == g.cols - 1)
                    boundaryNodes.push_back(r * g.cols + c);
    }

    // The right edge of the bounds would fall one past the last bucket, hence the clamp: with
    // bounds from 0 to 100 and 4 buckets, x = 100 gives 4 and becomes 3.
    int bucketX(double x) const {
        return std::clamp(static_cast<int>(std::floor((x - bounds.x0) / bucketW)), 0, bucketCols - 1);
    }
    int bucketY(double y) const {
        return std::clamp(static_cast<int>(std::floor((y - bounds.y0) / bucketH)), 0, bucketRows - 1);
    }

    // Finds s with map(s) = t. The candidate cells of t's bucket are tried first, and a root
    // counts only if it lies in the cell it was sought in; when none does, a last search starts
    // from the rim. Where the warp folds and several originals fit, the lowest-numbered cell with
    // an accepted root wins, because buckets list their cells in ascending order.
    bool inverse(const P2& t, P2& s) const {
        if (!detail::isFinite(t))
            return false;
        if (identity) {
            s = t;
            return true;
        }
        const MeshGeometry& g = geometry;
        const auto evaluate = [this](const P2& p, P2& f, Jacobian& j) { f = map(p, &j); };
        if (bounds.contains(t)) {
            const int bucket = bucketY(t.y) * bucketCols + bucketX(t.x);
            const int cellCols = g.cols - 1;
            for (int k = bucketStart[static_cast<std::size_t>(bucket)];
                 k < bucketStart[static_cast<std::size_t>(bucket) + 1]; ++k) {
                const int cell = bucketCells[static_cast<std::size_t>(k)];
                // A bucket lists cells that touch it anywhere, so the cell's own box still has to
                // be checked against t.
                if (!cellBoxes[static_cast<std::size_t>(cell)].contains(t))
                    continue;
                const int j = cell / cellCols;
                const int i = cell % cellCols;
                double u = 0.5, v = 0.5;
                // The first guess treats the cell's image as a straight-sided quadrilateral, with
                // corners passed around its rim: (0, 0), (1, 0), (1, 1), (0, 1) in u and v. If
                // that has no answer, the cell's centre serves instead.
                if (!detail::bilinearInverse(current(j, i), current(j, i + 1), current(j + 1, i + 1), current(j + 1, i),
                                             t, u, v)) {
                    u = 0.5;
                    v = 0.5;
                }
                // The guess may lie up to a quarter cell outside, as a curved edge can pass beyond
                // the straight one, but no farther, so Newton's method starts near the cell.
                u = std::clamp(u, -0.25, 1.25);
                v = std::clamp(v, -0.25, 1.25);
                const double x0 = g.nodeX[static_cast<std::size_t>(i)], x1 = g.nodeX[static_cast<std::size_t>(i) + 1];
                const double y0 = g.nodeY[static_cast<std::size_t>(j)], y1 = g.nodeY[static_cast<std::size_t>(j) + 1];
                P2 solution;
                // The parameters become a source position here: in a cell from x = 100 to 200, u =
                // 0.3 starts at 130. Failing to converge only rules out this cell.
                if (!detail::dampedNewton(evaluate, t, P2(x0 + u * (x1 - x0), y0 + v * (y1 - y0)), solution))
                    continue;
                // A margin of a millionth of the cell size, 0.0001 for a cell 100 wide. Without
                // it, rounding could make both neighbours refuse a root on their shared edge.
                const double mx = 1e-6 * (x1 - x0), my = 1e-6 * (y1 - y0);
                // The iteration is free to wander into another cell; such a root is dropped here,
                // and the other cell gets its own turn if the bucket lists it.
                if (solution.x >= x0 - mx && solution.x <= x1 + mx && solution.y >= y0 - my && solution.y <= y1 + my) {
                    s = solution;
                    return true;
                }
            }
        }
        // Outside the warped image: start from the nearest border node.
        int best = -1;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int n : boundaryNodes) {
            const P2 c = current(n / g.cols, n % g.cols);
            const double d = detail::norm(c - t);
            // A NaN distance compares false, so a node with a NaN position is never chosen; if no
            // node has a finite distance, `best` stays -1 and the search fails.
            if (d < bestDistance) {
                bestDistance = d;
                best = n;
            }
        }
        if (best < 0)
            return false;
        const P2 seed(g.nodeX[static_cast<std::size_t>(best % g.cols)],
                      g.nodeY[static_cast<std::size_t>(best / g.cols)]);
        // There is no cell test on this path: the root is taken wherever it lies, which may be
        // outside the image.
        return detail::dampedNewton(evaluate, t, seed, s);
    }
};

}  // namespace

// Holds the whole state of a mesh. The two fields store a pointer to this object, and the curves
// point to its frame and points, so an Impl must stay at one address; Mesh therefore keeps it
// behind a unique_ptr and hands over the pointer.
struct Mesh::Impl {
    // Original → current, through a snapshot of the displacements taken at the first read
    // after an edit (a read during an edit sees whole states only).
    struct ForwardField final : VectorField {
        const Impl* impl;
        explicit ForwardField(const Impl* i) : impl(i) {}
        int getHeight() const override { return impl->frame.height; }
        int getWidth() const override { return impl->frame.width; }
        // mapX and mapY each compute the full position and drop half of it; map gives both
        // coordinates for the price of one.
        float mapX(float x, float y) const override { return map(x, y).x; }
        float mapY(float x, float y) const override { return map(x, y).y; }
        Point<float, 2> map(float x, float y) const override {
            const P2 f = impl->mapForward(P2(x, y));
            return {static_cast<float>(f.x), static_cast<float>(f.y)};
        }
        bool tryMap(float x, float y, Point<float, 2>& out) const override {
            const Point<float, 2> p = map(x, y);
            // The floats are tested, not the doubles, because a large finite double can become
            // infinite when narrowed. `out` is left alone on failure.
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return false;
            out = p;
            return true;
        }
        ControlPointList getControlPoints() const override { return impl->pointCopies(); }
    };
    // Current → original, through the lazily built index.
    struct ReverseField final : VectorField {
        const Impl* impl;
        explicit ReverseField(const Impl* i) : impl(i) {}
        int getHeight() const override { return impl->frame.height; }
        int getWidth() const override { return impl->frame.width; }
        float mapX(float x, float y) const override { return map(x, y).x; }
        float mapY(float x, float y) const override { return map(x, y).y; }
        Point<float, 2> map(float x, float y) const override {
            P2 s;
            // map has no other way to report a failed inversion, so both coordinates become NaN;
            // tryMap answers false instead.
            if (!impl->index()->inverse(P2(x, y), s))
                return {static_cast<float>(kNaN), static_cast<float>(kNaN)};
            return {static_cast<float>(s.x), static_cast<float>(s.y)};
        }
        bool tryMap(float x, float y, Point<float, 2>& out) const override {
            P2 s;
            if (!impl->index()->inverse(P2(x, y), s))
                return false;
            const Point<float, 2> p(static_cast<float>(s.x), static_cast<float>(s.y));
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return false;
            out = p;
            return true;
        }
        ControlPointList getControlPoints() const override { return impl->pointCopies(); }
    };

    // Its mutex guards the point values, and touching it marks the snapshots below as outdated.
    detail::PointOwner owner;
    detail::MeshFrame frame;
    MeshGeometry geometry;
    // Each point is its own allocation, so the raw pointers held by the curves and by callers
    // survive when the vector is moved.
    std::vector<std::unique_ptr<ControlPoint>> points;  // row-major
    std::vector<std::unique_ptr<CubicControlCurve>> rowCurves;
    std::vector<std::unique_ptr<CubicControlCurve>> columnCurves;
    ForwardField forward{this};
    ReverseField reverse{this};
    detail::LazyState<MeshIndex> forwardState;  // displacements only, no search structure
    detail::LazyState<MeshIndex> reverseIndex;

    Impl(int rows, int cols, int width, int height) : geometry(rows, cols, width, height) {
        frame.width = width;
        frame.height = height;
    }

    int rows() const { return geometry.rows; }
    int cols() const { return geometry.cols; }
    ControlPoint& point(int r, int c) const { return *points[static_cast<std::size_t>(r) * geometry.cols + c]; }

    // Points with the given current positions (row-major) and the grid as originals.
    template <typename Current>
    void createPoints(const Current& current) {
        points.clear();
        points.reserve(static_cast<std::size_t>(rows()) * cols());
        for (int r = 0; r < rows(); ++r)
            for (int c = 0; c < cols(); ++c) {
                const float ox = static_cast<float>(geometry.nodeX[static_cast<std::size_t>(c)]);
                const float oy = static_cast<float>(geometry.nodeY[static_cast<std::size_t>(r)]);
                // `current` is called once per node in row-major order and receives the node's
                // grid position, so it can return that position itself or add a displacement to
                // it.
                const std::pair<Point<float, 2>, std::wstring> value = current(r, c, ox, oy);
                points.push_back(std::make_unique<ControlPoint>(value.first.x, value.first.y, ox, oy, value.second));
                // From here on the point's setters lock and touch this owner.
                PointOwnerAccess::attach(*points.back(), &owner);
            }
        // The old curves refer to points destroyed above and must be replaced together with them.
        rowCurves.clear();
        columnCurves.clear();
        for (int r = 0; r < rows(); ++r) {
            std::vector<ControlPoint*> row;
            for (int c = 0; c < cols(); ++c)
                row.push_back(&point(r, c));
            rowCurves.push_back(makeCurveView(&frame, true, std::move(row)));
        }
        for (int c = 0; c < cols(); ++c) {
            std::vector<ControlPoint*> column;
            for (int r = 0; r < rows(); ++r)
                column.push_back(&point(r, c));
            columnCurves.push_back(makeCurveView(&frame, false, std::move(column)));
        }
    }

    P2 liveDisplacement(int r, int c) const {
        const ControlPoint& p = point(r, c);
        // Measured from the point's own original, while the map applies it at the grid node. A
        // point standing on its original gives exactly zero, which the identity test in
        // snapshotLocked relies on.
        return P2(double(p.getX()) - double(p.getOriginalX()), double(p.getY()) - double(p.getOriginalY()));
    }

    P2 mapForward(const P2& p) const { return forwardSnapshot()->map(p, nullptr); }

    // Call with the lock held.
    std::vector<P2> displacementsLocked() const {
        std::vector<P2> d;
        d.reserve(points.size());
        for (int r = 0; r < rows(); ++r)
            for (int c = 0; c < cols(); ++c)
                d.push_back(liveDisplacement(r, c));
        return d;
    }

    ControlPointList pointCopies() const {
        std::lock_guard<std::mutex> lock(owner.mutex);
        ControlPointList copies;
        copies.reserve(points.size());
        for (const auto& p : points)
            copies.push_back(PointOwnerAccess::valuesUnlocked(*p));
        return copies;
    }

    // Call with the lock held.
    std::shared_ptr<MeshIndex> snapshotLocked() const {
        auto snapshot = std::make_shared<MeshIndex>();
        snapshot->geometry = geometry;
        snapshot->displacement = displacementsLocked();
        // Compared with exact zero and not with a tolerance, so that the reverse shortcut never
        // swallows a small shift.
        snapshot->identity = std::all_of(snapshot->displacement.begin(), snapshot->displacement.end(),
                                         [](const P2& d) { return d.x == 0.0 && d.y == 0.0; });
        return snapshot;
    }

    // The work is split in two for LazyState: the outer lambda copies the displacements and relies
    // on the owner's lock being held, and the lambda it returns delivers the result. Here nothing
    // is left to compute in the second step.
    detail::LazyState<MeshIndex>::Ref forwardSnapshot() const {
        return forwardState.get(owner, [this] {
            std::shared_ptr<const MeshIndex> snapshot = snapshotLocked();
            return [snapshot] { return snapshot; };
        });
    }

    // Same split as in forwardSnapshot, but the costly build() is in the second step. It reads the
    // copied displacements alone, so it does not depend on the live points.
    detail::LazyState<MeshIndex>::Ref index() const {
        return reverseIndex.get(owner, [this] {
            std::shared_ptr<MeshIndex> snapshot = snapshotLocked();
            return [snapshot]() -> std::shared_ptr<const MeshIndex> {
                snapshot->build();
                return snapshot;
            };
        });
    }

    // Moves all points under one lock with a single touch, so a snapshot sees either none or all
    // of the change. It has to use the unlocked setter, since ControlPoint's own setters would
    // lock the same mutex again. `change` gets doubles and rounds to float just once.
    template <typename Change>
    void changeAll(Change&& change) {
        std::lock_guard<std::mutex> lock(owner.mutex);
        for (auto& p : points) {
            const Point<float, 2> moved = change(double(p->getX()), double(p->getY()));
            PointOwnerAccess::setCurrentUnlocked(*p, moved.x, moved.y);
        }
        owner.touch();
    }

    // A copy of `source`'s points and flag (the caller holds `source`'s lock).
    static std::unique_ptr<Impl> copyLocked(const Impl& source) {
        auto impl = std::make_unique<Impl>(source.rows(), source.cols(), source.frame.width, source.frame.height);
        impl->frame.bordered = source.frame.bordered;
        // The new points keep the source's identifiers but are attached to the new Impl's owner,
        // so later edits of one mesh do not touch the other.
        impl->createPoints([&](int r, int c, float, float) {
            const ControlPoint& p = source.point(r, c);
            return std::make_pair(Point<float, 2>(p.getX(), p.getY()), p.getUID());
        });
        return impl;
    }

    // Takes over `other`'s content, keeping this object's fields (callers hold references).
    void takeContent(Impl& other) {
        std::lock_guard<std::mutex> lock(owner.mutex);
        frame = other.frame;
        geometry = std::move(other.geometry);
        points = std::move(other.points);
        // The points still name the owner inside `other`, which may be destroyed soon after.
        for (auto& p : points)
            PointOwnerAccess::attach(*p, &owner);
        rowCurves = std::move(other.rowCurves);
        columnCurves = std::move(other.columnCurves);
        // The curves were made for the other frame: rebuild them on this one.
        for (auto& curve : rowCurves) {
            std::vector<ControlPoint*> ps;
            // The point pointers can be collected from the old curve because the points changed
            // vectors without changing address.
            for (int k = 0; k < curve->getNumberOfPoints(); ++k)
                ps.push_back(curve->getControlPoint(k));
            curve = makeCurveView(&frame, true, std::move(ps));
        }
        for (auto& curve : columnCurves) {
            std::vector<ControlPoint*> ps;
            for (int k = 0; k < curve->getNumberOfPoints(); ++k)
                ps.push_back(curve->getControlPoint(k));
            curve = makeCurveView(&frame, false, std::move(ps));
        }
        // Needed because the points were replaced without going through their setters; otherwise
        // the maps could go on using snapshots of the former content.
        owner.touch();
    }
};

std::unique_ptr<CubicControlCurve> Mesh::makeCurveView(const detail::MeshFrame* frame, bool horizontal,
                                                       std::vector<ControlPoint*> points) {
    return std::unique_ptr<CubicControlCurve>(new CubicControlCurve(frame, horizontal, std::move(points)));
}

Mesh::Mesh(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Mesh::Mesh(int rows, int cols, int width, int height) {
    checkMeshSize(rows, cols, width, height);
    m_impl = std::make_unique<Impl>(rows, cols, width, height);
    // Every point starts on its own grid position, so a new mesh has zero displacements and maps
    // each position to itself.
    m_impl->createPoints([](int, int, float ox, float oy) {
        return std::make_pair(Point<float, 2>(ox, oy), ControlPoint::CreateUID());
    });
}

Mesh::Mesh(const xercesc::DOMNode* meshElement) {
    const detail::PointElementReader reader(meshElement, meshTag());
    const int width = reader.wholeAttribute(L"width", 1, kMaxImageDimension);
    const int height = reader.wholeAttribute(L"height", 1, kMaxImageDimension);
    const int rows = reader.wholeAttribute(L"rows", 2, kMaxGridDimension);
    const int cols = reader.wholeAttribute(L"cols", 2, kMaxGridDimension);
    const bool uids = reader.boolAttribute(L"uids", false);
    // Asks for one line of two values per node, in row-major order, with identifiers if the
    // element says it has them. Otherwise each point gets a new identifier below.
    const std::vector<detail::PointLine> lines = reader.pointLines(rows * cols, 2, uids);
    m_impl = std::make_unique<Impl>(rows, cols, width, height);
    m_impl->createPoints([&](int r, int c, float, float) {
        const detail::PointLine& line = lines[static_cast<std::size_t>(r) * cols + c];
        return std::make_pair(Point<float, 2>(line.values[0], line.values[1]),
                              uids ? line.uid : ControlPoint::CreateUID());
    });
}

// Resamples the source's warp on a grid of another density. The displacements are copied under the
// source's lock and evaluated after its release, so the source can be edited while the new points
// are computed.
Mesh::Mesh(int rows, int cols, const Mesh& source) {
    const Impl& src = *source.m_impl;
    std::vector<P2> displacement;
    MeshGeometry sourceGeometry;
    bool bordered = false;
    {
        std::lock_guard<std::mutex> lock(src.owner.mutex);
        displacement = src.displacementsLocked();
        sourceGeometry = src.geometry;
        bordered = src.frame.bordered;
    }
    checkMeshSize(rows, cols, src.frame.width, src.frame.height);
    m_impl = std::make_unique<Impl>(rows, cols, src.frame.width, src.frame.height);
    m_impl->frame.bordered = bordered;
    const auto accessor = [&](int r, int c) {
        return displacement[static_cast<std::size_t>(r) * sourceGeometry.cols + c];
    };
    // The source's cell and parameter of new grid line k of n, exactly (nodes that the two
    // grids share get parameter 0 and keep their values bit for bit).
    const auto locate = [](int k, int n, int sourceLines, int& cell, double& t) {
        const long long numerator = static_cast<long long>(k) * (sourceLines - 1);
        cell = static_cast<int>(numerator / (n - 1));
        t = double(numerator % (n - 1)) / (n - 1);
        // The last new line comes out one cell past the end, so it is expressed as the far edge of
        // the last cell.
        if (cell >= sourceLines - 1) {
            cell = sourceLines - 2;
            t = 1.0;
        }
    };
    m_impl->createPoints([&](int r, int c, float ox, float oy) {
        int i = 0, j = 0;
        double tu = 0.0, tv = 0.0;
        locate(c, cols, sourceGeometry.cols, i, tu);
        locate(r, rows, sourceGeometry.rows, j, tv);
        P2 d;
        detail::evaluateCell(sourceGeometry, accessor, i, tu, j, tv, d, nullptr, nullptr);
        // The interpolated value is a displacement, so it is added to the new node's own grid
        // position.
        return std::make_pair(
            Point<float, 2>(static_cast<float>(double(ox) + d.x), static_cast<float>(double(oy) + d.y)),
            ControlPoint::CreateUID());
    });
}

Mesh::Mesh(const Mesh& other) {
    std::lock_guard<std::mutex> lock(other.m_impl->owner.mutex);
    m_impl = Impl::copyLocked(*other.m_impl);
}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other)
        return *this;
    // The copy is finished and the source's lock released before takeContent takes this mesh's
    // lock. As both are never held together, two threads assigning two meshes to each other cannot
    // deadlock.
    std::unique_ptr<Impl> copy;
    {
        std::lock_guard<std::mutex> lock(other.m_impl->owner.mutex);
        copy = Impl::copyLocked(*other.m_impl);
    }
    // A mesh that was moved from has no Impl and simply adopts the copy. Otherwise the content
    // goes into the existing Impl, so references from getForwardMesh and getReverseMesh stay
    // valid.
    if (m_impl)
        m_impl->takeContent(*copy);
    else
        m_impl = std::move(copy);
    return *this;
}

Mesh::Mesh(Mesh&& other) noexcept = default;

Mesh& Mesh::operator=(Mesh&& other) noexcept {
    if (this == &other)
        return *this;
    // Like copy assignment, this keeps the existing Impl, and with it the references to its
    // fields, when both sides have one. Assigning from a mesh without an Impl leaves this one
    // without it too.
    if (m_impl && other.m_impl)
        m_impl->takeContent(*other.m_impl);
    else
        m_impl = std::move(other.m_impl);
    return *this;
}

Mesh::~Mesh() = default;

int Mesh::getRows() const {
    return m_impl->rows();
}
int Mesh::getCols() const {
    return m_impl->cols();
}
int Mesh::getWidth() const {
    return m_impl->frame.width;
}
int Mesh::getHeight() const {
    return m_impl->frame.height;
}

// The owner is not touched: snapshots hold geometry and displacements but not this flag, so they
// stay valid and the revision does not change.
void Mesh::setIsBordered(bool bordered) {
    std::lock_guard<std::mutex> lock(m_impl->owner.mutex);
    m_impl->frame.bordered = bordered;
}

bool Mesh::isBordered() const {
    return m_impl->frame.bordered;
}

Revision Mesh::getRevision() const {
    return m_impl->owner.revision();
}

// The text is completed under the lock, so it shows one consistent state, and written after the
// release, so a slow stream does not hold up edits. `inner` adds each point's identifier to its
// line.
void Mesh::toXml(std::wostream& out, int indent, bool inner) const {
    std::wstring text;
    {
        std::lock_guard<std::mutex> lock(m_impl->owner.mutex);
        detail::appendStartTag(text, indent, meshTag(),
                               {{L"width", m_impl->frame.width},
                                {L"height", m_impl->frame.height},
                                {L"rows", m_impl->rows()},
                                {L"cols", m_impl->cols()}},
                               inner);
        for (const auto& p : m_impl->points)
            detail::appendPointLine(text, indent + 1, {p->getX(), p->getY()}, inner ? &p->getUID() : nullptr);
    }
    detail::appendEndTag(text, indent, meshTag());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

VectorField& Mesh::getForwardMesh() {
    return m_impl->forward;
}
const VectorField& Mesh::getForwardMesh() const {
    return m_impl->forward;
}
VectorField& Mesh::getReverseMesh() {
    return m_impl->reverse;
}
const VectorField& Mesh::getReverseMesh() const {
    return m_impl->reverse;
}

// Turns the current positions from the x axis toward the y axis; around (0, 0), 90 degrees takes
// (10, 0) to about (0, 10). The originals stay, so the rotation becomes part of the displacements.
void Mesh::rotate(float angleDegrees, float centreX, float centreY) {
    const double radians = double(angleDegrees) * (3.14159265358979323846 / 180.0);
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double cx = centreX, cy = centreY;
    m_impl->changeAll([&](double x, double y) {
        return Point<float, 2>(static_cast<float>(cx + (x - cx) * c - (y - cy) * s),
                               static_cast<float>(cy + (x - cx) * s + (y - cy) * c));
    });
}

// Reflects across the vertical line x = x0: with x0 = 100, a point at 30 goes to 170. Points keep
// their row and column, so the order of columns on screen is reversed.
void Mesh::mirrorHorizontal(float x0) {
    m_impl->changeAll([&](double x, double y) {
        return Point<float, 2>(static_cast<float>(2.0 * double(x0) - x), static_cast<float>(y));
    });
}

// Reflects across the horizontal line y = y0 in the same manner, leaving x as it is.
void Mesh::mirrorVertical(float y0) {
    m_impl->changeAll([&](double x, double y) {
        return Point<float, 2>(static_cast<float>(x), static_cast<float>(2.0 * double(y0) - y));
    });
}

// Replaces whatever the list held. The pointers are borrowed: the mesh owns the curves, and
// assigning to the mesh or destroying it ends them.
void Mesh::getHorizontalControlCurves(std::vector<IControlCurve*>& curves) const {
    curves.clear();
    for (const auto& curve : m_impl->rowCurves)
        curves.push_back(curve.get());
}

void Mesh::getVerticalControlCurves(std::vector<IControlCurve*>& curves) const {
    curves.clear();
    for (const auto& curve : m_impl->columnCurves)
        curves.push_back(curve.get());
}

CubicControlCurve* Mesh::getHorizontalControlCurve(int row) const {
    if (row < 0 || row >= m_impl->rows())
        return nullptr;
    return m_impl->rowCurves[static_cast<std::size_t>(row)].get();
}

CubicControlCurve* Mesh::getVerticalControlCurve(int col) const {
    if (col < 0 || col >= m_impl->cols())
        return nullptr;
    return m_impl->columnCurves[static_cast<std::size_t>(col)].get();
}

// Row-major, borrowed pointers. Editing through them needs no further notice to the mesh, since
// each setter locks and touches the owner itself.
ControlPointPtrList Mesh::getPoints() const {
    ControlPointPtrList list;
    list.reserve(m_impl->points.size());
    for (const auto& p : m_impl->points)
        list.push_back(p.get());
    return list;
}

ControlPoint* Mesh::getPoint(int row, int col) const {
    if (row < 0 || col < 0 || row >= m_impl->rows() || col >= m_impl->cols())
        return nullptr;
    return &m_impl->point(row, col);
}

// The nominal position, computed from the image size and the grid alone, so edits to the points do
// not affect it. Unlike getPoint, it does not test row and col, which the caller must keep in
// range.
Point<float, 2> Mesh::getGridPosition(int row, int col) const {
    return {MeshGeometry::gridCoordinate(m_impl->frame.width, col, m_impl->cols()),
            MeshGeometry::gridCoordinate(m_impl->frame.height, row, m_impl->rows())};
}

const std::wstring& Mesh::meshTag() {
    static const std::wstring tag = L"mesh";
    return tag;
}

}  // namespace Halvane::Transforms
