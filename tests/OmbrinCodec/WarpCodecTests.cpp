/*
 * Holds the warp encoder to answers that can be worked out by hand: the identity file byte by
 * byte, other fields through their decoded rows, refusals through statuses and exceptions. Encodes
 * go through a helper that runs a field on the caller's codec and copies the bytes out, or through
 * a wrapper with a codec of its own. Tests that ask for warp segments keep their codec, because
 * the answer depends on how its last encode ended. The measure is compared with a plain loop, and
 * a field that holds its first caller makes the row solve's threads show. The last tests cover
 * reference counts, name reading and root search.
 */
#include "DeviceManager/Ombrin/codec/Vento4Codec.h"
#include "DeviceManager/Ombrin/codec/WarpEncoder.h"

#include "CodecFileReader.h"
#include "Common/Solvers.h"
#include "Transforms/Testing/Fields.h"
#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Vento4CodecLib;
using Halvane::DeviceFramework2::Device::Geometry::WarpEncodeSegment;
using Halvane::Transforms::Testing::CountingField;
using Halvane::Transforms::Testing::FunctionField;

namespace {

using Codec = std::unique_ptr<IVento4Codec, ReleaseCodec>;

// The deleter gives up the reference held from creation, so a codec is released even when an
// encode throws halfway through a test.
Codec makeCodec() {
    return Codec(createVento4Codec());
}

// What an encode left behind. The bytes are a copy, so they stay valid after the builder that
// produced them is gone, and they can be non-empty or empty whatever the status says; tests check
// both.
struct Encoded {
    HRESULT status = S_OK;
    std::vector<std::uint8_t> bytes;
};

// Runs one encode on a codec the caller keeps, for tests that go on to query it or encode again.
// The bytes are collected whatever the status, which is how a cancelled encode can be shown to
// append nothing. Exceptions from the encoder pass straight through, and then no result is
// returned.
Encoded encodeWith(IVento4Codec& codec, const Halvane::Transforms::VectorField& field, bool area = true,
                   const Constraints& constraints = {}, const std::u16string& name = u"") {
    BinaryBuilder builder(0x8000);
    Encoded result;
    result.status = codec.encodeWarp(builder, field, area, false, name, constraints);
    std::uint64_t length = 0;
    const std::uint8_t* bytes = builder.concatenate(length);
    result.bytes.assign(bytes, bytes + length);
    return result;
}

// The codec goes away on return, so a test that needs getWarpSegments or a second encode on the
// same object must use encodeWith instead.
Encoded encode(const Halvane::Transforms::VectorField& field, bool area = true, const Constraints& constraints = {},
               const std::u16string& name = u"") {
    Codec codec = makeCodec();
    return encodeWith(*codec, field, area, constraints, name);
}

// Low byte first, whatever the machine's own byte order: 0x051C becomes 1C 05.
void putWords(std::vector<std::uint8_t>& out, std::initializer_list<std::uint16_t> words) {
    for (std::uint16_t w : words) {
        out.push_back(static_cast<std::uint8_t>(w));
        out.push_back(static_cast<std::uint8_t>(w >> 8));
    }
}
// Low word first, which with putWords makes four little-endian bytes: 1868 is 0x074C and becomes
// 4C 07 00 00.
void putLong(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putWords(out, {static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(value >> 16)});
}

}  // namespace

