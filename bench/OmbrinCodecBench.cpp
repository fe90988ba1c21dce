#include "DeviceManager/Ombrin/GetBlackLevelBlendType.h"
#include "DeviceManager/Ombrin/PngBlendEncoders.h"
#include "DeviceManager/Ombrin/codec/BinaryBuilder.h"
#include "DeviceManager/Ombrin/codec/CodecFormat.h"
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"
#include "DeviceManager/Ombrin/image/BlendImageKernels.h"
#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/PngFile.h"

#include "BenchThreads.h"
#include "ParallelAnchor.h"
#include "ShareNothingCeiling.h"
#include "Transforms/Testing/Fields.h"
#include <benchmark/benchmark.h>
#include <png.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <zlib.h>

#include <atomic>
#include <csetjmp>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

// What share-nothing work gets from the threads of this run, beside which the rows on several
// threads are read (ShareNothingCeiling.h).
PLYRA_SHARE_NOTHING_CEILING();

namespace {

using namespace Vento4CodecLib;
using Halvane::Transforms::VectorField;
using Halvane::Transforms::Testing::CountingField;
using Halvane::Transforms::Testing::FunctionField;
using Codec = std::unique_ptr<IVento4Codec, ReleaseCodec>;

std::vector<std::uint8_t> randomBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937 random(1);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

void BM_Checksum16(benchmark::State& state) {
    const auto bytes = randomBytes(8 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(checksum16(bytes.data(), bytes.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_Checksum16);

void BM_ZlibCrc32(benchmark::State& state) {
    const auto bytes = randomBytes(8 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_ZlibCrc32);

// 8 MB in appends of 64 bytes, then joined.
void BM_BuilderAppendConcatenate(benchmark::State& state) {
    const auto piece = randomBytes(64);
    for (auto _ : state) {
        BinaryBuilder builder(0x8000);
        for (int i = 0; i < (8 << 20) / 64; ++i)
            builder.append(piece.data(), piece.size());
        std::uint64_t length = 0;
        benchmark::DoNotOptimize(builder.concatenate(length));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (8 << 20));
}
BENCHMARK(BM_BuilderAppendConcatenate);

void BM_Memcpy8MB(benchmark::State& state) {
    const auto bytes = randomBytes(8 << 20);
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_Memcpy8MB);

FunctionField cylinderWithKeystone() {
    return FunctionField(1920, 1080, [](float x, float y) {
        const float u = (x - 960.0f) / 960.0f;
        const float bulge = 6.0f * (1.0f - u * u);
        const float keystone = 1.0f - 0.04f * (y / 1080.0f);
        return Point<float, 2>{960.0f + (x - 960.0f) * keystone, y + bulge - 6.0f};
    });
}

// The points one encode asks the field for, grouped by the input row they belong to, in the
// order asked: row y's are points[begin[y]] … points[begin[y + 1] − 1]. Empty when the encode failed
// or asked a point off the input rows.
struct FieldCalls {
    std::vector<Point<float, 2>> points;
    std::vector<std::size_t> begin;
};

bool encodeOnce(const VectorField& field) {
    Codec codec(createVento4Codec());
    BinaryBuilder builder(0x8000);
    const HRESULT status = codec->encodeWarp(builder, field, true, false, u"", Constraints());
    benchmark::DoNotOptimize(builder.currentOffset());
    return status == S_OK;
}

// Records one encode of `field` on one thread. The encoder asks every point at the y of the row
// it encodes, so the y of a call names its row.
FieldCalls encoderCalls(const FunctionField& field) {
    CountingField counting(field, true);
    {
        PlyraBench::ThreadLimit one(1);
        if (!encodeOnce(counting))
            return {};
    }
    const int rows = field.getInputHeight();
    std::vector<std::vector<Point<float, 2>>> byRow(static_cast<std::size_t>(rows));
    for (const Point<float, 2>& point : counting.coordinates()) {
        const int y = static_cast<int>(point.y);
        if (float(y) != point.y || y < 0 || y >= rows)
            return {};
        byRow[static_cast<std::size_t>(y)].push_back(point);
    }
    FieldCalls calls;
    calls.begin.push_back(0);
    for (const auto& row : byRow) {
        calls.points.insert(calls.points.end(), row.begin(), row.end());
        calls.begin.push_back(calls.points.size());
    }
    return calls;
}

// The calls of one encode of the cylinder/keystone warp, recorded the first time they are asked for.
const FieldCalls& cylinderWithKeystoneCalls() {
    static const FieldCalls calls = encoderCalls(cylinderWithKeystone());
    return calls;
}

// The anchors: bare parallel loops over the rows of the field's own calls, summed into a sink.
// mapX at x = −1 … W − 1 of every row: the points each row of the encoder asks first.
void bareRowMapX(const FunctionField& field) {
    const int width = field.getInputWidth();
    std::atomic<double> sink{0};
    tbb::parallel_for(tbb::blocked_range<int>(0, field.getInputHeight()), [&](const tbb::blocked_range<int>& rows) {
        double sum = 0;
        for (int y = rows.begin(); y < rows.end(); ++y)
            for (int x = -1; x < width; ++x)
                sum += field.mapX(float(x), float(y));
        sink = sink + sum;
    });
    benchmark::DoNotOptimize(sink.load());
}

// map at exactly the points the encoder asks, row by row in its order.
void bareEncoderMapCalls(const FunctionField& field, const FieldCalls& calls) {
    std::atomic<double> sink{0};
    const int rowCount = static_cast<int>(calls.begin.size()) - 1;
    tbb::parallel_for(tbb::blocked_range<int>(0, rowCount), [&](const tbb::blocked_range<int>& rows) {
        double sum = 0;
        for (int y = rows.begin(); y < rows.end(); ++y)
            for (std::size_t i = calls.begin[std::size_t(y)]; i < calls.begin[std::size_t(y) + 1]; ++i) {
                const Point<float, 2> mapped = field.map(calls.points[i].x, calls.points[i].y);
                sum += double(mapped.x) + double(mapped.y);
            }
        sink = sink + sum;
    });
    benchmark::DoNotOptimize(sink.load());
}

// With `calls` (the encoder's own on this field), the row on one thread also reports its time
// over each anchor's on the same field: `of_row_mapx` and `of_encoder_calls`, the medians of
// three rounds after the loop, each an encode then the two anchors, all on one thread.
void encodeWarpBench(benchmark::State& state, const FunctionField& field, const FieldCalls* calls = nullptr) {
    const int threads = PlyraBench::threadCount(state.range(0));
    const auto run = [&] {
        if (!encodeOnce(field))
            state.SkipWithError("the warp was not encoded");
    };
    {
        PlyraBench::ThreadLimit limit(threads);
        for (auto _ : state)
            run();
    }
    PlyraBench::reportScaling(state, threads, [&](int) { return PlyraBench::secondsOf(run); });
    if (threads != 1 || !calls || state.error_occurred())
        return;
    PlyraBench::ThreadLimit one(1);
    std::vector<double> overRowMapX, overEncoderCalls;
    for (int round = 0; round < 3; ++round) {
        const double encode = PlyraBench::secondsOf(run);
        overRowMapX.push_back(encode / PlyraBench::secondsOf([&] { bareRowMapX(field); }));
        overEncoderCalls.push_back(encode / PlyraBench::secondsOf([&] { bareEncoderMapCalls(field, *calls); }));
    }
    state.counters["of_row_mapx"] = PlyraBench::ceiling::median(overRowMapX);
    state.counters["of_encoder_calls"] = PlyraBench::ceiling::median(overEncoderCalls);
}

void BM_EncodeWarpIdentity(benchmark::State& state) {
    encodeWarpBench(state, FunctionField::identity(1920, 1080));
}
BENCHMARK(BM_EncodeWarpIdentity)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeWarpCylinderKeystone(benchmark::State& state) {
    const FunctionField field = cylinderWithKeystone();
    const FieldCalls& calls = cylinderWithKeystoneCalls();
    if (calls.points.empty()) {
        state.SkipWithError("the encoder's calls were not recorded");
        return;
    }
    encodeWarpBench(state, field, &calls);
}
BENCHMARK(BM_EncodeWarpCylinderKeystone)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// An anchor's rows: `anchor` timed in the row's loop on the row's threads. On all threads it is
// a reference only while they beat one thread (ParallelAnchor.h).
template <typename Anchor>
void anchorBench(benchmark::State& state, const Anchor& anchor) {
    const int threads = PlyraBench::threadCount(state.range(0));
    double seconds = 0;
    {
        PlyraBench::ThreadLimit limit(threads);
        for (auto _ : state)
            seconds += PlyraBench::secondsOf(anchor);
    }
    PlyraBench::rejectWhenSlowerThanOneThread(state, threads, seconds / double(state.iterations()), [&] {
        PlyraBench::ThreadLimit one(1);
        return PlyraBench::secondsOf(anchor);
    });
}

// A reference of each row's first W + 1 points only, as mapX: fewer calls than the encoder makes,
// whose crossings' searches and reach past a row's points ask more (BM_BareEncoderMapCalls).
void BM_BareRowMapX(benchmark::State& state) {
    const FunctionField field = cylinderWithKeystone();
    anchorBench(state, [&] { bareRowMapX(field); });
}
BENCHMARK(BM_BareRowMapX)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference of the encoder's own field calls: map at every point one encode of the same warp
// asks, recorded once before the loop (untimed), row by row as the encoder asks them.
void BM_BareEncoderMapCalls(benchmark::State& state) {
    const FunctionField field = cylinderWithKeystone();
    const FieldCalls& calls = cylinderWithKeystoneCalls();
    if (calls.points.empty()) {
        state.SkipWithError("the encoder's calls were not recorded");
        return;
    }
    anchorBench(state, [&] { bareEncoderMapCalls(field, calls); });
    const double rows = double(calls.begin.size() - 1);
    state.counters["calls"] = double(calls.points.size());
    state.counters["calls_per_row"] = double(calls.points.size()) / rows;
}
BENCHMARK(BM_BareEncoderMapCalls)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// How soon a changed token ends an encode: the token changes before the call.
void BM_EncodeWarpCancelled(benchmark::State& state) {
    const FunctionField field = FunctionField::identity(1920, 1080);
    std::atomic<int> token{1};
    for (auto _ : state) {
        Codec codec(createVento4Codec());
        codec->setCancellation(0, &token);
        BinaryBuilder builder(0x8000);
        if (codec->encodeWarp(builder, field, true, false, u"", Constraints()) != E_ABORT)
            state.SkipWithError("not cancelled");
    }
}
BENCHMARK(BM_EncodeWarpCancelled)->Unit(benchmark::kMicrosecond);

std::vector<std::vector<std::uint16_t>> blendPlanes() {
    std::vector<std::vector<std::uint16_t>> planes(3, std::vector<std::uint16_t>(1920 * 1080));
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 12);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x) {
                const double edge = x < 1700 ? 1.0 : std::max(0.0, 1.0 - (x - 1700) / 220.0);
                planes[c][std::size_t(y) * 1920 + x] =
                    static_cast<std::uint16_t>(std::clamp(32768 * edge * edge + noise(random), 0.0, 32768.0));
            }
    return planes;
}

// The blend codec on the three noisy planes: the fast search and the exhaustive one (first
// argument 1 or 0), on one thread and on all (second argument 1 or 0). On all threads it reports
// its efficiency beside the share-nothing ceiling; the copy of the planes is timed in neither.
void BM_EncodeBlend(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(1)));
    const auto source = blendPlanes();
    std::vector<std::vector<std::uint16_t>> planes;
    std::vector<BlendChannel> channels;
    const auto prepare = [&] {
        planes = source;
        channels.clear();
        for (auto& plane : planes)
            channels.push_back(BlendChannel{plane.data(), 1920, 1080, 3840, 0});
    };
    const auto encode = [&] {
        Codec codec(createVento4Codec());
        BinaryBuilder builder(0x8000);
        BlendStatistics statistics;
        codec->encodeBlend(builder, channels, u"", WhiteLevelBlend, statistics, state.range(0) != 0);
        benchmark::DoNotOptimize(builder.currentOffset());
    };
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        encode();
    }
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(1)), [&](int) {
        prepare();
        return PlyraBench::secondsOf(encode);
    });
}
BENCHMARK(BM_EncodeBlend)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->ArgNames({"fast", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reference of the blend codec: zlib's compress of the same 16-bit planes, one thread.

void BM_ZlibCompressBlend(benchmark::State& state) {
    const auto planes = blendPlanes();
    std::vector<std::uint8_t> bytes;
    for (const auto& plane : planes)
        bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(plane.data()),
                     reinterpret_cast<const std::uint8_t*>(plane.data() + plane.size()));
    std::vector<std::uint8_t> out(compressBound(uLong(bytes.size())));
    for (auto _ : state) {
        uLongf length = uLongf(out.size());
        compress(out.data(), &length, bytes.data(), uLong(bytes.size()));
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_ZlibCompressBlend)->Unit(benchmark::kMillisecond);

void BM_DecodeBlend(benchmark::State& state) {
    auto planes = blendPlanes();
    std::vector<BlendChannel> channels;
    for (auto& plane : planes)
        channels.push_back(BlendChannel{plane.data(), 1920, 1080, 3840, 0});
    Codec codec(createVento4Codec());
    const std::string path = "/tmp/OmbrinCodecBench-" + std::to_string(::getpid()) + ".K7VB";
    codec->encodeWhiteBlendToFile(channels, path, u"");
    for (auto _ : state) {
        DecodedBlend decoded;
        codec->decodeBlendFile(path, decoded);
        benchmark::DoNotOptimize(decoded.channels.data());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_DecodeBlend)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompressBlend(benchmark::State& state) {
    const auto planes = blendPlanes();
    std::vector<std::uint8_t> bytes;
    for (const auto& plane : planes)
        bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(plane.data()),
                     reinterpret_cast<const std::uint8_t*>(plane.data() + plane.size()));
    std::vector<std::uint8_t> packed(compressBound(uLong(bytes.size())));
    uLongf packedLength = uLongf(packed.size());
    compress(packed.data(), &packedLength, bytes.data(), uLong(bytes.size()));
    std::vector<std::uint8_t> out(bytes.size());
    for (auto _ : state) {
        uLongf length = uLongf(out.size());
        uncompress(out.data(), &length, packed.data(), packedLength);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_ZlibUncompressBlend)->Unit(benchmark::kMillisecond);

std::shared_ptr<image_t> floatBlend(float value) {
    auto image = std::make_shared<image_t>(GREY_FLOAT, 1920, 1080);
    const PixelAccessor<GREY_FLOAT> pixels(*image);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            pixels(x, y) = value * float(x) / 1920.0f;
    return image;
}

// The black-level PNG encoder and its fixed-point kernel alone, on one thread and on all; on all
// they report their efficiency beside the share-nothing ceiling.
void BM_PngBlackLevelEncoder(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    Halvane::ColorBlendParams params;
    for (int c = 0; c < 3; ++c)
        params.images.push_back(floatBlend(0.125f));
    const auto encode = [&] { benchmark::DoNotOptimize(Halvane::PNGBlackLevelBlendEncode(params).bytes.size()); };
    for (auto _ : state)
        encode();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(encode); });
}
BENCHMARK(BM_PngBlackLevelEncoder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlackLevelKernelAlone(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    const auto image = floatBlend(0.125f);
    const auto convert = [&] { benchmark::DoNotOptimize(toBlackLevelFixedPointSamples(*image).data()); };
    for (auto _ : state)
        convert();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(convert); });
}
BENCHMARK(BM_BlackLevelKernelAlone)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// libpng alone writing the image the black-level encoder writes: the same 16-bit RGB pixels,
// the same header and "xml" text, the default compression and filters, big-endian samples, into
// memory. The row checks that its bytes are the encoder's.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool writeRgb16WithLibpng(const image_t& rgb, const std::string& xml, std::vector<std::uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(rgb.height()));
    auto* pixels = const_cast<std::uint8_t*>(rgb.pixels());
    for (int y = 0; y < rgb.height(); ++y)
        rows[std::size_t(y)] = pixels + std::size_t(y) * std::size_t(rgb.width()) * 6;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendPngBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 16, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    char key[] = "xml";
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = key;
    text.text = const_cast<char*>(xml.c_str());
    if (!xml.empty())
        png_set_text(png, info, &text, 1);
    png_write_png(png, info, PNG_TRANSFORM_SWAP_ENDIAN, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void BM_LibpngSameRgb16Image(benchmark::State& state) {
    Halvane::ColorBlendParams params;
    for (int c = 0; c < 3; ++c)
        params.images.push_back(floatBlend(0.125f));
    image_t channels[3];
    for (int c = 0; c < 3; ++c)
        channels[c] = Halvane::makeBlackLevelPngChannel(*params.images[std::size_t(c)]);
    const image_t rgb = combineGreyImages(channels, channels + 3);
    std::vector<std::uint8_t> bytes;
    if (!writeRgb16WithLibpng(rgb, params.xml, bytes) || bytes != Halvane::PNGBlackLevelBlendEncode(params).bytes) {
        state.SkipWithError("libpng did not write the encoder's bytes");
        return;
    }
    for (auto _ : state) {
        bytes.clear();
        writeRgb16WithLibpng(rgb, params.xml, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_LibpngSameRgb16Image)->Unit(benchmark::kMillisecond)->UseRealTime();

// The codec blend encoder on three white blends, on one thread and on all; on all it reports its
// efficiency beside the share-nothing ceiling.
void BM_CodecBlendEncoder(benchmark::State& state) {
    PlyraBench::ThreadLimit limit(static_cast<int>(state.range(0)));
    Halvane::ColorBlendParams params;
    for (int c = 0; c < 3; ++c)
        params.images.push_back(floatBlend(1.0f));
    const auto encode = [&] { benchmark::DoNotOptimize(Halvane::Vento4CodecBlendEncode(params).bytes.size()); };
    for (auto _ : state)
        encode();
    PlyraBench::reportScaling(state, PlyraBench::threadCount(state.range(0)),
                              [&](int) { return PlyraBench::secondsOf(encode); });
}
BENCHMARK(BM_CodecBlendEncoder)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
