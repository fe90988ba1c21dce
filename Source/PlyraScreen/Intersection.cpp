#include "PlyraScreen/Intersection.h"

#include <algorithm>

namespace PlyraScreen {

bool Intersection::operator==(const Intersection& other) const {
    return point == other.point && hasUV == other.hasUV && uv == other.uv && triangleIndex == other.triangleIndex &&
           side == other.side;
}

IntersectionSet::IntersectionSet(const Intersection& intersection) : m_items{intersection} {}

IntersectionSet::IntersectionSet(const Point<double, 3>& point) {
    Intersection intersection;
    intersection.point = point;
    m_items.push_back(intersection);
}

IntersectionSet::IntersectionSet(IntersectionSet&& other) noexcept : m_items(std::move(other.m_items)) {
    other.m_items.clear();
}

IntersectionSet& IntersectionSet::operator=(IntersectionSet&& other) noexcept {
    if (this != &other) {
        m_items = std::move(other.m_items);
        other.m_items.clear();
    }
    return *this;
}

void IntersectionSet::add(const Intersection& intersection) {
    m_items.push_back(intersection);
}

void IntersectionSet::sort(const Point<double, 3>& reference, const Point<double, 3>& /*second*/) {
    std::sort(m_items.begin(), m_items.end(), [&reference](const Intersection& a, const Intersection& b) {
        const Point<double, 3> da = a.point - reference;
        const Point<double, 3> db = b.point - reference;
        return da.dot(da) < db.dot(db);
    });
}

}  // namespace PlyraScreen
