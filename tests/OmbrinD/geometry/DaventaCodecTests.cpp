/*
 * Checks the codec that samples a warp field on a regular grid, writes it as a PFM header,
 * three-float points and trailing XML, and lists the edges that break a projector's limits. The
 * main path runs from a Constraints value through encodeWarp into a BinaryBuilder, whose joined
 * bytes are read back as floats, while the segment list carries the findings. The edge and cell
 * predicates and evaluateWarp are then fed hand-made points. The last test picks the limits from a
 * fake projector's answer or, failing that, from the installed product tables, which are shared
 * state and so are swapped in and put back.
 */
#include "../DeviceFixtures.h"

#include "DeviceManager/Ombrin/codec/BinaryBuilder.h"
#include "DeviceManager/Ombrin/device/DaventaProductTables.h"
#include "DeviceManager/Ombrin/geometry/DaventaCodec.h"
#include "Communicator/EthernetCommunicator.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "FakeJsonRpcProjector.h"
#include "Transforms/Testing/Fields.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Codec = Halvane::DaventaCodecLib;
using Codec::Constraints;
using Codec::Segment;
using Halvane::DeviceFramework2::DaventaProductTables;
using Halvane::Transforms::Testing::FunctionField;
using P = Point<float, 2>;

namespace {

// The bytes a builder holds, joined.
std::string bytesOf(Vento4CodecLib::BinaryBuilder& builder) {
    std::uint64_t length = 0;
    // concatenate sets the length through its argument. The string is built from pointer and
    // length, so zero bytes inside the floats do not cut it short, and it is a copy of its own.
    const std::uint8_t* bytes = builder.concatenate(length);
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Reads four bytes as a little-endian float on a host of either byte order. There is no bounds
// check, so offset + 4 must not pass the end of bytes.
float floatAt(const std::string& bytes, std::size_t offset) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    const std::uint32_t bits =
        std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    float value = 0;
    // Copying the bits avoids reading an integer through a float pointer, which the language does
    // not allow.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Writes the list in its own order, for example "{1,2,3,4}{5,6,7,8}", so a comparison checks order
// and duplicates as well as content. An empty list gives an empty text.
std::string segmentsText(const std::vector<Segment>& segments) {
    std::string text;
    for (const Segment& s : segments)
        text += "{" + std::to_string(s.x0) + "," + std::to_string(s.y0) + "," + std::to_string(s.x1) + "," +
                std::to_string(s.y1) + "}";
    return text;
}

// While it lives, the product tables are the given ones.
class InstalledTables {
public:
    // The new tables go in while m_previous is being initialised, because install hands back the
    // ones it replaces.
    explicit InstalledTables(DaventaProductTables tables)
        : m_previous(DaventaProductTables::install(std::make_shared<const DaventaProductTables>(std::move(tables)))) {}
    ~InstalledTables() { DaventaProductTables::install(m_previous); }

private:
    // Held for the whole lifetime so that the destructor can reinstall exactly these tables, also
    // when a test leaves its scope early.
    std::shared_ptr<const DaventaProductTables> m_previous;
};

// Goes through the real reader, so a test's tables obey the same syntax as a file would.
DaventaProductTables tablesOf(const std::string& ini) {
    std::istringstream in(ini);
    return DaventaProductTables::read(in);
}

}  // namespace

// ---- limits and texts ---------------------------------------------------------------------------

TEST(DaventaCodec, TheBuiltInLimitsAndTheExceptionTexts) {
    // The expected values stand in the order spacing, vertical and horizontal slope, vertical and
    // horizontal local ratio, vertical average ratio.
    struct Case {
        const char* name;
        Constraints c;
        int spacing;
        double v, h, vLocal, hLocal, vAvg;
    };
    const Case cases[] = {{"J52", Codec::J52Constraints120Hz(), 16, 5.67, 1.0, 25.4, 96.0, 25.4},
                          {"K519", Codec::K519Constraints(), 32, 5.67, 1.73, 106.67, 192.0, 64.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.c.pixelsBetweenGridPoints(), c.spacing);
        // The comparison is exact on doubles. A limit that passed through a float on its way would
        // fail here, since 5.67 rounds differently in the two types.
        EXPECT_EQ(c.c.maxVSlope(), c.v);
        EXPECT_EQ(c.c.maxHSlope(), c.h);
        EXPECT_EQ(c.c.maxVLocalShrinkRatio(), c.vLocal);
        EXPECT_EQ(c.c.maxHLocalShrinkRatio(), c.hLocal);
        EXPECT_EQ(c.c.maxVAvgShrinkRatio(), c.vAvg);
    }
    EXPECT_STREQ(Codec::InvalidGridPointException(32, -48).what(), "Grid point( 32, -48) doesn't map correctly");
    EXPECT_STREQ(Codec::InvalidParameterException("warp", "nullptr").what(),
                 "Parameter named warp is invalid. Reason: nullptr");
    EXPECT_STREQ(Codec::UnknownProjectorModelException("X").what(), "Unknown projector model specified; X");
    // Copying into the base type by value cuts off the derived part, so the message has to survive
    // in what the base holds.
    const Codec::ExceptionBase copy = Codec::UnknownProjectorModelException("Y 2");
    EXPECT_STREQ(copy.what(), "Unknown projector model specified; Y 2");
}

// ---- the PFM payload ------------------------------------------------------------------------------

TEST(DaventaCodec, TheIdentityOf1920x1200WritesThePfmGridAndTheXml) {
    const FunctionField identity = FunctionField::identity(1920, 1200);
    // The accented letter takes two bytes in UTF-8. The size check below counts bytes, so a
    // conversion of the text on its way out would show.
    const std::string xml = "<warp name=\"A\">\xc3\xa9</warp>";
    for (const Constraints& limits : {Codec::J52Constraints120Hz(), Codec::K519Constraints()}) {
        SCOPED_TRACE(limits.pixelsBetweenGridPoints());
        // Small chunks: the floats must still never straddle two of them.
        Vento4CodecLib::BinaryBuilder builder(1000);
        // A leftover entry. A successful encode must drop it, unlike a failed one, which adds to
        // the list.
        std::vector<Segment> segments = {{1, 2, 3, 4}};
        Codec::encodeWarp(&builder, &identity, false, xml, limits, segments);
        EXPECT_TRUE(segments.empty()) << segmentsText(segments);
        const std::string bytes = bytesOf(builder);
        const int s = limits.pixelsBetweenGridPoints();
        // One point per whole step inside the input, plus the origin and one step beyond. With a
        // spacing of 16 that is 1919 / 16 + 2 = 121 columns and 1199 / 16 + 2 = 76 rows; with 32
        // it is 61 and 39.
        const int columns = 1919 / s + 2, rows = 1199 / s + 2;
        const std::string header = "PF\n" + std::to_string(columns) + " " + std::to_string(rows) + "\n-1.0\n";
        // Each point is three floats of four bytes, hence the 12. This has to be an ASSERT,
        // because the loops below read at offsets that rely on the size.
        ASSERT_EQ(bytes.size(), header.size() + std::size_t(columns) * rows * 12 + xml.size());
        EXPECT_EQ(bytes.substr(0, header.size()), header);
        EXPECT_EQ(bytes.substr(bytes.size() - xml.size()), xml);
        // Ends both loops at the first wrong point, so a shifted grid reports one failure and not
        // thousands.
        bool same = true;
        for (int j = 0; j < rows && same; ++j) {
            for (int i = 0; i < columns && same; ++i) {
                // Points lie row by row, the row at y = 0 first. The third float of a point is
                // expected to be zero.
                const std::size_t at = header.size() + (std::size_t(j) * columns + i) * 12;
                same = floatAt(bytes, at) == float(i * s) && floatAt(bytes, at + 4) == float(j * s) &&
                       floatAt(bytes, at + 8) == 0.0f;
                EXPECT_TRUE(same) << "grid point " << i << ", " << j;
            }
        }
    }
    // The same field with the flag set and no XML: header and size stay as they were, and the last
    // point now ends the data.
    Vento4CodecLib::BinaryBuilder builder(32768);
    std::vector<Segment> segments;
    Codec::encodeWarp(&builder, &identity, true, "", Codec::J52Constraints120Hz(), segments);
    const std::string bytes = bytesOf(builder);
    EXPECT_EQ(bytes.substr(0, 15), "PF\n121 76\n-1.0\n");
    EXPECT_EQ(bytes.size(), 15u + 9196u * 12u);
    // The last point of the first row lies one step past the input: (1920, 0, 0).
    const std::size_t lastOfRow = 15 + 120 * 12;
    EXPECT_EQ(floatAt(bytes, lastOfRow), 1920.0f);
    EXPECT_EQ(floatAt(bytes, bytes.size() - 12), 1920.0f);
    EXPECT_EQ(floatAt(bytes, bytes.size() - 8), 1200.0f);
}

// The count along a side is (length - 1) / spacing + 2, in whole numbers. A side of 16 gives 15 /
// 16 + 2 = 2 points, at 0 and 16, while 17 gives 16 / 16 + 2 = 3, because the point at 16 still
// lies inside. Even a single pixel gets two points, so there is at least one cell.
TEST(DaventaCodec, TheGridReachesOneStepPastTheInput) {
    struct Case {
        int width, height;
        Constraints limits;
        int columns, rows;
    };
    const Case cases[] = {
        {1920, 1200, Codec::J52Constraints120Hz(), 121, 76}, {1, 1, Codec::J52Constraints120Hz(), 2, 2},
        {16, 17, Codec::J52Constraints120Hz(), 2, 3},        {3840, 2160, Codec::J52Constraints120Hz(), 241, 136},
        {3840, 2160, Codec::K519Constraints(), 121, 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const FunctionField identity = FunctionField::identity(c.width, c.height);
        Vento4CodecLib::BinaryBuilder builder(32768);
        std::vector<Segment> segments;
        Codec::encodeWarp(&builder, &identity, false, "", c.limits, segments);
        const std::string header = "PF\n" + std::to_string(c.columns) + " " + std::to_string(c.rows) + "\n-1.0\n";
        const std::string bytes = bytesOf(builder);
        EXPECT_EQ(bytes.substr(0, header.size()), header);
        EXPECT_EQ(bytes.size(), header.size() + std::size_t(c.columns) * c.rows * 12);
    }
}

TEST(DaventaCodec, AGridPointThatDoesNotMapAddsACrossAndRaises) {
    // The failing position must be a grid point to be noticed: 32 and 48 are both multiples of the
    // spacing of 16.
    const FunctionField failing = FunctionField::failingAt(1920, 1200, 32, 48);
    Vento4CodecLib::BinaryBuilder builder(32768);
    std::vector<Segment> segments = {{7, 7, 7, 7}};
    try {
        Codec::encodeWarp(&builder, &failing, false, "<w/>", Codec::J52Constraints120Hz(), segments);
        // Reached only when nothing was thrown. Without it a missing exception would let the test
        // pass.
        ADD_FAILURE() << "encoded";
    } catch (const Codec::InvalidGridPointException& e) {
        EXPECT_STREQ(e.what(), "Grid point( 32, 48) doesn't map correctly");
    }
    // The cross is added to what the list held; nothing is evaluated.
    EXPECT_EQ(segmentsText(segments), "{7,7,7,7}{2,18,62,78}{62,18,2,78}");
    // The builder can still be read after the exception. It may hold part of the output, but not
    // the XML, which follows the last point.
    const std::string partial = bytesOf(builder);
    EXPECT_EQ(partial.find("<w/>"), std::string::npos);
}

TEST(DaventaCodec, ANullBuilderOrWarpIsRefusedTheBuilderFirst) {
    const FunctionField identity = FunctionField::identity(8, 8);
    Vento4CodecLib::BinaryBuilder builder(64);
    std::vector<Segment> segments;
    struct Case {
        const char* name;
        Vento4CodecLib::BinaryBuilder* builder;
        const Halvane::Transforms::VectorField* warp;
        const char* message;
    };
    // The case with both pointers null fixes the order of the checks: the message has to name the
    // builder.
    const Case cases[] = {
        {"both", nullptr, nullptr, "Parameter named builder is invalid. Reason: nullptr"},
        {"builder", nullptr, &identity, "Parameter named builder is invalid. Reason: nullptr"},
        {"warp", &builder, nullptr, "Parameter named warp is invalid. Reason: nullptr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Codec::encodeWarp(c.builder, c.warp, false, "", Codec::J52Constraints120Hz(), segments);
            ADD_FAILURE() << "encoded";
        } catch (const Codec::InvalidParameterException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Both parameters must be checked before the header goes out, or the case without a warp would
    // leave bytes behind.
    EXPECT_EQ(builder.currentOffset(), 0u) << "nothing is written";
    // A spacing that is not positive would never end the grid.
    const Constraints flat(0, 1, 1, 1, 1, 1);
    EXPECT_THROW(Codec::encodeWarp(&builder, &identity, false, "", flat, segments), Codec::InvalidParameterException);
}

// ---- the limits ---------------------------------------------------------------------------------

TEST(DaventaCodec, ThePredicatesTestOneEdgeOrCell) {
    // Points outside this 100 by 100 area matter below: an edge that lies wholly beyond one side
    // is not held to the limit.
    const Point<int, 2> size(100, 100);
    struct SlopeCase {
        const char* name;
        P a, other;
        double limit;
        bool passes;
    };
    // The slope is the height difference over the step to the right, without its sign. From (10,
    // 10) to (26, 26) it is 16 / 16 = 1.0 and passes; 16.5 / 16 = 1.03 does not. A neighbour that
    // is not to the right fails whatever the limit. The last two edges have slopes of 1.5 and
    // about 4.2 and pass only because they lie off the input.
    const SlopeCase horizontal[] = {
        {"slope 1.0 at the J52 limit", {10, 10}, {26, 26}, 1.0, true},
        {"slope above it", {10, 10}, {26, 26.5f}, 1.0, false},
        {"falling slope", {10, 26}, {26, 10}, 1.0, true},
        {"equal x", {10, 10}, {10, 12}, 1.0, false},
        {"neighbour to the left", {10, 10}, {4, 10}, 1.0, false},
        {"negative limit", {10, 10}, {26, 10}, -1.0, false},
        {"neighbour left of the input", {-40, 10}, {-20, 40}, 1.0, true},
        {"point right of the input", {101, 10}, {120, 90}, 1.0, true},
    };
    for (const SlopeCase& c : horizontal) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Codec::isCorrectionWithinHorizontalSlopeLimit(c.a, c.other, size, c.limit), c.passes);
    }
    // Here the sideways shift is divided by the step down, so 5.67 / 1 sits on the limit. The sum
    // 10 + 5.67f is rounded as a float, so the comparison needs a little tolerance, yet less than
    // the 0.03 by which 5.7 exceeds the limit.
    const SlopeCase vertical[] = {
        {"5.67 sideways per pixel down at the J52 limit", {10, 10}, {10 + 5.67f, 11}, 5.67, true},
        {"a little more", {10, 10}, {10 + 5.7f, 11}, 5.67, false},
        {"straight down", {10, 10}, {10, 26}, 5.67, true},
        {"equal y", {10, 10}, {20, 10}, 5.67, false},
        // Strictly greater: the tolerance alone does not let an exact zero limit pass a lean.
        {"zero limit, straight", {10, 10}, {10, 26}, 0.0, true},
        {"neighbour above the input", {10, -40}, {10, -20}, 5.67, true},
        {"point below the input", {10, 101}, {90, 120}, 5.67, true},
    };
    for (const SlopeCase& c : vertical) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Codec::isCorrectionWithinVerticalSlopeLimit(c.a, c.other, size, c.limit), c.passes);
    }

