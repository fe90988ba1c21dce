/*
 * Runs Halvane::listenForAndProcessDatagram against real UDP sockets and checks what it delivers,
 * what it logs and what makes it return. In most tests Listening runs the call on its own thread,
 * hands the bound port back through a promise and keeps the datagrams under a mutex, while sendTo
 * and pattern produce traffic over loopback. A test first reads the port, then sends, then waits
 * for a count or for the end, and only after that looks at the captured log. The listener thread
 * and the test thread share the received list, the ended flag and the running flag.
 */
#include "Common/Network/DatagramListener.h"
#include "System/Sockets.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A listener on a thread of its own, on a port the system picks. The handler's datagrams are
// kept; `handle` may throw to show a handler that fails.
class Listening {
public:
    // Starts listening at once. The options and the optional group are copied into the thread's
    // lambda, so they outlive the constructor call, while the members are reached through this,
    // which the destructor keeps valid by joining.
    explicit Listening(std::function<void(const Bytes&)> handle = {}, std::optional<Halvane::IPv4Address> group = {},
                       NetworkAdapters::AdapterList adapters = {}, bool includeLoopback = false)
        : m_handle(std::move(handle)) {
        Halvane::DatagramListening options;
        options.stopCheckMs = 20;
        // Without adapters the option keeps its default, so only tests that pass a list replace
        // the machine's own adapters.
        if (!adapters.empty())
            options.adapters = [adapters] { return adapters; };
        // Called on the listener thread once the port is known. A promise takes one value only, so
        // a second call would throw.
        options.listening = [this](std::uint16_t port) { m_port.set_value(port); };
        m_thread = std::thread([this, group, includeLoopback, options] {
            Halvane::listenForAndProcessDatagram(
                running, group, 0, includeLoopback,
                [this](Bytes datagram) {
                    {
                        // The datagram is stored before m_handle runs, so one whose handler throws
                        // still counts in waitForCount. The lock ends with this inner block, which
                        // keeps a slow or throwing handler from holding the mutex.
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_received.push_back(datagram);
                    }
                    m_changed.notify_all();
                    if (m_handle)
                        m_handle(datagram);
                },
                options);
            // Reached on every normal return of the listener, whether it was stopped, met an empty
            // datagram or failed on a socket step; port() and waitForEnd() depend on it.
            m_ended = true;
            m_changed.notify_all();
        });
    }
    // The flag has to be cleared before the join, otherwise a listener still waiting for data
    // would keep the join blocked. Without the join, destroying a running std::thread would
    // terminate the process.
    ~Listening() {
        running = false;
        m_thread.join();
    }

    /// The bound port; 0 when the listener ended before it listened.
    std::uint16_t port() {
        // A promise gives out its future once, so port() may be called only once per object; a
        // second call throws std::future_error.
        auto future = m_port.get_future();
        // A listener that fails before it listens never fulfils the promise, and a plain get()
        // would block forever. Polling every 10 ms lets the loop notice m_ended and return 0.
        while (future.wait_for(10ms) != std::future_status::ready)
            if (m_ended)
                return 0;
        return future.get();
    }
    // Returns false if the listener is still running after 30 seconds, so a hang becomes a failed
    // assertion.
    bool waitForEnd() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_ended.load(); });
    }
    // Accepts more datagrams than asked for, so a test that needs an exact number checks the size
    // itself.
    bool waitForCount(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_received.size() >= count; });
    }
    // Returns a copy made under the lock, because the listener thread may append while the caller
    // reads.
    std::vector<Bytes> received() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    bool ended() const { return m_ended; }

    // Public so that a test can stop the listener before the destructor does.
    std::atomic<bool> running{true};

private:
    std::function<void(const Bytes&)> m_handle;
    std::promise<std::uint16_t> m_port;
    std::atomic<bool> m_ended{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Bytes> m_received;
    std::thread m_thread;
};

// ASSERT_GE leaves only this function, not the calling test. An empty vector sends a real datagram
// of length zero, which UDP allows.
void sendTo(std::uint16_t port, const Bytes& bytes) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Byte i is (i * 7 + 3) modulo 256, so the values run 3, 10, 17 and repeat only after 256 bytes.
// Lost or shifted data therefore shows up in a comparison, which equal bytes would hide.
Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// Only the index and the loopback flag vary between tests; name and address follow from the flag.
Halvane::NetworkAdapters::Adapter adapter(unsigned index, bool loopback) {
    Halvane::NetworkAdapters::Adapter a;
    a.name = loopback ? "lo" : "eth9";
    a.index = index;
    a.address = loopback ? "127.0.0.1" : "10.9.9.9";
    a.loopback = loopback;
    return a;
}

const char* const listenerLog = "Halvane.listenForAndProcessDatagram";

}  // namespace

TEST(DatagramListener, DatagramsUpToTheBufferArriveWholeAndAnEmptyOneEndsIt) {
    PlyraTest::LogCapture log(listenerLog);
    Listening listening;
    const std::uint16_t port = listening.port();
    ASSERT_NE(port, 0);
    // 15360 bytes is the largest size that still arrives; the next test sends one byte more and
    // gets an error.
    sendTo(port, pattern(15360));
    sendTo(port, pattern(1));
    ASSERT_TRUE(listening.waitForCount(2));
    EXPECT_EQ(listening.received()[0], pattern(15360));
    EXPECT_EQ(listening.received()[1], pattern(1));
    EXPECT_FALSE(listening.ended());
    // The empty datagram ends the listener without reaching the handler, so the count below stays
    // at 2.
    sendTo(port, {});
    ASSERT_TRUE(listening.waitForEnd());
    EXPECT_EQ(listening.received().size(), 2u);
    EXPECT_TRUE(log.contains("Halvane::listenAndProcessUDP() received an empty packet from ::recvfrom()"));
    // Calling back() on an empty list is undefined, hence the assertion that stops the test first.
    ASSERT_FALSE(log.entries().empty());
    EXPECT_EQ(log.entries().back().level, "WARN");
}

