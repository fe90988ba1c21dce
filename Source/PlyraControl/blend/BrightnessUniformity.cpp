/*
 * Keeps an editable map of brightness points and the polylines that join them, finds the nearest
 * of them to a position, reads and writes the map as XML and makes its picture. Points are stored
 * by index, while polylines refer to them by uid, so edits have to keep both maps in step. A point
 * that is joined to nothing has a one-point polyline of its own, which is dropped once a longer
 * line takes the point in. The XML holds no uids: reading creates all points first and then finds
 * the vertices of each boundary by position.
 */
#include "PlyraControl/blend/BrightnessUniformity.h"

#include "PlyraControl/blend/BrightnessUniformityImage.h"
#include "PlyraControl/blend/MaskCurve.h"
#include "PlyraControl/blend/PointUIDCreator.h"
#include "PlyraControl/blend/XmlValues.h"
#include "Transforms/ControlPoint.h"
#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/Utf.h"
#include "Common/XmlParse.h"
#include "Common/XmlText.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

using PlyraControl::XmlValues::clampNaNSafe;
using PlyraControl::XmlValues::floatNumber;
using PlyraControl::XmlValues::saturatedFloat;

log4cxx::LoggerPtr BrightnessUniformity::log = log4cxx::Logger::getLogger("Plyra.PlyraControl.BrightnessUniformity");

namespace {

// How close, in pixels, a boundary vertex must be to a point to be taken for that point when XML
// is read.
constexpr double kSamePointDistance = 1e-6;

// Needs a map that iterates in ascending key order: keys 0, 1, 3 give 2, and an empty map gives 0.
// Numbers freed by a deletion are handed out again, so an index kept across edits may come to mean
// another entry.
template <typename Map>
int smallestFreeIndex(const Map& map) {
    int index = 0;
    for (const auto& entry : map) {
        if (entry.first != index)
            break;
        ++index;
    }
    return index;
}

// The tokens of an element's number list.
std::vector<std::wstring> tokensOf(std::wstring text) {
    std::vector<std::wstring> tokens;
    // The loop ends when the text has no token left, so it relies on nextXmlToken taking each
    // token off `text`, which is this function's own copy.
    for (std::wstring token = PlyraMasking::nextXmlToken(text); !token.empty();
         token = PlyraMasking::nextXmlToken(text))
        tokens.push_back(token);
    return tokens;
}

}  // namespace

// Starts without points, unlike the constructors that fall back to reset. setBrightnessUniformity
// uses it to fill a replacement from scratch.
BrightnessUniformity::BrightnessUniformity(Empty, Point<int, 2> resolution) : m_resolution(resolution) {}

BrightnessUniformity::BrightnessUniformity(Point<int, 2> resolution) : m_resolution(resolution) {
    reset();
}

BrightnessUniformity::BrightnessUniformity(const xercesc::DOMNode* element, Point<int, 2> resolution)
    : m_resolution(resolution) {
    // No element at all gives the default map. An element without GlobalIntensity is a different
    // case: readAttributes throws and no object is made.
    if (!element || element->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) {
        reset();
        return;
    }
    readElement(static_cast<const xercesc::DOMElement&>(*element));
}

BrightnessUniformity::BrightnessUniformity(const std::string& xmlText, Point<int, 2> resolution)
    : m_resolution(resolution) {
    readFromDocumentText(xmlText);
}

BrightnessUniformity::~BrightnessUniformity() = default;

// The catch covers the parsing alone. An exception from readElement, for text that is XML but
// lacks GlobalIntensity, goes on to the caller.
void BrightnessUniformity::readFromDocumentText(const std::string& xmlText) {
    Common::Xml::DocumentPtr document;
    try {
        document = Common::Xml::parseText(std::string_view(xmlText));
    } catch (const HalvaneParseException& e) {
        LOG4CXX_WARN(log, "BrightnessUniformity: the text is no XML document, the default map is used: "
                              << Common::wideToUtf8(e.getMessage()));
        reset();
        return;
    }
    readElement(*document->getDocumentElement());
}

const std::wstring& BrightnessUniformity::brightnessTag() {
    static const std::wstring tag = L"BrightnessUniformity";
    return tag;
}

void BrightnessUniformity::setGlobalIntensity(float intensity) {
    m_globalIntensity = clampNaNSafe(intensity, 0.0f, 1.0f);
}

