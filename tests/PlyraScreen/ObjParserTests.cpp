#include "PlyraScreen/ObjTextParser.h"
#include "PlyraScreen/ObjTokens.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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

// ---- The token helpers, against hand-written cases ----

namespace {

namespace Tokens = PlyraScreen::ObjTokens;

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Equal as values of a file: the same number with the same sign (so -0 is not 0), or both NaN.
bool sameValue(float a, float b) {
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

TEST(ObjTokens, CharactersEndLinesAndFacesAndSeparateValues) {
    struct Case {
        char c;
        bool digit, lineEnd, faceEnd, basicSeparator, fullSeparator;
    };
    const Case cases[] = {
        {'0', true, false, false, false, false},  {'9', true, false, false, false, false},
        {'/', false, false, false, false, false}, {':', false, false, false, false, false},
        {'\n', false, true, true, false, false},  {'\0', false, true, true, false, false},
        {'\r', false, false, true, false, false}, {' ', false, false, false, true, true},
        {'\t', false, false, false, false, true}, {'+', false, false, false, false, false},
        {'-', false, false, false, false, false}, {'\v', false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(Tokens::isDigit(c.c), c.digit);
        EXPECT_EQ(Tokens::isLineEnd(c.c), c.lineEnd);
        EXPECT_EQ(Tokens::endsFace(c.c), c.faceEnd);
        EXPECT_EQ(Tokens::Separators{false}.is(c.c), c.basicSeparator);
        EXPECT_EQ(Tokens::Separators{true}.is(c.c), c.fullSeparator);
    }
}

TEST(ObjTokens, SkipsBlanksTokensAndLines) {
    enum class Step { Blanks, Token, Line };
    struct Case {
        const char* text;
        Step step;
        bool full;
        std::ptrdiff_t to;  // where the step ends, from the start of the text
    };
    const Case
        cases[] =
            {
                {"  \t1", Step::Blanks, false, 2},
                {"  \t1", Step::Blanks, true, 3},
                {"x", Step::Blanks, true, 0},
                {"12\t3 4", Step::Token, false, 5},  // a tab is part of a basic token
                {"12\t3 4", Step::Token, true, 3},
                {"1.5\r\n", Step::Token, false, 4},  // the CR is the last token's, the line feed ends it
                {"1.5\r\n", Step::Token, true, 3},   // a CR ends the line in the full syntax
                {"1.5 \r\n", Step::Token, true, 4},
                {"7", Step::Token, false, 1},
                {"ab\r\ncd", Step::Line, false, 4},
                {"ab\r\ncd", Step::Line, true, 3},  // then the line feed ends an empty line
                {"ab\rcd", Step::Line, false, 6},
                {"ab\rcd", Step::Line, true, 3},
                {"ab\ncd\n", Step::Line, false, 3},
                {"ab", Step::Line, false, 3},  // no line end: one past the end
                {"\n", Step::Line, false, 1},
            };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.full ? " full" : " basic"));
        const Tokens::Separators separators{c.full};
        const char* end = c.text + std::strlen(c.text);
        const char* to = c.step == Step::Blanks  ? Tokens::skipBlanks(c.text, separators)
                         : c.step == Step::Token ? Tokens::skipToken(c.text, separators)
                                                 : Tokens::nextLine(c.text, end, separators);
        EXPECT_EQ(to - c.text, c.to);
    }
    const char nul[] = "a\0b";
    EXPECT_EQ(Tokens::nextLine(nul, nul + 3) - nul, 2) << "a NUL ends a line";
}

TEST(ObjTokens, TheFullSyntaxAloneSkipsAByteOrderMark) {
    struct Case {
        std::string text;
        bool full;
        std::ptrdiff_t skipped;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFv 1 2 3", true, 3},
        {"\xEF\xBB\xBFv 1 2 3", false, 0},
        {"\xEF\xBB\xBF", true, 3},
        {"\xEF\xBB", true, 0},
        {"\xEF\xBB\xBE", true, 0},
        {"v\xEF\xBB\xBF", true, 0},
        {"", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.full ? " full" : " basic"));
        const char* begin = c.text.c_str();
        EXPECT_EQ(Tokens::skipByteOrderMark(begin, begin + c.text.size(), c.full) - begin, c.skipped);
    }
    // Read as characters, the mark makes the first line one of no kind.
    const std::string marked = "\xEF\xBB\xBFv 1 2 3\nv 4 5 6\n";
    ObjTextData basic, full;
    parseObjText(basic, marked, ObjSyntax::Basic);
    parseObjText(full, marked, ObjSyntax::Full);
    EXPECT_EQ(basic.vertices, (std::vector<std::array<float, 3>>{{4, 5, 6}}));
    EXPECT_EQ(full.vertices, (std::vector<std::array<float, 3>>{{1, 2, 3}, {4, 5, 6}}));
}

