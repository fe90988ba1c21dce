#pragma once

#include "PlyraScreen/Export.h"
#include "Common/Point.h"
#include <utility>
#include <vector>

namespace PlyraScreen {

/// One meeting of a ray with a screen.
struct PLYRASCREEN_EXPORT Intersection {
    Point<double, 3> point;
    /// Whether `uv` holds the screen coordinate of `point`.
    bool hasUV = false;
    Point<double, 2> uv;
    /// The mesh triangle that was hit; -1 when there is none (always on parametric screens).
    int triangleIndex = -1;
    /// Sign of (ray direction . screen normal at `point`): -1 when the ray meets the surface
    /// against its normal.
    int side = 0;

    bool operator==(const Intersection& other) const;
    bool operator!=(const Intersection& other) const { return !(*this == other); }
};

/// A ray given by its start and a second point it passes through.
using Ray = std::pair<Point<double, 3>, Point<double, 3>>;

/// An ordered list of intersections. first(), last() and get() need a non-empty set;
/// callers check empty() or count() first.
class PLYRASCREEN_EXPORT IntersectionSet {
public:
    using const_iterator = std::vector<Intersection>::const_iterator;

    IntersectionSet() = default;
    explicit IntersectionSet(const Intersection& intersection);
    /// A set of one default intersection at `point`.
    explicit IntersectionSet(const Point<double, 3>& point);
    IntersectionSet(const IntersectionSet&) = default;
    IntersectionSet& operator=(const IntersectionSet&) = default;
    /// A moved-from set is empty.
    IntersectionSet(IntersectionSet&& other) noexcept;
    IntersectionSet& operator=(IntersectionSet&& other) noexcept;

    void add(const Intersection& intersection);
    /// Makes room for `count` intersections.
    void reserve(int count) { m_items.reserve(static_cast<std::size_t>(count)); }
    /// Orders by increasing distance from `reference`; equal distances end in any order.
    /// The second point plays no part.
    void sort(const Point<double, 3>& reference, const Point<double, 3>& second = {});

    Intersection& first() { return m_items.front(); }
    const Intersection& first() const { return m_items.front(); }
    Intersection& last() { return m_items.back(); }
    const Intersection& last() const { return m_items.back(); }
    Intersection& get(int i) { return m_items[static_cast<std::size_t>(i)]; }
    const Intersection& get(int i) const { return m_items[static_cast<std::size_t>(i)]; }

    int count() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

private:
    std::vector<Intersection> m_items;
};

}  // namespace PlyraScreen
