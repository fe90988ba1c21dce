/*
 * Warps a plane with a thin-plate spline through movable control points, forwards from original to
 * current position and backwards by inversion. Edits change the point list or the positions under
 * the owner's mutex and then call touch(), while mapping calls go through Impl::solved(), which
 * brings the spline up to date when needed. The solve works on copied coordinates, so readers and
 * one editing thread can overlap. The points belong to Impl, and callers get raw pointers that end
 * with deletePoint, assignment or destruction. The XML writer and the reader at the end share one
 * element layout and must change together.
 */
#include "Transforms/RadialBasisFunction.h"

#include "Transforms/detail/LazyState.h"
#include "Transforms/detail/PointOwner.h"
#include "Common/Tokens.h"
#include "Transforms/detail/Tps.h"
#include "Transforms/detail/XmlForms.h"

#include "Common/Format.h"
#include "Common/HalvaneException.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_set>

namespace Halvane::Transforms {

using detail::PointOwnerAccess;

namespace {

// An empty identifier has no blank and gives false, so callers that want one replaced test for
// empty separately.
bool hasBlank(const std::wstring& uid) {
    return std::any_of(uid.begin(), uid.end(), [](wchar_t c) { return Common::isBlank(c); });
}

bool allFinite(float x, float y, float ox, float oy) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(ox) && std::isfinite(oy);
}

// At least two rows and two columns are needed because grid spacing divides by rows - 1 and cols -
// 1, here and in isPointOnGridIntersection.
void checkSize(int width, int height, int rows, int cols) {
    if (width < 1 || height < 1 || width > kMaxImageDimension || height > kMaxImageDimension || rows < 2 || cols < 2 ||
        rows > kMaxGridDimension || cols > kMaxGridDimension) {
        HALVANE_THROW(HalvaneException,
                      formatWString(L"RadialBasisFunction: invalid grid (size %d x %d, %d rows, %d columns)", width,
                                    height, rows, cols));
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

IRadialBasisFunction::~IRadialBasisFunction() = default;

// Fallback that maps one point at a time, so each point looks up the solved state anew.
// RadialBasisFunction overrides it to take one state for the whole batch, which keeps a concurrent
// edit from splitting the results.
void IRadialBasisFunction::mapForwardMany(const Point<double, 2>* points, Point<double, 2>* out,
                                          std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = mapForward(points[i]);
}

struct RadialBasisFunction::Impl {
    // Each adopted point keeps the address of this member, and addPoint compares it to tell its
    // own points from others. Impl must therefore stay at one address, which is why it is not
    // copyable and lives behind a unique_ptr.
    detail::PointOwner owner;
    int width = 0;
    int height = 0;
    int rows = 0;
    int cols = 0;
    std::vector<ControlPoint*> points;  // owned; guarded by owner.mutex
    detail::LazyState<detail::TpsSolution> solution;
    // Mutable because solves started from const mapping calls count here. A copied function gets a
    // fresh set, even when it shares the solution.
    mutable detail::TpsCounters counters;

    Impl(int w, int h, int r, int c) : width(w), height(h), rows(r), cols(c) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        for (ControlPoint* point : points)
            delete point;
    }

    // The caller holds owner.mutex, or is a constructor whose Impl no other thread can see yet.
    // The pointer is stored before release(), so if push_back throws, the unique_ptr still frees
    // the point. It does not call touch(); an edit of a live function must do that itself.
    ControlPoint* adopt(std::unique_ptr<ControlPoint> point) {
        PointOwnerAccess::attach(*point, &owner);
        points.push_back(point.get());
        return point.release();
    }

    // Linear scan that expects owner.mutex to be held, so that the answer still holds when the
    // caller then adds the point.
    bool uidTakenLocked(const std::wstring& uid) const {
        return std::any_of(points.begin(), points.end(), [&](const ControlPoint* p) { return p->getUID() == uid; });
    }

    // Works in two steps: the outer lambda copies size and coordinates into a TpsInput, and the
    // inner one it returns solves from that copy. The inner step must not read the live points,
    // since an edit may move or delete them meanwhile.
    detail::LazyState<detail::TpsSolution>::Ref solved() const {
        return solution.get(owner, [this] {
            auto input = std::make_shared<detail::TpsInput>();
            input->width = width;
            input->height = height;
            input->points.reserve(points.size());
            for (const ControlPoint* p : points)
                input->points.push_back({p->getX(), p->getY(), p->getOriginalX(), p->getOriginalY()});
            // The spline's matrix depends on the original positions alone, so after an edit that
            // moved only current positions the earlier factorisation can serve again. It is null
            // before the first solve.
            std::shared_ptr<const detail::TpsSolution> latest = solution.latestLocked();
            std::shared_ptr<const detail::TpsFactorisation> previous = latest ? latest->factorisation : nullptr;
            return [this, input, previous] { return detail::solveTps(*input, previous, counters); };
        });
    }

    // Takes the mutex itself, so calling it with owner.mutex already held would lock a
    // non-recursive mutex twice. All points change under one lock and are followed by one touch(),
    // so a solve cannot pick up a half-rotated or half-mirrored set.
    template <typename Change>
    void changeAllLocked(Change&& change) {
        std::lock_guard<std::mutex> lock(owner.mutex);
        for (ControlPoint* p : points) {
            Point<float, 2> position = change(double(p->getX()), double(p->getY()));
            PointOwnerAccess::setCurrentUnlocked(*p, position.x, position.y);
        }
        owner.touch();
    }
};

RadialBasisFunction::RadialBasisFunction(int width, int height, int rows, int cols, bool createGrid) {
    checkSize(width, height, rows, cols);
    // The product is formed in long long so that it cannot overflow int. The cap applies even when
    // createGrid is false.
    if (static_cast<long long>(rows) * cols > kMaxSolverPoints)
        HALVANE_THROW(HalvaneException, L"RadialBasisFunction: a grid of more than 4096 points");
    m_impl = std::make_unique<Impl>(width, height, rows, cols);
    if (!createGrid)
        return;
    m_impl->points.reserve(static_cast<std::size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // Multiplying before dividing puts the last column exactly on the width: 100 wide with
            // 5 columns gives 0, 25, 50, 75 and 100. Current and original start out equal, so the
            // points count as unmoved.
            const float x = static_cast<float>(double(width) * c / (cols - 1));
            const float y = static_cast<float>(double(height) * r / (rows - 1));
            m_impl->adopt(std::make_unique<ControlPoint>(x, y, x, y, ControlPoint::CreateUID()));
        }
    }
}

RadialBasisFunction::RadialBasisFunction(int width, int height, ControlPointPtrList points, int rows, int cols) {
    checkSize(width, height, rows, cols);
    // Checks all points before the first is taken over, so a throw here leaves each of them with
    // the caller. Non-finite coordinates are not refused, unlike in addPoint; diagnostics() counts
    // such points as excluded.
    for (ControlPoint* p : points)
        if (p && PointOwnerAccess::owner(*p))
            throw std::invalid_argument("RadialBasisFunction: a point that belongs to another owner");
    m_impl = std::make_unique<Impl>(width, height, rows, cols);
    std::unordered_set<const ControlPoint*> taken;
    std::unordered_set<std::wstring> uids;
    m_impl->points.reserve(points.size());
    for (ControlPoint* p : points) {
        // A pointer listed twice must be taken once, or two owners would delete it: the list a,
        // null, a, b yields a, b.
        if (!p || !taken.insert(p).second)
            continue;
        std::unique_ptr<ControlPoint> owned(p);
        // Unusable identifiers are replaced here rather than refused. The first point in the list
        // keeps its identifier: of two points named p1, the second gets a new one.
        if (owned->getUID().empty() || hasBlank(owned->getUID()) || uids.count(owned->getUID()))
            PointOwnerAccess::setUidUnlocked(*owned, ControlPoint::CreateUID());
        uids.insert(owned->getUID());
        m_impl->adopt(std::move(owned));
    }
}

RadialBasisFunction::RadialBasisFunction(const RadialBasisFunction& other) {
    const Impl& source = *other.m_impl;
    // Held across both the point copy and the handover of the solution, so the two describe the
    // same state of the source. The new Impl needs no lock, as no other thread knows it yet.
    std::lock_guard<std::mutex> lock(source.owner.mutex);
    m_impl = std::make_unique<Impl>(source.width, source.height, source.rows, source.cols);
    m_impl->points.reserve(source.points.size());
    for (const ControlPoint* p : source.points)
        m_impl->adopt(std::make_unique<ControlPoint>(PointOwnerAccess::valuesUnlocked(*p)));
    // A solved, unchanged source hands its solution over: the copy starts clean.
    if (auto shared = source.solution.currentLocked(source.owner.stamp()))
        m_impl->solution.adoptLocked(m_impl->owner.stamp(), std::move(shared));
}

// The copy is complete before the old state is replaced, so a throw while copying leaves this
// function as it was. Pointers to its former points dangle afterwards.
RadialBasisFunction& RadialBasisFunction::operator=(const RadialBasisFunction& other) {
    if (this != &other) {
        RadialBasisFunction copy(other);
        m_impl = std::move(copy.m_impl);
    }
    return *this;
}

// Defaulted here, where Impl is a complete type, as unique_ptr needs to destroy it. Only the Impl
// pointer moves, so point addresses and their owner links stay valid.
RadialBasisFunction::RadialBasisFunction(RadialBasisFunction&& other) noexcept = default;
RadialBasisFunction& RadialBasisFunction::operator=(RadialBasisFunction&& other) noexcept = default;
RadialBasisFunction::~RadialBasisFunction() = default;

// All refusals come before the list is touched. An identifier with a blank is refused here,
// whereas the overload that takes a ready-made point replaces it.
ControlPoint* RadialBasisFunction::addValues(float x, float y, float originalX, float originalY,
                                             const std::wstring& uid, bool solveNow) {
    if (!allFinite(x, y, originalX, originalY) || hasBlank(uid))
        return nullptr;
    ControlPoint* added = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_impl->owner.mutex);
        if (m_impl->points.size() >= static_cast<std::size_t>(kMaxSolverPoints))
            return nullptr;
        if (!uid.empty() && m_impl->uidTakenLocked(uid))
            return nullptr;
        added = m_impl->adopt(
            std::make_unique<ControlPoint>(x, y, originalX, originalY, uid.empty() ? ControlPoint::CreateUID() : uid));
        m_impl->owner.touch();
    }
    // The lock's block has closed by now, so this call does not hold the mutex while solving. With
    // solveNow false the next mapping call solves instead, which lets a run of additions share one
    // solve.
    if (solveNow)
        m_impl->solved();
    return added;
}

