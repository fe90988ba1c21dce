#pragma once

#include "TcpPeer.h"
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace PlyraTest {

/// A media server of our own for the automation library: TCP (on a TcpPeer) and UDP on
/// 127.0.0.1, each on a port the system chose unless one is given. It cuts the client's "WQXJ"
/// packets out of what arrives (with a reader of its own, not the library's), records them, and
/// answers each command by its code as the test scripted it: the code echoed (the default), -1
/// and an error number, another code, nothing, late, behind junk, in two pieces, with a wrong
/// checksum or in another domain. On UDP it answers the handshake (or not) from a second socket
/// or from another address. It can stop reading and come back on its ports. Its threads stop
/// with it; every member may be called from any thread.
class FakeMediaServer {
public:
    /// One received packet.
    struct Packet {
        bool udp = false;
        int version = 0;
        int32_t domain = 0;
        uint32_t connectionId = 0;
        int kind = 0;
        std::string body;
        int16_t code() const;
    };

    /// How one command is answered.
    struct Reply {
        bool silent = false;
        std::string body;                    // the answer's body
        std::chrono::milliseconds delay{0};  // sent this much later
        std::string junkBefore;              // bytes sent in front of the packet
        size_t splitAt = 0;                  // sent in two writes, the first of this many bytes
        bool badChecksum = false;            // the checksum one higher than right
        std::optional<int32_t> domain;       // the header's domain; the request's when unset
    };

    /// Where the UDP handshake is answered from.
    enum class HandshakeFrom { SecondSocket, OtherAddress };
    struct Handshake {
        bool answer = true;
        uint16_t high = 7;  // the number this side gives: the id becomes high << 16 | the client's
        HandshakeFrom from = HandshakeFrom::SecondSocket;
        std::chrono::milliseconds delay{0};
    };

    /// TCP and UDP on 127.0.0.1 (`tcpPort`, `udpPort`: 0 for ones the system chooses).
    explicit FakeMediaServer(int tcpPort = 0, int udpPort = 0);
    ~FakeMediaServer();
    FakeMediaServer(const FakeMediaServer&) = delete;
    FakeMediaServer& operator=(const FakeMediaServer&) = delete;

    int tcpPort() const;
    int udpPort() const { return m_udpPort; }

    // Answers.
    static Reply echo(int16_t code, const std::string& payload = {});
    static Reply error(int32_t number);
    static Reply code(int16_t answered, const std::string& payload = {});
    static Reply silence();
    /// The answer to every later command of `code`.
    void setReply(int16_t code, Reply reply);
    /// The answer to the next command of `code` only; later ones get what setReply said.
    void setNextReply(int16_t code, Reply reply);
    /// Answers every later command of `code` that no next reply is queued for by what
    /// `respond` makes of the request's body (after the code); empty: setReply's again.
    /// `respond` runs on the server's thread, without the server's lock.
    using Responder = std::function<Reply(const std::string& body)>;
    void setResponder(int16_t code, Responder respond);
    void setHandshake(Handshake handshake);

    // What came.
    std::vector<Packet> packets() const;
    /// Waits until `count` packets came in all; false when `timeout` passed first.
    bool waitForPackets(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    /// The raw bytes of TCP connection `index`, and every datagram that reached the UDP port.
    std::string tcpBytes(int index = 0) const;
    std::vector<std::string> datagrams() const;
    /// The address the last UDP handshake came from (dotted), empty before one came.
    std::string handshakeSender() const;
    int tcpConnections() const;
    bool waitForTcpConnections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    /// Answers sent so far (late ones counted when they went).
    int answersSent() const;
    bool waitForAnswersSent(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    /// Off: nothing is recorded (for long runs); answers still go.
    void setRecording(bool on);

    // The TCP side.
    void setReading(bool on);
    void closeTcp();
    /// Stops listening on TCP (the port is free), and listens on it again.
    void stopTcp();
    void startTcp();

    /// A packet of the protocol, with its checksum made here.
    static std::string packet(const std::string& body, int32_t domain, uint32_t connectionId, int kind,
                              bool badChecksum = false);

private:
    struct Pending {
        std::chrono::steady_clock::time_point when;
        std::function<void()> send;
    };

    void onTcpBytes(int index, const std::string& bytes);
    void onPacket(const Packet& request, const std::function<void(const std::string&)>& send);
    void sendReply(const Reply& reply, const Packet& request, const std::function<void(const std::string&)>& send);
    void schedule(std::chrono::milliseconds delay, std::function<void()> send);
    void runUdp();
    void runSender();
    void sendDatagram(int socket, const std::string& bytes, uint32_t address, uint16_t port);

    mutable std::mutex m_mutex;  // guards everything below that is not a socket
    mutable std::condition_variable m_changed;
    std::unique_ptr<TcpPeer> m_tcp;
    int m_tcpPort = 0;
    std::map<int, std::string> m_streams;  // unparsed bytes per TCP connection
    std::map<int16_t, Reply> m_replies;
    std::map<int16_t, std::vector<Reply>> m_nextReplies;
    std::map<int16_t, Responder> m_responders;
    Handshake m_handshake;
    std::vector<Packet> m_packets;
    std::vector<std::string> m_datagrams;
    int m_answers = 0;
    bool m_recording = true;
    bool m_reading = true;
    std::vector<Pending> m_pending;
    bool m_stop = false;

    int m_udp = -1;        // the UDP port's socket
    int m_udpSecond = -1;  // the second socket, 127.0.0.1
    int m_udpOther = -1;   // a socket on 127.0.0.2
    int m_udpPort = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_udpThread;
    std::thread m_senderThread;
    uint32_t m_clientAddress = 0;
    uint16_t m_clientPort = 0;
};

/// The one fake media server of a test program, made at its first use and never ended (the
/// process-wide automation link may still talk to it while the program exits); its ports are put
/// into HALVANE_TESSALY_TCP_PORT and HALVANE_TESSALY_UDP_PORT, where the automation library
/// reads them.
FakeMediaServer& processMediaServer();

}  // namespace PlyraTest
