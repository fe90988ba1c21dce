#include "System/Event.h"
#include "System/Sockets.h"
#include "System/Thread.h"
#include "System/WakeDescriptors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/timerfd.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace Sockets = Halvane::Sockets;

namespace {

// A descriptor that closes with its scope.
struct Fd {
    explicit Fd(int value = -1) : fd(value) {}
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Fd(const Fd&) = delete;
    int fd;
};

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A TCP listener on 127.0.0.1 with a port the system chose; it never accepts.
Fd listener(int backlog, int* port) {
    Fd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(socket.fd, backlog), 0);
    ::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return socket;
}

int connectTo(int socket, int port, int timeoutMs, Sockets::PollCall poll = ::poll) {
    const sockaddr_in address = loopback(port);
    return Sockets::connectWithTimeout(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address, timeoutMs,
                                       poll);
}

// What a wait asked of poll.
struct PollAsked {
    int fd;
    short events;
    int timeoutMs;
};

// The polls of one test, in order; the test thread alone polls through the recorders.
std::vector<PollAsked> asked;

void record(const pollfd* entries, nfds_t count, int timeoutMs) {
    ASSERT_EQ(count, 1u);
    asked.push_back({entries[0].fd, entries[0].events, timeoutMs});
}

// Records what was asked and answers what the descriptor holds now, without waiting.
int pollWithoutWaiting(pollfd* entries, nfds_t count, int timeoutMs) {
    record(entries, count, timeoutMs);
    return ::poll(entries, count, 0);
}

// Records what was asked; the first call is interrupted by a signal, the later ones find the
// time run out.
int pollInterruptedOnce(pollfd* entries, nfds_t count, int timeoutMs) {
    record(entries, count, timeoutMs);
    if (asked.size() == 1) {
        errno = EINTR;
        return -1;
    }
    return 0;
}

}  // namespace

// Measured: with the accept queue full the kernel drops the SYN, so the connect waits out its time.
TEST(Sockets, ConnectToAFullQueueTimesOutAtItsTime) {
    int port = 0;
    const Fd server = listener(0, &port);
    std::vector<Fd> queued;
    int error = 0;
    // Fill the queue: connects succeed until one is left hanging.
    for (int i = 0; i < 16; ++i) {
        Fd client(Sockets::openSocket(AF_INET, SOCK_STREAM));
        error = connectTo(client.fd, port, 200);
        queued.push_back(std::move(client));
        if (error == ETIMEDOUT)
            break;
        ASSERT_EQ(error, 0);
    }
    ASSERT_EQ(error, ETIMEDOUT) << "the queue never filled";

    // The handshake cannot finish, so the wait runs out: poll is asked to wait for the socket to
    // become writable for at most the connect's time (and answers at once here).
    Fd client(Sockets::openSocket(AF_INET, SOCK_STREAM));
    asked.clear();
    EXPECT_EQ(connectTo(client.fd, port, 60000, pollWithoutWaiting), ETIMEDOUT);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].fd, client.fd);
    EXPECT_EQ(asked[0].events, POLLOUT);
    EXPECT_GT(asked[0].timeoutMs, 0);
    EXPECT_LE(asked[0].timeoutMs, 60000);

    // Asked again while the handshake is pending (EALREADY), with a negative time: no wait.
    asked.clear();
    EXPECT_EQ(connectTo(client.fd, port, -1, pollWithoutWaiting), ETIMEDOUT);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].timeoutMs, 0);
}

TEST(Sockets, AnInterruptedWaitGoesOnWithTheTimeThatIsLeft) {
    Halvane::EventFd never;
    asked.clear();
    EXPECT_EQ(Sockets::waitFor(never.fd(), POLLIN, 60000, pollInterruptedOnce), 0);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_GT(asked[0].timeoutMs, 0);
    EXPECT_LE(asked[0].timeoutMs, 60000);
    EXPECT_LE(asked[1].timeoutMs, asked[0].timeoutMs);
    EXPECT_GE(asked[1].timeoutMs, 0);
    for (const PollAsked& a : asked) {
        EXPECT_EQ(a.fd, never.fd());
        EXPECT_EQ(a.events, POLLIN);
    }

    // Without a limit every poll is asked to wait for ever, also after the interruption.
    asked.clear();
    EXPECT_EQ(Sockets::waitFor(never.fd(), POLLIN, -1, pollInterruptedOnce), 0);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].timeoutMs, -1);
    EXPECT_EQ(asked[1].timeoutMs, -1);
}

