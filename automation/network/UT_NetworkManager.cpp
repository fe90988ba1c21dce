#include "automation/network/UT_NetworkManager.h"

#include "automation/network/UT_NetworkHardwareAnalyzer.h"
#include "automation/network/UT_NetworkSocketBinder.h"
#include "automation/packet/WireNumbers.h"
#include "System/DebugOutput.h"
#include "System/Sockets.h"
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kDatagramBufferSize = 2000;
constexpr uint16_t kHighestLocalNumber = 65534;

std::string codeText(int value) {
    return std::to_string(value);
}

}  // namespace

UT_NetworkManager::UT_NetworkManager() = default;

UT_NetworkManager::~UT_NetworkManager() {
    UT_NetworkManager::UnInitialize();
    CloseAllConnections();
    StopListening();
}

UT_NetworkHardwareAnalyzer& UT_NetworkManager::HardwareAnalyzer() const {
    return m_analyzer ? *m_analyzer : UT_NetworkHardwareAnalyzer::Instance();
}

void UT_NetworkManager::SetParserPrototype(std::unique_ptr<UT_NetworkParser> parser) {
    m_prototype = std::move(parser);
}

bool UT_NetworkManager::Initialize() {
    if (m_running.load() != 0)
        return true;
    m_jobEvent.drain();
    m_sendEvent.drain();
    m_running.store(1);
    const GN_PredicateConc0<UT_NetworkManager> body(this, &UT_NetworkManager::NetworkThread);
    m_thread.Start(&body, "UT_NetworkManager");
    return true;
}

void UT_NetworkManager::UnInitialize() {
    if (m_running.load() == 0)
        return;
    m_running.store(0);
    m_jobEvent.signal();
    m_thread.Stop();
    StopListening();
    CloseAllConnections();
    const int sender = m_datagramSendSocket.exchange(-1);
    if (sender >= 0)
        ::close(sender);
}

void UT_NetworkManager::CloseAllConnections() {
    for (auto& connection : m_connections) {
        connection->Close(false);
        ReleaseLocalNumber(connection->LocalNumber());
    }
    m_connections.clear();
    m_connectionCount.store(0);
}

bool UT_NetworkManager::InitListen(uint16_t port, int socketType) {
    if (m_listening.load() || socketType != SOCK_DGRAM)
        return false;
    const uint32_t local = HardwareAnalyzer().SelectedAddress();
    const int socket = Halvane::Sockets::openSocket(AF_INET, SOCK_DGRAM);
    if (socket < 0) {
        Halvane::outputDebugString("UT_NetworkManager::InitListeningSocket: Creating Socket failed!\r\n");
        return false;
    }
    if (!UT_NetworkSocketBinder(socket, "UT_NetworkManager::InitListeningSocket", port, local))
        return false;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
    const int sender = Halvane::Sockets::openSocket(AF_INET, SOCK_DGRAM);
    if (sender < 0 || !UT_NetworkSocketBinder(sender, "UT_NetworkManager::InitListen: UDP send", 0, local)) {
        ::close(socket);
        return false;
    }
    m_listeningPort = ntohs(bound.sin_port);
    m_listeningSocket.store(socket);
    m_datagramSendSocket.store(sender);
    m_listening.store(true);
    m_jobEvent.signal();
    return true;
}

void UT_NetworkManager::StopListening() {
    m_listening.store(false);
    const int socket = m_listeningSocket.exchange(-1);
    if (socket >= 0)
        ::close(socket);
}

void UT_NetworkManager::WakeSender() {
    m_sendEvent.signal();
}

uint16_t UT_NetworkManager::AllocateLocalNumber() {
    std::lock_guard<std::mutex> lock(m_numbersMutex);
    // Every number below the hint is taken: the search starts there.
    uint32_t number = m_lowestFree;
    while (number <= kHighestLocalNumber && m_numbers.count(static_cast<uint16_t>(number)))
        ++number;
    if (number > kHighestLocalNumber) {
        m_lowestFree = kHighestLocalNumber + 1;
        return kHighestLocalNumber;
    }
    m_numbers.insert(static_cast<uint16_t>(number));
    m_lowestFree = number + 1;
    return static_cast<uint16_t>(number);
}

void UT_NetworkManager::ReleaseLocalNumber(uint16_t number) {
    std::lock_guard<std::mutex> lock(m_numbersMutex);
    if (m_numbers.erase(number) && number < m_lowestFree)
        m_lowestFree = number;
}

size_t UT_NetworkManager::LocalNumbersInUse() const {
    std::lock_guard<std::mutex> lock(m_numbersMutex);
    return m_numbers.size();
}

void UT_NetworkManager::PostJob(std::unique_ptr<GN_Functor> job) {
    m_thread.Post(std::move(job));
    m_jobEvent.signal();
}

