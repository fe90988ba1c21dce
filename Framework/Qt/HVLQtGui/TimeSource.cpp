/*
 * Hands out clocks and timers through one process-wide time source, so that code on HVLTimer and
 * HVLElapsedTimer runs unchanged on real or on virtual time. HVLTimer asks the current source for
 * a backend when it starts, and the backend calls back into the timer's timeout signal. Virtual
 * backends hold only an id; their due times and callbacks sit in maps of the source, where
 * advance() picks the next one to run. A source must be installed before a timer starts to have an
 * effect on that start.
 */
#include "Qt/HVLQtGui/TimeSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

// A local static is built at first use, so code running during static initialization can call this
// too. The pointer is null until current() fills it.
std::shared_ptr<HVLTimeSource>& installedSource() {
    static std::shared_ptr<HVLTimeSource> source;
    return source;
}

class RealTimerBackend : public HVLTimerBackend {
public:
    explicit RealTimerBackend(std::function<void()> onTimeout) {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [callback = std::move(onTimeout)] { callback(); });
    }
    void start(int intervalMs, bool singleShot) override {
        m_timer.setSingleShot(singleShot);
        m_timer.start(std::max(intervalMs, 0));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

}  // namespace

HVLTimerBackend::~HVLTimerBackend() = default;
HVLTimeSource::~HVLTimeSource() = default;

std::shared_ptr<HVLTimeSource> HVLTimeSource::current() {
    auto& source = installedSource();
    if (!source)
        source = std::make_shared<RealTimeSource>();
    return source;
}

std::shared_ptr<HVLTimeSource> HVLTimeSource::install(std::shared_ptr<HVLTimeSource> source) {
    // Read through current(), which creates the real source if there is none yet, so the returned
    // source is never null and can be put back later.
    std::shared_ptr<HVLTimeSource> previous = current();
    installedSource() = source ? std::move(source) : std::make_shared<RealTimeSource>();
    return previous;
}

struct RealTimeSource::Clock {
    QElapsedTimer elapsed;
};

RealTimeSource::RealTimeSource() : m_clock(std::make_unique<Clock>()) {
    m_clock->elapsed.start();
}

RealTimeSource::~RealTimeSource() = default;

qint64 RealTimeSource::nowMs() const {
    return m_clock->elapsed.elapsed();
}

std::unique_ptr<HVLTimerBackend> RealTimeSource::createTimer(std::function<void()> onTimeout) {
    return std::make_unique<RealTimerBackend>(std::move(onTimeout));
}

// A virtual timer: its state lives in the source, so that advance() sees every timer at once.
class VirtualTimeSource::Backend : public HVLTimerBackend {
public:
    Backend(std::shared_ptr<VirtualTimeSource> source, quint64 id) : m_source(std::move(source)), m_id(id) {}
    ~Backend() override { m_source->forget(m_id); }
    void start(int intervalMs, bool singleShot) override { m_source->startEntry(m_id, intervalMs, singleShot); }
    void stop() override { m_source->stopEntry(m_id); }
    bool isActive() const override { return m_source->isEntryActive(m_id); }

private:
    std::shared_ptr<VirtualTimeSource> m_source;  // kept alive while its timers exist
    quint64 m_id;
};

VirtualTimeSource::VirtualTimeSource() = default;
VirtualTimeSource::~VirtualTimeSource() = default;

qint64 VirtualTimeSource::nowMs() const {
    return m_now;
}

std::unique_ptr<HVLTimerBackend> VirtualTimeSource::createTimer(std::function<void()> onTimeout) {
    const quint64 id = m_nextId++;
    m_callbacks[id] = std::move(onTimeout);
    // shared_from_this() needs the source to be held by a shared_ptr already; a source on the
    // stack would throw std::bad_weak_ptr here.
    return std::make_unique<Backend>(shared_from_this(), id);
}

void VirtualTimeSource::startEntry(quint64 id, int intervalMs, bool singleShot) {
    Entry& entry = m_active[id];
    entry.interval = std::max(intervalMs, 0);
    entry.singleShot = singleShot;
    entry.due = m_now + entry.interval;
    entry.order = m_nextOrder++;
    // Passes count from 1, so 0 matches none: a 0 ms timer started from a callback can still run
    // in the advance under way.
    entry.lastPass = 0;
}

void VirtualTimeSource::stopEntry(quint64 id) {
    m_active.erase(id);
}

bool VirtualTimeSource::isEntryActive(quint64 id) const {
    return m_active.count(id) != 0;
}

void VirtualTimeSource::forget(quint64 id) {
    m_active.erase(id);
    m_callbacks.erase(id);
}

