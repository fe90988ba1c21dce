#pragma once

#include "automation/framing/UT_NetworkParser.h"
#include "automation/framing/UT_NetworkStreamData.h"
#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/// One link of the network manager: a socket (a stream of its own, or the manager's shared
/// datagram socket with a peer address), its parser, its outgoing queue and the handler that
/// takes its packets. Lives on the network thread once added: only the queue may be filled from
/// elsewhere (under its lock).
class UT_NetworkConnection {
public:
    /// Results of Flush and HandleEvents, with the numbers of the original.
    enum Result : int { AllSent = 0, Failed = 1, HeldBack = 1, Closed = 2, NothingToDo = 3, Processed = 4 };
    enum Kind : int { Unknown = 0, Stream = 1, Datagram = 2 };
    /// The most one read takes.
    static constexpr size_t kReceiveBufferSize = 2097152;

    /// Takes a packet (always); answers whether it is done, which ends a one-shot handler.
    using PacketHandler = std::function<bool(std::unique_ptr<UT_NetworkPacket> packet)>;

    UT_NetworkConnection();
    virtual ~UT_NetworkConnection();  // closes a stream socket; a datagram socket is the manager's
    UT_NetworkConnection(const UT_NetworkConnection&) = delete;
    UT_NetworkConnection& operator=(const UT_NetworkConnection&) = delete;

    uint32_t Id() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    /// The number this side gave the connection, which goes back to the pool when it closes.
    uint16_t LocalNumber() const { return m_localNumber; }
    void SetLocalNumber(uint16_t number) { m_localNumber = number; }
    int Socket() const { return m_socket; }
    void SetSocket(int socket);
    /// Learned from the socket's type on first use.
    Kind SocketKind();
    const sockaddr_in& Peer() const { return m_peer; }
    void SetPeer(const sockaddr_in& peer) { m_peer = peer; }
    void SetParser(std::unique_ptr<UT_NetworkParser> parser) { m_parser = std::move(parser); }
    UT_NetworkParser* Parser() const { return m_parser.get(); }
    virtual void SetDomain(int32_t domain) { m_domain = domain; }
    int32_t Domain() const { return m_domain; }
    void SetPacketHandler(PacketHandler handler, bool oneShot);
    bool HasPacketHandler() const { return static_cast<bool>(m_handler); }

    /// Appends a block to the outgoing queue (any thread).
    void Enqueue(std::unique_ptr<UT_NetworkStreamData> block);
    bool HasQueued() const;
    /// Sends what the queue holds, in order, until the socket takes no more: AllSent,
    /// HeldBack (the rest waits for the socket) or NothingToDo.
    int Flush();
    /// Handles the socket's poll events: Processed after a read, a Flush result after a write,
    /// Closed when the peer closed, Failed, NothingToDo without a socket.
    int HandleEvents(short events);
    /// Hands the bytes to the parser and each accepted packet to the handler.
    void ProcessBytes(const uint8_t* bytes, size_t count);
    /// Closes the socket (a stream one; with `notice` after sending the close notice, kind 4)
    /// and drops the queue.
    void Close(bool notice);

private:
    void DropQueue();

    uint32_t m_id = 0;
    uint16_t m_localNumber = 0;
    int m_socket = -1;
    Kind m_kind = Unknown;
    sockaddr_in m_peer{};
    std::unique_ptr<UT_NetworkParser> m_parser;
    int32_t m_domain = 0;
    PacketHandler m_handler;
    bool m_oneShot = false;
    mutable std::mutex m_queueMutex;  // guards m_queue
    std::deque<std::unique_ptr<UT_NetworkStreamData>> m_queue;
    size_t m_frontSent = 0;  // bytes of the front block that went out already (network thread)
};
