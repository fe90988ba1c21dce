#include "journaling/ProgressMonitor.h"

#include "journaling/Context.h"
#include "journaling/Mediator.h"
#include "Common/Format.h"

#include <optional>
#include <string_view>
#include <vector>

namespace Halvane {
namespace Journaling {

ProgressMonitor::ProgressMonitor(const ProgressMonitor& other) : IListener(other) {
    std::lock_guard<std::mutex> lock(other.m_mutex);
    m_contexts = other.m_contexts;
}

ProgressMonitor& ProgressMonitor::operator=(const ProgressMonitor& other) {
    if (this != &other) {
        std::scoped_lock lock(m_mutex, other.m_mutex);
        m_contexts = other.m_contexts;
    }
    return *this;
}

ProgressMonitor::~ProgressMonitor() = default;

void ProgressMonitor::nonBlockingNotify(const Event& event) {
    const std::string& message = event.getMessage();
    // What to post is gathered under the lock and posted after it.
    std::vector<Event> progress;
    std::optional<std::pair<std::string, std::string>> warning;  // descriptor, message

    auto progressOf = [](ContextId id, const Record& record) {
        Event e(record.name, Context::progressEventMessageId(), Severity::Normal, id);
        e.m_firstNumber = record.finished;
        e.m_secondNumber = record.expected;
        return e;
    };

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (message == Context::beginEventMessageId()) {
            const auto begin = Context::extractBeginInfo(event);
            Record& record = m_contexts[begin.id] = Record();
            record.name = event.getDescriptor();
            record.parentId = begin.parentId;
            auto parent = m_contexts.find(begin.parentId);
            if (parent != m_contexts.end())
                parent->second.children.insert(begin.id);
        } else if (message == Context::addEventMessageId()) {
            const auto add = Context::extractAddInfo(event);
            auto it = m_contexts.find(add.contextId);
            if (it != m_contexts.end()) {
                it->second.expected += add.children;
                progress.push_back(progressOf(it->first, it->second));
            }
        } else if (message == Context::endEventMessageId()) {
            const auto end = Context::extractEndInfo(event);
            auto it = m_contexts.find(end.id);
            if (it != m_contexts.end()) {
                const Record& record = it->second;
                if (end.outcome == Context::Completed) {
                    auto parent = m_contexts.find(record.parentId);
                    if (parent != m_contexts.end()) {
                        Record& p = parent->second;
                        ++p.finished;
                        if (p.finished <= p.expected)
                            progress.push_back(progressOf(parent->first, p));
                    }
                    if (record.expected >= 1 && record.expected != record.finished) {
                        const std::string_view name(record.name);
                        warning.emplace(std::string(name.substr(0, name.find('\0'))),
                                        Common::formatString("Context anticipated %d children, but had %d.",
                                                             record.expected, record.finished));
                    }
                }
                m_contexts.erase(it);
            }
        }
    }

    for (auto& e : progress)
        getGlobalMediator().addEvent(std::move(e));
    if (warning)
        yo(warning->first, std::move(warning->second), Severity::Note);
}

std::int32_t ProgressMonitor::getExpectedCount(ContextId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_contexts.find(id);
    return it == m_contexts.end() ? 0 : it->second.expected;
}

std::int32_t ProgressMonitor::getFinishedCount(ContextId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_contexts.find(id);
    return it == m_contexts.end() ? 0 : it->second.finished;
}

ContextId ProgressMonitor::getParentId(ContextId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_contexts.find(id);
    return it == m_contexts.end() ? ContextId() : it->second.parentId;
}

bool ProgressMonitor::isStartedChildOfParent(ContextId child, ContextId parent) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_contexts.find(parent);
    return it != m_contexts.end() && it->second.children.count(child) != 0;
}

bool ProgressMonitor::isActiveContext(ContextId id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_contexts.count(id) != 0;
}

}  // namespace Journaling
}  // namespace Halvane
