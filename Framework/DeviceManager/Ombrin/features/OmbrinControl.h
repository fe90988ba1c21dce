#pragma once

#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/Observers.h"
#include <json/json.h>
#include <map>
#include <memory>
#include <string>

namespace Jaydev {
class DeviceMessage;
class JsonInterpreter;
}  // namespace Jaydev

/// Power, shutter, input selection with its list, and auto setup of a projector of the family,
/// over the item codes "PWR", "SHU", "CHA" and "ASU"; the projector's notifications of them
/// reach the current ControlObserver.
///
/// Thread rule: any thread may call it; each call is one exchange, serialised by the shared
/// interpreter. The handlers run on the thread that read the notification and hold the
/// observer lock while they refill the input list and the state names and call the observer;
/// getInputSignalList refills the list under the same lock. The list it returns is the same
/// object every time: a reader shares it with later calls and input notifications.
class OmbrinControl : public ControlInterface {
public:
    /// Makes an interpreter of its own on the device's communicator.
    explicit OmbrinControl(Device* device);
    OmbrinControl(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    /// No device; the flag is kept.
    OmbrinControl(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    /// Removes its notification handlers first, waiting for one in flight.
    ~OmbrinControl() override;

    void updateObservers() override;

    /// Sends nothing.
    void setFactoryDefault(unsigned what) override;
    /// "CHA"; 0 when the projector does not answer.
    int getInputSignal() override;
    /// Asks "getProperties" of "CHA" and refills the list from its "list"; a failed request
    /// keeps the list as it was.
    const std::vector<TestPatternItem>& getInputSignalList() override;
    void setInputSignal(unsigned input) override;
    std::wstring getSignalStatus() override;
    std::wstring getOptionalInputSignalDescription(unsigned input) override;
    /// "SHU"; 0 when the projector does not answer.
    int getShutter() override;
    void setShutter(unsigned state) override;
    /// "control:get" of "PWR"; -1 when the projector does not answer.
    int getPower() override;
    /// True whatever the projector answers.
    bool setPower(unsigned state) override;
    bool requestAutoSetup() override;
    int isAutoSetupEnabled() override;
    int isSourceLocked() override;
    void setSourceLocked(int locked) override;
    unsigned getAutomaticInputCycling() override;
    void setAutomaticInputCycling(unsigned cycling) override;

protected:
    /// Takes only a ControlObserver: it becomes the current observer; the handlers are
    /// installed once and the listeners sent every time.
    void registerObserver2(Observer* observer) override;
    void onObserverDeregistered(Observer* observer) override;
    /// "addListener" for "PWR", "SHU", "CHA", "ASU".
    void registerListeners();
    /// "control:get" {"code": code}; with a time-out (ms, 0 for none) a failure is thrown.
    Jaydev::DeviceMessage sendControlGet(const std::string& code, unsigned timeoutMs);
    /// "control:set" {"code": code, "value": value}; the same two ways of sending.
    Jaydev::DeviceMessage sendControlSet(const std::string& code, const Json::Value& value, unsigned timeoutMs);

    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    const bool m_constructionFlag = false;

private:
    void onPower(Jaydev::DeviceMessage message);
    void onShutter(Jaydev::DeviceMessage message);
    void onInput(Jaydev::DeviceMessage message);
    void onAutoSetup(Jaydev::DeviceMessage message);

    Ombrin::ObserverSlot<ControlObserver> m_observer;
    Ombrin::HandlerSet m_handlers;
    // Guarded by the observer lock, with the input list of the base.
    std::map<int, std::wstring> m_powerNames;
    std::map<int, std::wstring> m_shutterNames;
};
