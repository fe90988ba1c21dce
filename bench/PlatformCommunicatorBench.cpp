// Request-reply round trips through the Ethernet and the named-pipe communicator against echo
// peers on this machine, beside the same exchange on a bare socket. One exchange runs at a
// time on a link (the exchange lock serialises them), so each link runs on one thread.
#include "Communicator/Connector.h"
#include "Communicator/EthernetCommunicator.h"
#include "Communicator/NamedPipeCommunicator.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

const std::string kRequest =
    std::string("{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"get\",\"params\":[\"PWR\"]}\n") + '\0';

// Echoes every byte of one connection at a time until stopped; listens on 127.0.0.1 or on a
// Unix socket path.
class EchoPeer {
public:
    explicit EchoPeer(const std::string& unixPath = std::string()) {
        if (unixPath.empty()) {
            m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
            m_port = ntohs(address.sin_port);
        } else {
            m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, unixPath.c_str(), sizeof address.sun_path - 1);
            ::unlink(unixPath.c_str());
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_path = unixPath;
        }
        ::listen(m_listener, 4);
        ::pipe2(m_wake, O_CLOEXEC);
        m_thread = std::thread([this] { run(); });
    }
    ~EchoPeer() {
        (void)!::write(m_wake[1], "x", 1);
        m_thread.join();
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    int port() const { return m_port; }

private:
    void run() {
        int connection = -1;
        char buffer[4096];
        for (;;) {
            pollfd entries[2] = {{m_wake[0], POLLIN, 0}, {connection >= 0 ? connection : m_listener, POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0)
                continue;
            if (entries[0].revents)
                break;
            if (connection < 0) {
                connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0 && m_path.empty()) {
                    const int on = 1;
                    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                }
                continue;
            }
            const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0) {
                ::close(connection);
                connection = -1;
                continue;
            }
            (void)!::send(connection, buffer, static_cast<size_t>(count), MSG_NOSIGNAL);
        }
        if (connection >= 0)
            ::close(connection);
    }

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::string m_path;
    std::thread m_thread;
};

// One request, then reads until the whole echo is back.
void roundTrip(Communicator& communicator, benchmark::State& state) {
    Connector connector(&communicator);
    connector.writeBytes(kRequest.data(), static_cast<int>(kRequest.size()), true, 1);
    char buffer[256];
    size_t got = 0;
    while (got < kRequest.size()) {
        const int count = connector.readBytes(buffer, sizeof buffer, 1, 4000);
        if (count <= 0) {
            state.SkipWithError("no reply");
            return;
        }
        got += static_cast<size_t>(count);
    }
}

void BM_EthernetCommunicatorRoundTrip(benchmark::State& state) {
    EchoPeer peer;
    EthernetCommunicator communicator(L"127.0.0.1", peer.port());
    for (auto _ : state)
        roundTrip(communicator, state);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EthernetCommunicatorRoundTrip)->UseRealTime();

void BM_NamedPipeCommunicatorRoundTrip(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("plyra-bench-pipes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("HALVANE_PIPE_DIR", folder.c_str(), 1);
    {
        EchoPeer peer((folder / "Prelumen").string());
        NamedPipeCommunicator communicator(L"\\\\.\\pipe\\Prelumen");
        for (auto _ : state)
            roundTrip(communicator, state);
    }
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NamedPipeCommunicatorRoundTrip)->UseRealTime();

// The reference: the same exchange on a bare blocking TCP socket.
void BM_BareSocketRoundTrip(benchmark::State& state) {
    EchoPeer peer;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(peer.port()));
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("cannot connect");
        ::close(socket);
        return;
    }
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char buffer[256];
    for (auto _ : state) {
        (void)!::send(socket, kRequest.data(), kRequest.size(), MSG_NOSIGNAL);
        size_t got = 0;
        while (got < kRequest.size()) {
            const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            got += static_cast<size_t>(count);
        }
    }
    ::close(socket);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSocketRoundTrip)->UseRealTime();

}  // namespace
