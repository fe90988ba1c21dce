/*
 * Turns shapes to be drawn, each with its locations, into pixmaps and the places where they go. A
 * first pass checks the boxes and adds up sprites and pixmap memory, and a second one encodes, so
 * a refused collection throws before anything is encoded. With vertical repeat a box is stored as
 * a single row that is repeated downwards; without it all its pixels are stored. A draw collection
 * is first converted to the same items and then takes the same path.
 */
#include "DeviceManager/Ombrin/patterns/OmbrinEncodeSprites.h"

#include "DeviceManager/Ombrin/image/image_t.h"
#include "Communicator/DeviceException.h"
#include "Device/Commands/Drawing.h"
#include <cstdint>

namespace Ombrin {

namespace {

// Colour channels are scaled and truncated, so 0.5 becomes 127. Alpha is not scaled, because
// packing wants 0 or 1: whatever lies between 0 and 1 turns into 0, fully transparent.
PixelColour toPixelColour(const FloatColour& c) {
    return PixelColour(int(c[0] * 255), int(c[1] * 255), int(c[2] * 255), int(c[3]));
}

void checkBox(int width, int height) {
    if (width < 1 || height < 1)
        HALVANE_THROW(DeviceException, L"Box of " + std::to_wstring(width) + L" x " + std::to_wstring(height) +
                                           L" with border 0 cannot be drawn");
}

// The width may equal twice the border, which leaves no fill columns, but the height must exceed
// it, because the middle sprite needs at least one row.
void checkFramedBox(const SpriteFramedBox& box) {
    if (box.border < 1 || box.width < 2 * box.border || box.height <= 2 * box.border)
        HALVANE_THROW(DeviceException, L"Box of " + std::to_wstring(box.width) + L" x " + std::to_wstring(box.height) +
                                           L" with border " + std::to_wstring(box.border) + L" cannot be drawn");
}

// The pixels of one middle row of a framed box: frame, fill, frame.
void appendMiddleRow(std::vector<std::uint16_t>& row, const SpriteFramedBox& box) {
    // A box 10 wide with border 2 gives 2 frame, 6 fill and 2 frame pixels. The width must have
    // passed checkFramedBox, since a negative fill count would turn into a huge size.
    const PixelColour frame = toPixelColour(box.frame), fill = toPixelColour(box.fill);
    const std::uint16_t f = packColoursAsRGB5551(frame.red, frame.green, frame.blue, frame.alpha);
    const std::uint16_t i = packColoursAsRGB5551(fill.red, fill.green, fill.blue, fill.alpha);
    row.insert(row.end(), std::size_t(box.border), f);
    row.insert(row.end(), std::size_t(box.width - 2 * box.border), i);
    row.insert(row.end(), std::size_t(box.border), f);
}

std::string encodePixels(const std::vector<std::uint16_t>& pixels, const std::string& encoding) {
    // Every encoding other than "hex" is written as base64.
    if (encoding != "hex")
        return packUint16CollectionAsBase64(pixels);
    std::string text;
    for (const std::uint16_t v : pixels) {
        int r, g, b, a;
        unpackColoursFromRGB5551(v, r, g, b, a);
        // Unpacked channels have 5 bits and packing drops the low three, so the shift makes the
        // round trip exact: 31 << 3 = 248, and 248 >> 3 = 31.
        text += packColoursAsHexString(r << 3, g << 3, b << 3, a);
    }
    return text;
}

// The shape of a draw collection's drawable: sizes truncated to whole pixels, images drawn once.
struct ShapeOf {
    using Shape = decltype(SpriteItem::shape);
    Shape operator()(const Halvane::DeviceFramework2::Device::Drawing::ImageDrawable& image) const {
        return SpriteImage{image.image, 0};
    }
    Shape operator()(const Halvane::DeviceFramework2::Device::Drawing::FramedBoxDrawable& box) const {
        // The casts cut fractions before the size checks run, so a box 0.9 wide becomes 0 wide and
        // is refused.
        return SpriteFramedBox{int(box.width), int(box.height), int(box.border), box.frame, box.fill};
    }
    Shape operator()(const Halvane::DeviceFramework2::Device::Drawing::BoxDrawable& box) const {
        return SpritePlainBox{int(box.width), int(box.height), box.color};
    }
};

}  // namespace

std::vector<OmbrinSpriteProcessor::PixmapPlop> encodeSprites(const std::vector<SpriteItem>& items, bool verticalRepeat,
                                                             const OmbrinSpriteProcessor::Details& details) {
    using Plop = OmbrinSpriteProcessor::PixmapPlop;
    const bool r = verticalRepeat;
    // 64-bit sums keep the products of width and height from overflowing an int.
    std::int64_t sprites = 0, memory = 0;
    for (const SpriteItem& item : items) {
        const std::int64_t n = std::int64_t(item.locations.size());
        if (const auto* image = std::get_if<SpriteImage>(&item.shape)) {
            sprites += n;
            // A missing image counts as 0 x 0: it takes no memory, but its locations still count
            // as sprites.
            const std::int64_t w = image->image ? image->image->width() : 0;
            const std::int64_t h = image->image ? image->image->height() : 0;
            // Memory does not depend on the number of locations, since all of an item's places
            // share one pixmap.
            memory += r ? w * h : w * (image->repeatCount + 1) * h;
        } else if (const auto* framed = std::get_if<SpriteFramedBox>(&item.shape)) {
            checkFramedBox(*framed);
            // Each location is placed as three sprites: two bars and the middle.
            sprites += 3 * n;
            memory += r ? framed->width : std::int64_t(framed->width) * framed->height;
        } else if (const auto* plain = std::get_if<SpritePlainBox>(&item.shape)) {
            checkBox(plain->width, plain->height);
            sprites += n;
            memory += r ? plain->width : std::int64_t(plain->width) * plain->height;
        }
    }
    if (sprites >= OmbrinSpriteProcessor::getMaxNumberOfSprites())
        HALVANE_THROW(DeviceException, L"This projector can draw at most " +
                                           std::to_wstring(OmbrinSpriteProcessor::getMaxNumberOfSprites()) +
                                           L" objects. Increase the size of the points being drawn or the space "
                                           L"between them.");
    // The sum may take up 85 percent of the pixel limit and no more; with a limit of 1000, 850
    // passes and 851 throws.
    if (memory > OmbrinSpriteProcessor::getMaxNumberOfPixels() * 85 / 100)
        HALVANE_THROW(DeviceException, L"Sprite memory exceeds pixmap memory space.");

    const std::string& encoding = details.encoding;
    std::vector<Plop> placements;
    // Items keep their order in the result, and an item without locations still adds its pixmaps,
    // with no places.
    for (const SpriteItem& item : items) {
        if (const auto* image = std::get_if<SpriteImage>(&item.shape)) {
            Plop plop;
            const int w = image->image ? image->image->width() : 0;
            const int h = image->image ? image->image->height() : 0;
            const int n = image->repeatCount;
            plop.data = image->image ? OmbrinSpriteProcessor::encodeAsPixmap(*image->image, encoding) : std::string();
            plop.width = w;
            plop.height = h;
            plop.verticalRepeat = r ? n : 0;
            for (const Point<int, 2>& at : item.locations) {
                // Locations are centres, while the engine wants top-left corners. An image of 10 x
                // 4 drawn once at (50, 50) starts at (45, 48).
                const Point<int, 2> first(at.x - w / 2, at.y - ((n + 1) * h) / 2);
                plop.locations.push_back(first);
                // Without vertical repeat the extra copies are listed as places of their own; with
                // it, the repeat count set above stands for them.
                if (!r)
                    for (int i = 1; i <= n; ++i)
                        plop.locations.emplace_back(first.x, first.y + i * (h + 1));
            }
            placements.push_back(std::move(plop));
        } else if (const auto* box = std::get_if<SpritePlainBox>(&item.shape)) {
            Plop plop;
            const int w = box->width, h = box->height;
            // A box of 10 x 4 asks for 10 pixels with vertical repeat, as one row with 3 extra
            // copies, and for all 40 without it. The repeat is h - 1 because the stored row is
            // itself the first.
            plop.data =
                OmbrinSpriteProcessor::getLengthEncodedColour(r ? w : w * h, toPixelColour(box->colour), encoding);
            plop.width = w;
            plop.height = r ? 1 : h;
            plop.verticalRepeat = r ? h - 1 : 0;
            for (const Point<int, 2>& at : item.locations)
                plop.locations.emplace_back(at.x - w / 2, at.y - h / 2);
            placements.push_back(std::move(plop));
        } else if (const auto* framed = std::get_if<SpriteFramedBox>(&item.shape)) {
            // The middle height e is at least 1 here, because checkFramedBox has already refused
            // anything lower.
            const int w = framed->width, h = framed->height, b = framed->border, e = h - 2 * b;
            Plop bars;
            bars.data =
                OmbrinSpriteProcessor::getLengthEncodedColour(r ? w : w * b, toPixelColour(framed->frame), encoding);
            bars.width = w;
            bars.height = r ? 1 : b;
            bars.verticalRepeat = r ? b - 1 : 0;
            Plop middle;
            middle.width = w;
            middle.height = r ? 1 : e;
            middle.verticalRepeat = r ? e - 1 : 0;
            std::vector<std::uint16_t> pixels;
            // All middle rows are alike, so with vertical repeat one is enough and e - 1 copies of
            // it follow.
            for (int row = 0; row < (r ? 1 : e); ++row)
                appendMiddleRow(pixels, *framed);
            middle.data = encodePixels(pixels, encoding);
            for (const Point<int, 2>& at : item.locations) {
                const Point<int, 2> corner(at.x - w / 2, at.y - h / 2);
                bars.locations.push_back(corner);
                // The top and bottom bars share one pixmap at two places. With height 10 and
                // border 2 they start 0 and 8 rows below the corner, and the middle, 6 rows high,
                // fills the gap from row 2.
                bars.locations.emplace_back(corner.x, corner.y + h - b);
                middle.locations.emplace_back(corner.x, corner.y + b);
            }
            placements.push_back(std::move(bars));
            placements.push_back(std::move(middle));
        }
    }
    return placements;
}

std::vector<OmbrinSpriteProcessor::PixmapPlop> encodeSprites(
    const Halvane::DeviceFramework2::Device::Drawing::DrawCollectionParameters& collection, bool verticalRepeat,
    const OmbrinSpriteProcessor::Details& details) {
    namespace Drawing = Halvane::DeviceFramework2::Device::Drawing;
    std::vector<SpriteItem> items;
    items.reserve(collection.items.size());
    // std::visit picks the ShapeOf overload for the drawable the item holds; the locations go
    // along unchanged.
    for (const Drawing::DrawItem& item : collection.items)
        items.push_back({std::visit(ShapeOf(), item.what), item.locations});
    return encodeSprites(items, verticalRepeat, details);
}

}  // namespace Ombrin
