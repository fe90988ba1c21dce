/*
 * Runs a TCP listener whose single thread accepts, reads and closes connections while other
 * threads send, wait and give orders. run() builds its poll set anew on each turn; m_mutex guards
 * the shared state and m_changed reports its changes. Since the thread may be blocked in poll,
 * orders are followed by a byte written to a pipe that it also polls. Connections are appended and
 * never removed, so an index stays valid after its connection has closed. RefusingPort stands
 * apart: it holds a port on which nothing listens.
 */
#include "TcpPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace PlyraTest {

TcpPeer::TcpPeer(int port) : TcpPeer("127.0.0.1", port) {}

TcpPeer::TcpPeer(const std::string& address, int port) : m_address(address) {
    in_addr host{};
    // Takes dotted addresses only; a host name such as "localhost" is rejected before any socket
    // exists.
    if (::inet_pton(AF_INET, address.c_str(), &host) != 1)
        throw std::runtime_error("TcpPeer: not an IPv4 address: " + address);
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A peer that comes back on its port finds the connections of its earlier life in TIME_WAIT.
    const int on = 1;
    if (m_listener >= 0)
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr = host;
    bound.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof bound;
    int pipe[2];
    // getsockname writes the real port into `bound`, which matters when `port` is 0. pipe2 comes
    // last in the chain, so on any failure the listener is the only descriptor to close.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
        ::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (m_listener >= 0)
            ::close(m_listener);
        throw std::runtime_error("TcpPeer: cannot listen on " + address + ":" + std::to_string(port));
    }
    m_port = ntohs(bound.sin_port);
    m_wakeRead = pipe[0];
    m_wakeWrite = pipe[1];
    // Started last, when the sockets, pipe and port that run() and its callers use are set.
    m_thread = std::thread([this] { run(); });
}

TcpPeer::~TcpPeer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // The flag is set before the byte is written, so the turn that this wakes finds it. After the
    // join no other thread of this object is left, and the connections can be closed without the
    // lock.
    wake();
    m_thread.join();
    for (auto& connection : m_connections)
        closeConnection(connection, false);
    ::close(m_listener);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

int TcpPeer::connections() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_connections.size());
}

bool TcpPeer::waitForClosed(int index, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // An index that does not exist yet is simply waited for, so a test may name a connection still
    // to come.
    return m_changed.wait_for(lock, timeout, [&] {
        return index >= 0 && index < static_cast<int>(m_connections.size()) && !m_connections[index].open;
    });
}

bool TcpPeer::waitForConnections(int count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return static_cast<int>(m_connections.size()) >= count; });
}

// Looks at the latest connection only. On timeout it returns what has arrived so far, which may be
// shorter than `size`; with recording off nothing is added and the wait can run its full time.
std::string TcpPeer::waitForBytes(size_t size, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, timeout,
                       [&] { return !m_connections.empty() && m_connections.back().received.size() >= size; });
    return m_connections.empty() ? std::string() : m_connections.back().received;
}

std::string TcpPeer::received(int index) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return index >= 0 && index < static_cast<int>(m_connections.size()) ? m_connections[index].received : std::string();
}

void TcpPeer::send(const std::string& bytes) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A client's connect can return before this peer's thread has accepted it.
    m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return !m_connections.empty(); });
    if (m_connections.empty())
        throw std::runtime_error("TcpPeer: no open connection to send on");
    const int index = static_cast<int>(m_connections.size()) - 1;
    // sendTo() locks the same mutex.
    lock.unlock();
    sendTo(index, bytes);
}

// Sends on the caller's thread and without the lock, so a client that stops reading holds up this
// caller but not others that need the mutex.
void TcpPeer::sendTo(int index, const std::string& bytes) {
    int socket = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index < 0 || index >= static_cast<int>(m_connections.size()) || !m_connections[index].open)
            throw std::runtime_error("TcpPeer: no open connection to send on");
        // Duplicated so that a close on the peer's thread cannot hand the number to another socket.
        socket = ::dup(m_connections[index].socket);
    }
    if (socket < 0)
        throw std::runtime_error("TcpPeer: send failed");
    size_t sent = 0;
    while (sent < bytes.size()) {
        // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a broken
        // connection into an error return instead of a SIGPIPE that would end the process.
        const ssize_t count = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            ::close(socket);
            throw std::runtime_error("TcpPeer: send failed");
        }
        sent += static_cast<size_t>(count);
    }
    ::close(socket);
}

void TcpPeer::setRecording(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Affects only the stored bytes; the receiver is still given everything that is read.
    m_recording = on;
}

void TcpPeer::setReading(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reading = on;
    }
    // A poll already under way still has the old set of sockets. While reading is off, bytes stay
    // in the kernel's buffers and a client that keeps sending finally stalls, but new connections
    // are still accepted.
    wake();
}

