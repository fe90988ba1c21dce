#pragma once

#include "journaling/Event.h"
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Halvane {
namespace Journaling {

/// The current contexts of every thread: one process-wide table from a thread to its
/// stack of context identifiers, the innermost last, guarded by one mutex that is held
/// only for one lookup or change. A thread has an entry only while its stack is not
/// empty, so the table does not grow with every short-lived thread that used a context.
class JOURNALING_EXPORT ContextStacks {
public:
    static ContextStacks& instance();

    /// The top of the calling thread's stack; 0 when it has none.
    ContextId current() const;
    /// Puts the identifier on top of the calling thread's stack.
    void push(ContextId id);
    /// Takes the identifier off: the calling thread's top when it is that identifier,
    /// otherwise every occurrence on every thread's stack (a context that ends out of
    /// order, or on another thread than the one it is current on).
    void remove(ContextId id);

    /// How many threads have a non-empty stack.
    std::size_t threadCount() const;

private:
    ContextStacks() = default;

    mutable std::mutex m_mutex;
    std::map<std::thread::id, std::vector<ContextId>> m_stacks;  // guarded by m_mutex
};

}  // namespace Journaling
}  // namespace Halvane