TEST(Sockets, ConnectAndWaitsWorkAboveDescriptor1024) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1200)
        GTEST_SKIP() << "the hard descriptor limit is below 1200";
    const rlimit before = limit;
    if (limit.rlim_cur < 1200) {
        limit.rlim_cur = 1200;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    std::vector<Fd> filler;
    for (int i = 0; i < 1100; ++i)
        filler.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_GE(filler.back().fd, 1024);

    int port = 0;
    const Fd server = listener(4, &port);
    Fd client(Sockets::openSocket(AF_INET, SOCK_STREAM));
    ASSERT_GE(client.fd, 1024);
    EXPECT_EQ(::fcntl(client.fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(connectTo(client.fd, port, 2000), 0);
    Fd accepted(::accept4(server.fd, nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_GE(accepted.fd, 1024);
    EXPECT_EQ(Sockets::waitFor(client.fd, POLLIN, 0), 0);
    ASSERT_EQ(::send(accepted.fd, "x", 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(Sockets::waitFor(client.fd, POLLIN, 5000) & POLLIN);
    EXPECT_EQ(Sockets::sendAll(client.fd, "hello", 5, 1000), 0);
    char buffer[8] = {};
    EXPECT_TRUE(Sockets::waitFor(accepted.fd, POLLIN, 5000) & POLLIN);
    EXPECT_EQ(::recv(accepted.fd, buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    filler.clear();
    ::setrlimit(RLIMIT_NOFILE, &before);
}

TEST(Sockets, ConnectToAClosedPortIsRefused) {
    int port = 0;
    { const Fd gone = listener(1, &port); }
    Fd client(Sockets::openSocket(AF_INET, SOCK_STREAM));
    EXPECT_EQ(connectTo(client.fd, port, 2000), ECONNREFUSED);
}

namespace {

// The pauses one test's connects asked for, and the listener whose queue the pauses may drain.
std::vector<int> pauses;
int drainedListener = -1;
int drainOnPause = 0;  // accept one queued connection at this pause (1-based); 0: never

// Answers a pause (poll on no descriptor) at once, after recording it; on the chosen pause a
// queued connection is accepted, which frees a place in the queue.
int pauseWithoutWaiting(pollfd* entries, nfds_t count, int timeoutMs) {
    if (entries != nullptr || count != 0) {
        ADD_FAILURE() << "a pause polls no descriptor";
        return 0;
    }
    pauses.push_back(timeoutMs);
    if (static_cast<int>(pauses.size()) == drainOnPause) {
        const int accepted = ::accept4(drainedListener, nullptr, nullptr, SOCK_CLOEXEC);
        EXPECT_GE(accepted, 0);
        if (accepted >= 0)
            ::close(accepted);
    }
    return 0;
}

}  // namespace

// Measured: a Unix-domain listener with a full queue refuses a non-blocking connect with
// EAGAIN at once, and the socket then polls as writable and hung up, so a wait finds nothing.
TEST(Sockets, ConnectToAFullUnixQueueIsAskedAgainAfterPauses) {
    char pattern[] = "/tmp/plyra-sockets-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/queue";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const auto* generic = reinterpret_cast<const sockaddr*>(&address);
    const Fd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::bind(server.fd, generic, sizeof address), 0);
    ASSERT_EQ(::listen(server.fd, 0), 0);

    // Fill the queue: without time to pause in, a full queue is a time-out, not a refusal.
    std::vector<Fd> queued;
    int error = 0;
    for (int i = 0; i < 16 && error == 0; ++i) {
        Fd client(Sockets::openSocket(AF_UNIX, SOCK_STREAM));
        error = Sockets::connectWithTimeout(client.fd, generic, sizeof address, 0);
        queued.push_back(std::move(client));
    }
    ASSERT_EQ(error, ETIMEDOUT) << "the queue never filled";

    struct Case {
        const char* what;
        int timeoutMs;
        int drainOnPause;
        int result;
        std::vector<int> pauses;
    };
    const Case cases[] = {
        {"the queue stays full: pauses that add up to the time", 100, 0, ETIMEDOUT, {1, 2, 4, 8, 16, 32, 37}},
        {"the pauses grow up to 50 ms", 200, 0, ETIMEDOUT, {1, 2, 4, 8, 16, 32, 50, 50, 37}},
        {"a place frees up at the third pause", 60000, 3, 0, {1, 2, 4}},
        {"no time: no pause", 0, 0, ETIMEDOUT, {}},
        {"a negative time is no time", -1, 0, ETIMEDOUT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pauses.clear();
        drainedListener = server.fd;
        drainOnPause = c.drainOnPause;
        Fd client(Sockets::openSocket(AF_UNIX, SOCK_STREAM));
        EXPECT_EQ(Sockets::connectWithTimeout(client.fd, generic, sizeof address, c.timeoutMs, pauseWithoutWaiting),
                  c.result);
        EXPECT_EQ(pauses, c.pauses);
        if (c.result == 0)
            queued.push_back(std::move(client));  // it holds the place it took
    }
    queued.clear();
    ::unlink(path.c_str());
    ::rmdir(pattern);
}

// Measured: a datagram to the group, sent out of lo, reaches a member joined on lo.
TEST(Sockets, MulticastOnLoopbackReachesTheJoinedSocket) {
    const unsigned lo = ::if_nametoindex("lo");
    ASSERT_NE(lo, 0u);
    Fd receiver(Sockets::openSocket(AF_INET, SOCK_DGRAM));
    const int on = 1;
    ::setsockopt(receiver.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof bound;
    ASSERT_EQ(::bind(receiver.fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    ::getsockname(receiver.fd, reinterpret_cast<sockaddr*>(&bound), &length);
    ASSERT_TRUE(Sockets::joinMulticastGroup(receiver.fd, "239.192.1.68", lo)) << std::strerror(errno);
    EXPECT_FALSE(Sockets::joinMulticastGroup(receiver.fd, "not.a.group", lo));

    Fd sender(Sockets::openSocket(AF_INET, SOCK_DGRAM));
    ASSERT_TRUE(Sockets::setMulticastInterface(sender.fd, "127.0.0.1")) << std::strerror(errno);
    ASSERT_TRUE(Sockets::setMulticastLoopback(sender.fd, true));
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = bound.sin_port;
    ::inet_pton(AF_INET, "239.192.1.68", &group.sin_addr);
    ASSERT_EQ(::sendto(sender.fd, "M-SEARCH", 8, 0, reinterpret_cast<sockaddr*>(&group), sizeof group), 8)
        << std::strerror(errno);

    ASSERT_TRUE(Sockets::waitFor(receiver.fd, POLLIN, 5000) & POLLIN);
    char buffer[16] = {};
    EXPECT_EQ(::recv(receiver.fd, buffer, sizeof buffer, 0), 8);
    EXPECT_EQ(std::string(buffer, 8), "M-SEARCH");
}

TEST(WakeDescriptors, EventFdWakesAPollOnAnotherThread) {
    Halvane::EventFd wake;
    EXPECT_EQ(::fcntl(wake.fd(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(wake.drain(), 0u);
    std::atomic<short> seen{0};
    std::thread waiter([&] { seen = Sockets::waitFor(wake.fd(), POLLIN, -1); });
    wake.signal();
    waiter.join();
    EXPECT_TRUE(seen & POLLIN);
    wake.signal();
    EXPECT_EQ(wake.drain(), 2u);
    EXPECT_EQ(Sockets::waitFor(wake.fd(), POLLIN, 0), 0);
}

TEST(WakeDescriptors, TimerFdFiresOnceAfterItsDelay) {
    Halvane::TimerFd timer;
    EXPECT_EQ(timer.expirations(), 0u);
    timer.arm(50);
    // What was asked of the kernel: one expiry at most 50 ms away, no repeat.
    itimerspec asked{};
    ASSERT_EQ(::timerfd_gettime(timer.fd(), &asked), 0);
    EXPECT_LE(asked.it_value.tv_sec * 1000000000LL + asked.it_value.tv_nsec, 50000000LL);
    EXPECT_EQ(asked.it_interval.tv_sec, 0);
    EXPECT_EQ(asked.it_interval.tv_nsec, 0);
    ASSERT_TRUE(Sockets::waitFor(timer.fd(), POLLIN, 5000) & POLLIN);
    EXPECT_EQ(timer.expirations(), 1u);
    // A one-shot timer does not fire again.
    EXPECT_EQ(Sockets::waitFor(timer.fd(), POLLIN, 120), 0);
    EXPECT_EQ(timer.expirations(), 0u);

    timer.arm(0, 10);
    ASSERT_TRUE(Sockets::waitFor(timer.fd(), POLLIN, 5000) & POLLIN);
    timer.disarm();
    timer.expirations();
    EXPECT_EQ(Sockets::waitFor(timer.fd(), POLLIN, 50), 0);
}

TEST(Event, ManualResetReleasesEveryWaiterAndAutoResetOne) {
    Halvane::Event manual(true);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            manual.wait();
            ++released;
        });
    manual.set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(released, 4);
    EXPECT_TRUE(manual.isSet());
    EXPECT_TRUE(manual.waitFor(0ms));
    manual.reset();
    EXPECT_FALSE(manual.waitFor(10ms));

    Halvane::Event automatic(false, true);
    EXPECT_TRUE(automatic.waitFor(0ms));
    EXPECT_FALSE(automatic.isSet());
    EXPECT_FALSE(automatic.waitFor(10ms));
    std::atomic<int> taken{0};
    std::thread a([&] { taken += automatic.waitFor(300ms) ? 1 : 0; });
    std::thread b([&] { taken += automatic.waitFor(300ms) ? 1 : 0; });
    automatic.set();
    a.join();
    b.join();
    EXPECT_EQ(taken, 1);
}

TEST(Thread, TimedJoinReturnsWhileTheThreadRunsAndJoinsWhenItEnds) {
    Halvane::Event release;
    std::atomic<bool> ended{false};
    Halvane::Thread thread([&] {
        release.wait();
        ended = true;
    });
    EXPECT_FALSE(thread.join(30ms));
    EXPECT_FALSE(thread.isFinished());
    EXPECT_FALSE(ended);
    release.set();
    EXPECT_TRUE(thread.join(10s));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(thread.isFinished());
}

TEST(Thread, BodyExceptionsEndTheThreadQuietly) {
    Halvane::Thread thread([] { throw std::runtime_error("boom"); });
    EXPECT_TRUE(thread.join(10s));
    EXPECT_TRUE(thread.isFinished());
}
