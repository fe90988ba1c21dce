#pragma once

#include "journaling/Event.h"
#include "journaling/Export.h"
#include "journaling/IListener.h"
#include "Common/CriticalSectionLock.h"
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Halvane {
namespace Journaling {

/// Decouples the code that posts journal events from the listeners that consume them.
/// Posting copies the event into an unbounded queue and returns; the mediator's own
/// dispatch thread takes the events out in order and hands each to the listeners whose
/// registrations match its descriptor: exact ones first, then prefix ones, and only when
/// neither matched, the orphan listeners. A listener registered several ways that match
/// is called once per match. Listeners are borrowed: each must outlive its registration.
///
/// Thread rule: every member may be called from any thread, also from inside a delivery.
/// Listeners are called outside the registry lock, from a copy of the matching registrations
/// taken when the event comes up; each is checked again just before its call, so a listener
/// deregistered meanwhile is skipped. Deregistration (and clear) on another thread waits for
/// a delivery in flight to that listener to return.
class JOURNALING_EXPORT Mediator {
public:
    /// Starts the dispatch thread; std::system_error when it cannot be started.
    Mediator();
    /// Stops the dispatch thread (as shutdown does) unless it has already been stopped;
    /// events still queued after the stop are dropped.
    ~Mediator();
    Mediator(const Mediator&) = delete;
    Mediator& operator=(const Mediator&) = delete;

    /// Queues a copy of the event; never waits for a listener.
    void addEvent(const Event& event);
    void addEvent(Event&& event);

    void registerListener(IListener& listener, const std::string& descriptor);
    void registerListener(IListener& listener, const std::vector<std::string>& descriptors);
    /// Every descriptor that starts with `prefix` (texts compared up to their first NUL);
    /// nothing changes when one of the listener's prefixes already covers it.
    void registerPrefixListener(IListener& listener, const std::string& prefix);
    /// The events that match no exact and no prefix registration.
    void registerOrphanListener(IListener& listener);
    /// Removes the listener's exact and prefix registrations, not its orphan one. Once this
    /// returns on any thread but the dispatch thread, the listener is not called again
    /// for those registrations and no call of it for them is running.
    void deregisterListener(IListener& listener);

    /// Whether the listener registered the text, exactly or as a prefix.
    bool isExactListener(IListener& listener, const std::string& text) const;
    /// Whether one of the listener's prefixes is a prefix of the text.
    bool isPrefixListener(IListener& listener, const std::string& text) const;
    bool isOrphanListener(IListener& listener) const;
    /// Empties every registry, the orphan list included; the queue stays as it is. Off the
    /// dispatch thread it returns once no delivery runs.
    void clear();

    /// Queues the stop request and waits for the dispatch thread to end: every event
    /// queued before it is delivered, the stop itself never, later events never.
    /// std::system_error (resource_deadlock_would_occur) on the dispatch thread itself,
    /// (invalid_argument) when the thread has already ended.
    void shutdown();

private:
    using Listeners = std::vector<IListener*>;

    struct Queued {
        Event event;
        bool stop = false;  // only shutdown queues a stop; an event's severity never ends the thread
    };

    void threadFunc();
    void notifyListeners(const Event& event);
    Listeners getListeners(const Event& event) const;
    Listeners getPrefixListeners(const Event& event) const;
    // Whether the listener is still registered for the event (as an orphan when `orphans`);
    // call with m_listenerLock held.
    bool stillListening(IListener& listener, const Event& event, bool orphans) const;
    // Waits, unless on the dispatch thread, while `listener` (any listener when null) is being
    // called; call with m_listenerLock held once.
    void waitForDeliveryLocked(std::unique_lock<CriticalSectionLock>& lock, const IListener* listener);
    Listeners getExactListeners(const Event& event) const;
    void enqueue(Queued item);
    void postStop();

    // Guards the four registries; recursive, so a listener may register, deregister or
    // post from inside a delivery. Taken before m_queueMutex, never after it.
    mutable CriticalSectionLock m_listenerLock;
    std::map<std::string, std::set<IListener*>> m_exact;
    std::map<IListener*, std::set<std::string>> m_textsPerListener;
    std::vector<std::pair<std::string, IListener*>> m_prefixes;
    std::vector<IListener*> m_orphans;
    IListener* m_delivering = nullptr;  // the listener being called now; guarded by m_listenerLock
    std::condition_variable_any m_deliveryEnded;

    // The queue; m_queueMutex is held only to append or take one entry.
    std::mutex m_queueMutex;
    std::condition_variable m_queueSignal;
    std::deque<Queued> m_queue;

    // Serialises joins of the dispatch thread between concurrent shutdowns.
    std::mutex m_joinMutex;
    std::unique_ptr<std::thread> m_thread;
    std::thread::id m_dispatchThreadId;  // set once in the constructor
};

/// The process-wide mediator, made on first use and stopped when the library unloads.
JOURNALING_EXPORT Mediator& getGlobalMediator();

}  // namespace Journaling
}  // namespace Halvane