// The basic syntax ends a number at "+", gives a zero no sign and has no words for NaN and
// infinity; both read an exponent beyond the float's range as infinity.
TEST(ObjTokens, ReadsValuesOfEitherSyntax) {
    struct Case {
        const char* text;
        float basic, full;
    };
    const Case cases[] = {
        {"1.5", 1.5f, 1.5f},      {"+1.5", 0.0f, 1.5f},      {"-0", 0.0f, -0.0f},   {"-0.0", 0.0f, -0.0f},
        {"+0", 0.0f, 0.0f},       {"nan", 0.0f, kNan},       {"NaN", 0.0f, kNan},   {"-nan", 0.0f, kNan},
        {"inf", 0.0f, kInf},      {"+Infinity", 0.0f, kInf}, {"-inf", 0.0f, -kInf}, {"1e999", kInf, kInf},
        {"-1e999", -kInf, -kInf}, {"1e-999", 0.0f, 0.0f},    {"2\r", 2.0f, 2.0f},   {"2\t3", 2.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const float basic = Tokens::readValue(c.text, false);
        const float full = Tokens::readValue(c.text, true);
        EXPECT_TRUE(sameValue(basic, c.basic)) << "basic " << basic;
        EXPECT_TRUE(sameValue(full, c.full)) << "full " << full;
    }
}

TEST(ObjTokens, ReadsIndicesFromOneOrBackFromTheRecordsReadSoFar) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* text;
        std::int64_t recordsSoFar;
        std::int32_t index;
        std::ptrdiff_t length;  // the characters read
    };
    const Case cases[] = {
        {"5", 10, 4, 1},
        {"+5", 10, 4, 2},
        {"0", 10, -1, 1},
        {"+0", 10, -1, 2},
        {"-1", 10, 9, 2},
        {"-10", 10, 0, 3},
        {"-11", 10, -1, 3},
        {"-1", 0, -1, 2},
        {"-0", 10, -1, 2},  // names no record, as "0" does
        {"-0", 0, -1, 2},
        {"+", 10, -1, 0},
        {"-", 10, -1, 0},
        {"+-1", 10, -1, 0},
        {"\t5", 10, -1, 0},  // the caller passes the separators
        {"12/3", 10, 11, 2},
        {"7\r\n", 10, 6, 1},
        {"99999999999999999999", 10, kMax, 20},
        {"-99999999999999999999", 10, -1, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " after " + std::to_string(c.recordsSoFar));
        const char* p = c.text;
        EXPECT_EQ(Tokens::readIndex(p, c.recordsSoFar), c.index);
        EXPECT_EQ(p - c.text, c.length);
    }
}

