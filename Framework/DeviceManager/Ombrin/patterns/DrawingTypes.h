#pragma once

#include "Common/Point.h"
#include <cstdint>
#include <string>
#include <vector>

class image_t;

// The values that describe what the sprite engine draws, and the packing of colours and
// images into the engine's 16-bit RGB5551 pixmap text (base64 or hexadecimal).
namespace Ombrin {

/// Red, green, blue, alpha. Packed colours carry 8-bit channels and alpha 0 (transparent) or 1
/// (opaque); colours unpacked from pixmap data carry 5-bit channels.
struct PixelColour {
    PixelColour() = default;
    PixelColour(int r, int g, int b, int a) : red(r), green(g), blue(b), alpha(a) {}
    std::int32_t red = 0, green = 0, blue = 0, alpha = 0;
};

/// A box of width x height: a solid box of its colour while `data` is empty, otherwise pixmap
/// data already encoded (a preformatted box).
struct BoxToDraw {
    BoxToDraw() = default;
    BoxToDraw(int w, int h, std::string d, PixelColour c) : width(w), height(h), data(std::move(d)), colour(c) {}
    std::int32_t width = 0, height = 0;
    std::string data;
    PixelColour colour;
};

/// A line from (left, top) to (right, bottom) in a colour of six hexadecimal digits.
struct LineToDraw {
    LineToDraw() = default;
    LineToDraw(int l, int t, int r, int b, std::string c)
        : left(l), top(t), right(r), bottom(b), colour(std::move(c)) {}
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::string colour;
};

/// One sprite to place: a pixmap identifier (or a sprite identifier for a move), the number of
/// extra copies drawn below it, and its top-left corner.
struct SpriteToDraw {
    std::int32_t id = 0;
    std::int32_t repeat = 0;
    Point<int, 2> location;
};

bool operator==(const PixelColour& a, const PixelColour& b);
/// Red, then green, blue, alpha.
bool operator<(const PixelColour& a, const PixelColour& b);
bool operator==(const BoxToDraw& a, const BoxToDraw& b);
/// Height, then width, then data (bytewise), then colour.
bool operator<(const BoxToDraw& a, const BoxToDraw& b);
/// Top, then left, bottom, right; the colour is not compared.
bool operator<(const LineToDraw& a, const LineToDraw& b);

bool sortLinesToDraw(const LineToDraw& a, const LineToDraw& b);
/// y, then x.
bool sortPoints(const Point<int, 2>& a, const Point<int, 2>& b);
/// The locations, y then x; identifiers and repeats are not compared.
bool sortSpritesToDraw(const SpriteToDraw& a, const SpriteToDraw& b);

/// Bits 0-4 red >> 3, 5-9 green >> 3, 10-14 blue >> 3, bit 15 the lowest bit of alpha.
std::uint16_t packColoursAsRGB5551(int red, int green, int blue, int alpha);
/// The 5-bit channels and the alpha bit of a packed value, not rescaled.
void unpackColoursFromRGB5551(std::uint16_t value, int& red, int& green, int& blue, int& alpha);
/// Four lower-case hexadecimal digits of the packed value, low byte first.
std::string packColoursAsHexString(int red, int green, int blue, int alpha);
/// The base64 text of the packed value's two bytes, low byte first.
std::string packColoursAsBase64(int red, int green, int blue, int alpha);
/// The base64 text of all values, each low byte first.
std::string packUint16CollectionAsBase64(const std::vector<std::uint16_t>& values);
/// The decoded bytes (16-bit values, low byte first).
std::string unpackUint16CollectionFromBase64(const std::string& text);
/// Blue, green, red in lower-case hexadecimal of at least two digits each.
std::string formatColourForDrawLines(int red, int green, int blue);

/// The pixmap text of a whole image, rows from the top; the alpha bit is set for alpha bytes
/// of 128 and more. Raises std::logic_error when the image cannot be read as RGBA_8.
std::string encodeImageAsBase64RGB5551(const image_t& image);
std::string encodeImageAsHexRGB5551(const image_t& image);

}  // namespace Ombrin
