#include "journaling/ReservedIds.h"

#include <stdexcept>

namespace Halvane {
namespace Journaling {

namespace {
std::atomic<std::uint32_t> contextIdCounter{0};
}

ReservedIds::ReservedIds(std::uint32_t first, std::uint32_t count) : m_next(first), m_end(first + count) {}

ReservedIds::ReservedIds(ReservedIds&& other) noexcept : m_next(other.m_next.load()), m_end(other.m_end) {
    other.m_next.store(other.m_end);
}

ReservedIds& ReservedIds::operator=(ReservedIds&& other) noexcept {
    if (this != &other) {
        m_next.store(other.m_next.load());
        m_end = other.m_end;
        other.m_next.store(other.m_end);
    }
    return *this;
}

ReservedIds ReservedIds::reserveContextIds(std::uint32_t count) {
    const std::uint32_t old = contextIdCounter.fetch_add(count);
    return ReservedIds(old + 1, count);
}

ContextId ReservedIds::takeNext() {
    // Next never passes End, so count() stays meaningful after a failed take.
    std::uint32_t next = m_next.load();
    do {
        if (next >= m_end)
            throw std::logic_error("exceeded expectations, but not in a good way");
    } while (!m_next.compare_exchange_weak(next, next + 1));
    return ContextId(next);
}

std::uint32_t ReservedIds::count() const {
    const std::uint32_t next = m_next.load();
    return next < m_end ? m_end - next : 0;
}

std::pair<std::uint32_t, std::uint32_t> ReservedIds::range() const {
    return {m_next.load(), m_end};
}

}  // namespace Journaling
}  // namespace Halvane