// The 64 x 64 identity, empty name, area on, default constraints, laid out word by word.
TEST(WarpEncode, IdentityFileWordByWord) {
    std::vector<std::uint8_t> expected;
    expected.insert(expected.end(), {'K', '7', 'V', 'W'});
    putLong(expected, 0);
    putLong(expected, 64);
    putLong(expected, 64);
    putLong(expected, 64);    // horizontal section
    putLong(expected, 1868);  // vertical section
    // The five longs and the tag fill 24 bytes; zeros carry the header to byte 64, where the
    // horizontal section starts at once because the name is empty.
    expected.resize(64, 0);
    // 1802 is the section's length in bytes: 8 for these words, 64 rows of 14 words (1792), and 2
    // for the closing 0x000F.
    putWords(expected, {0x000E, 0x051C, 1802, 0});
    for (int row = 0; row < 64; ++row) {
        // The identity has a step of one pixel for each column, written as 0x0100 in 1/256ths.
        putWords(expected, {0x0005, 0x0000, 0x0000, 0x0100, 0x0000, 0x03F3});
        putWords(expected, {0, 0, 0, 0, 0, 0, 0, 0});
    }
    putWords(expected, {0x000F});
    // The section ends at 64 + 1802 = 1866, and two zero bytes bring the next one to 1868, a
    // multiple of four. That is the offset the header gives.
    expected.resize(1868, 0);
    // 910 again counts the whole section: 12 bytes here, 64 columns of 6 (384), 64 lists of 8
    // (512), and the closing word. The 64 after 0x0006 is the number of columns.
    putWords(expected, {0x000E, 0xD6B8, 910, 0, 0x0006, 64});
    for (int column = 0; column < 64; ++column)
        putWords(expected, {0, 256, 0});
    for (int list = 0; list < 64; ++list)
        putWords(expected, {0x03F2, 0x0100, 0x0011, 0x0100});
    putWords(expected, {0x000F});
    // An area of 1.0 in 16.16; the latency that follows is four lines in the same form.
    putLong(expected, 65536);      // area
    putLong(expected, 4 * 65536);  // latency
    expected.resize(expected.size() + 40, 0);
    // The byte lengths of both sections come again near the end, so a change to either section has
    // to be carried to its own header and to here.
    putLong(expected, 1802);
    putLong(expected, 910);
    putWords(expected, {0, 0x2130});
    expected.insert(expected.end(), {'K', '7', 'V', 'W'});
    // Guards the hand-made layout itself: 1868 + 910 is 2778, and the 64 bytes after the vertical
    // section end at 2842. A slip in the expected bytes shows here before the encoder is blamed.
    ASSERT_EQ(expected.size(), 2842u);

    const FunctionField identity = FunctionField::identity(64, 64);
    Codec codec = makeCodec();
    const Encoded encoded = encodeWith(*codec, identity);
    ASSERT_EQ(encoded.status, S_OK);
    EXPECT_EQ(encoded.bytes, expected);
    CodecTesting::WarpFile file;
    EXPECT_TRUE(CodecTesting::readWarpFile(encoded.bytes, file));
    // Starts with an entry so that an empty list afterwards proves the call cleared it, not that
    // it left it alone.
    std::vector<WarpEncodeSegment> segments{{1, 2, 3, 4}};
    EXPECT_EQ(codec->getWarpSegments(&segments), S_OK);
    EXPECT_TRUE(segments.empty());
    EXPECT_EQ(codec->getWarpSegments(nullptr), E_POINTER);
}

// Checks the same identity through the reader at a second size, with the area off and a name that
// moves the sections. An area switched off is stored as 0, while the latency is still written.
TEST(WarpEncode, IdentityRowsAndColumns) {
    for (int size : {64, 100}) {
        SCOPED_TRACE(size);
        const FunctionField identity = FunctionField::identity(size, size);
        const Encoded encoded = encode(identity, false, {}, u"name");
        ASSERT_EQ(encoded.status, S_OK);
        CodecTesting::WarpFile file;
        ASSERT_TRUE(CodecTesting::readWarpFile(encoded.bytes, file));
        EXPECT_EQ(file.name, u"name");
        EXPECT_EQ(file.area, 0u);
        EXPECT_EQ(file.latency, 4u * 65536);
        ASSERT_EQ(file.rows.size(), std::size_t(size));
        for (const auto& row : file.rows) {
            EXPECT_EQ(row.firstPixel, 0);
            EXPECT_EQ(row.firstColumn, 0);
            EXPECT_EQ(row.step, 256);
            EXPECT_EQ(row.phase, 0);
            // One code fewer than there are pixels in the row, all zero because the spacing never
            // changes.
            EXPECT_EQ(row.codes, std::vector<int>(std::size_t(size - 1), 0));
        }
        ASSERT_EQ(file.columnTable.size(), 3u * size);
        for (int c = 0; c < size; ++c)
            EXPECT_EQ(
                (std::vector<std::uint16_t>(file.columnTable.begin() + 3 * c, file.columnTable.begin() + 3 * c + 3)),
                (std::vector<std::uint16_t>{0, 256, 0}));
    }
}

