/*
 * Fits a thin-plate spline to the displacements of control points and evaluates it in both
 * directions. solveTps merges the original positions into centres, factors their linear system or
 * reuses the previous factorisation when its key matches, and solves for the weights and
 * polynomial coefficients of a TpsSolution. Target positions enter only the right-hand side, so
 * moving them while they stay finite costs a back substitution, not a new factorisation. The
 * solution maps forwards through the spline kernels; its inverse runs damped Newton from seeds
 * taken from a grid of forward images, which is built once, on first use.
 */
#include "Transforms/detail/Tps.h"

#include "Transforms/detail/SplineKernel.h"
#include "Common/ParallelFor.h"

#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Halvane::Transforms::detail {

namespace {

constexpr int kSeedNodes = 33;  // nodes per side of the reverse-map seed grid
constexpr int kSeedQuads = kSeedNodes - 1;
constexpr int kParallelCentres = 256;

// Must stay equal to the basis in SplineFrame::polynomialAt: the coefficients are solved against
// this one and evaluated against that one. All three entries are set for every rank; callers use
// the first `rank` of them.
void basis(const P2& p, int rank, const P2& direction, double out[3]) {
    out[0] = 1.0;
    out[1] = 0.0;
    out[2] = 0.0;
    if (rank == 2) {
        out[1] = p.x * direction.x + p.y * direction.y;
    } else if (rank == 3) {
        out[1] = p.x;
        out[2] = p.y;
    }
}

// Runs body(i) once for each row, in parallel or in order. Parallel rows run in no fixed order, so
// a body may write only to places that belong to its own row.
template <typename Body>
void forRows(int count, bool parallel, const Body& body) {
    if (!parallel) {
        for (int i = 0; i < count; ++i)
            body(i);
        return;
    }
    // Isolation keeps a thread that waits for this loop from picking up unrelated outer tasks.
    // Within seedGrid such a task could ask for the same grid and then wait for the very call-once
    // its own thread is running.
    tbb::this_task_arena::isolate([&] {
        Common::parallelForRanges(0, count, 8, [&](const Common::IndexRange& range) {
            for (int i = range.begin(); i < range.end(); ++i)
                body(i);
        });
    });
}

// A point counts only when its target and its original position are both finite. The mask keeps
// one entry per input point, so indices still match the input list.
std::vector<std::uint8_t> activeMask(const TpsInput& input) {
    std::vector<std::uint8_t> mask(input.points.size());
    for (std::size_t i = 0; i < input.points.size(); ++i) {
        const PointValues& p = input.points[i];
        mask[i] = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.ox) && std::isfinite(p.oy);
    }
    return mask;
}