ControlPoint* RadialBasisFunction::addPoint(float x, float y, float originalX, float originalY, const std::wstring& uid,
                                            bool solveNow) {
    return addValues(x, y, originalX, originalY, uid, solveNow);
}

ControlPoint* RadialBasisFunction::addPoint(float x, float y, float originalX, float originalY, bool solveNow) {
    return addValues(x, y, originalX, originalY, std::wstring(), solveNow);
}

bool RadialBasisFunction::addPoint(ControlPoint* point, bool solveNow) {
    if (!point)
        return false;
    // Ownership decides before anything else: a point of this function is left alone, and one of
    // another owner raises while still belonging there.
    const detail::PointOwner* owner = PointOwnerAccess::owner(*point);
    if (owner == &m_impl->owner)
        return false;
    if (owner)
        throw std::invalid_argument("RadialBasisFunction::addPoint: a point that belongs to another owner");
    // From here on each early return deletes the point, so after such a false the caller's pointer
    // is dead.
    std::unique_ptr<ControlPoint> owned(point);
    if (!allFinite(owned->getX(), owned->getY(), owned->getOriginalX(), owned->getOriginalY()))
        return false;
    // No lock is needed yet, because the point has no owner and is not in the list. A duplicate
    // identifier, by contrast, is refused below.
    if (owned->getUID().empty() || hasBlank(owned->getUID()))
        PointOwnerAccess::setUidUnlocked(*owned, ControlPoint::CreateUID());
    {
        std::lock_guard<std::mutex> lock(m_impl->owner.mutex);
        if (m_impl->points.size() >= static_cast<std::size_t>(kMaxSolverPoints) ||
            m_impl->uidTakenLocked(owned->getUID()))
            return false;
        m_impl->adopt(std::move(owned));
        m_impl->owner.touch();
    }
    if (solveNow)
        m_impl->solved();
    return true;
}

