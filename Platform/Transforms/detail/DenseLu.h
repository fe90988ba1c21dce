#pragma once

#include "Transforms/Export.h"
#include "Transforms/detail/KernelIsa.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Halvane::Transforms::detail {

/// A dense square matrix factored as P·A = L·U (row-major, partial pivoting: the first row
/// of largest magnitude in each column), kept for repeated solves.
///
/// The matrix is written straight into the object's storage (matrix()) and factored there.
/// The factorisation is recursive: each half of the columns is factored and the other half
/// brought up to date by a triangular solve and a matrix product, both with register-tiled,
/// multi-versioned kernels (KernelIsa). Whatever the split, every element receives its
/// updates a −= l·u one by one in the order of the eliminated columns, each a plain multiply
/// and subtract, so the factors are the same bit for bit whatever the number of threads and
/// the instruction set. On the parallel path (parallelPath()) the columns are eliminated in
/// panels instead: the whole pool first brings the next panel up to date by the present one,
/// then the calling thread factors the next panel (the pivot search stays serial) while the
/// pool brings the trailing columns up to date, column blocks in parallel; every element
/// still receives the same updates in the same order.
/// The whole runs in an isolated region, so that a caller holding a lock cannot be handed an
/// unrelated outer task. Scratch buffers are kept per thread and reused.
///
/// Thread rule: one thread factors; solve() may then run on any number of threads.
class TRANSFORMS_API DenseLu {
public:
    static constexpr int kParallelOrder = 512;
    static constexpr int kParallelSpread = 2048;

    /// Whether factor() takes the parallel path for `order` on `threads` threads: from
    /// kParallelOrder on, once order × threads reaches kParallelSpread (below, the pool's
    /// hand-overs cost more than the threads gain on a shared machine).
    static bool parallelPath(int order, int threads) {
        return threads >= 2 && order >= kParallelOrder && static_cast<long>(order) * threads >= kParallelSpread;
    }

    DenseLu() = default;
    DenseLu(const DenseLu& other);
    DenseLu& operator=(const DenseLu& other);
    DenseLu(DenseLu&&) noexcept = default;
    DenseLu& operator=(DenseLu&&) noexcept = default;

    /// Storage for an n × n row-major matrix, to be written in full before factor(). Reuses
    /// the present storage when it is large enough; the contents are undefined.
    double* matrix(int n);
    /// Factors the matrix written through matrix() in place. False when a pivot's magnitude
    /// is at or below `pivotThreshold` (the matrix counts as singular; the object is then
    /// unusable until the next matrix()). `parallel` false forces the serial path.
    bool factor(double pivotThreshold, bool parallel = true, KernelIsa isa = KernelIsa::Automatic);
    /// Copies the n × n row-major matrix `a` in and factors it.
    bool factor(const std::vector<double>& a, int n, double pivotThreshold, bool parallel = true);

    /// Solves A·X = B in place for `columns` right-hand sides, B row-major n × columns.
    void solve(std::vector<double>& b, int columns) const;

    int order() const { return m_n; }
    /// The factors (L below the diagonal, unit diagonal implied; U on and above), row-major.
    const double* factors() const { return m_lu.get(); }
    /// Row k was exchanged with row pivots()[k] at step k.
    const std::vector<int>& pivots() const { return m_pivots; }

private:
    int m_n = 0;
    std::size_t m_capacity = 0;
    std::unique_ptr<double[]> m_lu;
    std::vector<int> m_pivots;
};

/// The row-sum norm ‖A‖∞ of a row-major n × n matrix.
TRANSFORMS_API double infinityNorm(const double* a, int n);
inline double infinityNorm(const std::vector<double>& a, int n) {
    return infinityNorm(a.data(), n);
}

}  // namespace Halvane::Transforms::detail
