/*
 * Writes to a point go through changeOwned, which holds the owner's mutex and marks the owner as
 * changed before letting go, or simply writes when the point has no owner. Identifiers join the
 * clock's seconds with a number from an atomic counter, so two made within the same second still
 * differ. The JSON text is put together by small append helpers.
 */
#include "Transforms/ControlPoint.h"

#include "Transforms/detail/PointOwner.h"
#include "Common/Numbers.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

namespace Halvane::Transforms {

namespace {

std::atomic<std::uint32_t> s_pointUIDCounter{0};
std::atomic<std::uint64_t> s_pointOwnerIdentities{0};

// The touch happens inside the lock, so a reader holding the same mutex cannot meet new values
// under an owner not yet marked. A change must not call a setter of a point with the same owner,
// as that would lock the mutex twice.
template <typename Change>
void changeOwned(detail::PointOwner* owner, Change&& change) {
    if (!owner) {
        change();
        return;
    }
    std::lock_guard<std::mutex> lock(owner->mutex);
    change();
    owner->touch();
}

void appendCoordinate(std::string& out, float value) {
    // JSON has no spelling for NaN or infinity, hence null.
    if (std::isfinite(value))
        out += Common::formatFloat(value);
    else
        out += "null";
}

void appendXY(std::string& out, const char* name, float x, float y) {
    out += '"';
    out += name;
    out += "\":{\"x\":";
    appendCoordinate(out, x);
    out += ",\"y\":";
    appendCoordinate(out, y);
    out += '}';
}

}  // namespace

std::uint64_t detail::takePointOwnerIdentity() noexcept {
    // fetch_add answers the old value, so the first identity is 1 and 0 stays unused until the
    // 64-bit counter wraps.
    return s_pointOwnerIdentities.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t takePointUIDNumber() noexcept {
    return s_pointUIDCounter.fetch_add(1, std::memory_order_relaxed);
}

std::wstring formatPointUID(std::int64_t seconds, std::uint32_t number) {
    std::wstring text;
    Common::appendInt(text, seconds);
    text += L':';
    Common::appendInt(text, static_cast<long long>(number));
    return text;
}

ControlPoint::ControlPoint() noexcept = default;

ControlPoint::ControlPoint(float x, float y, float originalX, float originalY, std::wstring uid)
    : m_x(x), m_y(y), m_ox(originalX), m_oy(originalY), m_uid(std::move(uid)) {}

ControlPoint::ControlPoint(const ControlPoint& other)
    : m_x(other.m_x), m_y(other.m_y), m_ox(other.m_ox), m_oy(other.m_oy), m_uid(other.m_uid) {}

ControlPoint& ControlPoint::operator=(const ControlPoint& other) {
    if (this == &other)
        return *this;
    // Read the source first: it may have the same owner, whose lock is not recursive.
    const ControlPoint values(other);
    changeOwned(m_owner, [&] {
        m_x = values.m_x;
        m_y = values.m_y;
        m_ox = values.m_ox;
        m_oy = values.m_oy;
        m_uid = values.m_uid;
    });
    return *this;
}

ControlPoint::~ControlPoint() = default;

void ControlPoint::setX(float x) {
    changeOwned(m_owner, [&] { m_x = x; });
}

void ControlPoint::setY(float y) {
    changeOwned(m_owner, [&] { m_y = y; });
}

// Both coordinates change under one lock, so an owner-locked reader never sees half a move, and
// the owner is touched once.
void ControlPoint::movePoint(float dx, float dy) {
    changeOwned(m_owner, [&] {
        m_x = m_x + dx;
        m_y = m_y + dy;
    });
}

void ControlPoint::setOriginalX(float originalX) {
    changeOwned(m_owner, [&] { m_ox = originalX; });
}

void ControlPoint::setOriginalY(float originalY) {
    changeOwned(m_owner, [&] { m_oy = originalY; });
}

bool ControlPoint::isMoved() const noexcept {
    // The subtraction is done in double to keep float rounding out of it; a difference equal to
    // the tolerance does not count as moved.
    return std::fabs(double(m_x) - double(m_ox)) > kPositionTolerance ||
           std::fabs(double(m_y) - double(m_oy)) > kPositionTolerance;
}

std::wstring ControlPoint::CreateUID() {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return formatPointUID(static_cast<std::int64_t>(seconds), takePointUIDNumber());
}

std::string ControlPoint::toJson() const {
    std::string out;
    out.reserve(64);
    out += '{';
    appendXY(out, "input", m_ox, m_oy);
    out += ',';
    appendXY(out, "output", m_x, m_y);
    out += '}';
    return out;
}

}  // namespace Halvane::Transforms
