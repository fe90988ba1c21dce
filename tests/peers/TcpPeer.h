#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace PlyraTest {

/// A TCP peer on 127.0.0.1 with a port the system chose (or the one given, to come back on
/// the port of a peer that stopped), or on another loopback address (127.0.0.x) where a test
/// needs a device's fixed port and takes an address of its own for it. It accepts every connection,
/// collects what each one receives, and sends, closes or resets the latest one on request.
/// Its own thread does all socket work except sending; it stops with the object.
class TcpPeer {
public:
    explicit TcpPeer(int port = 0);
    /// Listens on `address` (dotted IPv4, e.g. "127.0.0.7") and `port` (0: one the system chose).
    TcpPeer(const std::string& address, int port);
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    int port() const { return m_port; }
    /// The listen address as given ("127.0.0.1" by default).
    const std::string& address() const { return m_address; }
    /// Connections accepted so far.
    int connections() const;
    /// Waits until `count` connections were accepted in all; false when `timeout` passed first.
    bool waitForConnections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    /// Waits until connection `index` (0 = first accepted) has ended, closed by the other side or
    /// by this peer; false when `timeout` passed first or there is no such connection.
    bool waitForClosed(int index, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    /// Waits until the latest connection received at least `size` bytes in all (or `timeout`
    /// passed) and returns what it received.
    std::string waitForBytes(size_t size, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    /// What connection `index` (0 = first accepted) received.
    std::string received(int index) const;
    /// Sends on the latest connection, waiting (up to 5 s) for a first one to be accepted.
    void send(const std::string& bytes);
    /// Sends on connection `index` (0 = first accepted).
    void sendTo(int index, const std::string& bytes);
    /// Whether received bytes are kept for received() and waitForBytes() (on at first);
    /// off for long runs that would otherwise keep everything.
    void setRecording(bool on);
    /// Whether the peer reads its connections (on at first). Off, what the other side sends
    /// stays in the socket buffers until they are full and the sender has to wait.
    void setReading(bool on);
    /// Closes the latest connection in order (the other side reads an end of stream).
    void closeLatest();
    /// Aborts the latest connection (the other side sees a reset).
    void resetLatest();
    /// Called on the peer's thread with each connection's index and the bytes it just
    /// received, after they were recorded and with no lock held (so it may send).
    using Receiver = std::function<void(int index, const std::string& bytes)>;
    void setReceiver(Receiver receiver);

private:
    struct Connection {
        int socket = -1;
        std::string received;
        bool open = true;
    };
    enum class Request { None, Close, Reset };

    void run();
    void wake();
    void closeConnection(Connection& connection, bool reset);
    void request(Request what);

    int m_listener = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    int m_port = 0;
    std::string m_address;
    mutable std::mutex m_mutex;  // guards everything below; connection sockets close only under it
    std::condition_variable m_changed;
    std::vector<Connection> m_connections;
    Request m_request = Request::None;
    Receiver m_receiver;
    bool m_recording = true;
    bool m_reading = true;
    bool m_stop = false;
    std::thread m_thread;
};

/// A port on 127.0.0.1 that refuses connections for as long as the object lives: a socket bound
/// to it that never listens, so a connection gets a reset and no other socket (of this test or
/// of one running beside it) can take the port meanwhile, as it could a port merely freed.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

}  // namespace PlyraTest
