#pragma once

#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "DeviceManager/Ombrin/patterns/DrawingTypes.h"
#include "DeviceManager/Ombrin/patterns/OmbrinSpriteProcessor.h"
#include "Devices/Observers.h"
#include "Devices/PatternInterfaces.h"
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Jaydev {
class JsonInterpreter;
}

/// The projector's internal test patterns ("ITP": the list, the one shown, switching) and the
/// point test pattern: an 11 x 11 target of concentric rings drawn after the warp over each
/// point, moved when only the points move.
///
/// Thread rule: the point pattern is driven from one thread at a time (the application's
/// test-pattern thread). The internal pattern list is written by that thread and by the
/// notification handler, both under the observer slot's lock; the reference that
/// getInternalTestPatternList answers is for the calling thread, until its next call.
class OmbrinTestPattern : public TestPatternInterface {
public:
    OmbrinTestPattern(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter,
                      std::shared_ptr<OmbrinSpriteProcessor> sprites);
    /// Makes a sprite processor of its own on the interpreter.
    OmbrinTestPattern(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~OmbrinTestPattern() override;

    void deregisterObserver(Observer* observer) override;
    void updateObservers() override;
    void registerObserver2(Observer* observer) override;

    /// The number shown, 0 without an answer.
    int getInternalTestPattern() override;
    /// A number not in the list sends 0.
    void setInternalTestPattern(unsigned number) override;
    const std::vector<TestPatternItem>& getInternalTestPatternList() override;
    void clearPointTestPattern() override;
    void setPointTestPatternColor(TestPatternColour colour) override;
    void enablePointTestPattern(bool enabled) override;
    void addPointTestPattern(const std::vector<Point<int, 2>>& points) override;
    void setPointTestPattern(const std::vector<Point<int, 2>>& points) override;
    void flushUserTestPattern() override {}
    void clearUserTestPattern() override {}
    void showUserTestPatternGrid(int, int, int, int, int) override {}
    bool isInternalTestPatternShowing() override;
    void drawBoxes(const std::vector<Point<int, 2>>&, int, int, int, int, int) override {}
    void drawLines(int, int, int, int, int, int, int) override {}

    /// The ring target of a colour, size x size pixels, cached per colour.
    Ombrin::BoxToDraw getPointTarget(int colour, int size);

protected:
    OmbrinTestPattern(Device* device, bool constructionFlag);
    virtual void addTestPattern(int number, const std::wstring& name);
    virtual int toHalvaneTestPatternNumber(int number) { return number; }
    virtual int toNativeTestPatternNumber(int number) { return number; }

private:
    void onTestPattern(const Jaydev::DeviceMessage& message);
    void registerListeners();
    void redraw();

    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    std::shared_ptr<OmbrinSpriteProcessor> m_sprites;
    bool m_constructionFlag = false;
    bool m_movesSupported = false;
    Ombrin::ObserverSlot<TestPatternObserver> m_observer;  // its lock guards the pattern list too
    Ombrin::HandlerSet m_handlers;
    std::vector<Point<int, 2>> m_points;
    int m_colour = Green;
    bool m_enabled = false;
    bool m_needsFullRedraw = true;
    Ombrin::BoxMap m_drawMap;
    std::map<int, Ombrin::BoxToDraw> m_targets;
};
