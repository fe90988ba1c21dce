/*
 * Builds OBJ and STL texts in memory, loads them into OBJScreen and STLScreen, and compares the
 * result with a reference load or with an exact refusal. The OBJ tests read the refusal's code and
 * message from the outcome of loadObj and the reason from the screen's status. The STL tests go
 * through loadStl, which collects what the reader writes to stderr. Binary STL bytes come from a
 * small writer that keeps the declared facet count apart from the number of records, so that the
 * two can contradict each other. Every test makes its own screens, so the tests can run in any
 * order.
 */
#include "MeshTestFiles.h"
#include "ScreenTestSupport.h"

#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/ObjLoadException.h"
#include "PlyraScreen/ObjTextParser.h"
#include "PlyraScreen/STLScreen.h"
#include "Common/Utf.h"
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace PlyraScreen;

using MeshTest::cornersOf;
using MeshTest::loadObj;
using MeshTest::ObjOutcome;
using ScreenTest::hex;
using Status = OBJScreen::Status;

// Mesh files as other tools write them: each loads the triangles of its plain form, or is
// refused with a message that says why.

namespace {

// Half the length of the cross product of two edges, so the result has no sign: a triangle wound
// the other way adds to a sum of areas instead of cancelling part of it. The concave face test
// depends on this to notice triangles that overlap or fold back.
double area(const std::array<Point3D, 3>& corners) {
    const Point3D a = corners[1] - corners[0];
    const Point3D b = corners[2] - corners[0];
    return 0.5 * a.cross(b).length();
}

// Appends the low byte first whatever the host's byte order, as binary STL stores its numbers. For
// example, 266 is 0x010A and becomes the bytes 0A 01 00 00.
void putUint32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Goes through the bit pattern, so NaN and infinity reach the file unchanged; memcpy reads the
// bits without breaking the aliasing rules.
void putFloat(std::string& bytes, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    putUint32(bytes, bits);
}

// A binary STL of `records` facets (normal 0 0 1, corners shifted by the facet's number),
// with `count` written into it.
std::string binaryStl(const std::string& header, std::uint32_t count, std::size_t records, float corner = 0.0f) {
    // The header becomes exactly 80 bytes, cut or padded with blanks, because the count has to
    // start at byte 80 and the records at byte 84.
    std::string bytes = header;
    bytes.resize(80, ' ');
    putUint32(bytes, count);
    for (std::size_t i = 0; i < records; ++i) {
        const float x = static_cast<float>(i);
        // Twelve floats: the normal, then three corners. `corner` is the z of the first corner in
        // every record, so a value that is not finite spoils all the facets at once.
        for (const float value : {0.0f, 0.0f, 1.0f, x, 0.0f, corner, x + 1, 0.0f, 0.0f, x, 1.0f, 0.0f})
            putFloat(bytes, value);
        // The two attribute bytes bring a record to 48 + 2 = 50 bytes, so ten records make a file
        // of 84 + 500 = 584. The length is given explicitly because a literal of zero bytes would
        // end at its first one.
        bytes += std::string(2, '\0');
    }
    return bytes;
}

// What a test can see of one STL load once the screen is gone; `errors` is the complete stderr
// text, line feed included, so it can be compared exactly.
struct StlOutcome {
    bool valid;
    std::size_t triangles;
    std::string errors;
};

// Loading from a stream reports failure through isValid and stderr, so stderr is captured around
// the call. The capture must end before another one starts, as GoogleTest allows only one at a
// time.
StlOutcome loadStl(const std::string& bytes) {
    STLScreen screen;
    std::istringstream stream(bytes);
    testing::internal::CaptureStderr();
    screen.deserialize(stream);
    const std::string errors = testing::internal::GetCapturedStderr();
    return {screen.isValid(), screen.getTriangles().size(), errors};
}

// The unit square cut along the diagonal from corner 1 to corner 3, with texture coordinates equal
// to x and y. The variants in the first test describe these same two triangles in the same corner
// order.
const char* const kQuadObj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

// Corners are passed as text rather than numbers so that a test can write forms such as "nan" or
// "1e999" that the reader has to parse itself.
std::string asciiFacet(const std::string& a, const std::string& b, const std::string& c) {
    return "  facet normal 0 0 1\n    outer loop\n      vertex " + a + "\n      vertex " + b + "\n      vertex " + c +
           "\n    endloop\n  endfacet\n";
}

}  // namespace