uint32_t UT_NetworkManager::AttachSocket(std::unique_ptr<UT_NetworkConnection> connection, int socket,
                                         const sockaddr_in& peer, bool addAtOnce) {
    if (!connection)
        connection = std::make_unique<UT_NetworkConnection>();
    const uint16_t number = AllocateLocalNumber();
    connection->SetLocalNumber(number);
    connection->SetId(MakeId(0, number));
    connection->SetSocket(socket);
    connection->SetParser(m_prototype ? m_prototype->createParser() : std::make_unique<UT_NetworkParser>());
    connection->SetDomain(m_domain.load());
    connection->SetPeer(peer);
    const uint32_t id = connection->Id();
    if (addAtOnce && m_running.load() == 0)
        AddConnection(std::move(connection));
    else
        QueueAddConnection(std::move(connection));
    return id;
}

UT_NetworkManager::PendingConnection::~PendingConnection() {
    if (connection)
        manager->ReleaseLocalNumber(connection->LocalNumber());
}

void UT_NetworkManager::QueueAddConnection(std::unique_ptr<UT_NetworkConnection> connection) {
    auto pending = std::make_unique<PendingConnection>();
    pending->manager = this;
    pending->connection = std::move(connection);
    PostJob(makeJob(this, &UT_NetworkManager::AddPendingConnection, std::move(pending)));
}

void UT_NetworkManager::AddPendingConnection(std::unique_ptr<PendingConnection> pending) {
    AddConnection(std::move(pending->connection));
}

void UT_NetworkManager::AddConnection(std::unique_ptr<UT_NetworkConnection> connection) {
    if (!connection)
        return;
    m_connections.push_back(std::move(connection));
    m_connectionCount.store(m_connections.size());
}

void UT_NetworkManager::RemoveConnectionAt(size_t index, bool notice) {
    if (index >= m_connections.size())
        return;
    std::unique_ptr<UT_NetworkConnection> connection = std::move(m_connections[index]);
    m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(index));
    m_connectionCount.store(m_connections.size());
    // The half of the id this side gave goes back to the pool.
    ReleaseLocalNumber(connection->LocalNumber());
    connection->Close(notice);
}

bool UT_NetworkManager::EstablishConnection(std::unique_ptr<UT_NetworkConnection> connection,
                                            const std::string& address, uint16_t port, uint32_t& id, int& failure,
                                            bool addAtOnce, std::chrono::milliseconds timeout) {
    failure = NoFailure;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // Dotted addresses only: a host name is no address of a media server.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        failure = ResolveFailed;
        return false;
    }
    const uint32_t local = HardwareAnalyzer().SelectedAddress();
    int socket = -1;
    int error = 0;
    for (addrinfo* at = found; at && socket < 0; at = at->ai_next) {
        const int candidate = Halvane::Sockets::openSocket(at->ai_family, at->ai_socktype, at->ai_protocol);
        if (candidate < 0 || !UT_NetworkSocketBinder(candidate, "UT_NetworkManager::EstablishConnection", 0, local))
            continue;
        error = Halvane::Sockets::connectWithTimeout(candidate, at->ai_addr, at->ai_addrlen,
                                                     static_cast<int>(timeout.count()));
        if (error == 0 || error == ECONNREFUSED || error == ETIMEDOUT) {
            socket = candidate;
        } else {
            ::close(candidate);
        }
    }
    sockaddr_in peer{};
    if (found->ai_addrlen >= sizeof peer)
        std::memcpy(&peer, found->ai_addr, sizeof peer);
    ::freeaddrinfo(found);
    if (socket < 0)
        return false;
    if (error != 0) {
        // Refused, or not connected within the time: the socket started but got no link.
        ::close(socket);
        failure = NotConnected;
        return false;
    }
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    id = AttachSocket(std::move(connection), socket, peer, addAtOnce);
    return true;
}

bool UT_NetworkManager::Send(uint32_t id, std::unique_ptr<UT_NetworkStreamData> data, bool waitForFlush,
                             std::chrono::milliseconds flushTimeout) {
    if (!data)
        return true;
    std::shared_ptr<Halvane::Event> written;
    if (waitForFlush) {
        written = std::make_shared<Halvane::Event>();
        data->written = written;
    }
    PostJob(makeJob(this, &UT_NetworkManager::Write, id, std::move(data), uint64_t(0), int16_t(0), false));
    if (written)
        written->waitFor(flushTimeout);
    return true;
}

bool UT_NetworkManager::SendAndWait(uint32_t id, std::unique_ptr<UT_NetworkStreamData> data, UT_NetworkPacket& answer,
                                    std::chrono::milliseconds timeout, int16_t awaitedCode) {
    if (!data)
        return false;
    uint64_t request = 0;
    {
        // Whatever came for earlier commands is gone before this one goes out.
        std::lock_guard<std::mutex> lock(m_answerMutex);
        request = ++m_lastRequest;
        m_awaitedRequest = request;
        m_answer.reset();
        m_otherAnswer.reset();
    }
    PostJob(makeJob(this, &UT_NetworkManager::Write, id, std::move(data), request, awaitedCode, true));
    std::unique_lock<std::mutex> lock(m_answerMutex);
    m_answerArrived.wait_for(lock, timeout, [&] { return m_answer != nullptr; });
    std::unique_ptr<UT_NetworkPacket> taken = m_answer ? std::move(m_answer) : std::move(m_otherAnswer);
    m_answer.reset();
    m_otherAnswer.reset();
    m_awaitedRequest = 0;
    lock.unlock();
    if (!taken)
        return false;
    answer = std::move(*taken);
    return true;
}