// The active centres and the polynomial rank; no system yet.
std::shared_ptr<TpsFactorisation> buildCentres(const TpsInput& input, std::vector<std::uint8_t> mask) {
    auto f = std::make_shared<TpsFactorisation>();
    f->width = input.width;
    f->height = input.height;
    f->originals.reserve(input.points.size() * 2);
    // Inactive points are stored too, so sameKey can compare the whole list position by position.
    for (const PointValues& p : input.points) {
        f->originals.push_back(p.ox);
        f->originals.push_back(p.oy);
    }
    f->active = std::move(mask);
    // Moves the middle of the domain to the origin and its longer side onto [-1, 1]. A 200 × 100
    // domain gets offsets 100 and 50 and scale 100, so its corner (200, 100) becomes (1, 0.5).
    f->offsetX = input.width / 2.0;
    f->offsetY = input.height / 2.0;
    f->scale = std::max(input.width, input.height) / 2.0;

    // Active centres in list order; a point within the tolerance of a taken centre joins it.
    std::vector<P2> rawCentres;
    f->centreOfPoint.assign(input.points.size(), -1);
    for (std::size_t i = 0; i < input.points.size(); ++i) {
        if (!f->active[i])
            continue;
        const double ox = input.points[i].ox;
        const double oy = input.points[i].oy;
        int found = -1;
        for (std::size_t c = 0; c < rawCentres.size(); ++c) {
            // The distance is taken per axis to the point that opened the centre, not to a running
            // mean. With tolerance t, points at 0, 0.8t and 1.6t on one axis give two centres: the
            // second joins the first, the third opens its own. The result therefore depends on
            // list order.
            if (std::fabs(rawCentres[c].x - ox) <= kPositionTolerance &&
                std::fabs(rawCentres[c].y - oy) <= kPositionTolerance) {
                found = static_cast<int>(c);
                break;
            }
        }
        if (found < 0) {
            found = static_cast<int>(rawCentres.size());
            rawCentres.emplace_back(ox, oy);
            f->pointsPerCentre.push_back(0);
        }
        f->centreOfPoint[i] = found;
        ++f->pointsPerCentre[static_cast<std::size_t>(found)];
    }
    const int m = static_cast<int>(rawCentres.size());
    f->centres.reserve(rawCentres.size());
    // Normalised only after the merging, so the tolerance above applies in input units.
    for (const P2& c : rawCentres)
        f->centres.emplace_back((c.x - f->offsetX) / f->scale, (c.y - f->offsetY) / f->scale);

    // Polynomial rank from the spread of the centres.
    if (m == 0) {
        f->rank = 0;
        return f;
    }
    if (m == 1) {
        f->rank = 1;
    } else {
        double mx = 0, my = 0;
        for (const P2& c : f->centres) {
            mx += c.x;
            my += c.y;
        }
        mx /= m;
        my /= m;
        double sxx = 0, syy = 0, sxy = 0;
        for (const P2& c : f->centres) {
            sxx += (c.x - mx) * (c.x - mx);
            syy += (c.y - my) * (c.y - my);
            sxy += (c.x - mx) * (c.y - my);
        }
        // The eigenvalues of the 2 × 2 scatter matrix are mean ± spread. Centres at (-1, 0) and
        // (1, 0) give sxx = 2 and syy = sxy = 0, hence mean 1, spread 1 and eigenvalues 2 and 0:
        // all the spread lies along one line.
        const double mean = 0.5 * (sxx + syy);
        const double spread = std::hypot(0.5 * (sxx - syy), sxy);
        const double larger = mean + spread;
        const double smaller = mean - spread;
        // Centres on a line cannot fix a full affine part: the columns of P would be linearly
        // dependent and the system singular. Rank 2 keeps only the coordinate along the line. Two
        // centres are always collinear, whatever rounding leaves in `smaller`.
        if (m == 2 || smaller <= 1e-12 * larger) {
            f->rank = 2;
            // Principal direction: eigenvector of the larger eigenvalue.
            P2 e = sxx >= syy ? P2(1.0, 0.0) : P2(0.0, 1.0);
            // (larger - syy, sxy) solves the eigenvector equation: sxx = syy = sxy = 2 gives
            // larger = 4 and e = (2, 2), the diagonal. With sxy = 0 it could be the zero vector,
            // which cannot be normalised, so the axis with the larger spread is used then.
            if (sxy != 0.0)
                e = P2(larger - syy, sxy);
            const double length = norm(e);
            f->direction = P2(e.x / length, e.y / length);
        } else {
            f->rank = 3;
        }
    }
    return f;
}

// Writes the system [K P; Pᵀ 0] of the centres into `system`'s storage; the largest |K| entry
// into maxKernel.
void buildSystem(const TpsFactorisation& f, const SplineTerms& positions, DenseLu& system, double& maxKernel) {
    const int m = static_cast<int>(f.centres.size());
    const int k = f.rank;
    const int n = m + k;
    double* a = system.matrix(n);
    std::vector<double> rowMax(static_cast<std::size_t>(m), 0.0);
    // Row i writes its own m + k entries and also column i of the last k rows, which hold Pᵀ. No
    // two rows touch the same element, so they can run in parallel.
    forRows(m, m >= kParallelCentres, [&](int i) {
        double* row = a + static_cast<std::size_t>(i) * n;
        const P2& ci = f.centres[static_cast<std::size_t>(i)];
        splineKernelRow(positions, ci.x, ci.y, row);
        double largest = 0.0;
        for (int j = 0; j < m; ++j)
            largest = std::max(largest, std::fabs(row[j]));
        rowMax[static_cast<std::size_t>(i)] = largest;
        double b[3];
        basis(ci, k, f.direction, b);
        for (int t = 0; t < k; ++t) {
            row[m + t] = b[t];
            a[static_cast<std::size_t>(m + t) * n + i] = b[t];
        }
    });
    // The rows above fill everything but the lower-right k × k block. It has to be cleared
    // explicitly, because on a second build the storage still holds what the first factoring left.
    for (int t = 0; t < k; ++t)
        std::fill(a + static_cast<std::size_t>(m + t) * n + m, a + static_cast<std::size_t>(m + t + 1) * n, 0.0);
    maxKernel = 0.0;
    for (double v : rowMax)
        maxKernel = std::max(maxKernel, v);
}

