#pragma once

#include "Qt/HVLQtGui/Export.h"
#include <QObject>
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>

/// One timer of a time source, driven by its owner (HVLTimer). Calls `onTimeout` on the UI
/// thread each time it runs out.
class HVLQTGUI_EXPORT HVLTimerBackend {
public:
    virtual ~HVLTimerBackend();
    /// (Re)starts the timer: it runs out `intervalMs` from now, then again every `intervalMs`
    /// unless `singleShot`.
    virtual void start(int intervalMs, bool singleShot) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

/// Where the toolkit's delays, grace periods, auto-repeats and polls take their time from: by
/// default QTimer and QElapsedTimer; a test installs a VirtualTimeSource and advances it.
/// Thread rule: UI thread only (installing, starting timers and reading the time).
class HVLQTGUI_EXPORT HVLTimeSource {
public:
    virtual ~HVLTimeSource();
    /// Milliseconds since a fixed start of this source; never goes back.
    virtual qint64 nowMs() const = 0;
    /// A new timer of this source, stopped.
    virtual std::unique_ptr<HVLTimerBackend> createTimer(std::function<void()> onTimeout) = 0;

    /// The installed source (the real one unless a test installed another).
    static std::shared_ptr<HVLTimeSource> current();
    /// Installs `source` (null: the real one again) and answers the one it replaces. Timers
    /// keep the source they were started on until they start again.
    static std::shared_ptr<HVLTimeSource> install(std::shared_ptr<HVLTimeSource> source);
};

/// The default source: QElapsedTimer for the time, QTimer (precise) for the timers.
class HVLQTGUI_EXPORT RealTimeSource : public HVLTimeSource {
public:
    RealTimeSource();
    ~RealTimeSource() override;
    qint64 nowMs() const override;
    std::unique_ptr<HVLTimerBackend> createTimer(std::function<void()> onTimeout) override;

private:
    struct Clock;
    std::unique_ptr<Clock> m_clock;
};

/// A clock that stands still until it is advanced. advance() fires the timers that fall due
/// on the way in time order (timers due at the same time in the order they were started),
/// with the clock standing at each one's due time while it runs. A timer started with 0 ms
/// runs at the next advance, also advance(0). Thread rule: UI thread only.
class HVLQTGUI_EXPORT VirtualTimeSource : public HVLTimeSource, public std::enable_shared_from_this<VirtualTimeSource> {
public:
    VirtualTimeSource();
    ~VirtualTimeSource() override;
    qint64 nowMs() const override;
    std::unique_ptr<HVLTimerBackend> createTimer(std::function<void()> onTimeout) override;

    /// Moves the clock forward by `ms` (negative: 0), firing every timer due up to then. A
    /// timer callback may start, stop or destroy timers, and may advance the clock itself.
    void advance(qint64 ms);
    /// Timers now running.
    int activeTimerCount() const;

private:
    class Backend;
    struct Entry {
        qint64 due = 0;
        quint64 order = 0;  // start order, breaks ties between equal due times
        int interval = 0;
        bool singleShot = true;
        quint64 lastPass = 0;  // the advance that last ran it
    };
    void startEntry(quint64 id, int intervalMs, bool singleShot);
    void stopEntry(quint64 id);
    bool isEntryActive(quint64 id) const;
    void forget(quint64 id);

    qint64 m_now = 0;
    quint64 m_pass = 0;  // counts the calls of advance
    quint64 m_nextId = 1;
    quint64 m_nextOrder = 1;
    std::map<quint64, std::function<void()>> m_callbacks;  // every timer made, by id
    std::map<quint64, Entry> m_active;                     // the running ones
};

/// A timer on the time source that is current when it starts; `timeout` on the UI thread.
/// Thread rule: UI thread only, as QTimer.
class HVLQTGUI_EXPORT HVLTimer : public QObject {
    Q_OBJECT
public:
    explicit HVLTimer(QObject* parent = nullptr);
    ~HVLTimer() override;

    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    bool isActive() const;

    /// Runs `function` once after `ms` unless `context` is destroyed first.
    static void singleShot(int ms, QObject* context, std::function<void()> function);

public Q_SLOTS:
    void start();
    void start(int ms);
    void stop();

Q_SIGNALS:
    void timeout();

private:
    int m_interval = 0;
    bool m_singleShot = false;
    std::shared_ptr<HVLTimeSource> m_source;  // the source m_backend belongs to
    std::unique_ptr<HVLTimerBackend> m_backend;
};

/// QElapsedTimer on the current time source (taken at start).
class HVLQTGUI_EXPORT HVLElapsedTimer {
public:
    void start();
    /// Milliseconds since start, and starts again.
    qint64 restart();
    /// Milliseconds since start; -1 when never started.
    qint64 elapsed() const;
    bool isValid() const { return m_source != nullptr; }
    bool hasExpired(qint64 timeoutMs) const;

private:
    std::shared_ptr<HVLTimeSource> m_source;
    qint64 m_start = 0;
};

/// Installs a source for its own lifetime and puts the previous one back at its end.
class HVLQTGUI_EXPORT ScopedTimeSource {
public:
    explicit ScopedTimeSource(std::shared_ptr<HVLTimeSource> source);
    ~ScopedTimeSource();
    ScopedTimeSource(const ScopedTimeSource&) = delete;
    ScopedTimeSource& operator=(const ScopedTimeSource&) = delete;

private:
    std::shared_ptr<HVLTimeSource> m_previous;
};