bool RadialBasisFunction::deletePoint(ControlPoint* point, bool solveNow) {
    if (!point)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_impl->owner.mutex);
        // Compares addresses without reading through the pointer, so a point from elsewhere just
        // gives false. Erasing keeps the order, and later points move down one index.
        auto found = std::find(m_impl->points.begin(), m_impl->points.end(), point);
        if (found == m_impl->points.end())
            return false;
        m_impl->points.erase(found);
        m_impl->owner.touch();
    }
    // The point has left the list, and a solve in progress uses copied coordinates, so neither
    // still refers to it.
    delete point;
    if (solveNow)
        m_impl->solved();
    return true;
}

Point<double, 2> RadialBasisFunction::mapForward(const Point<double, 2>& p) const {
    // The temporary returned by solved() lives until the end of the statement and holds the state
    // that map() reads, even if another thread installs a newer one meanwhile.
    return m_impl->solved()->map(p);
}

void RadialBasisFunction::mapForwardMany(const Point<double, 2>* points, Point<double, 2>* out,
                                         std::size_t count) const {
    m_impl->solved()->mapMany(points, out, count);
}

// out is written only on success; a non-finite result leaves it as it was.
bool RadialBasisFunction::tryMapForward(const Point<double, 2>& p, Point<double, 2>& out) const {
    const Point<double, 2> result = mapForward(p);
    if (!detail::isFinite(result))
        return false;
    out = result;
    return true;
}

