/*
 * Keeps point identifiers in a deque, with one flag that says whether the last point joins back to
 * the first; the closing segment is not stored as an entry. Look-ups scan from the front, and
 * edits on a segment use the index that findInsertPoint gives. Removing an inner point or a
 * segment opens a ring by reordering it, or cuts a chain in two and hands the tail to a remainder
 * that must come in empty.
 */
#include "PlyraControl/blend/BUPolyline.h"

#include <algorithm>

BUPolyline::SegmentIterator::SegmentIterator(const BUPolyline* polyline, std::size_t position)
    : m_polyline(polyline), m_first(0), m_second(0) {
    // A null polyline counts as one without points, so the iterator starts in its end state, where
    // both indexes equal n.
    const std::size_t n = polyline ? polyline->m_points.size() : 0;
    if (n > 1 && position < n) {
        m_first = position;
        if (position + 1 < n) {
            m_second = position + 1;
            return;
        }
        if (polyline->m_closed) {
            m_second = 0;
            return;
        }
    }
    m_first = m_second = n;
}

BUPolyline::SegmentIterator::~SegmentIterator() = default;

BUPolyline::SegmentIterator& BUPolyline::SegmentIterator::operator++() {
    const std::size_t n = m_polyline ? m_polyline->m_points.size() : 0;
    if (m_first == n && m_second == n)
        return *this;
    // Index 0 as the second point occurs only in the closing segment, so it marks the last step. A
    // closed polyline of three points gives (0,1), (1,2), (2,0) and then the end state (3,3).
    if (m_second == 0) {  // from the closing segment
        m_first = m_second = n;
        return *this;
    }
    m_first = m_second;
    m_second = m_first + 1;
    if (m_second >= n) {
        if (m_polyline->m_closed && n > 1) {
            m_first = n - 1;
            m_second = 0;
        } else {
            m_first = m_second = n;
        }
    }
    return *this;
}

BUPolyline::SegmentIterator BUPolyline::SegmentIterator::operator++(int) {
    SegmentIterator before(*this);
    ++*this;
    return before;
}

bool BUPolyline::SegmentIterator::operator==(const SegmentIterator& other) const {
    return m_first == other.m_first && m_second == other.m_second;
}

BUPolyline::Segment BUPolyline::SegmentIterator::operator*() const {
    const std::size_t n = m_polyline ? m_polyline->m_points.size() : 0;
    auto at = [&](std::size_t i) { return i < n ? m_polyline->m_points[i] : std::wstring(); };
    return {at(m_first), at(m_second)};
}

// The pair is made on demand, so the arrow operator returns an owner of a temporary. It lives
// until the end of the full expression; a pointer kept from it would dangle.
std::unique_ptr<BUPolyline::Segment> BUPolyline::SegmentIterator::operator->() const {
    return std::make_unique<Segment>(**this);
}

BUPolyline::BUPolyline() = default;

BUPolyline::BUPolyline(const std::wstring& uid) {
    if (!uid.empty())
        m_points.push_back(uid);
}

BUPolyline::BUPolyline(const std::vector<std::wstring>& uids) {
    for (const std::wstring& uid : uids) {
        if (uid.empty())
            continue;
        if (containsPoint(uid)) {
            // The repeated identifier is not stored. A, B, C, A gives three points and a closed
            // polyline; A, B, C, B gives the same points but stays open, and whatever follows the
            // repeat is not read.
            m_closed = m_points.size() >= 3 && (uid == m_points.front() || uid == m_points.back());
            return;
        }
        m_points.push_back(uid);
    }
}

BUPolyline::~BUPolyline() = default;

std::size_t BUPolyline::indexOf(const std::wstring& uid) const {
    return static_cast<std::size_t>(std::find(m_points.begin(), m_points.end(), uid) - m_points.begin());
}

bool BUPolyline::containsPoint(const std::wstring& uid) const {
    return indexOf(uid) < m_points.size();
}

bool BUPolyline::containsSegment(const Segment& segment) const {
    const auto& [a, b] = segment;
    const std::size_t n = m_points.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if ((m_points[i] == a && m_points[i + 1] == b) || (m_points[i] == b && m_points[i + 1] == a))
            return true;
    }
    return m_closed && n > 0 &&
           ((m_points.front() == a && m_points.back() == b) || (m_points.front() == b && m_points.back() == a));
}

bool BUPolyline::addEndpoint(const std::wstring& endpoint, const std::wstring& uid) {
    if (uid.empty() || m_closed)
        return false;
    if (m_points.empty()) {
        m_points.push_back(uid);
        return true;
    }
    // The back is tested before the front, so a polyline of one point, where both ends are the
    // same, grows at the back.
    if (endpoint == m_points.back()) {
        if (uid == m_points.front())
            return closeBUPolyline(uid);
        m_points.push_back(uid);
        return true;
    }
    if (endpoint == m_points.front()) {
        if (uid == m_points.back())
            return closeBUPolyline(uid);
        m_points.push_front(uid);
        return true;
    }
    return false;
}

