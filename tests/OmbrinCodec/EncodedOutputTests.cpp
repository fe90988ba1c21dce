// The encoders' output held to what they wrote when every line and row ran one after the
// other on one thread: blend lines against the serial compressor kept as oracle, and whole
// blend and warp files against fingerprints of the bytes taken from that encoder.
#include "DeviceManager/Ombrin/codec/BlendCodec.h"
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"
#include "DeviceManager/Ombrin/codec/WarpEncoder.h"

#include "ByteHash.h"
#include "CodecFileReader.h"
#include "SerialLineCompressor.h"
#include "Common/HalvaneException.h"
#include "Transforms/Testing/Fields.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Vento4CodecLib;
using Halvane::DeviceFramework2::Device::Geometry::WarpEncodeSegment;
using Halvane::Transforms::Testing::FunctionField;
using PlyraTest::fnv1a64;

namespace {

using Samples = std::vector<std::uint16_t>;
using Codec = std::unique_ptr<IVento4Codec, ReleaseCodec>;

std::uint16_t clampSample(double value, double top = 32768.0) {
    return static_cast<std::uint16_t>(std::clamp(value, 0.0, top));
}

/// Lines of the shapes blends have: flat, ramps, edge ramps, noise from none to heavy, steps,
/// and lines that never compress.
struct LineShape {
    const char* name;
    std::function<double(int x, int width, std::mt19937& random)> value;
    int widestFast = 1 << 30;  ///< lines that try many levels are kept short
    int widestExhaustive = 1 << 30;
};

const std::vector<LineShape>& lineShapes() {
    static const std::vector<LineShape> shapes = {
        {"flat", [](int, int, std::mt19937&) { return 20000.0; }},
        {"ramp", [](int x, int, std::mt19937&) { return 100.0 + 3 * x; }, 1 << 30, 2000},
        {"edge",
         [](int x, int w, std::mt19937& random) {
             const double edge = x < w * 7 / 8 ? 1.0 : std::max(0.0, 1.0 - (x - w * 7 / 8) / (w / 8.0 + 1));
             return 32768 * edge * edge + std::normal_distribution<double>(0, 12)(random);
         },
         1 << 30, 64},
        {"smooth noise",
         [](int x, int w, std::mt19937& random) {
             return 16000 + 12000 * std::sin(x * 6.0 / (w + 1)) + std::normal_distribution<double>(0, 3)(random);
         },
         1 << 30, 64},
        {"heavy noise",
         [](int x, int, std::mt19937& random) {
             return 9000 + 4 * x + std::normal_distribution<double>(0, 400)(random);
         },
         2000, 35},
        // Fits whose summed error passes 2^24, where single precision rounds.
        {"very heavy noise",
         [](int x, int w, std::mt19937& random) {
             const double edge = x < w * 7 / 8 ? 1.0 : std::max(0.0, 1.0 - (x - w * 7 / 8) / (w / 8.0 + 1));
             return 32768 * edge * edge + std::normal_distribution<double>(0, 3000)(random);
         },
         1920, 13},
        {"uniform", [](int, int, std::mt19937& random) { return double(random() % 32769); }, 333, 13},
        {"steps", [](int x, int, std::mt19937&) { return double((x / 37) % 5) * 6000.0; }, 1 << 30, 333},
        {"above full scale", [](int x, int, std::mt19937& random) { return 30000.0 + (random() % 9000) + x % 7; }, 1920,
         35},
        {"alternating", [](int x, int, std::mt19937&) { return x % 2 ? 32768.0 : 0.0; }, 64, 13},
    };
    return shapes;
}

Samples makeLine(const LineShape& shape, int width, unsigned seed) {
    std::mt19937 random(seed);
    Samples line(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        line[static_cast<std::size_t>(x)] = clampSample(shape.value(x, width, random), 65535.0);
    return line;
}

struct LineResult {
    Words words;
    LineEncodeStats stats;
    std::wstring error;
};

LineResult compressNew(Samples line, bool keep, bool fast) {
    LineResult result;
    LineCompressor compressor(static_cast<std::int32_t>(line.size()), 1, keep);
    try {
        result.stats = compressor.compress(line.data(), fast, result.words);
    } catch (const HalvaneException& e) {
        result.error = e.getMessage();
    }
    return result;
}

LineResult compressSerial(const Samples& line, bool keep, bool fast) {
    LineResult result;
    try {
        result.stats = CodecTesting::serialCompressLine(line.data(), static_cast<std::int32_t>(line.size()), keep, fast,
                                                        result.words);
    } catch (const HalvaneException& e) {
        result.error = e.getMessage();
    }
    return result;
}

void expectSameLine(const LineResult& actual, const LineResult& expected) {
    EXPECT_EQ(actual.error, expected.error);
    EXPECT_EQ(actual.words, expected.words);
    EXPECT_EQ(actual.stats.level, expected.stats.level);
    EXPECT_EQ(actual.stats.iterations, expected.stats.iterations);
    EXPECT_EQ(actual.stats.compressedSize, expected.stats.compressedSize);
    EXPECT_EQ(actual.stats.thresholdIncrement, expected.stats.thresholdIncrement);
}

/// Planes of `width` x `height` samples of a noisy ramp to the right edge (the shape of an
/// edge blend), `noise` its standard deviation.
std::vector<Samples> noisyRampPlanes(std::size_t channels, int width, int height, double noise, unsigned seed,
                                     double top = 32768.0) {
    std::vector<Samples> planes(channels, Samples(std::size_t(width) * height));
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0, noise);
    const int edgeStart = width * 7 / 8;
    for (std::size_t c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double edge = x < edgeStart ? 1.0 : std::max(0.0, 1.0 - (x - edgeStart) / (width / 8.0));
                planes[c][std::size_t(y) * width + x] = clampSample(top * edge * edge + jitter(random), top);
            }
    return planes;
}

struct EncodedBlend {
    std::vector<std::uint8_t> bytes;
    BlendStatistics statistics;
};

EncodedBlend encodeBlendOf(std::vector<Samples>& planes, int width, int height, int range, BlendType kind, bool fast) {
    std::vector<BlendChannel> channels;
    for (Samples& plane : planes)
        channels.push_back(BlendChannel{plane.data(), width, height, 2 * width, range});
    EncodedBlend result;
    BinaryBuilder builder(0x8000);
    Codec(createVento4Codec())->encodeBlend(builder, channels, u"ramp", kind, result.statistics, fast);
    std::uint64_t length = 0;
    const std::uint8_t* bytes = builder.concatenate(length);
    result.bytes.assign(bytes, bytes + length);
    return result;
}

std::uint64_t statisticsHash(const BlendStatistics& statistics) {
    std::vector<std::int32_t> values;
    for (const auto& channel : statistics)
        for (const LineEncodeStats& line : channel)
            values.insert(values.end(), {line.level, line.iterations, line.compressedSize, line.thresholdIncrement});
    return fnv1a64(values.data(), values.size() * sizeof(std::int32_t));
}

}  // namespace

