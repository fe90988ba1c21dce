#pragma once

#include <string>
#include <vector>

namespace PlyraTest {

/// The other end of discovery: one UDP socket bound to 127.0.0.1 (port 0) that sends datagrams
/// to ports of 127.0.0.1 and collects what arrives. Non-blocking and without a thread of its
/// own: `received` takes what is there, so a test polls it while its event loop runs. One thread
/// uses it.
class FakeDiscoveryPeer {
public:
    struct Datagram {
        std::string bytes;
        int fromPort;
    };

    FakeDiscoveryPeer();
    ~FakeDiscoveryPeer();
    FakeDiscoveryPeer(const FakeDiscoveryPeer&) = delete;
    FakeDiscoveryPeer& operator=(const FakeDiscoveryPeer&) = delete;

    int port() const { return m_port; }
    /// Sends one datagram to 127.0.0.1:`port`; throws when the system refuses it.
    void sendTo(int port, const std::string& bytes);
    /// Everything received so far, oldest first.
    const std::vector<Datagram>& received();

private:
    int m_socket = -1;
    int m_port = 0;
    std::vector<Datagram> m_received;
};

}  // namespace PlyraTest