    // extent is the cell's height as the predicate reports it, which evaluateWarp needs for a
    // row's average.
    struct ScaleCase {
        const char* name;
        P a, lower, right;
        float limit;
        bool passes;
        float extent;  // -1: not written
    };
    // The height is taken from the top edge straight above the lower point. For the tilted cell
    // the edge from (10, 10) to (30, 20) is at y = 15 where x = 20, so the height is 30 - 15 = 15.
    // A cell that is too tall still reports its 30. When the right neighbour has the same x, or
    // the lower one is above, no height exists and the output is left alone.
    const ScaleCase scales[] = {
        {"a square cell", {10, 10}, {10, 26}, {26, 10}, 25.4f, true, 16},
        {"a tall cell", {10, 10}, {10, 40}, {26, 10}, 25.4f, false, 30},
        {"measured from the tilted top edge", {10, 10}, {20, 30}, {30, 20}, 25.4f, true, 15},
        {"equal x of the right neighbour", {10, 10}, {10, 26}, {10, 10}, 25.4f, false, -1},
        {"lower neighbour above", {10, 10}, {10, 5}, {26, 10}, 25.4f, false, -1},
        {"lower neighbour above the input", {10, -40}, {10, -2}, {26, -40}, 25.4f, true, -1},
    };
    for (const ScaleCase& c : scales) {
        SCOPED_TRACE(c.name);
        // No valid height is negative, so -1 still standing after the call shows that nothing was
        // written.
        float extent = -1;
        EXPECT_EQ(Codec::isCorrectionWithinVerticalScaleLimits(c.a, c.lower, c.right, size, c.limit, extent), c.passes);
        EXPECT_FLOAT_EQ(extent, c.extent);
    }
    // This limit is exclusive, unlike the slope limits: a step of 96 against 96 fails. Equal x
    // counts as a step of zero and passes here, although the horizontal slope test rejects it.
    const SlopeCase hScales[] = {
        {"a step of 16", {10, 10}, {26, 10}, 96, true}, {"a step of the limit", {10, 10}, {106, 10}, 96, false},
        {"equal x", {10, 10}, {10, 10}, 96, true},      {"neighbour to the left", {10, 10}, {9, 10}, 96, false},
        {"zero limit", {10, 10}, {26, 10}, 0, false},
    };
    for (const SlopeCase& c : hScales) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Codec::isCorrectionWithinHorizontalScaleLimits(c.a, c.other, size, static_cast<float>(c.limit)),
                  c.passes);
    }
}

