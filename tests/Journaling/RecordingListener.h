#pragma once

#include "journaling/Event.h"
#include "journaling/IListener.h"
#include "journaling/Mediator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace JournalingTest {

using namespace Halvane::Journaling;

/// Keeps a copy of every event it is given. sync() waits until everything posted to a
/// mediator before the call has been delivered, and also what listeners posted while
/// those events were delivered (the progress monitor's events, for instance).
class RecordingListener : public IListener {
public:
    RecordingListener() : m_marker("test.sync." + std::to_string(nextSerial()++)) {}

    void nonBlockingNotify(const Event& event) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (event.getDescriptor() == m_marker) {
            m_lastMark = std::max(m_lastMark, std::stoi(event.getMessage()));
            m_changed.notify_all();
            return;
        }
        m_events.push_back(event);
        if (m_onEvent)
            m_onEvent(event);
        m_changed.notify_all();
    }

    void sync(Mediator& mediator) {
        mediator.registerListener(*this, m_marker);
        for (int round = 0; round < 2; ++round) {
            int mark;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                mark = ++m_marksPosted;
            }
            mediator.addEvent(Event(m_marker, std::to_string(mark), Severity::Normal, ContextId()));
            std::unique_lock<std::mutex> lock(m_mutex);
            ASSERT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_lastMark >= mark; }))
                << "the mediator did not deliver the marker";
        }
    }

    /// Waits until at least `count` events were recorded.
    void waitForCount(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        ASSERT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_events.size() >= count; }))
            << "only " << m_events.size() << " of " << count << " events arrived";
    }

    std::vector<Event> events() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    std::vector<Event> eventsWhere(const std::function<bool(const Event&)>& keep) const {
        std::vector<Event> out;
        for (const auto& e : events())
            if (keep(e))
                out.push_back(e);
        return out;
    }

    std::size_t count() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }

    /// Runs on the dispatch thread after each recorded event, under the recorder's lock.
    void onEvent(std::function<void(const Event&)> callback) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onEvent = std::move(callback);
    }

private:
    static std::atomic<int>& nextSerial() {
        static std::atomic<int> serial{0};
        return serial;
    }

    const std::string m_marker;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::function<void(const Event&)> m_onEvent;
    int m_marksPosted = 0;
    int m_lastMark = 0;
};

/// Registers a listener on the global mediator for its lifetime: with a prefix and
/// optionally some exact descriptors, once everything posted before has been delivered,
/// so that the listener sees only what comes after.
class GlobalRegistration {
public:
    GlobalRegistration(IListener& listener, const std::string& prefix, const std::vector<std::string>& exact = {})
        : m_listener(listener) {
        RecordingListener drain;
        drain.sync(getGlobalMediator());
        getGlobalMediator().deregisterListener(drain);
        getGlobalMediator().registerPrefixListener(listener, prefix);
        getGlobalMediator().registerListener(listener, exact);
    }
    ~GlobalRegistration() { getGlobalMediator().deregisterListener(m_listener); }
    GlobalRegistration(const GlobalRegistration&) = delete;
    GlobalRegistration& operator=(const GlobalRegistration&) = delete;

private:
    IListener& m_listener;
};

}  // namespace JournalingTest