// The pointer leads into m_points, so it must not be used after the point is deleted or the map is
// reset or replaced.
const BUPoint* BrightnessUniformity::getBUPoint(int index) const {
    const auto it = m_points.find(index);
    return it == m_points.end() ? nullptr : &it->second;
}

BUPoint* BrightnessUniformity::getBUPoint(int index) {
    const auto it = m_points.find(index);
    return it == m_points.end() ? nullptr : &it->second;
}

// A linear scan that returns the first match. Code that resolves many uids in one go uses
// indexesByUid instead.
int BrightnessUniformity::getBUPointIdx(const std::wstring& uid) const {
    for (const auto& [index, point] : m_points) {
        if (point.uid == uid)
            return index;
    }
    return -1;
}

std::wstring BrightnessUniformity::getBUPointUID(int index) const {
    const BUPoint* point = getBUPoint(index);
    return point ? point->uid : std::wstring();
}

const BUPolyline* BrightnessUniformity::getBUPolyline(int index) const {
    const auto it = m_polylines.find(index);
    return it == m_polylines.end() ? nullptr : &it->second;
}

// An unknown uid becomes index -1, which is never a key because indexes start at 0, so the result
// is null.
const BUPoint* BrightnessUniformity::pointByUid(const std::wstring& uid) const {
    return getBUPoint(getBUPointIdx(uid));
}

// Finds the one-point polyline that stands for an unconnected point, or -1 when the point has
// none.
int BrightnessUniformity::isolatedPolylineOf(const std::wstring& uid) const {
    for (const auto& [index, polyline] : m_polylines) {
        if (polyline.size() == 1 && *polyline.pointBegin() == uid)
            return index;
    }
    return -1;
}

// A uid that is already known moves the existing point and keeps its index and its lines.
// Otherwise the point gets the smallest free index and a one-point polyline; an empty uid asks for
// a new one.
int BrightnessUniformity::addIsolatedPoint(Point<float, 2> position, float intensity, const std::wstring& uid) {
    const float clamped = clampNaNSafe(intensity, 0.0f, kIntensityMax);
    const std::wstring id = uid.empty() ? PointUIDCreator::CreateUID() : uid;
    const int existing = getBUPointIdx(id);
    if (existing >= 0) {
        BUPoint& point = m_points[existing];
        point.position = position;
        point.intensity = clamped;
        return existing;
    }
    const int index = smallestFreeIndex(m_points);
    // The point and its polyline are added together, so the new point is held by a line from the
    // start.
    m_points[index] = BUPoint{position, clamped, id};
    m_polylines[smallestFreeIndex(m_polylines)] = BUPolyline(id);
    return index;
}

// Adds the point as an isolated one first, then puts its uid between the two ends in each polyline
// that has the segment, so lines sharing the segment stay joined.
int BrightnessUniformity::addPointToSegment(std::pair<int, int> segment, Point<float, 2> position, float intensity,
                                            const std::wstring& uid) {
    const int index = addIsolatedPoint(position, intensity, uid);
    // Read back from the map because addIsolatedPoint may have created the uid.
    const std::wstring added = getBUPointUID(index);
    const BUPolyline::Segment ids(getBUPointUID(segment.first), getBUPointUID(segment.second));
    bool inserted = false;
    bool asked = false;
    for (auto& [polylineIndex, polyline] : m_polylines) {
        if (!polyline.containsSegment(ids))
            continue;
        asked = true;
        inserted = polyline.insertPoint(ids, added);
    }
    // The temporary one-point polyline goes in either case: the point is now part of a line, or it
    // is about to be removed.
    const int isolated = isolatedPolylineOf(added);
    if (isolated >= 0)
        m_polylines.erase(isolated);
    // When no polyline has the segment, the new point is taken out again and -1 tells the caller
    // that nothing was added.
    if (!asked || !inserted) {
        m_points.erase(index);
        return -1;
    }
    return index;
}

