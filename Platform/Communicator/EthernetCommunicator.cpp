/*
 * Carries bytes over a non-blocking TCP socket, waiting with poll() against monotonic deadlines.
 * connectInternal resolves the host, tries its addresses in turn and keeps the socket that
 * connected in m_socket. readInternal and writeInternal use that socket until disconnectInternal
 * closes it and sets it back to -1. System errors leave as device exceptions, whose type tells a
 * reset or a stalled write from other failures.
 */
#include "Communicator/EthernetCommunicator.h"

#include "Communicator/DeviceException.h"
#include "Common/MonotonicClock.h"
#include "Common/Utf.h"
#include "Common/XmlText.h"

#include <log4cxx/logger.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Communicator.EthernetCommunicator");

constexpr int kDefaultConnectTimeoutMs = 4000;
constexpr int kWriteProgressTimeoutMs = 10000;

// The GNU strerror_r returns the text and may leave the buffer untouched, so the returned pointer
// is converted, not the buffer.
std::wstring errorText(int error) {
    char buffer[256] = {};
    return Common::utf8ToWide(strerror_r(error, buffer, sizeof buffer));
}

// Milliseconds left until `deadline`, at least 0.
int remainingMs(Common::MonotonicClock::time_point deadline) {
    // A negative time-out would make poll() wait without limit, so a deadline already passed gives
    // 0. The cast truncates: 0.9 ms left also gives 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Common::MonotonicClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on the socket; 0 when the time ran out, else the returned events.
short waitFor(int socket, short events, Common::MonotonicClock::time_point deadline) {
    for (;;) {
        pollfd entry{socket, events, 0};
        // The time left is computed again on each pass, so a signal does not lengthen the wait:
        // interrupted 1500 ms into 4000, it goes on for 2500.
        const int ready = ::poll(&entry, 1, remainingMs(deadline));
        if (ready > 0)
            return entry.revents;
        if (ready == 0)
            return 0;
        // A failed poll() is answered as POLLERR, not 0, so the caller does not take it for a
        // time-out.
        if (errno != EINTR)
            return POLLERR;
    }
}

struct AddressListDeleter {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

}  // namespace

const std::wstring EthernetCommunicator::typeName = L"ETHERNET";

EthernetCommunicator::EthernetCommunicator(const std::wstring& host, int port, int connectTimeoutMs)
    : m_host(host), m_port(port),
      m_connectTimeoutMs(connectTimeoutMs < 0 ? kDefaultConnectTimeoutMs : connectTimeoutMs) {}

EthernetCommunicator::~EthernetCommunicator() {
    // Must happen here: once the base destructor runs, the virtual call no longer reaches this
    // class's disconnectInternal.
    disconnect();
}

std::wstring EthernetCommunicator::getType() const {
    return typeName;
}

std::wstring EthernetCommunicator::getTypeDes() const {
    return L"Ethernet";
}

std::wstring EthernetCommunicator::getLocationDes() const {
    return m_host + L":" + std::to_wstring(m_port);
}

void EthernetCommunicator::connectInternal() {
    // A TCP port has 16 bits, so 0 or 70000 is refused before any name is resolved.
    if (m_port <= 0 || m_port > 65535)
        HALVANE_THROW(DeviceNotConnectedException, L"Invalid port for " + getLocationDes());
    addrinfo hints{};
    // Accepts IPv4 and IPv6 addresses alike; the port is passed as digits, so no service name is
    // looked up.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(m_port);
    const int resolved = ::getaddrinfo(Common::wideToUtf8(m_host).c_str(), port.c_str(), &hints, &found);
    if (resolved != 0)
        HALVANE_THROW(DeviceNotConnectedException,
                      L"Unable to resolve " + m_host + L": " + Common::utf8ToWide(::gai_strerror(resolved)));
    std::unique_ptr<addrinfo, AddressListDeleter> addresses(found);

    // One deadline covers all addresses, and resolving the name comes before it starts. With 4000
    // ms, a first address that fails after 3000 leaves 1000 for the others.
    const auto deadline = Common::MonotonicClock::now() + std::chrono::milliseconds(m_connectTimeoutMs);
    int lastError = ETIMEDOUT;
    for (const addrinfo* address = addresses.get(); address; address = address->ai_next) {
        const int socket =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        // A family this host does not support can fail here, so the next address still gets its
        // turn.
        if (socket < 0) {
            lastError = errno;
            continue;
        }
        int error = 0;
        if (::connect(socket, address->ai_addr, address->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                // Writable only means that the attempt has ended. SO_ERROR holds its outcome and
                // replaces EINPROGRESS in `error`: 0 for connected, else the reason.
                const short events = waitFor(socket, POLLOUT, deadline);
                socklen_t length = sizeof error;
                if (events == 0)
                    error = ETIMEDOUT;
                else if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
            }
        }
        if (error == 0) {
            const int on = 1;
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            // Set only on success, so a failed attempt leaves m_socket as it was and closes its
            // own socket.
            m_socket = socket;
            LOG4CXX_DEBUG(logger, "Connected to " << Common::wideToUtf8(getLocationDes()));
            return;
        }
        ::close(socket);
        lastError = error;
        if (remainingMs(deadline) == 0)
            break;
    }
    HALVANE_THROW(DeviceNotConnectedException,
                  L"Unable to connect to " + getLocationDes() + L": " + errorText(lastError));
}

void EthernetCommunicator::disconnectInternal() {
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
        LOG4CXX_DEBUG(logger, "Disconnected from " << Common::wideToUtf8(getLocationDes()));
    }
}

