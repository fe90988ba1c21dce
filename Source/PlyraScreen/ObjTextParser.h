#pragma once

#include "PlyraScreen/Export.h"
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace PlyraScreen {

/// What the OBJ text parser collects: the vertex records and the triangular faces.
struct PLYRASCREEN_EXPORT ObjTextData {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<float, 2>> textureCoordinates;
    std::vector<std::array<float, 3>> normals;
    /// Corners 0, 1, 2, each as vertex, texture-coordinate and normal index; zero-based, -1
    /// where the corner names none.
    std::vector<std::array<std::int32_t, 9>> faces;
};

/// The kind of an OBJ line, from its first characters.
enum class ObjLineKind {
    Vertex = 0,             ///< "v" and a blank
    TextureCoordinate = 1,  ///< "vt"
    Normal = 2,             ///< "vn"
    ParameterVertex = 3,    ///< "vp"
    Face = 4,               ///< a word beginning with f
    Object = 5,             ///< a word beginning with o
    MaterialLibrary = 6,    ///< "mtllib"
    UseMaterial = 7,        ///< "usemtl"
    Comment = 8,            ///< "#" or "$"
    Other = 9,
};

/// How much of the OBJ syntax the text parser accepts.
enum class ObjSyntax {
    /// The reader's first rules: only a blank separates values, a "+" ends a number, a
    /// negative corner index names none, polygons are fans, a byte-order mark is a character.
    Basic = 0,
    /// The text as the format means it (and as other tools write it): a UTF-8 byte-order mark
    /// before the first line is skipped, a CR ends a line as a line feed does (so that files of
    /// CR-only line ends read), tabs separate like blanks, a number may begin with "+", "nan"
    /// and "inf" are read as such, a negative corner index counts back from the records read so
    /// far ("-0", like "0", names none), and a concave polygon of more than three corners is
    /// split by ear clipping (a convex one keeps the fan's triangles exactly).
    Full = 1,
};

/// Reads an OBJ text into `data` with the rules of `syntax`: in pieces of whole lines on
/// oneTBB's threads, the same records and faces as one reading from the top. A NUL or line feed ends a line (and a
/// CR, in the full syntax; pieces are cut after line feeds only). Indices are
/// not checked here. An exception raised while reading reaches the caller (the first piece's).
PLYRASCREEN_EXPORT void parseObjText(ObjTextData& data, const std::string& text, ObjSyntax syntax = ObjSyntax::Basic);

/// The kind of the line whose first non-blank character `position` points at. The text must
/// be NUL-terminated.
PLYRASCREEN_EXPORT ObjLineKind classifyObjLine(const char* position);

/// A decimal number at `position` (sign, digits, point, exponent), as float. Digits beyond
/// 2^24 are dropped (counted in the exponent); "+" ends the number.
PLYRASCREEN_EXPORT float parseObjFloat(const char* position);

/// One face corner at `position`: "v", "v/vt", "v//vn" or "v/vt/vn", as zero-based indices
/// (-1 where absent or not written as digits). Indices too large for 32 bits saturate.
PLYRASCREEN_EXPORT void parseObjFaceCorner(const char* position, std::int32_t& vertex, std::int32_t& textureCoordinate,
                                           std::int32_t& normal);

}  // namespace PlyraScreen
