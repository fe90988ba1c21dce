/*
 * Feeds text and binary STL data held in memory to the mesh screen and checks triangles, kept
 * bytes, hash, validity and the exact error output. Helpers build the binary records and run a
 * read while the error stream is captured. A screen keeps its state between reads, so tests about
 * one input start with a fresh screen and others read twice on purpose. The later tests take a
 * mesh already read through XML, a missing file and scaling.
 */
#include "ScreenTestSupport.h"

#include "PlyraScreen/STLScreen.h"
#include "Common/Utf.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <sstream>

using namespace PlyraScreen;

using ScreenTest::expectNear;
using ScreenTest::hex;

namespace {

// A unit square in the plane y = 0, cut into two triangles. The first facet brings its normal, the
// second has a zero one that must be derived; the corner order gives (0, -1, 0) for both.
const char* const kSquare =
    "solid square\n"
    "  facet normal 0 -1 0\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n      vertex 1 0 1\n"
    "    endloop\n  endfacet\n"
    "  facet normal 0 0 0\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 1\n      vertex 0 0 1\n"
    "    endloop\n  endfacet\n"
    "endsolid square\n";

// Appends the four bytes lowest first by shifting, so the result does not depend on the byte order
// of the machine: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
void putFloat(std::string& bytes, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// A binary STL: the header, a count and the records (each a normal and three corners).
std::string binaryStl(const std::string& header, std::int32_t count,
                      const std::vector<std::array<float, 12>>& records) {
    // The header is padded with blanks or cut to exactly 80 bytes, because the count has to start
    // at byte 80.
    std::string bytes = header;
    bytes.resize(80, ' ');
    // The count is written as passed in, not taken from the records, so a test can promise more
    // facets than it delivers.
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((static_cast<std::uint32_t>(count) >> (8 * i)) & 0xFF);
    for (const auto& record : records) {
        for (const float value : record)
            putFloat(bytes, value);
        // Two further bytes close each record: 12 * 4 + 2 = 50 bytes, which makes a file of n
        // facets 84 + 50 * n bytes long.
        bytes += std::string(2, '\0');
    }
    return bytes;
}

struct ReadResult {
    bool valid;
    std::string errors;
};

// Works on the caller's screen, so a second call continues from what the first left. The capture
// has to start before the read and be collected after it, and gtest allows only one at a time for
// a stream.
ReadResult read(STLScreen& screen, const std::string& bytes) {
    std::istringstream stream(bytes);
    testing::internal::CaptureStderr();
    screen.deserialize(stream);
    return {screen.isValid(), testing::internal::GetCapturedStderr()};
}

// One triangle in the plane z = 0: the normal (0, 0, 1), then the corners (0, 0, 0), (1, 0, 0) and
// (0, 1, 0).
const std::array<float, 12> kFacet = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};

}  // namespace

TEST(STLScreen, ReadsAsciiFacets) {
    STLScreen screen;
    EXPECT_FALSE(screen.isValid());
    const ReadResult result = read(screen, kSquare);
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.errors, "");
    ASSERT_EQ(screen.getTriangles().size(), 2u);
    const Triangle& given = screen.getTriangles()[0];
    EXPECT_EQ(given.normal, Point3D(0, -1, 0));
    EXPECT_EQ(given.corners[1].position, Point3D(1, 0, 0));
    EXPECT_EQ(given.corners[1].uv, kUnsetUV);
    EXPECT_EQ(given.edge2, Point3D(1, 0, 1));  // derived data is there although the normal came with the facet
    const Triangle& computed = screen.getTriangles()[1];  // a zero normal is computed from the corners
    EXPECT_EQ(computed.normal, Point3D(0, -1, 0));
    EXPECT_EQ(computed.corners[0].normal, Point3D(0, -1, 0));
    EXPECT_EQ(screen.getLoadedFileContents(), kSquare);
    // The hash is taken over the bytes as read, not over the triangles, so the same mesh written
    // with other spacing hashes differently.
    EXPECT_EQ(screen.getUniqueDataHash(), ScreenGeometry::calculateHash(std::string(kSquare)));
    EXPECT_FALSE(screen.hasParameterization());
    // STL carries no uv, and without a parameterization there is nothing to place calibration
    // points by.
    EXPECT_TRUE(screen.getDefaultCalibrationPoints(3, 3).empty());
    // Ray casting works on the mesh read.
    EXPECT_FALSE(screen.intersect({0.7, -1, 0.3}, {0.7, 0, 0.3}).empty());
    EXPECT_EQ(screen.getScreenNormal({0.7, 0, 0.3}), Point3D(0, -1, 0));
}

