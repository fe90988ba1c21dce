/*
 * Finds responders on the network by sending a small probe to a group at intervals and tracking
 * who answers. The socket class wraps a non-blocking UDP socket whose datagrams reach a callback
 * through the dispatcher; Yodel owns one and sends a probe in each cycle. A reply stamps its
 * sender with the current cycle number, and each cycle drops senders whose stamp is too old.
 * setDispatcher() must come before open() or start(), which otherwise return false, and the
 * dispatcher must outlive both objects because closing cancels tasks on it.
 */
#include "DeviceManager/Previsor/discovery/YodelYoho.h"

#include <arpa/inet.h>
#include <netinet/ip.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t receiveBufferSize = 8192;
// An array and not a pointer, so that sizeof in runCycle() covers both bytes, the zero included.
const char probe[] = {0x3F, 0x00};

sockaddr_in& ipv4Of(YodelYoho::Address& address) {
    return *reinterpret_cast<sockaddr_in*>(&address.storage);
}

bool groupAddress(const std::string& group, in_addr& out) {
    return ::inet_pton(AF_INET, group.c_str(), &out) == 1;
}

}  // namespace

namespace YodelYoho {

// An empty host with port 0, as start() uses, means any local interface and a port chosen by the
// system. For multicast the text is kept as well, since open() and send() parse the group from it.
Address Address::ipv4(const std::string& host, uint16_t port, bool multicast) {
    Address address;
    sockaddr_in& in = ipv4Of(address);
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!host.empty())
        ::inet_pton(AF_INET, host.c_str(), &in.sin_addr);
    address.length = sizeof(sockaddr_in);
    address.multicast = multicast;
    if (multicast)
        address.group = host;
    return address;
}

std::string Address::text() const {
    const auto& in = *reinterpret_cast<const sockaddr_in*>(&storage);
    char host[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(in.sin_port));
}

IYodelYoho::~IYodelYoho() = default;
IYodel::~IYodel() = default;

}  // namespace YodelYoho

namespace YodelYohoLib {

YodelYoho::YodelYoho() = default;

YodelYoho::~YodelYoho() {
    close();
}

void YodelYoho::setDispatcher(Dispatcher* dispatcher) {
    m_dispatcher = dispatcher;
}

// The leading :: is needed because inside this namespace the plain name means the class. m_socket
// is set only after the socket steps have succeeded, so a failure among them leaves the object
// closed and open() can be tried again.
bool YodelYoho::open(const ::YodelYoho::Address& local, Receive receive) {
    if (m_socket >= 0 || !m_dispatcher)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local.storage), local.length) != 0) {
        ::close(fd);
        return false;
    }
    if (local.multicast) {
        ip_mreqn membership{};
        if (!groupAddress(local.group, membership.imr_multiaddr) ||
            ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
            ::close(fd);
            return false;
        }
    }
    m_socket = fd;
    m_buffer.assign(receiveBufferSize, 0);
    m_receive = std::move(receive);
    m_receiveTask = m_dispatcher->postOnHandle(true, m_socket, [this] { receiveAll(); });
    return true;
}

void YodelYoho::receiveAll() {
    for (;;) {
        ::YodelYoho::Address sender;
        // recvfrom() overwrites the length with the real address size, so it is set anew for each
        // datagram.
        sender.length = sizeof(sender.storage);
        const ssize_t received = ::recvfrom(m_socket, m_buffer.data(), m_buffer.size(), 0,
                                            reinterpret_cast<sockaddr*>(&sender.storage), &sender.length);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return;  // nothing more for now (or a failed receive, which is skipped)
        }
        if (m_receive)
            m_receive(sender, m_buffer.data(), static_cast<std::size_t>(received));
        if (m_socket < 0)  // the callback closed the socket
            return;
    }
}

