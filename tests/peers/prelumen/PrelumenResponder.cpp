#include "PrelumenResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace PlyraTest {

namespace {

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("PrelumenResponder: ") + what + ": " + std::strerror(errno));
}

sockaddr_in ipv4(const char* host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host, &address.sin_addr);
    return address;
}

}  // namespace

PrelumenResponder::PrelumenResponder(std::vector<std::string> answers, int answerPort, int answeredProbes,
                                     const std::string& group, int port)
    : m_answers(std::move(answers)), m_answeredProbes(answeredProbes) {
    m_listener = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    check(m_listener >= 0, "socket");
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in any = ipv4("0.0.0.0", port);
    check(::bind(m_listener, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0, "bind");
    ip_mreqn membership{};
    ::inet_pton(AF_INET, group.c_str(), &membership.imr_multiaddr);
    ::inet_pton(AF_INET, "127.0.0.1", &membership.imr_address);
    check(::setsockopt(m_listener, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0, "join");
    check(::setsockopt(m_listener, IPPROTO_IP, IP_RECVTTL, &on, sizeof on) == 0, "IP_RECVTTL");
    check(::setsockopt(m_listener, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0, "IP_PKTINFO");

    m_answerer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    check(m_answerer >= 0, "socket");
    const sockaddr_in local = ipv4("127.0.0.1", answerPort);
    check(::bind(m_answerer, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0, "bind answers");
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_answerer, reinterpret_cast<sockaddr*>(&bound), &length);
    m_answerPort = ntohs(bound.sin_port);
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

PrelumenResponder::~PrelumenResponder() {
    const uint64_t one = 1;
    (void)!::write(m_wake, &one, sizeof one);
    m_thread.join();
    ::close(m_listener);
    ::close(m_answerer);
    ::close(m_wake);
}

void PrelumenResponder::run() {
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        char data[2048];
        char control[256];
        sockaddr_in sender{};
        iovec part{data, sizeof data};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t received = ::recvmsg(m_listener, &message, 0);
        if (received < 0)
            continue;
        Probe probe;
        probe.bytes.assign(data, static_cast<std::size_t>(received));
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                std::memcpy(&probe.ttl, CMSG_DATA(c), sizeof probe.ttl);
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
                probe.destination = text;
            }
        }
        std::size_t index;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_probes.push_back(probe);
            index = m_probes.size() - 1;
        }
        if (m_answeredProbes < 0 || index < static_cast<std::size_t>(m_answeredProbes))
            for (const std::string& answer : m_answers)
                ::sendto(m_answerer, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&sender),
                         sizeof sender);
        m_arrived.notify_all();
    }
}

std::vector<PrelumenResponder::Probe> PrelumenResponder::probes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_probes;
}

bool PrelumenResponder::waitForProbes(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_probes.size() >= count; });
}

}  // namespace PlyraTest
