#pragma once

#include "Transforms/ControlPoint.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Halvane::Transforms::detail {

/// A number no earlier call in the process answered (from 1 on). Any thread.
TRANSFORMS_API std::uint64_t takePointOwnerIdentity() noexcept;

/// What a mesh, a radial-basis function or a curve shares with the points it owns: a change
/// counter that every edit bumps, and the one lock that guards the point list, the point
/// values and the published lazy state against a copy or a lazy build on another thread.
/// The lock is never held across a parallel loop.
struct PointOwner {
    const std::uint64_t identity = takePointOwnerIdentity();  // no other owner of the process has it
    std::atomic<std::uint64_t> changes{0};
    mutable std::mutex mutex;

    /// Records an edit; call with `mutex` held.
    void touch() noexcept { changes.fetch_add(1, std::memory_order_release); }
    std::uint64_t stamp() const noexcept { return changes.load(std::memory_order_acquire); }
    Revision revision() const noexcept { return Revision{identity, stamp()}; }
};

/// Lets the owners attach their points and change them in bulk (under their own lock,
/// without taking it again per point).
class PointOwnerAccess {
public:
    static PointOwner* owner(const ControlPoint& point) noexcept { return point.m_owner; }
    static void attach(ControlPoint& point, PointOwner* owner) noexcept { point.m_owner = owner; }
    /// Sets the current position without locking or counting; the caller holds the lock.
    static void setCurrentUnlocked(ControlPoint& point, float x, float y) noexcept {
        point.m_x = x;
        point.m_y = y;
    }
    static void setUidUnlocked(ControlPoint& point, std::wstring uid) { point.m_uid = std::move(uid); }
    /// A copy of the values, read while the caller holds the owner's lock.
    static ControlPoint valuesUnlocked(const ControlPoint& point) {
        return ControlPoint(point.m_x, point.m_y, point.m_ox, point.m_oy, point.m_uid);
    }
};

}  // namespace Halvane::Transforms::detail
