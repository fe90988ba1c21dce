#include "Transforms/detail/DenseLu.h"

#include "Transforms/detail/Multiversion.h"
#include "Common/ParallelFor.h"

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

using namespace Halvane::Transforms::detail::simd;

constexpr int kStrip = 8;                  // columns of a packed strip
constexpr int kDepth = 256;                // eliminated columns per packed block
constexpr int kWidth = 256;                // columns per packed block
constexpr int kRowBlock = 128;             // rows of a product that reuse one packed block from cache
constexpr int kPanelColumns = 16;          // columns factored without further splitting
constexpr int kSolveRows = 32;             // rows of a triangular solve done without splitting
constexpr int kSwapColumns = 256;          // columns per task of the row exchanges left of a panel
constexpr double kParallelWork = 1 << 20;  // multiply-subtracts of the smallest parallel product

// C −= L·U on an R × kStrip tile held in registers as kStrip / W vectors per row: c[r] the
// tile's rows, l[r] the rows of L (kd values each), up the packed strip of U (kd rows of
// kStrip).
template <int W, int R>
KERNEL_INLINE void productTile(double* const* c, const double* const* l, const double* up, int kd) {
    using D = typename Vec<W>::D;
    constexpr int G = kStrip / W;
    D acc[R][G];
    for (int r = 0; r < R; ++r)
        for (int g = 0; g < G; ++g)
            acc[r][g] = load<W>(c[r] + g * W);
    for (int k = 0; k < kd; ++k) {
        D u[G];
        for (int g = 0; g < G; ++g)
            u[g] = load<W>(up + static_cast<std::size_t>(k) * kStrip + g * W);
        for (int r = 0; r < R; ++r) {
            const double lrk = l[r][k];
            for (int g = 0; g < G; ++g)
                acc[r][g] = acc[r][g] - lrk * u[g];
        }
    }
    for (int r = 0; r < R; ++r)
        for (int g = 0; g < G; ++g)
            store<W>(c[r] + g * W, acc[r][g]);
}

// The tile of rows [i, i + R) and columns [j, j + cols), cols ≤ kStrip.
template <int W, int R>
KERNEL_INLINE void productRows(double* a, long n, int i, int j, int cols, int kc, int kd, const double* up) {
    double* c[R];
    const double* l[R];
    double spare[R][kStrip];
    for (int r = 0; r < R; ++r) {
        double* row = a + static_cast<std::size_t>(i + r) * n;
        l[r] = row + kc;
        if (cols == kStrip) {
            c[r] = row + j;
        } else {
            std::fill(spare[r], spare[r] + kStrip, 0.0);
            std::copy(row + j, row + j + cols, spare[r]);
            c[r] = spare[r];
        }
    }
    productTile<W, R>(c, l, up, kd);
    if (cols != kStrip)
        for (int r = 0; r < R; ++r)
            std::copy(spare[r], spare[r] + cols, a + static_cast<std::size_t>(i + r) * n + j);
}

// Rows of a register tile: eight accumulators of the width's registers, enough to hide the
// latency of the subtractions.
template <int W>
constexpr int kTileRows = W == 8   ? 8
                          : W == 4 ? 4
                                   : 4;
// Rows of the tallest register tile.
constexpr int kTileRowsMost = std::max({kTileRows<8>, kTileRows<4>, kTileRows<2>});

template <int W>
KERNEL_INLINE void productAt(double* a, long n, int r0, int r1, int jc, int jw, int kc, int kd, const double* pack) {
    for (int s = 0; s * kStrip < jw; ++s) {
        const double* up = pack + static_cast<std::size_t>(s) * kd * kStrip;
        const int j = jc + s * kStrip;
        const int cols = std::min(kStrip, jw - s * kStrip);
        int i = r0;
        for (; i + kTileRows<W> <= r1; i += kTileRows<W>) {
            // The next tile's rows of C, fetched while this one is computed: each row lies on
            // its own pages, where the hardware's prefetchers do not follow.
            if (i + 2 * kTileRows<W> <= r1)
                for (int r = kTileRows<W>; r < 2 * kTileRows<W>; ++r) {
                    const double* next = a + static_cast<std::size_t>(i + r) * n + j;
                    __builtin_prefetch(next, 1);
                    __builtin_prefetch(next + cols - 1, 1);
                }
            productRows<W, kTileRows<W>>(a, n, i, j, cols, kc, kd, up);
        }
        for (; i < r1; ++i)
            productRows<W, 1>(a, n, i, j, cols, kc, kd, up);
    }
}

}  // namespace

