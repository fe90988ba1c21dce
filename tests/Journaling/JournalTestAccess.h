#pragma once

#include "journaling/Context.h"
#include "journaling/Event.h"
#include "journaling/ReservedIds.h"
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Halvane {
namespace Journaling {

/// What the tests read and make beyond the public surface: the extra texts and numbers
/// of events, raw identifier blocks, contexts with an explicit parent.
struct JournalTestAccess {
    static const std::string& firstText(const Event& e) { return e.m_firstText; }
    static const std::string& secondText(const Event& e) { return e.m_secondText; }
    static std::int32_t firstNumber(const Event& e) { return e.m_firstNumber; }
    static std::int32_t secondNumber(const Event& e) { return e.m_secondNumber; }
    static void setNumbers(Event& e, std::int32_t first, std::int32_t second) {
        e.m_firstNumber = first;
        e.m_secondNumber = second;
    }

    static ReservedIds block(std::uint32_t first, std::uint32_t count) { return ReservedIds(first, count); }
    static ReservedIds reserve(std::uint32_t count) { return ReservedIds::reserveContextIds(count); }

    template <typename... Args>
    static std::unique_ptr<Context> makeContext(Args&&... args) {
        return std::unique_ptr<Context>(new Context(std::forward<Args>(args)...));
    }
};

}  // namespace Journaling
}  // namespace Halvane
