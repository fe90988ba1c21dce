/*
 * Checks the encoders that turn float blend images into codec files or PNG files, from the
 * conversion of single samples up to whole files compared byte for byte. The codec tests either
 * hand the encoder a RecordingCodec, which shows the converted channels and options it receives,
 * or let the encoder use its own codec and look at the bytes. The PNG tests read results back with
 * readPng and textChunk, or compare them with a stored hash and with the encoding done step by
 * step. TestSettings switches options that later encode calls pick up, so the order of settings
 * and calls inside a test matters. Further tests cover the statistics text and the choice of
 * black-level type from a projector's answer.
 */
#include "DeviceManager/Ombrin/BlendEncodingStats.h"
#include "DeviceManager/Ombrin/GetBlackLevelBlendType.h"
#include "DeviceManager/Ombrin/PngBlendEncoders.h"
#include "DeviceManager/Ombrin/image/BlendImageKernels.h"
#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/PngFile.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"

#include "../TestSettings.h"
#include "ByteHash.h"
#include "FloatImages.h"
#include "Communicator/EthernetCommunicator.h"
#include "Devices/DeviceDiagnostics.h"
#include "FakeJsonRpcProjector.h"
#include "LogCapture.h"
#include "Testing/FakeDiagnostics.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Halvane;
using Vento4CodecLib::BlendChannel;
using Vento4CodecLib::BlendStatistics;
using Vento4CodecLib::BlendType;

namespace {

using OmbrinTest::floatImage;

// Each image is allocated separately, so a test can replace or reset one without changing the
// others. A count of 0 gives a blend without images, which the refusal test relies on.
ColorBlendParams blendOf(std::size_t count, float value, int width = 4, int height = 3) {
    ColorBlendParams params;
    for (std::size_t i = 0; i < count; ++i)
        params.images.push_back(floatImage(width, height, value));
    params.name = "blend";
    params.xml = "<whiteblend></whiteblend>";
    return params;
}

/// A codec that records what encodeBlend is handed and writes one marker byte.
class RecordingCodec final : public Vento4CodecLib::IVento4Codec {
public:
    // Holds a copy of the samples, because the vector handed to encodeBlend only refers to them
    // and the encoder need not keep them after the call.
    struct Channel {
        std::vector<std::uint16_t> samples;
        std::int32_t width, height, pitch, sampleRange;
    };
    std::vector<Channel> channels;
    std::u16string name;
    BlendType kind = Vento4CodecLib::WhiteLevelBlend;
    bool fastSearch = false;
    // Starts at one for the test's own hold. Release only counts and never deletes, so the codec
    // can live on the stack and the test can check that the count is back at 1.
    int references = 1;

    // Clears the caller's pointer before refusing, as COM asks of a failed query.
    HRESULT QueryInterface(const IID&, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++references); }
    ULONG Release() override { return ULONG(--references); }
    // This and the other calls that answer E_NOTIMPL give an encoder a failure code if it strays
    // from encodeBlend, instead of an empty result that looks like success.
    HRESULT encodeWhiteBlendToFile(std::vector<BlendChannel>&, const std::string&, const std::u16string&) override {
        return E_NOTIMPL;
    }
    HRESULT decodeBlendFile(const std::string&, Vento4CodecLib::DecodedBlend&) override { return E_NOTIMPL; }
    HRESULT freeBuffer(std::uint8_t**) override { return E_NOTIMPL; }
    // Appends to channels on every call, so a codec object serves one encode; a second one would
    // add its channels to those of the first.
    HRESULT encodeBlend(Vento4CodecLib::BinaryBuilder& builder, std::vector<BlendChannel>& given,
                        const std::u16string& text, BlendType blendKind, BlendStatistics& statistics,
                        bool fast) override {
        // Reads width times height samples in one run and does not use the pitch to step between
        // rows. That is right only for rows without padding, which the pitch check in the first
        // test confirms.
        for (const BlendChannel& c : given)
            channels.push_back(
                {std::vector<std::uint16_t>(c.samples, c.samples + std::size_t(c.width) * std::size_t(c.height)),
                 c.width, c.height, c.pitch, c.sampleRange});
        name = text;
        kind = blendKind;
        fastSearch = fast;
        // Reports two lines for each channel whatever its height. The four numbers come out in the
        // text as error, itr, compressedSize and thresholdIncr, in that order.
        statistics.assign(given.size(), std::vector<Vento4CodecLib::LineEncodeStats>(2, {7, 2, 30, 4}));
        const std::uint8_t marker = 0x5A;
        builder.append(&marker, 1);
        return S_OK;
    }
    HRESULT encodeWarp(Vento4CodecLib::BinaryBuilder&, const Halvane::Transforms::VectorField&, bool, bool,
                       const std::u16string&, const Vento4CodecLib::Constraints&) override {
        return E_NOTIMPL;
    }
    HRESULT readFileName(const std::uint8_t*, std::size_t, std::u16string&) override { return E_NOTIMPL; }
    HRESULT measureWarp(const Halvane::Transforms::VectorField&, std::uint32_t&, std::uint32_t&) override {
        return E_NOTIMPL;
    }
    HRESULT setCancellation(int, const std::atomic<int>*) override { return E_NOTIMPL; }
    HRESULT getWarpSegments(std::vector<Halvane::DeviceFramework2::Device::Geometry::WarpEncodeSegment>*) override {
        return E_NOTIMPL;
    }
};

