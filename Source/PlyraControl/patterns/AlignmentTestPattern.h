#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/PlanarBlendPosition.h"
#include "PlyraControl/channels/Viewport.h"
#include "PlyraControl/patterns/BitmapFont.h"
#include "Common/Point.h"
#include <cstdint>
#include <string>
#include <vector>

class Device;
namespace Halvane::DeviceFramework2::Device {
class AbstractDevice;
}

/// The alignment and identification patterns drawn on one projector's device through its
/// test-pattern interfaces. Static operations only; each call builds its own drawers and talks
/// only to the device it is given, so one worker thread per projector may draw at once.
class PLYRACONTROL_EXPORT AlignmentTestPattern {
public:
    using AbstractDevice = Halvane::DeviceFramework2::Device::AbstractDevice;

    /// The exponent of the top priority of the marker grid.
    static constexpr int MAX_PRIORITY_VALUE = 31;
    /// Every clear and flush of the user test pattern passes this.
    static constexpr bool kDoNotClearUserTestPattern = false;

    AlignmentTestPattern() = default;
    AlignmentTestPattern(const AlignmentTestPattern&) = default;
    AlignmentTestPattern& operator=(const AlignmentTestPattern&) { return *this; }
    AlignmentTestPattern& operator=(AlignmentTestPattern&&) { return *this; }

    // Device conventions.

    /// How many boxes the device accepts: the user test pattern's limit, else the pre-warp
    /// block limit, else 1024.
    static uint32_t getBoxLimit(Device* device);
    /// Selects the internal pattern when the device has test patterns, and block pattern mode 2
    /// when it has projector blocks.
    static void prepareToDrawTestPattern(Device* device, int internalPattern);

    // Text in the block font.

    /// The box centres of the text: 5 box sizes per character, spaces included.
    static std::vector<Point<int, 2>> convertTextToBoxes(const Point<int, 2>& origin, const std::wstring& text,
                                                         int boxSize);
    /// (0, 0, largest x, largest y) of the box centres at origin (0, 0).
    static CSGRect textBoundingRect(const std::wstring& text, int boxSize);
    /// The box size at which the text fits the width, a multiple of 4; 0 for an empty text.
    static int maxFontSize(int width, int height, const std::wstring& text);
    static void drawText(AbstractDevice* device, const std::wstring& text, const Point<int, 2>& origin, int boxSize,
                         const Point<int, 3>& colour, bool clearFirst);
    static void drawTextAndBackground(AbstractDevice* device, const std::wstring& text,
                                      const Point<int, 2>& backgroundCentre, const Point<int, 2>& backgroundSize,
                                      const Point<int, 2>& textOrigin, int boxSize, const Point<int, 3>& textColour,
                                      const Point<int, 3>& backgroundColour);
    static void drawBox(Device* device, const Point<int, 2>& centre, const Point<int, 2>& size,
                        const Point<int, 3>& colour);
    /// Without clearing; on an identify device the box is made of 32 x 32 cells on a lattice of 32.
    static void drawBoxAsIdentify(AbstractDevice* device, const Point<int, 2>& centre, const Point<int, 2>& size,
                                  const Point<int, 3>& colour);

    // The spherical graticule.

    /// 0 major, 1 medium, 2 minor, -1 not shown.
    static int categorizePointForScheme(int scheme, int longitude, int latitude);
    /// The densest scheme (0 to 5) whose points inside the frustum the device can hold, else 6.
    static int getSphericalTestPatternScheme(Frustum frustum, Device* device);
    static void drawSphericalTestPattern(int scheme, Frustum frustum, std::vector<Frustum> allFrusta, Device* device,
                                         Point<int, 3> majorColour, Point<int, 3> mediumColour,
                                         Point<int, 3> minorColour, Point<int, 2> boxSize, bool drawOutlines,
                                         int internalPattern);

    // The planar wall.

    /// The canvas grid of (vertical, horizontal) line counts, as it falls into the cell.
    static void drawPlanarTestPattern(PlanarBlendPosition cell, Device* device, Point<int, 3> colour,
                                      Point<int, 2> resolution, Point<int, 2> lineCounts, int internalPattern);
    /// The other cells' rectangles in the rotated colour (g, b, r) and the own picture border.
    static void drawPlanarOutlines(PlanarBlendPosition own, std::vector<PlanarBlendPosition> all, Device* device,
                                   Point<int, 3> colour, Point<int, 2> resolution, int internalPattern);
};
