/*
 * Collects groups of equal boxes and translates them into the calls of whichever pattern interface
 * the device has. Adding boxes touches only the list, and drawing leaves it unchanged, so the same
 * drawer can be drawn again. clear() works the other way round: it acts on the device and on no
 * drawer's list. Pre-warp blocks need the most work, as centred boxes must become sorted,
 * size-limited blocks given by corner and extent.
 */
#include "PlyraControl/patterns/BoxDrawer.h"

#include "PlyraControl/projector/DeviceInterfaceAccess.h"
#include "DeviceHub/Device.h"
#include <algorithm>

using PlyraControl::interfaceOf;

namespace {

// Covers left to left + width - 1, and likewise downward, so rectangles that merely touch do not
// overlap.
struct Rect {
    int left, top, width, height;
};

// Replaces every rectangle that overlaps `o` by the up to four pieces of it outside `o`; the
// pieces go behind the rectangles that stay.
void subtractRectangle(std::vector<Rect>& rects, const Rect& o) {
    std::vector<Rect> kept;
    std::vector<Rect> pieces;
    for (const Rect& r : rects) {
        const bool overlaps = r.left < o.left + o.width && o.left < r.left + r.width && r.top < o.top + o.height &&
                              o.top < r.top + r.height;
        if (!overlaps) {
            kept.push_back(r);
            continue;
        }
        // The middle band holds the rows shared by r and o. Cutting {4, 4, 2, 2} out of {0, 0, 10,
        // 10} leaves a full-width strip of 4 rows above and below, and a 4 x 2 piece on each side.
        // The pieces never overlap one another.
        const int midTop = std::max(r.top, o.top);
        const int midHeight = std::min(r.top + r.height, o.top + o.height) - midTop;
        const Rect candidates[] = {
            {r.left, r.top, r.width, o.top - r.top},
            {r.left, midTop, o.left - r.left, midHeight},
            {o.left + o.width, midTop, r.left + r.width - (o.left + o.width), midHeight},
            {r.left, o.top + o.height, r.width, r.top + r.height - (o.top + o.height)},
        };
        // Where o reaches to or past a side of r, the piece on that side has a width or height of
        // zero or less and is dropped.
        for (const Rect& piece : candidates)
            if (piece.width > 0 && piece.height > 0)
                pieces.push_back(piece);
    }
    kept.insert(kept.end(), pieces.begin(), pieces.end());
    rects.swap(kept);
}

}  // namespace

void BoxDrawer::addBoxes(const std::vector<Point<int, 2>>& positions, int width, int height, int red, int green,
                         int blue) {
    m_groups.push_back(BoxGroup{positions, {width, height}, {red, green, blue}});
}

void BoxDrawer::addBoxes(const std::vector<Point<int, 2>>& positions, const Point<int, 2>& size,
                         const Point<int, 3>& colour) {
    m_groups.push_back(BoxGroup{positions, size, colour});
}

// Starts with the whole box and subtracts each box already collected, so the boxes in front must
// be added first. A box that is fully covered adds nothing.
void BoxDrawer::addBoxBehind(const Point<int, 2>& centre, const Point<int, 2>& size, const Point<int, 3>& colour) {
    std::vector<Rect> rects{{centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y}};
    for (const BoxGroup& group : m_groups)
        for (const Point<int, 2>& p : group.positions)
            subtractRectangle(rects, {p.x - group.size.x / 2, p.y - group.size.y / 2, group.size.x, group.size.y});
    // Runs after the subtraction is finished, because it grows the list that loop reads. The
    // centre is chosen so that subtracting half the size gives the corner back: left 3 and width 5
    // give centre 5, and 5 - 2 is 3 again.
    for (const Rect& r : rects)
        m_groups.push_back(BoxGroup{{{r.left + r.width / 2, r.top + r.height / 2}}, {r.width, r.height}, colour});
}

// Only the first interface found is cleared, even when the device offers several.
void BoxDrawer::clear(Device* device) {
    if (!device)
        return;
    if (auto* identify = interfaceOf<IdentifyProjectorTestPatternInterface>(*device)) {
        identify->clearIdentifyTestPattern();
    } else if (auto* user = interfaceOf<UserTestPatternInterface>(*device)) {
        user->clearUserTestPattern(false);
    } else if (auto* blocks = interfaceOf<PreWarpBlockPatternInterface>(*device)) {
        blocks->setDisplayMode(0);
        blocks->clearArbitraryBlocks();
    }
}

void BoxDrawer::draw(Device* device) const {
    if (!device)
        return;
    if (auto* user = interfaceOf<UserTestPatternInterface>(*device))
        drawBoxes(*user);
    else if (auto* blocks = interfaceOf<PreWarpBlockPatternInterface>(*device))
        drawBoxes(*blocks);
}