// Joins the points in the order given. Unknown indexes are passed over, and fewer than two
// remaining ones change nothing. To close the line, the caller repeats the first index at the end,
// as reset does.
bool BrightnessUniformity::createNewPolylineFromExistingPoints(const std::vector<int>& indexes) {
    std::vector<int> existing;
    for (int index : indexes) {
        if (getBUPoint(index))
            existing.push_back(index);
    }
    if (existing.size() < 2)
        return false;

    const std::wstring start = getBUPointUID(existing.front());
    // If the start point is still unconnected, its own one-point polyline is extended, so no
    // leftover has to be removed for it.
    int target = isolatedPolylineOf(start);
    if (target < 0) {
        target = smallestFreeIndex(m_polylines);
        m_polylines[target] = BUPolyline(start);
    }
    std::wstring previous = start;
    bool handled = false;
    for (std::size_t i = 1; i < existing.size(); ++i) {
        const std::wstring uid = getBUPointUID(existing[i]);
        m_polylines[target].addEndpoint(previous, uid);
        previous = uid;
        handled = true;
        // Each point that joins the line gives up its one-point polyline. The target is excluded
        // because it must survive even if it still holds a single point.
        const int isolated = isolatedPolylineOf(uid);
        if (isolated >= 0 && isolated != target)
            m_polylines.erase(isolated);
    }
    return handled;
}

// `except` is compared by address, so it has to be the element inside m_polylines. For a remainder
// that is not stored yet, no stored line matches and all of them are examined.
bool BrightnessUniformity::isHeldByAnotherPolyline(const std::wstring& uid, const BUPolyline* except) const {
    for (const auto& entry : m_polylines) {
        if (&entry.second != except && entry.second.containsPoint(uid))
            return true;
    }
    return false;
}

// Empties a one-point polyline whose point another line already holds. It does not erase the entry
// from m_polylines; deletePoint and deleteSegment do that afterwards.
void BrightnessUniformity::removeAttachedSinglePointPolyline(BUPolyline& polyline, int) {
    if (polyline.size() != 1)
        return;
    // Copied, because removePoint changes the polyline that the iterator points into.
    const std::wstring uid = *polyline.pointBegin();
    if (!isHeldByAnotherPolyline(uid, &polyline))
        return;
    BUPolyline unused;
    polyline.removePoint(uid, unused, true);
}

// Takes in the piece that was split off when a point or segment was removed. A single leftover
// point is stored as a line of its own only if no other line holds it, so it is neither lost nor
// kept twice.
void BrightnessUniformity::tidyUpRemainder(BUPolyline& remainder) {
    removeAttachedSinglePointPolyline(remainder, -1);
    if (remainder.size() > 0)
        m_polylines[smallestFreeIndex(m_polylines)] = remainder;
}

// Takes the uid out of each line that holds it, stores the pieces that split off, clears away
// emptied lines and then erases the point.
bool BrightnessUniformity::deletePoint(const std::wstring& uid) {
    const int index = getBUPointIdx(uid);
    if (index < 0)
        return false;
    // The indexes are gathered beforehand because tidyUpRemainder adds entries to m_polylines
    // during the second loop.
    std::vector<int> holding;
    for (const auto& [polylineIndex, polyline] : m_polylines) {
        if (polyline.containsPoint(uid))
            holding.push_back(polylineIndex);
    }
    for (int polylineIndex : holding) {
        BUPolyline remainder;
        m_polylines[polylineIndex].removePoint(uid, remainder, true);
        // The remainder is settled before the part that stayed. If both were reduced to the same
        // single point, the remainder is dropped first and the stored line then keeps the point.
        tidyUpRemainder(remainder);
        removeAttachedSinglePointPolyline(m_polylines[polylineIndex], polylineIndex);
    }
    for (auto it = m_polylines.begin(); it != m_polylines.end();) {
        if (it->second.size() == 0)
            it = m_polylines.erase(it);
        else
            ++it;
    }
    // Erased last: the caller may have passed a reference to this point's own uid, which the steps
    // above still need.
    m_points.erase(index);
    return true;
}

// Cuts the segment out of each line that has it and returns false if none had. The end points stay
// in m_points; one that is left unconnected remains as a one-point line.
bool BrightnessUniformity::deleteSegment(const std::pair<std::wstring, std::wstring>& segment) {
    // A snapshot of the keys, since tidyUpRemainder can insert lines and emptied ones are erased
    // while the loop runs.
    std::vector<int> indexes;
    for (const auto& entry : m_polylines)
        indexes.push_back(entry.first);
    bool removed = false;
    for (int polylineIndex : indexes) {
        auto it = m_polylines.find(polylineIndex);
        if (it == m_polylines.end())
            continue;
        // A line with fewer than two points has no segment to remove.
        if (it->second.size() >= 2) {
            BUPolyline remainder;
            if (it->second.removeSegment(segment, remainder)) {
                tidyUpRemainder(remainder);
                removeAttachedSinglePointPolyline(m_polylines[polylineIndex], polylineIndex);
                removed = true;
            }
        }
        if (removed && m_polylines[polylineIndex].size() == 0)
            m_polylines.erase(polylineIndex);
    }
    return removed;
}

