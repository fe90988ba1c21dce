/*
 * Draws block text and boxes on a device by turning them into lists of box centres, which a
 * BoxDrawer local to each call collects and then sends. The functions that take an AbstractDevice
 * first resolve it to a Device and do nothing when that gives null. Measuring and drawing of text
 * both go through convertTextToBoxes, so their positions agree. Devices with the identify
 * interface take a separate path: an internal pattern replaces the text background, and large
 * boxes are split into cells.
 */
#include "PlyraControl/patterns/AlignmentTestPattern.h"

#include "PlyraControl/patterns/BoxDrawer.h"
#include "PlyraControl/projector/DeviceInterfaceAccess.h"
#include "Devices/DeviceCasts.h"
#include "Devices/PatternInterfaces.h"
#include "DeviceHub/Device.h"
#include <algorithm>
#include <cstdint>

using PlyraControl::interfaceOf;

namespace {

// Distance between characters, counted in boxes. convertTextToBoxes and maxFontSize must use the
// same value, or text sized to a width would no longer fit it.
constexpr int kCharacterAdvance = 5;
constexpr int kIdentifyCell = 32;

// The drawing side of a device; null when it has none, and then nothing is drawn.
Device* deviceOf(AlignmentTestPattern::AbstractDevice* device) {
    return Halvane::DeviceFramework2::Device::deprecatedDeviceFromAbstractDevice(device);
}

}  // namespace

uint32_t AlignmentTestPattern::getBoxLimit(Device* device) {
    if (device) {
        if (auto* user = interfaceOf<UserTestPatternInterface>(*device))
            return user->getBoxLimit();
        if (auto* blocks = interfaceOf<PreWarpBlockPatternInterface>(*device))
            return static_cast<uint32_t>(blocks->getArbitraryBlockLimit());
    }
    return 1024;
}

// The two interfaces are looked up independently, so a device that offers both gets both settings.
void AlignmentTestPattern::prepareToDrawTestPattern(Device* device, int internalPattern) {
    if (!device)
        return;
    if (auto* patterns = interfaceOf<TestPatternInterface>(*device))
        patterns->setInternalTestPattern(static_cast<unsigned>(internalPattern));
    if (auto* blocks = interfaceOf<ProjectorBlockPatternInterface>(*device))
        blocks->setPatternMode(2);
}

std::vector<Point<int, 2>> AlignmentTestPattern::convertTextToBoxes(const Point<int, 2>& origin,
                                                                    const std::wstring& text, int boxSize) {
    std::vector<Point<int, 2>> boxes;
    int advance = 0;
    for (wchar_t character : text) {
        // A space adds no boxes but still advances. With origin (100, 50) and box size 4, cell (1,
        // 2) of the second character lands at x = 4 + 100 + 20 = 124 and y = 8 + 50 = 58.
        if (character != L' ')
            for (const Point<int, 2>& cell : glyphOf(character))
                boxes.push_back({cell.x * boxSize + origin.x + advance, cell.y * boxSize + origin.y});
        advance += kCharacterAdvance * boxSize;
    }
    return boxes;
}

// Measures to the outermost box centres, so the drawn boxes reach half a box further than this
// size.
CSGRect AlignmentTestPattern::textBoundingRect(const std::wstring& text, int boxSize) {
    CSGRect rect;
    for (const Point<int, 2>& p : convertTextToBoxes({0, 0}, text, boxSize)) {
        rect.width = std::max(rect.width, p.x);
        rect.height = std::max(rect.height, p.y);
    }
    return rect;
}

// Only the width counts. For 10 characters in 1920 pixels, 1920 / 50 gives 38, and clearing the
// two low bits makes it 36. A width that leaves less than 4 per box gives 0.
int AlignmentTestPattern::maxFontSize(int width, int /*height*/, const std::wstring& text) {
    if (text.empty())
        return 0;
    const int64_t perCharacter = static_cast<int64_t>(text.size()) * kCharacterAdvance;
    const int64_t size = width / perCharacter;
    return static_cast<int>(size) & ~3;
}

