#pragma once

#include <mutex>

/// A recursive lock: the thread that holds it may enter it again. It is also a standard
/// Lockable, so std::lock_guard and std::unique_lock work with it.
class CriticalSectionLock {
public:
    CriticalSectionLock() = default;
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

    void enter() { m_mutex.lock(); }
    bool tryEnter() { return m_mutex.try_lock(); }
    void leave() { m_mutex.unlock(); }

    void lock() { enter(); }
    bool try_lock() { return tryEnter(); }
    void unlock() { leave(); }

    /// Enters the lock for its own lifetime.
    class Scope {
    public:
        explicit Scope(CriticalSectionLock& lock) : m_lock(lock) { m_lock.enter(); }
        explicit Scope(CriticalSectionLock* lock) : Scope(*lock) {}
        ~Scope() { m_lock.leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CriticalSectionLock& m_lock;
    };

private:
    std::recursive_mutex m_mutex;
};