// Every shape at widths from one sample to wider than a block, with both searches and both
// channel flags: the same blocks, the same statistics and the same failures as the serial
// compressor.
TEST(SerialOracle, LinesAsTheSerialCompressorWroteThem) {
    const int widths[] = {1, 2, 3, 5, 13, 35, 64, 333, 1920, 4500};
    unsigned seed = 1;
    for (const LineShape& shape : lineShapes())
        for (int width : widths)
            for (bool keep : {false, true})
                for (bool fast : {true, false}) {
                    // A kept sample above full scale counts as taken, so that such a line
                    // climbs through every level: short lines show it.
                    const int widest = fast ? shape.widestFast : shape.widestExhaustive;
                    if (width > (keep ? std::min(widest, fast ? 64 : 13) : widest))
                        continue;
                    SCOPED_TRACE(::testing::Message() << shape.name << " " << width << (keep ? " keep" : "")
                                                      << (fast ? " fast" : " exhaustive"));
                    const Samples line = makeLine(shape, width, seed++);
                    expectSameLine(compressNew(line, keep, fast), compressSerial(line, keep, fast));
                }
}

// The lines of one compressor follow one another: each starts afresh, whatever the line before
// it left behind.
TEST(SerialOracle, AReusedCompressorGivesEveryLineItsOwnResult) {
    const int width = 700;
    LineCompressor compressor(width, 8, false);
    unsigned seed = 100;
    for (const LineShape& shape : lineShapes()) {
        SCOPED_TRACE(shape.name);
        Samples line = makeLine(shape, width, seed++);
        const LineResult expected = compressSerial(line, false, true);
        LineResult actual;
        try {
            actual.stats = compressor.compress(line.data(), true, actual.words);
        } catch (const HalvaneException& e) {
            actual.error = e.getMessage();
        }
        expectSameLine(actual, expected);
    }
}