// A copy of `centres` with its system factored. The system is built straight into the
// factorisation's storage and factored there; only a singular system is built a second time.
std::shared_ptr<const TpsFactorisation> factorSystem(const TpsFactorisation& centres, TpsCounters& counters) {
    // Works on a copy, because solutions may already share the unfactored object through pointers
    // to const.
    auto f = std::make_shared<TpsFactorisation>(centres);
    f->factored = true;
    const int m = static_cast<int>(f->centres.size());
    if (m == 0)
        return f;
    const int k = f->rank;
    const int n = m + k;
    // Only the coordinates are filled in: splineKernelRow reads no weights.
    SplineTerms positions;
    positions.resize(m);
    for (int i = 0; i < m; ++i) {
        positions.x[static_cast<std::size_t>(i)] = f->centres[static_cast<std::size_t>(i)].x;
        positions.y[static_cast<std::size_t>(i)] = f->centres[static_cast<std::size_t>(i)].y;
    }
    double maxKernel = 0.0;
    buildSystem(*f, positions, f->system, maxKernel);
    counters.factorisations.fetch_add(1, std::memory_order_relaxed);
    // The limit scales with the norm of the matrix, so the decision that a system is singular does
    // not depend on the general size of its entries. The norm is taken before factor runs, while
    // the storage still holds the unfactored system.
    if (f->system.factor(1e-14 * infinityNorm(f->system.factors(), n)))
        return f;
    // Nearly coincident centres: smooth very slightly and try again.
    buildSystem(*f, positions, f->system, maxKernel);
    double* a = f->system.matrix(n);
    // The shift is relative to the largest kernel entry: a maximum of 0.5 puts 5e-10 on the
    // diagonal of K, which is 0 otherwise. The spline then passes very near the mean displacements
    // instead of exactly through them.
    const double lambda = 1e-9 * maxKernel;
    for (int i = 0; i < m; ++i)
        a[static_cast<std::size_t>(i) * n + i] += lambda;
    f->regularised = true;
    if (f->system.factor(1e-14 * infinityNorm(a, n)))
        return f;
    // Still singular: no bending, the least-squares polynomial of the displacements.
    f->affineFallback = true;
    // Normal equations PᵀP of the polynomial alone, k × k. They replace the full system in
    // f->system, so solveTps must check affineFallback before it chooses the size of its
    // right-hand side.
    std::vector<double> normal(static_cast<std::size_t>(k) * k, 0.0);
    for (int i = 0; i < m; ++i) {
        double b[3];
        basis(f->centres[static_cast<std::size_t>(i)], k, f->direction, b);
        for (int r = 0; r < k; ++r)
            for (int c = 0; c < k; ++c)
                normal[static_cast<std::size_t>(r) * k + c] += b[r] * b[c];
    }
    if (!f->system.factor(normal, k, 1e-14 * infinityNorm(normal, k))) {
        // The 1 × 1 system [m] divides the summed displacements by the number of centres: four
        // centres with a sum of 8 give a shift of 2. The rank has to drop with it, since solveTps
        // takes the size of the solve and the frame's rank from here.
        f->rank = 1;  // a mean translation always exists
        f->system.factor(std::vector<double>{double(m)}, 1, 0.0);
    }
    return f;
}

}  // namespace

