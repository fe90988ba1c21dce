#pragma once

#include <array>
#include <cmath>
#include <utility>

namespace PlyraScreen {

/// A square matrix of N x N values stored row by row. A point (x, y, z) is transformed as the
/// column (x, y, z, 1).
template <typename T, int N>
struct Matrix {
    std::array<T, N * N> values{};

    static Matrix identity() {
        Matrix m;
        for (int i = 0; i < N; ++i)
            m(i, i) = T(1);
        return m;
    }

    T& operator()(int row, int column) { return values[static_cast<std::size_t>(row * N + column)]; }
    const T& operator()(int row, int column) const { return values[static_cast<std::size_t>(row * N + column)]; }

    bool operator==(const Matrix& other) const { return values == other.values; }

    Matrix operator*(const Matrix& other) const {
        Matrix result;
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c) {
                T sum = T(0);
                for (int k = 0; k < N; ++k)
                    sum += (*this)(r, k) * other(k, c);
                result(r, c) = sum;
            }
        return result;
    }

    /// Inverts in place by Gauss-Jordan elimination with partial pivoting. False (and the
    /// matrix left partly reduced) when a pivot's magnitude falls below 1e-6.
    bool invert() {
        std::array<int, N> pivotRows{};
        for (int c = 0; c < N; ++c) {
            int pivot = c;
            for (int r = c + 1; r < N; ++r)
                if (std::abs((*this)(r, c)) > std::abs((*this)(pivot, c)))
                    pivot = r;
            if (pivot != c)
                for (int k = 0; k < N; ++k)
                    std::swap((*this)(pivot, k), (*this)(c, k));
            pivotRows[static_cast<std::size_t>(c)] = pivot;
            const T value = (*this)(c, c);
            if (std::abs(value) < T(1e-6))
                return false;
            (*this)(c, c) = T(1);
            for (int k = 0; k < N; ++k)
                (*this)(c, k) /= value;
            for (int r = 0; r < N; ++r) {
                if (r == c)
                    continue;
                const T factor = (*this)(r, c);
                (*this)(r, c) = T(0);
                for (int k = 0; k < N; ++k)
                    (*this)(r, k) -= factor * (*this)(c, k);
            }
        }
        for (int c = N - 1; c >= 0; --c) {
            const int pivot = pivotRows[static_cast<std::size_t>(c)];
            if (pivot != c)
                for (int r = 0; r < N; ++r)
                    std::swap((*this)(r, pivot), (*this)(r, c));
        }
        return true;
    }
};

}  // namespace PlyraScreen
