#include "FakeMediaServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace PlyraTest {

namespace {

void putBig(std::string& to, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        to.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t getBig(const std::string& from, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<unsigned char>(from[at + static_cast<size_t>(i)]);
    return value;
}

// Cuts the first whole packet out of `stream`, dropping what comes before its magic.
bool cutPacket(std::string& stream, FakeMediaServer::Packet& packet) {
    const size_t magic = stream.find("WQXJ");
    if (magic == std::string::npos) {
        stream.erase(0, stream.size() > 3 ? stream.size() - 3 : 0);
        return false;
    }
    stream.erase(0, magic);
    if (stream.size() < 5)
        return false;
    const int version = static_cast<unsigned char>(stream[4]);
    const size_t header = version == 2 ? 19 : 17;
    if (stream.size() < header)
        return false;
    const uint32_t length = version == 2 ? getBig(stream, 9, 4) : getBig(stream, 9, 2);
    const size_t at = version == 2 ? 13 : 11;
    if (stream.size() < header + length)
        return false;
    packet.version = version;
    packet.domain = static_cast<int32_t>(getBig(stream, 5, 4));
    packet.connectionId = getBig(stream, at, 4);
    packet.kind = static_cast<unsigned char>(stream[at + 4]);
    packet.body = stream.substr(header, length);
    stream.erase(0, header + length);
    return true;
}

int udpSocket(const char* address, int port, int& chosen) {
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &bound.sin_addr);
    bound.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof bound;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        if (socket >= 0)
            ::close(socket);
        throw std::runtime_error(std::string("FakeMediaServer: cannot bind UDP to ") + address);
    }
    chosen = ntohs(bound.sin_port);
    return socket;
}

}  // namespace

int16_t FakeMediaServer::Packet::code() const {
    return body.size() >= 2 ? static_cast<int16_t>(getBig(body, 0, 2)) : 0;
}

FakeMediaServer::FakeMediaServer(int tcpPort, int udpPort) {
    m_tcp = std::make_unique<TcpPeer>(tcpPort);
    m_tcpPort = m_tcp->port();
    m_tcp->setReceiver([this](int index, const std::string& bytes) { onTcpBytes(index, bytes); });
    int ignored = 0;
    m_udp = udpSocket("127.0.0.1", udpPort, m_udpPort);
    m_udpSecond = udpSocket("127.0.0.1", 0, ignored);
    m_udpOther = udpSocket("127.0.0.2", 0, ignored);
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("FakeMediaServer: no pipe");
    m_udpThread = std::thread([this] { runUdp(); });
    m_senderThread = std::thread([this] { runSender(); });
}

FakeMediaServer::~FakeMediaServer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_wake[1], &byte, 1);
    m_udpThread.join();
    m_senderThread.join();
    std::unique_ptr<TcpPeer> tcp;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tcp = std::move(m_tcp);
    }
    tcp.reset();
    for (int socket : {m_udp, m_udpSecond, m_udpOther, m_wake[0], m_wake[1]})
        ::close(socket);
}

int FakeMediaServer::tcpPort() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tcpPort;
}

FakeMediaServer::Reply FakeMediaServer::echo(int16_t code, const std::string& payload) {
    return FakeMediaServer::code(code, payload);
}

FakeMediaServer::Reply FakeMediaServer::error(int32_t number) {
    Reply reply;
    putBig(reply.body, 0xFFFF, 2);
    putBig(reply.body, static_cast<uint32_t>(number), 4);
    return reply;
}

FakeMediaServer::Reply FakeMediaServer::code(int16_t answered, const std::string& payload) {
    Reply reply;
    putBig(reply.body, static_cast<uint16_t>(answered), 2);
    reply.body += payload;
    return reply;
}

FakeMediaServer::Reply FakeMediaServer::silence() {
    Reply reply;
    reply.silent = true;
    return reply;
}

void FakeMediaServer::setReply(int16_t code, Reply reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[code] = std::move(reply);
}

void FakeMediaServer::setNextReply(int16_t code, Reply reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextReplies[code].push_back(std::move(reply));
}

