#pragma once

// Qt hands queued and blocking calls to another thread through its own futex-based locks,
// which ThreadSanitizer does not see; it would then take every object handed over that way
// for a race. Code that hands data to another thread through Qt marks the hand-over: a release
// on the sending side before the call is queued, an acquire on the receiving side before the
// data is read (and the reverse for results that come back). Outside ThreadSanitizer builds
// both are nothing.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace Common {

inline void handOffRelease(const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#else
    (void)token;
#endif
}

inline void handOffAcquire(const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#else
    (void)token;
#endif
}

}  // namespace Common