TEST(MeshFileForms, ObjTextsOfOtherToolsLoadTheTrianglesOfTheirPlainForm) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Relative indices count back from the records read so far, not from the end of the file. At
    // the first face three vertices exist, so -3 -2 -1 mean 1 2 3; after the fourth vertex, -4 -2
    // -1 mean 1 3 4, the same corners as the plain form.
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + std::string(kQuadObj)},
        {"tabs",
         "v\t0\t0\t0\nv 1\t0 0\nv\t1\t1\t0\t\nv 0 1 0\nvn\t0\t0\t1\nvt\t0\t0\nvt 1\t0\nvt 1 1\nvt 0 1\n"
         "f\t1/1/1\t2/2/1\t3/3/1\nf 1/1/1\t3/3/1 4/4/1\n"},
        {"plus signs",
         "v +0 0 +0\nv +1 0 0\nv 1 +1 0\nv 0 1.0e+0 0\nvn 0 0 +1\nvt 0 0\nvt +1 0\nvt 1 1\nvt 0 1\n"
         "f +1/+1/+1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n"},
        {"relative indices",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nf -3/-3/-1 -2/-2/-1 -1/-1/-1\n"
         "v 0 1 0\nvt 0 1\nf -4/-4/-1 -2/-2/-1 -1/-1/-1\n"},
        {"CR LF and a byte-order mark",
         "\xEF\xBB\xBFv 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\nv 0 1 0\r\nvn 0 0 1\r\n"
         "vt 0 0\r\nvt 1 0\r\nvt 1 1\r\nvt 0 1\r\nf 1/1/1 2/2/1 3/3/1\r\n"
         "f 1/1/1 3/3/1 4/4/1\r\n"},
    };
    OBJScreen plain;
    ASSERT_FALSE(loadObj(plain, kQuadObj).code);
    ASSERT_EQ(plain.getTriangles().size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OBJScreen screen;
        const ObjOutcome outcome = loadObj(screen, c.text);
        EXPECT_FALSE(outcome.code) << Common::wideToUtf8(outcome.message);
        EXPECT_EQ(screen.getStatus(), plain.getStatus());
        EXPECT_EQ(cornersOf(screen), cornersOf(plain));
        ASSERT_EQ(screen.getTriangles().size(), 2u);
        // cornersOf gives positions only, so the texture coordinates need their own check. This
        // corner uses the last `vt` record, which the relative form defines only after its first
        // face.
        EXPECT_EQ(screen.getTriangles()[1].corners[2].uv, plain.getTriangles()[1].corners[2].uv);
        EXPECT_EQ(screen.getLoadedFileContents(), c.text);  // the bytes are kept as they are
    }
}

TEST(MeshFileForms, ARelativeIndexBeforeTheFirstRecordIsABadReference) {
    OBJScreen screen;
    // Two vertices precede the face, so -3 points one before the first. The vertex after the face
    // would make -3 valid if the whole file were counted, which is why it is there.
    const ObjOutcome outcome = loadObj(screen, "v 0 0 0\nv 1 0 0\nvn 0 0 1\nf -1//1 -2//1 -3//1\nv 0 1 0\n");
    EXPECT_EQ(outcome.code, 2);
    EXPECT_EQ(outcome.message, L"Bad vertex references in the file.");
    EXPECT_EQ(screen.getStatus(), Status::BadVertices);
}