void FakeMediaServer::setResponder(int16_t code, Responder respond) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (respond)
        m_responders[code] = std::move(respond);
    else
        m_responders.erase(code);
}

void FakeMediaServer::setHandshake(Handshake handshake) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handshake = handshake;
}

std::vector<FakeMediaServer::Packet> FakeMediaServer::packets() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets;
}

bool FakeMediaServer::waitForPackets(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_packets.size() >= count; });
}

std::string FakeMediaServer::tcpBytes(int index) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tcp ? m_tcp->received(index) : std::string();
}

std::vector<std::string> FakeMediaServer::datagrams() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_datagrams;
}

std::string FakeMediaServer::handshakeSender() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_clientAddress == 0)
        return {};
    in_addr address{};
    address.s_addr = m_clientAddress;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

int FakeMediaServer::tcpConnections() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tcp ? m_tcp->connections() : 0;
}

bool FakeMediaServer::waitForTcpConnections(int count, std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (tcpConnections() >= count)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int FakeMediaServer::answersSent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answers;
}

bool FakeMediaServer::waitForAnswersSent(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_answers >= count; });
}

void FakeMediaServer::setRecording(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recording = on;
    if (m_tcp)
        m_tcp->setRecording(on);
}

void FakeMediaServer::setReading(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reading = on;
    if (m_tcp)
        m_tcp->setReading(on);
}

void FakeMediaServer::closeTcp() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_tcp)
        m_tcp->closeLatest();
}

void FakeMediaServer::stopTcp() {
    std::unique_ptr<TcpPeer> tcp;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tcp = std::move(m_tcp);
        m_streams.clear();
    }
    tcp.reset();
}

void FakeMediaServer::startTcp() {
    auto tcp = std::make_unique<TcpPeer>(tcpPort());
    tcp->setReceiver([this](int index, const std::string& bytes) { onTcpBytes(index, bytes); });
    std::lock_guard<std::mutex> lock(m_mutex);
    tcp->setRecording(m_recording);
    tcp->setReading(m_reading);
    m_tcp = std::move(tcp);
}

std::string FakeMediaServer::packet(const std::string& body, int32_t domain, uint32_t connectionId, int kind,
                                    bool badChecksum) {
    const uint32_t length = static_cast<uint32_t>(body.size());
    const int version = length <= 0x7FFF ? 1 : 2;
    std::string bytes = "WQXJ";
    bytes.push_back(static_cast<char>(version));
    putBig(bytes, static_cast<uint32_t>(domain), 4);
    putBig(bytes, length, version == 1 ? 2 : 4);
    putBig(bytes, connectionId, 4);
    bytes.push_back(static_cast<char>(kind));
    const uint32_t sum = uint32_t(version) + static_cast<uint32_t>(domain) + length + connectionId + uint32_t(kind);
    bytes.push_back(static_cast<char>(sum % 255 + (badChecksum ? 1 : 0)));
    return bytes + body;
}

void FakeMediaServer::onTcpBytes(int index, const std::string& bytes) {
    std::vector<Packet> cut;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string& stream = m_streams[index];
        stream += bytes;
        Packet packet;
        while (cutPacket(stream, packet))
            cut.push_back(packet);
    }
    for (const Packet& request : cut) {
        onPacket(request, [this, index](const std::string& answer) {
            std::lock_guard<std::mutex> lock(m_mutex);
            try {
                if (m_tcp)
                    m_tcp->sendTo(index, answer);
            } catch (const std::exception&) {
                // The client went; its answer goes nowhere.
            }
        });
    }
}

void FakeMediaServer::onPacket(const Packet& request, const std::function<void(const std::string&)>& send) {
    Reply reply;
    Responder respond;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_recording)
            m_packets.push_back(request);
        auto next = m_nextReplies.find(request.code());
        const auto scripted = m_replies.find(request.code());
        const auto responder = m_responders.find(request.code());
        if (next != m_nextReplies.end() && !next->second.empty()) {
            reply = next->second.front();
            next->second.erase(next->second.begin());
        } else if (responder != m_responders.end()) {
            respond = responder->second;
        } else if (scripted != m_replies.end()) {
            reply = scripted->second;
        } else {
            reply = echo(request.code());
        }
    }
    if (respond)
        reply = respond(request.body.size() >= 2 ? request.body.substr(2) : std::string());
    m_changed.notify_all();
    sendReply(reply, request, send);
}