Point<double, 2> RadialBasisFunction::mapBackward(const Point<double, 2>& p) const {
    Point<double, 2> result;
    // The counters are passed in because the solution may be shared with a copy, so work done by
    // the inverse is counted for the function that asked.
    if (m_impl->solved()->inverse(p, result, &m_impl->counters))
        return result;
    return {kNaN, kNaN};
}

bool RadialBasisFunction::tryMapBackward(const Point<double, 2>& p, Point<double, 2>& out) const {
    Point<double, 2> result;
    if (!m_impl->solved()->inverse(p, result, &m_impl->counters))
        return false;
    out = result;
    return true;
}

int RadialBasisFunction::getRows() const {
    return m_impl->rows;
}
int RadialBasisFunction::getCols() const {
    return m_impl->cols;
}
int RadialBasisFunction::getHeight() const {
    return m_impl->height;
}
int RadialBasisFunction::getWidth() const {
    return m_impl->width;
}

// Returns a copy of the list, so later additions and deletions do not change it, but its pointers
// still refer to the live points.
ControlPointPtrList RadialBasisFunction::getPoints() const {
    std::lock_guard<std::mutex> lock(m_impl->owner.mutex);
    return m_impl->points;
}

ControlPoint* RadialBasisFunction::getPointAt(int index) const {
    std::lock_guard<std::mutex> lock(m_impl->owner.mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= m_impl->points.size())
        return nullptr;
    return m_impl->points[static_cast<std::size_t>(index)];
}

