/*
 * Runs one socket link: blocks queued by Enqueue go out through Flush, and received bytes are cut
 * into packets and handed to the installed handler. HandleEvents takes poll results and drives
 * both directions, reading before it writes. The mutex guards only the queue; the position in the
 * front block is used outside it, so Flush and DropQueue must not run at the same time. Blocks are
 * marked written whether they were sent or dropped, so that a waiting caller is released.
 */
#include "automation/network/UT_NetworkConnection.h"

#include "automation/framing/AU_NetworkParser.h"
#include "System/DebugOutput.h"
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <poll.h>
#include <string>

UT_NetworkConnection::UT_NetworkConnection() = default;

UT_NetworkConnection::~UT_NetworkConnection() {
    // Closing also drops the queue, which wakes callers still waiting on a block.
    Close(false);
}

void UT_NetworkConnection::SetSocket(int socket) {
    m_socket = socket;
    // The kind is cached, so it has to be forgotten with the old socket and asked for again.
    m_kind = Unknown;
}

UT_NetworkConnection::Kind UT_NetworkConnection::SocketKind() {
    // If the query fails the kind stays Unknown, the next call asks again, and the callers here
    // treat the socket as a stream meanwhile.
    if (m_kind == Unknown && m_socket >= 0) {
        int type = 0;
        socklen_t size = sizeof type;
        if (::getsockopt(m_socket, SOL_SOCKET, SO_TYPE, &type, &size) == 0)
            m_kind = type == SOCK_DGRAM ? Datagram : Stream;
    }
    return m_kind;
}

void UT_NetworkConnection::SetPacketHandler(PacketHandler handler, bool oneShot) {
    m_handler = std::move(handler);
    m_oneShot = oneShot;
}

void UT_NetworkConnection::Enqueue(std::unique_ptr<UT_NetworkStreamData> block) {
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(std::move(block));
}

bool UT_NetworkConnection::HasQueued() const {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return !m_queue.empty();
}

void UT_NetworkConnection::DropQueue() {
    std::deque<std::unique_ptr<UT_NetworkStreamData>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // The swap keeps the lock short: events are set and blocks freed after it has been
        // released.
        dropped.swap(m_queue);
    }
    // The half-sent front block is gone, so the next block must start at its first byte.
    m_frontSent = 0;
    for (auto& block : dropped)
        block->markWritten();
}

int UT_NetworkConnection::Flush() {
    std::deque<std::unique_ptr<UT_NetworkStreamData>> taken;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Sending works on a local queue, so Enqueue does not have to wait for the socket calls.
        taken.swap(m_queue);
    }
    if (taken.empty())
        return NothingToDo;
    const bool stream = SocketKind() != Datagram;
    while (!taken.empty()) {
        UT_NetworkStreamData& block = *taken.front();
        if (stream) {
            // m_frontSent outlives the call. If 600 of 1,000 bytes went out before the socket
            // filled up, the next Flush resumes at byte 600 and the stream has no gap or repeat.
            while (m_frontSent < block.size()) {
                const ssize_t count = ::send(m_socket, block.data() + m_frontSent, block.size() - m_frontSent,
                                             MSG_NOSIGNAL | MSG_DONTWAIT);
                if (count > 0) {
                    m_frontSent += static_cast<size_t>(count);
                    continue;
                }
                if (count < 0 && errno == EINTR)
                    continue;
                if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    // The socket is full: the rest goes when it can take more.
                    std::lock_guard<std::mutex> lock(m_queueMutex);
                    // Going from back to front keeps the order and puts the old blocks ahead of
                    // newer ones: with B and C taken and D queued meanwhile, the queue becomes B,
                    // C, D.
                    while (!taken.empty()) {
                        m_queue.push_front(std::move(taken.back()));
                        taken.pop_back();
                    }
                    return HeldBack;
                }
                // A broken stream takes nothing more; its close comes through the reads.
                m_frontSent = block.size();
                break;
            }
        } else {
            // A block goes out as one datagram, so there is no partial position to keep. Errors
            // other than a full socket count the block as done, and the loop goes on with the
            // next.
            const ssize_t count = ::sendto(m_socket, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                                           reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer);
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                while (!taken.empty()) {
                    m_queue.push_front(std::move(taken.back()));
                    taken.pop_back();
                }
                return HeldBack;
            }
        }
        m_frontSent = 0;
        block.markWritten();
        taken.pop_front();
    }
    return AllSent;
}