void FakeMediaServer::sendReply(const Reply& reply, const Packet& request,
                                const std::function<void(const std::string&)>& send) {
    if (reply.silent)
        return;
    const std::string bytes = reply.junkBefore + packet(reply.body, reply.domain.value_or(request.domain),
                                                        request.connectionId, request.udp ? 1 : 0, reply.badChecksum);
    const size_t split = reply.splitAt;
    schedule(reply.delay, [this, bytes, split, send] {
        if (split > 0 && split < bytes.size()) {
            send(bytes.substr(0, split));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            send(bytes.substr(split));
        } else {
            send(bytes);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_answers;
        }
        m_changed.notify_all();
    });
}

void FakeMediaServer::schedule(std::chrono::milliseconds delay, std::function<void()> send) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back({std::chrono::steady_clock::now() + delay, std::move(send)});
    }
    m_changed.notify_all();
}

void FakeMediaServer::runSender() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (m_pending.empty()) {
            m_changed.wait(lock);
            continue;
        }
        auto first = m_pending.begin();
        for (auto at = m_pending.begin(); at != m_pending.end(); ++at) {
            if (at->when < first->when)
                first = at;
        }
        if (first->when > std::chrono::steady_clock::now()) {
            m_changed.wait_until(lock, first->when);
            continue;
        }
        std::function<void()> send = std::move(first->send);
        m_pending.erase(first);
        lock.unlock();
        send();
        lock.lock();
    }
}

void FakeMediaServer::sendDatagram(int socket, const std::string& bytes, uint32_t address, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    ::sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void FakeMediaServer::runUdp() {
    char buffer[65536];
    for (;;) {
        pollfd entries[2] = {{m_udp, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0 && errno != EINTR)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
        }
        if (!(entries[0].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t count = ::recvfrom(m_udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (count <= 0)
            continue;
        std::string datagram(buffer, static_cast<size_t>(count));
        Packet request;
        std::string stream = datagram;
        const bool parsed = cutPacket(stream, request);
        request.udp = true;
        Handshake handshake;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_recording)
                m_datagrams.push_back(datagram);
            handshake = m_handshake;
            if (parsed && request.kind == 2 && request.body.size() >= 4) {
                m_clientAddress = from.sin_addr.s_addr;
                m_clientPort = static_cast<uint16_t>(getBig(request.body, 0, 4));
            }
        }
        m_changed.notify_all();
        if (!parsed)
            continue;
        if (request.kind == 2) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_recording)
                    m_packets.push_back(request);
            }
            m_changed.notify_all();
            if (!handshake.answer)
                continue;
            const uint32_t id = (uint32_t(handshake.high) << 16) | (request.connectionId & 0xFFFF);
            const std::string answer = packet(std::string(4, '\0'), 0, id, 3);
            const int socket = handshake.from == HandshakeFrom::OtherAddress ? m_udpOther : m_udpSecond;
            const uint32_t address = from.sin_addr.s_addr;
            const uint16_t port = m_clientPort;
            schedule(handshake.delay,
                     [this, socket, answer, address, port] { sendDatagram(socket, answer, address, port); });
            continue;
        }
        uint32_t address = 0;
        uint16_t port = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            address = m_clientAddress;
            port = m_clientPort;
        }
        onPacket(request, [this, address, port](const std::string& answer) {
            sendDatagram(m_udpSecond, answer, address, port);
        });
    }
}

FakeMediaServer& processMediaServer() {
    static FakeMediaServer* const server = [] {
        auto* made = new FakeMediaServer();
        ::setenv("HALVANE_TESSALY_TCP_PORT", std::to_string(made->tcpPort()).c_str(), 1);
        ::setenv("HALVANE_TESSALY_UDP_PORT", std::to_string(made->udpPort()).c_str(), 1);
        return made;
    }();
    return *server;
}

}  // namespace PlyraTest