TEST(DaventaCodec, EvaluateWarpRecordsTheFailingEdgesOfCellsWithAVisibleCorner) {
    const Constraints j52 = Codec::J52Constraints120Hz();
    // Nine points make two by two cells. In each cell A is the top-left corner, B its right and C
    // its lower neighbour.
    const Point<int, 2> size(32, 32);
    struct Case {
        const char* name;
        // Row by row from the top, three points to a row.
        std::vector<P> points;  // 3 x 3
        std::string segments;
    };
    // The last case shows the order of the tests within a cell: horizontal slope (A to B),
    // vertical slope (A to C), vertical scale (A to C), horizontal scale (A to B). An edge that
    // fails two tests is recorded twice.
    const Case cases[] = {
        {"identity", {{0, 0}, {16, 0}, {32, 0}, {0, 16}, {16, 16}, {32, 16}, {0, 32}, {16, 32}, {32, 32}}, ""},
        {"equal x of visible neighbours: A to B, A to C",
         {{0, 0}, {16, 0}, {32, 0}, {8, 16}, {8, 16}, {32, 16}, {0, 32}, {16, 32}, {32, 32}},
         // Cell (0, 0): C at (8, 16) leans 0.5; cell (0, 1): A = B records A->B and A->C.
         "{8,16,8,16}{8,16,0,32}"},
        // Folded back on itself, but wholly outside: nothing is tested.
        {"every corner outside",
         {{-70, -70}, {-80, -70}, {-90, -70}, {-70, -80}, {-80, -80}, {-90, -80}, {-70, -90}, {-80, -90}, {-90, -90}},
         ""},
        // Only the cell whose top-left corner is the visible (5, 5) fails, on all four tests.
        {"one visible corner is tested in full",
         {{-90, -90}, {-80, -90}, {-70, -90}, {-90, -80}, {5, 5}, {-70, -80}, {-90, -70}, {-80, -70}, {-70, -70}},
         "{5,5,-70,-80}{5,5,-80,-70}{5,5,-80,-70}{5,5,-70,-80}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // evaluateWarp replaces the list, so this entry must be gone even when no edge fails.
        std::vector<Segment> segments = {{9, 9, 9, 9}};
        Codec::evaluateWarp(c.points, size, 3, 3, j52, segments);
        EXPECT_EQ(segmentsText(segments), c.segments);
    }

    // A row whose cells are 20 high passes each cell (25.4) but not an average limit of 19.
    const Constraints strict(16, 5.67, 1.0, 25.4, 96.0, 19.0);
    // The first row of cells is 20 high and the second 36 - 20 = 16, so only the first average
    // exceeds 19. It is recorded as one segment from the row's first point to its last, (0, 0) to
    // (32, 0).
    const std::vector<P> tall = {{0, 0}, {16, 0}, {32, 0}, {0, 20}, {16, 20}, {32, 20}, {0, 36}, {16, 36}, {32, 36}};
    std::vector<Segment> segments;
    Codec::evaluateWarp(tall, Point<int, 2>(48, 48), 3, 3, strict, segments);
    EXPECT_EQ(segmentsText(segments), "{0,0,32,0}");
    // Four times three asks for 12 points where the list has 9. The mismatch must be refused
    // before an index runs past the end.
    EXPECT_THROW(Codec::evaluateWarp(tall, Point<int, 2>(48, 48), 4, 3, strict, segments),
                 Codec::InvalidParameterException);
}

// ---- subfamily and limits of a projector ----------------------------------------------------------

TEST(DaventaCodec, TheProjectorsSubfamilyWinsOverTheModelTable) {
    // One entry has spaces around the equals sign and one has none; the reader has to accept both.
    InstalledTables tables(tablesOf("[Subfamily]\nVelkor A=J52\nVelkor B = K519\n"));
    // The order of declaration matters: the communicator needs the projector's port, and the
    // interpreter is given the communicator's address and so has to be destroyed before it.
    PlyraTest::FakeJsonRpcProjector projector;
    EthernetCommunicator communicator(L"127.0.0.1", projector.port(), 2000);
    Jaydev::JsonInterpreter interpreter(&communicator);
    struct Case {
        const char* name;
        // Prepares the fake's reply just before the question is asked.
        std::function<void()> answer;
        std::string asked;
    };
    // An error, a null and a value that is not a string all count as no answer, not as a failure
    // of the call.
    const Case cases[] = {
        {"K519", [&] { projector.setResult("system:getFamilySubType", Json::Value("K519")); }, "K519"},
        {"error", [&] { projector.setError("system:getFamilySubType", -32601, "Method not found"); }, ""},
        {"null", [&] { projector.setResult("system:getFamilySubType", Json::Value()); }, ""},
        {"an object", [&] { projector.setResult("system:getFamilySubType", OmbrinTest::json(R"({"a":1})")); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.answer();
        EXPECT_EQ(Codec::askSubfamily(interpreter), c.asked);
        // Asks the projector again and turns to the model's entry, J52, only when there is no
        // answer.
        EXPECT_EQ(Codec::determineSubfamily(interpreter, "Velkor A"), c.asked.empty() ? "J52" : c.asked);
    }
    EXPECT_EQ(projector.requests().back().text.find("\"method\":\"system:getFamilySubType\"") != std::string::npos,
              true);

    // The model is listed as J52, so a spacing of 32 can only come from the projector's answer.
    projector.setResult("system:getFamilySubType", Json::Value("K519"));
    const Constraints answered = Codec::determineRequiredConstraints(interpreter, "Velkor A");
    EXPECT_EQ(answered.pixelsBetweenGridPoints(), 32) << "the answer beats the model's J52";
    EXPECT_EQ(answered.maxHSlope(), 1.73);
    EXPECT_EQ(answered.maxVLocalShrinkRatio(), 106.67);
    projector.setResult("system:getFamilySubType", Json::Value("Z9"));
    // Z9 is neither of the subfamilies used here. The call still yields the spacing of 16 and does
    // not throw.
    EXPECT_EQ(Codec::determineRequiredConstraints(interpreter, "Velkor A").pixelsBetweenGridPoints(), 16);
    // This overload takes the subfamily as text, so no projector is involved and the model's entry
    // decides.
    EXPECT_EQ(Codec::determineRequiredConstraints("", "Velkor B").pixelsBetweenGridPoints(), 32);
    EXPECT_EQ(Codec::guessSubfamilyFromModelName("velkor a"), "") << "exact match";
    try {
        // With an error from the projector and no table entry for X, neither source can name a
        // subfamily.
        projector.setError("system:getFamilySubType", 1, "no");
        Codec::determineRequiredConstraints(interpreter, "X");
        ADD_FAILURE() << "X has limits";
    } catch (const Codec::UnknownProjectorModelException& e) {
        EXPECT_STREQ(e.what(), "Unknown projector model specified; X");
    }

    // A projector that is gone cannot say either.
    projector.kill();
    // A lost connection is handled like an error reply: no exception leaves askSubfamily, and the
    // caller can still try the model table.
    EXPECT_EQ(Codec::askSubfamily(interpreter), "");
    EXPECT_THROW(Codec::determineRequiredConstraints(interpreter, "X"), Codec::UnknownProjectorModelException);
}
