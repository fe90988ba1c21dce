#include "DeviceManager/Ombrin/codec/BinaryBuilder.h"
#include "DeviceManager/Ombrin/codec/CodecFormat.h"

#include "CodecFileReader.h"
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace Vento4CodecLib;

namespace {

std::vector<std::uint8_t> joined(BinaryBuilder& builder) {
    std::uint64_t length = 0;
    const std::uint8_t* bytes = builder.concatenate(length);
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

}  // namespace

TEST(Checksum16, KnownTextsAndTheBitwiseReference) {
    EXPECT_EQ(checksum16("123456789", 9), 0xECD2);
    EXPECT_EQ(checksum16("abc", 3), 0x92EA);
    EXPECT_EQ(checksum16("", 0), 0xFFFF);
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(1000);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    for (std::size_t length : {1u, 2u, 17u, 1000u})
        EXPECT_EQ(checksum16(bytes.data(), length), CodecTesting::referenceChecksum(bytes.data(), length)) << length;
}

// Every length up to a few blocks from every alignment, and long runs, as the bitwise reference.
TEST(Checksum16, EveryLengthAndAlignmentAsTheBitwiseReference) {
    std::mt19937 random(21);
    std::vector<std::uint8_t> bytes(70000);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    for (std::size_t offset = 0; offset < 16; ++offset)
        for (std::size_t length = 0; length <= 300; ++length)
            ASSERT_EQ(checksum16(bytes.data() + offset, length),
                      CodecTesting::referenceChecksum(bytes.data() + offset, length))
                << offset << " " << length;
    for (std::size_t length : {4095u, 4096u, 4097u, 65537u, 69990u})
        EXPECT_EQ(checksum16(bytes.data() + 3, length), CodecTesting::referenceChecksum(bytes.data() + 3, length))
            << length;
    const std::vector<std::uint8_t> ones(5000, 0xFF), zeros(5000, 0);
    EXPECT_EQ(checksum16(ones.data(), ones.size()), CodecTesting::referenceChecksum(ones.data(), ones.size()));
    EXPECT_EQ(checksum16(zeros.data(), zeros.size()), CodecTesting::referenceChecksum(zeros.data(), zeros.size()));
}

TEST(CodeStream, BlocksOfAtMost4095Codes) {
    struct Case {
        std::size_t codes;
        std::vector<std::uint16_t> headers;  // with the number of code words after each
        std::vector<std::size_t> words;
    };
    const Case cases[] = {
        {0, {0x0003}, {0}},
        {1, {0x0013}, {1}},
        {4095, {0xFFF3}, {512}},
        {4096, {0xFFF3, 0x0013}, {512, 1}},
        {8190, {0xFFF3, 0xFFF3}, {512, 512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes);
        Words out;
        writeCodeStream(std::vector<std::int32_t>(c.codes, 0), out);
        std::size_t at = 0;
        for (std::size_t block = 0; block < c.headers.size(); ++block) {
            ASSERT_LT(at, out.size());
            EXPECT_EQ(out[at], c.headers[block]);
            at += 1 + c.words[block];
        }
        EXPECT_EQ(at, out.size());
    }
}

// Code 3 takes the direction of the last code 1 or 2 of its own block (upwards before any), so
// a long stream never opens a block with a code 3 meant downwards.
TEST(CodeStream, BlocksNeverOpenWithADownwardTwo) {
    std::vector<std::int32_t> codes(5000, 0);
    codes[4000] = 2;
    codes[4095] = 3;
    codes[4500] = 1;
    codes[4600] = 3;
    Words out;
    writeCodeStream(codes, out);
    auto runningValues = [](const std::vector<std::vector<std::int32_t>>& blocks) {
        std::vector<int> values;
        int value = 0;
        for (const auto& block : blocks) {
            int direction = 1;
            for (std::int32_t code : block) {
                if (code == 1)
                    ++value, direction = 1;
                else if (code == 2)
                    --value, direction = -1;
                else if (code == 3)
                    value += 2 * direction;
                values.push_back(value);
            }
        }
        return values;
    };
    std::vector<std::vector<std::int32_t>> blocks;
    for (std::size_t at = 0; at < out.size();) {
        EXPECT_EQ(out[at] & 0xF, 3);
        const std::size_t n = out[at] >> 4;
        std::vector<std::int32_t> block;
        for (std::size_t i = 0; i < n; ++i)
            block.push_back((out[at + 1 + i / 8] >> (14 - 2 * (i % 8))) & 3);
        blocks.push_back(block);
        at += 1 + (n + 7) / 8;
    }
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].size(), 4000u);
    EXPECT_EQ(runningValues(blocks), runningValues({codes}));
}