// Reflects positions about the middle of the picture: at a width of 1920, x = 480 becomes 1440,
// and a second call restores it. Polylines hold uids, so they need no change.
void BrightnessUniformity::mirrorPoints(bool vertical, bool horizontal) {
    const float w = static_cast<float>(m_resolution.x);
    const float h = static_cast<float>(m_resolution.y);
    for (auto& entry : m_points) {
        if (vertical)
            entry.second.position.y = h - entry.second.position.y;
        if (horizontal)
            entry.second.position.x = w - entry.second.position.x;
    }
}

// Builds a five by five grid: 16 points around the border joined into a closed line, and 9
// unconnected ones inside. At a width of 1920 the columns are at 0, 480, 960, 1440 and 1920.
// m_boundaryMode is left as it was.
void BrightnessUniformity::reset() {
    m_points.clear();
    m_polylines.clear();
    const float w = static_cast<float>(m_resolution.x);
    const float h = static_cast<float>(m_resolution.y);
    std::vector<int> border;
    auto add = [&](float x, float y) { border.push_back(addIsolatedPoint({x, y}, kIntensityDefault, std::wstring())); };
    // Each of the four loops starts at its own corner and stops one step before the next, so every
    // corner is added once and the points follow the border in order.
    for (int step = 0; step < 4; ++step)
        add(w * static_cast<float>(step) * 0.25f, 0.0f);
    for (int step = 0; step < 4; ++step)
        add(w, h * static_cast<float>(step) * 0.25f);
    for (int step = 4; step > 0; --step)
        add(w * static_cast<float>(step) * 0.25f, h);
    for (int step = 4; step > 0; --step)
        add(0.0f, h * static_cast<float>(step) * 0.25f);
    // Repeating the first index is what closes the border line.
    border.push_back(border.front());
    createNewPolylineFromExistingPoints(border);
    for (int x = 1; x <= 3; ++x) {
        for (int y = 1; y <= 3; ++y)
            addIsolatedPoint({w * static_cast<float>(x) * 0.25f, h * static_cast<float>(y) * 0.25f}, kIntensityDefault,
                             std::wstring());
    }
    m_circleDiameter = kDiameterDefault;
    m_globalIntensity = kIntensityDefault;
}

// The upper limit for the squared distances of the searches. For 1920 by 1080 it is 2073600, so
// nothing farther away than 1440 pixels is found. The wide type keeps the product from overflowing
// int.
double BrightnessUniformity::startingSquaredDistance() const {
    return static_cast<double>(static_cast<long long>(m_resolution.x) * static_cast<long long>(m_resolution.y));
}

// Returns -1 when no point is within the starting distance, and `distance` then holds that limit.
// Of equally close points, the first one visited wins.
int BrightnessUniformity::findClosestBUPoint(Point<float, 2> position, double& distance) const {
    double best = startingSquaredDistance();
    int found = -1;
    for (const auto& [index, point] : m_points) {
        const float dx = point.position.x - position.x;
        const float dy = point.position.y - position.y;
        const float squared = dx * dx + dy * dy;
        // A position with NaN fails this comparison and is passed over.
        if (squared < best) {
            best = squared;
            found = index;
        }
    }
    distance = best > 0.0 ? std::sqrt(best) : 0.0;
    return found;
}

namespace {

// The squared distance from p to the segment from a to b, in single precision.
float squaredDistanceToSegment(Point<float, 2> p, Point<float, 2> a, Point<float, 2> b) {
    const Point<float, 2> d = b - a;
    const float length = d.dot(d);
    Point<float, 2> nearest = a;
    // A segment whose ends coincide has no direction; the distance to a is used and a division by
    // zero avoided.
    if (length != 0.0f) {
        // t is the place of the foot of the perpendicular, 0 at a and 1 at b, and is held to that
        // range. From (4,3) to the segment (0,0)-(10,0), t = 40 / 100 = 0.4, the nearest point is
        // (4,0) and the result is 9.
        const float t = (p - a).dot(d) / length;
        if (t >= 1.0f)
            nearest = b;
        else if (t > 0.0f)
            nearest = a + d * t;
    }
    const Point<float, 2> e = p - nearest;
    return e.dot(e);
}

// The index of each identifier's first point, for the hit tests that resolve every segment:
// looking each one up by a scan made a hover over a map of thousands of points take seconds.
// The keys view the points' own identifiers, which the map keeps while the test runs.
std::unordered_map<std::wstring_view, int> indexesByUid(const BrightnessUniformity::PointMap& points) {
    std::unordered_map<std::wstring_view, int> indexes;
    indexes.reserve(points.size());
    for (const auto& [index, point] : points)
        indexes.emplace(point.uid, index);  // the first of equal identifiers stays
    return indexes;
}

}  // namespace