using Encoder = BlendEncodeResult (*)(const ColorBlendParams&, Vento4CodecLib::IVento4Codec&);

/// The samples of a 16-bit PNG, read back through the PNG reader (libpng).
struct PngImage {
    // The defaults stay when nothing could be read; -1 is no PNG colour type, so a later check of
    // the type fails clearly.
    int width = 0, height = 0, colourType = -1, bitDepth = 0;
    std::vector<std::uint16_t> samples;
};

// Returns an untouched PngImage for unreadable bytes. For an image that is not 16-bit, samples has
// the right byte count halved but stays zero, so only 16-bit results can be compared through it.
PngImage readPng(const std::vector<std::uint8_t>& bytes) {
    PngImage out;
    std::string text;
    const image_t image = readPngFromBuffer(bytes, text);
    // The header bytes at 24 and 25 are read below, hence at least 26 bytes.
    if (bytes.size() < 26 || !image.hasPixels())
        return out;
    out.width = image.width();
    out.height = image.height();
    // A PNG starts with 8 signature bytes, then 4 of length, 4 of chunk type, 4 of width and 4 of
    // height, which puts the bit depth at 24 and the colour type at 25. Reading them here shows
    // what was written, not what the reader converted it to.
    out.bitDepth = bytes[24];  // from the header chunk as written
    out.colourType = bytes[25];
    const std::size_t count = std::size_t(image.sizeInBytes()) / 2;
    out.samples.resize(count);
    if (image.format() == GREY_16 || image.format() == RGB_16)
        std::memcpy(out.samples.data(), image.pixels(), 2 * count);
    return out;
}

/// The payload of the first tEXt chunk, or "" when there is none.
std::string textChunk(const std::vector<std::uint8_t>& bytes, bool& found) {
    // Tells a missing chunk apart from one with an empty payload, as both return an empty string.
    found = false;
    // Starts behind the 8 signature bytes. The smallest chunk takes 12 bytes: length, type and
    // checksum, 4 each.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        // PNG stores lengths with the highest byte first.
        const std::uint32_t length = std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
                                     std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        const std::string type(bytes.begin() + std::ptrdiff_t(at + 4), bytes.begin() + std::ptrdiff_t(at + 8));
        if (type == "tEXt") {
            found = true;
            // The payload still holds the keyword and the zero byte that ends it, so callers
            // compare against both.
            return std::string(bytes.begin() + std::ptrdiff_t(at + 8), bytes.begin() + std::ptrdiff_t(at + 8 + length));
        }
        // Moves past length, type, payload and checksum. With the 13-byte header chunk at 8, the
        // next chunk starts at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return std::string();
}

}  // namespace

