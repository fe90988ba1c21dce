// Requests built and read back per second through the protocol handler, with one thread and
// with all of them (argument 0) on one shared handler, beside the same work done with the
// JSON library alone.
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

template <typename Work>
void runBatches(benchmark::State& state, Work work) {
    const int threads = threadCount(state);
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (int k = 0; k < kBatch / threads; ++k)
                    work();
            });
        for (auto& w : workers)
            w.join();
    }
    state.SetItemsProcessed(state.iterations() * (kBatch / threads) * threads);
}

}  // namespace

static void BM_HandlerBuildAndParse(benchmark::State& state) {
    JsonRPC::JsonRPCProtocolHandler handler;
    const Json::Value params = sampleParams();
    runBatches(state, [&] {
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
    runBatches(state, [&] {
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