extern "C" {

// A[r0..r1)[jc..jc+jw) −= A[r0..r1)[kc..kc+kd) · U, U packed in strips of kStrip columns
// (strip s: kd rows of kStrip values, zero past jw).
KERNEL_CLONES void halvaneLuProduct(double* a, long n, int r0, int r1, int jc, int jw, int kc, int kd,
                                    const double* pack,
                                    int lanes){KERNEL_WIDTH(lanes, productAt, a, n, r0, r1, jc, jw, kc, kd, pack)}

// Unblocked elimination of a column-major panel p of h rows and w columns (column j at
// p + j·h). pivots[k] is the panel row exchanged with row k. 0 when a pivot is too small.
// Element-wise loops, vectorised by the compiler for each clone.
KERNEL_CLONES int halvaneLuPanel(double* p, int h, int w, double threshold, int* pivots, int) {
    for (int k = 0; k < w; ++k) {
        double* lk = p + static_cast<std::size_t>(k) * h;
        int pivot = k;
        double best = std::fabs(lk[k]);
        for (int i = k + 1; i < h; ++i) {
            const double v = std::fabs(lk[i]);
            if (v > best) {
                best = v;
                pivot = i;
            }
        }
        if (!(best > threshold))
            return 0;
        pivots[k] = pivot;
        if (pivot != k)
            for (int j = 0; j < w; ++j)
                std::swap(p[static_cast<std::size_t>(j) * h + k], p[static_cast<std::size_t>(j) * h + pivot]);
        const double pivotValue = lk[k];
        for (int i = k + 1; i < h; ++i)
            lk[i] = lk[i] / pivotValue;
        for (int j = k + 1; j < w; ++j) {
            double* __restrict column = p + static_cast<std::size_t>(j) * h;
            const double* __restrict l = lk;
            const double u = column[k];
            for (int i = k + 1; i < h; ++i)
                column[i] -= l[i] * u;
        }
    }
    return 1;
}

// Rows [r0, r1), columns [j0, j1) ← L⁻¹ · themselves, L the unit lower triangle of
// A[r0..r1)[r0..r1). Element-wise loops, vectorised by the compiler for each clone.
KERNEL_CLONES void halvaneLuSolveRows(double* a, long n, int r0, int r1, int j0, int j1, int) {
    for (int i = r0 + 1; i < r1; ++i) {
        double* __restrict row = a + static_cast<std::size_t>(i) * n;
        for (int k = r0; k < i; ++k) {
            const double l = row[k];
            const double* __restrict rowK = a + static_cast<std::size_t>(k) * n;
            for (int j = j0; j < j1; ++j)
                row[j] -= l * rowK[j];
        }
    }
}

KERNEL_BUILDS(void, halvaneLuProduct, double*, long, int, int, int, int, int, int, const double*, int)
KERNEL_BUILDS(int, halvaneLuPanel, double*, int, int, double, int*, int)
KERNEL_BUILDS(void, halvaneLuSolveRows, double*, long, int, int, int, int, int)

}  // extern "C"

namespace Halvane::Transforms::detail {

namespace {

// Scratch of one factoring thread, kept and reused: a factorisation allocates nothing else.
struct Scratch {
    std::vector<double> pack;
    std::vector<double> panel;
    std::vector<int> panelPivots;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

void grow(std::vector<double>& v, std::size_t size) {
    if (v.size() < size)
        v.resize(size);
}

// One factorisation of the n × n row-major matrix a, or of a panel of its columns.
struct Factorisation {
    double* a;
    long n;
    double threshold;
    KernelIsa isa;
    int* pivots;
    // The columns [swapBegin, swapEnd) that a panel's row exchanges reach: the whole row for
    // the recursive factorisation, the panel's own columns inside the blocked one (which
    // exchanges the rest of the rows itself).
    int swapBegin;
    int swapEnd;
    // Set for the work of the blocked factorisation that lies on the path from one panel to
    // the next (the panels' factorisations and the next panel's product): its larger
    // products run as loops over blocks of rows that the pool's idle threads take up, which
    // shortens that path once the trailing columns run short of work (isolated, so that this
    // thread does not take up a block of the trailing columns meanwhile).
    bool lookAhead = false;
    // Rows of the blocks that those loops hand out.
    int spreadRows = kRowBlock;

