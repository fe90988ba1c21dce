#pragma once

#include "Transforms/detail/PointOwner.h"
#include "Transforms/detail/ReadHazards.h"
#include "Common/ParallelFor.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Halvane::Transforms::detail {

/// A value derived from an owner's points (a solved spline, a reverse-map index), built on
/// first need for the owner's present change count and then read without a lock.
///
/// Thread rule: get() may run on any number of threads while one thread edits the owner.
/// Every reader holds the value it reads for as long as its Ref lives, so a read during an
/// edit answers either the old or the new value, never freed memory. A Ref does not outlive
/// its LazyState.
///
/// Readers compare the published value's stamp with the owner's counter; only a miss takes
/// the owner's lock, and only long enough to snapshot the inputs. The build itself runs
/// outside the lock through Common::callOnce: one thread builds, and threads that
/// need the same value meanwhile join its parallel work instead of blocking (the build runs
/// isolated, so no thread can pick up an outer task that calls back into this object).
///
/// The published slot is read through an atomic pointer. A hit holds its slot by naming it
/// in the thread's read record (ReadHazards.h): plain stores and loads, no read-modify-write,
/// so a hit costs a few loads and readers on many threads share no written cache line.
///
/// Limits: there are kReadRecords (256) records, one per thread that reads, claimed on the
/// thread's first read and given back when it ends; each holds ReadRecord::kDepth (2) reads
/// at once. A thread that finds every record taken reads through the counter path for the
/// rest of its life, and so does a thread's third read held at once (or deeper): it counts
/// itself in the slot it reads, reads the published pointer again and copies the slot's
/// shared pointer, so such a read costs four read-modify-writes on lines that all counter-path
/// readers of the slot share (the count up and down, the share up and, when the Ref ends,
/// down). Neither path makes a publish wait: a replaced slot that a record names or whose own
/// count is not zero stays retired and is looked at again by the next publish, the others are
/// freed at once; so a publish never waits for a reader, and a thread may hold a Ref across
/// its own edit and re-solve. Memory stays bounded: a replaced value is freed by the first
/// publish that finds its slot neither named in a record nor counted (a counter-path Ref holds
/// a share of its own and frees it when it ends). The slots themselves (a stamp, a shared
/// pointer and a count) are kept for reuse until the LazyState ends, since a counter-path
/// reader may count itself in a slot it saw published just before the slot was replaced;
/// there are never more of them than were published or retired at once.
template <typename T>
class LazyState {
public:
    /// A value that stays valid while the reference lives.
    class Ref {
    public:
        Ref() = default;
        explicit Ref(std::shared_ptr<const T> keep) : m_keep(std::move(keep)), m_value(m_keep.get()) {}
        Ref(Ref&& other) noexcept : m_keep(std::move(other.m_keep)), m_value(other.m_value), m_cell(other.m_cell) {
            other.m_value = nullptr;
            other.m_cell = nullptr;
        }
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;
        Ref& operator=(Ref&&) = delete;
        ~Ref() {
            if (m_cell)
                m_cell->store(nullptr, std::memory_order_release);
        }
        const T* operator->() const { return m_value; }
        const T& operator*() const { return *m_value; }
        explicit operator bool() const { return m_value != nullptr; }

    private:
        friend class LazyState;
        Ref(const T* value, std::atomic<const void*>* cell) : m_value(value), m_cell(cell) {}

        std::shared_ptr<const T> m_keep;  // a share, or
        const T* m_value = nullptr;
        std::atomic<const void*>* m_cell = nullptr;  // the read-record cell that holds the slot
    };
    /// Called under the owner's lock: snapshots what the build needs and returns the build.
    using Prepare = std::function<std::function<std::shared_ptr<const T>()>()>;

    LazyState() = default;
    LazyState(const LazyState&) = delete;
    LazyState& operator=(const LazyState&) = delete;

