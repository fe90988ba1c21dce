#pragma once

#include "journaling/Event.h"
#include "journaling/IListener.h"
#include "journaling/Mediator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace TessalyTest {

using Bytes = std::vector<std::uint8_t>;

/// The messages of the journal events of one descriptor, from registration on.
class JournalWatch : public Halvane::Journaling::IListener {
public:
    explicit JournalWatch(const std::string& descriptor) {
        Halvane::Journaling::getGlobalMediator().registerListener(*this, descriptor);
    }
    ~JournalWatch() override { Halvane::Journaling::getGlobalMediator().deregisterListener(*this); }

    void nonBlockingNotify(const Halvane::Journaling::Event& event) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(event.getMessage());
        m_severities.push_back(static_cast<int>(event.getSeverity()));
        m_changed.notify_all();
    }
    /// Waits until a message equal to `text` has come; false after 30 s.
    bool waitFor(const std::string& text) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] {
            for (const auto& message : m_messages)
                if (message == text)
                    return true;
            return false;
        });
    }
    std::vector<std::string> messages() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    std::vector<int> severities() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_severities;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_messages;
    std::vector<int> m_severities;
};

/// The ports the listeners of a discovery thread bound, in order.
class ListeningPorts {
public:
    void add(std::uint16_t port) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ports.push_back(port);
        m_changed.notify_all();
    }
    /// Waits until the `count`th listener listens; its port, or 0 after 30 s.
    std::uint16_t waitForListener(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_ports.size() >= count; }))
            return 0;
        return m_ports[count - 1];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::uint16_t> m_ports;
};

/// Sends one datagram to `address`:`port`; to a multicast group it goes out on lo, and comes
/// back to this host's members.
inline bool sendDatagram(const std::string& address, std::uint16_t port, const Bytes& bytes) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    in_addr loopback{};
    ::inet_pton(AF_INET, "127.0.0.1", &loopback);
    const unsigned char on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &on, sizeof on);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    const ssize_t sent =
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    ::close(fd);
    return sent == static_cast<ssize_t>(bytes.size());
}

/// A health packet announcing 10.0.0.`last`.
inline Bytes healthPacket(std::uint8_t last) {
    return {0x51, 0x5A, 0x5F, 0x45, 0x4E, 0x5F, 0x48, 0x45, 0x41, 0x4C,
            0x54, 0x48, 0x00, 0x01, 0x00, 0x14, last, 0x00, 0x00, 0x0A};
}

/// A presence packet announcing 10.0.0.`last` in `domain`.
inline Bytes presencePacket(std::uint8_t last, std::uint8_t domain) {
    return {0x00, 0x00, 0x00, 0x1D, 0x0B, 0x4D, 0x55, 0x5F, 0x50, 0x72,   0x65, 0x73, 0x65, 0x6E, 0x63,
            0x65, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, domain, last, 0x00, 0x00, 0x0A};
}

}  // namespace TessalyTest