// True when this factorisation fits `input`. Targets are not compared by value; they matter only
// through the mask, which changes when a target becomes or stops being finite.
bool TpsFactorisation::sameKey(const TpsInput& input, const std::vector<std::uint8_t>& activeMask) const {
    if (width != input.width || height != input.height || active != activeMask ||
        originals.size() != input.points.size() * 2)
        return false;
    for (std::size_t i = 0; i < input.points.size(); ++i) {
        // Comparing bits lets a NaN match itself, so a list with an inactive NaN point can still
        // reuse its factorisation. 0 and -0 count as different, which costs no more than a
        // rebuild.
        if (std::memcmp(&originals[2 * i], &input.points[i].ox, sizeof(float)) != 0 ||
            std::memcmp(&originals[2 * i + 1], &input.points[i].oy, sizeof(float)) != 0)
            return false;
    }
    return true;
}

// The reverse-map accelerator: the forward images of a 33 × 33 node grid over the domain
// grown by a quarter on every side, the grown image boxes of its quads and a bucket grid
// over those boxes.
struct SeedGrid {
    struct Box {
        double x0, y0, x1, y1;
        bool contains(const P2& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    };
    double sourceX0 = 0, sourceY0 = 0, stepX = 1, stepY = 1;
    std::vector<P2> images;  // kSeedNodes², row-major
    std::vector<Box> boxes;  // kSeedQuads², row-major; empty box for an unmappable quad
    // x1 < x0 marks an empty box that contains no point. While the bounds stay like this, inverse
    // skips the grid altogether.
    Box bounds{0, 0, -1, -1};
    double bucketW = 1, bucketH = 1;
    // The quads of bucket b are bucketQuads[bucketStart[b]] up to, but not including,
    // bucketQuads[bucketStart[b + 1]].
    std::vector<int> bucketStart;  // kSeedQuads² + 1
    std::vector<int> bucketQuads;

