/*
 * Gives IntersectionSet its two-mode storage: small sets sit in m_local, larger ones wholly in
 * m_heap, and m_onHeap tells data() which to read. Growing past kInPlace, or reserving more, moves
 * the items over once, and adding never moves them back. Copies, moves and growth must keep
 * m_count and m_onHeap in step with the storage they fill.
 */
#include "PlyraScreen/Intersection.h"

#include <algorithm>
#include <type_traits>

namespace PlyraScreen {

// uv is compared even when hasUV is false on both sides, so leftover coordinates make two
// intersections differ.
bool Intersection::operator==(const Intersection& other) const {
    return point == other.point && hasUV == other.hasUV && uv == other.uv && triangleIndex == other.triangleIndex &&
           side == other.side;
}

// The in-place room is raw storage: intersections are copied into it and never destroyed.
static_assert(std::is_trivially_copyable_v<Intersection> && std::is_trivially_destructible_v<Intersection>,
              "IntersectionSet keeps intersections in raw storage");

IntersectionSet::IntersectionSet(const Intersection& intersection) {
    add(intersection);
}

IntersectionSet::IntersectionSet(const Point<double, 3>& point) {
    Intersection intersection;
    intersection.point = point;
    add(intersection);
}

IntersectionSet::IntersectionSet(const IntersectionSet& other) {
    copyFrom(other);
}

IntersectionSet& IntersectionSet::operator=(const IntersectionSet& other) {
    if (this != &other)
        copyFrom(other);
    return *this;
}

IntersectionSet::IntersectionSet(IntersectionSet&& other) noexcept {
    takeFrom(other);
}

IntersectionSet& IntersectionSet::operator=(IntersectionSet&& other) noexcept {
    if (this != &other)
        takeFrom(other);
    return *this;
}

void IntersectionSet::copyFrom(const IntersectionSet& other) {
    // Storage follows the count, not where other keeps its items: a set of 1 that had reserved
    // room for 10 is copied in place.
    if (other.m_count <= kInPlace) {
        for (int i = 0; i < other.m_count; ++i)
            new (&m_local.items[i]) Intersection(other.data()[i]);
        m_heap.clear();
        m_onHeap = false;
    } else {
        m_heap.assign(other.begin(), other.end());
        m_onHeap = true;
    }
    m_count = other.m_count;
}

void IntersectionSet::takeFrom(IntersectionSet& other) noexcept {
    if (other.m_onHeap) {
        m_heap = std::move(other.m_heap);
        other.m_heap.clear();
        m_onHeap = true;
    } else {
        for (int i = 0; i < other.m_count; ++i)
            new (&m_local.items[i]) Intersection(other.m_local.items[i]);
        m_heap.clear();
        m_onHeap = false;
    }
    m_count = other.m_count;
    // other must end up empty and in place, or its count would still cover items it has given
    // away.
    other.m_count = 0;
    other.m_onHeap = false;
}

void IntersectionSet::addOnHeap(const Intersection& intersection) {
    if (!m_onHeap) {
        m_heap.reserve(2 * kInPlace);
        m_heap.assign(m_local.items, m_local.items + m_count);
        m_onHeap = true;
    }
    m_heap.push_back(intersection);
    ++m_count;
}

Intersection& IntersectionSet::appendOnHeap() {
    addOnHeap(Intersection());
    return m_heap.back();
}

void IntersectionSet::reserve(int count) {
    if (count <= kInPlace)
        return;
    if (!m_onHeap) {
        m_heap.reserve(static_cast<std::size_t>(count));
        m_heap.assign(m_local.items, m_local.items + m_count);
        // A set with reserved room counts as on the heap even while it holds few items, so later
        // additions go straight there.
        m_onHeap = true;
    } else {
        m_heap.reserve(static_cast<std::size_t>(count));
    }
}

void IntersectionSet::sort(const Point<double, 3>& reference, const Point<double, 3>& /*second*/) {
    std::sort(data(), data() + m_count, [&reference](const Intersection& a, const Intersection& b) {
        const Point<double, 3> da = a.point - reference;
        const Point<double, 3> db = b.point - reference;
        // Squared distances order like the distances themselves, 9 before 16 as 3 before 4, and
        // save the square roots.
        return da.dot(da) < db.dot(db);
    });
}

}  // namespace PlyraScreen
