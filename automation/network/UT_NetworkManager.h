#pragma once

#include "automation/framing/UT_NetworkPacket.h"
#include "automation/framing/UT_NetworkParser.h"
#include "automation/framing/UT_NetworkStreamData.h"
#include "automation/network/UT_NetworkConnection.h"
#include "automation/threads/UT_Thread.h"
#include "System/WakeDescriptors.h"
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class UT_NetworkHardwareAnalyzer;

/// The socket layer under the automation output: its connections, an optional datagram
/// listening socket and one network thread that does all socket input and output (poll over
/// eventfds and the sockets, no limit on the number of connections) and runs the jobs other
/// threads queue. Callers never touch a socket: they queue bytes for a connection id and wait
/// for them to be written, or for the answer to them.
///
/// Thread rule: Initialize, UnInitialize, InitListen and the connects belong to one thread at a
/// time (the owner's, or the background connection's while it runs); Send and SendAndWait may
/// come from any thread, one awaited command at a time; connections live on the network thread.
class UT_NetworkManager {
public:
    UT_NetworkManager();
    virtual ~UT_NetworkManager();  // stops the network thread and closes everything
    UT_NetworkManager(const UT_NetworkManager&) = delete;
    UT_NetworkManager& operator=(const UT_NetworkManager&) = delete;

    /// Starts the network thread; true when it runs (also when it ran already).
    virtual bool Initialize();
    /// Stops the network thread (queued jobs are deleted unrun), stops listening and closes
    /// every connection, giving back their numbers. Nothing happens unless it runs.
    virtual void UnInitialize();
    bool IsRunning() const { return m_running.load() != 0; }

    /// Listens for datagrams on `port` (0: one the system chooses) and opens the datagram socket
    /// the connections send from. Only when not listening yet.
    bool InitListen(uint16_t port, int socketType);
    void StopListening();
    bool IsListening() const { return m_listening.load(); }
    uint16_t ListeningPort() const { return m_listeningPort; }
    int DatagramSendSocket() const { return m_datagramSendSocket.load(); }
    /// Wakes the network thread to flush every connection.
    void WakeSender();

    /// Queues `data` for connection `id`; with `waitForFlush` waits up to `flushTimeout` for the
    /// bytes to be written (or dropped, when no connection has the id). Always true.
    bool Send(uint32_t id, std::unique_ptr<UT_NetworkStreamData> data, bool waitForFlush,
              std::chrono::milliseconds flushTimeout);
    /// Queues `data` for connection `id` and waits up to `timeout` for the next packet of that
    /// connection whose body begins with `awaitedCode` or -1: true with it in `answer`. Packets
    /// of other codes are dropped while time remains (a debug line each); when the time runs out
    /// after one came, the last of them is the answer. Answers to earlier commands never count.
    bool SendAndWait(uint32_t id, std::unique_ptr<UT_NetworkStreamData> data, UT_NetworkPacket& answer,
                     std::chrono::milliseconds timeout, int16_t awaitedCode);

    /// Failure kinds of EstablishConnection.
    enum ConnectFailure : int { NoFailure = 0, ResolveFailed = 1, EventsUnreadable = 2, NotConnected = 4 };
    /// Connects to `address` (dotted IPv4 only) and `port` within `timeout` and attaches the
    /// socket (TCP_NODELAY) to `connection`, or to a new one: true with its id. False with
    /// `failure` ResolveFailed, NotConnected (refused or timed out), or NoFailure when no socket
    /// could be opened, bound or started.
    bool EstablishConnection(std::unique_ptr<UT_NetworkConnection> connection, const std::string& address,
                             uint16_t port, uint32_t& id, int& failure, bool addAtOnce,
                             std::chrono::milliseconds timeout);
    /// Gives `connection` a local number as its id, the socket, a parser of the prototype, the
    /// domain and the peer, and adds it (at once: only while the network thread does not run;
    /// else as a job). Answers the id.
    uint32_t AttachSocket(std::unique_ptr<UT_NetworkConnection> connection, int socket, const sockaddr_in& peer,
                          bool addAtOnce);

