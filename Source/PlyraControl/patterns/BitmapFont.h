#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <cstdint>
#include <map>
#include <vector>

/// A rectangle of whole pixels: x, y, width, height.
struct CSGRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const CSGRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

/// A glyph's filled cells (column 1..3, row 1..5), row by row, each row left to right.
using BitmapGlyph = std::vector<Point<int, 2>>;
using BitmapFont = std::map<wchar_t, BitmapGlyph>;

/// Builds the 3 x 5 block font: U+0000 (a full block, the fallback), the space, A to Z, 0 to 9,
/// "-" and ".".
PLYRACONTROL_EXPORT BitmapFont createBitmapFont();
/// The library's font, built once when the library loads; read-only afterwards, so any thread
/// may use it.
PLYRACONTROL_EXPORT const BitmapFont& bitmapFont();
/// The cells of a character; characters outside the font take those of U+0000.
PLYRACONTROL_EXPORT const BitmapGlyph& glyphOf(wchar_t character);