TEST(CodeStream, EightCodesAWordFirstInTheTopBits) {
    Words out;
    packCodes(std::vector<std::int32_t>{1, 2, 3, 0, 0, 0, 0, 1, 3, 2}, out);
    EXPECT_EQ(out, (Words{0x6C01, 0xE000}));
    out.clear();
    writeCodeStream(std::vector<std::int32_t>{3, 3, 3}, out);
    EXPECT_EQ(out, (Words{0x0033, 0xFC00}));
}

// Every length from none to several words (whole words and a last part word), after words
// already there, with values outside 0 … 3 of which only the low two bits count: each code read
// back from its own two bits.
TEST(CodeStream, PackedCodesReadBackFromTheirOwnBitsAtEveryLength) {
    std::mt19937 random(17);
    std::uniform_int_distribution<std::int32_t> value(-9, 9);
    for (std::size_t count = 0; count <= 41; ++count) {
        SCOPED_TRACE(count);
        std::vector<std::int32_t> codes(count);
        for (std::int32_t& code : codes)
            code = value(random);
        const Words before{0x1234, 0xABCD};
        Words out = before;
        packCodes(codes, out);
        ASSERT_EQ(out.size(), before.size() + (count + 7) / 8);
        EXPECT_EQ(out[0], before[0]);
        EXPECT_EQ(out[1], before[1]);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ((out[before.size() + i / 8] >> (14 - 2 * (i % 8))) & 3, codes[i] & 3) << "code " << i;
        // The bits of a last part word past its codes are zero.
        if (count % 8 != 0) {
            EXPECT_EQ(out.back() & ((1u << (16 - 2 * (count % 8))) - 1), 0u);
        }
    }
}

// Codes held as bytes are written word for word as the same codes held as ints: the words of a
// single block packed eight at a time (a last word short of codes), and longer streams in blocks
// that never open with a downward code 3.
TEST(CodeStream, BytesWriteTheWordsOfTheSameInts) {
    std::mt19937 random(11);
    for (std::size_t count : {0, 1, 7, 8, 9, 15, 16, 17, 1919, 4094, 4095, 4096, 4103, 5000, 9000}) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            SCOPED_TRACE(testing::Message() << count << " codes, pattern " << pattern);
            std::vector<std::uint8_t> bytes(count);
            for (std::size_t i = 0; i < count; ++i)
                bytes[i] = pattern == 0   ? static_cast<std::uint8_t>(random() % 4)
                           : pattern == 1 ? static_cast<std::uint8_t>(3 - i % 4)
                                          : static_cast<std::uint8_t>(i % 97 == 0   ? 2
                                                                      : i % 89 == 0 ? 3
                                                                                    : 0);
            Words fromBytes{0x1234}, fromInts{0x1234};
            writeCodeStream(bytes, fromBytes);
            writeCodeStream(std::vector<std::int32_t>(bytes.begin(), bytes.end()), fromInts);
            EXPECT_EQ(fromBytes, fromInts);
        }
    }
    Words out;
    writeCodeStream(std::vector<std::uint8_t>{1, 2, 3, 0, 0, 0, 0, 1, 3, 2}, out);
    EXPECT_EQ(out, (Words{0x00A3, 0x6C01, 0xE000}));
}

