// The text parser that reads its pieces side by side against the reader it replaced, kept
// here as the reference: one pass over the whole text for the records and one for the faces.
#include "PlyraScreen/ObjTextParser.h"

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

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLineEnd(char c) {
    return c == '\n' || c == '\0';
}

// What separates values: a blank, and with the full syntax a tab, too.
struct Separators {
    bool tabs = false;
    bool is(char c) const { return c == ' ' || (tabs && c == '\t'); }
};

const char* skipBlanks(const char* p, Separators separators = {}) {
    while (separators.is(*p))
        ++p;
    return p;
}

// Passes the characters up to a separator, line feed or NUL, then the separators after them.
const char* skipToken(const char* p, Separators separators = {}) {
    while (!separators.is(*p) && !isLineEnd(*p))
        ++p;
    return skipBlanks(p, separators);
}

const char* nextLine(const char* p, const char* end) {
    while (p < end && !isLineEnd(*p))
        ++p;
    return p + 1;
}

// Digits as a whole number, saturating far above any index a file could use.
std::int64_t readDigits(const char*& p) {
    constexpr std::int64_t kCeiling = std::int64_t(1) << 40;
    std::int64_t value = 0;
    while (isDigit(*p)) {
        value = std::min(kCeiling, value * 10 + (*p - '0'));
        ++p;
    }
    return value;
}

std::int32_t toIndex(std::int64_t value) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(value - 1, std::numeric_limits<std::int32_t>::max()));
}

bool startsWithWord(const char* p, const char* word) {
    for (; *word; ++p, ++word)
        if ((*p | 0x20) != *word)
            return false;
    return true;
}

// A value of the full syntax: a "+" may lead, and "nan" and "inf" ("infinity") stand for
// themselves, so that the loader can refuse them.
float readValue(const char* p, bool full) {
    if (!full)
        return parseObjFloat(p);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (startsWithWord(p, "nan"))
        return std::numeric_limits<float>::quiet_NaN();
    if (startsWithWord(p, "inf"))
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    const float value = parseObjFloat(p);
    return negative ? -value : value;
}

// The kind of a line; with the full syntax a tab after "v" makes a vertex line as a blank does.
ObjLineKind lineKind(const char* p, bool full) {
    if (full && p[0] == 'v' && p[1] == '\t')
        return ObjLineKind::Vertex;
    return classifyObjLine(p);
}

void readVertexRecords(ObjTextData& data, const char* begin, const char* end, bool full) {
    const Separators separators{full};
    for (const char* p = begin; p < end; p = nextLine(p, end)) {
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

bool endsFace(char c) {
    return c == '\n' || c == '\r' || c == '\0';
}

// The records of each kind read before the current line: what a negative index counts back from.
struct RecordCounts {
    std::int64_t vertices = 0, textureCoordinates = 0, normals = 0;
};

// One index of the full syntax: digits count from 1, a "-" counts back from the records read
// so far (-1 the last one); -1 where none is written or the count reaches before the first.
std::int32_t readIndex(const char*& p, std::int64_t recordsSoFar) {
    if (*p == '-' && isDigit(p[1])) {
        ++p;
        const std::int64_t back = readDigits(p);
        return back <= recordsSoFar ? static_cast<std::int32_t>(recordsSoFar - back) : -1;
    }
    if (*p == '+' && isDigit(p[1]))
        ++p;
    return toIndex(readDigits(p));
}

// parseObjFaceCorner with the full syntax: signed indices and tabs.
void readFullCorner(const char* p, const RecordCounts& counts, std::int32_t& vertex, std::int32_t& textureCoordinate,
                    std::int32_t& normal) {
    const Separators separators{true};
    p = skipBlanks(p, separators);
    vertex = readIndex(p, counts.vertices);
    textureCoordinate = -1;
    normal = -1;
    if (*p != '/')
        return;
    if (p[1] == '/') {
        p = skipBlanks(p + 2, separators);
        normal = readIndex(p, counts.normals);
        return;
    }
    ++p;
    const char* afterSlash = p;
    p = skipBlanks(p, separators);
    textureCoordinate = readIndex(p, counts.textureCoordinates);
    p = afterSlash;
    while (isDigit(*p) || *p == '-' || *p == '+')
        ++p;
    if (*p == '/') {
        p = skipBlanks(p + 1, separators);
        normal = readIndex(p, counts.normals);
    }
}

// A polygon of more than three corners, as the fan of `count` - 2 faces from `first` on.
struct Polygon {
    std::size_t first = 0;
    std::size_t count = 0;
};

void readFaces(ObjTextData& data, std::vector<Polygon>& polygons, const char* begin, const char* end, bool full) {
    const Separators separators{full};
    RecordCounts counts;
    const auto corner = [full, &counts](const char* p, std::int32_t& v, std::int32_t& t, std::int32_t& n) {
        if (full)
            readFullCorner(p, counts, v, t, n);
        else
            parseObjFaceCorner(p, v, t, n);
    };
    for (const char* p = begin; p < end; p = nextLine(p, end)) {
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
        const std::size_t first = data.faces.size();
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
        if (data.faces.size() - first > 1)
            polygons.push_back({first, data.faces.size() - first + 2});
    }
}

// ---- Concave polygons ----

// The records and the fan faces as the former reader left them (before concave polygons
// are split).
ObjTextData parse(const std::string& text, bool full) {
    ObjTextData data;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    if (full && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        begin += 3;
    std::vector<Polygon> polygons;
    readFaces(data, polygons, begin, end, full);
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