void TcpPeer::closeLatest() {
    request(Request::Close);
}

void TcpPeer::resetLatest() {
    request(Request::Reset);
}

void TcpPeer::setReceiver(Receiver receiver) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_receiver = std::move(receiver);
}

// Returns once run() has carried out the order, or found no connection to apply it to. It must not
// be called from the receiver: that runs on the thread which would have to serve the order, and
// the wait would not end.
void TcpPeer::request(Request what) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_request = what;
    lock.unlock();
    wake();
    lock.lock();
    m_changed.wait(lock, [&] { return m_request == Request::None; });
}

void TcpPeer::wake() {
    const char byte = 1;
    // The pipe does not block. If it is full, a wake-up is already pending and this byte is not
    // needed.
    [[maybe_unused]] const ssize_t ignored = ::write(m_wakeWrite, &byte, 1);
}

// Called with m_mutex held, or after the thread has ended. A second call for the same connection
// does nothing.
void TcpPeer::closeConnection(Connection& connection, bool reset) {
    if (!connection.open)
        return;
    if (reset) {
        // Lingering for zero seconds makes close drop unsent data and send a reset in place of the
        // normal end.
        const linger abort{1, 0};
        ::setsockopt(connection.socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    } else {
        ::shutdown(connection.socket, SHUT_RDWR);
    }
    ::close(connection.socket);
    connection.open = false;
}

void TcpPeer::run() {
    for (;;) {
        // The listener and the pipe keep places 0 and 1, so the connection in indexes[k] is at
        // entries[k + 2].
        std::vector<pollfd> entries{{m_listener, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        std::vector<size_t> indexes;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
            if (m_request != Request::None) {
                if (!m_connections.empty())
                    closeConnection(m_connections.back(), m_request == Request::Reset);
                // Cleared even when there was no connection, since request() waits for exactly
                // this.
                m_request = Request::None;
                m_changed.notify_all();
            }
            for (size_t i = 0; i < m_connections.size() && m_reading; ++i) {
                if (m_connections[i].open) {
                    entries.push_back({m_connections[i].socket, POLLIN, 0});
                    indexes.push_back(i);
                }
            }
        }
        // Without a timeout, poll returns only for an event, a signal or an error. After a signal
        // the revents are still 0, so the turn finds nothing to do and starts over.
        if (::poll(entries.data(), entries.size(), -1) < 0 && errno != EINTR)
            return;
        if (entries[1].revents) {
            char drain[64];
            // Reads until the pipe is empty, so several wake-ups cost one turn.
            while (::read(m_wakeRead, drain, sizeof drain) > 0) {
            }
        }
        std::vector<std::pair<int, std::string>> arrived;
        Receiver receiver;
        std::unique_lock<std::mutex> lock(m_mutex);
        // A connection accepted here is not in `indexes` and is first read on the next turn.
        if (entries[0].revents & POLLIN) {
            const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket >= 0) {
                // Replies sent in pieces go out at once rather than behind the peer's delayed acknowledgements.
                const int on = 1;
                ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            }
            if (socket >= 0)
                m_connections.push_back(Connection{socket, std::string(), true});
        }
        for (size_t k = 0; k < indexes.size(); ++k) {
            Connection& connection = m_connections[indexes[k]];
            // Hang-ups and errors count as well as data; recv then tells which it was.
            if (!entries[k + 2].revents || !connection.open)
                continue;
            char buffer[65536];
            // The lock is held here, so recv must not wait.
            const ssize_t count = ::recv(connection.socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (count > 0) {
                if (m_recording)
                    connection.received.append(buffer, static_cast<size_t>(count));
                // Kept for after the unlock. The bytes are stored first, so with recording on a
                // receiver that calls received() finds them there already.
                arrived.emplace_back(static_cast<int>(indexes[k]), std::string(buffer, static_cast<size_t>(count)));
            } else if (count == 0 || (errno != EAGAIN && errno != EINTR))
                closeConnection(connection, false);
        }
        m_changed.notify_all();
        receiver = m_receiver;
        // The receiver may call sendTo() or received(), which take the mutex themselves.
        lock.unlock();
        if (receiver) {
            for (const auto& [index, bytes] : arrived)
                receiver(index, bytes);
        }
    }
}

// Binds a port chosen by the system but never listens on it, so a connection attempt there is
// refused.
RefusingPort::RefusingPort() {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        throw std::runtime_error("RefusingPort: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // No SO_REUSEADDR: no other socket may bind the port while this one holds it.
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_socket);
        // The destructor does not run when a constructor throws, so the socket is closed just
        // before.
        throw std::runtime_error("RefusingPort: no port");
    }
    m_port = ntohs(address.sin_port);
}

// Frees the port; from here on another socket may bind it and accept connections.
RefusingPort::~RefusingPort() {
    ::close(m_socket);
}

}  // namespace PlyraTest
