/*
 * Wraps non-blocking connects, sends and multicast options so that callers see plain results
 * instead of interrupted calls. Both connecting and sending first try the system call and fall
 * back on waitFor when the socket is not ready. waitFor measures against a steady-clock deadline,
 * so signals do not stretch the wait. The overloads that take a PollCall hold the logic; the
 * others pass in the system's poll.
 */
#include "System/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace Halvane::Sockets {

namespace {

using Clock = std::chrono::steady_clock;

// The longest pause between two connects to a listener whose queue is full.
constexpr int kQueueFullPauseMs = 50;

// Never negative, because poll would take a negative time as no limit. Parts of a millisecond are
// dropped.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

short waitFor(int fd, short events, int timeoutMs) {
    return waitFor(fd, events, timeoutMs, ::poll);
}

short waitFor(int fd, short events, int timeoutMs, PollCall poll) {
    const bool unlimited = timeoutMs < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, unlimited ? -1 : remainingMs(deadline));
        if (ready > 0)
            return entry.revents;
        if (ready == 0)
            return 0;
        // After a signal the loop polls again with the time still left. Other poll failures are
        // reported as POLLERR, so they cannot be mistaken for the 0 of a time-out.
        if (errno != EINTR)
            return POLLERR;
    }
}

int openSocket(int family, int type, int protocol) {
    return ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
}

int connectWithTimeout(int fd, const sockaddr* address, socklen_t length, int timeoutMs) {
    return connectWithTimeout(fd, address, length, timeoutMs, ::poll);
}

int connectWithTimeout(int fd, const sockaddr* address, socklen_t length, int timeoutMs, PollCall poll) {
    int result = ::connect(fd, address, length);
    while (result != 0 && errno == EINTR)
        result = ::connect(fd, address, length);
    if (result == 0)
        return 0;
    int error = errno;
    if (error == EAGAIN) {
        // A Unix-domain listener whose queue is full answers EAGAIN at once and leaves nothing to
        // wait on (the socket polls as hung up): ask again after short pauses until they add up to
        // the time (the connects between them take microseconds).
        int left = timeoutMs < 0 ? 0 : timeoutMs;
        // With 100 ms the pauses are 1, 2, 4, 8, 16, 32 and then the 37 ms left over; one last
        // connect follows before ETIMEDOUT. A time of 0 or less gives up without a pause.
        int pauseMs = 1;
        while (error == EAGAIN) {
            if (left <= 0)
                return ETIMEDOUT;
            const int pause = std::min(pauseMs, left);
            (void)poll(nullptr, 0, pause);
            left -= pause;
            pauseMs = std::min(pauseMs * 2, kQueueFullPauseMs);
            do
                result = ::connect(fd, address, length);
            while (result != 0 && errno == EINTR);
            if (result == 0)
                return 0;
            error = errno;
        }
    }
    // EALREADY means an earlier connect on this socket is still under way, as after an interrupted
    // call, so it is waited for just like EINPROGRESS.
    if (error != EINPROGRESS && error != EALREADY)
        return error;
    const short events = waitFor(fd, POLLOUT, timeoutMs < 0 ? 0 : timeoutMs, poll);
    if (events == 0)
        return ETIMEDOUT;
    // Writability only says that the attempt has ended; SO_ERROR tells how, with 0 for success.
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    // Without this check a socket that polls as failed or hung up but has no pending error would
    // count as connected.
    if (error == 0 && (events & (POLLERR | POLLHUP | POLLNVAL)))
        return ECONNREFUSED;
    return error;
}

bool joinMulticastGroup(int fd, const std::string& group, unsigned interfaceIndex) {
    ip_mreqn request{};
    // inet_pton answers 0 for malformed text without setting errno, so errno is set by hand to
    // keep the promise made to callers.
    if (::inet_pton(AF_INET, group.c_str(), &request.imr_multiaddr) != 1) {
        errno = EINVAL;
        return false;
    }
    request.imr_address.s_addr = htonl(INADDR_ANY);
    request.imr_ifindex = static_cast<int>(interfaceIndex);
    return ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0;
}

bool setMulticastInterface(int fd, const std::string& address) {
    in_addr interface {};
    if (::inet_pton(AF_INET, address.c_str(), &interface) != 1) {
        errno = EINVAL;
        return false;
    }
    return ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) == 0;
}

bool setMulticastLoopback(int fd, bool on) {
    const unsigned char value = on ? 1 : 0;
    return ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &value, sizeof value) == 0;
}

int sendAll(int fd, const char* data, size_t length, int progressTimeoutMs) {
    size_t written = 0;
    while (written < length) {
        // MSG_DONTWAIT keeps even a blocking socket from stalling here, so the time limit stays
        // with waitFor. MSG_NOSIGNAL turns a closed peer into an EPIPE result instead of a SIGPIPE
        // that could end the process.
        const ssize_t count = ::send(fd, data + written, length - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            written += static_cast<size_t>(count);
            continue;
        }
        const int error = count < 0 ? errno : EAGAIN;
        if (error == EINTR)
            continue;
        if (error != EAGAIN && error != EWOULDBLOCK)
            return error;
        // The limit starts afresh at each wait, so a slow but moving transfer may take longer in
        // total. Error events also return to send, which then reports the actual error.
        if (waitFor(fd, POLLOUT, progressTimeoutMs) == 0)
            return ETIMEDOUT;
    }
    return 0;
}

}  // namespace Halvane::Sockets
