#pragma once

#include "System/Export.h"
#include <poll.h>
#include <sys/socket.h>
#include <string>

// Socket waits and set-up shared by the communicators and the discovery code. Waits use poll,
// so descriptors of 1024 and more work; EINTR is retried with the time that is left; every
// descriptor made here is close-on-exec.
namespace Halvane::Sockets {

/// The call the waits make to wait on a descriptor: `::poll`, unless a test hands in its own to
/// see the time-outs asked for.
using PollCall = int (*)(pollfd* entries, nfds_t count, int timeoutMs);

/// Waits up to `timeoutMs` (negative: no limit) for `events` on `fd`: the events that came
/// (POLLERR, POLLHUP or POLLNVAL included), or 0 when the time ran out.
PLATFORMSYSTEM_EXPORT short waitFor(int fd, short events, int timeoutMs);
/// waitFor, waiting through `poll`.
PLATFORMSYSTEM_EXPORT short waitFor(int fd, short events, int timeoutMs, PollCall poll);

/// A non-blocking, close-on-exec socket; -1 with errno set on failure.
PLATFORMSYSTEM_EXPORT int openSocket(int family, int type, int protocol = 0);

/// Connects the non-blocking socket `fd`, waiting up to `timeoutMs`: 0 when connected, else the
/// error (ETIMEDOUT when the time ran out). A Unix-domain listener with a full queue is asked
/// again after pauses of 1, 2, 4 ... up to 50 ms (poll on no descriptor) until they add up to
/// `timeoutMs`.
/// The socket stays non-blocking.
PLATFORMSYSTEM_EXPORT int connectWithTimeout(int fd, const sockaddr* address, socklen_t length, int timeoutMs);
/// connectWithTimeout, waiting and pausing through `poll`.
PLATFORMSYSTEM_EXPORT int connectWithTimeout(int fd, const sockaddr* address, socklen_t length, int timeoutMs,
                                             PollCall poll);

/// Joins the IPv4 multicast `group` (dotted decimal) on the interface with index
/// `interfaceIndex` (0: the system chooses). False with errno set on failure.
PLATFORMSYSTEM_EXPORT bool joinMulticastGroup(int fd, const std::string& group, unsigned interfaceIndex);
/// Sends the socket's multicast datagrams out of the interface with the IPv4 `address`.
PLATFORMSYSTEM_EXPORT bool setMulticastInterface(int fd, const std::string& address);
/// Whether datagrams this host sends to a group it joined come back to it.
PLATFORMSYSTEM_EXPORT bool setMulticastLoopback(int fd, bool on);

/// Sends all `length` bytes of a stream socket, waiting up to `progressTimeoutMs` each time
/// nothing can be sent: 0, or the error (ETIMEDOUT when no progress was made in time).
PLATFORMSYSTEM_EXPORT int sendAll(int fd, const char* data, size_t length, int progressTimeoutMs);

}  // namespace Halvane::Sockets
