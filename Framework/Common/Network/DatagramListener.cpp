/*
 * Receives UDP datagrams in a blocking loop on one socket and passes each one's bytes to a
 * handler. Set-up runs in a fixed order: open, allow address reuse, bind, join the group, report
 * the bound port. A step that fails is logged and ends the call. The loop then alternates a
 * bounded wait with one receive, so a cleared running flag is noticed even when nothing arrives.
 * The local Socket object closes the descriptor on every way out, exceptions included.
 */
#include "Common/Network/DatagramListener.h"
#include "Common/Network/SystemErrorText.h"
#include "System/Sockets.h"

#include <log4cxx/logger.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace Halvane {

namespace {

const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Halvane.listenForAndProcessDatagram");

constexpr std::size_t bufferSize = 15360;

// Sole owner of a descriptor. Copying is deleted because two owners would close the same number
// twice, and by then the second close could hit a descriptor reused elsewhere in the process.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() {
        // A failed open is held as a negative number, which there is nothing to close for.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Reads errno when called, so it belongs right after the failing call, before another system call
// can overwrite it.
std::string lastError() {
    return systemErrorText(errno);
}

}  // namespace

void listenForAndProcessDatagram(std::atomic<bool>& running, std::optional<IPv4Address> group, std::uint16_t port,
                                 bool includeLoopback, std::function<void(std::vector<std::uint8_t>)> handler,
                                 const DatagramListening& listening) {
    // With the flag already cleared no socket is opened and the `listening` callback is not
    // called.
    if (!running)
        return;
    Socket socket(Sockets::openSocket(AF_INET, SOCK_DGRAM));
    if (socket.fd() < 0) {
        LOG4CXX_ERROR(logger, "Halvane::listenAndProcessUDP() received INVALID_SOCKET from ::socket(SOCK_DGRAM): "
                                  << lastError());
        return;
    }
    const int reuse = 1;
    // The option has to be set before bind(), which is where the address conflict is checked.
    if (::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        LOG4CXX_ERROR(logger, "Halvane::listenAndProcessUDP() received SOCKET_ERROR from ::setsockopt(SO_REUSEADDR): "
                                  << lastError());
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        LOG4CXX_ERROR(logger, "Halvane::listenAndProcessUDP() received SOCKET_ERROR from ::bind(): " << lastError());
        return;
    }
    if (group) {
        // The leading :: matters: inside this namespace the plain name would find
        // Halvane::NetworkAdapters instead of the global class.
        const auto adapters = listening.adapters ? listening.adapters() : ::NetworkAdapters::adapters();
        // An empty index list joins nothing and is no error; the socket then still receives what
        // is sent to the port directly.
        for (const std::uint32_t index : ::NetworkAdapters::interfaceIndexes(adapters, includeLoopback)) {
            if (!Sockets::joinMulticastGroup(socket.fd(), group->toString(), index)) {
                LOG4CXX_ERROR(
                    logger,
                    "Halvane::listenAndProcessUDP() received SOCKET_ERROR from ::setsockopt(IP_ADD_MEMBERSHIP): "
                        << lastError());
                return;
            }
        }
    }
    if (listening.listening) {
        // For port 0 the number is known only after bind(), so it is asked back from the socket.
        // Datagrams that arrive during the callback wait in the socket's receive queue.
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&bound), &length);
        listening.listening(ntohs(bound.sin_port));
    }

    std::vector<std::uint8_t> buffer(bufferSize);
    while (running) {
        // Any nonzero result goes on to recv(), whose own result decides what happens.
        const short events = Sockets::waitFor(socket.fd(), POLLIN, listening.stopCheckMs);
        if (events == 0)
            continue;  // look at the running flag again
        // MSG_TRUNC answers the datagram's whole length, so one longer than the buffer is seen.
        const ssize_t count = ::recv(socket.fd(), buffer.data(), buffer.size(), MSG_TRUNC);
        // Readiness is only a hint: the datagram may be gone by now or a signal may interrupt, so
        // these cases return to the flag check.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (count == 0) {
            LOG4CXX_WARN(logger, "Halvane::listenAndProcessUDP() received an empty packet from ::recvfrom()");
            return;
        }
        // A 20000-byte datagram gives count 20000 against a buffer of 15360. That recv() succeeded
        // and set no errno, so EMSGSIZE is stored for the log text.
        if (count < 0 || static_cast<std::size_t>(count) > buffer.size()) {
            if (count > 0)
                errno = EMSGSIZE;
            LOG4CXX_ERROR(logger,
                          "Halvane::listenAndProcessUDP() received SOCKET_ERROR from ::recvfrom(): " << lastError());
            return;
        }
        try {
            // Here count lies between 1 and the buffer size. The handler gets its own copy, as the
            // buffer is overwritten by the next receive.
            handler(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + count));
        } catch (const std::exception& e) {
            LOG4CXX_WARN(logger, "Halvane::listenAndProcessUDP() failed to parse a packet:" << e.what());
        }
    }
}

}  // namespace Halvane
