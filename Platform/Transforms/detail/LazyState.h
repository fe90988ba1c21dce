#pragma once

#include "Transforms/detail/PointOwner.h"

#include <tbb/collaborative_call_once.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Halvane::Transforms::detail {

/// A value derived from an owner's points (a solved spline, a reverse-map index), built on
/// first need for the owner's present change count and then read without a lock.
///
/// Thread rule: get() may run on any number of threads while one thread edits the owner.
/// Every reader holds a share of the value it reads (Ref keeps it alive), so a read during
/// an edit answers either the old or the new value, never freed memory.
///
/// Readers compare the published value's stamp with the owner's counter; only a miss takes
/// the owner's lock, and only long enough to snapshot the inputs. The build itself runs
/// outside the lock through tbb::collaborative_call_once: one thread builds, and threads that
/// need the same value meanwhile join its parallel work instead of blocking (the build runs
/// isolated, so no thread can pick up an outer task that calls back into this object).
///
/// The published slot is read through an atomic pointer. A reader announces itself in a
/// counter for the few instructions it takes to copy the slot's shared pointer; a slot that
/// a publish replaced is freed only once that counter has been seen at zero after the
/// replacement, so no reader can still be copying from it.
template <typename T>
class LazyState {
public:
    /// A value that stays valid while the reference lives.
    struct Ref {
        std::shared_ptr<const T> keep;
        const T* operator->() const { return keep.get(); }
        const T& operator*() const { return *keep; }
    };
    /// Called under the owner's lock: snapshots what the build needs and returns the build.
    using Prepare = std::function<std::function<std::shared_ptr<const T>()>()>;

    LazyState() = default;
    LazyState(const LazyState&) = delete;
    LazyState& operator=(const LazyState&) = delete;

    template <typename PrepareFn>
    Ref get(const PointOwner& owner, PrepareFn&& prepare) const {
        Ref ref;
        m_readers.fetch_add(1, std::memory_order_seq_cst);
        const Slot* slot = m_fast.load(std::memory_order_seq_cst);
        if (slot && slot->stamp == owner.stamp())
            ref.keep = slot->value;
        m_readers.fetch_sub(1, std::memory_order_release);
        if (ref.keep)
            return ref;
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

    // Replaced slots kept before a publish waits for the readers to drain.
    static constexpr std::size_t kMaxRetired = 8;

    void publishLocked(std::uint64_t stamp, std::shared_ptr<const T> value) const {
        if (!value)
            return;
        auto slot = std::make_unique<Slot>(Slot{stamp, std::move(value)});
        m_fast.store(slot.get(), std::memory_order_seq_cst);
        if (m_current)
            m_retired.push_back(std::move(m_current));
        m_current = std::move(slot);
        if (m_retired.size() > kMaxRetired) {
            // A reader stays in the counter only while it copies a shared pointer.
            while (m_readers.load(std::memory_order_seq_cst) != 0)
                std::this_thread::yield();
        } else if (m_readers.load(std::memory_order_seq_cst) != 0) {
            return;
        }
        m_retired.clear();
    }

    Ref slowGet(const PointOwner& owner, const Prepare& prepare) const {
        std::shared_ptr<Pending> pending;
        {
            std::lock_guard<std::mutex> lock(owner.mutex);
            const std::uint64_t stamp = owner.changes.load(std::memory_order_acquire);
            if (m_current && m_current->stamp == stamp)
                return Ref{m_current->value};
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
            return Ref{m_current->value};
        // The owner changed while this value was built: answer it, kept alive by the reference.
        return Ref{pending->result};
    }

    mutable std::atomic<const Slot*> m_fast{nullptr};
    mutable std::atomic<int> m_readers{0};
    mutable std::unique_ptr<Slot> m_current;               // guarded by the owner's lock
    mutable std::vector<std::unique_ptr<Slot>> m_retired;  // guarded by the owner's lock
    mutable std::shared_ptr<Pending> m_pending;            // guarded by the owner's lock
};

}  // namespace Halvane::Transforms::detail
