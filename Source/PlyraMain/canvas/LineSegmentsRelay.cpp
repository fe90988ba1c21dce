/*
 * Passes warp lines to a replaceable target under one mutex.
 */
#include "PlyraMain/canvas/LineSegmentsRelay.h"

#include <utility>

void LineSegmentsRelay::setTarget(Target target) {
    Target previous;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        previous = std::exchange(m_target, std::move(target));
    }
    // The old target's captures go outside the lock.
}

void LineSegmentsRelay::detach() {
    setTarget({});
}

bool LineSegmentsRelay::deliver(const WarpLineSegmentList& segments) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_target)
        return false;
    // Runs with the lock held, so a target must not call deliver, setTarget or detach on the same
    // relay: the mutex is not recursive and the thread would block itself.
    m_target(segments);
    return true;
}

std::function<void(WarpLineSegmentList)> LineSegmentsRelay::makeCallback(
    const std::shared_ptr<LineSegmentsRelay>& relay) {
    return [relay](WarpLineSegmentList segments) { relay->deliver(segments); };
}
