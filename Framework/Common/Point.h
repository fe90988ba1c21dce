/*
 * Gives 2D and 3D coordinates plain value arithmetic, all of it inline and nearly all of it
 * constexpr. Only N = 2 and N = 3 are defined, so any other N fails to compile as soon as an
 * object is needed. The operators work in T throughout, with integer rounding and overflow as T
 * has them. Lengths alone go through double and come back to T.
 */
#pragma once

#include <cmath>
#include <cstddef>

/// A small coordinate value of N components of type T: x, y and, for N = 3, z.
/// Resolutions travel as (width, height), grid resolutions as (columns, rows).
template <typename T, int N>
struct Point;

template <typename T>
struct Point<T, 2> {
    // The braces zero each component, so a default-made point is the origin and not indeterminate.
    T x{};
    T y{};

    constexpr Point() = default;
    constexpr Point(T x_, T y_) : x(x_), y(y_) {}
    // Explicit because the cast may lose value: a Point2I made from (2.9, -2.9) holds (2, -2), cut
    // toward zero.
    template <typename U>
    constexpr explicit Point(const Point<U, 2>& other) : x(static_cast<T>(other.x)), y(static_cast<T>(other.y)) {}

    // There is no range check: index 0 is x and every other index answers y.
    constexpr T& operator[](std::size_t i) { return i == 0 ? x : y; }
    constexpr const T& operator[](std::size_t i) const { return i == 0 ? x : y; }

    constexpr Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator-() const { return {-x, -y}; }
    constexpr Point operator*(T s) const { return {x * s, y * s}; }
    // With an integer T the quotient is cut toward zero, (7, -7) / 2 giving (3, -3), and s must
    // not be 0.
    constexpr Point operator/(T s) const { return {x / s, y / s}; }
    constexpr Point& operator+=(const Point& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Point& operator-=(const Point& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // The factor comes by value, so p *= p.x scales y by the old x as well.
    constexpr Point& operator*=(T s) {
        x *= s;
        y *= s;
        return *this;
    }

    // Exact comparison without tolerance; a NaN component makes a point unequal even to itself.
    constexpr bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Point& o) const { return !(*this == o); }
    /// Orders by x first, then y.
    constexpr bool operator<(const Point& o) const { return x < o.x || (x == o.x && y < o.y); }

    constexpr T dot(const Point& o) const { return x * o.x + y * o.y; }
    // The squares are summed in T before the root, so they must fit T; the root is then cast back,
    // and Point2I(1, 1) has length 1.
    T length() const { return static_cast<T>(std::sqrt(static_cast<double>(dot(*this)))); }
};

template <typename T>
struct Point<T, 3> {
    T x{};
    T y{};
    T z{};

    constexpr Point() = default;
    constexpr Point(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    template <typename U>
    constexpr explicit Point(const Point<U, 3>& other)
        : x(static_cast<T>(other.x)), y(static_cast<T>(other.y)), z(static_cast<T>(other.z)) {}

    // As in two dimensions nothing is checked: every index above 1 answers z.
    constexpr T& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr const T& operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr Point operator+(const Point& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Point operator-(const Point& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Point operator-() const { return {-x, -y, -z}; }
    constexpr Point operator*(T s) const { return {x * s, y * s, z * s}; }
    constexpr Point operator/(T s) const { return {x / s, y / s, z / s}; }
    constexpr Point& operator+=(const Point& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Point& operator-=(const Point& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Point& operator*=(T s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    constexpr bool operator==(const Point& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Point& o) const { return !(*this == o); }
    /// Orders by x, then y, then z.
    constexpr bool operator<(const Point& o) const {
        // A later component counts only while the earlier ones are equal: (1, 2, 9) comes before
        // (1, 3, 0).
        return x < o.x || (x == o.x && (y < o.y || (y == o.y && z < o.z)));
    }

    constexpr T dot(const Point& o) const { return x * o.x + y * o.y + z * o.z; }
    // Order matters, as swapping the operands flips the sign: (1, 0, 0) cross (0, 1, 0) is (0, 0,
    // 1).
    constexpr Point cross(const Point& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    T length() const { return static_cast<T>(std::sqrt(static_cast<double>(dot(*this)))); }
};

// T is deduced from both arguments and must agree: 2.0 * p compiles for a Point2D, 2 * p does not.
template <typename T, int N>
constexpr Point<T, N> operator*(T s, const Point<T, N>& p) {
    return p * s;
}

using Point2I = Point<int, 2>;
using Point2F = Point<float, 2>;
using Point2D = Point<double, 2>;
using Point3I = Point<int, 3>;
using Point3F = Point<float, 3>;
using Point3D = Point<double, 3>;
