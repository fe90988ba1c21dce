#pragma once

#include "journaling/Event.h"
#include "journaling/Export.h"
#include "journaling/IListener.h"
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace Halvane {
namespace Journaling {

/// A listener that follows the begin, add and end events of contexts (register it, for
/// instance, with the prefix "context."): it counts for each active context how many
/// children it announced and how many completed, posts a "progress" event when the
/// context announces children and when one of them completes (while the count does not
/// exceed the announcement), and a warning when a context that announced children ends
/// with a different number completed. It knows only contexts whose begin it received.
/// Its events go to the global mediator, whichever mediator it is registered with.
/// The table has its own lock, so the queries may come from any thread.
class JOURNALING_EXPORT ProgressMonitor : public IListener {
public:
    ProgressMonitor() = default;
    ProgressMonitor(const ProgressMonitor& other);
    ProgressMonitor& operator=(const ProgressMonitor& other);
    /// Does not deregister: the owner deregisters the monitor before destroying it.
    ~ProgressMonitor() override;

    void nonBlockingNotify(const Event& event) override;

    /// The sum of the context's announcements; 0 when it is not active.
    std::int32_t getExpectedCount(ContextId id) const;
    /// How many of its children completed; 0 when it is not active.
    std::int32_t getFinishedCount(ContextId id) const;
    /// 0 when it is not active.
    ContextId getParentId(ContextId id) const;
    /// Whether the parent is active and the child began under it (ended children included).
    bool isStartedChildOfParent(ContextId child, ContextId parent) const;
    bool isActiveContext(ContextId id) const;

private:
    struct Record {
        std::int32_t expected = 0;
        std::int32_t finished = 0;
        std::string name;
        ContextId parentId;
        std::set<ContextId> children;
    };

    mutable std::mutex m_mutex;
    std::map<ContextId, Record> m_contexts;  // guarded by m_mutex
};

}  // namespace Journaling
}  // namespace Halvane
