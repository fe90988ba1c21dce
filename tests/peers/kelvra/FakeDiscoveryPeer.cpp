/*
 * Exchanges UDP datagrams through one non-blocking socket, bound on construction to a loopback
 * port that the system picks. sendTo() sends from that port, so a receiver can answer to it, and
 * received() moves whatever is waiting into a growing list.
 */
#include "FakeDiscoveryPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstring>
#include <stdexcept>

namespace PlyraTest {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

FakeDiscoveryPeer::FakeDiscoveryPeer() {
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the system choose; getsockname() then writes the real port into
    // `address`.
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor doesn't run when a constructor throws, so the socket is closed here.
        if (m_socket >= 0)
            ::close(m_socket);
        throw std::runtime_error(std::string("FakeDiscoveryPeer: cannot bind: ") + std::strerror(errno));
    }
    m_port = ntohs(address.sin_port);
}

FakeDiscoveryPeer::~FakeDiscoveryPeer() {
    ::close(m_socket);
}

void FakeDiscoveryPeer::sendTo(int port, const std::string& bytes) {
    const sockaddr_in address = loopback(port);
    if (::sendto(m_socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                 sizeof address) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error(std::string("FakeDiscoveryPeer: send failed: ") + std::strerror(errno));
}

const std::vector<FakeDiscoveryPeer::Datagram>& FakeDiscoveryPeer::received() {
    // Larger than any UDP payload over IPv4, so no datagram is cut short.
    std::string buffer(65536, '\0');
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(m_socket, &buffer[0], buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        // An empty queue ends the loop with -1. A datagram without payload gives 0 and is still
        // recorded.
        if (n < 0)
            break;
        m_received.push_back({buffer.substr(0, static_cast<std::size_t>(n)), ntohs(from.sin_port)});
    }
    return m_received;
}

}  // namespace PlyraTest