TEST(ValueBlocks, RunsCountTheEqualValuesAfterTheFirst) {
    struct Case {
        std::vector<std::uint16_t> values;
        Words words;
    };
    const Case cases[] = {
        {{7, 7, 7, 9}, {0x0022, 7, 0x0021, 7, 9}},
        {{5}, {0x0011, 5}},
        {{1, 2, 3}, {0x0031, 1, 2, 3}},
        {{4, 4}, {0x0012, 4, 0x0011, 4}},
        {{1, 2, 2, 2}, {0x0011, 1, 0x0022, 2, 0x0011, 2}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Words out;
        writeValueBlocks(c.values, out);
        EXPECT_EQ(out, c.words);
    }
    // 5000 equal values: runs of at most 4095, then the last value as a literal.
    Words out;
    writeValueBlocks(std::vector<std::uint16_t>(5000, 256), out);
    EXPECT_EQ(out, (Words{0xFFF2, 256, blockHeader(5000 - 1 - 4095, kRunBlock), 256, 0x0011, 256}));
}

TEST(Section, FramedWithLengthAndChecksumOfTheRest) {
    const Words section = makeSection(Words{0x0102, 0x4000});
    ASSERT_EQ(section.size(), 7u);
    EXPECT_EQ(section[0], 0x000E);
    EXPECT_EQ(section[1], 0x942F);
    EXPECT_EQ(section[2], 14);
    EXPECT_EQ(section[3], 0);
    EXPECT_EQ(section[6], 0x000F);
}

TEST(BinaryBuilder, ChunksJoinInWriteOrder) {
    BinaryBuilder empty(16);
    std::uint64_t length = 99;
    EXPECT_NE(empty.concatenate(length), nullptr);
    EXPECT_EQ(length, 0u);

    BinaryBuilder builder(8);
    std::vector<std::uint8_t> expected;
    auto add = [&](const std::string& text) {
        builder.append(text.data(), text.size());
        expected.insert(expected.end(), text.begin(), text.end());
    };
    add("abc");
    EXPECT_EQ(builder.currentOffset(), 3u);
    add("defghijklmnop");  // larger than the rest: a chunk of its own
    EXPECT_EQ(builder.currentOffset(), 16u);
    builder.appendZeros(20);  // spans several chunks
    expected.insert(expected.end(), 20, 0);
    add("xy");
    builder.flushChunk();
    builder.flushChunk();  // an empty chunk stays
    add("z");
    EXPECT_EQ(builder.currentOffset(), expected.size());
    EXPECT_EQ(joined(builder), expected);
    // Joined once, the builder holds one chunk; writing on appends after it.
    add("!");
    EXPECT_EQ(joined(builder), expected);

    BinaryBuilder zeros(4);
    zeros.appendZeros(11);
    EXPECT_EQ(joined(zeros), std::vector<std::uint8_t>(11, 0));
}

TEST(WarpFrame, NamePaddingAndOffsets) {
    const Words horizontal = makeSection({});
    const Words vertical = makeSection({0x0006, 0});
    struct Case {
        std::u16string name;
        std::uint32_t horizontalOffset;
    };
    const Case cases[] = {{u"", 64}, {u"a", 68}, {u"abc", 72}, {u"abcd", 72}};
    for (const Case& c : cases) {
        WarpFileContent content{c.name, 3, 2, &horizontal, &vertical, 0x12345, 0x40000};
        const std::vector<std::uint8_t> bytes = makeWarpFile(content);
        CodecTesting::WarpFile file;
        ASSERT_TRUE(CodecTesting::readWarpFile(bytes, file));
        EXPECT_EQ(file.horizontalOffset, c.horizontalOffset);
        EXPECT_EQ(file.name, c.name);
        EXPECT_EQ(file.width, 3u);
        EXPECT_EQ(file.height, 2u);
        EXPECT_EQ(file.area, 0x12345u);
        EXPECT_EQ(file.latency, 0x40000u);
        // 10 bytes of horizontal section, padded by 2 to the vertical one.
        EXPECT_EQ(file.verticalOffset, c.horizontalOffset + 12);
        EXPECT_EQ(bytes.size(), c.horizontalOffset + 12 + 14 + 64);
    }
}