// The identity needs four lines. A limit of 10 is written in place of the measured value, as 10 x
// 65536 = 0x000A0000. Limits of 0 and -5 leave the measured four, and so does 70000, which is too
// large for the 16 whole-number bits of a 16.16 value.
TEST(WarpEncode, LatencyLimit) {
    const FunctionField identity = FunctionField::identity(64, 64);
    struct Case {
        int limit;
        std::uint32_t latency;
    };
    for (const Case& c :
         {Case{0, 4u << 16}, Case{-5, 4u << 16}, Case{4, 4u << 16}, Case{10, 0x000A0000u}, Case{70000, 4u << 16}}) {
        SCOPED_TRACE(c.limit);
        Constraints constraints;
        constraints.latencyLimit = c.limit;
        const Encoded encoded = encode(identity, true, constraints);
        ASSERT_EQ(encoded.status, S_OK);
        CodecTesting::WarpFile file;
        ASSERT_TRUE(CodecTesting::readWarpFile(encoded.bytes, file));
        EXPECT_EQ(file.latency, c.latency);
    }
    // One line below what the identity needs; a limit of exactly 4 passed above, so the comparison
    // is strict. The codec is kept to check its segments after the throw.
    Constraints tight;
    tight.latencyLimit = 3;
    Codec codec = makeCodec();
    try {
        encodeWith(*codec, identity, true, tight);
        FAIL();
    } catch (const WarpLimitationException& e) {
        EXPECT_EQ(e.kind(), 2);
        EXPECT_EQ(e.threshold(), 3);
        EXPECT_EQ(e.actual(), 4);
        EXPECT_STREQ(e.what(), "Exceeded warp latency limitation. Threshold: 3 Actual: 4");
    }
    std::vector<WarpEncodeSegment> segments;
    // An encode that raised leaves no segments to report: the answer is S_FALSE, not S_OK with an
    // empty list.
    EXPECT_EQ(codec->getWarpSegments(&segments), S_FALSE);
}