// Compares squared distances and takes the root once at the end. One-point lines are left out, as
// findClosestBUPoint covers them.
int BrightnessUniformity::findClosestBUPolyline(Point<float, 2> position, double& distance) const {
    double best = startingSquaredDistance();
    int found = -1;
    const auto indexes = indexesByUid(m_points);
    const auto pointOf = [&](const std::wstring& uid) -> const BUPoint* {
        const auto it = indexes.find(uid);
        return it == indexes.end() ? nullptr : &m_points.at(it->second);
    };
    for (const auto& [index, polyline] : m_polylines) {
        if (polyline.size() <= 1)
            continue;
        for (auto it = polyline.segmentBegin(); it != polyline.segmentEnd(); ++it) {
            const BUPolyline::Segment segment = *it;
            const BUPoint* a = pointOf(segment.first);
            const BUPoint* b = pointOf(segment.second);
            // A segment with an end whose uid has no point cannot be measured and is skipped.
            if (!a || !b)
                continue;
            const double squared = squaredDistanceToSegment(position, a->position, b->position);
            if (squared < best) {
                best = squared;
                found = index;
            }
        }
    }
    distance = std::sqrt(best);
    return found;
}

// Searches one polyline and returns the point indexes of the segment's ends, a pair that
// addPointToSegment accepts as it is. An unknown polyline or one without segments gives (-1, -1).
std::pair<int, int> BrightnessUniformity::findClosestBUSegment(int polylineIndex, Point<float, 2> position,
                                                               double& distance) const {
    double best = startingSquaredDistance();
    std::pair<int, int> found(-1, -1);
    const BUPolyline* polyline = getBUPolyline(polylineIndex);
    if (polyline && polyline->size() > 1) {
        const auto indexes = indexesByUid(m_points);
        const auto indexOf = [&](const std::wstring& uid) {
            const auto it = indexes.find(uid);
            return it == indexes.end() ? -1 : it->second;
        };
        for (auto it = polyline->segmentBegin(); it != polyline->segmentEnd(); ++it) {
            const BUPolyline::Segment segment = *it;
            const int a = indexOf(segment.first);
            const int b = indexOf(segment.second);
            if (a < 0 || b < 0)
                continue;
            const double squared = squaredDistanceToSegment(position, m_points.at(a).position, m_points.at(b).position);
            if (squared < best) {
                best = squared;
                found = {a, b};
            }
        }
    }
    distance = std::sqrt(best);
    return found;
}

std::unique_ptr<GrayscaleImage> BrightnessUniformity::getImage(int width, int height) const {
    // The mode decides the kind of picture: with boundaries in use the blended image is made,
    // otherwise the plain one. Both receive a pointer to this map, not a copy.
    if (m_boundaryMode)
        return std::make_unique<BlendedBrightnessUniformityImage>(this, width, height);
    return std::make_unique<BrightnessUniformityImage>(this, width, height);
}

std::unique_ptr<GrayscaleImage> BrightnessUniformity::getImage() const {
    return getImage(m_resolution.x, m_resolution.y);
}

// Turns the lines into plain coordinates with the global intensity multiplied in. One-point
// polylines are included, so unconnected points take part as well.
ConstraintPolylineSet BrightnessUniformity::generateListOfPolylines() const {
    ConstraintPolylineSet lines;
    for (const auto& entry : m_polylines) {
        const BUPolyline& polyline = entry.second;
        std::vector<ConstraintPoint> line;
        for (auto it = polyline.pointBegin(); it != polyline.pointEnd(); ++it) {
            const BUPoint* point = pointByUid(*it);
            if (!point)
                continue;
            // The cap is applied again here because the non-const getBUPoint lets callers set an
            // intensity without the clamp of addIsolatedPoint.
            line.push_back({point->position.x, point->position.y,
                            static_cast<double>(m_globalIntensity * std::min(point->intensity, kIntensityMax))});
        }
        // A closed line gets its first vertex again at the end, so the list by itself describes
        // the full loop.
        if (polyline.isClosed() && !line.empty())
            line.push_back(line.front());
        lines.insert(line);
    }
    return lines;
}

