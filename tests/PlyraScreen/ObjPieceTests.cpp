// The text parser that reads its pieces side by side against the reader it replaced, kept
// here as the reference: one pass over the whole text for the records and one for the faces.
#include "PlyraScreen/ObjTextParser.h"
#include "PlyraScreen/ObjTokens.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace PlyraScreen;

namespace {

namespace Reference {

// The tokens are read with the parser's own helpers, which ObjParserTests checks against a
// table of hand-written cases; the passes and the order of the records are this reader's.
using namespace PlyraScreen::ObjTokens;

void readVertexRecords(ObjTextData& data, const char* begin, const char* end, bool full) {
    const Separators separators{full};
    for (const char* p = begin; p < end; p = nextLine(p, end, separators)) {
        p = skipBlanks(p, separators);
        const ObjLineKind kind = lineKind(p, full);
        p = skipToken(p, separators);
        if (kind == ObjLineKind::Vertex || kind == ObjLineKind::Normal) {
            std::array<float, 3> values{};
            values[0] = readValue(p, full);
            p = skipToken(p, separators);
            values[1] = readValue(p, full);
            p = skipToken(p, separators);
            values[2] = readValue(p, full);
            (kind == ObjLineKind::Vertex ? data.vertices : data.normals).push_back(values);
        } else if (kind == ObjLineKind::TextureCoordinate) {
            std::array<float, 2> values{};
            values[0] = readValue(p, full);
            p = skipToken(p, separators);
            values[1] = readValue(p, full);
            data.textureCoordinates.push_back(values);
        }
    }
}

void readFaces(ObjTextData& data, const char* begin, const char* end, bool full) {
    const Separators separators{full};
    RecordCounts counts;
    const auto corner = [full, &counts](const char* p, std::int32_t& v, std::int32_t& t, std::int32_t& n) {
        if (full)
            readFullCorner(p, counts, v, t, n);
        else
            parseObjFaceCorner(p, v, t, n);
    };
    for (const char* p = begin; p < end; p = nextLine(p, end, separators)) {
        p = skipBlanks(p, separators);
        const ObjLineKind kind = lineKind(p, full);
        p = skipToken(p, separators);
        if (kind == ObjLineKind::Vertex)
            ++counts.vertices;
        else if (kind == ObjLineKind::TextureCoordinate)
            ++counts.textureCoordinates;
        else if (kind == ObjLineKind::Normal)
            ++counts.normals;
        if (kind != ObjLineKind::Face)
            continue;
        std::array<std::int32_t, 9> face{};
        corner(p, face[0], face[1], face[2]);
        p = skipToken(p, separators);
        corner(p, face[3], face[4], face[5]);
        p = skipToken(p, separators);
        corner(p, face[6], face[7], face[8]);
        data.faces.push_back(face);
        const std::array<std::int32_t, 3> firstCorner = {face[0], face[1], face[2]};
        p = skipToken(p, separators);
        // Further corners make a fan around the first corner.
        while (!endsFace(*p)) {
            const std::array<std::int32_t, 9>& previous = data.faces.back();
            std::array<std::int32_t, 9> next{firstCorner[0], firstCorner[1], firstCorner[2],
                                             previous[6],    previous[7],    previous[8]};
            corner(p, next[6], next[7], next[8]);
            data.faces.push_back(next);
            p = skipToken(p, separators);
        }
    }
}

// The records and the fan faces as the former reader left them (before concave polygons
// are split): one pass over the whole text for the faces, one for the records.
ObjTextData parse(const std::string& text, bool full) {
    ObjTextData data;
    const char* end = text.c_str() + text.size();
    const char* begin = skipByteOrderMark(text.c_str(), end, full);
    readFaces(data, begin, end, full);
    readVertexRecords(data, begin, end, full);
    return data;
}

}  // namespace Reference

bool sameBits(float a, float b) {
    return a == b ? std::signbit(a) == std::signbit(b) : (std::isnan(a) && std::isnan(b));
}

template <std::size_t N>
void expectSameRecords(const std::vector<std::array<float, N>>& actual,
                       const std::vector<std::array<float, N>>& expected, const char* kind) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (std::size_t k = 0; k < N; ++k)
            ASSERT_TRUE(sameBits(actual[i][k], expected[i][k]))
                << "record " << i << ": " << actual[i][k] << " against " << expected[i][k];
}

void expectSameParse(const std::string& text, ObjSyntax syntax) {
    ObjTextData actual;
    parseObjText(actual, text, syntax);
    const ObjTextData expected = Reference::parse(text, syntax == ObjSyntax::Full);
    expectSameRecords(actual.vertices, expected.vertices, "vertices");
    expectSameRecords(actual.textureCoordinates, expected.textureCoordinates, "texture coordinates");
    expectSameRecords(actual.normals, expected.normals, "normals");
    ASSERT_EQ(actual.faces.size(), expected.faces.size());
    for (std::size_t i = 0; i < expected.faces.size(); ++i)
        ASSERT_EQ(actual.faces[i], expected.faces[i]) << "face " << i;
}

