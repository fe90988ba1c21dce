// Image marshalling, the work behind every blend, black-level and content image sent to a
// JSON-RPC device: the grey-level run-length code of a 1920 x 1200 image and the colour code
// of a 1920 x 1080 image, written and read, for a constant image, a horizontal ramp and
// noise, on 1 thread and on all threads (the pixel sampling runs in parallel over the rows;
// the code itself is sequential). The two encoders, whose sampling is parallel, report their
// efficiency on all threads beside the share-nothing ceiling; the decoders read their code on
// one thread whatever the limit, so their thread argument only shows that the limit costs them
// nothing, and they report none. Beside them: memcpy of the same floats (the least any
// conversion costs) and zlib's compress() of the same pixels as 8-bit bytes (the other
// coding a device may be sent). A conversion above 200 ms prints its time.
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "BenchThreads.h"
#include "ShareNothingCeiling.h"

#include "Devices/ColorImages.h"
#include "Devices/Images.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

enum Pattern { Constant = 0, Ramp = 1, Noise = 2 };

constexpr int kGreyWidth = 1920;
constexpr int kGreyHeight = 1200;
constexpr int kColourWidth = 1920;
constexpr int kColourHeight = 1080;

std::vector<float> values(int count, int width, Pattern pattern) {
    std::vector<float> out(static_cast<std::size_t>(count));
    std::mt19937 random(12);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
        switch (pattern) {
        case Constant: out[i] = 0.75f; break;
        case Ramp: out[i] = static_cast<float>(i % width) / static_cast<float>(width - 1); break;
        case Noise: out[i] = unit(random); break;
        }
    }
    return out;
}

std::unique_ptr<RasterGrayscaleImage> greyImage(Pattern pattern) {
    const std::vector<float> v = values(kGreyWidth * kGreyHeight, kGreyWidth, pattern);
    std::unique_ptr<float[]> data(new float[v.size()]);
    std::copy(v.begin(), v.end(), data.get());
    return std::make_unique<RasterGrayscaleImage>(kGreyWidth, kGreyHeight, data.release());
}

std::unique_ptr<RasterRGBImage> colourImage(Pattern pattern) {
    const std::vector<float> v = values(3 * kColourWidth * kColourHeight, 3 * kColourWidth, pattern);
    std::unique_ptr<float[]> data(new float[v.size()]);
    std::copy(v.begin(), v.end(), data.get());
    return std::make_unique<RasterRGBImage>(kColourWidth, kColourHeight, data.release(), true);
}

void setLabel(benchmark::State& state) {
    static const char* names[] = {"constant", "ramp", "noise"};
    state.SetLabel(std::string(names[state.range(0)]) + (state.range(1) == 0 ? ", all threads" : ", 1 thread"));
}

void BM_GreyRleEncode(benchmark::State& state) {
    PlyraBench::ThreadLimit threads(static_cast<int>(state.range(1)));
    const auto image = greyImage(static_cast<Pattern>(state.range(0)));
    const GrayscaleImage* grey = image.get();
    std::size_t characters = 0;
    const auto encode = [&] {
        Json::Value object = Jaydev::MarshalJson::instance().toJson("GrayscaleImage", grey, {});
        characters = object["raster"].asString().size();
        benchmark::DoNotOptimize(object);
    };
    for (auto _ : state)
        encode();
    state.counters["characters"] = static_cast<double>(characters);
    state.SetBytesProcessed(state.iterations() * kGreyWidth * kGreyHeight * 4);
    setLabel(state);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)),
                              [&](int) { return PlyraBench::secondsOf(encode); });
}

