#pragma once

#include <vector>

namespace Halvane::Transforms::detail {

/// A dense square matrix factored as P·A = L·U (row-major, partial pivoting), kept for
/// repeated solves. The factorisation is blocked; from kParallelOrder on its trailing
/// updates run as a parallel loop over blocks of rows (inside an isolated region, so that a
/// caller holding a lock cannot be handed an unrelated outer task). The result is the same
/// bit for bit whatever the number of threads.
class DenseLu {
public:
    static constexpr int kParallelOrder = 256;
    static constexpr int kBlock = 32;

    /// Factors the n × n matrix `a` (row-major, taken over). False when a pivot's magnitude
    /// is at or below `pivotThreshold` (the matrix counts as singular; the object is then
    /// unusable). `parallel` false forces the serial path.
    bool factor(std::vector<double> a, int n, double pivotThreshold, bool parallel = true);

    /// Solves A·X = B in place for `columns` right-hand sides, B row-major n × columns.
    void solve(std::vector<double>& b, int columns) const;

    int order() const { return m_n; }

private:
    int m_n = 0;
    std::vector<double> m_lu;
    std::vector<int> m_pivots;
};

/// The row-sum norm ‖A‖∞ of a row-major n × n matrix.
double infinityNorm(const std::vector<double>& a, int n);

}  // namespace Halvane::Transforms::detail