    template <typename PrepareFn>
    Ref get(const PointOwner& owner, PrepareFn&& prepare) const {
        if (ReadRecord* record = readRecordOfThisThread()) {
            for (std::atomic<const void*>& cell : record->cells) {
                if (cell.load(std::memory_order_relaxed))
                    continue;  // held by an outer read of this thread
                const Slot* slot = announce(cell);
                if (slot && slot->stamp == owner.stamp())
                    return Ref(slot->value.get(), &cell);
                cell.store(nullptr, std::memory_order_release);
                // Out of date or not built yet: the slow path looks again under the owner's lock.
                return slowGet(owner, Prepare(std::forward<PrepareFn>(prepare)));
            }
        }
        std::shared_ptr<const T> keep = copyCounted(owner);
        if (keep)
            return Ref(std::move(keep));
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
        std::uint64_t stamp = 0;
        std::shared_ptr<const T> value;
        // Counter-path readers between their look at this slot and their copy of `value`.
        mutable std::atomic<int> readers{0};
    };
    struct Pending {
        std::uint64_t stamp = 0;
        std::function<std::shared_ptr<const T>()> build;
        Common::OnceFlag flag;
        std::shared_ptr<const T> result;
    };

    // Names the published slot in `cell` and returns it once the pointer, read again after the
    // announcement, still names it (null when nothing is published). A writer that replaces
    // the slot later sees the announcement before it frees anything.
    const Slot* announce(std::atomic<const void*>& cell) const {
        const Slot* slot = m_fast.load(std::memory_order_acquire);
        while (slot) {
            cell.store(slot, std::memory_order_relaxed);
            readerFence();
            const Slot* again = m_fast.load(std::memory_order_acquire);
            if (again == slot)
                return slot;
            slot = again;
        }
        return nullptr;
    }

    // The counter path: the published value when it is up to date for the owner, as a share.
    // The count is raised before the pointer is read again, so a writer that replaced the slot
    // and then sees the count at zero knows that no reader of it is still copying; a reader
    // that finds the slot replaced meanwhile lets it go and tries the new one.
    std::shared_ptr<const T> copyCounted(const PointOwner& owner) const {
        std::shared_ptr<const T> keep;
        const Slot* slot = m_fast.load(std::memory_order_seq_cst);
        while (slot) {
            slot->readers.fetch_add(1, std::memory_order_seq_cst);
            const Slot* again = m_fast.load(std::memory_order_seq_cst);
            if (again == slot && slot->stamp == owner.stamp())
                keep = slot->value;
            slot->readers.fetch_sub(1, std::memory_order_release);
            if (again == slot)
                break;
            slot = again;
        }
        return keep;
    }

    void publishLocked(std::uint64_t stamp, std::shared_ptr<const T> value) const {
        if (!value)
            return;
        Slot* slot = nullptr;
        if (m_free.empty()) {
            m_slots.push_back(std::make_unique<Slot>());
            slot = m_slots.back().get();
        } else {
            slot = m_free.back();
            m_free.pop_back();
        }
        slot->stamp = stamp;
        slot->value = std::move(value);
        m_fast.store(slot, std::memory_order_seq_cst);
        if (m_current)
            m_retired.push_back(m_current);
        m_current = slot;
        if (!makeAnnouncementsVisible())
            return;
        // Slots that a reader still holds or copies stay for a later publish (or the destructor).
        std::size_t kept = 0;
        for (Slot* retired : m_retired) {
            if (retired->readers.load(std::memory_order_seq_cst) != 0 || anyReaderReads(retired)) {
                m_retired[kept++] = retired;
            } else {
                retired->value.reset();
                m_free.push_back(retired);
            }
        }
        m_retired.resize(kept);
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
        Common::callOnce(pending->flag, [&] { pending->result = pending->build(); });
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
    // Guarded by the owner's lock: every slot made (owned), the published one, the replaced
    // ones still held or copied, and the free ones (borrowed from m_slots).
    mutable std::vector<std::unique_ptr<Slot>> m_slots;
    mutable Slot* m_current = nullptr;
    mutable std::vector<Slot*> m_retired;
    mutable std::vector<Slot*> m_free;
    mutable std::shared_ptr<Pending> m_pending;  // guarded by the owner's lock
};

}  // namespace Halvane::Transforms::detail