void BM_GreyRleDecode(benchmark::State& state) {
    PlyraBench::ThreadLimit threads(static_cast<int>(state.range(1)));
    const auto image = greyImage(static_cast<Pattern>(state.range(0)));
    const GrayscaleImage* grey = image.get();
    const Json::Value object = Jaydev::MarshalJson::instance().toJson("GrayscaleImage", grey, {});
    for (auto _ : state) {
        void* read = Jaydev::MarshalJson::instance().fromJson(object, "GrayscaleImage");
        benchmark::DoNotOptimize(read);
        Jaydev::MarshalJson::instance().destroy("GrayscaleImage", read);
    }
    state.SetBytesProcessed(state.iterations() * kGreyWidth * kGreyHeight * 4);
    setLabel(state);
}

void BM_ColourRleEncode(benchmark::State& state) {
    PlyraBench::ThreadLimit threads(static_cast<int>(state.range(1)));
    const auto image = colourImage(static_cast<Pattern>(state.range(0)));
    const RGBImage* colour = image.get();
    const auto encode = [&] {
        Json::Value object = Jaydev::MarshalJson::instance().toJson("RGBImage", colour, {});
        benchmark::DoNotOptimize(object);
    };
    for (auto _ : state)
        encode();
    state.SetBytesProcessed(state.iterations() * kColourWidth * kColourHeight * 12);
    setLabel(state);
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)),
                              [&](int) { return PlyraBench::secondsOf(encode); });
}

void BM_ColourRleDecode(benchmark::State& state) {
    PlyraBench::ThreadLimit threads(static_cast<int>(state.range(1)));
    const auto image = colourImage(static_cast<Pattern>(state.range(0)));
    const RGBImage* colour = image.get();
    const Json::Value object = Jaydev::MarshalJson::instance().toJson("RGBImage", colour, {});
    for (auto _ : state) {
        void* read = Jaydev::MarshalJson::instance().fromJson(object, "RGBImage");
        benchmark::DoNotOptimize(read);
        Jaydev::MarshalJson::instance().destroy("RGBImage", read);
    }
    state.SetBytesProcessed(state.iterations() * kColourWidth * kColourHeight * 12);
    setLabel(state);
}

// The reference: copying the grey image's floats once.
void BM_MemcpyGreyFloats(benchmark::State& state) {
    const std::vector<float> source = values(kGreyWidth * kGreyHeight, kGreyWidth, Ramp);
    std::vector<float> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(float));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(source.size() * sizeof(float)));
}

// The reference: zlib's compress() of the grey pixels as bytes, as the "ZLIB" coding sends them.
void BM_ZlibCompressGreyBytes(benchmark::State& state) {
    const std::vector<float> v = values(kGreyWidth * kGreyHeight, kGreyWidth, static_cast<Pattern>(state.range(0)));
    std::vector<Bytef> bytes(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        bytes[i] = static_cast<Bytef>(v[i] * 255.0f + 0.5f);
    std::vector<Bytef> out(compressBound(bytes.size()));
    uLongf length = 0;
    for (auto _ : state) {
        length = out.size();
        compress(out.data(), &length, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(length);
    }
    state.counters["compressed"] = static_cast<double>(length);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes.size()));
    static const char* names[] = {"constant", "ramp", "noise"};
    state.SetLabel(names[state.range(0)]);
}

void patternsAndThreads(benchmark::internal::Benchmark* b) {
    for (int pattern : {Constant, Ramp, Noise}) {
        b->Args({pattern, 1});
        b->Args({pattern, 0});
    }
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_GreyRleEncode)->Apply(patternsAndThreads);
BENCHMARK(BM_GreyRleDecode)->Apply(patternsAndThreads);
BENCHMARK(BM_ColourRleEncode)->Apply(patternsAndThreads);
BENCHMARK(BM_ColourRleDecode)->Apply(patternsAndThreads);
BENCHMARK(BM_MemcpyGreyFloats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompressGreyBytes)->Arg(Constant)->Arg(Ramp)->Arg(Noise)->Unit(benchmark::kMillisecond);