    void productKernel(int r0, int r1, int jc, int jw, int kc, int kd, const double* pack) const {
        KERNEL_DISPATCH(halvaneLuProduct, isa, a, n, r0, r1, jc, jw, kc, kd, pack)
    }
    int panelKernel(double* p, int h, int w, int* panelPivots) const {
        KERNEL_DISPATCH(halvaneLuPanel, isa, p, h, w, threshold, panelPivots)
        return 0;
    }
    void solveKernel(int r0, int r1, int j0, int j1) const {
        KERNEL_DISPATCH(halvaneLuSolveRows, isa, a, n, r0, r1, j0, j1)
    }

    double* row(long i) const { return a + static_cast<std::size_t>(i) * n; }

    // A[i0..i1)[j0..j1) −= A[i0..i1)[k0..k1) · A[k0..k1)[j0..j1).
    void product(int i0, int i1, int j0, int j1, int k0, int k1) const {
        if (i0 >= i1 || j0 >= j1 || k0 >= k1)
            return;
        std::vector<double>& pack = scratch().pack;
        for (int kc = k0; kc < k1; kc += kDepth) {
            const int kd = std::min(kDepth, k1 - kc);
            for (int jc = j0; jc < j1; jc += kWidth) {
                const int jw = std::min(kWidth, j1 - jc);
                const int strips = (jw + kStrip - 1) / kStrip;
                grow(pack, static_cast<std::size_t>(strips) * kd * kStrip);
                for (int s = 0; s < strips; ++s) {
                    const int cols = std::min(kStrip, jw - s * kStrip);
                    double* out = pack.data() + static_cast<std::size_t>(s) * kd * kStrip;
                    for (int k = 0; k < kd; ++k, out += kStrip) {
                        const double* in = row(kc + k) + jc + s * kStrip;
                        std::copy(in, in + cols, out);
                        std::fill(out + cols, out + kStrip, 0.0);
                    }
                }
                // A block of rows at a time, so that its part of L stays in cache for every
                // strip of the packed U.
                const double* packed = pack.data();
                const bool spread = lookAhead && i1 - i0 > spreadRows && double(i1 - i0) * jw * kd >= kParallelWork;
                const int blockRows = spread ? spreadRows : kRowBlock;
                const int rowBlocks = (i1 - i0 + blockRows - 1) / blockRows;
                const auto rows = [&](int b) {
                    const int r0 = i0 + b * blockRows;
                    productKernel(r0, std::min(i1, r0 + blockRows), jc, jw, kc, kd, packed);
                };
                if (spread)
                    tbb::this_task_arena::isolate([&] { Common::parallelFor(0, rowBlocks, rows); });
                else
                    for (int b = 0; b < rowBlocks; ++b)
                        rows(b);
            }
        }
    }

    // Rows [r0, r1), columns [j0, j1) ← L⁻¹ · themselves (L: unit lower, on A's diagonal).
    void solveRows(int r0, int r1, int j0, int j1) const {
        if (r1 - r0 <= kSolveRows) {
            solveKernel(r0, r1, j0, j1);
            return;
        }
        const int mid = r0 + ((r1 - r0) / 2 + 7) / 8 * 8;
        solveRows(r0, mid, j0, j1);
        product(mid, r1, j0, j1, r0, mid);
        solveRows(mid, r1, j0, j1);
    }

    // Columns [c0, c1) over rows [c0, n), copied into a contiguous column-major panel.
    bool factorPanel(int c0, int c1) const {
        const int h = static_cast<int>(n) - c0;
        const int w = c1 - c0;
        if (w <= 0)
            return true;
        Scratch& s = scratch();
        grow(s.panel, static_cast<std::size_t>(h) * w);
        if (s.panelPivots.size() < static_cast<std::size_t>(w))
            s.panelPivots.resize(static_cast<std::size_t>(w));
        double* p = s.panel.data();
        for (int i = 0; i < h; ++i) {
            const double* in = row(c0 + i) + c0;
            for (int j = 0; j < w; ++j)
                p[static_cast<std::size_t>(j) * h + i] = in[j];
        }
        if (!panelKernel(p, h, w, s.panelPivots.data()))
            return false;
        for (int i = 0; i < h; ++i) {
            double* out = row(c0 + i) + c0;
            for (int j = 0; j < w; ++j)
                out[j] = p[static_cast<std::size_t>(j) * h + i];
        }
        // The exchanges of the panel's rows, applied to the rest of each row.
        for (int k = 0; k < w; ++k) {
            const int from = c0 + k;
            const int to = c0 + s.panelPivots[static_cast<std::size_t>(k)];
            pivots[from] = to;
            if (to == from)
                continue;
            std::swap_ranges(row(from) + swapBegin, row(from) + c0, row(to) + swapBegin);
            std::swap_ranges(row(from) + c1, row(from) + swapEnd, row(to) + c1);
        }
        return true;
    }