TEST(ObjTokens, ReadsTheCornersOfTheFullSyntax) {
    const Tokens::RecordCounts counts{10, 4, 3};
    struct Case {
        const char* text;
        std::int32_t v, t, n;
    };
    const Case cases[] = {
        {"7", 6, -1, -1},          {"\t7/2/3", 6, 1, 2},   {"-1/-1/-1", 9, 3, 2}, {"-10/-4/-3", 0, 0, 0},
        {"-11/-5/-4", -1, -1, -1}, {"-0//-0", -1, -1, -1}, {"+2/+1", 1, 0, -1},   {"0/0/0", -1, -1, -1},
        {"7/\t2/\t3", 6, 1, -1},   {"5\r\n", 4, -1, -1},   {"5/\r\n", 4, -1, -1}, {"x/2/3", -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t v = 0, t = 0, n = 0;
        Tokens::readFullCorner(c.text, counts, v, t, n);
        EXPECT_EQ(v, c.v);
        EXPECT_EQ(t, c.t);
        EXPECT_EQ(n, c.n);
    }
}

TEST(ObjTokens, ATabAfterVMakesAVertexLineInTheFullSyntaxOnly) {
    struct Case {
        const char* line;
        ObjLineKind basic, full;
    };
    const Case cases[] = {
        {"v\t1 2 3", ObjLineKind::Other, ObjLineKind::Vertex},
        {"v 1 2 3", ObjLineKind::Vertex, ObjLineKind::Vertex},
        {"vt\t1", ObjLineKind::TextureCoordinate, ObjLineKind::TextureCoordinate},
        {"f\t1", ObjLineKind::Face, ObjLineKind::Face},
        {"\tv 1", ObjLineKind::Other, ObjLineKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Tokens::lineKind(c.line, false), c.basic);
        EXPECT_EQ(Tokens::lineKind(c.line, true), c.full);
    }
}

// A piece ends after the first line feed at or past its length, so a CR LF is never cut.
TEST(ObjTokens, PiecesEndAfterALineFeed) {
    struct Case {
        const char* text;
        std::size_t pieceBytes;
        std::vector<std::ptrdiff_t> starts;
    };
    // "v 1\r\nv 2\r\nv 3\r\n": the line feeds are at 4, 9 and 14.
    const char* const lines = "v 1\r\nv 2\r\nv 3\r\n";
    const Case cases[] = {
        {lines, 3, {0, 5, 10, 15}},   {lines, 4, {0, 5, 10, 15}},  // the border falls on a CR
        {lines, 5, {0, 5, 10, 15}},                                // on a line feed
        {lines, 6, {0, 10, 15}},                                   // just after one
        {lines, 15, {0, 15}},         {lines, 100, {0, 15}},
        {"v 1\r\nv 2", 4, {0, 5, 8}},                          // the last line has no end
        {"v 1\r\n", 4, {0, 5}},       {"v 1 2 3", 2, {0, 7}},  // no line end at all: one piece
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in pieces of " + std::to_string(c.pieceBytes));
        const char* end = c.text + std::strlen(c.text);
        std::vector<std::ptrdiff_t> starts;
        for (const char* start : Tokens::pieceStarts(c.text, end, c.pieceBytes))
            starts.push_back(start - c.text);
        EXPECT_EQ(starts, c.starts);
    }
}

// The parser's own pieces: a face line ending in CR LF at the first border, and faces after
// it whose indices count back over the records of the piece before, or are zero.
TEST(ObjTokens, AFaceEndingInCrLfAtAPieceBorderIsReadWhole) {
    const std::string records = "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\n";
    const std::string face = "f 1 2 3\r\n";
    const std::string later = "f -1 -2 -3\r\nf 0 1 2\r\n";
    // Where the CR of the first face lies: before the border, on its last byte, on the line feed.
    for (const std::size_t crAt : {Tokens::kPieceBytes - 2, Tokens::kPieceBytes - 1, Tokens::kPieceBytes}) {
        SCOPED_TRACE(crAt);
        std::string text = records;
        const std::size_t comment = crAt - (face.size() - 2) - text.size();
        text += "#" + std::string(comment - 3, 'x') + "\r\n";
        text += face + later;
        ASSERT_EQ(text[crAt], '\r');
        for (const ObjSyntax syntax : {ObjSyntax::Basic, ObjSyntax::Full}) {
            ObjTextData data;
            parseObjText(data, text, syntax);
            ASSERT_EQ(data.vertices.size(), 3u);
            ASSERT_EQ(data.faces.size(), 3u);
            EXPECT_EQ(data.faces[0], (Face{0, -1, -1, 1, -1, -1, 2, -1, -1}));
            if (syntax == ObjSyntax::Full)
                EXPECT_EQ(data.faces[1], (Face{2, -1, -1, 1, -1, -1, 0, -1, -1}));
            else
                EXPECT_EQ(data.faces[1], (Face{-1, -1, -1, -1, -1, -1, -1, -1, -1}));
            EXPECT_EQ(data.faces[2], (Face{-1, -1, -1, 0, -1, -1, 1, -1, -1}));
        }
    }
}
