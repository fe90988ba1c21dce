/*
 * Draws and drags the markers over the warp control points, using the sprite processor's "post"
 * location. Showing a preview only collects boxes in m_drawList; the flush sends them, loading
 * pixmaps when nothing is displayed and otherwise moving or redrawing the sprites already there.
 * m_displayed decides between the two paths, and m_loadedBoxes tells whether a newly collected box
 * can reuse the loaded pixmaps. A failed move hides the preview, so that the next flush can load
 * it afresh.
 */
#include "DeviceManager/Ombrin/patterns/OmbrinWarpPreview.h"

#include <algorithm>
#include <cstdint>

namespace {

// The pixels of a cross through row and column size / 2, rows from the top.
std::vector<std::uint16_t> crossPixels(int size, int red, int green, int blue) {
    const std::uint16_t colour = Ombrin::packColoursAsRGB5551(red, green, blue, 1);
    const std::uint16_t clear = Ombrin::packColoursAsRGB5551(0, 0, 0, 0);
    std::vector<std::uint16_t> pixels;
    // For size 5 the cross is row 2 and column 2, which colours 9 of the 25 pixels. An even size
    // has no middle, so size 4 also uses row and column 2. A size of zero or less gives no pixels.
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            pixels.push_back(row == size / 2 || column == size / 2 ? colour : clear);
    return pixels;
}

}  // namespace