// Places the point a quarter turn around `first` from `second`, at the same distance: (0,0) and
// (10,0) give (0,10). The intensity is that of `first`; if either point is null, so is the result.
std::unique_ptr<Halvane::Transforms::ControlPoint> BrightnessUniformity::createMidPoint(const BUPoint* first,
                                                                                        const BUPoint* second) {
    if (!first || !second)
        return nullptr;
    const Point<float, 2> a = first->position;
    const Point<float, 2> b = second->position;
    return std::make_unique<Halvane::Transforms::ControlPoint>(first->intensity, 100.0f, a.x - (b.y - a.y),
                                                               a.y + (b.x - a.x), L"temppoint");
}

// Writes the attributes, then one line per point, then the boundaries. The order matters to
// readElement, which takes the points from the element's leading text.
void BrightnessUniformity::toXml(std::wostream& out, int indent, const std::wstring& version, bool withSize) const {
    const std::wstring tabs(static_cast<std::size_t>(indent > 0 ? indent : 0), L'\t');
    out << tabs << L"<BrightnessUniformity GlobalIntensity='" << Common::numberToWString(m_globalIntensity)
        << L"' BoundaryMode='" << Common::Xml::boolText(m_boundaryMode) << L"' CircleDiameter='"
        << Common::numberToWString(m_circleDiameter);
    if (withSize) {
        // This text begins with the quote that ends CircleDiameter, and the quote written with the
        // closing bracket ends whichever attribute came last. With the size present, a reader can
        // scale the map to another resolution.
        out << L"' width='" << std::to_wstring(m_resolution.x) << L"' height='" << std::to_wstring(m_resolution.y)
            << L"' version='" << Common::Xml::escape(version);
    }
    out << L"'>\n" << std::flush;
    for (const auto& entry : m_points) {
        const BUPoint& p = entry.second;
        out << tabs << L'\t' << Common::numberToWString(p.position.x) << L' ' << Common::numberToWString(p.position.y)
            << L' ' << Common::numberToWString(p.intensity) << L'\n' << std::flush;
    }
    for (const auto& entry : m_polylines) {
        const BUPolyline& polyline = entry.second;
        // One-point polylines need no entry, since reading a point creates its line again.
        if (polyline.size() <= 1)
            continue;
        out << tabs << L"\t<boundary isClosed='" << Common::Xml::boolText(polyline.isClosed()) << L"'>\n" << std::flush;
        for (auto it = polyline.pointBegin(); it != polyline.pointEnd(); ++it) {
            const BUPoint* p = pointByUid(*it);
            if (!p)
                continue;
            // Vertices repeat the position of their point, converted the same way as in the list
            // above, so that reading can match them.
            out << tabs << L"\t\t" << Common::numberToWString(p->position.x) << L' '
                << Common::numberToWString(p->position.y) << L'\n' << std::flush;
        }
        out << tabs << L"\t</boundary>\n" << std::flush;
    }
    out << tabs << L"</BrightnessUniformity>\n" << std::flush;
}

// GlobalIntensity is the one required attribute and is checked before any field changes. The
// others fall back to no boundary mode and the default diameter.
void BrightnessUniformity::readAttributes(const xercesc::DOMElement& element) {
    const auto global = Common::Xml::attribute(element, L"GlobalIntensity");
    if (!global)
        HALVANE_THROW(HalvaneParseException, L"");
    m_globalIntensity = floatNumber(*global);
    m_boundaryMode = Common::Xml::boolAttribute(element, L"BoundaryMode", false);
    const auto diameter = Common::Xml::attribute(element, L"CircleDiameter");
    m_circleDiameter = diameter ? floatNumber(*diameter) : kDiameterDefault;
}

