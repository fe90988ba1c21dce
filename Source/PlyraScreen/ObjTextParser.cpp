#include "PlyraScreen/ObjTextParser.h"

#include "PlyraScreen/LargeMemory.h"
#include "PlyraScreen/ObjTokens.h"
#include "Common/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>
#include <limits>

namespace PlyraScreen {

using namespace ObjTokens;

namespace {

// A polygon of more than three corners, as the fan of `count` - 2 faces from `first` on.
struct Polygon {
    std::size_t first = 0;
    std::size_t count = 0;
};

// What a piece of the text holds (or, added up, what the pieces before it hold): records of
// each kind and the faces its polygons make.
struct PieceCounts {
    std::size_t vertices = 0, textureCoordinates = 0, normals = 0, faces = 0;
};

// Counts the records and faces of [begin, end), passing the text as the reading does.
PieceCounts countPiece(const char* begin, const char* end, bool full) {
    const Separators separators{full};
    PieceCounts counts;
    for (const char* p = begin; p < end; p = nextLine(p, end, separators)) {
        p = skipBlanks(p, separators);
        const ObjLineKind kind = lineKind(p, full);
        if (kind == ObjLineKind::Vertex)
            ++counts.vertices;
        else if (kind == ObjLineKind::TextureCoordinate)
            ++counts.textureCoordinates;
        else if (kind == ObjLineKind::Normal)
            ++counts.normals;
        if (kind != ObjLineKind::Face)
            continue;
        p = skipToken(p, separators);
        p = skipToken(p, separators);
        p = skipToken(p, separators);
        p = skipToken(p, separators);
        ++counts.faces;
        while (!endsFace(*p)) {
            ++counts.faces;
            p = skipToken(p, separators);
        }
    }
    return counts;
}

// Reads the records and faces of [begin, end) into their places in `data`, which has room
// for all of them; `before` counts what the text before the piece holds.
void readPiece(ObjTextData& data, std::vector<Polygon>& polygons, const char* begin, const char* end, bool full,
               const PieceCounts& before) {
    const Separators separators{full};
    RecordCounts counts{static_cast<std::int64_t>(before.vertices),
                        static_cast<std::int64_t>(before.textureCoordinates),
                        static_cast<std::int64_t>(before.normals)};
    std::size_t faceAt = before.faces;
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
        if (kind == ObjLineKind::Vertex || kind == ObjLineKind::Normal) {
            std::array<float, 3> values{};
            values[0] = readValue(p, full);
            p = skipToken(p, separators);
            values[1] = readValue(p, full);
            p = skipToken(p, separators);
            values[2] = readValue(p, full);
            if (kind == ObjLineKind::Vertex)
                data.vertices[static_cast<std::size_t>(counts.vertices++)] = values;
            else
                data.normals[static_cast<std::size_t>(counts.normals++)] = values;
            continue;
        }
        if (kind == ObjLineKind::TextureCoordinate) {
            std::array<float, 2> values{};
            values[0] = readValue(p, full);
            p = skipToken(p, separators);
            values[1] = readValue(p, full);
            data.textureCoordinates[static_cast<std::size_t>(counts.textureCoordinates++)] = values;
            continue;
        }
        if (kind != ObjLineKind::Face)
            continue;
        const std::size_t first = faceAt;
        std::array<std::int32_t, 9>& face = data.faces[faceAt++];
        corner(p, face[0], face[1], face[2]);
        p = skipToken(p, separators);
        corner(p, face[3], face[4], face[5]);
        p = skipToken(p, separators);
        corner(p, face[6], face[7], face[8]);
        const std::array<std::int32_t, 3> firstCorner = {face[0], face[1], face[2]};
        p = skipToken(p, separators);
        // Further corners make a fan around the first corner.
        while (!endsFace(*p)) {
            const std::array<std::int32_t, 9>& previous = data.faces[faceAt - 1];
            std::array<std::int32_t, 9> next{firstCorner[0], firstCorner[1], firstCorner[2],
                                             previous[6],    previous[7],    previous[8]};
            corner(p, next[6], next[7], next[8]);
            data.faces[faceAt++] = next;
            p = skipToken(p, separators);
        }
        if (faceAt - first > 1)
            polygons.push_back({first, faceAt - first + 2});
    }
}

// ---- Concave polygons ----

// Ear clipping costs the square of the corner count (and more in bad cases); larger
// polygons keep their fan.
constexpr std::size_t kMaximumClippedCorners = 1024;

using Corner = std::array<std::int32_t, 3>;
using Flat = std::array<double, 2>;

double cross(const Flat& a, const Flat& b, const Flat& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Whether `p` lies inside or on the triangle a b c (counter-clockwise).
bool inTriangle(const Flat& p, const Flat& a, const Flat& b, const Flat& c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// The corners of a polygon projected onto the plane it lies in most, counter-clockwise;
// false when a corner names no vertex or the polygon has no area.
bool projectPolygon(const ObjTextData& data, const std::vector<Corner>& corners, std::vector<Flat>& flat) {
    std::vector<std::array<double, 3>> points;
    points.reserve(corners.size());
    for (const Corner& corner : corners) {
        if (corner[0] < 0 || static_cast<std::size_t>(corner[0]) >= data.vertices.size())
            return false;
        const std::array<float, 3>& v = data.vertices[static_cast<std::size_t>(corner[0])];
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
            return false;
        points.push_back({v[0], v[1], v[2]});
    }
    // Newell's normal: the polygon's area vector, whatever its shape.
    std::array<double, 3> normal{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % points.size()];
        normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
        normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    std::size_t axis = 0;
    for (std::size_t k = 1; k < 3; ++k)
        if (std::abs(normal[k]) > std::abs(normal[axis]))
            axis = k;
    if (!(std::abs(normal[axis]) > 0))
        return false;
    const std::size_t u = (axis + 1) % 3, w = (axis + 2) % 3;
    const bool mirrored = normal[axis] < 0;
    flat.clear();
    for (const auto& point : points)
        flat.push_back({point[u], mirrored ? -point[w] : point[w]});
    return true;
}

bool isConvex(const std::vector<Flat>& flat) {
    const std::size_t n = flat.size();
    for (std::size_t i = 0; i < n; ++i)
        if (cross(flat[(i + n - 1) % n], flat[i], flat[(i + 1) % n]) < 0)
            return false;
    return true;
}

// The triangles of a simple counter-clockwise polygon by ear clipping, as corner positions
// in the polygon; false when no ear is found (a polygon that crosses itself).
bool clipEars(const std::vector<Flat>& flat, std::vector<std::array<std::size_t, 3>>& triangles) {
    std::vector<std::size_t> left(flat.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = i;
    std::size_t i = 0;
    std::size_t misses = 0;
    while (left.size() > 3) {
        const std::size_t n = left.size();
        const std::size_t a = left[(i + n - 1) % n], b = left[i % n], c = left[(i + 1) % n];
        bool ear = cross(flat[a], flat[b], flat[c]) > 0;
        for (std::size_t k = 0; ear && k < n; ++k) {
            const std::size_t other = left[k];
            if (other == a || other == b || other == c)
                continue;
            if (flat[other] == flat[a] || flat[other] == flat[b] || flat[other] == flat[c])
                continue;
            ear = !inTriangle(flat[other], flat[a], flat[b], flat[c]);
        }
        if (ear) {
            triangles.push_back({a, b, c});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i % n));
            misses = 0;
            if (i >= left.size())
                i = 0;
        } else {
            if (++misses > n)
                return false;
            i = (i + 1) % n;
        }
    }
    triangles.push_back({left[0], left[1], left[2]});
    return true;
}

// Replaces the fan of each concave polygon by the triangles of its ears: as many as the fan
// had, in the same place, so the faces after it do not move.
void splitConcavePolygons(ObjTextData& data, const std::vector<Polygon>& polygons) {
    std::vector<Corner> corners;
    std::vector<Flat> flat;
    std::vector<std::array<std::size_t, 3>> triangles;
    for (const Polygon& polygon : polygons) {
        if (polygon.count > kMaximumClippedCorners)
            continue;
        corners.clear();
        const auto cornerOf = [&data](std::size_t face, std::size_t k) {
            const std::array<std::int32_t, 9>& f = data.faces[face];
            return Corner{f[3 * k], f[3 * k + 1], f[3 * k + 2]};
        };
        corners.push_back(cornerOf(polygon.first, 0));
        corners.push_back(cornerOf(polygon.first, 1));
        for (std::size_t t = 0; t + 2 < polygon.count; ++t)
            corners.push_back(cornerOf(polygon.first + t, 2));
        if (!projectPolygon(data, corners, flat) || isConvex(flat))
            continue;
        triangles.clear();
        if (!clipEars(flat, triangles) || triangles.size() != polygon.count - 2)
            continue;
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            std::array<std::int32_t, 9>& face = data.faces[polygon.first + t];
            for (std::size_t k = 0; k < 3; ++k)
                for (std::size_t j = 0; j < 3; ++j)
                    face[3 * k + j] = corners[triangles[t][k]][j];
        }
    }
}

}  // namespace