TEST(DatagramListener, ADatagramLongerThanTheBufferEndsItWithAnError) {
    PlyraTest::LogCapture log(listenerLog);
    Listening listening;
    const std::uint16_t port = listening.port();
    ASSERT_NE(port, 0);
    // One byte over the limit. The listener reports EMSGSIZE and ends instead of delivering the
    // first 15360 bytes.
    sendTo(port, pattern(15361));
    ASSERT_TRUE(listening.waitForEnd());
    EXPECT_TRUE(listening.received().empty());
    EXPECT_TRUE(log.contains("Halvane::listenAndProcessUDP() received SOCKET_ERROR from ::recvfrom(): System Error " +
                             std::to_string(EMSGSIZE) + ": "))
        << testing::PrintToString(log.messages());
}

TEST(DatagramListener, AHandlerThatThrowsCostsOneWarningPerDatagram) {
    PlyraTest::LogCapture log(listenerLog);
    Listening listening([](const Bytes& datagram) {
        if (datagram.size() < 3)
            throw std::length_error("too short: " + std::to_string(datagram.size()));
    });
    const std::uint16_t port = listening.port();
    ASSERT_NE(port, 0);
    sendTo(port, pattern(1));
    sendTo(port, pattern(2));
    sendTo(port, pattern(5));  // handled
    // One thread handles the datagrams in turn, so when the third is stored, the warnings for the
    // first two are already logged. Waiting for two would leave the second warning in doubt.
    ASSERT_TRUE(listening.waitForCount(3));
    EXPECT_FALSE(listening.ended()) << "it listens on";
    const auto messages = log.messages();
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Halvane::listenAndProcessUDP() failed to parse a packet:too short: 1",
                                        "Halvane::listenAndProcessUDP() failed to parse a packet:too short: 2"}));
    for (const auto& entry : log.entries())
        EXPECT_EQ(entry.level, "WARN");
}

TEST(DatagramListener, ClearingRunningEndsAWaitingListenerAndACallWithItClearedReturnsAtOnce) {
    auto listening = std::make_unique<Listening>();
    ASSERT_NE(listening->port(), 0);
    listening->running = false;
    ASSERT_TRUE(listening->waitForEnd()) << "the receive looks at the flag between its waits";

    std::atomic<bool> stopped{false};
    bool listened = false;
    Halvane::DatagramListening options;
    options.listening = [&](std::uint16_t) { listened = true; };
    // Runs on the test's own thread, so it must return by itself. The flag is already false, and
    // the listening callback staying silent shows that the call ended before it listened.
    Halvane::listenForAndProcessDatagram(
        stopped, std::nullopt, 0, false, [](Bytes) {}, options);
    EXPECT_FALSE(listened) << "no socket was made";
}

// With only loopback up and loopback not asked for, no group is joined and unicast still arrives.
TEST(DatagramListener, WithOnlyLoopbackAndLoopbackLeftOutNoGroupIsJoinedAndUnicastArrives) {
    PlyraTest::LogCapture log(listenerLog);
    // The only adapter is loopback and loopback is left out, so no interface remains to join the
    // group on. That is no error: the log stays empty.
    Listening listening({}, Halvane::IPv4Address(239, 0, 0, 30), {adapter(1, true)}, false);
    const std::uint16_t port = listening.port();
    ASSERT_NE(port, 0);
    sendTo(port, pattern(4));
    ASSERT_TRUE(listening.waitForCount(1));
    EXPECT_TRUE(log.messages().empty()) << testing::PrintToString(log.messages());
}

TEST(DatagramListener, SocketStepFailuresAreErrorsThatEndIt) {
    {
        SCOPED_TRACE("membership on an interface that does not exist");
        PlyraTest::LogCapture log(listenerLog);
        // No interface has index 999999, so the join fails before the listening callback runs.
        // port() then returns 0, which also means the listener has ended and its log is complete.
        Listening listening({}, Halvane::IPv4Address(239, 0, 0, 30), {adapter(999999, false)}, false);
        EXPECT_EQ(listening.port(), 0);
        EXPECT_TRUE(
            log.contains("Halvane::listenAndProcessUDP() received SOCKET_ERROR from "
                         "::setsockopt(IP_ADD_MEMBERSHIP): System Error "))
            << testing::PrintToString(log.messages());
    }
    {
        SCOPED_TRACE("a port held by a socket that does not share it");
        const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(holder, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        // Port 0 lets the system choose a free port, and getsockname below reads back which one.
        // The holder sets no sharing option, so a second bind to that port is refused.
        ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
        PlyraTest::LogCapture log(listenerLog);
        std::atomic<bool> running{true};
        // Nothing clears running here; the call returns because the bind fails.
        Halvane::listenForAndProcessDatagram(running, std::nullopt, ntohs(address.sin_port), false, [](Bytes) {});
        ::close(holder);
        EXPECT_TRUE(log.contains("Halvane::listenAndProcessUDP() received SOCKET_ERROR from ::bind(): System Error " +
                                 std::to_string(EADDRINUSE) + ": "))
            << testing::PrintToString(log.messages());
        ASSERT_FALSE(log.entries().empty());
        EXPECT_EQ(log.entries().back().level, "ERROR");
    }
}
