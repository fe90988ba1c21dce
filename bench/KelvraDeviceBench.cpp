#include "BenchThreads.h"
#include "DeviceManager/Kelvra/clientapi/ClientApi.h"
#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "FakePqzProjector.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTcpSocket>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using Halvane::KelvraDevice::Communication::KelvraCommunicator;

namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "KelvraDeviceBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

constexpr int kRoundTrips = 1000;

/// One projector on 127.0.0.1 and a communicator connected to it.
struct Device {
    Device() {
        projector.tcp().setRecording(false);
        communicator.openConnection("127.0.0.1", static_cast<std::uint16_t>(projector.port()), 4000);
    }
    PlyraTest::FakePqzProjector projector;
    KelvraCommunicator communicator;
};

// 1000 requests 8060 per device through its communicator: each request is handed to the
// communicator's thread and waited for there. With several devices, each is driven from a
// thread of its own, as the commands of several projectors are.
void BM_CommunicatorRoundTrips(benchmark::State& state) {
    application();
    const int devices = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<Device>> links;
    for (int i = 0; i < devices; ++i) {
        links.push_back(std::make_unique<Device>());
        if (!links.back()->communicator.isConnected()) {
            state.SkipWithError("no connection to a projector");
            return;
        }
    }
    for (auto _ : state) {
        std::atomic<int> failures{0};
        std::vector<std::thread> callers;
        for (const auto& link : links)
            callers.emplace_back([&failures, &link] {
                for (int i = 0; i < kRoundTrips; ++i)
                    if (link->communicator.request8060().toInt() != 0)
                        ++failures;
            });
        for (std::thread& caller : callers)
            caller.join();
        if (failures.load() != 0) {
            state.SkipWithError("a request went unanswered");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips * devices);
}
BENCHMARK(BM_CommunicatorRoundTrips)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same requests by a client on the caller's thread, in synchronous mode, with
// no hand-over.
void BM_ClientOnTheCallersThreadRoundTrips(benchmark::State& state) {
    application();
    PlyraTest::FakePqzProjector projector;
    projector.tcp().setRecording(false);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(projector.port()));
    if (!socket.waitForConnected(5000)) {
        state.SkipWithError("no connection to the projector");
        return;
    }
    LibClientApi::CClientApi client;
    client.setIODevice(&socket);
    client.setSynchronousMode(LibKelvra::CPqzClientBase::SynchronousMode);
    for (auto _ : state) {
        for (int i = 0; i < kRoundTrips; ++i)
            if (client.request8060().toInt() != 0) {
                state.SkipWithError("a request went unanswered");
                return;
            }
    }
    client.setIODevice(nullptr);
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
}
BENCHMARK(BM_ClientOnTheCallersThreadRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
