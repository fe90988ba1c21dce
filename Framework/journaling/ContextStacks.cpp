#include "journaling/ContextStacks.h"

#include <algorithm>

namespace Halvane {
namespace Journaling {

ContextStacks& ContextStacks::instance() {
    static ContextStacks stacks;
    return stacks;
}

ContextId ContextStacks::current() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_stacks.find(std::this_thread::get_id());
    return it == m_stacks.end() || it->second.empty() ? ContextId() : it->second.back();
}

void ContextStacks::push(ContextId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stacks[std::this_thread::get_id()].push_back(id);
}

void ContextStacks::remove(ContextId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto own = m_stacks.find(std::this_thread::get_id());
    if (own != m_stacks.end() && !own->second.empty() && own->second.back() == id) {
        own->second.pop_back();
        if (own->second.empty())
            m_stacks.erase(own);
        return;
    }
    for (auto it = m_stacks.begin(); it != m_stacks.end();) {
        auto& stack = it->second;
        stack.erase(std::remove(stack.begin(), stack.end(), id), stack.end());
        it = stack.empty() ? m_stacks.erase(it) : std::next(it);
    }
}

std::size_t ContextStacks::threadCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stacks.size();
}

}  // namespace Journaling
}  // namespace Halvane