// Whole files: noisy edge ramps as the bench encodes them (smaller), every channel count and
// flag, fast and exhaustive, with the fingerprints of the serial encoder's bytes and statistics.
TEST(BlendFile, NoisyRampsAsTheSerialEncoderWroteThem) {
    struct Case {
        const char* name;
        std::size_t channels;
        int width, height;
        double noise;
        double top;
        int range;
        BlendType kind;
        bool fast;
        std::uint64_t bytes, statistics;
    };
    const Case cases[] = {
        {"three channels fast", 3, 640, 40, 12, 32768, 0, WhiteLevelBlend, true, 13394997610222483352ull,
         15796151336187885211ull},
        {"three channels exhaustive", 3, 160, 12, 12, 32768, 0, WhiteLevelBlend, false, 12228723008291825481ull,
         8904149754372732680ull},
        {"one heavy channel", 1, 1500, 24, 300, 32768, 0, WhiteLevelBlend, true, 6037305451259890324ull,
         8618217772731086376ull},
        {"nine channels kept", 9, 200, 10, 40, 16384, 2, WhiteLevelBlend, true, 14868046865933502994ull,
         16976332505209433759ull},
        {"black level lowered", 3, 301, 17, 25, 65535, 0, BlackLevelBlend_Vento4_FixedOffset, true,
         12317319235625542711ull, 8401021617962126473ull},
        {"narrow", 1, 16, 50, 100, 32768, 0, WhiteLevelBlend, true, 4837052415266217112ull, 11584869323164858449ull},
    };
    unsigned seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Samples> planes = noisyRampPlanes(c.channels, c.width, c.height, c.noise, seed++, c.top);
        std::vector<Samples> serialPlanes = planes;
        const EncodedBlend encoded = encodeBlendOf(planes, c.width, c.height, c.range, c.kind, c.fast);
        EXPECT_EQ(fnv1a64(encoded.bytes), c.bytes);
        EXPECT_EQ(statisticsHash(encoded.statistics), c.statistics);
        // Line by line, the blocks the oracle makes, in the file's order.
        Words expected;
        for (std::size_t ch = 0; ch < c.channels; ++ch)
            for (int y = 0; y < c.height; ++y)
                CodecTesting::serialCompressLine(serialPlanes[ch].data() + std::size_t(y) * c.width, c.width,
                                                 c.range != 0, c.fast, expected);
        Words written;
        DecodedBlend decoded;
        ASSERT_EQ(decodeBlendBytes(encoded.bytes.data(), encoded.bytes.size(), decoded), S_OK);
        for (std::size_t ch = 0; ch < c.channels; ++ch) {
            const std::uint32_t at = getU32(encoded.bytes.data() + 16 + 4 * ch);
            const std::uint32_t length = getU32(encoded.bytes.data() + at + 4);
            for (std::uint32_t b = at + 8; b + 2 < at + length; b += 2)
                written.push_back(getU16(encoded.bytes.data() + b));
        }
        EXPECT_EQ(written, expected);
        // The caller's samples above full scale are lowered unless the channel keeps them.
        for (std::size_t ch = 0; ch < c.channels; ++ch)
            for (std::size_t i = 0; i < planes[ch].size(); ++i)
                ASSERT_EQ(planes[ch][i],
                          c.range != 0 ? serialPlanes[ch][i] : std::min<std::uint16_t>(serialPlanes[ch][i], 0x8000));
    }
}

