// Request-reply round trips through the Ethernet and the named-pipe communicator against the
// fake JSON-RPC projector and the fake named-pipe server, beside the same exchange on a bare
// TCP socket against the projector. A link runs one exchange at a time (its exchange lock), so
// every calling thread has a link of its own: one thread, and all of them (argument 0), each
// iteration a batch of round trips shared out among the threads. On all threads each row
// reports its efficiency beside the share-nothing ceiling (the bare socket, the anchor, is
// checked against its one thread as well).
#include "BenchThreads.h"
#include "ShareNothingCeiling.h"
#include "Communicator/Connector.h"
#include "Communicator/EthernetCommunicator.h"
#include "Communicator/NamedPipeCommunicator.h"
#include "Testing/FakeNamedPipeServer.h"

#include "FakeJsonRpcProjector.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

constexpr int kBatch = 240;

const std::string kRequest = std::string("{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"system:getPower\"}") + '\0';
const std::string kReply = std::string("{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":\"on\"}") + '\0';

int threadCount(const benchmark::State& state) {
    return PlyraBench::threadCount(state.range(0));
}

// One batch: `roundTrips(thread, count)` on each of `threads` threads for its share of kBatch,
// thread t on link t; false when a round trip failed. A link that fails throws; it ends the row
// with an error, never the program.
bool runBatch(int threads, const std::function<bool(int, int)>& roundTrips) {
    std::atomic<bool> failed{false};
    PlyraBench::runShared(threads, kBatch, [&](int t, int count) {
        try {
            if (!roundTrips(t, count))
                failed = true;
        } catch (...) {
            failed = true;
        }
    });
    return !failed;
}

// The batches on the row's threads, then (on several) their scaling beside the share-nothing
// ceiling, the same batch on link 0 alone standing for one thread; an anchor is also checked
// against that one thread (ParallelAnchor.h).
void runBatches(benchmark::State& state, PlyraBench::RowKind kind, int threads,
                const std::function<bool(int, int)>& roundTrips) {
    double seconds = 0.0;
    for (auto _ : state) {
        bool done = false;
        seconds += PlyraBench::secondsOf([&] { done = runBatch(threads, roundTrips); });
        if (!done) {
            state.SkipWithError("a round trip failed");
            break;
        }
    }
    if (state.error_occurred())
        return;
    state.SetItemsProcessed(state.iterations() * kBatch);
    bool failed = false;
    const auto oneRun = [&](int count) {
        return PlyraBench::secondsOf([&] { failed = !runBatch(count, roundTrips) || failed; });
    };
    PlyraBench::reportScaling(state, kind, threads, seconds / double(state.iterations()), oneRun);
    if (failed)
        state.SkipWithError("a round trip failed");
}

// One request, then reads until the reply's NUL is back.
bool roundTrip(Communicator& communicator) {
    Connector connector(&communicator);
    connector.writeBytes(kRequest.data(), static_cast<int>(kRequest.size()), true, 1);
    char buffer[256];
    for (;;) {
        const int count = connector.readBytes(buffer, sizeof buffer, 1, 4000);
        if (count <= 0)
            return false;
        if (buffer[count - 1] == '\0')
            return true;
    }
}

bool roundTrips(Communicator& communicator, int count) {
    for (int k = 0; k < count; ++k) {
        if (!roundTrip(communicator))
            return false;
    }
    return true;
}

std::unique_ptr<PlyraTest::FakeJsonRpcProjector> projector() {
    auto peer = std::make_unique<PlyraTest::FakeJsonRpcProjector>();
    peer->setRecording(false);
    peer->setResult("system:getPower", "on");
    return peer;
}

void BM_EthernetCommunicatorRoundTrip(benchmark::State& state) {
    const auto peer = projector();
    const int threads = threadCount(state);
    std::vector<std::unique_ptr<EthernetCommunicator>> links;
    for (int t = 0; t < threads; ++t)
        links.push_back(std::make_unique<EthernetCommunicator>(L"127.0.0.1", peer->port()));
    runBatches(state, PlyraBench::RowKind::ours, threads,
               [&](int t, int count) { return roundTrips(*links[t], count); });
}
BENCHMARK(BM_EthernetCommunicatorRoundTrip)->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime();

void BM_NamedPipeCommunicatorRoundTrip(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("plyra-bench-pipes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("HALVANE_PIPE_DIR", folder.c_str(), 1);
    {
        // Each request arrives whole: the client waits for the reply before the next.
        PlatformTesting::FakeNamedPipeServer server(folder.string(), "Prelumen",
                                                    [](const std::string&) { return kReply; });
        server.setRecording(false);
        const int threads = threadCount(state);
        std::vector<std::unique_ptr<NamedPipeCommunicator>> links;
        for (int t = 0; t < threads; ++t)
            links.push_back(std::make_unique<NamedPipeCommunicator>(L"\\\\.\\pipe\\Prelumen"));
        runBatches(state, PlyraBench::RowKind::ours, threads,
                   [&](int t, int count) { return roundTrips(*links[t], count); });
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_NamedPipeCommunicatorRoundTrip)->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime();

// The reference: the same exchange with the projector on bare blocking TCP sockets.
void BM_BareSocketRoundTrip(benchmark::State& state) {
    const auto peer = projector();
    const int threads = threadCount(state);
    std::vector<int> sockets;
    for (int t = 0; t < threads; ++t) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(peer->port()));
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            state.SkipWithError("cannot connect");
            ::close(socket);
            break;
        }
        sockets.push_back(socket);
    }
    if (static_cast<int>(sockets.size()) == threads) {
        runBatches(state, PlyraBench::RowKind::anchor, threads, [&](int t, int count) {
            char buffer[256];
            for (int k = 0; k < count; ++k) {
                if (::send(sockets[t], kRequest.data(), kRequest.size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(kRequest.size()))
                    return false;
                for (;;) {
                    const ssize_t got = ::recv(sockets[t], buffer, sizeof buffer, 0);
                    if (got <= 0)
                        return false;
                    if (buffer[got - 1] == '\0')
                        break;
                }
            }
            return true;
        });
    }
    for (int socket : sockets)
        ::close(socket);
}
BENCHMARK(BM_BareSocketRoundTrip)->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime();

}  // namespace
