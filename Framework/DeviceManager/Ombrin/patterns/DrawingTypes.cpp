/*
 * Orders and compares the drawing values, and packs colours and images into 16-bit pixels written
 * as base64 or hexadecimal text. Single colours and whole images take separate packing routes that
 * give the same bit layout and the same low-byte-first order. The two differ in alpha: a colour
 * brings a 0 or 1, an image pixel a full byte.
 */
#include "DeviceManager/Ombrin/patterns/DrawingTypes.h"

#include "DeviceManager/Ombrin/image/PixelAccessor.h"
#include "DeviceManager/Ombrin/image/image_t.h"
#include "Common/Base64.h"
#include <cstdio>
#include <tuple>

namespace Ombrin {

namespace {

// The packed values of the image's pixels, rows from the top.
std::vector<std::uint16_t> packImage(const image_t& image) {
    // An image without pixels gives no values, and so an empty text, before any conversion is
    // tried.
    if (image.width() <= 0 || image.height() <= 0)
        return {};
    const image_t rgba = image.convertTo(RGBA_8);
    const ConstPixelAccessor<RGBA_8> pixels(rgba);
    std::vector<std::uint16_t> values;
    values.reserve(std::size_t(rgba.width()) * std::size_t(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y) {
        for (int x = 0; x < rgba.width(); ++x) {
            const std::uint32_t p = pixels(x, y);
            const unsigned r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF, a = p >> 24;
            // Drops the three lowest bits of each channel and keeps the top bit of alpha. Opaque
            // red (255, 0, 0, 255) becomes 31 | 1 << 15 = 0x801F.
            values.push_back(std::uint16_t((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10 | (a >> 7) << 15));
        }
    }
    return values;
}

// Swaps the bytes but not the digits within them: 0x801F is written "1f80".
void appendHex(std::string& text, std::uint16_t value) {
    static const char digits[] = "0123456789abcdef";
    const unsigned low = value & 0xFF, high = value >> 8;
    text += digits[low >> 4];
    text += digits[low & 0xF];
    text += digits[high >> 4];
    text += digits[high & 0xF];
}

}  // namespace

bool operator==(const PixelColour& a, const PixelColour& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

bool operator<(const PixelColour& a, const PixelColour& b) {
    return std::tie(a.red, a.green, a.blue, a.alpha) < std::tie(b.red, b.green, b.blue, b.alpha);
}

bool operator==(const BoxToDraw& a, const BoxToDraw& b) {
    return a.width == b.width && a.height == b.height && a.data == b.data && a.colour == b.colour;
}

// Compares the same four members as operator==, so two boxes are equivalent in a sorted container
// just when they are equal.
bool operator<(const BoxToDraw& a, const BoxToDraw& b) {
    if (a.height != b.height)
        return a.height < b.height;
    if (a.width != b.width)
        return a.width < b.width;
    if (a.data != b.data)
        return a.data < b.data;
    return a.colour < b.colour;
}

// Lines that differ in colour alone are equivalent here, so a set or map ordered this way would
// keep one of them.
bool operator<(const LineToDraw& a, const LineToDraw& b) {
    return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
}

bool sortLinesToDraw(const LineToDraw& a, const LineToDraw& b) {
    return a < b;
}

bool sortPoints(const Point<int, 2>& a, const Point<int, 2>& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

bool sortSpritesToDraw(const SpriteToDraw& a, const SpriteToDraw& b) {
    return sortPoints(a.location, b.location);
}

// The masks clear the low three bits, and the shifts then land blue at bit 10 and green at bit 5:
// opaque blue (0, 0, 255, 1) gives 248 << 7 | 0x8000 = 0xFC00. Channels must be 0 to 255, as
// larger ones spill into neighbouring bits.
std::uint16_t packColoursAsRGB5551(int red, int green, int blue, int alpha) {
    return std::uint16_t(((unsigned(blue) & 0xFFF8u) << 7) | ((unsigned(green) & 0xFFF8u) << 2) |
                         ((unsigned(alpha) & 1u) << 15) | unsigned(red >> 3));
}

// A full channel comes back as 31, not 255; shift it left by 3 before packing it again.
void unpackColoursFromRGB5551(std::uint16_t value, int& red, int& green, int& blue, int& alpha) {
    red = value & 0x1F;
    green = (value >> 5) & 0x1F;
    blue = (value >> 10) & 0x1F;
    alpha = value >> 15;
}

std::string packColoursAsHexString(int red, int green, int blue, int alpha) {
    std::string text;
    appendHex(text, packColoursAsRGB5551(red, green, blue, alpha));
    return text;
}

std::string packColoursAsBase64(int red, int green, int blue, int alpha) {
    return packUint16CollectionAsBase64({packColoursAsRGB5551(red, green, blue, alpha)});
}

std::string packUint16CollectionAsBase64(const std::vector<std::uint16_t>& values) {
    std::string bytes;
    bytes.reserve(values.size() * 2);
    // Splitting by shifts fixes the byte order whatever the host's own order is.
    for (const std::uint16_t v : values) {
        bytes += char(v & 0xFF);
        bytes += char(v >> 8);
    }
    return Common::base64Encode(bytes);
}

std::string unpackUint16CollectionFromBase64(const std::string& text) {
    return Common::base64Decode(text);
}

std::string formatColourForDrawLines(int red, int green, int blue) {
    // Each value can take up to eight digits when negative, which the buffer has room for. Red
    // 255, green 128, blue 0 gives "0080ff".
    char text[3 * 12 + 1];
    std::snprintf(text, sizeof text, "%02x%02x%02x", unsigned(blue), unsigned(green), unsigned(red));
    return text;
}

std::string encodeImageAsBase64RGB5551(const image_t& image) {
    return packUint16CollectionAsBase64(packImage(image));
}

std::string encodeImageAsHexRGB5551(const image_t& image) {
    std::string text;
    for (const std::uint16_t v : packImage(image))
        appendHex(text, v);
    return text;
}

}  // namespace Ombrin
