/*
 * Draws identification boxes and the busy pattern through the device's user test pattern, after
 * splitting each box into square tiles that the sprite engine accepts. Both classes share the
 * helper tile(): when it succeeds its tiles are drawn, and when it fails the boxes go out in their
 * requested size. The identify class looks up the user test pattern on each call and leaves
 * flushing to a separate call. The busy generator keeps the pointer once found and flushes at the
 * end of its own drawing.
 */
#include "DeviceManager/Ombrin/patterns/OmbrinIdentifyPatterns.h"

#include "DeviceHub/Device.h"

namespace {

// Tiles of the boxes that the engine accepts: with the processor's limit for one box
// definition, or the default limit without a processor.
bool tile(const OmbrinSpriteProcessor* sprites, const std::vector<Point<int, 2>>& points, int width, int height,
          std::vector<Point<int, 2>>& tiles, int& tileSize) {
    // On success tiles and tileSize hold the result, and one tileSize serves as both width and
    // height. Callers ignore both when the return is false.
    if (sprites)
        return sprites->tileAndAdjustInputPointsToAdhereToSpriteEngineRestrictions(points, width, height, 1, tiles,
                                                                                   tileSize);
    return OmbrinSpriteProcessor::staticTileAndAdjustInputPointsToAdhereToSpriteEngineRestrictions(
        points, width, height, tiles, tileSize, OmbrinSpriteProcessor::getMaxBoxSizeRepeat(1, false));
}

}  // namespace

OmbrinIdentifyProjectorTestPattern::OmbrinIdentifyProjectorTestPattern(Device* device)
    : OmbrinIdentifyProjectorTestPattern(device, nullptr) {}

OmbrinIdentifyProjectorTestPattern::OmbrinIdentifyProjectorTestPattern(Device* device,
                                                                       std::shared_ptr<OmbrinSpriteProcessor> sprites)
    : IdentifyProjectorTestPatternInterface(device), m_sprites(std::move(sprites)) {}

OmbrinIdentifyProjectorTestPattern::~OmbrinIdentifyProjectorTestPattern() = default;

// Null when there is no device, or when the device has no such interface: dynamic_cast passes a
// null pointer through. Callers must test the result.
UserTestPatternInterface* OmbrinIdentifyProjectorTestPattern::userTestPattern() const {
    Device* device = getDevice();
    return device ? dynamic_cast<UserTestPatternInterface*>(
                        device->getInterface(UserTestPatternInterface::interfaceTypeName))
                  : nullptr;
}

// Works in place with whole-pixel halves: for a 40 x 25 box the point (10, 20) becomes (30, 32).
void OmbrinIdentifyProjectorTestPattern::shiftPointsToCenterOfBox(std::vector<Point<int, 2>>& points, int width,
                                                                  int height) {
    for (Point<int, 2>& p : points) {
        p.x += width / 2;
        p.y += height / 2;
    }
}

void OmbrinIdentifyProjectorTestPattern::identifyProjector(const std::vector<Point<int, 2>>& points, int width,
                                                           int height, int red, int green, int blue) {
    UserTestPatternInterface* user = userTestPattern();
    if (!user)
        return;
    std::vector<Point<int, 2>> tiles;
    int tileSize = 0;
    if (tile(m_sprites.get(), points, width, height, tiles, tileSize)) {
        // The points now stand for tiles, so the shift is half a tile and not half of the
        // requested box.
        shiftPointsToCenterOfBox(tiles, tileSize, tileSize);
        user->drawBoxes(tiles, tileSize, tileSize, red, green, blue);
    } else {
        // The caller's points are const, so the shift is done on a copy.
        std::vector<Point<int, 2>> centres = points;
        shiftPointsToCenterOfBox(centres, width, height);
        user->drawBoxes(centres, width, height, red, green, blue);
    }
}

void OmbrinIdentifyProjectorTestPattern::flushIdentifyTestPattern() {
    if (UserTestPatternInterface* user = userTestPattern())
        user->flushUserTestPattern(false);
}

void OmbrinIdentifyProjectorTestPattern::clearIdentifyTestPattern() {
    if (UserTestPatternInterface* user = userTestPattern())
        user->clearUserTestPattern(false);
}

OmbrinProjectorBusyPatternGenerator::OmbrinProjectorBusyPatternGenerator(
    Halvane::DeviceFramework2::Device::AbstractDevice* device, std::shared_ptr<OmbrinSpriteProcessor> sprites)
    : ProjectorBusyPatternGenerator(device), m_sprites(std::move(sprites)) {}

OmbrinProjectorBusyPatternGenerator::~OmbrinProjectorBusyPatternGenerator() = default;

// Does nothing once a pointer is held; otherwise each call tries again, so a pattern created late
// is still picked up.
void OmbrinProjectorBusyPatternGenerator::findUserTestPattern() {
    if (!m_userTestPattern && getDevice())
        m_userTestPattern = dynamic_cast<UserTestPatternInterface*>(
            getDevice()->getInterface(UserTestPatternInterface::interfaceTypeName));
}

void OmbrinProjectorBusyPatternGenerator::hideProjectorBusy() {
    // The lookup comes first so that the base class runs with m_userTestPattern set if the device
    // has one by now.
    findUserTestPattern();
    ProjectorBusyPatternGenerator::hideProjectorBusy();
}

void OmbrinProjectorBusyPatternGenerator::drawProjectorBusyPattern(const std::vector<Point<int, 2>>& points) {
    findUserTestPattern();
    if (!m_userTestPattern)
        return;
    const int size = int(m_boxSize);
    std::vector<Point<int, 2>> tiles;
    int tileSize = 0;
    if (tile(m_sprites.get(), points, size, size, tiles, tileSize))
        m_userTestPattern->drawBoxes(tiles, tileSize, tileSize, 255, 255, 255);
    else
        m_userTestPattern->drawBoxes(points, size, size, 255, 255, 255);
    m_userTestPattern->flushUserTestPattern(false);
}