// Two kinds of refusal: a field that cannot be encoded raises with a message, while sizes that
// make no sense come back as E_INVALIDARG without an exception.
TEST(WarpEncode, FieldsTheProjectorCannotTake) {
    struct Case {
        FunctionField field;
        const char* message;
    };
    const Case cases[] = {
        {FunctionField::offLeft(64, 64), "An entire row is shifted off the left side of the DMD."},
        {FunctionField::offRight(64, 64), "An entire row is shifted off the right side of the DMD."},
        {FunctionField::identity(32, 32), "Maximum bandwidth exceeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Codec codec = makeCodec();
        try {
            encodeWith(*codec, c.field);
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        std::vector<WarpEncodeSegment> segments;
        EXPECT_EQ(codec->getWarpSegments(&segments), S_FALSE);
    }
    // The mapping is a plain identity; it is the 65 x 64 size given at the end, at odds with 64 x
    // 64, that gets the field refused.
    const FunctionField wider(
        64, 64,
        [](float x, float y) {
            return Point<float, 2>{x, y};
        },
        {}, {}, 65, 64);
    EXPECT_EQ(encode(wider).status, E_INVALIDARG);
    EXPECT_EQ(encode(FunctionField::identity(0, 0)).status, E_INVALIDARG);
}

TEST(WarpEncode, CancellationBeforeTheStartAppendsNothing) {
    const FunctionField identity = FunctionField::identity(64, 64);
    Codec codec = makeCodec();
    // The encode is cancelled when the token differs from the expected value given to
    // setCancellation, so 5 against 4 is cancelled from the start.
    std::atomic<int> token{5};
    codec->setCancellation(4, &token);
    const Encoded cancelled = encodeWith(*codec, identity);
    EXPECT_EQ(cancelled.status, E_ABORT);
    EXPECT_TRUE(cancelled.bytes.empty());
    std::vector<WarpEncodeSegment> segments;
    EXPECT_EQ(codec->getWarpSegments(&segments), S_FALSE);
    // The codec keeps the token's address and reads it at encode time, so a plain store is enough
    // to let the same codec encode again. The token must therefore live as long as encodes may
    // read it.
    token = 4;  // the expected value: not cancelled
    EXPECT_EQ(encodeWith(*codec, identity).status, S_OK);
    // A null token turns cancellation off.
    codec->setCancellation(0, nullptr);
    EXPECT_EQ(encodeWith(*codec, identity).status, S_OK);
}

TEST(WarpEncode, ShiftedAndScaledFieldsDecodeToTheirPositions) {
    // Rows shifted by 10.5 pixels: every row starts where its first pixel lands.
    const FunctionField shifted = FunctionField::shiftRows(64, 64, 10.5f);
    // Pixel 0 lands at 10.5: column 10, with the half pixel left over stored as a phase of 128 out
    // of 256.
    const Encoded encoded = encode(shifted);
    ASSERT_EQ(encoded.status, S_OK);
    CodecTesting::WarpFile file;
    ASSERT_TRUE(CodecTesting::readWarpFile(encoded.bytes, file));
    for (const auto& row : file.rows) {
        EXPECT_EQ(row.firstPixel, 0);
        EXPECT_EQ(row.firstColumn, 10);
        EXPECT_EQ(row.step, 256);
        EXPECT_EQ(row.phase, 128);
    }
    // Shifted left: the first visible pixel is the one landing at or right of column 0.
    const FunctionField left = FunctionField::shiftRows(64, 64, -5.0f);
    // Pixels 0 to 4 land at -5 to -1, so pixel 5 is the first one at column 0.
    const Encoded leftEncoded = encode(left);
    ASSERT_EQ(leftEncoded.status, S_OK);
    ASSERT_TRUE(CodecTesting::readWarpFile(leftEncoded.bytes, file));
    EXPECT_EQ(file.rows.at(0).firstPixel, 5);
    EXPECT_EQ(file.rows.at(0).firstColumn, 0);
    // Shrunk to 80 %: steps of 320.
    const FunctionField shrunk = FunctionField::affine(64, 64, 0.8f, 0, 0, 0, 1, 0);
    // At 80 % one column spans 1 / 0.8 = 1.25 source pixels, and 1.25 x 256 = 320.
    const Encoded shrunkEncoded = encode(shrunk);
    ASSERT_EQ(shrunkEncoded.status, S_OK);
    ASSERT_TRUE(CodecTesting::readWarpFile(shrunkEncoded.bytes, file));
    EXPECT_EQ(file.rows.at(3).step, 320);
}

// Both results are 16.16. The halved pixels have an area of 0.5, or 32768. The latency is the
// largest rise plus four lines: 2.5 + 4 = 6.5.
TEST(WarpEncode, MeasureAreaAndLatency) {
    Codec codec = makeCodec();
    std::uint32_t area = 0, latency = 0;
    codec->measureWarp(FunctionField::identity(16, 16), area, latency);
    EXPECT_EQ(area, 65536u);
    EXPECT_EQ(latency, 4u << 16);
    // Rows pulled up by 2.5 lines, pixels halved sideways.
    codec->measureWarp(FunctionField::affine(16, 16, 0.5f, 0, 0, 0, 1, -2.5f), area, latency);
    EXPECT_EQ(area, 32768u);
    EXPECT_EQ(latency, std::uint32_t(6.5 * 65536));
}

namespace {

// The measure as a plain loop over the raster, every point asked once: the largest rise of a
// point that lies on the raster (two lines and columns of margin) and the smallest area of a
// pixel, each as 16.16.
void plainMeasure(const Halvane::Transforms::VectorField& field, std::uint32_t& area, std::uint32_t& latency) {
    const int W = field.getInputWidth(), H = field.getInputHeight();
    std::vector<Point<float, 2>> points;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            points.push_back(field.map(float(x), float(y)));
    auto at = [&](int x, int y) { return points[static_cast<std::size_t>(y * W + x)]; };
    // A rise can be negative, so the first point on the raster sets it instead of competing with
    // 0: if every point moved down by 3 lines, the latency would be 1, not 4.
    bool any = false;
    double rise = 0, smallest = INFINITY;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double X = at(x, y).x, Y = at(x, y).y;
            // An unmappable point has NaN coordinates and fails these comparisons, so it drops out
            // of the rise. With 64 lines, Y counts from -2 up to but not including 66.
            if (X >= -2 && X < W + 2 && Y >= -2 && Y < H + 2) {
                rise = any ? std::max(rise, y - Y) : y - Y;
                any = true;
            }
        }
    // Each pixel is taken from its upper left corner with the neighbours to the right and below,
    // as the cross product of the two edges. A raster one point wide or high has no pixel at all.
    for (int y = 1; y < H; ++y)
        for (int x = 1; x < W; ++x) {
            const Point<float, 2> o = at(x - 1, y - 1), right = at(x, y - 1), down = at(x - 1, y);
            const double ax = double(right.x) - o.x, ay = double(right.y) - o.y;
            const double bx = double(down.x) - o.x, by = double(down.y) - o.y;
            const double pixel = std::fabs(ax * by - ay * bx);
            // False for NaN, so a pixel with an unmappable corner is skipped. std::min in its
            // place could let the NaN through, depending on the argument order.
            if (pixel < smallest)
                smallest = pixel;
        }
    // Truncates towards zero and clamps at both ends before the cast, because converting a double
    // outside the range of uint32_t is undefined. A value of 2.5 gives 163840.
    auto fixed = [](double value) {
        const double scaled = std::trunc(value * 65536.0);
        return scaled <= 0 ? 0u : scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(scaled);
    };
    latency = fixed((any ? rise : 0) + 4);
    // With no measurable pixel the smallest area is still infinite, and 0 is reported. The 1x1
    // identity and the field with nothing mappable end here.
    area = std::isfinite(smallest) ? fixed(smallest) : 0u;
}

}  // namespace

// The measure reads points several at a time: every width's last points short of a step, unmappable points,
// points off the raster on every side and pixels of every size give what the plain loop gives.
TEST(WarpEncode, MeasureAsThePlainLoopGivesIt) {
    // Widths 1 to 13 all occur, so a step of two, four or eight points meets every possible
    // remainder. A failing last point puts the NaN in that remainder too.
    const std::vector<std::pair<std::string, FunctionField>> fields = {
        {"identity 1x1", FunctionField::identity(1, 1)},
        {"identity 2x2", FunctionField::identity(2, 2)},
        {"identity 3x5", FunctionField::identity(3, 5)},
        {"identity 4x3", FunctionField::identity(4, 3)},
        {"identity 5x2", FunctionField::identity(5, 2)},
        {"identity 6x4", FunctionField::identity(6, 4)},
        {"identity 7x3", FunctionField::identity(7, 3)},
        {"affine 16x16", FunctionField::affine(16, 16, 0.5f, 0.1f, 0, -0.2f, 1, -2.5f)},
        {"failing 9x5", FunctionField::failingAt(9, 5, 4.0f, 2.0f)},
        {"failing at the last point 8x3", FunctionField::failingAt(8, 3, 7.0f, 2.0f)},
        {"nothing mappable 6x6", FunctionField::nanEverywhere(6, 6)},
        {"off left 10x4", FunctionField::offLeft(10, 4)},
        {"off right 11x4", FunctionField::offRight(11, 4)},
        {"mirrored 12x5", FunctionField::mirrorX(12, 5)},
        {"jitter 37x23",
         FunctionField(
             37, 23,
             [](float x, float y) {
                 return Point<float, 2>{x + 6.0f * std::sin(x * y * 0.7f), y + 5.0f * std::cos(x * 1.3f + y) - 2.0f};
             })},
        {"spread 9x11", FunctionField(9, 11,
                                      [](float x, float y) {
                                          return Point<float, 2>{3.0f * x - 8.0f, 1.5f * y * (1.0f + 0.1f * x) - 3.0f};
                                      })},
        {"holes 13x7", FunctionField(
                           13, 7,
                           [](float x, float y) {
                               return Point<float, 2>{x * 0.9f, y + 0.25f * x};
                           },
                           [](float x, float y) { return (int(x) + int(y)) % 5 == 0; })},
    };
    for (const auto& [name, field] : fields) {
        SCOPED_TRACE(name);
        // Four different start values: if either function left an output unwritten, the comparison
        // would fail instead of matching by chance.
        std::uint32_t area = 1, latency = 1, expectedArea = 2, expectedLatency = 2;
        measureField(field, area, latency);
        plainMeasure(field, expectedArea, expectedLatency);
        EXPECT_EQ(area, expectedArea);
        EXPECT_EQ(latency, expectedLatency);
    }
}

namespace {

// Holds the first thread that asks for a point until another thread asks too, so that a row solve
// spread over the pool's threads shows several of them however busy the machine is (a free
// thread takes the rows the held one leaves). Only a solve on one thread waits out the time-out.
class MeetingField : public Halvane::Transforms::VectorField {
public:
    // Keeps a reference, so the inner field must outlive this one.
    explicit MeetingField(const VectorField& inner) : m_inner(inner) {}
    int getHeight() const override { return m_inner.getHeight(); }
    int getWidth() const override { return m_inner.getWidth(); }
    int getInputWidth() const override { return m_inner.getInputWidth(); }
    int getInputHeight() const override { return m_inner.getInputHeight(); }
    Point<float, 2> map(float x, float y) const override {
        // Once two threads have met, calls take no lock and the solve runs at full width.
        if (!m_met.load()) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The first caller records its id and waits. The wait gives up the mutex, which lets a
            // second thread in to end it. If the time-out passes, the same thread finds its own id
            // on later calls and goes on without waiting again.
            if (!m_first) {
                m_first = std::this_thread::get_id();
                m_other.wait_for(lock, std::chrono::seconds(30), [&] { return m_met.load(); });
            } else if (*m_first != std::this_thread::get_id()) {
                // Set while the mutex is held, so the waiting thread cannot miss the change
                // between testing its condition and going to sleep.
                m_met = true;
                m_other.notify_all();
            }
        }
        // Outside the lock's scope, so the inner field is evaluated by several threads at once.
        return m_inner.map(x, y);
    }

private:
    const VectorField& m_inner;
    mutable std::mutex m_mutex;  // guards m_first and the wait
    mutable std::condition_variable m_other;
    mutable std::optional<std::thread::id> m_first;
    mutable std::atomic<bool> m_met{false};
};

}  // namespace