int VirtualTimeSource::activeTimerCount() const {
    return int(m_active.size());
}

// Example: a repeating 10 ms timer started at 0 runs at 10 and 20 during advance(25); the clock
// then ends at 25 with the timer due at 30.
void VirtualTimeSource::advance(qint64 ms) {
    const qint64 target = m_now + std::max<qint64>(ms, 0);
    const quint64 pass = ++m_pass;
    // Each round searches the map afresh, because the callback just run may have added, restarted
    // or removed entries.
    for (;;) {
        // The earliest due timer up to the target; a repeating 0 ms timer runs once per pass.
        auto next = m_active.end();
        for (auto it = m_active.begin(); it != m_active.end(); ++it) {
            const Entry& e = it->second;
            if (e.due > target || (!e.singleShot && e.interval == 0 && e.lastPass == pass))
                continue;
            if (next == m_active.end() || e.due < next->second.due ||
                (e.due == next->second.due && e.order < next->second.order))
                next = it;
        }
        if (next == m_active.end())
            break;
        const quint64 id = next->first;
        Entry& entry = next->second;
        // A repeating 0 ms timer keeps its old due time while the clock moves on, so max() keeps
        // the clock from going back to it.
        m_now = std::max(m_now, entry.due);
        // The entry is settled before its callback runs: a single-shot timer is already inactive
        // there and can be started again, and a repeating one can be stopped.
        if (entry.singleShot) {
            m_active.erase(next);
        } else {
            entry.due += entry.interval;
            // A new order number puts the timer behind others due at the same time, so they take
            // turns.
            entry.order = m_nextOrder++;
            entry.lastPass = pass;
        }
        // A copy: the callback may destroy its own timer.
        const auto callback = m_callbacks.find(id);
        if (callback == m_callbacks.end())
            continue;
        std::function<void()> run = callback->second;
        run();
    }
    // A callback that advanced the clock itself may have passed the target: advance(10) with a
    // callback at 5 calling advance(20) ends at 25, not 10.
    m_now = std::max(m_now, target);
}

HVLTimer::HVLTimer(QObject* parent) : QObject(parent) {}

HVLTimer::~HVLTimer() {
    // The backend goes before the source it belongs to.
    m_backend.reset();
}

bool HVLTimer::isActive() const {
    return m_backend && m_backend->isActive();
}

void HVLTimer::start() {
    std::shared_ptr<HVLTimeSource> source = HVLTimeSource::current();
    // A backend is reused while the source stays the same; after a change of source the old one is
    // dropped before m_source lets go of its source.
    if (source != m_source || !m_backend) {
        if (m_backend)
            m_backend->stop();
        m_backend.reset();
        m_source = std::move(source);
        m_backend = m_source->createTimer([this] { Q_EMIT timeout(); });
    }
    m_backend->start(m_interval, m_singleShot);
}

void HVLTimer::start(int ms) {
    m_interval = ms;
    start();
}

void HVLTimer::stop() {
    if (m_backend)
        m_backend->stop();
}

void HVLTimer::singleShot(int ms, QObject* context, std::function<void()> function) {
    // The timer belongs to the context (or the application): it goes with it, never firing.
    auto* timer = new HVLTimer(context ? context : QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &HVLTimer::timeout, timer, [timer, run = std::move(function)] {
        run();
        // Deletion waits for the event loop, since the timer is still emitting timeout at this
        // point.
        timer->deleteLater();
    });
    timer->start(ms);
}

void HVLElapsedTimer::start() {
    m_source = HVLTimeSource::current();
    m_start = m_source->nowMs();
}

qint64 HVLElapsedTimer::restart() {
    // Must be read before start() overwrites the start time; the first call on a timer never
    // started gives -1 and starts it.
    const qint64 passed = elapsed();
    start();
    return passed;
}

qint64 HVLElapsedTimer::elapsed() const {
    return m_source ? m_source->nowMs() - m_start : -1;
}

bool HVLElapsedTimer::hasExpired(qint64 timeoutMs) const {
    // The limit itself does not count as expired: with 100 ms, 100 is false and 101 true. A
    // negative limit never expires, nor does a timer that was never started.
    return timeoutMs >= 0 && elapsed() > timeoutMs;
}

ScopedTimeSource::ScopedTimeSource(std::shared_ptr<HVLTimeSource> source)
    : m_previous(HVLTimeSource::install(std::move(source))) {}

// Nested scopes have to end in reverse order, or an inner source would be put back after the outer
// scope has ended.
ScopedTimeSource::~ScopedTimeSource() {
    HVLTimeSource::install(m_previous);
}