void AlignmentTestPattern::drawText(AbstractDevice* abstractDevice, const std::wstring& text,
                                    const Point<int, 2>& origin, int boxSize, const Point<int, 3>& colour,
                                    bool clearFirst) {
    Device* device = deviceOf(abstractDevice);
    if (!device)
        return;
    // Clearing comes before the check for empty text, so an empty text with clearFirst set wipes
    // the pattern.
    if (clearFirst)
        BoxDrawer::clear(device);
    if (text.empty())
        return;
    BoxDrawer drawer;
    drawer.addBoxes(convertTextToBoxes(origin, text, boxSize), {boxSize, boxSize}, colour);
    drawer.drawText(device);
}

void AlignmentTestPattern::drawTextAndBackground(AbstractDevice* abstractDevice, const std::wstring& text,
                                                 const Point<int, 2>& backgroundCentre,
                                                 const Point<int, 2>& backgroundSize, const Point<int, 2>& textOrigin,
                                                 int boxSize, const Point<int, 3>& textColour,
                                                 const Point<int, 3>& backgroundColour) {
    Device* device = deviceOf(abstractDevice);
    if (!device)
        return;
    auto* patterns = interfaceOf<TestPatternInterface>(*device);
    // This check stands before the clear, so a device without test patterns keeps what it shows.
    if (!patterns)
        return;
    BoxDrawer::clear(device);
    if (text.empty())
        return;
    BoxDrawer drawer;
    drawer.addBoxes(convertTextToBoxes(textOrigin, text, boxSize), {boxSize, boxSize}, textColour);
    if (interfaceOf<IdentifyProjectorTestPatternInterface>(*device)) {
        // The device's own internal pattern stands in for the background box.
        const bool black = backgroundColour == Point<int, 3>(0, 0, 0);
        // On this path only black or not black matters: 5 for black, 4 for any other colour. The
        // centre and size of the background are not used.
        patterns->setInternalTestPattern(black ? 5u : 4u);
    } else {
        drawer.addBoxBehind(backgroundCentre, backgroundSize, backgroundColour);
    }
    drawer.drawText(device);
}

void AlignmentTestPattern::drawBox(Device* device, const Point<int, 2>& centre, const Point<int, 2>& size,
                                   const Point<int, 3>& colour) {
    BoxDrawer::clear(device);
    BoxDrawer drawer;
    drawer.addBoxes({centre}, size, colour);
    drawer.draw(device);
}

void AlignmentTestPattern::drawBoxAsIdentify(AbstractDevice* abstractDevice, const Point<int, 2>& centre,
                                             const Point<int, 2>& size, const Point<int, 3>& colour) {
    Device* device = deviceOf(abstractDevice);
    if (!device)
        return;
    BoxDrawer drawer;
    if (interfaceOf<IdentifyProjectorTestPatternInterface>(*device)) {
        // Whole cells only, the remainder is dropped: a width of 100 gives 3 cells, or 96 pixels,
        // and a side under 32 gives no cells at all.
        const int n = size.x / kIdentifyCell;
        const int m = size.y / kIdentifyCell;
        // The centre is rounded down to the lattice, then moved back by half the cells. A centre x
        // of 500 with 3 cells becomes 480 - 32 = 448, so the cell centres are 448, 480 and 512.
        const Point<int, 2> base(centre.x - centre.x % kIdentifyCell - (n / 2) * kIdentifyCell,
                                 centre.y - centre.y % kIdentifyCell - (m / 2) * kIdentifyCell);
        std::vector<Point<int, 2>> cells;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j)
                cells.push_back({base.x + kIdentifyCell * i, base.y + kIdentifyCell * j});
        drawer.addBoxes(cells, {kIdentifyCell, kIdentifyCell}, colour);
    } else {
        drawer.addBoxes({centre}, size, colour);
    }
    drawer.drawText(device);
}