int UT_NetworkConnection::HandleEvents(short events) {
    if (m_socket < 0)
        return NothingToDo;
    if (events & POLLNVAL)
        return Failed;
    int result = Failed;
    // Hang-up and error also go through a read, so bytes that arrived before the end are still
    // processed and recv tells whether the link is over.
    if (events & (POLLIN | POLLHUP | POLLERR)) {
        // One buffer per network thread: a read is parsed before the next one, and a link that
        // comes and goes costs no buffer of its own.
        thread_local std::unique_ptr<uint8_t[]> buffer(new uint8_t[kReceiveBufferSize]);
        const ssize_t count = ::recv(m_socket, buffer.get(), kReceiveBufferSize, MSG_DONTWAIT);
        if (count > 0) {
            ProcessBytes(buffer.get(), static_cast<size_t>(count));
            result = Processed;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            result = Failed;
        } else {
            // The peer closed, or the stream broke: both end the connection, without a notice.
            Close(false);
            return Closed;
        }
    }
    // The socket is tested again because a handler run by the read could have closed it. The
    // result of Flush replaces that of the read.
    if ((events & POLLOUT) && m_socket >= 0)
        result = Flush();
    return result;
}

void UT_NetworkConnection::ProcessBytes(const uint8_t* bytes, size_t count) {
    if (!m_parser)
        return;
    m_parser->setChunk(bytes, count);
    while (std::unique_ptr<UT_NetworkPacket> packet = m_parser->NextPacket()) {
        const int32_t domain = packet->domain();
        // A connection of domain 5 drops a packet of domain 7, but either side having the wildcard
        // domain lets it through.
        if (domain != m_domain && domain != AU_NetworkParser::kWildcardDomain &&
            m_domain != AU_NetworkParser::kWildcardDomain) {
            Halvane::outputDebugString("UT_NetworkConnection::ProcessBytes: dropped a packet of domain " +
                                       std::to_string(domain) + " on a connection of domain " +
                                       std::to_string(m_domain) + "\r\n");
            continue;
        }
        if (!m_handler) {
            Halvane::outputDebugString("UT_NetworkConnection::ProcessBytes: deleted a packet nobody awaits\r\n");
            continue;
        }
        // The id from the header is replaced by this connection's own, so handlers see the local
        // id.
        packet->setConnectionId(m_id);
        // The handler may install the next one: take it out while it runs.
        PacketHandler handler = std::move(m_handler);
        // Null marks that no successor is installed; a moved-from function would not promise that.
        m_handler = nullptr;
        // This is read before the call because a handler that installs the next one overwrites
        // m_oneShot.
        const bool oneShot = m_oneShot;
        const bool done = handler(std::move(packet));
        // The old handler returns only if it installed no successor and is not a one-shot that
        // reported being done. Otherwise later packets of the same read meet the new handler, or
        // none and are dropped.
        if (!m_handler && !(done && oneShot))
            m_handler = std::move(handler);
    }
}

void UT_NetworkConnection::Close(bool notice) {
    // The kind has to be asked while the descriptor is still set. A datagram socket is only let go
    // of here, neither shut down nor closed.
    if (m_socket >= 0 && SocketKind() != Datagram) {
        if (notice && m_parser) {
            // The notice is a kind-4 packet with a body of four zero bytes, 21 bytes in all with
            // the 17-byte header. The body matters because UT_NetworkParser consumes packets of
            // length 0 without handing them on. It is tried once, without blocking, and must
            // precede the shutdown.
            std::vector<uint8_t> packet = m_parser->writeHeader(m_id, m_domain, 4, 4);
            packet.insert(packet.end(), 4, 0);
            [[maybe_unused]] const ssize_t sent =
                ::send(m_socket, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
    }
    // With -1 set, a second Close skips the socket part and merely empties the queue again.
    m_socket = -1;
    DropQueue();
}