// Follows a constant image through each encoder and checks every sample, the layout and the
// options that reach the codec.
TEST(CodecBlendEncoders, ChannelConversionRangeAndKind) {
    struct Case {
        const char* what;
        Encoder encoder;
        std::size_t images;
        float value;
        std::uint16_t sample;
        std::int32_t sampleRange;
        BlendType kind;
    };
    // White 1.0 becomes 0x8000, but 0x4000 with sample range 2 when there are nine channels.
    // Fixed-point black reaches full scale at 0.125, so 0.0625 lands on 32768. The half-float rows
    // are the bit patterns themselves: 1.0 has the biased exponent 15, and 15 << 10 is 0x3C00; 0.5
    // has 14, which gives 0x3800.
    const Case cases[] = {
        {"white of three", Vento4CodecBlendEncode, 3, 1.0f, 0x8000, 0, Vento4CodecLib::WhiteLevelBlend},
        {"white of two", Vento4CodecBlendEncode, 2, 1.0f, 0x8000, 0, Vento4CodecLib::WhiteLevelBlend},
        {"white of nine", Vento4CodecBlendEncode, 9, 1.0f, 0x4000, 2, Vento4CodecLib::WhiteLevelBlend},
        {"black fixed 1/16", Vento4CodecBlackLevelBlendFixedPointEncode, 1, 0.0625f, 32768, 0,
         Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset},
        {"black fixed 1/8", Vento4CodecBlackLevelBlendFixedPointEncode, 3, 0.125f, 0xFFFF, 0,
         Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset},
        {"half float 1", Vento4CodecBlackLevelBlendHalfFloat0To1Encode, 1, 1.0f, 0x3C00, 0,
         Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To1},
        {"half float 1/2", Vento4CodecBlackLevelBlendHalfFloat0To1Encode, 3, 0.5f, 0x3800, 0,
         Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To1},
    };
    OmbrinTest::TestSettings settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh codec for each case, since the recorded channels pile up.
        RecordingCodec codec;
        const BlendEncodeResult result = c.encoder(blendOf(c.images, c.value), codec);
        // Any reference the encoder takes must be given back by the time it returns.
        EXPECT_EQ(codec.references, 1);
        EXPECT_EQ(codec.kind, c.kind);
        // The codec's text argument carries the blend's xml; the blend's own name appears only in
        // the result.
        EXPECT_EQ(codec.name, u"<whiteblend></whiteblend>");
        // The fast search is what the encoders ask for while optimizeFindBestBlendEncoding has not
        // been set.
        EXPECT_TRUE(codec.fastSearch);
        ASSERT_EQ(codec.channels.size(), c.images);
        for (const auto& channel : codec.channels) {
            EXPECT_EQ(channel.width, 4);
            EXPECT_EQ(channel.height, 3);
            // The pitch counts bytes: 4 samples of 2 bytes.
            EXPECT_EQ(channel.pitch, 8);
            EXPECT_EQ(channel.sampleRange, c.sampleRange);
            EXPECT_EQ(channel.samples, std::vector<std::uint16_t>(12, c.sample));
        }
        EXPECT_EQ(result.bytes, std::vector<std::uint8_t>{0x5A});
        EXPECT_EQ(result.name, "blend");
        EXPECT_EQ(result.xml, "<whiteblend></whiteblend>");
        // The codec did deliver statistics, but they are turned into text only when
        // logBlendEncodingStats is on.
        EXPECT_EQ(result.statistics, "");
    }
    // Both settings change after several encodes have run, so this also shows that they are read
    // again for a later call.
    settings.set("optimizeFindBestBlendEncoding", 0);
    settings.set("logBlendEncodingStats", 1);
    RecordingCodec codec;
    const BlendEncodeResult result = Vento4CodecBlendEncode(blendOf(1, 0.5f), codec);
    EXPECT_FALSE(codec.fastSearch);
    EXPECT_EQ(result.statistics,
              "img:0, line:0, error:7, itr:2, compressedSize:30, thresholdIncr:4\n"
              "img:0, line:1, error:7, itr:2, compressedSize:30, thresholdIncr:4\n");
}

