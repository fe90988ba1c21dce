#include "PlyraScreen/ObjTextParser.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <limits>

using namespace PlyraScreen;

namespace {

using Face = std::array<std::int32_t, 9>;

ObjTextData parse(const std::string& text) {
    ObjTextData data;
    parseObjText(data, text);
    return data;
}

}  // namespace

TEST(ObjParser, ClassifiesLinesByTheirFirstCharacters) {
    struct Case {
        const char* line;
        ObjLineKind kind;
    };
    const Case cases[] = {
        {"v 1 2 3", ObjLineKind::Vertex},
        {"vt 0 1", ObjLineKind::TextureCoordinate},
        {"vn 0 0 1", ObjLineKind::Normal},
        {"vp 1", ObjLineKind::ParameterVertex},
        {"vtx", ObjLineKind::TextureCoordinate},
        {"v\t1", ObjLineKind::Other},
        {"f 1 2 3", ObjLineKind::Face},
        {"fo", ObjLineKind::Face},
        {"o name", ObjLineKind::Object},
        {"mtllib a.mtl", ObjLineKind::MaterialLibrary},
        {"mtl", ObjLineKind::Other},
        {"usemtl x", ObjLineKind::UseMaterial},
        {"use", ObjLineKind::Other},
        {"# comment", ObjLineKind::Comment},
        {"$ note", ObjLineKind::Comment},
        {"g group", ObjLineKind::Other},
        {"", ObjLineKind::Other},
        {"v", ObjLineKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyObjLine(c.line), c.kind) << c.line;
}

TEST(ObjParser, ReadsFloatsWithItsOwnRules) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"1.5", 1.5f},
        {"-0.25", -0.25f},
        {"2e3", 2000.0f},
        {"1.25E-2", 0.0125f},
        {"+1", 0.0f},
        {"0", 0.0f},
        {"-0", 0.0f},
        {"12abc", 12.0f},
        {".5", 0.5f},
        {"3.", 3.0f},
        {"1.2.3", 1.23f},
        {"--2", -2.0f},
        {"1e+-2", 0.01f},
        {"123456789", 123456789.0f},
        {"1234567891", 1234567890.0f},
        {"0.1234567891", 0.12345679f},
        {"", 0.0f},
        {"1e-50", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(parseObjFloat(c.text), c.value, std::abs(c.value) * 1e-6f);
    }
    EXPECT_FALSE(std::signbit(parseObjFloat("-0")));
    EXPECT_EQ(parseObjFloat("1e50"), std::numeric_limits<float>::infinity());
}

TEST(ObjParser, HugeExponentsAreSaturatedNotMultipliedOut) {
    // An unbounded loop over the exponent would run into the test's time limit.
    EXPECT_EQ(parseObjFloat("1e2000000000"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(parseObjFloat("1e-99999999999999999999"), 0.0f);
    EXPECT_EQ(parseObjFloat("-7e2147483648"), -std::numeric_limits<float>::infinity());
    // Saturation does not change what a long mantissa and its exponent mean together.
    const std::string longFraction = "0." + std::string(500, '0') + "1e502";
    EXPECT_NEAR(parseObjFloat(longFraction.c_str()), 10.0f, 1e-4f);
}

TEST(ObjParser, ReadsTheFourCornerForms) {
    struct Case {
        const char* text;
        std::int32_t v, t, n;
    };
    const Case cases[] = {
        {"7", 6, -1, -1},
        {"7/8", 6, 7, -1},
        {"7//9", 6, -1, 8},
        {"7/8/9", 6, 7, 8},
        {"  7/ 8/ 9", 6, 7, -1},
        {"-3", -1, -1, -1},
        {"x", -1, -1, -1},
        {"99999999999999999999/1/1", std::numeric_limits<std::int32_t>::max(), 0, 0},
        {"4294967297/1/1", std::numeric_limits<std::int32_t>::max(), 0, 0},  // no wrap to index 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t v = 0, t = 0, n = 0;
        parseObjFaceCorner(c.text, v, t, n);
        EXPECT_EQ(v, c.v);
        EXPECT_EQ(t, c.t);
        EXPECT_EQ(n, c.n);
    }
}

TEST(ObjParser, CollectsRecordsAndFanFaces) {
    const ObjTextData data = parse(
        "# a mesh\n"
        "v 1 2 3 4\n"
        "  v 5 6\n"
        "vt 0.5\n"
        "vn 0 0 1\n"
        "vp 1 2\n"
        "o thing\n"
        "v\t9 9 9\n"
        "f 1 2 3 4 5\n"
        "f 1/1/1 2/1/1 3/1/1\r\n"
        "f 1 2 3 \r\n"
        "f 1 2 3 # note\n"
        "f 1 2\n"
        "f -1 2 3\n"
        "f 3 2 1");
    ASSERT_EQ(data.vertices.size(), 2u);
    EXPECT_EQ(data.vertices[0], (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(data.vertices[1], (std::array<float, 3>{5, 6, 0}));
    ASSERT_EQ(data.textureCoordinates.size(), 1u);
    EXPECT_EQ(data.textureCoordinates[0], (std::array<float, 2>{0.5f, 0}));
    ASSERT_EQ(data.normals.size(), 1u);

    ASSERT_EQ(data.faces.size(), 11u);
    EXPECT_EQ(data.faces[0], (Face{0, -1, -1, 1, -1, -1, 2, -1, -1}));
    EXPECT_EQ(data.faces[1], (Face{0, -1, -1, 2, -1, -1, 3, -1, -1}));
    EXPECT_EQ(data.faces[2], (Face{0, -1, -1, 3, -1, -1, 4, -1, -1}));
    EXPECT_EQ(data.faces[3], (Face{0, 0, 0, 1, 0, 0, 2, 0, 0}));  // ends at the carriage return
    EXPECT_EQ(data.faces[4], (Face{0, -1, -1, 1, -1, -1, 2, -1, -1}));
    // A trailing comment is read as two more corners of the fan ("#" and "note").
    EXPECT_EQ(data.faces[5], (Face{0, -1, -1, 1, -1, -1, 2, -1, -1}));
    EXPECT_EQ(data.faces[6], (Face{0, -1, -1, 2, -1, -1, -1, -1, -1}));
    EXPECT_EQ(data.faces[7], (Face{0, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(data.faces[8], (Face{0, -1, -1, 1, -1, -1, -1, -1, -1}));  // two corners: the third is none
    EXPECT_EQ(data.faces[9].front(), -1);                                // relative index
    EXPECT_EQ(parse("f 3 2 1").faces, (std::vector<Face>{{2, -1, -1, 1, -1, -1, 0, -1, -1}}));  // no final line feed
}

TEST(ObjParser, ANulInsideTheTextEndsALine) {
    const ObjTextData data = parse(std::string("v 1 2 3\0v 4 5 6\nv 7 8 9\n", 24));
    ASSERT_EQ(data.vertices.size(), 3u);
    EXPECT_EQ(data.vertices[1], (std::array<float, 3>{4, 5, 6}));
}
