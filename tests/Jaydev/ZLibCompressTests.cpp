#include "DeviceManager/Jaydev/ZLibCompress.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using Jaydev::ZLibCompress;

namespace {

std::vector<unsigned char> deflated(const std::vector<unsigned char>& input) {
    std::vector<unsigned char> out(input.size() + 64);
    std::uint32_t length = 0;
    EXPECT_EQ(ZLibCompress::zLibDeflate(input.data(), static_cast<std::uint32_t>(input.size()), out.data(),
                                        static_cast<std::uint32_t>(out.size()), length),
              ZLibCompress::ZLIB_SUCCESS);
    out.resize(length);
    return out;
}

std::vector<unsigned char> noise(std::size_t count) {
    std::mt19937 random(29);
    std::vector<unsigned char> bytes(count);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

}  // namespace

TEST(ZLibCompress, DeflatesToAZlibStreamAtTheDefaultLevel) {
    const std::vector<unsigned char> a{'a'};
    EXPECT_EQ(deflated(a), (std::vector<unsigned char>{0x78, 0x9c, 0x4b, 0x04, 0x00, 0x00, 0x62, 0x00, 0x62}));

    const std::vector<unsigned char> zeros(1000, 0);
    std::vector<unsigned char> out(1000);
    std::uint32_t length = 0;
    EXPECT_EQ(ZLibCompress::zLibDeflate(zeros.data(), 1000, out.data(), 1000, length), ZLibCompress::ZLIB_SUCCESS);
    EXPECT_GT(length, 0u);
    EXPECT_LT(length, 100u);

    const std::vector<unsigned char> random = noise(1000);
    length = 12345;
    EXPECT_EQ(ZLibCompress::zLibDeflate(random.data(), 1000, out.data(), 1000, length), ZLibCompress::ZLIB_FAILED);
    EXPECT_EQ(length, 12345u) << "a failure reports no length";
}

TEST(ZLibCompress, InflatesExactlyWhatFitsAndLogsWhatDoesNot) {
    PlyraTest::LogCapture log("Common.ZLibCompress");
    const std::vector<unsigned char> original = noise(500);
    const std::vector<unsigned char> stream = deflated(original);
    const auto size = static_cast<std::uint32_t>(stream.size());

    std::vector<unsigned char> out(600, 0xAA);
    std::uint32_t length = 0;
    EXPECT_EQ(ZLibCompress::zLibInflate(stream.data(), size, out.data(), 600, length), ZLibCompress::ZLIB_SUCCESS);
    EXPECT_EQ(length, 500u);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), out.begin()));
    EXPECT_EQ(out[500], 0xAA) << "nothing written past the data";
    EXPECT_TRUE(log.messages().empty());

    struct Case {
        const char* what;
        std::vector<unsigned char> input;
        std::uint32_t capacity;
        ZLibCompress::ZLibError result;
        const char* logged;
    };
    std::vector<unsigned char> corrupt = stream;
    corrupt[0] = 0x00;
    const Case cases[] = {
        {"one byte too small", stream, 499, ZLibCompress::ZLIB_BUFFER_TOO_SMALL,
         "Zlib inflate - uncompressed buffer is too small to hold data."},
        {"no room at all", stream, 0, ZLibCompress::ZLIB_BUFFER_TOO_SMALL,
         "Zlib inflate - uncompressed buffer is too small to hold data."},
        {"cut before its checksum", std::vector<unsigned char>(stream.begin(), stream.end() - 4), 600,
         ZLibCompress::ZLIB_FAILED, "Zlib inflate - error: 0"},
        {"a broken header", corrupt, 600, ZLibCompress::ZLIB_FAILED, "Zlib inflate - error: -3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        std::vector<unsigned char> buffer(c.capacity + 1, 0xAA);
        length = 777;
        EXPECT_EQ(ZLibCompress::zLibInflate(c.input.data(), static_cast<std::uint32_t>(c.input.size()), buffer.data(),
                                            c.capacity, length),
                  c.result);
        EXPECT_EQ(length, 777u);
        EXPECT_EQ(buffer[c.capacity], 0xAA) << "nothing written past the buffer";
        const auto entries = log.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.logged);
        EXPECT_EQ(entries[0].level, "ERROR");
    }
}
