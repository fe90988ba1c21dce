#include "Transforms/detail/DenseLu.h"

#include "Common/ParallelFor.h"

#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Halvane::Transforms::detail {

namespace {

constexpr int kColumnTile = 512;

// A22 -= L21 · U12 for the rows [rowBegin, rowEnd): the update after one panel. Every element
// is updated by the same sequence of operations whatever the split into row blocks.
void updateTrailingRows(double* a, int n, int k0, int kb, int rowBegin, int rowEnd) {
    const int colBegin = k0 + kb;
    for (int c0 = colBegin; c0 < n; c0 += kColumnTile) {
        const int c1 = std::min(n, c0 + kColumnTile);
        for (int i = rowBegin; i < rowEnd; ++i) {
            double* row = a + static_cast<std::size_t>(i) * n;
            for (int k = k0; k < k0 + kb; ++k) {
                const double l = row[k];
                if (l == 0.0)
                    continue;
                const double* u = a + static_cast<std::size_t>(k) * n;
                for (int j = c0; j < c1; ++j)
                    row[j] -= l * u[j];
            }
        }
    }
}

}  // namespace

double infinityNorm(const std::vector<double>& a, int n) {
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        const double* row = a.data() + static_cast<std::size_t>(i) * n;
        for (int j = 0; j < n; ++j)
            sum += std::fabs(row[j]);
        norm = std::max(norm, sum);
    }
    return norm;
}

bool DenseLu::factor(std::vector<double> matrix, int n, double pivotThreshold, bool parallel) {
    m_n = n;
    m_lu = std::move(matrix);
    m_pivots.assign(static_cast<std::size_t>(n), 0);
    double* a = m_lu.data();
    const bool useParallel = parallel && n >= kParallelOrder;

    for (int k0 = 0; k0 < n; k0 += kBlock) {
        const int kb = std::min(kBlock, n - k0);
        const int panelEnd = k0 + kb;
        // Panel: unblocked elimination of columns [k0, panelEnd) over all rows below.
        for (int k = k0; k < panelEnd; ++k) {
            int pivot = k;
            double best = std::fabs(a[static_cast<std::size_t>(k) * n + k]);
            for (int i = k + 1; i < n; ++i) {
                const double v = std::fabs(a[static_cast<std::size_t>(i) * n + k]);
                if (v > best) {
                    best = v;
                    pivot = i;
                }
            }
            if (!(best > pivotThreshold))
                return false;
            m_pivots[static_cast<std::size_t>(k)] = pivot;
            if (pivot != k)
                std::swap_ranges(a + static_cast<std::size_t>(k) * n, a + static_cast<std::size_t>(k + 1) * n,
                                 a + static_cast<std::size_t>(pivot) * n);
            const double* rowK = a + static_cast<std::size_t>(k) * n;
            const double pivotValue = rowK[k];
            for (int i = k + 1; i < n; ++i) {
                double* row = a + static_cast<std::size_t>(i) * n;
                const double l = row[k] / pivotValue;
                row[k] = l;
                if (l == 0.0)
                    continue;
                for (int j = k + 1; j < panelEnd; ++j)
                    row[j] -= l * rowK[j];
            }
        }
        if (panelEnd >= n)
            break;
        // U12 = L11⁻¹ · A12 (unit lower triangle of the panel).
        for (int k = k0; k < panelEnd; ++k) {
            const double* rowK = a + static_cast<std::size_t>(k) * n;
            for (int i = k + 1; i < panelEnd; ++i) {
                double* row = a + static_cast<std::size_t>(i) * n;
                const double l = row[k];
                if (l == 0.0)
                    continue;
                for (int j = panelEnd; j < n; ++j)
                    row[j] -= l * rowK[j];
            }
        }
        // A22 -= L21 · U12.
        const int rows = n - panelEnd;
        if (useParallel && rows > kBlock) {
            const int blocks = (rows + kBlock - 1) / kBlock;
            tbb::this_task_arena::isolate([&] {
                Common::parallelFor(0, blocks, [&](int b) {
                    const int r0 = panelEnd + b * kBlock;
                    updateTrailingRows(a, n, k0, kb, r0, std::min(n, r0 + kBlock));
                });
            });
        } else {
            updateTrailingRows(a, n, k0, kb, panelEnd, n);
        }
    }
    return true;
}

void DenseLu::solve(std::vector<double>& b, int columns) const {
    const int n = m_n;
    const double* a = m_lu.data();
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
