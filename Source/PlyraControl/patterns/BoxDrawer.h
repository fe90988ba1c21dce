#pragma once

#include "PlyraControl/Export.h"
#include "Devices/PatternInterfaces.h"
#include "Common/Point.h"
#include <vector>

class Device;

/// Collects filled boxes (centre and size, in device pixels) and draws them through the best
/// test-pattern interface the device offers. A plain value; it never empties its own list.
/// Runs on the caller's thread and holds no locks.
class PLYRACONTROL_EXPORT BoxDrawer {
public:
    /// Boxes of one size and colour.
    struct BoxGroup {
        std::vector<Point<int, 2>> positions;  // the box centres
        Point<int, 2> size;
        Point<int, 3> colour;
    };
    using Block = PreWarpBlockPatternInterface::Block;

    void addBoxes(const std::vector<Point<int, 2>>& positions, int width, int height, int red, int green, int blue);
    void addBoxes(const std::vector<Point<int, 2>>& positions, const Point<int, 2>& size, const Point<int, 3>& colour);
    /// Adds only the parts of the box that no box already in the drawer covers.
    void addBoxBehind(const Point<int, 2>& centre, const Point<int, 2>& size, const Point<int, 3>& colour);

    /// Removes what the device shows: identify, else user test pattern, else pre-warp blocks.
    static void clear(Device* device);
    /// Draws through the user test pattern, else the pre-warp blocks; never the identify interface.
    void draw(Device* device) const;
    /// Draws through the identify interface, else the user test pattern, else the pre-warp blocks.
    void drawText(Device* device) const;

    const std::vector<BoxGroup>& groups() const { return m_groups; }

    /// Cuts every block larger than the maximum into tiles on a lattice of the maximum size; the
    /// tiles follow their source block, row by row.
    static void breakBigBlocks(std::vector<Block>& blocks, int maxWidth, int maxHeight);
    /// The palette index of a colour: red 4, green 2, blue 1, each when above 128.
    static int colourIndex(const Point<int, 3>& colour);

private:
    void drawBoxes(UserTestPatternInterface& patterns) const;
    void drawBoxes(IdentifyProjectorTestPatternInterface& patterns) const;
    void drawBoxes(PreWarpBlockPatternInterface& blocks) const;

    std::vector<BoxGroup> m_groups;
};