TEST(STLScreen, AsciiErrorsGoToTheErrorStreamAndInvalidateTheScreen) {
    const std::string facetStart = "solid s\nfacet normal 0 0 1\nouter loop\n";
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    // The messages are compared to the letter. In "not STL" the bytes 80 to 83 are "and " and read
    // as the count 0x20646E61 = 543452769; 50 bytes for each plus 84 gives the 27172638534 in the
    // message.
    const Case cases[] = {
        {"two corners", facetStart + "vertex 0 0 0\nvertex 1 0 0\nendloop\nendfacet\nendsolid\n",
         "Error:  vertex count for triangle wasn't 3 (got 2)\n"},
        {"four corners",
         facetStart + "vertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n",
         "Error:  vertex count for triangle wasn't 3 (got 4)\n"},
        {"end after endfacet", facetStart + "vertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nendloop\nendfacet",
         "Error: unexpected EOF\n"},
        {"no loop", "solid s\nfacet normal 0 0 1\nouter ring\n", "Error: got \"ring\" while expecting \"loop\"\n"},
        {"stray word", "solid s\nfacets\n", "Error: got \"facets\" while expecting \"facet\" or \"endsolid\"\n"},
        {"facet without normal", "solid s\nfacet 0 0 1\n", "Error: got \"0\" while expecting \"solid\"\n"},
        {"not STL", "hello world, not an STL file at all but longer than eighty-four bytes of header and count ...",
         "Error: got \"hello\" while expecting \"solid\" (as binary STL of 543452769 facets needs 27172638534 "
         "bytes, the file has 93)\n"},
        {"bad corner word", facetStart + "vertx 0 0 0\n",
         "Error: got \"vertx\" while expecting \"vertex\" or \"endloop\"\n"},
        {"bad facet end", facetStart + "vertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nendloop\nend\n",
         "Error: got \"end\" while expecting \"outer\" or \"endfacet\"\n"},
    };
    // Each case needs its own screen, since triangles of an earlier read would stay in it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        STLScreen screen;
        const ReadResult result = read(screen, c.text);
        EXPECT_FALSE(result.valid);
        EXPECT_EQ(result.errors, c.error);
        EXPECT_TRUE(screen.getLoadedFileContents().empty());
        EXPECT_EQ(hex(screen.getUniqueDataHash()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");  // of nothing
    }
    STLScreen empty;
    // A solid without facets is a successful read: the screen is valid although its mesh is empty.
    EXPECT_TRUE(read(empty, "solid only\nendsolid\n").valid);
    EXPECT_TRUE(empty.getTriangles().empty());
}

TEST(STLScreen, ReadsBinaryRecords) {
    const std::string bytes = binaryStl("binary", 2, {kFacet, {0.5f, -0.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}});
    STLScreen screen;
    ASSERT_TRUE(read(screen, bytes).valid);
    ASSERT_EQ(screen.getTriangles().size(), 2u);
    EXPECT_EQ(screen.getTriangles()[0].normal, Point3D(0, 0, 1));
    EXPECT_EQ(screen.getTriangles()[0].corners[2].position, Point3D(0, 1, 0));
    // The normal (0.5, -0.5, 0) sums to 0, so it is computed from the corners.
    EXPECT_EQ(screen.getTriangles()[1].normal, Point3D(1, 0, 0));
    EXPECT_EQ(screen.getLoadedFileContents(), bytes);

    // A header that begins with "solid" and holds no line feed: read as binary.
    STLScreen named;
    EXPECT_TRUE(read(named, binaryStl("solid " + std::string(74, 'n'), 1, {kFacet})).valid);
    EXPECT_EQ(named.getTriangles().size(), 1u);
}

TEST(STLScreen, TruncatedBinaryDataIsRefused) {
    // Three records promised, two present: refused before anything is read.
    STLScreen screen;
    // Three records need 84 + 150 = 234 bytes, but only 184 are there.
    const ReadResult result = read(screen, binaryStl("x", 3, {kFacet, kFacet}));
    EXPECT_FALSE(result.valid);
    EXPECT_TRUE(screen.getTriangles().empty());
    STLScreen huge;  // a count far beyond the data does not make the reader allocate or read on
    // The size needed, 2147483647 * 50 + 84, does not fit in 32 bits, so the comparison with the
    // data must be made in a wider type.
    EXPECT_FALSE(read(huge, binaryStl("x", 0x7FFFFFFF, {kFacet})).valid);
    STLScreen longName;
    // The text is 6 + 100 + 1 = 107 bytes long and has "nnnn" where the count would be, 0x6E6E6E6E
    // = 1852730990.
    EXPECT_EQ(read(longName, "solid " + std::string(100, 'n') + "\n").errors,
              "Error: solid name exceeded limit (as binary STL of 1852730990 facets needs 92636549584 bytes, the "
              "file has 107)\n");
}

TEST(STLScreen, ReadsAddToTheMeshAndXmlKeepsTheBytes) {
    STLScreen screen;
    read(screen, kSquare);
    read(screen, kSquare);
    EXPECT_EQ(screen.getTriangles().size(), 4u);  // a second read adds to the first

    // The bytes FF and FE never occur in valid UTF-8, so they would be damaged if the contents
    // were treated as text on the way through XML.
    const std::string binary = binaryStl("b\xff\xfe", 1, {kFacet});
    STLScreen source;
    ASSERT_TRUE(read(source, binary).valid);
    std::wostringstream stream;
    source.serialize(stream, 1);
    // Searching backward from position 0 can only match at the very start, so this tests the
    // prefix, including the four blanks for indent level 1.
    EXPECT_EQ(stream.str().rfind(L"    <ScreenGeometry ClassType=\"class STLScreen\">", 0), 0u);
    EXPECT_EQ(stream.str().back(), L'\n');
    EXPECT_EQ(stream.str().find(L'\n'), stream.str().size() - 1);  // one line

    STLScreen copy;
    ScreenTest::ParsedElement element(stream.str());
    copy.deserialize(element.get());
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(copy.getLoadedFileContents(), binary);  // binary bytes survive the XML form
    EXPECT_EQ(copy.getUniqueDataHash(), source.getUniqueDataHash());
}

TEST(STLScreen, AMissingFileOnlyInvalidates) {
    STLScreen screen;
    read(screen, kSquare);
    screen.deserializeFromFile(L"/nonexistent/plyra/screen.stl");
    // Mesh and bytes of the earlier read stay in place, so validity has to be asked for; a filled
    // mesh does not prove that the last load worked.
    EXPECT_FALSE(screen.isValid());
    EXPECT_EQ(screen.getTriangles().size(), 2u);
    EXPECT_EQ(screen.getLoadedFileContents(), kSquare);
}

TEST(STLScreen, ScaleToUnitRectangleOnTheMeshRead) {
    STLScreen screen;
    // x from 10 to 14 and y from 0 to 2 are each centred and scaled on their own: corner (14, 0)
    // becomes ((14 - 12) / 4, (0 - 1) / 2) = (0.5, -0.5).
    read(screen, binaryStl("x", 1, {{0, 0, 1, 10, 0, 0, 14, 0, 0, 12, 2, 1}}));
    screen.scaleToUnitRectangle();
    // Scaling also appends two triangles behind the one read.
    ASSERT_EQ(screen.getTriangles().size(), 3u);
    expectNear(screen.getTriangles()[0].corners[1].position, {0.5, -0.5, 0});
    expectNear(screen.getTriangles()[1].corners[0].position, {-0.7, -0.7, 0});
    expectNear(screen.getTriangles()[1].corners[1].position, {0.7, 0.2, 0});
}