TEST(WarpEncode, RowSolveRunsOnSeveralThreads) {
    // Four threads whatever the process's share of the processors: the pool's threads exist even
    // where only one processor is ours.
    const tbb::global_control parallelism(tbb::global_control::max_allowed_parallelism, 4);
    // Work started inside execute stays in this arena with its four slots, rather than in the
    // default arena.
    tbb::task_arena arena(4);
    const FunctionField identity = FunctionField::identity(256, 256);
    const MeetingField meeting(identity);
    // Outermost, so it counts a call before the call can be held. The total must exceed one call
    // for each of the 65536 points.
    CountingField counting(meeting);
    Encoded encoded;
    arena.execute([&] { encoded = encode(counting); });
    ASSERT_EQ(encoded.status, S_OK);
    EXPECT_GT(counting.totalCalls(), 256 * 256);
    EXPECT_GT(counting.distinctThreads(), 1u);
    CodecTesting::WarpFile file;
    EXPECT_TRUE(CodecTesting::readWarpFile(encoded.bytes, file));
}

// The count starts at 1 from creation. Each pass of the loop goes to 2 with QueryInterface, 3 with
// AddRef and back to 1, so the final Release reaches 0 and the pointer must not be used after it.
TEST(CodecObject, InterfacesAndReferences) {
    IVento4Codec* codec = createVento4Codec();
    // A non-null start value, so that the null after the failed query must have been written by
    // it.
    void* object = reinterpret_cast<void*>(1);
    const IID other = {0x800F5B03, 0xF9A1, 0x4EDB, {0xAE, 0x41, 0x3A, 0x62, 0xD2, 0xAA, 0xA2, 0x94}};
    EXPECT_EQ(codec->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    for (const IID& iid : {IID_IUnknown, IID_IVento4Codec}) {
        ASSERT_EQ(codec->QueryInterface(iid, &object), S_OK);
        EXPECT_EQ(object, codec);
        EXPECT_EQ(codec->AddRef(), 3u);
        EXPECT_EQ(codec->Release(), 2u);
        EXPECT_EQ(codec->Release(), 1u);
    }
    // The codec takes over this array and clears the caller's pointer; it is not deleted here.
    std::uint8_t* buffer = new std::uint8_t[8];
    EXPECT_EQ(codec->freeBuffer(&buffer), S_OK);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(codec->Release(), 0u);
}

// The name fills the bytes from 64 up to the horizontal section's offset, which is stored at byte
// 16. "xyz" takes six bytes, so the section starts at 70.
TEST(CodecObject, ReadFileName) {
    Codec codec = makeCodec();
    const Words horizontal = makeSection({});
    const Words vertical = makeSection({0x0006, 0});
    const auto bytes = makeWarpFile(WarpFileContent{u"xyz", 1, 1, &horizontal, &vertical, 0, 0});
    std::u16string name;
    ASSERT_EQ(codec->readFileName(bytes.data(), bytes.size(), name), S_OK);
    EXPECT_EQ(name, u"xyz");
    // The offset occupies bytes 16 to 19, so 19 bytes are one too few to read it.
    EXPECT_EQ(codec->readFileName(bytes.data(), 19, name), S_FALSE);
    // Rewrites the offset in a copy, which leaves the good file intact for the next case.
    auto withOffset = [&](std::uint32_t offset, std::size_t count) {
        std::vector<std::uint8_t> copy = bytes;
        putU32(copy.data() + 16, offset);
        return codec->readFileName(copy.data(), count, name);
    };
    // 63 lies inside the header and the next case one byte past the end of the file; both are
    // turned down. 66 leaves two bytes after the header, a single UTF-16 unit, so the name is cut
    // to "x".
    EXPECT_EQ(withOffset(63, bytes.size()), S_FALSE);
    EXPECT_EQ(withOffset(static_cast<std::uint32_t>(bytes.size() + 1), bytes.size()), S_FALSE);
    EXPECT_EQ(withOffset(66, bytes.size()), S_OK);
    EXPECT_EQ(name, u"x");
}

// The second function has no root in [0, 1], but its value at 0 is 0.0005, close enough for that
// end to be returned as it is. The third is 2 at both ends, so no sign change brackets a root and
// the search raises.
TEST(RootSearch, BrentWithinTheTolerance) {
    EXPECT_NEAR(findRoot([](double x) { return x * x - 2; }, 0, 2), std::sqrt(2.0), 0.001);
    EXPECT_EQ(findRoot([](double x) { return x + 0.0005; }, 0, 1), 0);
    EXPECT_THROW(findRoot([](double x) { return x * x + 1; }, -1, 1), SolverException);
}
