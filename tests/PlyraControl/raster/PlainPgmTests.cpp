/*
 * Checks a writer of plain-text greyscale images byte for byte. Single levels and small images are
 * compared with texts typed out by hand, large random images with a slow sample-by-sample
 * reference. These comparisons go through written, which has the file made in a temporary folder
 * and reads it back before the folder goes. The maximum value goes into the header and does not
 * limit the samples.
 */
#include "PlyraControl/raster/PlainPgm.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using PlyraControl::writePlainPgm;
using PlyraControlTest::readFile;
using PlyraControlTest::TempDir;

namespace {

// The format sample by sample, as simply as it can be said: the digits, padded on the left to
// three characters, then a blank.
std::string referenceSample(long long value) {
    char digits[24];
    // 24 characters hold the longest text, the 20 of LLONG_MIN with its sign, so the conversion
    // cannot fail. to_chars writes no terminator, hence the end pointer on the next line.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    std::string text(digits, result.ptr);
    // Guards the subtraction: size() is unsigned, so 3 - 5 for the text 65535 would wrap to a huge
    // count.
    if (text.size() < 3)
        text.insert(0, 3 - text.size(), ' ');
    return text + " ";
}

std::string referencePgm(int columns, int rows, const std::vector<long long>& levels, int maxValue) {
    std::string text =
        "P2\n" + std::to_string(columns) + " " + std::to_string(rows) + "\n" + std::to_string(maxValue) + "\n";
    std::size_t index = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column, ++index)
            text += referenceSample(index < levels.size() ? levels[index] : 0);
        text += "\n";
    }
    return text;
}

std::string written(int columns, int rows, const std::vector<long long>& levels, int maxValue = 65535) {
    TempDir folder;
    const auto path = folder / "image.pgm";
    EXPECT_TRUE(writePlainPgm(path.string(), columns, rows, levels, maxValue));
    return readFile(path);
}

}  // namespace

// Every sample's bytes, written out by hand: the places where the digit count changes, the
// ends of the 8-bit range and what lies beyond it on both sides.
TEST(PlainPgm, WritesEachLevelRightAlignedInThreeCharactersAndABlank) {
    struct Case {
        long long level;
        const char* text;
    };
    // A minus sign counts towards the three characters: -9 gets one blank in front, -10 none.
    // Longer texts are written whole, so columns stop lining up but no digit is lost.
    const Case cases[] = {
        {0, "  0 "},
        {1, "  1 "},
        {9, "  9 "},
        {10, " 10 "},
        {99, " 99 "},
        {100, "100 "},
        {128, "128 "},
        {254, "254 "},
        {255, "255 "},
        {256, "256 "},
        {999, "999 "},
        {1000, "1000 "},
        {65535, "65535 "},
        {65536, "65536 "},
        {-1, " -1 "},
        {-9, " -9 "},
        {-10, "-10 "},
        {-99, "-99 "},
        {-100, "-100 "},
        {-255, "-255 "},
        {LLONG_MAX, "9223372036854775807 "},
        {LLONG_MIN, "-9223372036854775808 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(written(1, 1, {c.level}), std::string("P2\n1 1\n65535\n") + c.text + "\n");
    }
}

TEST(PlainPgm, WritesOneLinePerRowWithTheHeaderItIsGiven) {
    struct Case {
        const char* what;
        int columns, rows;
        std::vector<long long> levels;
        int maxValue;
        const char* bytes;
    };
    // A row without columns still gives its newline: 0 x 2 is the header and two empty lines, 4 x
    // 0 the header alone.
    const Case cases[] = {
        {"one column", 1, 3, {0, 255, 10}, 255, "P2\n1 3\n255\n  0 \n255 \n 10 \n"},
        {"an odd width", 3, 2, {9, 10, 99, 100, 255, 0}, 255, "P2\n3 2\n255\n  9  10  99 \n100 255   0 \n"},
        {"16-bit levels", 2, 1, {65535, 256}, 65535, "P2\n2 1\n65535\n65535 256 \n"},
        {"missing levels are 0", 2, 2, {7}, 255, "P2\n2 2\n255\n  7   0 \n  0   0 \n"},
        {"levels beyond the image are left out", 1, 1, {1, 2, 3}, 255, "P2\n1 1\n255\n  1 \n"},
        {"no rows", 4, 0, {}, 255, "P2\n4 0\n255\n"},
        {"no columns", 0, 2, {}, 255, "P2\n0 2\n255\n\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(written(c.columns, c.rows, c.levels, c.maxValue), c.bytes);
    }
}

// Images large enough to span several blocks of rows, wide and narrow, 8-bit and 16-bit, with
// out-of-range levels sprinkled in: the bytes are those of the plain per-sample format.
TEST(PlainPgm, LargeImagesHoldTheSameBytesAsThePlainFormat) {
    struct Case {
        int columns, rows;
        long long low, high;
        std::size_t stored;  // levels given; fewer than columns x rows leaves zeros
    };
    // The last case stores 33633 - 1000 levels, so the last three rows and one sample before them
    // must come out as zeros.
    const Case cases[] = {
        {1920, 61, 0, 255, 1920u * 61},
        {1921, 47, 0, 65535, 1921u * 47},
        {1, 70000, 0, 255, 70000},
        {333, 101, -300, 300, 333u * 101 - 1000},
    };
    std::mt19937_64 random(41);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        std::uniform_int_distribution<long long> level(c.low, c.high);
        std::vector<long long> levels(c.stored);
        for (auto& value : levels)
            value = level(random);
        // Puts the longest texts at 0, 997, 1994 and so on, LLONG_MAX at even places and LLONG_MIN
        // at odd ones. Such a sample takes 20 or 21 bytes instead of the usual 4, so row lengths
        // do not follow from the width.
        for (std::size_t k = 0; k < levels.size(); k += 997)
            levels[k] = k % 2 ? LLONG_MIN : LLONG_MAX;
        const std::string bytes = written(c.columns, c.rows, levels, 255);
        const std::string expected = referencePgm(c.columns, c.rows, levels, 255);
        ASSERT_EQ(bytes.size(), expected.size());
        // EXPECT_TRUE on the comparison keeps a mismatch from printing both images.
        EXPECT_TRUE(bytes == expected);
    }
}

TEST(PlainPgm, AFileThatCannotBeOpenedIsRefusedWithNothingWritten) {
    TempDir folder;
    // The parent folder is absent, and the writer neither makes it nor throws: it returns false.
    const auto path = folder / "missing" / "image.pgm";
    EXPECT_FALSE(writePlainPgm(path.string(), 2, 2, {1, 2, 3, 4}));
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}