    // Columns [c0, c1) over rows [c0, n): the left half, then the right half brought up to
    // date by it and factored.
    bool factorColumns(int c0, int c1) const {
        const int w = c1 - c0;
        if (w <= kPanelColumns)
            return factorPanel(c0, c1);
        int half = (w / 2 + kStrip - 1) / kStrip * kStrip;
        if (half >= w)
            half = w / 2;
        const int mid = c0 + half;
        if (!factorColumns(c0, mid))
            return false;
        solveRows(c0, mid, mid, c1);
        product(mid, static_cast<int>(n), mid, c1, c0, mid);
        return factorColumns(mid, c1);
    }

    // The row exchanges of the panel [c0, c1), applied to columns [j0, j1).
    void exchange(int c0, int c1, int j0, int j1) const {
        for (int k = c0; k < c1; ++k)
            if (pivots[k] != k)
                std::swap_ranges(row(k) + j0, row(k) + j1, row(pivots[k]) + j0);
    }

    // Columns [j0, j1) right of the factored panel [c0, c1) brought up to date by it: its
    // exchanges, U's rows by the triangular solve, the rows below by the product.
    void update(int c0, int c1, int j0, int j1) const {
        exchange(c0, c1, j0, j1);
        solveRows(c0, c1, j0, j1);
        product(c1, static_cast<int>(n), j0, j1, c0, c1);
    }

    // The panel [c0, c1) factored over rows [c0, n), its exchanges kept to its own columns.
    bool factorBlockPanel(int c0, int c1) const {
        Factorisation panel = *this;
        panel.swapBegin = c0;
        panel.swapEnd = c1;
        return panel.factorColumns(c0, c1);
    }