// A text of many pieces as tools write it: records of every kind between the faces, values
// with signs, tabs, "nan" and "inf", lines ending in CR LF, comments, blank lines, a NUL now
// and then; faces of every corner form with indices counting from the start and back from
// the records read so far (some reaching before the first). Vertices lie on a circle in the
// order of their index and polygons take their corners in rising order, so every polygon is
// convex and keeps its fan.
std::string messyText(unsigned seed, bool full, std::size_t bytes) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string text = full && seed % 2 ? "\xEF\xBB\xBF" : "";
    const std::string blank = full ? "\t" : " ";
    long long vertices = 0, coordinates = 0, normals = 0;
    const auto number = [&](double value) {
        std::string written = std::to_string(value);
        if (full && value >= 0 && percent(random) < 10)
            written = "+" + written;
        return written;
    };
    const auto index = [&](long long count, long long at) {
        if (full && percent(random) < 30) {
            const long long back = count - at;  // -1 is the last record read
            return "-" + std::to_string(percent(random) < 3 ? count + 1 + percent(random) : back);
        }
        return std::to_string(at + 1);
    };
    while (text.size() < bytes) {
        const int roll = percent(random);
        const double angle = 0.05 * static_cast<double>(vertices);
        std::string x = number(std::cos(angle)), y = number(std::sin(angle));
        if (roll < 30) {
            if (full && percent(random) < 2)
                x = percent(random) < 50 ? "nan" : "-inf";
            text += "v" + blank + x + " " + y + blank + "0";
            ++vertices;
        } else if (roll < 45) {
            text += "vt " + number(percent(random) / 99.0) + " " + number(percent(random) / 97.0);
            ++coordinates;
        } else if (roll < 50) {
            text += "vn 0 0 1";
            ++normals;
        } else if (roll < 54) {
            text += percent(random) < 50 ? "# a remark" : (percent(random) < 50 ? "usemtl x" : "");
        } else if (roll < 55) {
            text += std::string("o part") + '\0' + "v " + x + " " + y + " 0";  // a NUL ends a line
            ++vertices;
        } else if (vertices > 8) {
            const int corners = 3 + (percent(random) < 20 ? percent(random) % 4 : 0);
            long long at = std::uniform_int_distribution<long long>(0, vertices - corners)(random);
            text += "f";
            const int form = percent(random) % 4;
            for (int k = 0; k < corners; ++k, at += 1 + (percent(random) < 20 && at + corners < vertices ? 1 : 0)) {
                text += blank + index(vertices, std::min(at, vertices - 1));
                if (form == 1 && coordinates > 0)
                    text += "/" + index(coordinates, percent(random) % coordinates);
                else if (form == 2 && normals > 0)
                    text += "//" + index(normals, percent(random) % normals);
                else if (form == 3 && coordinates > 0 && normals > 0)
                    text += "/" + index(coordinates, percent(random) % coordinates) + "/" +
                            index(normals, percent(random) % normals);
            }
        }
        text += percent(random) < 20 ? "\r\n" : "\n";
    }
    return text;
}

}  // namespace

TEST(ObjPieces, ReadingPiecesSideBySideGivesWhatOnePassGave) {
    for (const ObjSyntax syntax : {ObjSyntax::Basic, ObjSyntax::Full}) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::to_string(seed) + (syntax == ObjSyntax::Full ? " full" : " basic"));
            const std::string text = messyText(seed, syntax == ObjSyntax::Full, (3 + seed) * 1000000 + seed * 77777);
            expectSameParse(text, syntax);
            // Pieces that end without a line feed, and a text that is one piece.
            expectSameParse(text.substr(0, text.size() - 1), syntax);
            expectSameParse(text.substr(0, 100000), syntax);
        }
    }
}

// With the pool limited to one thread the pieces are read one after the other: the same
// records and faces.
TEST(ObjPieces, OnePoolThreadReadsEveryPieceAsAllThreadsDo) {
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 1);
    for (const ObjSyntax syntax : {ObjSyntax::Basic, ObjSyntax::Full}) {
        SCOPED_TRACE(syntax == ObjSyntax::Full ? "full" : "basic");
        expectSameParse(messyText(5, syntax == ObjSyntax::Full, 4500000), syntax);
    }
}

// A concave polygon far down a long text is split in the faces of its own fan, not in
// those of an earlier piece.
TEST(ObjPieces, AConcavePolygonInALaterPieceIsSplitInItsOwnPlace) {
    const std::string corners = "v 0 0 0\nv 2 1 0\nv 0 2 0\nv 1 1 0\n";  // (1, 1) points inward
    const std::string polygon = "f 1 2 3 4\n";
    ObjTextData alone;
    parseObjText(alone, corners + polygon, ObjSyntax::Full);
    ASSERT_EQ(alone.faces.size(), 2u);
    const ObjTextData fan = Reference::parse(corners + polygon, true);
    ASSERT_NE(alone.faces, fan.faces);  // the fan is replaced

    std::string text = corners;
    while (text.size() < 5000000)
        text += "f 1 2 3 4\nf 2 3 4\n# a remark between faces\n";
    text += polygon;
    ObjTextData data;
    parseObjText(data, text, ObjSyntax::Full);
    ASSERT_GE(data.faces.size(), 2u);
    EXPECT_EQ(data.faces[data.faces.size() - 2], alone.faces[0]);
    EXPECT_EQ(data.faces.back(), alone.faces[1]);
    EXPECT_EQ(data.faces[0], alone.faces[0]);  // the first polygon of the text as well
    EXPECT_EQ(data.faces[1], alone.faces[1]);
}
