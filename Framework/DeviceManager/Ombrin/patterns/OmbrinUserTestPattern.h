#pragma once

#include "DeviceManager/Ombrin/patterns/DrawingTypes.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Devices/PatternInterfaces.h"
#include <memory>
#include <string>
#include <vector>

namespace Jaydev {
class JsonInterpreter;
}

/// The application's own alignment patterns: boxes, lines and a grid over the native
/// resolution, queued and sent in one go by flushUserTestPattern, removed by
/// clearUserTestPattern. No item codes, listeners or observers.
///
/// Thread rule: one thread at a time (the application's test-pattern thread); the queues and
/// flags are not guarded. Requests go through the shared interpreter and processor.
class OmbrinUserTestPattern : public UserTestPatternInterface {
public:
    OmbrinUserTestPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                          std::shared_ptr<OmbrinSpriteProcessor> sprites);
    /// No device: boxes and grids cannot be drawn.
    OmbrinUserTestPattern(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~OmbrinUserTestPattern() override;

    void updateObservers() override {}
    void registerObserver2(Observer*) override {}
    /// Sends the queued lines, then the boxes before and after the warp; empties the queues.
    void flushUserTestPattern(bool wait) override;
    void clearUserTestPattern(bool wait) override;
    void showUserTestPatternGrid(int verticalLines, int horizontalLines, int red, int green, int blue) override;
    void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                   int blue) override;
    void drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) override;
    bool isUserTestPatternDisplayed() override { return m_displayed; }
    unsigned getBoxLimit() const override { return unsigned(OmbrinSpriteProcessor::getMaxNumberOfSprites()); }

    /// Raises HalvaneException for a location other than "pre", a colour component outside
    /// 0..255 or fewer than two lines either way; the device's status interface gives the size.
    void showUserTestPatternGrid(int verticalLines, int horizontalLines, int red, int green, int blue,
                                 const std::string& location);
    /// Boxes whose shifted corner lies outside the native resolution are left out (logged).
    void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green, int blue,
                   const std::string& location);
    /// Raises HalvaneException for a location other than "pre" or a component outside 0..255.
    void drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue, const std::string& location);
    bool isSyncSupported() const { return m_syncSupported; }

private:
    void addBoxesToDrawList(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                            int blue, const std::string& location);

    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    std::shared_ptr<OmbrinSpriteProcessor> m_sprites;
    bool m_constructionFlag = false;
    std::vector<Ombrin::LineToDraw> m_lines;
    Ombrin::BoxMap m_preBoxes;
    Ombrin::BoxMap m_postBoxes;
    bool m_displayed = false;
    bool m_cleared = true;
    bool m_syncSupported = false;
};