Revision RadialBasisFunction::getRevision() const {
    return m_impl->owner.revision();
}

int RadialBasisFunction::numPoints() const {
    std::lock_guard<std::mutex> lock(m_impl->owner.mutex);
    return static_cast<int>(m_impl->points.size());
}

int RadialBasisFunction::numMovedPoints() const {
    std::lock_guard<std::mutex> lock(m_impl->owner.mutex);
    return static_cast<int>(std::count_if(m_impl->points.begin(), m_impl->points.end(),
                                          [](const ControlPoint* p) { return p->isMoved(); }));
}

// With y pointing down, a positive angle turns clockwise: 90 degrees about (50, 50) takes (60, 50)
// to (50, 60). The arithmetic stays in double and is rounded to float once per coordinate.
void RadialBasisFunction::rotate(double angleDegrees, double centreX, double centreY) {
    const double radians = angleDegrees * (3.14159265358979323846 / 180.0);
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    m_impl->changeAllLocked([&](double x, double y) {
        return Point<float, 2>(static_cast<float>(centreX + (x - centreX) * c - (y - centreY) * s),
                               static_cast<float>(centreY + (x - centreX) * s + (y - centreY) * c));
    });
}

// Reflects x to 2 * x0 - x: with x0 = 50, a point at 30 goes to 70, and one at 50 stays.
void RadialBasisFunction::mirrorHorizontal(double x0) {
    m_impl->changeAllLocked(
        [&](double x, double y) { return Point<float, 2>(static_cast<float>(2.0 * x0 - x), static_cast<float>(y)); });
}

void RadialBasisFunction::mirrorVertical(double y0) {
    m_impl->changeAllLocked(
        [&](double x, double y) { return Point<float, 2>(static_cast<float>(x), static_cast<float>(2.0 * y0 - y)); });
}

// Solves ahead of time and drops the result, so that a following mapping call finds the state
// ready.
void RadialBasisFunction::doThinPlateSpline() {
    m_impl->solved();
}

