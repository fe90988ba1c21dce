// Requests built and read back per second through the protocol handler, with one thread and
// with all of them (argument 0) on one shared handler, beside the same work done with the
// JSON library alone (the anchor). On all threads each row reports its efficiency beside the
// share-nothing ceiling.
#include "BenchThreads.h"
#include "ShareNothingCeiling.h"
#include "protocol/JsonProtocolHandler.h"
#include "protocol/JsonRPCProtocolHandler.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

using namespace Halvane::DeviceFramework2::Protocol;

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

constexpr int kBatch = 4096;

int threadCount(const benchmark::State& state) {
    return PlyraBench::threadCount(state.range(0));
}

Json::Value sampleParams() {
    Json::Value params(Json::objectValue);
    params["location"] = "pre";
    params["sync"] = true;
    params["points"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < 16; ++i)
        params["points"].append(i * 0.25);
    return params;
}

// One iteration: kBatch calls of `work` shared out among `threads` threads; its seconds.
template <typename Work>
double batchSeconds(int threads, const Work& work) {
    return PlyraBench::secondsOf([&] {
        PlyraBench::runShared(threads, kBatch, [&](int, int count) {
            for (int k = 0; k < count; ++k)
                work();
        });
    });
}

// The batches on the row's threads, then (on several) their scaling beside the share-nothing
// ceiling, the same batch on one thread standing for one; an anchor is also checked against
// that one thread (ParallelAnchor.h).
template <typename Work>
void runBatches(benchmark::State& state, PlyraBench::RowKind kind, const Work& work) {
    const int threads = threadCount(state);
    double seconds = 0.0;
    for (auto _ : state)
        seconds += batchSeconds(threads, work);
    state.SetItemsProcessed(state.iterations() * kBatch);
    PlyraBench::reportScaling(state, kind, threads, seconds / double(state.iterations()),
                              [&](int count) { return batchSeconds(count, work); });
}

}  // namespace

static void BM_HandlerBuildAndParse(benchmark::State& state) {
    JsonRPC::JsonRPCProtocolHandler handler;
    const Json::Value params = sampleParams();
    runBatches(state, PlyraBench::RowKind::ours, [&] {
        std::string text;
        handler.buildJsonRequest(text, "sprites:drawSprites", params);
        benchmark::DoNotOptimize(parseJson(text));
    });
}
BENCHMARK(BM_HandlerBuildAndParse)->Arg(1)->Arg(0)->UseRealTime();

static void BM_BareJsoncppBuildAndParse(benchmark::State& state) {
    const Json::Value params = sampleParams();
    std::atomic<int> ids{1};
    Json::StreamWriterBuilder writerBuilder;
    writerBuilder["indentation"] = "";
    Json::CharReaderBuilder readerBuilder;
    runBatches(state, PlyraBench::RowKind::anchor, [&] {
        Json::Value request;
        request["jsonrpc"] = "2.0";
        request["id"] = ids.fetch_add(1);
        request["method"] = "sprites:drawSprites";
        request["params"] = params;
        const std::string text = Json::writeString(writerBuilder, request) + "\n";
        const std::unique_ptr<Json::CharReader> reader(readerBuilder.newCharReader());
        Json::Value parsed;
        std::string errors;
        reader->parse(text.data(), text.data() + text.size(), &parsed, &errors);
        benchmark::DoNotOptimize(parsed);
    });
}
BENCHMARK(BM_BareJsoncppBuildAndParse)->Arg(1)->Arg(0)->UseRealTime();