// A line that fits no level reaches the caller as the serial encoder raised it.
TEST(BlendFile, ALineThatNeverFitsRaisesAsBefore) {
    const int width = 64, height = 6;
    std::vector<Samples> planes = noisyRampPlanes(3, width, height, 10, 9);
    for (int x = 0; x < width; ++x)
        planes[1][std::size_t(4) * width + x] = x % 2 ? 0x8000 : 0;
    try {
        encodeBlendOf(planes, width, height, 0, WhiteLevelBlend, true);
        FAIL() << "encoded";
    } catch (const HalvaneException& e) {
        EXPECT_EQ(e.getMessage(), L"Encoder failed to compress the file.... ");
    }
}

namespace {

// The bench's cylinder with keystone, at any size.
FunctionField cylinderWithKeystone(int width, int height) {
    return FunctionField(width, height, [width, height](float x, float y) {
        const float half = width / 2.0f;
        const float u = (x - half) / half;
        const float bulge = 6.0f * (1.0f - u * u);
        const float keystone = 1.0f - 0.04f * (y / float(height));
        return Point<float, 2>{half + (x - half) * keystone, y + bulge - 6.0f};
    });
}

// Pixels squeezed to less than half in a band of columns, and rows waved: the steps there
// leave the ones the encoder can reach, which the segments report.
FunctionField squeezedBand(int width, int height) {
    return FunctionField(width, height, [width](float x, float y) {
        const float a = width * 0.4f, b = width * 0.6f;
        float mapped = x;
        if (x > a)
            mapped = a + (std::min(x, b) - a) * 0.3f + std::max(0.0f, x - b) * 1.35f;
        return Point<float, 2>{mapped, y + 3.0f * std::sin(x / 25.0f) + 0.02f * x};
    });
}

}  // namespace