// JSON-RPC exchanges: typed calls on the scripted link (what one exchange costs the library
// itself: request text, framing, reply parsing and the result's conversion; the receive buffer
// is the connection's one allocation and is reused by every call), and one request carrying
// four 1920 x 1080 grey images (about 16 MB of text) to the JSON-RPC peer on 127.0.0.1, beside
// the same exchange on a bare socket (request text built, reply text built and read back).
#include "DeviceManager/Jaydev/JsonConnection.h"

#include "JsonRpcPeer.h"

#include "Communicator/EthernetCommunicator.h"
#include "Testing/ScriptedCommunicator.h"

#include <log4cxx/logger.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace {

// As the program runs: the library's debug lines (which copy whole request texts) are off.
void quietLibraryLog() {
    log4cxx::Logger::getLogger("DeviceManager.Jaydev")->setLevel(log4cxx::Level::getInfo());
}

std::string replyFor(const std::string& request, const std::string& result) {
    const std::string text = request.substr(0, request.find('\n'));
    return "{\"id\":" + PlyraTest::JsonRpcPeer::idOf(text).asString() + ",\"result\":" + result + "}" +
           std::string(1, '\0');
}

void BM_TypedGetModelScripted(benchmark::State& state) {
    quietLibraryLog();
    ScriptedCommunicator communicator(L"bench");
    communicator.setResponder([](const std::string& request) { return replyFor(request, "\"M1\""); });
    Jaydev::JsonConnection connection(&communicator);
    const Json::Value noArguments(Json::arrayValue);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            std::wstring model = connection.callInternal<std::wstring>("StatusInterface::getModel", noArguments, 10000);
            benchmark::DoNotOptimize(model);
        }
        state.PauseTiming();
        communicator.clearWrites();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetLabel("items/s = typed calls per second");
}

/// The parameters of one request with four grey images (a horizontal ramp each).
const Json::Value& fourGreyImages() {
    static const Json::Value params = [] {
        Json::Value list(Json::arrayValue);
        for (int i = 0; i < 4; ++i) {
            std::vector<float> v(static_cast<std::size_t>(kColourWidth) * kColourHeight);
            for (std::size_t p = 0; p < v.size(); ++p)
                v[p] = static_cast<float>((p + static_cast<std::size_t>(i) * 7) % kColourWidth) /
                       static_cast<float>(kColourWidth - 1);
            std::unique_ptr<float[]> data(new float[v.size()]);
            std::copy(v.begin(), v.end(), data.get());
            RasterGrayscaleImage image(kColourWidth, kColourHeight, data.release());
            const GrayscaleImage* grey = &image;
            list.append(Jaydev::MarshalJson::instance().toJson("GrayscaleImage", grey, {}));
        }
        return list;
    }();
    return params;
}

void BM_FourGreyImagesToJsonPeer(benchmark::State& state) {
    quietLibraryLog();
    PlyraTest::JsonRpcPeer peer;
    peer.setRecording(false);
    peer.setResponder([](const PlyraTest::JsonRpcPeer::Request& request) {
        return std::vector<std::string>{replyFor(request.text, "0")};
    });
    EthernetCommunicator communicator(L"127.0.0.1", peer.port());
    Jaydev::JsonConnection connection(&communicator);
    const Json::Value& params = fourGreyImages();
    const std::size_t bytes =
        Jaydev::JsonConnection::buildRequestString("BlendingInterface::setImages", Json::Value(1), params).size() + 1;
    for (auto _ : state)
        connection.callInternal<void>("BlendingInterface::setImages", params, 10000);
    state.counters["request bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes));
}

// The part of the peer figure that is the request text alone (written compactly, line feed).
void BM_FourGreyImagesRequestText(benchmark::State& state) {
    const Json::Value& params = fourGreyImages();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text =
            Jaydev::JsonConnection::buildRequestString("BlendingInterface::setImages", Json::Value(1), params);
        bytes = text.size() + 1;
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes));
}

