#pragma once

#include "PlyraScreen/Export.h"
#include "Common/Point.h"
#include <new>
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
/// callers check empty() or count() first. The first kInPlace intersections are kept inside
/// the set itself (most rays meet a screen once or twice), more go to the heap.
class PLYRASCREEN_EXPORT IntersectionSet {
public:
    using const_iterator = const Intersection*;
    static constexpr int kInPlace = 2;

    IntersectionSet() {}
    explicit IntersectionSet(const Intersection& intersection);
    /// A set of one default intersection at `point`.
    explicit IntersectionSet(const Point<double, 3>& point);
    IntersectionSet(const IntersectionSet& other);
    IntersectionSet& operator=(const IntersectionSet& other);
    /// A moved-from set is empty.
    IntersectionSet(IntersectionSet&& other) noexcept;
    IntersectionSet& operator=(IntersectionSet&& other) noexcept;

    void add(const Intersection& intersection) {
        if (!m_onHeap && m_count < kInPlace)
            new (&m_local.items[m_count++]) Intersection(intersection);
        else
            addOnHeap(intersection);
    }
    /// Adds an intersection of default values and returns it, to be filled in place (no copy
    /// of a finished intersection through memory). The reference holds until the set changes.
    Intersection& append() {
        if (!m_onHeap && m_count < kInPlace)
            return *new (&m_local.items[m_count++]) Intersection();
        return appendOnHeap();
    }
    /// Makes room for `count` intersections.
    void reserve(int count);
    /// Orders by increasing distance from `reference`; equal distances end in any order.
    /// The second point plays no part.
    void sort(const Point<double, 3>& reference, const Point<double, 3>& second = {});

    Intersection& first() { return data()[0]; }
    const Intersection& first() const { return data()[0]; }
    Intersection& last() { return data()[m_count - 1]; }
    const Intersection& last() const { return data()[m_count - 1]; }
    Intersection& get(int i) { return data()[i]; }
    const Intersection& get(int i) const { return data()[i]; }

    int count() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_count; }

private:
    Intersection* data() { return m_onHeap ? m_heap.data() : m_local.items; }
    const Intersection* data() const { return m_onHeap ? m_heap.data() : m_local.items; }
    void addOnHeap(const Intersection& intersection);
    Intersection& appendOnHeap();
    void copyFrom(const IntersectionSet& other);
    void takeFrom(IntersectionSet& other) noexcept;

    // Room for the first intersections, left unset until each is added.
    union Local {
        Local() {}
        Intersection items[kInPlace];
    } m_local;
    // All the intersections once there are more than kInPlace (or room was reserved for more).
    std::vector<Intersection> m_heap;
    int m_count = 0;
    bool m_onHeap = false;
};

}  // namespace PlyraScreen