    const P2& image(int row, int col) const { return images[static_cast<std::size_t>(row) * kSeedNodes + col]; }
    P2 source(int row, int col) const { return P2(sourceX0 + col * stepX, sourceY0 + row * stepY); }
};

// The constructor and destructor are defined here because m_seedGrid owns a SeedGrid, a type that
// is complete only from this point on.
TpsSolution::TpsSolution() = default;
TpsSolution::~TpsSolution() = default;

void TpsSolution::polynomialPart(const P2& p, double& px, double& py, double& dx, double& dy) const {
    frame.polynomialAt(p.x, p.y, px, py, dx, dy);
}

P2 TpsSolution::map(const P2& p) const {
    // One non-finite coordinate makes both results NaN; the kernel takes finite points only.
    if (!isFinite(p))
        return P2(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
    if (identity)
        return p;
    // The normalisation, the polynomial part and the radial sums in one kernel call: the
    // arithmetic of polynomialPart and splineSums, in the same order.
    double f[2];
    splineMap(terms, frame, p.x, p.y, f);
    return P2(f[0], f[1]);
}

// Gives the same results as map for each point, in chunks whose scratch arrays fit on the stack.
// An element of `in` is last read before the element of `out` at the same index is written, so
// both may be the same array.
void TpsSolution::mapMany(const P2* in, P2* out, std::size_t count) const {
    constexpr std::size_t kChunk = 64;
    double px[kChunk], py[kChunk], dx[kChunk], dy[kChunk], sums[2 * kChunk];
    std::size_t index[kChunk];
    for (std::size_t first = 0; first < count; first += kChunk) {
        const std::size_t n = std::min(kChunk, count - first);
        std::size_t finite = 0;
        for (std::size_t i = first; i < first + n; ++i) {
            if (identity || !isFinite(in[i])) {
                out[i] = map(in[i]);
                continue;
            }
            // Finite points are packed together and index remembers where each came from: with a
            // NaN at place 1 of three points, places 0 and 2 fill slots 0 and 1 and index holds
            // {0, 2}.
            polynomialPart(in[i], px[finite], py[finite], dx[finite], dy[finite]);
            index[finite++] = i;
        }
        splineSumsMany(terms, px, py, finite, sums);
        for (std::size_t k = 0; k < finite; ++k) {
            const P2& p = in[index[k]];
            // The grouping p + (d + sum) is the one splineMap uses; another order could change the
            // last bits and make mapMany differ from map.
            out[index[k]] = P2(p.x + (dx[k] + sums[2 * k]), p.y + (dy[k] + sums[2 * k + 1]));
        }
    }
}

void TpsSolution::mapWithJacobian(const P2& p, P2& f, Jacobian& j) const {
    j = Jacobian{};
    if (identity || !isFinite(p)) {
        f = map(p);
        return;
    }
    double px, py, dx, dy;
    polynomialPart(p, px, py, dx, dy);
    // Derivatives of the displacement in normalised coordinates.
    double gxx = 0, gxy = 0, gyx = 0, gyy = 0;
    const double* polyX = frame.polyX;
    const double* polyY = frame.polyY;
    // The gradient of the polynomial part. For rank 2 the basis is p̂ · direction, so its
    // derivatives are the direction's components; for ranks 0 and 1 the part is constant and the
    // zeros stand.
    if (frame.rank == 2) {
        gxx = polyX[1] * frame.directionX;
        gxy = polyX[1] * frame.directionY;
        gyx = polyY[1] * frame.directionX;
        gyy = polyY[1] * frame.directionY;
    } else if (frame.rank == 3) {
        gxx = polyX[1];
        gxy = polyX[2];
        gyx = polyY[1];
        gyy = polyY[2];
    }
    double sums[6];
    splineSumsWithGradient(terms, px, py, sums);
    dx += sums[0];
    dy += sums[1];
    gxx += sums[2];
    gxy += sums[3];
    gyx += sums[4];
    gyy += sums[5];
    f = P2(p.x + dx, p.y + dy);
    // The displacement is a function of p̂ = (p - offset) / scale, so the chain rule divides each
    // derivative by scale; the 1 on the diagonal comes from p itself. With scale 100, gxx = 5
    // gives j.xx = 1.05.
    j.xx = 1.0 + gxx / frame.scale;
    j.xy = gxy / frame.scale;
    j.yx = gyx / frame.scale;
    j.yy = 1.0 + gyy / frame.scale;
}

// Builds the grid on the first call and returns the same one afterwards; concurrent first callers
// wait for the one that builds. The terms, frame and size must be final before that call, because
// the grid is not rebuilt. `counters` may be null.
const SeedGrid& TpsSolution::seedGrid(TpsCounters* counters) const {
    Common::callOnce(m_seedFlag, [&] {
        auto grid = std::make_unique<SeedGrid>();
        // For a width of 320 the nodes start at -80 and lie 15 apart, so the last of the 33 is at
        // -80 + 32 · 15 = 400, a quarter of the width past the right edge.
        grid->sourceX0 = -width / 4.0;
        grid->sourceY0 = -height / 4.0;
        grid->stepX = 1.5 * width / kSeedQuads;
        grid->stepY = 1.5 * height / kSeedQuads;
        grid->images.resize(static_cast<std::size_t>(kSeedNodes) * kSeedNodes);
        forRows(kSeedNodes, terms.count() >= 64, [&](int row) {
            for (int col = 0; col < kSeedNodes; ++col)
                grid->images[static_cast<std::size_t>(row) * kSeedNodes + col] = map(grid->source(row, col));
        });
        bool any = false;
        grid->boxes.resize(static_cast<std::size_t>(kSeedQuads) * kSeedQuads);
        for (int row = 0; row < kSeedQuads; ++row) {
            for (int col = 0; col < kSeedQuads; ++col) {
                const P2 corners[4] = {grid->image(row, col), grid->image(row, col + 1), grid->image(row + 1, col + 1),
                                       grid->image(row + 1, col)};
                SeedGrid::Box box{0, 0, -1, -1};
                bool finite = true;
                for (const P2& c : corners)
                    finite = finite && isFinite(c);
                if (finite) {
                    box = {corners[0].x, corners[0].y, corners[0].x, corners[0].y};
                    for (const P2& c : corners) {
                        box.x0 = std::min(box.x0, c.x);
                        box.y0 = std::min(box.y0, c.y);
                        box.x1 = std::max(box.x1, c.x);
                        box.y1 = std::max(box.y1, c.y);
                    }
                    // The true image of a quad is curved and can bulge beyond the box of its four
                    // corners, so the box gets a margin. A 20 × 10 box grows by 1 + 0.1 · 20 = 3
                    // on each side, to 26 × 16.
                    const double grow = 1.0 + 0.1 * std::max(box.x1 - box.x0, box.y1 - box.y0);
                    box = {box.x0 - grow, box.y0 - grow, box.x1 + grow, box.y1 + grow};
                    // The first box replaces the empty default; otherwise the minimum and maximum
                    // below would stretch the bounds to 0 and -1.
                    if (!any)
                        grid->bounds = box;
                    any = true;
                    grid->bounds = {std::min(grid->bounds.x0, box.x0), std::min(grid->bounds.y0, box.y0),
                                    std::max(grid->bounds.x1, box.x1), std::max(grid->bounds.y1, box.y1)};
                }
                grid->boxes[static_cast<std::size_t>(row) * kSeedQuads + col] = box;
            }
        }
        // Buckets: each lists the quads whose boxes overlap it, in row-major quad order.
        const int buckets = kSeedQuads * kSeedQuads;
        grid->bucketStart.assign(static_cast<std::size_t>(buckets) + 1, 0);
        if (any) {
            grid->bucketW = std::max((grid->bounds.x1 - grid->bounds.x0) / kSeedQuads, 1e-300);
            grid->bucketH = std::max((grid->bounds.y1 - grid->bounds.y0) / kSeedQuads, 1e-300);
            std::vector<std::vector<int>> lists(static_cast<std::size_t>(buckets));
            for (int q = 0; q < buckets; ++q) {
                const SeedGrid::Box& box = grid->boxes[static_cast<std::size_t>(q)];
                if (box.x1 < box.x0)
                    continue;
                // A coordinate on the far edge would give index 32, and the clamp puts it into the
                // last bucket, 31. inverse must compute its bucket in the same way, or a target
                // inside a box could look in a bucket that does not list the quad.
                const auto cell = [](double v, double origin, double size) {
                    return std::clamp(static_cast<int>(std::floor((v - origin) / size)), 0, kSeedQuads - 1);
                };
                const int bx0 = cell(box.x0, grid->bounds.x0, grid->bucketW);
                const int bx1 = cell(box.x1, grid->bounds.x0, grid->bucketW);
                const int by0 = cell(box.y0, grid->bounds.y0, grid->bucketH);
                const int by1 = cell(box.y1, grid->bounds.y0, grid->bucketH);
                for (int by = by0; by <= by1; ++by)
                    for (int bx = bx0; bx <= bx1; ++bx)
                        lists[static_cast<std::size_t>(by) * kSeedQuads + bx].push_back(q);
            }
            // Flattens the lists with running totals: lists of 2, 0 and 3 quads give starts 0, 2,
            // 2 and 5.
            for (int b = 0; b < buckets; ++b) {
                grid->bucketStart[static_cast<std::size_t>(b) + 1] =
                    grid->bucketStart[static_cast<std::size_t>(b)] +
                    static_cast<int>(lists[static_cast<std::size_t>(b)].size());
                grid->bucketQuads.insert(grid->bucketQuads.end(), lists[static_cast<std::size_t>(b)].begin(),
                                         lists[static_cast<std::size_t>(b)].end());
            }
        }
        m_seedGrid = std::move(grid);
        if (counters)
            counters->seedGridBuilds.fetch_add(1, std::memory_order_relaxed);
    });
    return *m_seedGrid;
}

// Finds a source point s that maps to t; true as soon as one Newton run succeeds. Where the map
// folds, several sources can exist, and the fixed order of the seeds decides which one is
// returned.
bool TpsSolution::inverse(const P2& t, P2& s, TpsCounters* counters) const {
    if (!isFinite(t))
        return false;
    if (identity) {
        s = t;
        return true;
    }
    const auto evaluate = [this](const P2& p, P2& f, Jacobian& j) { mapWithJacobian(p, f, j); };
    const SeedGrid& grid = seedGrid(counters);

    if (grid.bounds.contains(t)) {
        const int bx =
            std::clamp(static_cast<int>(std::floor((t.x - grid.bounds.x0) / grid.bucketW)), 0, kSeedQuads - 1);
        const int by =
            std::clamp(static_cast<int>(std::floor((t.y - grid.bounds.y0) / grid.bucketH)), 0, kSeedQuads - 1);
        const int bucket = by * kSeedQuads + bx;
        // Quads whose bilinear inverse lands inside them come first, then the others; both
        // in row-major order.
        struct Seed {
            P2 point;
            bool inside;
        };
        // The first 64 seeds stay on the stack; the vector allocates only when a bucket yields
        // more.
        Seed seeds[64];
        int seedCount = 0;
        std::vector<Seed> moreSeeds;
        for (int i = grid.bucketStart[static_cast<std::size_t>(bucket)];
             i < grid.bucketStart[static_cast<std::size_t>(bucket) + 1]; ++i) {
            const int q = grid.bucketQuads[static_cast<std::size_t>(i)];
            // A bucket lists quads that overlap any part of it, so a quad's box may still miss t.
            if (!grid.boxes[static_cast<std::size_t>(q)].contains(t))
                continue;
            const int row = q / kSeedQuads;
            const int col = q % kSeedQuads;
            double u = 0.5, v = 0.5;
            Seed seed{P2(), false};
            if (bilinearInverse(grid.image(row, col), grid.image(row, col + 1), grid.image(row + 1, col + 1),
                                grid.image(row + 1, col), t, u, v)) {
                // The bilinear patch only approximates the curved image, so a 5 % margin counts as
                // inside: u = 1.03 still does, u = 1.2 does not.
                seed.inside = u >= -0.05 && u <= 1.05 && v >= -0.05 && v <= 1.05;
            } else {
                u = v = 0.5;
            }
            const P2 origin = grid.source(row, col);
            // Carries the position within the image quad over to the source quad: with nodes from
            // -80 in steps of 15, column 2 starts at -50 and u = 0.5 gives x = -42.5.
            seed.point = P2(origin.x + u * grid.stepX, origin.y + v * grid.stepY);
            if (seedCount < 64)
                seeds[seedCount++] = seed;
            else
                moreSeeds.push_back(seed);
        }
        for (int pass = 0; pass < 2; ++pass) {
            const bool wantInside = pass == 0;
            for (int i = 0; i < seedCount; ++i)
                if (seeds[i].inside == wantInside && dampedNewton(evaluate, t, seeds[i].point, s))
                    return true;
            for (const Seed& seed : moreSeeds)
                if (seed.inside == wantInside && dampedNewton(evaluate, t, seed.point, s))
                    return true;
        }
    }
    // Supposes that the displacement at the unknown source is about the one at t: if t moves by 3,
    // the search starts at t - 3. This is also the first guess for targets outside the grid's
    // bounds. The middle of the domain is the last resort.
    const P2 ft = map(t);
    if (dampedNewton(evaluate, t, t - (ft - t), s))
        return true;
    return dampedNewton(evaluate, t, P2(width / 2.0, height / 2.0), s);
}

// `previous` may be null. The solution keeps its factorisation, which can be handed back as
// `previous` for the next solve.
std::shared_ptr<const TpsSolution> solveTps(const TpsInput& input,
                                            const std::shared_ptr<const TpsFactorisation>& previous,
                                            TpsCounters& counters) {
    auto solution = std::make_shared<TpsSolution>();
    solution->width = input.width;
    solution->height = input.height;
    std::vector<std::uint8_t> mask = activeMask(input);
    bool identity = true;
    // The test is exact equality over the active points, so a list without active points gives the
    // identity too.
    for (std::size_t i = 0; i < input.points.size() && identity; ++i)
        if (mask[i] && (input.points[i].x != input.points[i].ox || input.points[i].y != input.points[i].oy))
            identity = false;
    std::shared_ptr<const TpsFactorisation> factorisation;
    if (previous && previous->sameKey(input, mask))
        factorisation = previous;
    else
        factorisation = buildCentres(input, std::move(mask));
    if (identity) {
        // No displacement anywhere: the map is the identity, exactly; no system is needed.
        solution->identity = true;
        // Kept even though it may be unfactored: a later solve with the same key then skips the
        // search for centres and only has to factor.
        solution->factorisation = factorisation;
        return solution;
    }

    if (!factorisation->factored)
        factorisation = factorSystem(*factorisation, counters);
    const TpsFactorisation& f = *factorisation;
    solution->factorisation = factorisation;
    solution->identity = false;
    solution->frame.rank = f.rank;
    solution->frame.directionX = f.direction.x;
    solution->frame.directionY = f.direction.y;
    solution->frame.offsetX = f.offsetX;
    solution->frame.offsetY = f.offsetY;
    solution->frame.scale = f.scale;

    // Mean displacement of each centre's points.
    const int m = static_cast<int>(f.centres.size());
    std::vector<double> sumX(static_cast<std::size_t>(m), 0.0), sumY(static_cast<std::size_t>(m), 0.0);
    for (std::size_t i = 0; i < input.points.size(); ++i) {
        const int c = f.centreOfPoint[i];
        if (c < 0)
            continue;
        // Widened to double before the subtraction, so the difference is not rounded to float.
        sumX[static_cast<std::size_t>(c)] += double(input.points[i].x) - double(input.points[i].ox);
        sumY[static_cast<std::size_t>(c)] += double(input.points[i].y) - double(input.points[i].oy);
    }
    for (int c = 0; c < m; ++c) {
        // A centre has one row in the system, so merged points share one value: displacements of 2
        // and 4 become 3.
        sumX[static_cast<std::size_t>(c)] /= f.pointsPerCentre[static_cast<std::size_t>(c)];
        sumY[static_cast<std::size_t>(c)] /= f.pointsPerCentre[static_cast<std::size_t>(c)];
    }
    if (m == 0) {
        solution->identity = true;
        return solution;
    }
    counters.backSubstitutions.fetch_add(1, std::memory_order_relaxed);
    const int k = f.rank;
    if (f.affineFallback) {
        // The right-hand side Pᵀd of the least-squares fit, with x in column 0 and y in column 1.
        // solution->terms stays empty, so the radial sums are 0 and the map is the polynomial
        // alone.
        std::vector<double> rhs(static_cast<std::size_t>(k) * 2, 0.0);
        for (int i = 0; i < m; ++i) {
            double b[3];
            basis(f.centres[static_cast<std::size_t>(i)], k, f.direction, b);
            for (int r = 0; r < k; ++r) {
                rhs[static_cast<std::size_t>(r) * 2] += b[r] * sumX[static_cast<std::size_t>(i)];
                rhs[static_cast<std::size_t>(r) * 2 + 1] += b[r] * sumY[static_cast<std::size_t>(i)];
            }
        }
        f.system.solve(rhs, 2);
        for (int r = 0; r < k; ++r) {
            solution->frame.polyX[r] = rhs[static_cast<std::size_t>(r) * 2];
            solution->frame.polyY[r] = rhs[static_cast<std::size_t>(r) * 2 + 1];
        }
        return solution;
    }
    const int n = m + k;
    // The last k rows stay 0. They state Pᵀw = 0: the weights have no polynomial part of their
    // own, which makes the split between bending and polynomial unique.
    std::vector<double> rhs(static_cast<std::size_t>(n) * 2, 0.0);
    for (int i = 0; i < m; ++i) {
        rhs[static_cast<std::size_t>(i) * 2] = sumX[static_cast<std::size_t>(i)];
        rhs[static_cast<std::size_t>(i) * 2 + 1] = sumY[static_cast<std::size_t>(i)];
    }
    f.system.solve(rhs, 2);
    SplineTerms& terms = solution->terms;
    terms.resize(m);
    for (int i = 0; i < m; ++i) {
        const std::size_t c = static_cast<std::size_t>(i);
        terms.x[c] = f.centres[c].x;
        terms.y[c] = f.centres[c].y;
        terms.wx[c] = rhs[c * 2];
        terms.wy[c] = rhs[c * 2 + 1];
    }
    // The unknowns come back in the order of the system's columns: m weights first, then the k
    // polynomial coefficients. Coefficients beyond the rank keep their default of 0.
    for (int r = 0; r < k; ++r) {
        solution->frame.polyX[r] = rhs[static_cast<std::size_t>(m + r) * 2];
        solution->frame.polyY[r] = rhs[static_cast<std::size_t>(m + r) * 2 + 1];
    }
    return solution;
}

}  // namespace Halvane::Transforms::detail