// Pins the complete file for a one-line image, so a change of padding, length or byte order shows
// up as well as a change of the data.
TEST(CodecBlendEncoders, OwnCodecWritesTheWhiteBlendFile) {
    OmbrinTest::TestSettings settings;
    ColorBlendParams params = blendOf(1, 0.5f, 16, 1);
    params.xml.clear();
    const BlendEncodeResult result = Vento4CodecBlendEncode(params);
    // The expected file is built in pieces: 17 leading bytes filled with zeros up to 64, 14 bytes
    // of data, 48 zeros and 16 closing bytes, 142 in all. The 16 and the 1 near the start equal
    // the image's width and height, lowest byte first.
    std::vector<std::uint8_t> expected = {'K', '7', 'V', 'B', 0, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 64};
    expected.resize(64, 0);
    expected.insert(expected.end(), {0x0E, 0x00, 0x2F, 0x94, 14, 0, 0, 0, 0x02, 0x01, 0x00, 0x40, 0x0F, 0x00});
    expected.resize(expected.size() + 48, 0);
    expected.insert(expected.end(), {14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x67, 'K', '7', 'V', 'B'});
    EXPECT_EQ(result.bytes, expected);
    // Nine images: the codec writes "K7VC".
    const BlendEncodeResult nine = Vento4CodecBlendEncode(blendOf(9, 1.0f, 16, 2));
    // Must stop the test on failure, because the next line reads the first four bytes.
    ASSERT_GT(nine.bytes.size(), 4u);
    EXPECT_EQ(std::string(nine.bytes.begin(), nine.bytes.begin() + 4), "K7VC");
    // With the statistics on: one line per channel line.
    settings.set("logBlendEncodingStats", 1);
    const BlendEncodeResult logged = Vento4CodecBlackLevelBlendFixedPointEncode(blendOf(3, 0.01f, 16, 2));
    // Three channels of two lines each give six lines of text.
    EXPECT_EQ(std::count(logged.statistics.begin(), logged.statistics.end(), '\n'), 6);
    const std::string lastLine = "img:2, line:1, error:";
    EXPECT_EQ(logged.statistics.rfind("img:"), logged.statistics.find(lastLine));
    EXPECT_NE(logged.statistics.find("img:0, line:0, error:0, itr:1, compressedSize:2, thresholdIncr:0\n"),
              std::string::npos);
}

// Refusals arrive as exceptions of two kinds: runtime_error for a channel count the codec does not
// take, logic_error for images the caller should not have passed.
TEST(CodecBlendEncoders, RefusedBlendsReachTheCaller) {
    OmbrinTest::TestSettings settings;
    // Two images go through with the recording codec in the first test, so the conversion itself
    // sets no limit on the count. Zero images are refused with the same text.
    for (std::size_t count : {0u, 2u}) {
        try {
            Vento4CodecBlendEncode(blendOf(count, 1.0f));
            // Records the failure without leaving the test, so the other count is still tried.
            ADD_FAILURE() << count;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Block numbers are not one of 1, 3, 9");
        }
    }
    ColorBlendParams rgb = blendOf(1, 1.0f);
    // Replaces the one float image with a colour image; the message names the format by its
    // number.
    rgb.images[0] = std::make_shared<image_t>(RGB_16, 2, 2);
    try {
        Vento4CodecBlackLevelBlendHalfFloat0To1Encode(rgb);
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Only expected greyscale images, not format = 17");
    }
    ColorBlendParams missing = blendOf(3, 1.0f);
    // Only the middle image is missing, and the message counts channels from 0, so the second one
    // is "channel 1".
    missing.images[1].reset();
    RecordingCodec codec;
    try {
        Vento4CodecBlendEncode(missing, codec);
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "No image for blend channel 1");
    }
    // Channel 0 was fine, yet the codec saw nothing: a missing image stops the encode before any
    // channel is handed over.
    EXPECT_TRUE(codec.channels.empty());
    EXPECT_THROW(PNGBlackLevelBlendEncode(missing), std::logic_error);
    EXPECT_THROW(PNGBlendEncode(BlendParams{}), std::logic_error);
}

TEST(CodecBlendEncoders, DumpedChannelsAmongTheDiagnostics) {
    OmbrinTest::TestSettings settings;
    settings.set("dumpBlendImages", 1);
    auto diagnostics = std::make_shared<PlatformTesting::FakeDiagnostics>();
    // The instance is global to the process. It is taken out again before the first assertion,
    // because a failed ASSERT returns at once and would leave it in place for later tests. The
    // local pointer keeps the object for the folder lookup.
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(diagnostics);
    RecordingCodec codec;
    Vento4CodecBlackLevelBlendFixedPointEncode(blendOf(3, 0.0625f), codec);
    Halvane::DeviceDiagnostics::setGlobalDiagnosticsInstance(nullptr);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(diagnostics->dataFolder()))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 3u);
    for (const char* index : {"0", "1", "2"}) {
        // The dumped name joins the blend's name, the channel index and the name of the blend
        // type. It is looked for as a part of the file name, so a prefix may stand in front.
        const std::string wanted = std::string("blend_") + index + "_BlackLevelBlend_Vento4_FixedOffset.png";
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [&](const std::string& n) { return n.find(wanted) != std::string::npos; }),
                  1)
            << wanted;
    }
}

