#include "Common/PipeSignalScope.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace Common {

namespace {

sigset_t pipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

}  // namespace

PipeSignalScope::PipeSignalScope() {
    const sigset_t pipe = pipeSignal();
    sigemptyset(&m_previous);
    if (::pthread_sigmask(SIG_BLOCK, &pipe, &m_previous) == 0)
        m_blocked = !sigismember(&m_previous, SIGPIPE);
}

PipeSignalScope::~PipeSignalScope() {
    if (!m_blocked)
        return;
    // A write that failed with EPIPE left its signal pending on this thread: taken here, at
    // once, so that giving the mask back does not deliver it.
    const int error = errno;  // what the failed write said stays for the caller
    const sigset_t pipe = pipeSignal();
    const timespec now{0, 0};
    while (::sigtimedwait(&pipe, nullptr, &now) == SIGPIPE || errno == EINTR) {
    }
    ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    errno = error;
}

}  // namespace Common