// Adds to whatever points are present and clears nothing, so it has to run on an empty map, as it
// does from the constructors and setBrightnessUniformity.
void BrightnessUniformity::readElement(const xercesc::DOMElement& element) {
    const double scaleX = PlyraControl::XmlValues::scaleFromWrittenSize(
        m_resolution.x, PlyraControl::XmlValues::intAttribute(element, L"width"));
    const double scaleY = PlyraControl::XmlValues::scaleFromWrittenSize(
        m_resolution.y, PlyraControl::XmlValues::intAttribute(element, L"height"));
    const float sx = static_cast<float>(scaleX);
    const float sy = static_cast<float>(scaleY);
    readAttributes(element);

    const std::vector<std::wstring> numbers = tokensOf(PlyraControl::XmlValues::firstChildText(element));
    // Numbers come in threes: x, y, intensity. Missing ones at the end count as 0, so four numbers
    // give a second point with y and intensity 0. Only the positions are scaled.
    for (std::size_t i = 0; i < numbers.size(); i += 3) {
        auto token = [&](std::size_t k) { return k < numbers.size() ? floatNumber(numbers[k]) : 0.0f; };
        addIsolatedPoint({saturatedFloat(token(i) * sx), saturatedFloat(token(i + 1) * sy)}, token(i + 2),
                         std::wstring());
    }

    // Runs after the points are in place, because each vertex is looked up among them.
    for (const xercesc::DOMNode* child = element.getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE || Common::Xml::nodeName(*child) != L"boundary")
            continue;
        const auto& boundary = static_cast<const xercesc::DOMElement&>(*child);
        const bool closed = Common::Xml::boolAttribute(boundary, L"isClosed", false);
        const std::vector<std::wstring> vertices = tokensOf(PlyraControl::XmlValues::firstChildText(boundary));
        std::vector<int> indexes;
        bool matches = true;
        for (std::size_t i = 0; i < vertices.size(); i += 2) {
            // Scaled and saturated exactly as the points were, so equal text gives equal floats
            // and a distance of 0.
            const float x = saturatedFloat(floatNumber(vertices[i]) * sx);
            const float y = i + 1 < vertices.size() ? saturatedFloat(floatNumber(vertices[i + 1]) * sy) : 0.0f;
            double distance = 0.0;
            const int index = findClosestBUPoint({x, y}, distance);
            // One vertex without a matching point discards this boundary, while its points stay
            // and later boundaries are still read. The negated comparison also refuses a NaN
            // distance.
            if (index < 0 || !(distance < kSamePointDistance)) {
                matches = false;
                break;
            }
            indexes.push_back(index);
        }
        if (!matches || indexes.size() < 2)
            continue;
        // isClosed stands for the closing segment, so the first index is repeated to create it.
        if (closed)
            indexes.push_back(indexes.front());
        createNewPolylineFromExistingPoints(indexes);
    }
}

// Builds the new map on the side and moves it in at the end. If no element is found or
// readAttributes throws, the present map is unchanged. The resolution stays that of this map.
bool BrightnessUniformity::setBrightnessUniformity(const std::wstring& xmlText) {
    Common::Xml::DocumentPtr document;
    // `document` receives the parsed tree that `found` points into, so it must live until the
    // reading is done.
    const xercesc::DOMElement* found = PlyraControl::XmlValues::findPastedElement(xmlText, brightnessTag(), document);
    if (!found)
        return false;
    const xercesc::DOMElement& element = *found;
    BrightnessUniformity replacement(Empty{}, m_resolution);
    replacement.readAttributes(element);
    // With fewer than two numbers the points and boundaries are not read, and the new map has the
    // pasted attributes but no points.
    if (tokensOf(PlyraControl::XmlValues::firstChildText(element)).size() >= 2)
        replacement.readElement(element);
    *this = std::move(replacement);
    return true;
}

// The proxy owns a full copy of the map, so later edits here do not change the picture it
// delivers. The name is taken as UTF-8.
std::unique_ptr<BlendProxy> BrightnessUniformity::createProxy(const std::string& name) const {
    return std::make_unique<BrightnessUniformityProxy>(Common::multiByteToWString(name, Common::CodePageUtf8),
                                                       std::make_unique<BrightnessUniformity>(*this));
}

// The function passed along makes the picture from the stored copy, at the copy's own resolution
// and in its own boundary mode.
BrightnessUniformityProxy::BrightnessUniformityProxy(std::wstring name, std::unique_ptr<BrightnessUniformity> map)
    : SnapshotProxy(std::move(name), std::move(map), [](BrightnessUniformity& copy) { return copy.getImage(); }) {}

BrightnessUniformityProxy::~BrightnessUniformityProxy() = default;