void RadialBasisFunction::toXml(std::wostream& out, int indent, bool inner) const {
    // The text is built under the lock, so the count attribute matches the point lines, and is
    // written after it is released, so a slow stream does not hold up edits.
    std::wstring text;
    {
        std::lock_guard<std::mutex> lock(m_impl->owner.mutex);
        detail::appendStartTag(text, indent, rbfTag(),
                               {{L"width", m_impl->width},
                                {L"height", m_impl->height},
                                {L"rows", m_impl->rows},
                                {L"cols", m_impl->cols},
                                {L"count", static_cast<long long>(m_impl->points.size())}},
                               inner);
        // The order x, y, originalX, originalY is the one makeRadialBasisFunctionFromXmlNode reads
        // back.
        for (const ControlPoint* p : m_impl->points)
            detail::appendPointLine(text, indent + 1, {p->getX(), p->getY(), p->getOriginalX(), p->getOriginalY()},
                                    inner ? &p->getUID() : nullptr);
    }
    detail::appendEndTag(text, indent, rbfTag());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool RadialBasisFunction::isPointOnGridIntersection(float originalX, float originalY) const {
    const auto onLine = [](double value, int size, int lines) {
        const double spacing = double(size) / (lines - 1);
        const long long nearest = std::llround(value / spacing);
        for (long long k = std::max(0LL, nearest - 1); k <= std::min<long long>(lines - 1, nearest + 1); ++k)
            if (std::fabs(value - double(size) * double(k) / (lines - 1)) <= kPositionTolerance)
                return true;
        return false;
    };
    // Has to precede onLine, since std::llround has no defined result for infinity or NaN.
    if (!std::isfinite(originalX) || !std::isfinite(originalY))
        return false;
    return onLine(originalX, m_impl->width, m_impl->cols) && onLine(originalY, m_impl->height, m_impl->rows);
}

std::unique_ptr<IRadialBasisFunction> RadialBasisFunction::clone() const {
    return std::make_unique<RadialBasisFunction>(*this);
}

// Example: 10 points, one of them non-finite and two lying on earlier centres, give 9 active flags
// and 7 centres, so 1 excluded and 2 merged. The sum relies on flags being 0 or 1. Without a
// factorisation those fields keep their defaults.
TpsDiagnostics RadialBasisFunction::diagnostics() const {
    const auto solution = m_impl->solved();
    TpsDiagnostics d;
    if (const auto& f = solution->factorisation) {
        d.activeCentres = static_cast<int>(f->centres.size());
        int active = 0;
        for (std::uint8_t a : f->active)
            active += a;
        d.excludedPoints = static_cast<int>(f->active.size()) - active;
        d.mergedPoints = active - d.activeCentres;
        d.polynomialRank = f->rank;
        d.regularised = f->regularised;
        d.affineFallback = f->affineFallback;
    }
    // Running totals for this object, not for the last solve alone; read after solved() so that a
    // solve it triggered is included.
    d.factorisations = m_impl->counters.factorisations.load();
    d.backSubstitutions = m_impl->counters.backSubstitutions.load();
    d.seedGridBuilds = m_impl->counters.seedGridBuilds.load();
    return d;
}

const std::wstring& RadialBasisFunction::rbfTag() {
    static const std::wstring tag = L"RadialBasisFunction";
    return tag;
}

RadialBasisFunction makeRadialBasisFunctionFromXmlNode(const xercesc::DOMNode* node, int width, int height) {
    const detail::PointElementReader reader(node, RadialBasisFunction::rbfTag());
    const int w = reader.wholeAttribute(L"width", 1, kMaxImageDimension);
    const int h = reader.wholeAttribute(L"height", 1, kMaxImageDimension);
    const int rows = reader.wholeAttribute(L"rows", 2, kMaxGridDimension);
    const int cols = reader.wholeAttribute(L"cols", 2, kMaxGridDimension);
    const int count = reader.wholeAttribute(L"count", 0, kMaxSolverPoints);
    const bool uids = reader.boolAttribute(L"uids", false);
    const std::vector<detail::PointLine> lines = reader.pointLines(count, 4, uids);

    // Width and height fall back separately: an element of 200 x 100 read with width 0 and height
    // 300 becomes 200 x 300.
    const int targetW = width > 0 ? width : w;
    const int targetH = height > 0 ? height : h;
    if (targetW > kMaxImageDimension || targetH > kMaxImageDimension)
        reader.fail(RadialBasisFunction::rbfTag() + L"::width out of range");
    // Current and original positions scale alike, so the warp keeps its shape relative to the
    // image: from 200 to 400 wide, 50 becomes 100. An equal size returns the value untouched,
    // which avoids rounding.
    const auto scaleX = [&](float v) { return targetW == w ? v : static_cast<float>(double(v) * targetW / w); };
    const auto scaleY = [&](float v) { return targetH == h ? v : static_cast<float>(double(v) * targetH / h); };

    // Holds the points until all are built, so an exception halfway frees those already made.
    std::vector<std::unique_ptr<ControlPoint>> owned;
    owned.reserve(lines.size());
    for (const detail::PointLine& line : lines)
        owned.push_back(std::make_unique<ControlPoint>(scaleX(line.values[0]), scaleY(line.values[1]),
                                                       scaleX(line.values[2]), scaleY(line.values[3]),
                                                       uids ? line.uid : ControlPoint::CreateUID()));
    ControlPointPtrList points;
    // Reserving first means push_back cannot allocate, and so cannot throw and lose a pointer that
    // was just released.
    points.reserve(owned.size());
    for (auto& p : owned)
        points.push_back(p.release());
    return RadialBasisFunction(targetW, targetH, std::move(points), rows, cols);
}

}  // namespace Halvane::Transforms