TEST(MeshFileForms, AConcaveFaceIsSplitByItsEarsAndAConvexOneKeepsItsFan) {
    // An L-shaped hexagon of area 3, written counter-clockwise: the fan around its first
    // corner would cover the missing square of the L.
    const std::string corners = "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nvn 0 0 1\n";
    OBJScreen concave;
    ASSERT_FALSE(loadObj(concave, corners + "f 1//1 2//1 3//1 4//1 5//1 6//1\n").code);
    // A simple polygon of n corners splits into n - 2 triangles: four for the hexagon, three for
    // the pentagon below.
    ASSERT_EQ(concave.getTriangles().size(), 4u);
    double total = 0;
    for (const auto& triangle : cornersOf(concave))
        total += area(triangle);
    // The 2 by 2 square less the missing unit square leaves 3. As the areas are unsigned, a
    // triangle reaching outside the L or lying over another would raise the sum.
    EXPECT_NEAR(total, 3.0, 1e-12);
    // No triangle covers the missing square's centre.
    for (const Triangle& triangle : concave.getTriangles())
        EXPECT_FALSE(triangle.centroid.x > 1 && triangle.centroid.y > 1);

    // Written clockwise (seen from the other side), and starting at the inner corner: the same area.
    OBJScreen reversed;
    ASSERT_FALSE(loadObj(reversed, corners + "f 4//1 3//1 2//1 1//1 6//1 5//1\n").code);
    ASSERT_EQ(reversed.getTriangles().size(), 4u);
    total = 0;
    for (const auto& triangle : cornersOf(reversed))
        total += area(triangle);
    EXPECT_NEAR(total, 3.0, 1e-12);

    // A convex pentagon keeps exactly the fan the reader always made.
    const std::string pentagon = "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\nvn 0 0 1\nf 1//1 2//1 3//1 4//1 5//1\n";
    OBJScreen convex;
    ASSERT_FALSE(loadObj(convex, pentagon).code);
    // The bare parser's output serves as the reference for the fan, so the test compares the
    // screen with the parser rather than with corners written out here.
    ObjTextData fan;
    parseObjText(fan, pentagon);
    ASSERT_EQ(convex.getTriangles().size(), 3u);
    ASSERT_EQ(fan.faces.size(), 3u);
    for (std::size_t t = 0; t < 3; ++t)
        for (std::size_t k = 0; k < 3; ++k) {
            // A parsed face has three entries per corner with the vertex index first, hence the
            // step of 3; the indices already start at zero. The coordinates are small whole
            // numbers, exact as float, so exact comparison works.
            const std::array<float, 3>& v = fan.vertices[static_cast<std::size_t>(fan.faces[t][3 * k])];
            EXPECT_EQ(convex.getTriangles()[t].corners[k].position, Point3D(v[0], v[1], v[2]));
        }
}

