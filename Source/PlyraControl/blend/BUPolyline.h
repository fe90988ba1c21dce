#pragma once

#include "PlyraControl/Export.h"
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// A chain of brightness-uniformity point identifiers, open or closed. A closed polyline has at
/// least three points; every operation that leaves fewer opens it. Identifiers compare as exact
/// texts; the empty text stands for no point. A plain value, used by one thread at a time.
class PLYRACONTROL_EXPORT BUPolyline {
public:
    /// Two identifiers; the pair (a, b) names the segment between neighbours a and b.
    using Segment = std::pair<std::wstring, std::wstring>;
    using PointIterator = std::deque<std::wstring>::const_iterator;

    /// Walks the segments (point i, point i+1) in order and, for a closed polyline, the closing
    /// segment (last, first) after them. Any change to the polyline invalidates it.
    class PLYRACONTROL_EXPORT SegmentIterator {
    public:
        /// The segment that starts at `position` (an index); the end state when the polyline has
        /// fewer than two points or the position is its end.
        SegmentIterator(const BUPolyline* polyline, std::size_t position);
        SegmentIterator(const SegmentIterator&) = default;
        SegmentIterator& operator=(const SegmentIterator&) = default;
        virtual ~SegmentIterator();

        SegmentIterator& operator++();
        SegmentIterator operator++(int);
        /// Positions are compared, not polylines.
        bool operator==(const SegmentIterator& other) const;
        bool operator!=(const SegmentIterator& other) const { return !(*this == other); }
        /// The segment's identifiers (copies); a position at the end gives the empty identifier.
        Segment operator*() const;
        std::unique_ptr<Segment> operator->() const;

    private:
        const BUPolyline* m_polyline;
        std::size_t m_first;
        std::size_t m_second;
    };

    BUPolyline();
    /// The identifier as the only point; no point for an empty identifier.
    explicit BUPolyline(const std::wstring& uid);
    /// Appends the identifiers in order, skipping empty ones. The first identifier met again
    /// ends the list: the polyline is then closed when it has three points or more and that
    /// identifier is its first or last one.
    explicit BUPolyline(const std::vector<std::wstring>& uids);
    BUPolyline(const BUPolyline&) = default;
    BUPolyline& operator=(const BUPolyline&) = default;
    virtual ~BUPolyline();

    virtual bool containsPoint(const std::wstring& uid) const;
    /// Whether a and b are neighbours (either order), the closing pair of a closed one included.
    virtual bool containsSegment(const Segment& segment) const;
    /// Extends the polyline at the end that holds `endpoint` (the last point first); a new point
    /// equal to the other end closes it instead (three points or more). An empty polyline takes
    /// the point whatever `endpoint` is. False, and nothing changed, for an empty new identifier,
    /// a closed polyline or an endpoint that is neither end.
    virtual bool addEndpoint(const std::wstring& endpoint, const std::wstring& uid);
    virtual bool insertPoint(const std::wstring& first, const std::wstring& second, const std::wstring& uid);
    /// Puts the new identifier between the segment's points (at the end for the closing
    /// segment). False for an empty or already present identifier or an unknown segment.
    virtual bool insertPoint(const Segment& segment, const std::wstring& uid);
    /// Removes the point. An end point is simply removed. An inner point of an open polyline
    /// splits it (the points after it go to `remainder`) unless `join` allows joining its
    /// neighbours; one of a closed polyline opens it there unless `join` and more than three
    /// points allow joining. False when the point is unknown or `remainder` is not empty.
    virtual bool removePoint(const std::wstring& uid, BUPolyline& remainder, bool join);
    /// Removes a segment: a closed polyline is opened there, an open one split (the part after
    /// the segment goes to `remainder`). False for an unknown segment or a non-empty remainder.
    virtual bool removeSegment(const Segment& segment, BUPolyline& remainder);
    /// Closes the polyline when it has three points or more and the identifier is its first or
    /// last point; opens it otherwise. Answers the new flag.
    virtual bool closeBUPolyline(const std::wstring& uid);
    virtual bool isClosed() const { return m_closed; }
    virtual std::size_t size() const { return m_points.size(); }
    virtual PointIterator pointBegin() const { return m_points.begin(); }
    virtual PointIterator pointEnd() const { return m_points.end(); }
    virtual SegmentIterator segmentBegin() const;
    virtual SegmentIterator segmentEnd() const;

    bool operator==(const BUPolyline& other) const { return m_closed == other.m_closed && m_points == other.m_points; }

private:
    // The index where a point between the segment's two points goes: the end for the closing
    // segment of a closed polyline, else just after the first of the two met from the start.
    std::size_t findInsertPoint(const std::wstring& first, const std::wstring& second) const;
    std::size_t indexOf(const std::wstring& uid) const;

    std::deque<std::wstring> m_points;
    bool m_closed = false;
};