    void SetDomain(int32_t domain) { m_domain.store(domain); }
    int32_t Domain() const { return m_domain.load(); }
    void SetParserPrototype(std::unique_ptr<UT_NetworkParser> parser);
    /// The adapter table whose selected address every socket binds to (the process-wide one
    /// unless set).
    void SetHardwareAnalyzer(UT_NetworkHardwareAnalyzer* analyzer) { m_analyzer = analyzer; }
    UT_NetworkHardwareAnalyzer& HardwareAnalyzer() const;

    /// The smallest number from 1 on that is free (65534 when all are taken), now taken.
    uint16_t AllocateLocalNumber();
    void ReleaseLocalNumber(uint16_t number);
    size_t LocalNumbersInUse() const;
    static uint32_t MakeId(uint16_t high, uint16_t low) { return (uint32_t(high) << 16) | low; }

    /// Connections on the network thread now (any thread may ask).
    size_t ConnectionCount() const { return m_connectionCount.load(); }

protected:
    /// The network thread's body: loops while running.
    bool NetworkThread();
    /// Posts a job to the network thread and wakes it.
    void PostJob(std::unique_ptr<GN_Functor> job);
    /// Network thread: the connections in the order they were added.
    std::vector<std::unique_ptr<UT_NetworkConnection>>& Connections() { return m_connections; }
    /// Network thread: closes, gives back the number of and deletes connection `index`.
    virtual void RemoveConnectionAt(size_t index, bool notice);
    /// Network thread: a datagram of the listening (or sending) socket and its sender.
    virtual void OnDatagram(const uint8_t* data, size_t count, const sockaddr_in& from);
    void AddConnection(std::unique_ptr<UT_NetworkConnection> connection);
    void QueueAddConnection(std::unique_ptr<UT_NetworkConnection> connection);

private:
    /// A connection on its way to the network thread: its number goes back to the pool when the
    /// job is deleted unrun.
    struct PendingConnection {
        UT_NetworkManager* manager = nullptr;
        std::unique_ptr<UT_NetworkConnection> connection;
        ~PendingConnection();
    };
    void AddPendingConnection(std::unique_ptr<PendingConnection> pending);
    void Write(uint32_t id, std::unique_ptr<UT_NetworkStreamData> data, uint64_t request, int16_t awaitedCode,
               bool awaited);
    void NetworkThreadSetAnswerPacket(uint64_t request, std::unique_ptr<UT_NetworkPacket> packet, bool awaited);
    void ReadDatagrams(int socket);
    void CloseAllConnections();

    std::atomic<int> m_running{0};
    Halvane::EventFd m_jobEvent;
    Halvane::EventFd m_sendEvent;
    UT_Thread m_thread;
    std::atomic<int32_t> m_domain{0};
    std::unique_ptr<UT_NetworkParser> m_prototype;
    UT_NetworkHardwareAnalyzer* m_analyzer = nullptr;

    std::atomic<int> m_listeningSocket{-1};
    std::atomic<int> m_datagramSendSocket{-1};
    std::atomic<bool> m_listening{false};
    uint16_t m_listeningPort = 0;

    std::vector<std::unique_ptr<UT_NetworkConnection>> m_connections;  // network thread
    std::atomic<size_t> m_connectionCount{0};

    mutable std::mutex m_numbersMutex;  // guards the two below
    std::set<uint16_t> m_numbers;
    uint32_t m_lowestFree = 1;  // no number below it is free

    // The answer hand-over between the network thread and the one awaiting caller.
    std::mutex m_answerMutex;  // guards the four below
    std::condition_variable m_answerArrived;
    uint64_t m_awaitedRequest = 0;  // 0 while nobody waits
    uint64_t m_lastRequest = 0;
    std::unique_ptr<UT_NetworkPacket> m_answer;
    std::unique_ptr<UT_NetworkPacket> m_otherAnswer;  // of another code, kept for a time-out
};