TEST(WarpEncode, FieldsAsTheSerialEncoderWroteThem) {
    struct Case {
        const char* name;
        FunctionField field;
        bool variant;
        Constraints constraints;
        std::uint64_t bytes, segments;
        std::size_t segmentCount;
    };
    const std::uint64_t kNoSegments = fnv1a64(nullptr, 0);
    Constraints tilted;
    tilted.minimumVerticalStep = 147;
    tilted.maximumTiltDegrees = 3.0f;
    Constraints limited;
    limited.minimumVerticalStep = 147;
    limited.latencyLimit = 40;
    const Case cases[] = {
        {"cylinder", cylinderWithKeystone(480, 270), false, Constraints(), 5999672114320181723ull, kNoSegments, 0},
        {"cylinder, variant", cylinderWithKeystone(480, 270), true, Constraints(), 3798662810908519550ull, kNoSegments,
         0},
        {"cylinder, tilt limit", cylinderWithKeystone(480, 270), false, tilted, 8308377747934425309ull, kNoSegments, 0},
        {"squeezed band", squeezedBand(300, 120), false, limited, 7009050381081799238ull, 672396677663232261ull, 240},
        {"squeezed band, variant", squeezedBand(300, 120), true, Constraints(), 10927853748943743551ull,
         11679943517106027941ull, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Codec codec(createVento4Codec());
        BinaryBuilder builder(0x8000);
        ASSERT_EQ(codec->encodeWarp(builder, c.field, true, c.variant, u"pinned", c.constraints), S_OK);
        std::uint64_t length = 0;
        const std::uint8_t* bytes = builder.concatenate(length);
        const std::vector<std::uint8_t> file(bytes, bytes + length);
        EXPECT_EQ(fnv1a64(file), c.bytes);
        CodecTesting::WarpFile read;
        EXPECT_TRUE(CodecTesting::readWarpFile(file, read));
        std::vector<WarpEncodeSegment> segments;
        ASSERT_EQ(codec->getWarpSegments(&segments), S_OK);
        EXPECT_EQ(segments.size(), c.segmentCount);
        std::vector<std::int32_t> values;
        for (const WarpEncodeSegment& s : segments)
            values.insert(values.end(), {s.x0, s.y0, s.x1, s.y1});
        EXPECT_EQ(fnv1a64(values.data(), values.size() * sizeof(std::int32_t)), c.segments);
    }
}

// Each point of the field is asked for once, both coordinates in one call: the row's crossings,
// their roots and the measure all read the answers already given.
TEST(WarpEncode, AsksTheFieldForEachPointOnce) {
    const FunctionField cylinder = cylinderWithKeystone(200, 100);
    Halvane::Transforms::Testing::CountingField counting(cylinder, true);
    Codec codec(createVento4Codec());
    BinaryBuilder builder(0x8000);
    ASSERT_EQ(codec->encodeWarp(builder, counting, true, false, u"", Constraints()), S_OK);
    EXPECT_EQ(counting.mapXCalls() + counting.mapYCalls() + counting.tryMapCalls(), 0);
    std::vector<Point<float, 2>> asked = counting.coordinates();
    ASSERT_EQ(asked.size(), static_cast<std::size_t>(counting.mapCalls()));
    // Every whole point of the raster is among them (the measure needs them all).
    EXPECT_GE(asked.size(), 200u * 100u);
    std::sort(asked.begin(), asked.end(), [](const Point<float, 2>& p, const Point<float, 2>& q) {
        return p.y < q.y || (p.y == q.y && p.x < q.x);
    });
    const auto twice =
        std::adjacent_find(asked.begin(), asked.end(),
                           [](const Point<float, 2>& p, const Point<float, 2>& q) { return p.x == q.x && p.y == q.y; });
    EXPECT_TRUE(twice == asked.end()) << twice->x << ", " << twice->y;
}

namespace {

/// What one warp encode gave: the file's fingerprint and its segments', or the error raised.
std::string warpOutcome(const Halvane::Transforms::VectorField& field, bool variant, const Constraints& constraints) {
    Codec codec(createVento4Codec());
    BinaryBuilder builder(0x8000);
    HRESULT status = S_OK;
    try {
        status = codec->encodeWarp(builder, field, true, variant, u"table", constraints);
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    } catch (const HalvaneExceptionBase& e) {
        return "error: " + e.fullMessageUtf8();
    }
    if (status != S_OK)
        return "status " + std::to_string(status);
    std::uint64_t length = 0;
    const std::uint8_t* bytes = builder.concatenate(length);
    std::vector<WarpEncodeSegment> segments;
    codec->getWarpSegments(&segments);
    std::vector<std::int32_t> values;
    for (const WarpEncodeSegment& s : segments)
        values.insert(values.end(), {s.x0, s.y0, s.x1, s.y1});
    return "bytes " + std::to_string(length) + " " + std::to_string(fnv1a64(bytes, length)) + " segments " +
           std::to_string(segments.size()) + " " +
           std::to_string(fnv1a64(values.data(), values.size() * sizeof(std::int32_t)));
}

FunctionField keystoneOnly(int width, int height) {
    return FunctionField(width, height, [width, height](float x, float y) {
        const float half = width / 2.0f;
        const float shrink = 1.0f - 0.06f * (y / float(height));
        return Point<float, 2>{half + (x - half) * shrink, 0.98f * y + 5.0f};
    });
}

// A barrel of large bulges both ways: rows bend by tens of lines, columns by tens of pixels.
FunctionField strongCurvature(int width, int height) {
    return FunctionField(width, height, [width, height](float x, float y) {
        const float u = (x - width / 2.0f) / (width / 2.0f), v = (y - height / 2.0f) / (height / 2.0f);
        const float r = u * u + v * v;
        return Point<float, 2>{x + 0.04f * width * u * r, y + 0.08f * height * v * r - 0.03f * height * (1 - u * u)};
    });
}

// The mapped x turns back in places: a row folds over itself.
FunctionField folded(int width, int height) {
    return FunctionField(width, height, [](float x, float y) {
        return Point<float, 2>{x + 18.0f * std::sin(x / 9.0f), y + 2.0f * std::sin(x / 40.0f)};
    });
}

// Shrunk to 70 % sideways and a little down: rows end before the raster's right edge.
FunctionField shortRows(int width, int height) {
    return FunctionField(width, height, [height](float x, float y) {
        return Point<float, 2>{0.7f * x + 3.25f, y * (1.0f + 0.05f * x / float(height)) + 0.5f};
    });
}

// Turned by a few degrees about the centre: every row climbs across the raster, corners leave it.
FunctionField turned(int width, int height) {
    return FunctionField(width, height, [width, height](float x, float y) {
        const float c = std::cos(0.05f), s = std::sin(0.05f);
        const float dx = x - width / 2.0f, dy = y - height / 2.0f;
        return Point<float, 2>{width / 2.0f + c * dx - s * dy, height / 2.0f + s * dx + c * dy};
    });
}

// Stretched down by up to 2.6 times, more in some columns than in their neighbours: the columns'
// steps cannot keep up with their rows, and neighbouring columns fall behind by different amounts.
FunctionField unevenStretch(int width, int height) {
    return FunctionField(width, height, [width](float x, float y) {
        const float wave = 0.5f + 0.5f * std::sin(x * 1.7f) * std::sin(x * 6.0f / float(width));
        return Point<float, 2>{x, y * (1.0f + 1.6f * wave) + 0.25f};
    });
}

// Rows that climb and fall again across the raster by more than a row a column.
FunctionField steepWaves(int width, int height) {
    return FunctionField(width, height, [height](float x, float y) {
        return Point<float, 2>{x, y + 0.04f * float(height) * std::sin(x / 5.0f) * (0.5f + y / float(height))};
    });
}

// Rows shifted right the more the higher they are, by three pixels a row: each row's first
// column lies three columns before the first of the row above.
FunctionField sheared(int width, int height) {
    return FunctionField(width, height, [height](float x, float y) {
        return Point<float, 2>{x + 3.0f * (float(height - 1) - y) + 0.5f, y};
    });
}

}  // namespace

namespace {

/// A warp of the table, the encoding's outcome pinned.
struct WarpCase {
    const char* name;
    FunctionField field;
    bool variant;
    Constraints constraints;
    const char* outcome;
};

// A table of warps of every kind the encoder meets, at sizes from a handful of pixels to the
// full raster, pinned to the files, segments and errors the row-by-row encoder gave them.
std::vector<WarpCase> warpTable() {
    Constraints tilted;
    tilted.minimumVerticalStep = 147;
    tilted.maximumTiltDegrees = 3.0f;
    Constraints leaning = tilted;
    leaning.maximumTiltDegrees = 8.0f;
    Constraints narrow;
    narrow.minimumVerticalStep = 200;
    narrow.maximumVerticalStep = 300;
    return {
        {"identity 1920x1080", FunctionField::identity(1920, 1080), false, Constraints(),
         "bytes 551686 7557435452046245231 segments 0 14695981039346656037"},
        {"cylinder 1920x1080", cylinderWithKeystone(1920, 1080), false, Constraints(),
         "bytes 1067386 11079495037113210605 segments 0 14695981039346656037"},
        {"cylinder 1920x1080, variant", cylinderWithKeystone(1920, 1080), true, Constraints(),
         "bytes 1067386 1246084976474707876 segments 0 14695981039346656037"},
        {"cylinder 1920x1080, tilt limit", cylinderWithKeystone(1920, 1080), false, tilted,
         "bytes 1067386 9655927360917822375 segments 0 14695981039346656037"},
        {"keystone 1920x1080", keystoneOnly(1920, 1080), false, Constraints(),
         "bytes 551808 15169657375315102717 segments 0 14695981039346656037"},
        {"keystone 1001x777, variant", keystoneOnly(1001, 777), true, Constraints(),
         "bytes 216018 519129667345008099 segments 0 14695981039346656037"},
        {"strong curvature 640x360", strongCurvature(640, 360), false, Constraints(),
         "bytes 127080 12137826790663688664 segments 0 14695981039346656037"},
        {"strong curvature 640x360, variant", strongCurvature(640, 360), true, Constraints(),
         "bytes 127080 11084912610345445774 segments 0 14695981039346656037"},
        {"strong curvature 640x360, tilt limit", strongCurvature(640, 360), false, tilted,
         "error: Maximum bandwidth exceeded"},
        {"strong curvature 640x360, wide tilt limit", strongCurvature(640, 360), false, leaning,
         "bytes 128520 2601972012972603302 segments 15 16664789275378976651"},
        {"strong curvature 333x211, narrow steps", strongCurvature(333, 211), false, narrow,
         "bytes 34762 6874842653254441411 segments 666 11952727709925677912"},
        {"folded 400x100", folded(400, 100), false, Constraints(),
         "bytes 14682 5118998959776185584 segments 300 12962016478235311349"},
        {"folded 400x100, variant", folded(400, 100), true, Constraints(),
         "bytes 14566 17659351711300728668 segments 1000 10534432110709446133"},
        {"short rows 500x300", shortRows(500, 300), false, Constraints(),
         "bytes 85038 11230256060034377817 segments 0 14695981039346656037"},
        {"short rows 500x300, variant", shortRows(500, 300), true, Constraints(),
         "bytes 85038 1403437231603675394 segments 0 14695981039346656037"},
        {"turned 720x405", turned(720, 405), false, Constraints(),
         "bytes 159946 18412459926944896203 segments 0 14695981039346656037"},
        {"squeezed band 1920x1080", squeezedBand(1920, 1080), false, Constraints(),
         "bytes 555284 4701271150957787098 segments 1080 7466575451044372005"},
        {"shifted left 300x40", FunctionField::shiftRows(300, 40, -37.5f), false, Constraints(),
         "bytes 6002 7098247679893203164 segments 0 14695981039346656037"},
        {"shifted right 300x40", FunctionField::shiftRows(300, 40, 12.25f), true, Constraints(),
         "bytes 5806 13873671889493024321 segments 0 14695981039346656037"},
        {"mirrored 200x50", FunctionField::mirrorX(200, 50), false, Constraints(),
         "error: An entire row is shifted off the right side of the DMD."},
        {"unmappable point 100x60", FunctionField::failingAt(100, 60, 40.0f, 20.0f), false, Constraints(),
         "error: Invalid root search @ Framework/Common/Solvers:82"},
        {"cylinder 129x65", cylinderWithKeystone(129, 65), false, Constraints(),
         "bytes 6628 13025233961098981390 segments 0 14695981039346656037"},
        {"cylinder 64x33, variant", cylinderWithKeystone(64, 33), true, Constraints(),
         "bytes 2358 15891927201662565994 segments 0 14695981039346656037"},
        {"cylinder 33x17", cylinderWithKeystone(33, 17), false, Constraints(), "error: Maximum bandwidth exceeded"},
        {"cylinder 50x7, variant", cylinderWithKeystone(50, 7), true, Constraints(),
         "error: Maximum bandwidth exceeded"},
        {"identity 48x2", FunctionField::identity(48, 2), false, Constraints(),
         "bytes 518 4728091433957298303 segments 0 14695981039346656037"},
        {"identity 7x5", FunctionField::identity(7, 5), false, Constraints(), "error: Maximum bandwidth exceeded"},
        {"identity 2x3", FunctionField::identity(2, 3), false, Constraints(), "error: Maximum bandwidth exceeded"},
        {"identity 1x1", FunctionField::identity(1, 1), false, Constraints(), "error: Maximum bandwidth exceeded"},
        {"identity 65x1", FunctionField::identity(65, 1), false, Constraints(),
         "bytes 584 3076923046043737282 segments 0 14695981039346656037"},
        {"identity 1x65", FunctionField::identity(1, 65), false, Constraints(), "error: Maximum bandwidth exceeded"},
        {"uneven stretch 301x120", unevenStretch(301, 120), false, Constraints(),
         "bytes 22664 7450049933451065610 segments 285 8612996871884034854"},
        {"uneven stretch 301x120, narrow steps", unevenStretch(301, 120), false, narrow,
         "bytes 21788 2090328283938063117 segments 296 17139973744488092885"},
        {"uneven stretch 640x360, variant", unevenStretch(640, 360), true, Constraints(),
         "bytes 127208 17228900410449798447 segments 617 8989430966249093749"},
        {"sheared 300x40", sheared(300, 40), false, Constraints(),
         "bytes 5806 11552431916140337565 segments 0 14695981039346656037"},
        {"steep waves 257x200", steepWaves(257, 200), false, Constraints(),
         "bytes 31308 16630985218349967351 segments 0 14695981039346656037"},
    };
}

}  // namespace

TEST(WarpEncode, TableOfWarpsAsEncodedBefore) {
    for (const WarpCase& c : warpTable()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(warpOutcome(c.field, c.variant, c.constraints), c.outcome);
    }
}

// The rows' crossings taken four at a time (where the processor has the lanes for it) and two at
// a time give every warp the same file, segments and errors.
TEST(WarpEncode, CrossingsFourAtATimeAsTwoAtATime) {
    struct Case {
        const char* name;
        FunctionField field;
        bool variant;
    };
    const Case cases[] = {
        {"identity 300x200", FunctionField::identity(300, 200), false},
        {"cylinder 640x360", cylinderWithKeystone(640, 360), false},
        {"cylinder 640x360, variant", cylinderWithKeystone(640, 360), true},
        {"keystone 1001x777, variant", keystoneOnly(1001, 777), true},
        {"strong curvature 640x360", strongCurvature(640, 360), false},
        {"folded 400x100", folded(400, 100), false},
        {"short rows 500x300", shortRows(500, 300), false},
        {"turned 720x405", turned(720, 405), false},
        {"squeezed band 300x120", squeezedBand(300, 120), false},
        {"shifted left 300x40", FunctionField::shiftRows(300, 40, -37.5f), false},
        {"shifted right 300x40", FunctionField::shiftRows(300, 40, 12.25f), true},
        {"unmappable point 100x60", FunctionField::failingAt(100, 60, 40.0f, 20.0f), false},
        {"uneven stretch 301x120", unevenStretch(301, 120), false},
        {"steep waves 257x200", steepWaves(257, 200), false},
        {"sheared 300x40", sheared(300, 40), false},
        {"cylinder 129x65", cylinderWithKeystone(129, 65), false},
    };
    struct Restore {
        ~Restore() { crossFourAtATime(true); }
    } restore;
    if (!crossFourAtATime(true))
        GTEST_SKIP() << "the processor cannot take four crossings at a time";
    std::vector<std::string> four;
    for (const Case& c : cases)
        four.push_back(warpOutcome(c.field, c.variant, Constraints()));
    ASSERT_FALSE(crossFourAtATime(false));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(warpOutcome(cases[i].field, cases[i].variant, Constraints()), four[i]);
    }
}

// The column pass gives the table's bytes in every width of lanes it can run: the scalar
// arithmetic, two lanes and, where the processor has them, four.
TEST(WarpEncode, EveryLaneWidthGivesTheTablesOutcomes) {
    struct Widest {
        ~Widest() { useColumnLanes(0); }
    } restore;
    std::vector<int> widths = {1, 2, 4};
    widths.erase(std::remove_if(widths.begin(), widths.end(), [](int w) { return w > widestColumnLanes(); }),
                 widths.end());
    ASSERT_GE(widths.size(), 1u);
    const std::vector<WarpCase> table = warpTable();
    for (int lanes : widths) {
        SCOPED_TRACE(testing::Message() << lanes << " lanes");
        useColumnLanes(lanes);
        for (const WarpCase& c : table) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(warpOutcome(c.field, c.variant, c.constraints), c.outcome);
        }
    }
}
