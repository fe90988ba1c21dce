#include "journaling/Mediator.h"

#include "journaling/ContextStacks.h"
#include "Common/RunCatch.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <string_view>
#include <system_error>

namespace Halvane {
namespace Journaling {

namespace {

log4cxx::LoggerPtr logger(log4cxx::Logger::getLogger("Framework.Journaling.Mediator"));

std::string_view upToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

bool prefixMatches(std::string_view prefix, std::string_view text) {
    prefix = upToNul(prefix);
    text = upToNul(text);
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

IListener::~IListener() = default;

Mediator::Mediator() {
    m_thread = std::make_unique<std::thread>(&Mediator::threadFunc, this);
    // Written under the queue's mutex, which the dispatch thread takes before every
    // delivery, so a listener that calls shutdown sees it.
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_dispatchThreadId = m_thread->get_id();
}

Mediator::~Mediator() {
    if (std::this_thread::get_id() == m_dispatchThreadId) {
        // Only reachable when the process exits from inside a listener: the dispatch
        // thread runs this very destructor and can be joined by nobody. The thread object
        // is left to the ending process rather than terminating it.
        (void)m_thread.release();
        return;
    }
    std::lock_guard<std::mutex> lock(m_joinMutex);
    if (m_thread->joinable()) {
        postStop();
        m_thread->join();
    }
}

void Mediator::addEvent(const Event& event) {
    enqueue(Queued{event, false});
}

void Mediator::addEvent(Event&& event) {
    enqueue(Queued{std::move(event), false});
}

void Mediator::enqueue(Queued item) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(std::move(item));
    // The one dispatch thread sleeps only on an empty queue; waking it for every event
    // would cost a system call per post.
    if (m_queue.size() == 1)
        m_queueSignal.notify_one();
}

void Mediator::postStop() {
    enqueue(Queued{Event(std::string(), std::string(), Severity::Stop, ContextStacks::instance().current()), true});
}

void Mediator::shutdown() {
    postStop();
    if (std::this_thread::get_id() == m_dispatchThreadId)
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                "journal mediator shut down from its own dispatch thread");
    std::lock_guard<std::mutex> lock(m_joinMutex);
    if (!m_thread->joinable())
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "journal mediator already shut down");
    m_thread->join();
}

void Mediator::threadFunc() {
    std::deque<Queued> taken;
    for (;;) {
        {
            // Everything queued so far is taken in one go, so that posting threads and
            // this one meet at the lock once per batch rather than once per event.
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_queueSignal.wait(lock, [this] { return !m_queue.empty(); });
            taken.swap(m_queue);
        }
        for (Queued& item : taken) {
            if (item.stop)
                return;  // whatever was queued behind the stop is never delivered
            notifyListeners(item.event);
        }
        taken.clear();
    }
}

void Mediator::notifyListeners(const Event& event) {
    Listeners listeners;
    bool orphans = false;
    try {
        std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
        listeners = getListeners(event);
        orphans = !listeners.empty() && getExactListeners(event).empty() && getPrefixListeners(event).empty();
    } catch (...) {
        LOG4CXX_ERROR(logger, "Journal event \"" << event.getDescriptor() << "\" dropped: "
                                                 << RunCatch::exceptionText(std::current_exception()));
        return;
    }
    for (IListener* listener : listeners) {
        {
            std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
            if (!stillListening(*listener, event, orphans))
                continue;  // deregistered by an earlier listener or another thread meanwhile
            m_delivering = listener;
        }
        // Called without the registry lock: a listener may take locks of its own that a
        // registering thread holds. One failing listener must neither end the dispatch thread
        // nor keep the event from the listeners after it.
        try {
            listener->nonBlockingNotify(event);
        } catch (...) {
            LOG4CXX_ERROR(logger, "Journal listener failed on event \""
                                      << event.getDescriptor()
                                      << "\": " << RunCatch::exceptionText(std::current_exception()));
        }
        std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
        m_delivering = nullptr;
        m_deliveryEnded.notify_all();
    }
}

Mediator::Listeners Mediator::getListeners(const Event& event) const {
    std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
    Listeners listeners = getExactListeners(event);
    Listeners prefixed = getPrefixListeners(event);
    listeners.insert(listeners.end(), prefixed.begin(), prefixed.end());
    if (listeners.empty())
        listeners = m_orphans;
    return listeners;
}

Mediator::Listeners Mediator::getPrefixListeners(const Event& event) const {
    std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
    Listeners listeners;
    for (const auto& [prefix, listener] : m_prefixes) {
        if (prefixMatches(prefix, event.getDescriptor()))
            listeners.push_back(listener);
    }
    return listeners;
}

// Registrations are removed only all at once (deregisterListener, clear): a listener still
// registered for the event in some matching way has kept the registration it was listed for.
bool Mediator::stillListening(IListener& listener, const Event& event, bool orphans) const {
    if (orphans)
        return isOrphanListener(listener);
    auto exact = m_exact.find(event.getDescriptor());
    if (exact != m_exact.end() && exact->second.count(&listener) != 0)
        return true;
    return std::any_of(m_prefixes.begin(), m_prefixes.end(), [&](const auto& entry) {
        return entry.second == &listener && prefixMatches(entry.first, event.getDescriptor());
    });
}

void Mediator::waitForDeliveryLocked(std::unique_lock<CriticalSectionLock>& lock, const IListener* listener) {
    if (std::this_thread::get_id() == m_dispatchThreadId)
        return;  // called from inside a delivery: that delivery is this very call's caller
    m_deliveryEnded.wait(lock, [&] { return !m_delivering || (listener && m_delivering != listener); });
}

Mediator::Listeners Mediator::getExactListeners(const Event& event) const {
    std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
    auto it = m_exact.find(event.getDescriptor());
    if (it == m_exact.end())
        return {};
    return Listeners(it->second.begin(), it->second.end());
}

void Mediator::registerListener(IListener& listener, const std::string& descriptor) {
    std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
    if (isExactListener(listener, descriptor))
        return;
    m_exact[descriptor].insert(&listener);
    m_textsPerListener[&listener].insert(descriptor);
}

void Mediator::registerListener(IListener& listener, const std::vector<std::string>& descriptors) {
    std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
    for (const auto& descriptor : descriptors)
        registerListener(listener, descriptor);
}

void Mediator::registerPrefixListener(IListener& listener, const std::string& prefix) {
    std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
    if (isPrefixListener(listener, prefix))
        return;
    m_prefixes.emplace_back(prefix, &listener);
    m_textsPerListener[&listener].insert(prefix);
}

void Mediator::registerOrphanListener(IListener& listener) {
    std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
    if (!isOrphanListener(listener))
        m_orphans.push_back(&listener);
}

void Mediator::deregisterListener(IListener& listener) {
    std::unique_lock<CriticalSectionLock> lock(m_listenerLock);
    auto own = m_textsPerListener.find(&listener);
    if (own == m_textsPerListener.end()) {
        waitForDeliveryLocked(lock, &listener);
        return;
    }
    for (const auto& text : own->second) {
        auto exact = m_exact.find(text);
        if (exact != m_exact.end())
            exact->second.erase(&listener);
    }
    m_prefixes.erase(std::remove_if(m_prefixes.begin(), m_prefixes.end(),
                                    [&](const auto& entry) { return entry.second == &listener; }),
                     m_prefixes.end());
    own->second.clear();
    waitForDeliveryLocked(lock, &listener);
}

bool Mediator::isExactListener(IListener& listener, const std::string& text) const {
    std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
    auto own = m_textsPerListener.find(&listener);
    return own != m_textsPerListener.end() && own->second.count(text) != 0;
}

bool Mediator::isPrefixListener(IListener& listener, const std::string& text) const {
    std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
    return std::any_of(m_prefixes.begin(), m_prefixes.end(), [&](const auto& entry) {
        return entry.second == &listener && prefixMatches(entry.first, text);
    });
}

bool Mediator::isOrphanListener(IListener& listener) const {
    std::lock_guard<CriticalSectionLock> lock(m_listenerLock);
    return std::find(m_orphans.begin(), m_orphans.end(), &listener) != m_orphans.end();
}

void Mediator::clear() {
    std::unique_lock<CriticalSectionLock> lock(m_listenerLock);
    m_exact.clear();
    m_textsPerListener.clear();
    m_prefixes.clear();
    m_orphans.clear();
    waitForDeliveryLocked(lock, nullptr);
}

Mediator& getGlobalMediator() {
    static Mediator mediator;
    return mediator;
}

}  // namespace Journaling
}  // namespace Halvane
