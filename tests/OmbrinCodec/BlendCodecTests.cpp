/*
 * Encodes blend planes into their byte format, decodes them again, and compares both the bytes and
 * the samples. The helpers build channel descriptors over test-owned sample vectors, run the codec
 * on them, and repair checksums after deliberate damage. Offsets used throughout follow one
 * layout: a 64-byte header with section offsets from byte 16, the name, one framed section per
 * channel, then a 56-byte length block and an 8-byte tail. Refusals come in two forms, an HRESULT
 * or an exception, and the tests pin down which one a given defect produces.
 */
#include "DeviceManager/Ombrin/codec/BlendCodec.h"
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"

#include "CodecFileReader.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Vento4CodecLib;

namespace {

using Samples = std::vector<std::uint16_t>;

// The codec is given back through ReleaseCodec rather than a plain delete, so the deleter type has
// to be part of the pointer.
std::unique_ptr<IVento4Codec, ReleaseCodec> makeCodec() {
    return std::unique_ptr<IVento4Codec, ReleaseCodec>(createVento4Codec());
}

// The descriptors point into the planes and copy no samples. The planes must therefore outlive
// them and must not be resized meanwhile, and anything the encoder writes shows up in the caller's
// vectors. The pitch is in bytes, two per sample: a width of 16 gives 32.
std::vector<BlendChannel> channelsOver(std::vector<Samples>& planes, int width, int height, int range = 0) {
    std::vector<BlendChannel> channels;
    for (Samples& plane : planes)
        channels.push_back(BlendChannel{plane.data(), width, height, 2 * width, range});
    return channels;
}

// Taking the channels by value copies only the descriptors; the samples stay shared with the
// caller. An exception from encodeBlend passes straight through, which the channel count test
// relies on.
std::vector<std::uint8_t> encode(std::vector<BlendChannel> channels, const std::u16string& name, BlendType kind,
                                 BlendStatistics* statistics = nullptr, bool fast = false) {
    BinaryBuilder builder(0x8000);
    BlendStatistics own;
    makeCodec()->encodeBlend(builder, channels, name, kind, statistics ? *statistics : own, fast);
    std::uint64_t length = 0;
    const std::uint8_t* bytes = builder.concatenate(length);
    // Copied while the local builder still exists, so the result does not depend on the builder's
    // storage.
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

/// A directory of this test's own, removed at the end.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // The process id keeps parallel runs apart and the test name keeps tests apart.
        // current_test_info() is null outside a running test, so a TempDir can only be made inside
        // one.
        path =
            std::filesystem::temp_directory_path() / ("OmbrinCodecTests-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal instead of throwing, which would end
        // the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Exceptions are not turned into a result here, so callers see both forms of refusal.
HRESULT decodeBytes(const std::vector<std::uint8_t>& bytes, DecodedBlend& out) {
    return decodeBlendBytes(bytes.data(), bytes.size(), out);
}

/// The file with the checksums of its `channels` sections and its file checksum made right
/// again after a change to its blocks: a file that lies with every checksum right.
std::vector<std::uint8_t> resealed(std::vector<std::uint8_t> bytes, std::size_t channels) {
    // Sections go first because their checksums lie inside the range the file checksum covers. The
    // section offsets and lengths are read from the bytes themselves, so they must still be
    // intact. A section checksum starts at the length field, 4 bytes in, and runs to the section's
    // end: for a length of 14 it covers 10 bytes.
    for (std::size_t c = 0; c < channels; ++c) {
        const std::uint32_t at = getU32(bytes.data() + 16 + 4 * c);
        putU16(bytes.data() + at + 2,
               CodecTesting::referenceChecksum(bytes.data() + at + 4, getU32(bytes.data() + at + 4) - 4));
    }
    // The last 6 bytes are the checksum itself and the closing magic; neither is part of the sum.
    putU16(bytes.data() + bytes.size() - 6, CodecTesting::referenceChecksum(bytes.data(), bytes.size() - 6));
    return bytes;
}

/// The words of one line, as the encoder writes them.
Words lineWords(Samples line, bool fast = false, LineEncodeStats* stats = nullptr) {
    // The line was taken by value, so the caller's samples stay as they are even if compression
    // changes its buffer.
    LineCompressor compressor(static_cast<std::int32_t>(line.size()), 1, false);
    Words out;
    const LineEncodeStats s = compressor.compress(line.data(), fast, out);
    if (stats)
        *stats = s;
    return out;
}

}  // namespace

// The 16 x 1 channel of 0x4000, empty name, white level, byte by byte.
TEST(BlendFile, OneChannelFileByteByByte) {
    const std::vector<std::uint8_t> expected =
        {'K',  '7',  'V',  'B',  0, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0,  // magic, layout 0, 16 x 1
         64,   0,    0,    0,    0, 0, 0, 0,                           // slot 0 at 64, slot 1 empty
         0,    0,    0,    0,    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         0,    0,    0,    0,    0, 0, 0, 0, 0,  0,  // sample encoding 0
         0,    0,    0,    0,    0, 0,               // to 64; no name
         0x0E, 0x00, 0x2F, 0x94,                     // section start, checksum
         14,   0,    0,    0,                        // section length
         0x02, 0x01, 0x00, 0x40,                     // 16 samples of 0x4000
         0x0F, 0x00,                                 // section end
         0,    0,    0,    0,    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 12 empty slots
         0,    0,    0,    0,    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         14,   0,    0,    0,    0, 0, 0, 0,  // L0, L1
         0,    0,    0x10, 0x67,              // zero, file checksum
         'K',  '7',  'V',  'B'};
    // 64 header bytes, a 14-byte section, 14 length slots of 4 bytes and an 8-byte tail make 142.
    // The section length of 14 counts its own start marker, checksum and length field.
    ASSERT_EQ(expected.size(), 142u);
    std::vector<Samples> planes{Samples(16, 0x4000)};
    EXPECT_EQ(encode(channelsOver(planes, 16, 1), u"", WhiteLevelBlend), expected);

    DecodedBlend decoded;
    // Decodes the handwritten bytes, not the encoder's output, so the reader is tested
    // independently of the writer.
    ASSERT_EQ(decodeBytes(expected, decoded), S_OK);
    EXPECT_EQ(decoded.width, 16);
    EXPECT_EQ(decoded.height, 1);
    EXPECT_EQ(decoded.kind, 0);
    EXPECT_EQ(decoded.name, u"");
    ASSERT_EQ(decoded.channels.size(), 1u);
    EXPECT_EQ(decoded.channels[0], Samples(16, 0x4000));
}

// The channel count fixes the layout: 1, 3 and 9 give 0, 1 and 2. The kind is recovered from the
// letter and, for 'L', the sample encoding: 0, 1 and 2 decode as kinds 2, 3 and 4. Nine channels
// are written as 'C' for both kinds tried, so the black level one comes back as 1.
TEST(BlendFile, KindLetterLayoutSlotsAndName) {
    struct Case {
        std::size_t channels;
        BlendType kind;
        char letter;
        std::uint32_t layout;
        std::uint16_t sampleEncoding;
        int decodedKind;
    };
    const Case cases[] = {
        {1, WhiteLevelBlend, 'B', 0, 0, 0},
        {3, WhiteLevelBlend, 'B', 1, 0, 0},
        {3, WhiteLevelBlend_CanvasUniformity, 'C', 1, 0, 1},
        {3, BlackLevelBlend_Vento4_FixedOffset, 'L', 1, 0, 2},
        {1, BlackLevelBlend_Vento5_HalfFloat0To1, 'L', 0, 1, 3},
        {1, BlackLevelBlend_Vento5_HalfFloat0To32768, 'L', 0, 2, 4},
        {9, WhiteLevelBlend, 'C', 2, 0, 1},
        {9, BlackLevelBlend_Vento4_FixedOffset, 'C', 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " " + std::to_string(c.kind));
        std::vector<Samples> planes;
        // A different value in each channel (0, 100, 200 and so on) makes swapped channels show up
        // in the final comparison.
        for (std::size_t i = 0; i < c.channels; ++i)
            planes.push_back(Samples(20 * 2, static_cast<std::uint16_t>(100 * i)));
        const auto bytes = encode(channelsOver(planes, 20, 2), u"abc", c.kind);
        // The header and the trailing blocks take 64 bytes each; stopping here keeps the fixed
        // offsets below inside the buffer.
        ASSERT_GT(bytes.size(), 128u);
        EXPECT_EQ(bytes[3], c.letter);
        EXPECT_EQ(bytes[bytes.size() - 1], c.letter);
        EXPECT_EQ(getU32(bytes.data() + 4), c.layout);
        EXPECT_EQ(getU16(bytes.data() + 56), c.sampleEncoding);
        EXPECT_EQ(getU32(bytes.data() + 16), 72u);  // the name "abc" and 2 padding bytes
        // Every channel's section: aligned, framed, checksummed; its length in the length block.
        const std::size_t lengthBlock = bytes.size() - 8 - 56;
        // Lengths are stored in pairs, the first pair in the last two slots and later pairs before
        // it: slot 12 - 2 * (ch / 2) + ch % 2. Channel 5 gives 12 - 4 + 1 = 9, and channel 8 gives
        // 12 - 8 + 0 = 4.
        const std::size_t slotOfLength[9] = {12, 13, 10, 11, 8, 9, 6, 7, 4};
        for (std::size_t ch = 0; ch < c.channels; ++ch) {
            const std::uint32_t at = getU32(bytes.data() + 16 + 4 * ch);
            EXPECT_EQ(at % 4, 0u);
            EXPECT_EQ(getU16(bytes.data() + at), 0x000E);
            const std::uint32_t length = getU32(bytes.data() + at + 4);
            EXPECT_EQ(getU16(bytes.data() + at + 2),
                      CodecTesting::referenceChecksum(bytes.data() + at + 4, length - 4));
            EXPECT_EQ(getU32(bytes.data() + lengthBlock + 4 * slotOfLength[ch]), length);
        }
        EXPECT_EQ(getU16(bytes.data() + bytes.size() - 6),
                  CodecTesting::referenceChecksum(bytes.data(), bytes.size() - 6));
        DecodedBlend decoded;
        ASSERT_EQ(decodeBytes(bytes, decoded), S_OK);
        EXPECT_EQ(decoded.kind, c.decodedKind);
        EXPECT_EQ(decoded.name, u"abc");
        ASSERT_EQ(decoded.channels.size(), c.channels == 1 ? 1u : c.channels);
        for (std::size_t ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(decoded.channels[ch], planes[ch]);
    }
}

TEST(BlendFile, OnlyOneThreeOrNineChannels) {
    // Zero channels are refused in the same way as a wrong count, with the exact message checked
    // below.
    for (std::size_t count : {0u, 2u, 4u, 10u}) {
        std::vector<Samples> planes(count, Samples(16, 1));
        BinaryBuilder builder(64);
        try {
            encode(channelsOver(planes, 16, 1), u"", WhiteLevelBlend);
            ADD_FAILURE() << count;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Block numbers are not one of 1, 3, 9");
        }
    }
}

TEST(LineCompression, RunsCurvesAndLiterals) {
    // A constant line wider than 12 pixels: one run.
    EXPECT_EQ(lineWords(Samples(13, 1234)), (Words{0x00D2, 1234}));
    // A +1 ramp longer than 34: one literal sample, then a curve of slope 1 and codes 0.
    Samples ramp(40);
    // The values rise from 500 to 539, so the curve needs only the first sample and a constant
    // slope.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint16_t>(500 + i);
    const Words words = lineWords(ramp);
    // A header word holds the sample count above a 4-bit type. 0x0011 is one literal sample, and
    // 0x00D2 above is a run of 13. The curve takes the other 39 samples.
    EXPECT_EQ(words, (Words{0x0011, 500, blockHeader(39, kCurveBlock), 1, 0, 0, 0, 0, 0}));
    // A ramp of 34 is one too short for the first curve pass; the second one, with its lower
    // threshold, takes it at the same level.
    LineEncodeStats stats;
    Samples shortRamp(ramp.begin(), ramp.begin() + 34);
    EXPECT_EQ(lineWords(shortRamp, false, &stats),
              (Words{0x0011, 500, blockHeader(33, kCurveBlock), 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(stats.level, 0);
    EXPECT_EQ(stats.iterations, 1);
    // Noise without runs or curves is coarsened until runs form.
    Samples noisy(64);
    // mt19937 yields the same sequence for a given seed on every standard library, so this line is
    // the same wherever the test runs.
    std::mt19937 random(3);
    for (auto& sample : noisy)
        sample = static_cast<std::uint16_t>(1000 + random() % 200);
    lineWords(noisy, false, &stats);
    EXPECT_GT(stats.level, 0);
    // A quarter of the 64 samples is 16, the same budget rule the next test applies to whole
    // images.
    EXPECT_LE(stats.compressedSize, 16);
}

TEST(LineCompression, LinesFitTheirBudgetAndDecode) {
    std::mt19937 random(11);
    const int width = 1920, height = 1080;
    std::vector<Samples> planes(3, Samples(std::size_t(width) * height));
    std::normal_distribution<double> noise(0, 12);
    for (std::size_t c = 0; c < 3; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double smooth = 16000 + 12000 * std::sin(x / 300.0 + c) * std::cos(y / 200.0);
                // Clamping to 32768 (0x8000) keeps the noise within full scale, so no sample needs
                // lowering before compression.
                planes[c][std::size_t(y) * width + x] =
                    static_cast<std::uint16_t>(std::clamp(smooth + noise(random), 0.0, 32768.0));
            }
    BlendStatistics statistics;
    const auto bytes = encode(channelsOver(planes, width, height), u"noise", WhiteLevelBlend, &statistics, true);
    ASSERT_EQ(statistics.size(), 3u);
    // For 1920 samples the budget is 480. Rounding up matters for widths that do not divide by
    // four.
    const int budget = static_cast<int>(std::ceil(width * 0.25));
    // Statistics are indexed by channel, then by line. The assertions stop at the first line over
    // budget instead of reporting thousands.
    for (const auto& channel : statistics) {
        ASSERT_EQ(channel.size(), std::size_t(height));
        for (const LineEncodeStats& line : channel)
            ASSERT_LE(line.compressedSize, budget);
    }
    DecodedBlend decoded;
    ASSERT_EQ(decodeBytes(bytes, decoded), S_OK);
    ASSERT_EQ(decoded.channels.size(), 3u);
    // Only the sizes are compared: lines coarsened to meet the budget need not decode to the exact
    // samples.
    for (const auto& channel : decoded.channels)
        EXPECT_EQ(channel.size(), std::size_t(width) * height);
}

// Lines wider than a block's 4095 samples: runs and curves go in pieces, a later curve piece
// starting from the slope reached.
TEST(LineCompression, WideLinesGoInPiecesAndDecodeExactly) {
    const int width = 9000;
    Samples line(width);
    // Three stretches: a rise from 100 to 5099, a fall by 3 per sample from 20000 to 14003, and
    // 2000 samples of 777. The rise alone is longer than one block can hold.
    for (int x = 0; x < width; ++x)
        line[x] = static_cast<std::uint16_t>(x < 5000 ? 100 + x : x < 7000 ? 20000 - 3 * (x - 5000) : 777);
    std::vector<Samples> planes{line};
    BlendStatistics statistics;
    const auto bytes = encode(channelsOver(planes, width, 1), u"", WhiteLevelBlend, &statistics);
    // Level 0 means no coarsening took place, which is what makes the exact comparison below
    // valid.
    EXPECT_EQ(statistics.at(0).at(0).level, 0);
    DecodedBlend decoded;
    ASSERT_EQ(decodeBytes(bytes, decoded), S_OK);
    EXPECT_EQ(decoded.channels.at(0), line);
    std::vector<Samples> constant{Samples(width, 4321)};
    const auto runs = encode(channelsOver(constant, width, 1), u"", WhiteLevelBlend);
    // With an empty name the first section starts at 64, and its first block header follows 8
    // bytes later. 0xFFF2 is a run of 4095, the largest count that fits in the 12 bits above the
    // type.
    EXPECT_EQ(getU16(runs.data() + 64 + 8), 0xFFF2);
    ASSERT_EQ(decodeBytes(runs, decoded), S_OK);
    EXPECT_EQ(decoded.channels.at(0), constant[0]);
}

TEST(LineCompression, SamplesAboveFullScaleAreLoweredInTheCallersBuffer) {
    std::vector<Samples> planes{Samples(16, 0xFFFF)};
    const auto bytes = encode(channelsOver(planes, 16, 1), u"", BlackLevelBlend_Vento4_FixedOffset);
    // The encoder writes through the descriptor's pointer, so the change reaches the test's own
    // plane: callers who need the original samples must keep a copy.
    EXPECT_EQ(planes[0], Samples(16, 0x8000));
    DecodedBlend decoded;
    ASSERT_EQ(decodeBytes(bytes, decoded), S_OK);
    EXPECT_EQ(decoded.channels[0], Samples(16, 0x8000));
}

TEST(BlendDecode, TruncatedAndLyingFilesAreRefused) {
    std::vector<Samples> planes{Samples(64, 0x1000), Samples(64, 0x2000), Samples(64, 0x3000)};
    const auto good = encode(channelsOver(planes, 16, 4), u"name", WhiteLevelBlend);
    DecodedBlend decoded;
    ASSERT_EQ(decodeBytes(good, decoded), S_OK);
    // Every truncation from the header on: refused, never read past the end.
    for (std::size_t size = 60; size < good.size() - 66; ++size) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + size);
        EXPECT_EQ(decodeBytes(cut, decoded), E_INVALIDARG) << size;
    }
    // Overwrites one 32-bit field in a fresh copy and leaves the checksums as they were. Offset 4
    // is the layout, 8 the width, 12 the height, and 16 + 4 * c the section offset of channel c.
    auto lying = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = good;
        putU32(bytes.data() + at, value);
        return decodeBytes(bytes, decoded);
    };
    EXPECT_EQ(lying(4, 3), E_INVALIDARG);            // layout
    EXPECT_EQ(lying(8, 3), E_INVALIDARG);            // a 16-sample run past 3 x 4 samples
    EXPECT_EQ(lying(12, 1u << 23), E_INVALIDARG);    // 16 x 2^23 > 2^26
    EXPECT_EQ(lying(16, 4000), E_INVALIDARG);        // name past the end
    EXPECT_EQ(lying(16, 10), E_INVALIDARG);          // name before its start
    EXPECT_EQ(lying(20, 0x7FFFFFF0), E_INVALIDARG);  // channel 1 past the end
    std::vector<std::uint8_t> letter = good;
    letter[3] = 'X';
    // An unknown letter has its own result. It wins over the file checksum, which no longer
    // matches either.
    EXPECT_EQ(decodeBytes(letter, decoded), E_NOTIMPL);
    std::vector<std::uint8_t> badType = good;
    const std::uint32_t section = getU32(good.data() + 16);
    // The first block header sits 8 bytes into the section. 0x0017 claims one sample of type 7,
    // which the decoder does not accept.
    putU16(badType.data() + section + 8, 0x0017);
    EXPECT_EQ(decodeBytes(badType, decoded), E_INVALIDARG);  // its checksums no longer hold
    // With the checksums right again the decoder gets as far as the block itself, and there the
    // refusal is an exception instead of a result.
    EXPECT_THROW(decodeBytes(resealed(badType, 3), decoded), std::invalid_argument);
    std::vector<std::uint8_t> overshoot = good;
    // Turns the first run into a single literal sample of 0x8001, one above the full scale of
    // 0x8000.
    putU16(overshoot.data() + section + 8, 0x0011);
    putU16(overshoot.data() + section + 10, 0x8001);
    EXPECT_THROW(decodeBytes(resealed(overshoot, 3), decoded), std::out_of_range);
    // Ten bytes end inside the width field. Input this short throws, unlike the longer cuts above,
    // so a caller has to handle both outcomes.
    EXPECT_THROW(decodeBytes(std::vector<std::uint8_t>(good.begin(), good.begin() + 10), decoded), std::out_of_range);
}

// The one-channel file of 16 samples of 0x4000, written by hand piece by piece, and files that
// differ from it only where a reader must notice: each is refused whole.
TEST(BlendDecode, FilesCutShortWithBadChecksumsOrAnotherMagicAreRefused) {
    using Bytes = std::vector<std::uint8_t>;
    const auto join = [](std::initializer_list<Bytes> pieces) {
        Bytes out;
        for (const Bytes& piece : pieces)
            out.insert(out.end(), piece.begin(), piece.end());
        return out;
    };
    // Fills bytes 20 to 63, the rest of the fixed header after the first section offset.
    const Bytes zeros44(44, 0);
    const Bytes header = join({{'K', '7', 'V', 'B', 0, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 64, 0, 0, 0}, zeros44});
    const Bytes otherMagic = join({{'K', '8', 'V', 'B', 0, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 64, 0, 0, 0}, zeros44});
    const Bytes start = {0x0E, 0x00, 0x2F, 0x94, 14, 0, 0, 0};  // section start, checksum, length
    const Bytes run = {0x02, 0x01, 0x00, 0x40};                 // 16 samples of 0x4000
    const Bytes end = {0x0F, 0x00};
    const Bytes slots12(48, 0);
    const Bytes lengths = {14, 0, 0, 0, 0, 0, 0, 0};  // L0, L1
    struct Case {
        const char* name;
        Bytes file;
        HRESULT result;
    };
    // The checksums are literals, so the cases do not depend on the encoder or on the checksum
    // helper. Cases that alter bytes under the file checksum carry a different value for it, while
    // the altered closing magic keeps 0x6710 because the last 6 bytes are not summed.
    const Case cases[] = {
        {"the good file", join({header, start, run, end, slots12, lengths, {0, 0, 0x10, 0x67, 'K', '7', 'V', 'B'}}),
         S_OK},
        {"cut after its last block", join({header, start, run}), E_INVALIDARG},
        {"cut after its section", join({header, start, run, end}), E_INVALIDARG},
        {"section checksum wrong (the file's right)",
         join({header,
               {0x0E, 0x00, 0x2E, 0x94, 14, 0, 0, 0},
               run,
               end,
               slots12,
               lengths,
               {0, 0, 0x33, 0x6D, 'K', '7', 'V', 'B'}}),
         E_INVALIDARG},
        {"file checksum wrong",
         join({header, start, run, end, slots12, lengths, {0, 0, 0x11, 0x67, 'K', '7', 'V', 'B'}}), E_INVALIDARG},
        {"magic K8VB", join({otherMagic, start, run, end, slots12, lengths, {0, 0, 0x3D, 0x15, 'K', '8', 'V', 'B'}}),
         E_INVALIDARG},
        {"another magic at the end",
         join({header, start, run, end, slots12, lengths, {0, 0, 0x10, 0x67, 'K', '7', 'V', 'C'}}), E_INVALIDARG},
        {"a section length the length block does not hold",
         join({header, start, run, end, slots12, {16, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0x16, 0x61, 'K', '7', 'V', 'B'}}),
         E_INVALIDARG},
        {"bytes after the end",
         join({header, start, run, end, slots12, lengths, {0, 0, 0x10, 0x67, 'K', '7', 'V', 'B', 0}}), E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedBlend decoded;
        // A value no decode produces: if it is still there after a refusal, the output was left
        // untouched.
        decoded.width = -1;
        EXPECT_EQ(decodeBytes(c.file, decoded), c.result);
        if (c.result == S_OK) {
            ASSERT_EQ(decoded.channels.size(), 1u);
            EXPECT_EQ(decoded.channels[0], Samples(16, 0x4000));
        } else {
            EXPECT_EQ(decoded.width, -1);  // nothing handed out
        }
    }
}

TEST(BlendDecode, FilesOnDisk) {
    TempDir dir;
    auto codec = makeCodec();
    std::vector<Samples> planes{Samples(32, 0x2222)};
    auto channels = channelsOver(planes, 16, 2);
    const std::string path = (dir.path / "white.K7VB").string();
    ASSERT_EQ(codec->encodeWhiteBlendToFile(channels, path, u"w"), S_OK);
    DecodedBlend decoded;
    ASSERT_EQ(codec->decodeBlendFile(path, decoded), S_OK);
    EXPECT_EQ(decoded.name, u"w");
    EXPECT_EQ(decoded.channels.at(0), planes[0]);
    // The parent directory does not exist and the encoder does not create it, so writing gives
    // E_FAIL. Reading a file that is absent gives E_INVALIDARG instead.
    EXPECT_EQ(codec->encodeWhiteBlendToFile(channels, (dir.path / "missing" / "x.K7VB").string(), u"w"), E_FAIL);
    EXPECT_EQ(codec->decodeBlendFile((dir.path / "missing.K7VB").string(), decoded), E_INVALIDARG);
}

TEST(Base64, EncodeAndTolerantDecode) {
    EXPECT_EQ(base64Encode("ABCD", 4), "QUJDRA==");
    EXPECT_EQ(base64Encode("", 0), "");
    // Two characters carry 12 bits: one whole byte, with the 4 bits left over dropped. Missing
    // padding is accepted.
    EXPECT_EQ(base64Decode("QQ"), "A");
    // Decoding stops at the first character outside the alphabet, so the x after it adds nothing.
    // The six characters before it hold 36 bits, which is 4 bytes.
    EXPECT_EQ(base64Decode("QUJDRA!x"), "ABCD");
    EXPECT_EQ(base64Decode("QUJDRA=="), "ABCD");
    // Five characters hold 30 bits: three bytes come out and the last 6 bits are discarded.
    EXPECT_EQ(base64Decode("QUJDR"), "ABC");
}