int EthernetCommunicator::readInternal(char* buffer, int max, int timeoutMs) {
    // recv() with a size of 0 would answer 0, which below means that the peer closed the link.
    if (max <= 0)
        return -1;
    const auto deadline = Common::MonotonicClock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const short events = waitFor(m_socket, POLLIN, deadline);
        if (events == 0)
            return -1;
        // Readiness from poll() is no promise of data, so the read must not block; finding nothing
        // leads back to waiting until the deadline.
        const ssize_t count = ::recv(m_socket, buffer, static_cast<size_t>(max), MSG_DONTWAIT);
        if (count > 0)
            return static_cast<int>(count);
        if (count == 0)
            HALVANE_THROW(DeviceNotConnectedException, L"Connection closed by " + getLocationDes());
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
            if (remainingMs(deadline) == 0)
                return -1;
            continue;
        }
        if (error == ECONNRESET)
            HALVANE_THROW(DeviceConnectResetException, L"Connection reset by " + getLocationDes());
        HALVANE_THROW(DeviceNotConnectedException,
                      L"Reading from " + getLocationDes() + L" failed: " + errorText(error));
    }
}

void EthernetCommunicator::writeInternal(const char* data, int length) {
    // send() may take only part of the data: if 4000 of 10000 bytes go out, the next call starts
    // at offset 4000.
    size_t written = 0;
    const size_t total = static_cast<size_t>(length);
    while (written < total) {
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by
        // default ends the process; this way it comes back as an error.
        const ssize_t count = ::send(m_socket, data + written, total - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            written += static_cast<size_t>(count);
            continue;
        }
        // errno is set only for a negative count, so a count of 0 is treated as a full send
        // buffer.
        const int error = count < 0 ? errno : EAGAIN;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
            // The deadline is set anew for each wait, so it limits one stall and not the whole
            // write; a long transfer may take more than 10 s.
            const auto deadline = Common::MonotonicClock::now() + std::chrono::milliseconds(kWriteProgressTimeoutMs);
            const short events = waitFor(m_socket, POLLOUT, deadline);
            if (events == 0)
                HALVANE_THROW(DeviceWriteFailedException, L"Writing to " + getLocationDes() + L" made no progress");
            continue;
        }
        if (error == ECONNRESET)
            HALVANE_THROW(DeviceConnectResetException, L"Connection reset by " + getLocationDes());
        HALVANE_THROW(DeviceNotConnectedException, L"Writing to " + getLocationDes() + L" failed: " + errorText(error));
    }
}

void EthernetCommunicator::toXmlInternal(std::wostream& out, int indent) const {
    out << tabs(indent) << L"<address>" << Common::Xml::escape(std::wstring_view(m_host)) << L"</address>\n";
    out << tabs(indent) << L"<port>" << std::to_wstring(m_port) << L"</port>\n";
}
