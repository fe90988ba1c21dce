#pragma once

#include <signal.h>

namespace Common {

/// While it lives, a write of this thread to a pipe or socket that nobody reads any more fails
/// with EPIPE instead of raising SIGPIPE, which ends the process. SIGPIPE is blocked on this
/// thread; when the scope goes, a SIGPIPE raised meanwhile is taken (it is not delivered later)
/// and the thread's signal mask is given back. Where the thread blocks SIGPIPE already, the
/// scope changes nothing. One thread: the scope belongs to the thread that made it.
class PipeSignalScope {
public:
    PipeSignalScope();
    ~PipeSignalScope();
    PipeSignalScope(const PipeSignalScope&) = delete;
    PipeSignalScope& operator=(const PipeSignalScope&) = delete;

private:
    sigset_t m_previous;
    bool m_blocked = false;  // blocked here, to be taken and given back
};

}  // namespace Common
