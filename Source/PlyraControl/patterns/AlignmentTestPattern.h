#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/blend/PlanarBlendPosition.h"
#include "PlyraControl/channels/Viewport.h"
#include "PlyraControl/patterns/BitmapFont.h"
#include "PlyraControl/patterns/TestPatternGridTile.h"
#include "Common/Point.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Device;
class Screen3DToDMDMap;
class ScreenToChannelMap;
namespace PlyraScreen {
class IScreenGeometry;
}
namespace Halvane::DeviceFramework2::Device {
class AbstractDevice;
}

/// The alignment and identification patterns drawn on one projector's device through its
/// test-pattern interfaces. Static operations only; each call builds its own drawers and talks
/// only to the device it is given, so one worker thread per projector may draw at once.
class PLYRACONTROL_EXPORT AlignmentTestPattern {
public:
    using AbstractDevice = Halvane::DeviceFramework2::Device::AbstractDevice;

    /// One projector of a projector-centric pattern: its map between screen and pixels, and its
    /// device (not owned).
    struct DevicePose {
        std::shared_ptr<ScreenToChannelMap> map;
        Device* device = nullptr;
    };
    using UVList = std::vector<Point<double, 2>>;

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

    // The projector-centric marker grid, in screen UV, for all projectors of a pattern.

    /// Lays out the grid for the screen of the first pose, classifies its tiles by their size on
    /// the screen and thins it until no projector sees more markers than the smallest box limit.
    /// Throws HalvaneException "Test pattern error" when even the middle marker is too many.
    static void determineProjectorCentricUVGridPoints(const std::vector<DevicePose>& poses, int density,
                                                      const Point<double, 2>& resolution, int boxSize, UVList& line,
                                                      UVList& interior);
    /// The screen's length along v = 0.5 and along u = 0.5 (0 when fewer than two samples map).
    static void getChannelWidthAndHeight(PlyraScreen::IScreenGeometry* geometry, double& width, double& height);
    static void generateTestPatternGrid(PlyraScreen::IScreenGeometry* geometry, int columns, int rows,
                                        std::vector<TestPatternGridTile>& tiles);
    static void classifyGridTiles(std::vector<TestPatternGridTile>& tiles, int columns, int rows,
                                  double minimumDistance);
    static void globallyThinTestPatternMarkersUntilBoxLimitIsMet(std::vector<TestPatternGridTile>& tiles,
                                                                 const std::vector<DevicePose>& poses,
                                                                 uint32_t boxLimit, UVList& line, UVList& interior);
    /// Hides the tiles with a priority below the threshold (compared as 64-bit values, so that
    /// 2^31 can be given) and lists the corners of the others.
    static void thinGridPointsByPriority(std::vector<TestPatternGridTile>& tiles, int64_t threshold, UVList& line);
    static void determineTestPatternGridResolution(double width, double height, int density, int& columns, int& rows);
    static double calculateDmin(const Point<double, 2>& resolution, const Point<double, 2>& channelSize, int boxSize);
    /// The x (or y) priority of a column (row): 2^(trailing zeros of its offset from the
    /// middle), the top priority for the middle one.
    static int priorityOfOffset(int offset);

    // Patterns through a projector's own maps.

    /// Appends the markers the map takes into the channel, truncated to pixels.
    static void generateProjectorCentricTestPatternPoints(std::shared_ptr<ScreenToChannelMap> map,
                                                          const UVList& lineMarkers, const UVList& interiorMarkers,
                                                          std::vector<Point<int, 2>>& linePixels,
                                                          std::vector<Point<int, 2>>& interiorPixels);
    static void drawProjectorCentricTestPattern(DevicePose pose, Point<int, 3> lineColour, Point<int, 3> interiorColour,
                                                Point<int, 2> boxSize, const UVList& lineMarkers,
                                                const UVList& interiorMarkers, int internalPattern);
    /// A lattice of 21 x 21 boxes over the picture, green where the map finds the screen behind
    /// the pixel and magenta elsewhere.
    static void drawMapperDataTestPattern(Device* device, const Screen3DToDMDMap* map, Point<int, 2> resolution);
};
