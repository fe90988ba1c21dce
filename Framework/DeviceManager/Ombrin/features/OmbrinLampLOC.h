#pragma once

#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "Devices/LampLensInterfaces.h"
#include "Devices/Observers.h"
#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace Jaydev {
class DeviceMessage;
class JsonInterpreter;
}  // namespace Jaydev

/// Lamp alignment: the three lamp motors by absolute position within the ranges the projector
/// reports, the resulting light intensity and the projector's automatic alignment run. After
/// each listener registration, motor notifications also carry their limits until the first
/// Z-motor notification has done so.
///
/// Thread rule: any thread may call it; exchanges are serialised by the shared interpreter.
/// The handlers run on the thread that read the notification and hold the observer lock while
/// they call the observer; the limit window is an atomic flag.
class OmbrinLampLOC : public LampLOCInterface {
public:
    enum LampLocCommand : int { Auto = 0, MotorX = 1, MotorY = 2, MotorZ = 3, Light = 4, Progress = 5 };

    explicit OmbrinLampLOC(Device* device);
    OmbrinLampLOC(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinLampLOC(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    /// Removes its notification handlers first, waiting for one in flight.
    ~OmbrinLampLOC() override;

    void updateObservers() override;

    // Values read 0 when the projector does not answer; limits -1 when it gives no result, 0
    // when the result lacks the member.
    void startAutomaticLampLOC() override;
    void stopAutomaticLampLOC() override;
    bool isAutomaticLampLOCRunning() override;
    int getXMotorPosition() override;
    int getXMotorPositionMin() override;
    int getXMotorPositionMax() override;
    void setXMotorPosition(int position) override;
    int getYMotorPosition() override;
    int getYMotorPositionMin() override;
    int getYMotorPositionMax() override;
    void setYMotorPosition(int position) override;
    int getZMotorPosition() override;
    int getZMotorPositionMin() override;
    int getZMotorPositionMax() override;
    void setZMotorPosition(int position) override;
    int getAutomaticLampLOCProgress() override;
    int getCurrentIntensity() override;
    int getIntensityMinimum() override;
    int getIntensityMaximum() override;

protected:
    void registerObserver2(Observer* observer) override;
    void onObserverDeregistered(Observer* observer) override;
    void registerListeners();
    int getValue(LampLocCommand command);
    int getMin(LampLocCommand command);
    int getMax(LampLocCommand command);
    void setValue(LampLocCommand command, int value);
    std::string getStrCommand(LampLocCommand command) const;

private:
    void initializeCommandMap();
    int getLimit(LampLocCommand command, const char* member);
    void onMotor(LampLocCommand motor, Jaydev::DeviceMessage message);
    void onValue(LampLocCommand command, Jaydev::DeviceMessage message);

    Ombrin::ObserverSlot<LampLOCObserver> m_observer;
    std::map<LampLocCommand, std::string> m_commands;
    const bool m_constructionFlag = false;
    std::atomic<bool> m_limitWindow{false};
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    Ombrin::HandlerSet m_handlers;
};