bool BUPolyline::closeBUPolyline(const std::wstring& uid) {
    m_closed = m_points.size() >= 3 && (uid == m_points.front() || uid == m_points.back());
    return m_closed;
}

std::size_t BUPolyline::findInsertPoint(const std::wstring& first, const std::wstring& second) const {
    const std::size_t n = m_points.size();
    // The closing pair has to be tested first: the scan below would stop at the front point and
    // answer 1. For a closed A, B, C the pair (C, A) gives 3, and (C, B) gives 2.
    if (m_closed && n > 0 &&
        ((m_points.front() == first && m_points.back() == second) ||
         (m_points.front() == second && m_points.back() == first)))
        return n;
    for (std::size_t i = 0; i < n; ++i) {
        if (m_points[i] == first || m_points[i] == second)
            return i + 1;
    }
    return n;
}

bool BUPolyline::insertPoint(const std::wstring& first, const std::wstring& second, const std::wstring& uid) {
    return insertPoint(Segment(first, second), uid);
}

bool BUPolyline::insertPoint(const Segment& segment, const std::wstring& uid) {
    if (uid.empty())
        return false;
    if (m_points.empty()) {
        m_points.push_back(uid);
        return true;
    }
    if (containsPoint(uid))
        return false;
    // One point has no segment yet, so it is enough that either name of the pair matches it.
    if (m_points.size() == 1) {
        if (segment.first != m_points.front() && segment.second != m_points.front())
            return false;
        m_points.push_back(uid);
        return true;
    }
    if (!containsSegment(segment))
        return false;
    const std::size_t at = findInsertPoint(segment.first, segment.second);
    m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(at), uid);
    return true;
}

bool BUPolyline::removePoint(const std::wstring& uid, BUPolyline& remainder, bool join) {
    const std::size_t k = indexOf(uid);
    const std::size_t n = m_points.size();
    if (k >= n || remainder.size() != 0)
        return false;
    // Both ends are handled alike, whatever the join flag says. A ring of four stays closed with
    // three points; a ring of three opens with two.
    if (k == 0 || k == n - 1) {
        m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(k));
        if (m_points.size() < 3)
            m_closed = false;
        return true;
    }
    if (!m_closed && (!join || n < 3)) {
        std::wstring previous;
        // The first call passes an empty endpoint, which the still empty remainder accepts; each
        // later point is then added after the one before it.
        for (std::size_t i = k + 1; i < n; ++i) {
            remainder.addEndpoint(previous, m_points[i]);
            previous = m_points[i];
        }
        m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(k), m_points.end());
        return true;
    }
    // The ring is opened at the removed point by starting after it and wrapping round. Removing B
    // from a closed A, B, C, D leaves the open chain C, D, A. A ring of three opens even with
    // join, as two points cannot stay closed.
    if (m_closed && (!join || n <= 3)) {
        std::deque<std::wstring> reordered(m_points.begin() + static_cast<std::ptrdiff_t>(k) + 1, m_points.end());
        reordered.insert(reordered.end(), m_points.begin(), m_points.begin() + static_cast<std::ptrdiff_t>(k));
        m_points.swap(reordered);
        m_closed = false;
        return true;
    }
    m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(k));
    return true;
}

bool BUPolyline::removeSegment(const Segment& segment, BUPolyline& remainder) {
    if (!containsSegment(segment) || remainder.size() != 0)
        return false;
    // The index is that of the second point of the segment, or n for the closing one, which needs
    // no reordering. Removing (B, C) from A, B, C, D gives index 2: a ring becomes the open chain
    // C, D, A, B, while a chain keeps A, B and passes C, D to the remainder.
    const std::size_t k = findInsertPoint(segment.first, segment.second);
    const std::size_t n = m_points.size();
    if (m_closed) {
        m_closed = false;
        if (k < n)
            std::rotate(m_points.begin(), m_points.begin() + static_cast<std::ptrdiff_t>(k), m_points.end());
        return true;
    }
    remainder.m_points.assign(m_points.begin() + static_cast<std::ptrdiff_t>(k), m_points.end());
    m_points.erase(m_points.begin() + static_cast<std::ptrdiff_t>(k), m_points.end());
    return true;
}

BUPolyline::SegmentIterator BUPolyline::segmentBegin() const {
    return SegmentIterator(this, 0);
}

BUPolyline::SegmentIterator BUPolyline::segmentEnd() const {
    return SegmentIterator(this, m_points.size());
}