bool YodelYoho::send(const ::YodelYoho::Address& to, const char* data, std::size_t size) {
    if (m_socket < 0)
        return false;
    ::YodelYoho::Address destination = to;
    if (to.multicast) {
        if (!groupAddress(to.group, ipv4Of(destination).sin_addr))
            return false;
        // Routers do not forward a datagram with a TTL of 1, so the probe stays on the local
        // network.
        const unsigned char ttl = 1;
        ip_mreqn anyInterface{};
        if (::setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0 ||
            ::setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_IF, &anyInterface, sizeof anyInterface) != 0)
            return false;
    }
    return ::sendto(m_socket, data, size, 0, reinterpret_cast<const sockaddr*>(&destination.storage),
                    destination.length) == static_cast<ssize_t>(size);
}

void YodelYoho::close() {
    if (m_socket < 0)
        return;
    // Cancelled before the descriptor is closed. The loop handles the resulting wake ahead of any
    // descriptor, so it rebuilds its wait set before it could serve the closed one.
    m_receiveTask.cancel();
    ::close(m_socket);
    m_socket = -1;
    m_buffer.clear();
    m_receive = nullptr;
}

Yodel::Yodel() = default;

Yodel::~Yodel() {
    stop();
}

void Yodel::setDispatcher(Dispatcher* dispatcher) {
    m_dispatcher = dispatcher;
}

bool Yodel::start(const ::YodelYoho::Address& group, std::chrono::milliseconds interval, Found found, Lost lost) {
    if (!m_dispatcher)
        return false;
    stop();
    auto socket = std::make_unique<YodelYoho>();
    socket->setDispatcher(m_dispatcher);
    m_cycle = 0;
    m_responders.clear();
    m_found = std::move(found);
    m_lost = std::move(lost);
    const auto any = ::YodelYoho::Address::ipv4("", 0);
    if (!socket->open(any, [this](const ::YodelYoho::Address& sender, const char* data, std::size_t size) {
            onReply(sender, data, size);
        }))
        return false;
    m_socket = std::move(socket);
    m_group = group;
    m_interval = interval;
    // Posted and not called directly, so the first probe goes out on the loop's thread.
    m_nextCycle = m_dispatcher->post([this] { runCycle(); });
    return true;
}

void Yodel::runCycle() {
    if (!m_socket)
        return;                                    // stopped meanwhile
    m_socket->send(m_group, probe, sizeof probe);  // a failed send is not retried: the next cycle sends again
    // Scheduled before the lost callbacks run, so stop() called from one of them also cancels the
    // next cycle. The assignment drops the handle of the task now running, which the dispatcher's
    // own reference keeps alive.
    m_nextCycle = m_dispatcher->postAfter(m_interval, [this] { runCycle(); });
    for (auto it = m_responders.begin(); it != m_responders.end();) {
        // A prompt reply to the first probe is stamped 1, because m_cycle has moved on by then.
        // The difference is 0, 1 and 2 at cycles 1, 2 and 3, and 3 at cycle 4, so three unanswered
        // probes lose the responder.
        if (m_cycle - it->second >= 3) {
            const std::string address = it->first;
            it = m_responders.erase(it);
            if (m_lost)
                m_lost(address);
        } else {
            ++it;
        }
    }
    ++m_cycle;
}

void Yodel::onReply(const ::YodelYoho::Address& sender, const char* data, std::size_t size) {
    const std::string address = sender.text();
    // The datagram need not end in a zero, so the text stops at the first zero or at size.
    const std::string answer(data, strnlen(data, size));
    const auto known = m_responders.find(address);
    // The key includes the port, so two programs on one host count separately. Later answers only
    // renew the stamp, until a lost responder replies again and is reported as new.
    if (known == m_responders.end()) {
        m_responders.emplace(address, m_cycle);
        if (m_found)
            m_found(address, answer);
    } else {
        known->second = m_cycle;
    }
}

// Makes no lost callbacks; the responders stay listed until the next start() clears them. Calling
// it again does nothing.
void Yodel::stop() {
    m_nextCycle.cancel();
    if (m_socket) {
        m_socket->close();
        m_socket.reset();
    }
}

}  // namespace YodelYohoLib

std::unique_ptr<YodelYoho::IYodel> createYodel() {
    return std::make_unique<YodelYohoLib::Yodel>();
}

std::unique_ptr<YodelYoho::IYodelYoho> createYodelYoho() {
    return std::make_unique<YodelYohoLib::YodelYoho>();
}