// The reference: the same exchange over a bare loopback socket, with the same text work on
// both sides: each round the request text is built from the images, the reader gathers the
// request up to its NUL and builds the reply text as the peer's responder does, and the caller
// reads the reply up to its NUL. What the peer row takes beyond this is the link's own cost.
void BM_FourGreyImagesBareSocket(benchmark::State& state) {
    const Json::Value& params = fourGreyImages();
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    std::thread reader([listener] {
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::vector<char> buffer(65536);
        std::string pending;
        for (;;) {
            const ssize_t count = ::recv(socket, buffer.data(), buffer.size(), 0);
            if (count <= 0)
                break;
            pending.append(buffer.data(), static_cast<std::size_t>(count));
            std::size_t end = pending.find('\0', pending.size() - static_cast<std::size_t>(count));
            while (end != std::string::npos) {
                const std::string reply = replyFor(pending.substr(0, end), "0");
                pending.erase(0, end + 1);
                std::size_t sent = 0;
                while (sent < reply.size()) {
                    const ssize_t n = ::send(socket, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    sent += static_cast<std::size_t>(n);
                }
                end = pending.find('\0');
            }
        }
        ::close(socket);
    });
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to 127.0.0.1");
    std::size_t bytes = 0;
    std::string reply;
    for (auto _ : state) {
        std::string request =
            Jaydev::JsonConnection::buildRequestString("BlendingInterface::setImages", Json::Value(1), params);
        request.push_back('\0');
        bytes = request.size();
        std::size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t count = ::send(client, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                throw std::runtime_error("send failed");
            sent += static_cast<std::size_t>(count);
        }
        reply.clear();
        char chunk[256];
        while (reply.empty() || reply.back() != '\0') {
            const ssize_t count = ::recv(client, chunk, sizeof chunk, 0);
            if (count <= 0)
                throw std::runtime_error("no answer");
            reply.append(chunk, static_cast<std::size_t>(count));
        }
        benchmark::DoNotOptimize(reply.data());
    }
    ::close(client);
    reader.join();
    ::close(listener);
    state.counters["request bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes));
}

}  // namespace

BENCHMARK(BM_TypedGetModelScripted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourGreyImagesToJsonPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourGreyImagesRequestText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourGreyImagesBareSocket)->Unit(benchmark::kMillisecond);

// Warp-fold evaluation: the 4131 map calls of a 1920 × 1080 window through the adapter, beside
// the same calls in a plain loop (the reference: what the sampling alone costs), on an
// identity and on a 30 × 50-point radial-basis warp. The evaluation itself is serial; the
// thread argument only limits what the field may use, no speed-up claim, so these rows report
// no efficiency. Cancellation: how long a superseded
// evaluation keeps running once the job counter has moved (one sample at most).
#include "DeviceManager/Jaydev/JsonWarp.h"

#include "BenchMesh.h"

#include "Transforms/RadialBasisFunction.h"
#include "Transforms/VectorField.h"

#include <atomic>
#include <chrono>

namespace {

using PlyraBench::BenchMesh;

class RbfForwardField : public Halvane::Transforms::VectorField {
public:
    explicit RbfForwardField(const Halvane::Transforms::RadialBasisFunction& function) : m_function(function) {}
    Point<float, 2> map(float x, float y) const override {
        return Point<float, 2>(m_function.mapForward(Point<double, 2>(x, y)));
    }

private:
    const Halvane::Transforms::RadialBasisFunction& m_function;
};

/// A 30 × 50 grid over 1920 × 1080 with every third point pushed sideways, solved once.
const Halvane::Transforms::RadialBasisFunction& benchRbf() {
    static const Halvane::Transforms::RadialBasisFunction function = [] {
        Halvane::Transforms::RadialBasisFunction f(1920, 1080, 30, 50);
        for (int i = 0; i < f.numPoints(); i += 3)
            f.getPointAt(i)->movePoint(4.0f, -2.5f);
        f.mapForward(Point<double, 2>(1.0, 1.0));  // solve outside the timing
        return f;
    }();
    return function;
}

const Halvane::Transforms::VectorField& benchField(int which) {
    static const Halvane::Transforms::VectorField identity;
    static const RbfForwardField rbf(benchRbf());
    return which == 0 ? identity : static_cast<const Halvane::Transforms::VectorField&>(rbf);
}

void warpArgs(benchmark::internal::Benchmark* b) {
    for (int field : {0, 1}) {
        b->Args({field, 1});
        b->Args({field, 0});
    }
}

void BM_EvaluateWarp(benchmark::State& state) {
    PlyraBench::ThreadLimit threads(static_cast<int>(state.range(1)));
    state.SetLabel(std::string(state.range(0) == 0 ? "identity" : "radial basis 30x50") +
                   (state.range(1) == 0 ? ", all threads" : ", 1 thread"));
    ScriptedCommunicator communicator;
    Jaydev::JsonWarp warp(&communicator);
    BenchMesh mesh(benchField(static_cast<int>(state.range(0))));
    const std::atomic<int> job{1};
    std::size_t segments = 0;
    for (auto _ : state) {
        warp.evaluateWarp(
            &mesh, [&](WarpLineSegmentList list) { segments = list.size(); }, {}, 1, &job);
        benchmark::ClobberMemory();
    }
    state.counters["segments"] = static_cast<double>(segments);
    state.SetItemsProcessed(state.iterations() * 4131);
}

/// The reference: the same 4131 map calls in a plain loop.
void BM_EvaluateWarpPlainMapLoop(benchmark::State& state) {
    PlyraBench::ThreadLimit threads(static_cast<int>(state.range(1)));
    state.SetLabel(std::string(state.range(0) == 0 ? "identity" : "radial basis 30x50") +
                   (state.range(1) == 0 ? ", all threads" : ", 1 thread"));
    const Halvane::Transforms::VectorField& field = benchField(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        float sum = 0.0f;
        for (int sample = 0; sample < 1377; ++sample) {
            const float x = static_cast<float>(sample % 51) * 37.6f;
            const float y = static_cast<float>(sample / 51) * 40.0f;
            sum += field.map(x, y).x + field.map(x, y + 1.0f).y + field.map(x + 1.0f, y).x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 4131);
}

/// From the counter's change (made inside one map call) to the evaluation's return.
class CancellingField : public Halvane::Transforms::VectorField {
public:
    CancellingField(std::atomic<int>& job, int after) : m_job(job), m_after(after) {}
    Point<float, 2> map(float x, float y) const override {
        if (++m_calls == m_after) {
            m_job.fetch_add(1);
            m_changedAt = std::chrono::steady_clock::now();
        }
        return Point<float, 2>(x, y);
    }
    void reset() { m_calls = 0; }
    std::chrono::steady_clock::time_point changedAt() const { return m_changedAt; }

private:
    std::atomic<int>& m_job;
    const int m_after;
    mutable int m_calls = 0;
    mutable std::chrono::steady_clock::time_point m_changedAt;
};

void BM_EvaluateWarpCancellationLatency(benchmark::State& state) {
    ScriptedCommunicator communicator;
    Jaydev::JsonWarp warp(&communicator);
    std::atomic<int> job{0};
    CancellingField field(job, 2000);
    BenchMesh mesh(field);
    double totalNs = 0.0;
    for (auto _ : state) {
        field.reset();
        const int mine = job.load();
        warp.evaluateWarp(
            &mesh, [](WarpLineSegmentList) {}, {}, mine, &job);
        totalNs +=
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - field.changedAt()).count();
    }
    state.counters["ns after the change"] = totalNs / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_EvaluateWarp)->Apply(warpArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateWarpPlainMapLoop)->Apply(warpArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateWarpCancellationLatency)->Unit(benchmark::kMicrosecond);

// Test-pattern upload: a 1920 × 1080 image of 8-bit RGB and of 16-bit RGBA (a smooth two-way
// gradient, as generated patterns are) written as PNG, coded as base64 and sent through the
// upload adapter to a scripted device, beside the PNG writer alone (the anchor: what the
// upload costs at the least). PNG writing and base64 are serial; the thread argument only
// limits what the rest may use, no speed-up claim, so these rows report no efficiency.
#include "DeviceManager/Jaydev/JsonUploadTestPattern.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"

#include <cstdint>

namespace {

constexpr int kPatternWidth = 1920;
constexpr int kPatternHeight = 1080;

const image_t& gradientPattern(std::int32_t format) {
    static const auto make = [](std::int32_t f) {
        image_t image(f, kPatternWidth, kPatternHeight);
        const int channels = imageChannelCount(f);
        const bool wide = imageDepthCode(f) == 0x10;
        const int top = wide ? 65535 : 255;
        std::uint8_t* out = image.pixels();
        for (int y = 0; y < kPatternHeight; ++y) {
            for (int x = 0; x < kPatternWidth; ++x) {
                const int samples[4] = {x * top / (kPatternWidth - 1), y * top / (kPatternHeight - 1),
                                        (x + y) * top / (kPatternWidth + kPatternHeight - 2), top};
                for (int c = 0; c < channels; ++c) {
                    *out++ = static_cast<std::uint8_t>(samples[c] & 0xff);
                    if (wide)
                        *out++ = static_cast<std::uint8_t>(samples[c] >> 8);
                }
            }
        }
        return image;
    };
    static const image_t rgb8 = make(RGB_8);
    static const image_t rgba16 = make(RGBA_16);
    return format == RGB_8 ? rgb8 : rgba16;
}

void uploadArgs(benchmark::internal::Benchmark* b) {
    for (std::int32_t format : {RGB_8, RGBA_16}) {
        b->Args({format, 1});
        b->Args({format, 0});
    }
}

void setUploadLabel(benchmark::State& state) {
    state.SetLabel(std::string(state.range(0) == RGB_8 ? "RGB 8" : "RGBA 16") +
                   (state.range(1) == 0 ? ", all threads" : ", 1 thread"));
}

void BM_UploadTestPattern(benchmark::State& state) {
    quietLibraryLog();
    PlyraBench::ThreadLimit threads(static_cast<int>(state.range(1)));
    setUploadLabel(state);
    const image_t& image = gradientPattern(static_cast<std::int32_t>(state.range(0)));
    ScriptedCommunicator communicator(L"bench");
    communicator.setResponder([](const std::string& request) { return replyFor(request, "0"); });
    Jaydev::JsonUploadTestPattern upload(&communicator);
    std::size_t sent = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(upload.uploadTestPattern(image, L"", L"bench", 1000));
        state.PauseTiming();
        sent = communicator.written().size();
        communicator.clearWrites();
        state.ResumeTiming();
    }
    state.counters["request bytes"] = static_cast<double>(sent);
    state.SetBytesProcessed(state.iterations() * image.sizeInBytes());
}

void BM_WritePngToBuffer(benchmark::State& state) {
    PlyraBench::ThreadLimit threads(static_cast<int>(state.range(1)));
    setUploadLabel(state);
    const image_t& image = gradientPattern(static_cast<std::int32_t>(state.range(0)));
    std::size_t written = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> png;
        if (!writePngToBuffer(png, image))
            state.SkipWithError("the PNG writer refused the image");
        written = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["PNG bytes"] = static_cast<double>(written);
    state.SetBytesProcessed(state.iterations() * image.sizeInBytes());
}

}  // namespace

BENCHMARK(BM_UploadTestPattern)->Apply(uploadArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePngToBuffer)->Apply(uploadArgs)->Unit(benchmark::kMillisecond);