void BoxDrawer::drawText(Device* device) const {
    if (!device)
        return;
    if (auto* identify = interfaceOf<IdentifyProjectorTestPatternInterface>(*device))
        drawBoxes(*identify);
    else if (auto* user = interfaceOf<UserTestPatternInterface>(*device))
        drawBoxes(*user);
    else if (auto* blocks = interfaceOf<PreWarpBlockPatternInterface>(*device))
        drawBoxes(*blocks);
}

void BoxDrawer::drawBoxes(UserTestPatternInterface& patterns) const {
    for (const BoxGroup& group : m_groups)
        patterns.drawBoxes(group.positions, group.size.x, group.size.y, group.colour.x, group.colour.y, group.colour.z);
    // The flush comes once, after the last group, and not per group.
    patterns.flushUserTestPattern(false);
}

void BoxDrawer::drawBoxes(IdentifyProjectorTestPatternInterface& patterns) const {
    for (const BoxGroup& group : m_groups)
        patterns.identifyProjector(group.positions, group.size.x, group.size.y, group.colour.x, group.colour.y,
                                   group.colour.z);
    patterns.flushIdentifyTestPattern();
}

int BoxDrawer::colourIndex(const Point<int, 3>& colour) {
    // A channel of exactly 128 counts as off. For example, (255, 0, 200) gives 4 + 1 = 5.
    return (colour.x > 128 ? 4 : 0) + (colour.y > 128 ? 2 : 0) + (colour.z > 128 ? 1 : 0);
}

void BoxDrawer::drawBoxes(PreWarpBlockPatternInterface& interface) const {
    // The blocks carry their full width and height until they are sent.
    std::vector<Block> blocks;
    for (const BoxGroup& group : m_groups) {
        const int index = colourIndex(group.colour);
        for (const Point<int, 2>& p : group.positions)
            blocks.push_back(
                Block{{p.x - group.size.x / 2, p.y - group.size.y / 2}, {group.size.x, group.size.y}, index});
    }
    // Has to run while extents are still full sizes, and before the sort, since it inserts tiles
    // with corners of their own.
    breakBigBlocks(blocks, 256, 128);
    // Orders blocks by column, then by row. The stable sort keeps blocks with the same corner in
    // the order they were added.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        return a.corner.x < b.corner.x || (a.corner.x == b.corner.x && a.corner.y < b.corner.y);
    });
    // The interface is given extents one less than the size, so a tile 256 wide and 128 high is
    // sent as 255 by 127.
    for (Block& block : blocks)
        block.extent -= Point<int, 2>(1, 1);
    // Display mode 0 is set before the old blocks are cleared, as in clear(), and mode 3 follows
    // only once the new blocks, their range and the pattern settings are in place.
    interface.setDisplayMode(0);
    interface.clearArbitraryBlocks();
    interface.setArbitraryBlocks(0, blocks);
    interface.setArbitraryBlockRange(0, static_cast<int>(blocks.size()) - 1);
    interface.setGapColor(8);
    interface.setPatternMode(2);
    interface.setDisplayMode(3);
    interface.flushCommandQueue(false);
}

// A maximum of zero or less leaves the blocks as they are; the tiling loops below could not
// advance with such a step.
void BoxDrawer::breakBigBlocks(std::vector<Block>& blocks, int maxWidth, int maxHeight) {
    if (maxWidth <= 0 || maxHeight <= 0)
        return;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Must be a copy: the extent of blocks[i] is overwritten next, and the insertions may move
        // the vector's storage.
        const Block source = blocks[i];
        const int w = source.extent.x;
        const int h = source.extent.y;
        if (w <= maxWidth && h <= maxHeight)
            continue;
        // The source block itself becomes the first tile, which is why the loops skip row 0,
        // column 0. A 600 x 200 block with limits 256 x 128 gives widths 256, 256 and 88 in rows
        // of 128 and 72, six tiles in all.
        blocks[i].extent = {std::min(maxWidth, w), std::min(maxHeight, h)};
        size_t insertAt = i + 1;
        for (int row = 0; row < h; row += maxHeight) {
            for (int column = 0; column < w; column += maxWidth) {
                if (row == 0 && column == 0)
                    continue;
                const Block tile{{source.corner.x + column, source.corner.y + row},
                                 {std::min(maxWidth, w - column), std::min(maxHeight, h - row)},
                                 source.colour};
                blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(insertAt), tile);
                ++insertAt;
            }
        }
        // Jumps to the last inserted tile, so the loop goes on with the next source block.
        i = insertAt - 1;
    }
}
