// Image marshalling, the work behind every blend, black-level and content image sent to a
// JSON-RPC device: the grey-level run-length code of a 1920 x 1200 image and the colour code
// of a 1920 x 1080 image, written and read, for a constant image, a horizontal ramp and
// noise, on 1 thread and on all threads (the pixel sampling runs in parallel over the rows;
// the code itself is sequential). Beside them: memcpy of the same floats (the least any
// conversion costs) and zlib's compress() of the same pixels as 8-bit bytes (the other
// coding a device may be sent). A conversion above 200 ms prints its time.
#include "DeviceManager/Jaydev/MarshalJson.h"

#include "BenchThreads.h"

#include "Devices/ColorImages.h"
#include "Devices/Images.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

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
    for (auto _ : state) {
        Json::Value object = Jaydev::MarshalJson::instance().toJson("GrayscaleImage", grey, {});
        characters = object["raster"].asString().size();
        benchmark::DoNotOptimize(object);
    }
    state.counters["characters"] = static_cast<double>(characters);
    state.SetBytesProcessed(state.iterations() * kGreyWidth * kGreyHeight * 4);
    setLabel(state);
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
    for (auto _ : state) {
        Json::Value object = Jaydev::MarshalJson::instance().toJson("RGBImage", colour, {});
        benchmark::DoNotOptimize(object);
    }
    state.SetBytesProcessed(state.iterations() * kColourWidth * kColourHeight * 12);
    setLabel(state);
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
