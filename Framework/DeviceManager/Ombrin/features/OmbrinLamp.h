#pragma once

#include "Devices/LampLensInterfaces.h"
#include "Devices/Observers.h"
#include "Devices/Values.h"
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Jaydev {
class JsonInterpreter;
}

/// The lamp interface of the family: only the lamp history is answered ("system:getLampHistory");
/// every other lamp operation throws NotImplementedException ("Not implemented") and sends
/// nothing. A registering LampObserver is kept but never called, and not put on the base's list.
///
/// Thread rule: any thread may call it; exchanges are serialised by the shared interpreter and
/// the kept observer is guarded by a lock of its own.
class OmbrinLamp : public LampInterface {
public:
    enum LampCommand : int { History = 13 };

    explicit OmbrinLamp(Device* device);
    OmbrinLamp(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinLamp(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~OmbrinLamp() override;

    void updateObservers() override;

    bool isLampPowerEnabled() override;
    int getLampPower() override;
    int getLampPowerMin() override;
    int getLampPowerMax() override;
    void getLampPowerRange(int& min, int& max) override;
    std::wstring getLampPowerRange() override;
    void setLampPower(unsigned power) override;
    bool isIntensityEnabled() override;
    int getIntensity() override;
    int getIntensityMin() override;
    int getIntensityMax() override;
    void getIntensityRange(int& min, int& max) override;
    void setIntensity(unsigned intensity) override;
    bool isApertureEnabled() override;
    int getAperture() override;
    int getApertureMin() override;
    int getApertureMax() override;
    int getApertureControlType() override;
    void getApertureRange(int& min, int& max) override;
    const std::vector<TestPatternItem>& getApertureModeList() override;
    void setAperture(unsigned aperture) override;
    void adjustAperture(unsigned step) override;
    void setApertureControlType(int type) override;
    bool isDynamicIrisAvailable() override;
    bool isDynamicIrisModeEnabled() override;
    int getDynamicIrisMode() override;
    void setDynamicIrisMode(unsigned mode) override;
    int getLampMode() override;
    int getLampLimit() override;
    int getConditioning() override;
    int getMessageEnable() override;
    int getSize() override;
    int getStatus() override;
    const std::vector<TestPatternItem>& getLampModeList() override;
    void setLampMode(unsigned mode) override;
    void setConditioning(unsigned conditioning) override;
    void setMessageEnable(unsigned enable) override;
    void setSize(unsigned size) override;
    std::wstring getLampChanged() override;
    std::wstring getLOCModule() override;
    void setLampChanged(const std::wstring& when) override;
    void setLOCModule(const std::wstring& module) override;
    bool getSettings(int& s0, int& s1, int& s2, int& s3, int& s4, int& s5, int& s6, int& s7, int& s8, int& s9, int& s10,
                     int& s11, int& s12, unsigned& u0, int& s13, int& s14) override;
    bool getEnabledSettings(bool& e0, bool& e1, bool& e2, bool& e3, bool& e4) override;
    /// Appends one bean per lamp of the projector's answer, in its order; a failed exchange or
    /// an answer that is not a list appends nothing. A member of the wrong type raises the JSON
    /// reader's std::runtime_error, the beans before it staying appended.
    void getLampHistory(std::vector<LampHistoryBean>& history) override;

protected:
    void registerObserver2(Observer* observer) override;
    void onObserverDeregistered(Observer* observer) override;
    void registerListeners();
    std::string getStrCommand(LampCommand command) const;

private:
    void initializeCommandMap();

    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    std::map<LampCommand, std::string> m_commands;
    const bool m_constructionFlag = false;
    std::mutex m_mutex;                  // guards the three members below
    LampObserver* m_observer = nullptr;  // not owned; never called
    bool m_handlersInstalled = false;
    bool m_listenersRegistered = false;
};