ObjLineKind classifyObjLine(const char* p) {
    const auto follows = [p](const char* word) {
        for (std::size_t i = 1; word[i]; ++i)
            if (p[i] != word[i])
                return false;
        return true;
    };
    switch (p[0]) {
    case '#':
    case '$': return ObjLineKind::Comment;
    case 'f': return ObjLineKind::Face;
    case 'o': return ObjLineKind::Object;
    case 'm': return follows("mtllib") ? ObjLineKind::MaterialLibrary : ObjLineKind::Other;
    case 'u': return follows("usemtl") ? ObjLineKind::UseMaterial : ObjLineKind::Other;
    case 'v':
        switch (p[1]) {
        case ' ': return ObjLineKind::Vertex;
        case 'n': return ObjLineKind::Normal;
        case 'p': return ObjLineKind::ParameterVertex;
        case 't': return ObjLineKind::TextureCoordinate;
        default: return ObjLineKind::Other;
        }
    default: return ObjLineKind::Other;
    }
}

float parseObjFloat(const char* p) {
    constexpr std::uint32_t kDigitLimit = 16777216;  // 2^24: the digits a float can hold
    // A decimal exponent beyond this gives 0 or infinity anyway; larger ones (a crafted
    // "1e2000000000", a billion fraction digits) are saturated rather than multiplied out.
    // The exponent is counted in 64 bits (saturating far beyond any text length) until then.
    constexpr std::int64_t kExponentLimit = 400;

    bool negative = false;
    bool point = false;
    std::uint32_t value = 0;
    std::int64_t n = 0;  // the value is value x 10^-n
    for (;; ++p) {
        const char c = *p;
        if (c == '-') {
            negative = true;
        } else if (isDigit(c)) {
            if (value < kDigitLimit) {
                value = value * 10 + static_cast<std::uint32_t>(c - '0');
                if (point)
                    ++n;
            } else if (!point) {
                --n;
            }
        } else if (c == '.') {
            point = true;
        } else {
            break;
        }
    }
    if (value == 0)
        return 0.0f;
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negativeExponent = false;
        std::int64_t exponent = 0;
        for (;; ++p) {
            if (*p == '-')
                negativeExponent = true;
            else if (*p == '+')
                continue;
            else if (isDigit(*p))
                exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), std::int64_t(1) << 40);
            else
                break;
        }
        n += negativeExponent ? exponent : -exponent;
    }
    n = std::clamp(n, -kExponentLimit, kExponentLimit);
    double x = value;
    while (n >= 8) {
        for (int i = 0; i < 8; ++i)
            x *= 0.1;
        n -= 8;
    }
    while (n > 0) {
        x *= 0.1;
        --n;
    }
    while (n <= -8) {
        for (int i = 0; i < 8; ++i)
            x *= 10.0;
        n += 8;
    }
    while (n < 0) {
        x *= 10.0;
        ++n;
    }
    const float result = static_cast<float>(x);
    return negative ? -result : result;
}

