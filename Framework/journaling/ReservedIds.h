#pragma once

#include "journaling/Event.h"
#include <atomic>
#include <cstdint>
#include <utility>

namespace Halvane {
namespace Journaling {

/// A block of consecutive context identifiers taken from the process-wide counter, so
/// that identifiers are 1, 2, 3 ... in order of reservation and never 0 or reused.
/// Blocks move, never copy: a moved-from block is empty.
class JOURNALING_EXPORT ReservedIds {
public:
    /// An empty block.
    ReservedIds() = default;
    ReservedIds(ReservedIds&& other) noexcept;
    ReservedIds& operator=(ReservedIds&& other) noexcept;
    ReservedIds(const ReservedIds&) = delete;
    ReservedIds& operator=(const ReservedIds&) = delete;

    /// The next identifier of the block; std::logic_error when the block is used up.
    /// Safe to call from several threads at once.
    ContextId takeNext();
    /// How many identifiers are left.
    std::uint32_t count() const;
    /// (next, end) of what is left.
    std::pair<std::uint32_t, std::uint32_t> range() const;

private:
    friend class Context;
    friend struct JournalTestAccess;

    ReservedIds(std::uint32_t first, std::uint32_t count);
    /// Reserves `count` identifiers from the process-wide counter in one step.
    static ReservedIds reserveContextIds(std::uint32_t count);

    std::atomic<std::uint32_t> m_next{0};
    std::uint32_t m_end = 0;
};

}  // namespace Journaling
}  // namespace Halvane
