/*
 * Runs EthernetCommunicator and Connector over real loopback sockets, with a TcpPeer as the
 * device. A communicator opens its connection at the first exchange, drops it on reset or when the
 * peer goes away, and opens a new one at the next write. Connector wraps such a communicator for
 * the length of one exchange: it takes the exchange lock, connects, and frees the lock when it is
 * destroyed. Because connecting can finish before the peer has accepted, the tests wait for bytes
 * or connections on the peer's side before they act on its latest link.
 */
#include "Communicator/Connector.h"
#include "Communicator/DeviceException.h"
#include "Communicator/EthernetCommunicator.h"

#include "TcpPeer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

using PlyraTest::TcpPeer;

namespace {

// Silence (-1) and an empty read both come back as an empty string, so tests that must tell them
// apart call readBytes themselves. Exceptions pass through.
std::string readSome(Communicator& communicator, int timeoutMs = 5000) {
    char buffer[256];
    const int count = communicator.readBytes(buffer, sizeof buffer, 1, timeoutMs);
    return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
}

// The length is taken from the string and not from a terminator, so zero bytes inside the text are
// sent as well.
void write(Communicator& communicator, const std::string& text) {
    communicator.writeBytes(text.data(), static_cast<int>(text.size()), true, 1);
}

// A loopback port on which nobody listens.
int closedPort() {
    // The port stays 0 in the zeroed address, which lets the system pick a free one; getsockname
    // then reads back the choice. The socket never listens, so connecting to that port afterwards
    // is refused.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

// Whether another thread could take the communicator's exchange lock now.
bool freeForOtherThreads(Communicator& communicator) {
    bool free = false;
    // The attempt needs a thread of its own: a try_lock by a thread that already holds the lock is
    // undefined for a plain mutex and succeeds for a recursive one. Joining before the return
    // makes the plain bool readable here without an atomic.
    std::thread([&] {
        free = communicator.exchangeLock().try_lock();
        if (free)
            communicator.exchangeLock().unlock();
    }).join();
    return free;
}

}  // namespace

TEST(EthernetCommunicator, ConnectsOnDemandExchangesAndReconnectsAfterReset) {
    TcpPeer peer;
    EthernetCommunicator communicator(L"127.0.0.1", peer.port());
    EXPECT_EQ(communicator.getLocationDes(), L"127.0.0.1:" + std::to_wstring(peer.port()));
    EXPECT_FALSE(communicator.isConnected());
    EXPECT_EQ(peer.connections(), 0);  // nothing happens before the first exchange

    // The explicit length of 5 keeps the zero byte, which a conversion from the bare literal would
    // cut off.
    write(communicator, std::string("ping\0", 5));
    EXPECT_TRUE(communicator.isConnected());
    // Waiting for the bytes also proves that the peer has accepted the link it is about to answer
    // on.
    EXPECT_EQ(peer.waitForBytes(5), std::string("ping\0", 5));
    peer.send("pong");
    EXPECT_EQ(readSome(communicator), "pong");

    char buffer[16];
    EXPECT_EQ(communicator.readBytes(buffer, sizeof buffer, 1, 30), -1);  // silence is -1, not 0
    EXPECT_TRUE(communicator.isConnected());

    communicator.reset();
    EXPECT_FALSE(communicator.isConnected());
    write(communicator, "again");
    ASSERT_TRUE(peer.waitForConnections(2));
    EXPECT_EQ(peer.waitForBytes(5), "again");
    // Bytes are kept per connection, so the first one must still hold just the ping: "again" went
    // over the new link and not the old one.
    EXPECT_EQ(peer.received(0), std::string("ping\0", 5));
}

TEST(EthernetCommunicator, APeerThatGoesAwayIsReportedAndTheNextExchangeReconnects) {
    TcpPeer peer;
    EthernetCommunicator communicator(L"127.0.0.1", peer.port());
    write(communicator, "a");
    // Without this wait the peer might not have accepted yet and would have no latest link to
    // close.
    ASSERT_TRUE(peer.waitForConnections(1));

    peer.closeLatest();
    EXPECT_THROW(readSome(communicator), DeviceNotConnectedException);
    EXPECT_FALSE(communicator.isConnected());

    write(communicator, "b");  // connects again
    ASSERT_TRUE(peer.waitForConnections(2));
    // An abortive reset is reported as a different exception from the orderly close above, but
    // both leave the communicator disconnected and ready to connect again.
    peer.resetLatest();
    EXPECT_THROW(readSome(communicator), DeviceConnectResetException);
    EXPECT_FALSE(communicator.isConnected());
}

TEST(EthernetCommunicator, NoListenerGivesNotConnectedWithTheLocation) {
    const int port = closedPort();
    EthernetCommunicator communicator(L"127.0.0.1", port, 1000);
    try {
        write(communicator, "x");
        FAIL() << "no exception";
    } catch (const DeviceNotConnectedException& e) {
        EXPECT_NE(e.getMessage().find(L"127.0.0.1:" + std::to_wstring(port)), std::wstring::npos);
        EXPECT_GT(e.getLine(), 0);
    }
    EXPECT_FALSE(communicator.isConnected());
    // Port 0 passes the constructor and is refused at connect, so an unusable target shows up as a
    // connection error.
    EXPECT_THROW(EthernetCommunicator(L"127.0.0.1", 0).connect(), DeviceNotConnectedException);
}

TEST(Connector, HoldsTheExchangeForItsLifetime) {
    TcpPeer peer;
    EthernetCommunicator communicator(L"127.0.0.1", peer.port());
    {
        Connector connector(&communicator);
        EXPECT_TRUE(communicator.isConnected());  // connected on construction
        EXPECT_FALSE(freeForOtherThreads(communicator));
        // The Connector belongs to this thread, which already holds the lock, so its own exchanges
        // must go through while other threads are kept out.
        connector.writeBytes("hi", 2, true, 1);
        ASSERT_EQ(peer.waitForBytes(2), "hi");  // the peer has taken the connection
        peer.send("ho");
        char buffer[8];
        EXPECT_EQ(connector.readBytes(buffer, sizeof buffer, 1), 2);
    }
    EXPECT_TRUE(freeForOtherThreads(communicator));
}

// A destructor does not run for an object whose constructor threw, so the lock taken before the
// failed connect has to be released on the way out. Otherwise the communicator would stay blocked
// for other threads.
TEST(Connector, ReleasesTheLockWhenConnectingFails) {
    EthernetCommunicator communicator(L"127.0.0.1", closedPort(), 1000);
    EXPECT_THROW(Connector connector(&communicator), DeviceNotConnectedException);
    EXPECT_TRUE(freeForOtherThreads(communicator));
    EXPECT_THROW(Connector(nullptr), DeviceNotConnectedException);
}

TEST(Connector, SerialisesTheExchangesOfTwoThreads) {
    TcpPeer peer;
    EthernetCommunicator communicator(L"127.0.0.1", peer.port());
    constexpr int kRounds = 50;
    constexpr int kChunks = 8;
    std::atomic<bool> go{false};
    auto worker = [&](char mark) {
        // Both threads spin here until go is set, so neither can finish its rounds before the
        // other has started.
        while (!go)
            std::this_thread::yield();
        for (int round = 0; round < kRounds; ++round) {
            // One Connector covers one round of eight writes. The lock is freed between rounds,
            // which lets the threads alternate there and nowhere else.
            Connector connector(&communicator);
            for (int chunk = 0; chunk < kChunks; ++chunk) {
                // Single-byte writes with a yield after each give the other thread many chances to
                // cut in if the lock did not hold.
                connector.writeBytes(&mark, 1, true, 1);
                std::this_thread::yield();
            }
        }
    };
    std::thread a(worker, 'a');
    std::thread b(worker, 'b');
    go = true;
    a.join();
    b.join();
    const std::string stream = peer.waitForBytes(2 * kRounds * kChunks);
    ASSERT_EQ(stream.size(), size_t(2 * kRounds * kChunks));
    // Both workers share one connection, giving 2 * 50 * 8 = 800 bytes. Each aligned block of
    // eight must repeat its first letter, as in aaaaaaaa; the order of the blocks is left open.
    for (size_t start = 0; start < stream.size(); start += kChunks) {
        SCOPED_TRACE(start);
        EXPECT_EQ(stream.substr(start, kChunks), std::string(kChunks, stream[start]));  // no exchange interleaved
    }
}