TEST(BlendEncodingStats, OneLinePerChannelLine) {
    EXPECT_EQ(formatBlendEncodingStats({}), "");
    // A channel without lines writes nothing but keeps its index, so the only entry is img:1.
    EXPECT_EQ(formatBlendEncodingStats({{}, {{1, 2, 3, 4}}}),
              "img:1, line:0, error:1, itr:2, compressedSize:3, thresholdIncr:4\n");
}

// The projector's answer decides when it is an integer; otherwise the geometry version passed in
// does. The log shows which way was taken.
TEST(BlackLevelBlendType, TheProjectorsAnswerOrItsGeometryVersion) {
    PlyraTest::FakeJsonRpcProjector projector;
    // The port comes from the fake projector, which therefore has to be constructed first and, as
    // locals are destroyed in reverse order, outlives the connection.
    EthernetCommunicator communicator(L"127.0.0.1", projector.port(), 2000);
    Jaydev::JsonInterpreter interpreter(&communicator);
    const std::string method = "geometry:getBlackLevelBlendEncodeFormat";
    const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.BlendTypeTest");
    struct Case {
        const char* what;
        // Run right before the call under test, because all cases script the same method and each
        // one replaces the answer of the case before.
        std::function<void()> answer;
        int version;
        BlendType kind;
        const char* level;
        std::string message;
    };
    const std::string fallback =
        "projector firmware doesn't recognize geometry:getBlackLevelBlendEncodeFormat method; selecting blb type "
        "from geometry version: ";
    // The versions are chosen to contradict the integer answers: 0 with version 5 still gives the
    // fixed offset, and 1 with version 4 still gives half floats. The unknown integer 7 gives the
    // fixed offset even with version 5, and an ERROR entry. The real number 1.0 and the text "1"
    // do not count as integers and fall back to the version, where 5 and 6 give half floats, 0 and
    // 4 the fixed offset.
    const Case cases[] = {
        {"error, version 4", [&] { projector.setError(method, -32601, "Method not found"); }, 4,
         Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset, "WARN", fallback + "4"},
        {"error, version 5", [&] { projector.setError(method, -32601, "Method not found"); }, 5,
         Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To1, "WARN", fallback + "5"},
        {"0", [&] { projector.setResult(method, Json::Value(0)); }, 5,
         Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset, "", ""},
        {"1", [&] { projector.setResult(method, Json::Value(1)); }, 4,
         Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To1, "", ""},
        {"2", [&] { projector.setResult(method, Json::Value(2)); }, 4,
         Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To32768, "", ""},
        {"7", [&] { projector.setResult(method, Json::Value(7)); }, 5,
         Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset, "ERROR",
         "unrecognized black level blend type value returned: 7"},
        {"1.0", [&] { projector.setResult(method, Json::Value(1.0)); }, 6,
         Vento4CodecLib::BlackLevelBlend_Vento5_HalfFloat0To1, "WARN", fallback + "6"},
        {"text", [&] { projector.setResult(method, Json::Value("1")); }, 0,
         Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset, "WARN", fallback + "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.answer();
        // Created anew for each case, so the entries belong to this one call.
        PlyraTest::LogCapture capture("DeviceManager.Ombrin.BlendTypeTest");
        EXPECT_EQ(getBlackLevelBlendType(interpreter, c.version, logger), c.kind);
        const auto entries = capture.entries();
        if (c.message.empty()) {
            EXPECT_TRUE(entries.empty());
        } else {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].level, c.level);
            EXPECT_EQ(entries[0].message, c.message);
        }
    }
    // Without a logger the answer is the same.
    projector.setResult(method, Json::Value(7));
    EXPECT_EQ(getBlackLevelBlendType(interpreter, 5, nullptr), Vento4CodecLib::BlackLevelBlend_Vento4_FixedOffset);
}