OmbrinWarpPreview::OmbrinWarpPreview(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : OmbrinWarpPreview(device, std::move(interpreter), nullptr) {}

OmbrinWarpPreview::OmbrinWarpPreview(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                                     std::shared_ptr<OmbrinSpriteProcessor> sprites)
    : WarpPreviewInterface(device), m_interpreter(std::move(interpreter)), m_sprites(std::move(sprites)) {
    if (!m_sprites)
        m_sprites = std::make_shared<OmbrinSpriteProcessor>(m_interpreter);
    m_supportsMove = m_sprites->getSupportsMove();
}

OmbrinWarpPreview::~OmbrinWarpPreview() {
    m_displayed = false;
}

void OmbrinWarpPreview::showPreview(const std::vector<Point<int, 2>>& points, int red, int green, int blue) {
    addBoxesToDrawList(points, 5, 5, red, green, blue, OmbrinSpriteProcessor::warpLocationPost());
}

void OmbrinWarpPreview::hidePreview() {
    // m_loadedBoxes keeps its old content here; it is consulted only while m_displayed is true,
    // and the next successful load refills it.
    if (m_sprites->clearPixmaps(OmbrinSpriteProcessor::warpLocationPost()))
        m_displayed = false;
}

void OmbrinWarpPreview::flushPreview() {
    int count = 0;
    // Counts sprites, not kinds of box: two kinds with 4 and 3 points give 7.
    for (const auto& entry : m_drawList)
        count += int(entry.second.size());
    if (count > 0) {
        if (m_displayed)
            movePreview(count);
        else
            m_displayed = loadPreview(count);
    }
    // Emptied whether or not the request succeeded, so each flush needs the full set of points
    // collected again.
    m_drawList.clear();
}

void OmbrinWarpPreview::addBoxesToDrawList(const std::vector<Point<int, 2>>& points, int width, int height, int red,
                                           int green, int blue, const std::string& /*location*/) {
    if (width == 0 || height == 0)
        return;
    const Ombrin::BoxToDraw box(width, height, std::string(), Ombrin::PixelColour(red, green, blue, 1));
    const std::vector<Point<int, 2>> locations = adjustDrawLocations(points, width);
    const auto found = m_drawList.find(box);
    if (found != m_drawList.end()) {
        found->second.insert(found->second.end(), locations.begin(), locations.end());
        return;
    }
    // The loaded pixmaps no longer match what is to be drawn. (The draw list is emptied at every
    // flush, so the kinds loaded are kept apart: a box of a loaded kind only moves.)
    const bool loaded = std::find(m_loadedBoxes.begin(), m_loadedBoxes.end(), box) != m_loadedBoxes.end();
    // Hiding clears m_displayed, which makes the next flush load the new kind. With red markers
    // displayed, collecting green ones takes this path, while collecting red ones again only moves
    // them.
    if (m_displayed && !loaded)
        hidePreview();
    m_drawList.emplace(box, locations);
}

std::vector<Point<int, 2>> OmbrinWarpPreview::adjustDrawLocations(const std::vector<Point<int, 2>>& points, int width) {
    std::vector<Point<int, 2>> moved;
    // Half the width is taken off both coordinates, which centres square boxes such as the 5 x 5
    // markers: (100,50) becomes (98,48).
    moved.reserve(points.size());
    for (const Point<int, 2>& p : points)
        moved.emplace_back(p.x - width / 2, p.y - width / 2);
    return moved;
}

bool OmbrinWarpPreview::loadPreview(int count) {
    if (m_drawList.empty())
        return false;
    Ombrin::BoxMap fitted;
    const std::string& post = OmbrinSpriteProcessor::warpLocationPost();
    const int first = m_sprites->prepareLoadPixmaps(m_drawList, fitted, post, true);
    // Sprites of a failed load would name pixmap -1; nothing is loaded, so nothing is shown.
    if (first < 0)
        return false;
    m_loadedBoxes.clear();
    // The boxes are remembered as collected, not as fitted, because addBoxesToDrawList compares
    // them with unfitted boxes.
    for (const auto& entry : m_drawList)
        m_loadedBoxes.push_back(entry.first);
    // The first sprite id is kept because a later move addresses the sprites from that id on.
    m_firstSpriteId = m_sprites->prepareDrawSprites(first, count, fitted, post, true);
    return true;
}

void OmbrinWarpPreview::movePreview(int count) {
    const std::string& post = OmbrinSpriteProcessor::warpLocationPost();
    // Without move support the old sprites are cleared and drawn again at the new points, with the
    // pixmaps left loaded. Either branch returns on success and reaches hidePreview on failure.
    if (!m_supportsMove) {
        m_sprites->clearSprites(post);
        if (m_sprites->prepareDrawSprites(0, count, m_drawList, post, true) >= 0)
            return;
    } else if (m_sprites->prepareMoveSprites(m_firstSpriteId, count, m_drawList, post, true)) {
        return;
    }
    hidePreview();
}

Ombrin::BoxToDraw OmbrinWarpPreview::getPointPixmap(int size, int red, int green, int blue) {
    return OmbrinSpriteProcessor::defaultDataEncoding() == "hex" ? getPointPixmapHex(size, red, green, blue)
                                                                 : getPointPixmapRGB5551(size, red, green, blue);
}

Ombrin::BoxToDraw OmbrinWarpPreview::getPointPixmapHex(int size, int red, int green, int blue) {
    std::string data;
    for (const std::uint16_t v : crossPixels(size, red, green, blue)) {
        int r, g, b, a;
        Ombrin::unpackColoursFromRGB5551(v, r, g, b, a);
        // The 5-bit channels are shifted up to the 8-bit range, so the largest value 31 becomes
        // 248. Alpha is a single bit and is passed on unshifted.
        data += Ombrin::packColoursAsHexString(r << 3, g << 3, b << 3, a);
    }
    return Ombrin::BoxToDraw(size, size, data, Ombrin::PixelColour(255, 255, 255, 1));
}

Ombrin::BoxToDraw OmbrinWarpPreview::getPointPixmapRGB5551(int size, int red, int green, int blue) {
    // The colour is already in the pixel data, so the box colour is white. Boxes with data are not
    // encoded again by the sprite processor, which refuses to scale them.
    return Ombrin::BoxToDraw(size, size, Ombrin::packUint16CollectionAsBase64(crossPixels(size, red, green, blue)),
                             Ombrin::PixelColour(255, 255, 255, 1));
}