TEST(MeshFileForms, ObjCoordinatesThatAreNotFiniteAreRefusedNamingTheVertex) {
    struct Case {
        const char* name;
        std::string text;
        const wchar_t* message;
    };
    const std::string rest = "vn 0 0 1\nf 1//1 2//1 3//1\n";
    // 1e999 is too large even for a double, while -1e40 fits a double but not a float, whose limit
    // is about 3.4e38. The last case shows that a vertex is checked even when no face uses it.
    const Case cases[] = {
        {"overflow, nan and inf", "v 0 0 0\nv 1e999 nan inf\nv 0 1 0\n" + rest,
         L"Vertex 2 has a coordinate that is not a finite number."},
        {"nan alone", "v 0 0 0\nv 1 0 0\nv 0 NaN 0\n" + rest,
         L"Vertex 3 has a coordinate that is not a finite number."},
        {"negative infinity", "v -inf 0 0\nv 1 0 0\nv 0 1 0\n" + rest,
         L"Vertex 1 has a coordinate that is not a finite number."},
        {"unused vertex", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 -1e40\n" + rest,
         L"Vertex 4 has a coordinate that is not a finite number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OBJScreen screen;
        const ObjOutcome outcome = loadObj(screen, c.text);
        EXPECT_EQ(outcome.code, 2);
        EXPECT_EQ(outcome.message, c.message);
        // Code 2 also stands for bad vertex references, so only the status and the message tell
        // the two refusals apart.
        EXPECT_EQ(screen.getStatus(), Status::NonFiniteVertices);
        EXPECT_FALSE(screen.isValid());
    }
    // A scale that carries a finite coordinate past the float range is refused the same way.
    OBJScreen scaled(L"Y", L"Z", 1e30f);
    // Both 1e20 and the scale 1e30 fit a float, but their product 1e50 does not, so the check has
    // to cover the scaled value and not just the parsed one.
    EXPECT_EQ(loadObj(scaled, "v 0 0 0\nv 1e20 0 0\nv 0 1 0\n" + rest).message,
              L"Vertex 2 has a coordinate that is not a finite number.");

    // What stays as it was: no normals is its own refusal, an empty text changes nothing.
    OBJScreen noNormals;
    // The vertex is NaN as well, so this also fixes the precedence: missing normals are reported
    // before coordinates that are not finite.
    EXPECT_EQ(loadObj(noNormals, "v nan 0 0\nf 1 1 1\n").message, L"No normals found in the file.");
    EXPECT_EQ(noNormals.getStatus(), Status::BadNormals);
    OBJScreen empty;
    EXPECT_FALSE(loadObj(empty, "").code);
    EXPECT_EQ(empty.getStatus(), Status::NotLoaded);
}

TEST(MeshFileForms, BinaryStlIsToldByItsSizeWhateverItsHeader) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        std::size_t triangles;
    };
    // A file of two records has 184 bytes. In 32-bit arithmetic the two huge counts would wrap to
    // needed sizes of 84 and 34 bytes, which would seem to fit, so the needed size must be
    // computed in a wider type.
    const Case cases[] = {
        // The count 10 is itself a line-feed byte; 266 holds one too.
        {"solid header, 10 facets", binaryStl("solid part exported by a CAD tool", 10, 10), true, 10},
        {"solid header with its own line feed", binaryStl("solid part\nmore header", 3, 3), true, 3},
        {"solid header, 266 facets", binaryStl("solid", 266, 266), true, 266},
        {"plain header", binaryStl("binary", 2, 2), true, 2},
        {"count 0x80000000", binaryStl("binary", 0x80000000u, 2), false, 0},
        {"count 0xFFFFFFFF", binaryStl("binary", 0xFFFFFFFFu, 2), false, 0},
        {"solid header, count 0xFFFFFFFF", binaryStl("solid x\n", 0xFFFFFFFFu, 2), false, 0},
        {"count larger than the records", binaryStl("binary", 3, 2), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StlOutcome outcome = loadStl(c.bytes);
        EXPECT_EQ(outcome.valid, c.valid);
        EXPECT_EQ(outcome.triangles, c.triangles);
    }
    // The records are read in their order.
    STLScreen screen;
    std::istringstream stream(binaryStl("solid", 10, 10));
    screen.deserialize(stream);
    ASSERT_EQ(screen.getTriangles().size(), 10u);
    // Record 9 has x = 9, so its second corner lies at x + 1 = 10; a reader that reordered or
    // skipped records would give another value.
    EXPECT_EQ(screen.getTriangles()[9].corners[1].position, Point3D(10, 0, 0));
}

