#pragma once

#include "Transforms/detail/PointOwner.h"

#include <tbb/collaborative_call_once.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Halvane::Transforms::detail {

/// A value derived from an owner's points (a solved spline, a reverse-map index), built on
/// first need for the owner's present change count and then read without a lock.
///
/// Readers compare the published value's stamp with the owner's counter (acquire loads);
/// only a miss takes the owner's lock, and only long enough to snapshot the inputs. The
/// build itself runs outside the lock through tbb::collaborative_call_once: one thread
/// builds, and threads that need the same value meanwhile join its parallel work instead
/// of blocking (the build runs isolated, so no thread can pick up an outer task that calls
/// back into this object). The published value and the one before it stay alive until the
/// next publish, so a reader that has just loaded the pointer cannot lose it.
template <typename T>
class LazyState {
public:
    /// A value that stays valid while the reference lives.
    struct Ref {
        const T* value = nullptr;
        std::shared_ptr<const T> keep;  // set only when the value was not published
        const T* operator->() const { return value; }
        const T& operator*() const { return *value; }
    };
    /// Called under the owner's lock: snapshots what the build needs and returns the build.
    using Prepare = std::function<std::function<std::shared_ptr<const T>()>()>;

    LazyState() = default;
    LazyState(const LazyState&) = delete;
    LazyState& operator=(const LazyState&) = delete;

    template <typename PrepareFn>
    Ref get(const PointOwner& owner, PrepareFn&& prepare) const {
        const Slot* slot = m_fast.load(std::memory_order_acquire);
        if (slot && slot->stamp == owner.stamp())
            return Ref{slot->value.get(), nullptr};
        return slowGet(owner, Prepare(std::forward<PrepareFn>(prepare)));
    }

    /// The published value when it is up to date for `stamp`; call under the owner's lock.
    std::shared_ptr<const T> currentLocked(std::uint64_t stamp) const {
        return (m_current && m_current->stamp == stamp) ? m_current->value : nullptr;
    }
    /// The last published value, up to date or not (for reuse by the next build); call under
    /// the owner's lock.
    std::shared_ptr<const T> latestLocked() const { return m_current ? m_current->value : nullptr; }
    /// Publishes a value built elsewhere (a copy's shared state); call under the owner's lock.
    void adoptLocked(std::uint64_t stamp, std::shared_ptr<const T> value) const {
        publishLocked(stamp, std::move(value));
    }

private:
    struct Slot {
        std::uint64_t stamp;
        std::shared_ptr<const T> value;
    };
    struct Pending {
        std::uint64_t stamp = 0;
        std::function<std::shared_ptr<const T>()> build;
        tbb::collaborative_once_flag flag;
        std::shared_ptr<const T> result;
    };

    void publishLocked(std::uint64_t stamp, std::shared_ptr<const T> value) const {
        m_previous = std::move(m_current);
        m_current = std::make_unique<Slot>(Slot{stamp, std::move(value)});
        m_fast.store(m_current.get(), std::memory_order_release);
    }

    Ref slowGet(const PointOwner& owner, const Prepare& prepare) const {
        std::shared_ptr<Pending> pending;
        {
            std::lock_guard<std::mutex> lock(owner.mutex);
            const std::uint64_t stamp = owner.changes.load(std::memory_order_acquire);
            if (m_current && m_current->stamp == stamp)
                return Ref{m_current->value.get(), nullptr};
            if (!m_pending || m_pending->stamp != stamp) {
                m_pending = std::make_shared<Pending>();
                m_pending->stamp = stamp;
                m_pending->build = prepare();
            }
            pending = m_pending;
        }
        tbb::collaborative_call_once(pending->flag, [&] { pending->result = pending->build(); });
        std::lock_guard<std::mutex> lock(owner.mutex);
        if (owner.changes.load(std::memory_order_acquire) == pending->stamp &&
            !(m_current && m_current->stamp == pending->stamp))
            publishLocked(pending->stamp, pending->result);
        if (m_pending == pending)
            m_pending.reset();
        if (m_current && m_current->stamp == pending->stamp)
            return Ref{m_current->value.get(), nullptr};
        // The owner changed while this value was built: answer it, kept alive by the reference.
        return Ref{pending->result.get(), pending->result};
    }

    mutable std::atomic<const Slot*> m_fast{nullptr};
    mutable std::unique_ptr<Slot> m_current;     // guarded by the owner's lock
    mutable std::unique_ptr<Slot> m_previous;    // guarded by the owner's lock
    mutable std::shared_ptr<Pending> m_pending;  // guarded by the owner's lock
};

}  // namespace Halvane::Transforms::detail
