#pragma once

// The character and token rules of the OBJ text parser, inside the screen library (and its
// tests, which check them on their own): what ends a line or a face, what separates values,
// how numbers and indices are read and where the text is cut into pieces. Every function reads
// a NUL-terminated text and never passes its NUL.

#include "PlyraScreen/ObjTextParser.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace PlyraScreen::ObjTokens {

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// A line ends at a line feed or a NUL; a CR before the line feed belongs to the line.
inline bool isLineEnd(char c) {
    return c == '\n' || c == '\0';
}

/// What ends the corners of a face: the line's end or the CR of a CR LF.
inline bool endsFace(char c) {
    return c == '\n' || c == '\r' || c == '\0';
}

/// What separates values and ends lines: a blank separates, and with the full syntax a tab,
/// too; a line feed or NUL ends a line, and with the full syntax a CR, too (files of CR-only
/// line ends; the line feed of a CR LF then ends an empty line).
struct Separators {
    bool full = false;
    bool is(char c) const { return c == ' ' || (full && c == '\t'); }
    bool endsLine(char c) const { return isLineEnd(c) || (full && c == '\r'); }
};

inline const char* skipBlanks(const char* p, Separators separators = {}) {
    while (separators.is(*p))
        ++p;
    return p;
}

/// Passes the characters up to a separator or line end, then the separators after them.
inline const char* skipToken(const char* p, Separators separators = {}) {
    while (!separators.is(*p) && !separators.endsLine(*p))
        ++p;
    return skipBlanks(p, separators);
}

/// The start of the line after the one `p` is in (one past `end` when that line has no end).
inline const char* nextLine(const char* p, const char* end, Separators separators = {}) {
    while (p < end && !separators.endsLine(*p))
        ++p;
    return p + 1;
}

/// The text after the UTF-8 byte-order mark some tools write first, which the full syntax
/// skips; the basic syntax reads it as characters.
inline const char* skipByteOrderMark(const char* begin, const char* end, bool full) {
    const bool marked = full && end - begin >= 3 && begin[0] == '\xEF' && begin[1] == '\xBB' && begin[2] == '\xBF';
    return marked ? begin + 3 : begin;
}

/// Digits as a whole number, saturating far above any index a file could use.
inline std::int64_t readDigits(const char*& p) {
    constexpr std::int64_t kCeiling = std::int64_t(1) << 40;
    std::int64_t value = 0;
    while (isDigit(*p)) {
        value = std::min(kCeiling, value * 10 + (*p - '0'));
        ++p;
    }
    return value;
}

/// A one-based index as a zero-based one (0 and nothing written give -1), saturated to 32 bits.
inline std::int32_t toIndex(std::int64_t value) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(value - 1, std::numeric_limits<std::int32_t>::max()));
}

/// Whether `p` begins with the lower-case `word`, in either case.
inline bool startsWithWord(const char* p, const char* word) {
    for (; *word; ++p, ++word)
        if ((*p | 0x20) != *word)
            return false;
    return true;
}

/// A value; with the full syntax a "+" may lead, and "nan" and "inf" ("infinity") stand for
/// themselves, so that the loader can refuse them.
inline float readValue(const char* p, bool full) {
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

/// The kind of a line; with the full syntax a tab after "v" makes a vertex line as a blank does.
inline ObjLineKind lineKind(const char* p, bool full) {
    if (full && p[0] == 'v' && p[1] == '\t')
        return ObjLineKind::Vertex;
    return classifyObjLine(p);
}

/// The records of each kind read before the current line: what a negative index counts back from.
struct RecordCounts {
    std::int64_t vertices = 0, textureCoordinates = 0, normals = 0;
};

/// One index of the full syntax: digits count from 1, a "-" counts back from the records read
/// so far (-1 the last one); -1 where none is written or the count reaches before the first.
/// "-0" names no record, as "0" does: counting back nothing would reach the place after the last
/// record read, a record the face has not seen yet.
inline std::int32_t readIndex(const char*& p, std::int64_t recordsSoFar) {
    if (*p == '-' && isDigit(p[1])) {
        ++p;
        const std::int64_t back = readDigits(p);
        return back >= 1 && back <= recordsSoFar ? static_cast<std::int32_t>(recordsSoFar - back) : -1;
    }
    if (*p == '+' && isDigit(p[1]))
        ++p;
    return toIndex(readDigits(p));
}

/// parseObjFaceCorner with the full syntax: signed indices and tabs.
inline void readFullCorner(const char* p, const RecordCounts& counts, std::int32_t& vertex,
                           std::int32_t& textureCoordinate, std::int32_t& normal) {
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

/// How long the pieces are that the text is read in, side by side.
constexpr std::size_t kPieceBytes = std::size_t(1) << 21;

/// Where the pieces of [begin, end) start, each about `pieceBytes` long and made of whole lines:
/// a piece ends after the first line feed or NUL at or past its length (a CR LF stays whole;
/// a text of CR-only line ends is one piece). The last entry is `end`.
inline std::vector<const char*> pieceStarts(const char* begin, const char* end, std::size_t pieceBytes) {
    std::vector<const char*> starts{begin};
    while (static_cast<std::size_t>(end - starts.back()) > pieceBytes) {
        const char* p = starts.back() + pieceBytes - 1;
        while (p < end && !isLineEnd(*p))
            ++p;
        if (p + 1 >= end)
            break;
        starts.push_back(p + 1);
    }
    starts.push_back(end);
    return starts;
}

}  // namespace PlyraScreen::ObjTokens