    // Right-looking blocked elimination over panels of 64 to 128 columns (about n / 16: wider
    // panels mean fewer loops and longer products, narrower ones a shorter look-ahead), on
    // `threads` threads. Each panel s takes three parallel loops. In the first two, the
    // whole pool brings the next panel's columns up to date by panel s (its exchanges and
    // triangular solve in groups of columns, then the product in blocks of rows): this lies
    // on the path from one panel's factorisation to the next, which no other work can
    // shorten. In the third, its first index factors panel s + 1 (the look-ahead; oneTBB
    // runs a loop's first index on the calling thread, before it helps with the rest), the
    // others bring blocks of the trailing columns up to date by panel s or apply its
    // exchanges left of it. Every element still receives its updates in the order of the
    // eliminated columns, so the factors are those of the recursive path bit for bit.
    bool factorBlocked(int threads) const {
        const int order = static_cast<int>(n);
        const int panel = std::clamp((order / 16 + kStrip - 1) / kStrip * kStrip, 64, 128);
        Factorisation lookAheadPart = *this;
        lookAheadPart.lookAhead = true;
        if (!lookAheadPart.factorBlockPanel(0, std::min(order, panel)))
            return false;
        for (int c0 = 0; c0 < order; c0 += panel) {
            const int c1 = std::min(order, c0 + panel);
            const int c2 = std::min(order, c1 + panel);
            if (c1 < order) {
                // The exchanges and the triangular solve in groups of whole strips (each
                // column is solved on its own), then the product in blocks of about two per
                // thread, whole tiles high.
                const int strips = (c2 - c1 + kStrip - 1) / kStrip;
                const int perGroup = std::max(2, (strips + threads - 1) / threads);
                const int groups = (strips + perGroup - 1) / perGroup;
                const int groupWidth = perGroup * kStrip;
                Common::parallelFor(0, groups, [&](int g) {
                    const int j0 = c1 + g * groupWidth;
                    const int j1 = std::min(c2, j0 + groupWidth);
                    exchange(c0, c1, j0, j1);
                    solveRows(c0, c1, j0, j1);
                });
                Factorisation next = lookAheadPart;
                const int perThread = (order - c1 + 2 * threads - 1) / (2 * threads);
                next.spreadRows = std::clamp((perThread + kStrip - 1) / kStrip * kStrip, kTileRowsMost, kRowBlock);
                next.product(c1, order, c1, c2, c0, c1);
            }
            // Blocks of the trailing columns [c2, n): a few per thread, whole strips wide.
            const int trailing = order - c2;
            const int perBlock = (trailing + 4 * threads - 1) / (4 * threads);
            const int width = std::clamp((perBlock + kStrip - 1) / kStrip * kStrip, 2 * kStrip, kWidth);
            const int blocks = (trailing + width - 1) / width;
            const int swaps = (c0 + kSwapColumns - 1) / kSwapColumns;
            bool factored = true;  // written by the look-ahead only, read after the loop
            Common::parallelFor(0, 1 + blocks + swaps, [&](int b) {
                if (b == 0) {
                    if (c1 < order)
                        factored = lookAheadPart.factorBlockPanel(c1, c2);
                } else if (b <= blocks) {
                    const int j0 = c2 + (b - 1) * width;
                    update(c0, c1, j0, std::min(order, j0 + width));
                } else {
                    const int j0 = (b - 1 - blocks) * kSwapColumns;
                    exchange(c0, c1, j0, std::min(c0, j0 + kSwapColumns));
                }
            });
            if (!factored)
                return false;
        }
        return true;
    }
};

}  // namespace

double infinityNorm(const double* a, int n) {
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        const double* row = a + static_cast<std::size_t>(i) * n;
        for (int j = 0; j < n; ++j)
            sum += std::fabs(row[j]);
        norm = std::max(norm, sum);
    }
    return norm;
}

DenseLu::DenseLu(const DenseLu& other) : m_n(other.m_n), m_pivots(other.m_pivots) {
    const std::size_t size = static_cast<std::size_t>(m_n) * static_cast<std::size_t>(m_n);
    if (other.m_lu && size > 0) {
        m_lu.reset(new double[size]);
        m_capacity = size;
        std::copy(other.m_lu.get(), other.m_lu.get() + size, m_lu.get());
    }
}

DenseLu& DenseLu::operator=(const DenseLu& other) {
    if (this != &other) {
        DenseLu copy(other);
        *this = std::move(copy);
    }
    return *this;
}

double* DenseLu::matrix(int n) {
    const std::size_t size = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    if (size > m_capacity || !m_lu) {
        // Not zeroed: the caller writes every element.
        m_lu.reset(new double[std::max<std::size_t>(size, 1)]);
        m_capacity = size;
    }
    m_n = n;
    return m_lu.get();
}

bool DenseLu::factor(double pivotThreshold, bool parallel, KernelIsa isa) {
    m_pivots.assign(static_cast<std::size_t>(m_n), 0);
    const Factorisation f{m_lu.get(), m_n, pivotThreshold, isa, m_pivots.data(), 0, m_n};
    const int threads = parallel ? std::min<int>(tbb::this_task_arena::max_concurrency(),
                                                 static_cast<int>(tbb::global_control::active_value(
                                                     tbb::global_control::max_allowed_parallelism)))
                                 : 1;
    if (!parallelPath(m_n, threads))
        return f.factorColumns(0, m_n);
    // Isolated, so that a caller holding a lock cannot be handed an unrelated outer task.
    bool factored = false;
    tbb::this_task_arena::isolate([&] { factored = f.factorBlocked(threads); });
    return factored;
}

bool DenseLu::factor(const std::vector<double>& a, int n, double pivotThreshold, bool parallel) {
    std::copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n) * n, matrix(n));
    return factor(pivotThreshold, parallel);
}

void DenseLu::solve(std::vector<double>& b, int columns) const {
    const int n = m_n;
    const double* a = m_lu.get();
    const auto at = [&](int row, int column) -> double& { return b[static_cast<std::size_t>(row) * columns + column]; };
    for (int k = 0; k < n; ++k) {
        const int p = m_pivots[static_cast<std::size_t>(k)];
        if (p != k)
            for (int c = 0; c < columns; ++c)
                std::swap(at(k, c), at(p, c));
    }
    // L·Y = P·B, then U·X = Y.
    for (int i = 0; i < n; ++i) {
        const double* row = a + static_cast<std::size_t>(i) * n;
        for (int c = 0; c < columns; ++c) {
            double sum = at(i, c);
            for (int j = 0; j < i; ++j)
                sum -= row[j] * b[static_cast<std::size_t>(j) * columns + c];
            at(i, c) = sum;
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        const double* row = a + static_cast<std::size_t>(i) * n;
        for (int c = 0; c < columns; ++c) {
            double sum = at(i, c);
            for (int j = i + 1; j < n; ++j)
                sum -= row[j] * b[static_cast<std::size_t>(j) * columns + c];
            at(i, c) = sum / row[i];
        }
    }
}

}  // namespace Halvane::Transforms::detail