TEST(PngBlendEncoders, SrgbOfSixteenBitSamples) {
    // 1 and 205 lie on the straight part of the curve: 1 × 12.92 rounds to 13 and 205 × 12.92 =
    // 2648.6 to 2649. The straight part ends at 0.0031308 × 65535, about 205.2, so 205 is its last
    // sample. Both ends of the range map to themselves.
    std::vector<std::uint16_t> samples = {0, 1, 205, 32768, 65535};
    encodeSrgb16(samples.data(), samples.data() + samples.size());
    EXPECT_EQ(samples, (std::vector<std::uint16_t>{0, 13, 2649, 48192, 65535}));
    // Every value, in blocks on the pool, as one by one.
    std::vector<std::uint16_t> all(65536 + 77);
    // The product is cut to 16 bits. As 7919 is odd, the first 65536 entries hold every value
    // exactly once in scattered order, and the 77 further ones keep the length from being a round
    // number.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint16_t>(i * 7919);
    // The encoding works in place, so the copy has to be taken before it.
    std::vector<std::uint16_t> single = all;
    encodeSrgb16(all.data(), all.data() + all.size());
    for (auto& sample : single)
        encodeSrgb16(&sample, &sample + 1);
    EXPECT_EQ(all, single);
}

TEST(PngBlendEncoders, BlackLevelChannelsChosenByCount) {
    struct Case {
        std::vector<float> values;
        std::vector<std::uint16_t> pixel;
    };
    // Three or four images use the first three as red, green and blue; one or two repeat the first
    // in all three; nine use images 0, 4 and 8. For 0.0625 the sample is half of full scale,
    // 32768, which the sRGB curve lifts to 48192. The 1.0 in the last row lies above the full
    // scale of 0.125 and is held at 65535.
    const Case cases[] = {
        {{0.125f, 0.0625f, 0.0f}, {65535, 48192, 0}},
        {{0.125f}, {65535, 65535, 65535}},
        {{0.0625f, 0.125f}, {48192, 48192, 48192}},
        {{0.125f, 0.0625f, 0.0f, 0.0625f}, {65535, 48192, 0}},
        {{0.125f, 0, 0, 0, 0.0625f, 0, 0, 0, 1.0f}, {65535, 48192, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        ColorBlendParams params;
        for (float v : c.values)
            params.images.push_back(floatImage(3, 2, v));
        params.name = "black";
        params.xml = "<blackblend/>";
        const BlendEncodeResult result = PNGBlackLevelBlendEncode(params);
        EXPECT_EQ(result.name, "black");
        EXPECT_EQ(result.statistics, "");
        const PngImage png = readPng(result.bytes);
        // Colour type 2 is RGB, also when a single channel was given.
        EXPECT_EQ(png.colourType, 2);
        EXPECT_EQ(png.bitDepth, 16);
        ASSERT_EQ(png.samples.size(), 3u * 6);
        for (int p = 0; p < 6; ++p)
            EXPECT_EQ(std::vector<std::uint16_t>(png.samples.begin() + 3 * p, png.samples.begin() + 3 * p + 3),
                      c.pixel);
    }
    // A blend without images gives an empty result and no exception, unlike a blend with a missing
    // image.
    const BlendEncodeResult none = PNGBlackLevelBlendEncode(ColorBlendParams{});
    EXPECT_TRUE(none.bytes.empty());
    EXPECT_EQ(none.name, "");
    EXPECT_EQ(none.xml, "");
    ColorBlendParams grey;
    // The PNG path for black levels reads float images only; a 16-bit grey image is refused, not
    // converted.
    grey.images.push_back(std::make_shared<image_t>(GREY_16, 2, 2));
    try {
        PNGBlackLevelBlendEncode(grey);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Image accessed as improper format by PixelAccessor.");
    }
}

TEST(PngBlendEncoders, WhiteBlendsAndTheirText) {
    BlendParams params;
    params.image = floatImage(5, 2, 0.5f);
    params.name = "white";
    // Holds two bytes outside ASCII, to show that the text reaches the chunk byte for byte.
    params.xml = "<whiteblend a=\"1\">\xC3\xA9</whiteblend>";
    const BlendEncodeResult eight = PNGBlendEncode(params);
    bool found = false;
    // The payload is the keyword "xml", a zero byte and the text. The zero is added as a
    // character, since a string literal would end there.
    EXPECT_EQ(textChunk(eight.bytes, found), std::string("xml") + '\0' + params.xml);
    EXPECT_TRUE(found);
    std::string text;
    const image_t back = readPngFromBuffer(eight.bytes, text);
    EXPECT_EQ(back.format(), GREY_8);
    EXPECT_EQ(back.width(), 5);
    const image_t converted = params.image->convertTo(GREY_8);
    // The 8-bit PNG holds the plain conversion, without the sRGB curve; 5 × 2 pixels are 10 bytes.
    EXPECT_EQ(std::memcmp(back.pixels(), converted.pixels(), 10), 0);
    EXPECT_EQ(eight.bytes[24], 8);  // bit depth
    EXPECT_EQ(eight.bytes[25], 0);  // grey

    // The 16-bit variant does apply the sRGB curve after the conversion to GREY_16.
    const BlendEncodeResult sixteen = PNGBlendEncodeForQXR(params);
    const PngImage png = readPng(sixteen.bytes);
    EXPECT_EQ(png.colourType, 0);
    EXPECT_EQ(png.bitDepth, 16);
    ASSERT_EQ(png.samples.size(), 10u);
    const image_t grey16 = params.image->convertTo(GREY_16);
    std::vector<std::uint16_t> linear(1);
    // One sample is enough, as all pixels of the image are equal.
    std::memcpy(linear.data(), grey16.pixels(), 2);
    encodeSrgb16(linear.data(), linear.data() + 1);
    EXPECT_EQ(png.samples[0], linear[0]);

    params.xml.clear();
    // An empty text writes no tEXt chunk at all, not an empty one.
    textChunk(PNGBlendEncodeForQXR(params).bytes, found);
    EXPECT_FALSE(found);
}

// Every 16-bit value as the formula gives it, one sample at a time in single precision.
TEST(PngBlendEncoders, SrgbOfEveryValueAsItsFormula) {
    std::vector<std::uint16_t> all(65536);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint16_t>(i);
    encodeSrgb16(all.data(), all.data() + all.size());
    // The counter is wider than 16 bits because it has to reach 65536 for the loop to end.
    for (std::uint32_t v = 0; v < 65536; ++v) {
        const float n = v / 65535.0f;
        // The float constants and the float pow are part of what is checked: in double precision,
        // a value close to a rounding limit could come out one step away.
        const float encoded = n <= 0.0031308f ? 12.92f * n : 1.055f * std::pow(n, 0.41666666f) - 0.055f;
        const auto expected = static_cast<std::uint16_t>(std::lround(static_cast<double>(encoded * 65535.0f)));
        // Stops at the first difference, which could otherwise repeat for thousands of values.
        ASSERT_EQ(all[v], expected) << v;
    }
}

namespace {

/// A GREY_FLOAT black level that rises along the rows and the columns from `low` to `high`,
/// with a NaN, a negative zero and values beyond both ends in its first row.
std::shared_ptr<image_t> blackLevelRamp(int width, int height, float low, float high) {
    // One row down counts as much as three columns. The ramp stays below `high`: in an 8 by 4
    // image the last pixel is (7 + 9) / 20 = 0.8 of the way. An image with columns needs at least
    // one row, because the odd values are written to row 0.
    auto image = std::make_shared<image_t>(GREY_FLOAT, width, height);
    const PixelAccessor<GREY_FLOAT> pixels(*image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels(x, y) = low + (high - low) * (x + 3.0f * y) / (width + 3.0f * height);
    // Written over the ramp, so this has to come after the loops. 0.5 lies above the full scale of
    // 0.125 and 0.12499 just below it; a narrow image takes only as many as fit.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, -1.0f, 0.5f, 0.12499f};
    for (int x = 0; x < width && x < 5; ++x)
        pixels(x, 0) = odd[x];
    return image;
}

}  // namespace

// Black-level PNGs of one, three and nine channels as the encoder wrote them channel after
// channel on one thread: the fingerprint of its bytes, and the bytes that the steps of the
// encoding give one after the other.
TEST(PngBlendEncoders, BlackLevelPngsAsTheSerialEncoderWroteThem) {
    struct Case {
        std::size_t channels;
        int width, height;
        std::string xml;
        std::uint64_t bytes;
    };
    // The hash covers the compressed file, so a different compression of the same pixels changes
    // it too. The comparison with the steps further down then tells whether the pixels are still
    // put together alike.
    const Case cases[] = {
        {3, 301, 67, "<blackblend/>", 11787220193398550768ull},
        {1, 1000, 3, "", 340158329228379946ull},
        {9, 64, 5, "<blackblend a=\"9\"/>", 11686613962274863836ull},
        {3, 7, 1, "<blackblend/>", 15910905216840406709ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        ColorBlendParams params;
        // Each channel has its own range, from 0 to 0.03 for the first up to 0.08 to 0.118 for the
        // ninth, so a wrongly chosen channel changes the bytes.
        for (std::size_t i = 0; i < c.channels; ++i)
            params.images.push_back(blackLevelRamp(c.width, c.height, 0.01f * float(i), 0.03f + 0.011f * float(i)));
        params.name = "black";
        params.xml = c.xml;
        const BlendEncodeResult result = PNGBlackLevelBlendEncode(params);
        EXPECT_EQ(PlyraTest::fnv1a64(result.bytes), c.bytes);
        // Repeats the choice by count: 0, 4, 8 of nine, the single one three times, otherwise the
        // first three.
        const std::size_t chosen[3] = {0,
                                       c.channels == 9   ? 4u
                                       : c.channels == 1 ? 0u
                                                         : 1u,
                                       c.channels == 9   ? 8u
                                       : c.channels == 1 ? 0u
                                                         : 2u};
        image_t channels[3];
        for (int i = 0; i < 3; ++i)
            channels[i] = makeBlackLevelPngChannel(*params.images[chosen[i]]);
        // Converts, combines and writes one step after another; the encoder must give the same
        // bytes however it divides the work.
        const BlendEncodeResult stepByStep =
            makePngBlendEncodeResult(params.name, params.xml, combineGreyImages(channels, channels + 3));
        EXPECT_EQ(result.bytes, stepByStep.bytes);
        EXPECT_EQ(result.name, "black");
        EXPECT_EQ(result.xml, c.xml);
    }
}

// Channels of different sizes are refused as the combination refuses them, after each
// channel's format check; channels without pixels give no PNG.
TEST(PngBlendEncoders, BlackLevelChannelsOfOtherSizesAreRefused) {
    ColorBlendParams params;
    params.images = {blackLevelRamp(8, 4, 0, 0.1f), blackLevelRamp(8, 5, 0, 0.1f), blackLevelRamp(8, 4, 0, 0.1f)};
    try {
        PNGBlackLevelBlendEncode(params);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Inputs images do not have the same dimensions");
    }
    // The second image still has the wrong height, yet the format error is the one reported, so
    // the formats of all channels are checked before the sizes are compared.
    params.images[2] = std::make_shared<image_t>(GREY_16, 8, 4);
    try {
        PNGBlackLevelBlendEncode(params);
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Image accessed as improper format by PixelAccessor.");
    }
    // A width of 0 leaves no pixels, and the failure is a runtime_error, not the logic_error of a
    // wrong input format.
    params.images = {blackLevelRamp(0, 4, 0, 0.1f)};
    EXPECT_THROW(PNGBlackLevelBlendEncode(params), std::runtime_error);
}

TEST(PngBlendEncoders, SixteenBitWhitePngAsTheSerialEncoderWroteIt) {
    BlendParams params;
    auto image = std::make_shared<image_t>(GREY_FLOAT, 333, 41);
    const PixelAccessor<GREY_FLOAT> pixels(*image);
    // Rises to 1 at column 250 and stays there for the last 83 columns, then fades to half by the
    // bottom row, so the image has both flat and changing stretches.
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 333; ++x)
            pixels(x, y) = std::min(1.0f, x / 250.0f) * (1.0f - y / 80.0f);
    params.image = image;
    params.name = "white";
    params.xml = "<whiteblend/>";
    EXPECT_EQ(PlyraTest::fnv1a64(PNGBlendEncodeForQXR(params).bytes), 14575485979060197974ull);
}