void UT_NetworkManager::Write(uint32_t id, std::unique_ptr<UT_NetworkStreamData> data, uint64_t request,
                              int16_t awaitedCode, bool awaited) {
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [&](const std::unique_ptr<UT_NetworkConnection>& c) { return c->Id() == id; });
    if (found == m_connections.end()) {
        data->markWritten();
        return;
    }
    UT_NetworkConnection& connection = **found;
    if (awaited) {
        connection.SetPacketHandler(
            [this, request, awaitedCode](std::unique_ptr<UT_NetworkPacket> packet) {
                const std::vector<uint8_t>& body = packet->body();
                const int16_t code =
                    body.size() >= 2 ? static_cast<int16_t>(TessalyAutomation::Wire::getUint16(body.data())) : 0;
                const bool expected = code == awaitedCode || code == -1;
                if (!expected)
                    Halvane::outputDebugString("UT_NetworkManager::NetworkThreadSetAnswerPacket: answer " +
                                               codeText(code) + " is no answer to " + codeText(awaitedCode) +
                                               ". Waiting on.\r\n");
                NetworkThreadSetAnswerPacket(request, std::move(packet), expected);
                return expected;
            },
            true);
    }
    connection.Enqueue(std::move(data));
    connection.Flush();
}

void UT_NetworkManager::NetworkThreadSetAnswerPacket(uint64_t request, std::unique_ptr<UT_NetworkPacket> packet,
                                                     bool awaited) {
    {
        std::lock_guard<std::mutex> lock(m_answerMutex);
        if (request != m_awaitedRequest) {
            Halvane::outputDebugString(
                "UT_NetworkManager::NetworkThreadSetAnswerPacket: deleted an answer that came too late\r\n");
            return;
        }
        if (!awaited) {
            m_otherAnswer = std::move(packet);
            return;
        }
        m_answer = std::move(packet);
    }
    m_answerArrived.notify_all();
}

void UT_NetworkManager::OnDatagram(const uint8_t*, size_t, const sockaddr_in&) {}

void UT_NetworkManager::ReadDatagrams(int socket) {
    uint8_t buffer[kDatagramBufferSize];
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t count =
            ::recvfrom(socket, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return;
        if (count > 0)
            OnDatagram(buffer, static_cast<size_t>(count), from);
    }
}

bool UT_NetworkManager::NetworkThread() {
    std::vector<pollfd> entries;
    std::vector<UT_NetworkConnection*> watched;
    while (m_running.load() != 0) {
        entries.clear();
        watched.clear();
        entries.push_back({m_jobEvent.fd(), POLLIN, 0});
        entries.push_back({m_sendEvent.fd(), POLLIN, 0});
        const int listening = m_listening.load() ? m_listeningSocket.load() : -1;
        const int sendSocket = m_datagramSendSocket.load();
        entries.push_back({listening, POLLIN, 0});
        bool datagramsQueued = false;
        for (auto& connection : m_connections) {
            if (connection->Socket() < 0)
                continue;
            if (connection->SocketKind() == UT_NetworkConnection::Datagram) {
                datagramsQueued = datagramsQueued || connection->HasQueued();
                continue;
            }
            entries.push_back({connection->Socket(), short(POLLIN | (connection->HasQueued() ? POLLOUT : 0)), 0});
            watched.push_back(connection.get());
        }
        entries.push_back({sendSocket, short(POLLIN | (datagramsQueued ? POLLOUT : 0)), 0});
        if (::poll(entries.data(), entries.size(), -1) < 0)
            continue;  // a failed wait is ignored
        if (m_running.load() == 0)
            break;
        if (entries[0].revents)
            m_jobEvent.drain();
        m_thread.RunJobs();
        if (entries[2].revents && listening >= 0)
            ReadDatagrams(listening);
        const pollfd& sender = entries.back();
        if ((sender.revents & POLLIN) && sendSocket >= 0)
            ReadDatagrams(sendSocket);
        const bool flushAll = entries[1].revents != 0 || (sender.revents & POLLOUT);
        if (entries[1].revents)
            m_sendEvent.drain();
        if (flushAll) {
            for (auto& connection : m_connections)
                connection->Flush();
        }
        for (size_t k = 0; k < watched.size(); ++k) {
            const short events = entries[3 + k].revents;
            if (!events)
                continue;
            // A job of this round may have removed the connection.
            const auto found =
                std::find_if(m_connections.begin(), m_connections.end(),
                             [&](const std::unique_ptr<UT_NetworkConnection>& c) { return c.get() == watched[k]; });
            if (found == m_connections.end())
                continue;
            if ((*found)->HandleEvents(events) == UT_NetworkConnection::Closed)
                RemoveConnectionAt(static_cast<size_t>(found - m_connections.begin()), false);
        }
    }
    return true;
}
