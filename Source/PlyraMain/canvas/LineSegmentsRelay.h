#pragma once

#include "PlyraMain/Export.h"
#include "Devices/Values.h"

#include <functional>
#include <memory>
#include <mutex>

/// The hand-over of evaluated warp lines from the evaluation jobs to a projector widget's warp
/// editor. The evaluator holds the relay (through the callback `makeCallback` gives), not the
/// widget: the widget points the relay at its editor, replaces the target when it rebuilds its
/// layers and detaches it when it is destroyed, so lines that arrive after that are dropped.
///
/// Thread rule: `deliver` from any thread; `setTarget` and `detach` on the UI thread. The target
/// is guarded by the relay's lock and runs under it, so a delivery reaches the target set before
/// or the one set after a change, never one that was replaced or detached before it began.
class PLYRAMAIN_EXPORT LineSegmentsRelay {
public:
    using Target = std::function<void(const WarpLineSegmentList&)>;

    /// Replaces the target; an empty one drops what arrives.
    void setTarget(Target target);
    /// Drops every later delivery; returns after a delivery in progress has finished.
    void detach();
    /// Hands `segments` to the target, if any; answers whether one took them.
    bool deliver(const WarpLineSegmentList& segments);

    /// A callback for the warp evaluator that shares the relay.
    static std::function<void(WarpLineSegmentList)> makeCallback(const std::shared_ptr<LineSegmentsRelay>& relay);

private:
    std::mutex m_lock;
    Target m_target;  // guarded by m_lock
};