TEST(MeshFileForms, StlCornersThatAreNotFiniteAreRefusedNamingTheFacet) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* errors;
    };
    std::string nanCorner = binaryStl("binary", 3, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The offset is the 84 bytes before the records, 50 for facet 1, 12 for the normal and 4 for
    // x.
    std::memcpy(&nanCorner[84 + 50 + 12 + 4], &nan, 4);  // facet 2, first corner, y
    const std::string infinite = binaryStl("solid", 2, 2, std::numeric_limits<float>::infinity());
    const Case cases[] = {
        {"binary NaN", nanCorner, "Error: facet 2 has a corner that is not a finite number\n"},
        {"binary infinity", infinite, "Error: facet 1 has a corner that is not a finite number\n"},
        {"ASCII nan",
         "solid s\n" + asciiFacet("0 0 0", "1 0 0", "0 1 0") + asciiFacet("0 0 0", "nan 0 0", "0 1 0") + "endsolid s\n",
         "Error: facet 2 has a corner that is not a finite number\n"},
        {"ASCII overflow", "solid s\n" + asciiFacet("0 0 1e999", "1 0 0", "0 1 0") + "endsolid s\n",
         "Error: facet 1 has a corner that is not a finite number\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StlOutcome outcome = loadStl(c.bytes);
        EXPECT_FALSE(outcome.valid);
        // Facets are numbered from 1 in the messages, and a bad one rejects the whole file: the
        // good facet 1 before a bad facet 2 is not kept.
        EXPECT_EQ(outcome.triangles, 0u);
        EXPECT_EQ(outcome.errors, c.errors);
    }
    // A normal that is not a number is computed from the corners instead.
    STLScreen screen;
    std::istringstream stream(
        "solid s\n  facet normal nan 0 0\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
        "      vertex 0 1 0\n    endloop\n  endfacet\nendsolid s\n");
    screen.deserialize(stream);
    ASSERT_TRUE(screen.isValid());
    // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), so the corner order
    // decides the direction of the computed normal.
    EXPECT_EQ(screen.getTriangles()[0].normal, Point3D(0, 0, 1));
}

TEST(MeshFileForms, AnAsciiStlOfSeveralSolidsReadsThemAll) {
    const std::string a = asciiFacet("0 0 0", "1 0 0", "1 1 0");
    const std::string b = asciiFacet("0 0 0", "1 1 0", "0 1 0");
    const std::string c = asciiFacet("2 0 0", "3 0 0", "3 1 0");
    const StlOutcome one = loadStl("solid all\n" + a + b + c + "endsolid all\n");
    ASSERT_TRUE(one.valid);
    ASSERT_EQ(one.triangles, 3u);

    struct Case {
        const char* name;
        std::string text;
    };
    // The second case mixes line ends, since asciiFacet writes plain line feeds, and its last
    // `endsolid` has neither a name nor a line end.
    const Case cases[] = {
        {"two solids", "solid first\n" + a + b + "endsolid first\nsolid second\n" + c + "endsolid second\n"},
        {"CR LF, nameless ends", "solid first\r\n" + a + b + "endsolid\r\n\r\nsolid second\r\n" + c + "endsolid"},
        {"three solids", "solid a\n" + a + "endsolid a\nsolid b\n" + b + "endsolid b\nsolid c\n" + c + "endsolid c\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        STLScreen screen;
        std::istringstream stream(k.text);
        screen.deserialize(stream);
        ASSERT_TRUE(screen.isValid());
        STLScreen reference;
        std::istringstream plain("solid all\n" + a + b + c + "endsolid all\n");
        reference.deserialize(plain);
        // Equal counts would not show a solid read twice or out of order, so the corners are
        // compared in sequence with the same facets written as one solid.
        EXPECT_EQ(cornersOf(screen), cornersOf(reference));
    }
    // A second solid that breaks off is refused like a first one.
    const StlOutcome broken =
        loadStl("solid first\n" + a + "endsolid first\nsolid second\n  facet normal 0 0 1\n    loop\n");
    // The first solid is complete, yet the result is invalid: an error in a later solid refuses
    // the whole file.
    EXPECT_FALSE(broken.valid);
    EXPECT_EQ(broken.errors, "Error: got \"loop\" while expecting \"outer\" or \"endfacet\"\n");
}

TEST(MeshFileForms, AnObjScreenKeepsItsBytesThroughRepeatedXmlRoundTrips) {
    // A Latin-1 comment: the byte 0xE9 is no UTF-8.
    const std::string text = std::string(kQuadObj) + "# caf\xE9 au lait\n";
    OBJScreen first;
    ASSERT_FALSE(loadObj(first, text).code);
    const std::string hash = hex(first.getUniqueDataHash());
    OBJScreen* current = &first;
    OBJScreen copies[3];
    // Each copy is read from the one before it, not from the first screen, so a small change made
    // by every round trip would add up and show. `current` points into the array, which outlives
    // the loop.
    for (OBJScreen& next : copies) {
        ScreenTest::roundTrip(*current, next);
        EXPECT_EQ(next.getLoadedFileContents(), text);
        EXPECT_EQ(hex(next.getUniqueDataHash()), hash);
        EXPECT_EQ(ScreenTest::written(next), ScreenTest::written(first));
        current = &next;
    }
}
