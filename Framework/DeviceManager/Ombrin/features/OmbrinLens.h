#pragma once

#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "Devices/LampLensInterfaces.h"
#include "Devices/Observers.h"
#include <map>
#include <memory>
#include <string>

namespace Jaydev {
class DeviceMessage;
class JsonInterpreter;
}  // namespace Jaydev

/// The four lens axes of a projector of the family as absolute positions ("FCS", "ZOM", "LHO",
/// "LVO"), their ranges and whether each can be moved; the projector's lens notifications reach
/// the current LensObserver. It keeps no lens state: each call is one exchange.
///
/// Thread rule: any thread may call it; exchanges are serialised by the shared interpreter.
/// The handlers run on the thread that read the notification and hold the observer lock while
/// they call the observer.
class OmbrinLens : public LensInterface {
public:
    enum LENS_COMMAND : int { Focus = 0, Zoom = 1, HorizontalOffset = 2, VerticalOffset = 3 };

    explicit OmbrinLens(Device* device);
    OmbrinLens(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinLens(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    /// Removes its notification handlers first, waiting for one in flight.
    ~OmbrinLens() override;

    void updateObservers() override;

    // Positions read 0 when the projector does not answer; minimum and maximum -1 when it does
    // not say; a range keeps what it is not told; enabled is false when not said.
    void setFocus(int value) override;
    int getFocus() override;
    int getFocusMax() override;
    int getFocusMin() override;
    void getFocusRange(int& min, int& max) override;
    bool isFocusEnabled() override;
    void setZoom(int value) override;
    int getZoom() override;
    int getZoomMax() override;
    int getZoomMin() override;
    void getZoomRange(int& min, int& max) override;
    bool isZoomEnabled() override;
    int getHorizontalOffset() override;
    void setHorizontalOffset(int value) override;
    void getHorizontalOffsetRange(int& min, int& max) override;
    void getHorizontalOffsetMin(int& min) override;
    void getHorizontalOffsetMax(int& max) override;
    bool isHorizontalOffsetEnabled() override;
    int getVerticalOffset() override;
    void setVerticalOffset(int value) override;
    void getVerticalOffsetRange(int& min, int& max) override;
    void getVerticalOffsetMin(int& min) override;
    void getVerticalOffsetMax(int& max) override;
    bool isVerticalOffsetEnabled() override;
    /// Per axis (focus, zoom, horizontal, vertical offset) minimum, maximum and value, then the
    /// four enabled states; a reference the projector says nothing about keeps its value.
    /// Always true.
    bool getLensValues(int& focusMin, int& focusMax, int& focus, int& zoomMin, int& zoomMax, int& zoom,
                       int& horizontalMin, int& horizontalMax, int& horizontal, int& verticalMin, int& verticalMax,
                       int& vertical, bool& focusEnabled, bool& zoomEnabled, bool& horizontalEnabled,
                       bool& verticalEnabled) override;

    /// The item code, or "" for a command not in the table.
    std::string getStringCommand(LENS_COMMAND command) const;

protected:
    void registerObserver2(Observer* observer) override;
    void onObserverDeregistered(Observer* observer) override;
    void registerListeners();
    void initializeCommandMap();

private:
    int getValue(LENS_COMMAND command);
    void setValue(LENS_COMMAND command, int value);
    int getMaxValue(LENS_COMMAND command);
    int getMinValue(LENS_COMMAND command);
    void getRange(LENS_COMMAND command, int& min, int& max);
    bool isEnabled(LENS_COMMAND command);
    /// Writes each of "value", "min", "max" and "enabled" only when the answer has it.
    void getProperties(LENS_COMMAND command, int& value, int& min, int& max, bool& enabled);
    void onNotification(LENS_COMMAND command, Jaydev::DeviceMessage message);

    Ombrin::ObserverSlot<LensObserver> m_observer;
    std::map<LENS_COMMAND, std::string> m_commands;
    const bool m_constructionFlag = false;
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    Ombrin::HandlerSet m_handlers;
};
