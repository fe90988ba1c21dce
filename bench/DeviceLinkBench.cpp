// Request and reply round trips through the web-service client, beside the same text echoed
// over a bare WebSocket, both against a peer on 127.0.0.1; one calling thread and all of them
// (argument 0) sharing one client.
#include "BenchThreads.h"
#include "ShareNothingCeiling.h"
#include "communication/QXRClient.h"

#include "WebSocketPeer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QWebSocket>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace Halvane::DeviceFramework2::Communication;

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

constexpr int kBatch = 256;

int threadCount(const benchmark::State& state) {
    return PlyraBench::threadCount(state.range(0));
}

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "DeviceLinkBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

std::vector<std::string> answerEach(const std::string& text) {
    const auto at = text.find("\"id\":");
    const auto end = text.find(',', at);
    return {"{\"id\":" + text.substr(at + 5, end - at - 5) + ",\"jsonrpc\":\"2.0\",\"result\":true}"};
}

std::vector<std::string> echo(const std::string& text) {
    return {text};
}

}  // namespace

// The calling threads share kBatch blocking calls; the client keeps every call they have in
// flight on its one connection, so on several threads the row reports its efficiency beside the
// share-nothing ceiling, one caller making the whole batch standing for one thread.
static void BM_QXRClientCall(benchmark::State& state) {
    application();
    PlyraTest::WebSocketPeer peer(nullptr, answerEach);
    QXRClient client;
    client.establishConnection(peer.url(), {}, [](std::string, const std::string&) {});
    const int threads = threadCount(state);
    const auto batch = [&](int count) {
        PlyraBench::runShared(count, kBatch, [&](int, int calls) {
            for (int k = 0; k < calls; ++k)
                benchmark::DoNotOptimize(client.call("ping", Json::Value(Json::arrayValue), 10));
        });
    };
    for (auto _ : state)
        batch(threads);
    state.SetItemsProcessed(state.iterations() * kBatch);
    PlyraBench::reportScaling(state, threads, [&](int count) { return PlyraBench::secondsOf([&] { batch(count); }); });
}
BENCHMARK(BM_QXRClientCall)->Arg(1)->Arg(0)->UseRealTime();

static void BM_BareWebSocketEcho(benchmark::State& state) {
    application();
    PlyraTest::WebSocketPeer peer(nullptr, echo);
    QWebSocket socket;
    QEventLoop loop;
    QObject::connect(&socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
    socket.open(QUrl(QString::fromStdString(peer.url())));
    loop.exec();
    const QString text = QStringLiteral("{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"ping\",\"params\":[]}\n");
    int received = 0;
    // One message in flight at a time, as a blocking call has it.
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString&) {
        if (++received == kBatch)
            loop.quit();
        else
            socket.sendTextMessage(text);
    });
    for (auto _ : state) {
        received = 0;
        socket.sendTextMessage(text);
        loop.exec();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BareWebSocketEcho)->Arg(1)->UseRealTime();
