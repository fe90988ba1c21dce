/*
 * Accepts local stream connections on one background thread, reads what they send and writes back
 * what the responder makes of each chunk. The constructor has the socket listening before the
 * thread starts, so a client can connect as soon as the object exists. The loop alone owns the
 * connection descriptors, while the counts and the recorded text are shared with callers under the
 * mutex. The destructor wakes the loop through the eventfd and joins it before closing the
 * descriptors it polls.
 */
#include "Testing/FakeNamedPipeServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace PlatformTesting {

FakeNamedPipeServer::FakeNamedPipeServer(const std::string& folder, const std::string& name, Responder responder)
    : m_path(folder + "/" + name), m_responder(std::move(responder)) {
    sockaddr_un address{};
    // The terminating NUL needs room too, so a path exactly as long as the array is refused: with
    // Linux's 108 bytes, 107 characters still fit.
    if (m_path.size() >= sizeof address.sun_path)
        throw std::runtime_error("pipe path too long: " + m_path);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
    ::unlink(m_path.c_str());
    // Non-blocking, so that the loop can take every waiting connection at once; the queue as
    // long as the system allows, so that many links connecting together all find a place.
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, SOMAXCONN) != 0) {
        // Taken before close(), which may overwrite errno.
        const std::string error = std::strerror(errno);
        if (m_listener >= 0)
            ::close(m_listener);
        throw std::runtime_error("cannot listen at " + m_path + ": " + error);
    }
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Started last, because run() polls both descriptors from its first round.
    m_thread = std::thread([this] { run(); });
}

FakeNamedPipeServer::~FakeNamedPipeServer() {
    const uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake);
    ::unlink(m_path.c_str());
}

int FakeNamedPipeServer::connections() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

std::string FakeNamedPipeServer::received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::string FakeNamedPipeServer::waitForBytes(size_t size, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Goes by the count, not the text, so the wait also ends while recording is off; the returned
    // text may then be shorter than `size`. A time-out is not reported apart.
    m_changed.wait_for(lock, timeout, [&] { return m_receivedCount >= size; });
    return m_received;
}

void FakeNamedPipeServer::setRecording(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recording = on;
}

void FakeNamedPipeServer::run() {
    std::vector<int> connections;
    char buffer[65536];
    for (;;) {
        std::vector<pollfd> entries{{m_wake, POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (int connection : connections)
            entries.push_back({connection, POLLIN, 0});
        if (::poll(entries.data(), entries.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Checked before the connections, so data still unread at destruction is dropped.
        if (entries[0].revents)
            break;
        std::vector<int> open;
        for (std::size_t k = 2; k < entries.size(); ++k) {
            const int connection = entries[k].fd;
            if (!entries[k].revents) {
                open.push_back(connection);
                continue;
            }
            // One read per round for each ready connection. A hang-up or error sets revents as
            // well and ends here with 0 or -1. Bytes beyond the buffer make the next poll() return
            // at once: 100000 bytes reach the responder in at least two chunks.
            const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0) {
                ::close(connection);
                continue;
            }
            open.push_back(connection);
            const std::string chunk(buffer, static_cast<size_t>(count));
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_receivedCount += chunk.size();
                if (m_recording)
                    m_received += chunk;
            }
            m_changed.notify_all();
            // Runs without the lock, so a responder may call received(); while it runs, no other
            // connection is served.
            const std::string reply = m_responder ? m_responder(chunk) : chunk;
            size_t sent = 0;
            while (sent < reply.size()) {
                // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE and by
                // default end the process.
                const ssize_t n = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
        }
        if (entries[1].revents) {
            for (;;) {
                const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0)
                    break;
                open.push_back(connection);
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_connections;
            }
        }
        connections = std::move(open);
    }
    for (int connection : connections)
        ::close(connection);
}

}  // namespace PlatformTesting