void parseObjFaceCorner(const char* p, std::int32_t& vertex, std::int32_t& textureCoordinate, std::int32_t& normal) {
    p = skipBlanks(p);
    vertex = toIndex(readDigits(p));
    textureCoordinate = -1;
    normal = -1;
    if (*p != '/')
        return;
    if (p[1] == '/') {
        p = skipBlanks(p + 2);
        normal = toIndex(readDigits(p));
        return;
    }
    ++p;
    const char* afterSlash = p;
    p = skipBlanks(p);
    textureCoordinate = toIndex(readDigits(p));
    p = afterSlash;
    while (isDigit(*p))
        ++p;
    if (*p == '/') {
        p = skipBlanks(p + 1);
        normal = toIndex(readDigits(p));
    }
}

void parseObjText(ObjTextData& data, const std::string& text, ObjSyntax syntax) {
    const bool full = syntax == ObjSyntax::Full;
    const char* end = text.c_str() + text.size();  // NUL-terminated: every scan stops at the end
    const char* begin = skipByteOrderMark(text.c_str(), end, full);

    // The text in pieces of whole lines (a line starts after a line feed or NUL), read side by
    // side: first counted, so that every piece knows where its records and faces go and how
    // many records come before it (what a negative index counts back from), then read.
    const std::vector<const char*> starts = pieceStarts(begin, end, kPieceBytes);
    const int pieces = static_cast<int>(starts.size()) - 1;
    std::vector<PieceCounts> counts(static_cast<std::size_t>(pieces) + 1);
    std::vector<std::vector<Polygon>> polygons(static_cast<std::size_t>(pieces));
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(pieces));
    const auto eachPiece = [pieces, &failures](const auto& work) {
        const auto guarded = [&](int piece) {
            try {
                work(piece);
            } catch (...) {
                failures[static_cast<std::size_t>(piece)] = std::current_exception();
            }
        };
        Common::parallelFor(0, pieces, guarded);
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
    };
    eachPiece([&](int piece) {
        counts[static_cast<std::size_t>(piece) + 1] =
            countPiece(starts[static_cast<std::size_t>(piece)], starts[static_cast<std::size_t>(piece) + 1], full);
    });
    for (std::size_t piece = 0; piece < static_cast<std::size_t>(pieces); ++piece) {
        counts[piece + 1].vertices += counts[piece].vertices;
        counts[piece + 1].textureCoordinates += counts[piece].textureCoordinates;
        counts[piece + 1].normals += counts[piece].normals;
        counts[piece + 1].faces += counts[piece].faces;
    }
    const PieceCounts& total = counts.back();
    const auto makeRoom = [](auto& items, std::size_t count) { LargeMemory::resize(items, count); };
    makeRoom(data.vertices, total.vertices);
    makeRoom(data.textureCoordinates, total.textureCoordinates);
    makeRoom(data.normals, total.normals);
    makeRoom(data.faces, total.faces);
    eachPiece([&](int piece) {
        const auto p = static_cast<std::size_t>(piece);
        readPiece(data, polygons[p], starts[p], starts[p + 1], full, counts[p]);
    });
    if (full) {
        std::vector<Polygon> all;
        for (const std::vector<Polygon>& mine : polygons)
            all.insert(all.end(), mine.begin(), mine.end());
        splitConcavePolygons(data, all);
    }
}

}  // namespace PlyraScreen
