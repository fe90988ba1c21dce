#pragma once

#include "Devices/ControlInterfaces.h"
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class OmbrinDynamicStatus;
namespace Jaydev {
class JsonInterpreter;
}

/// The fixed status questions of a projector of the family: firmware version, serial number,
/// native resolution and the web user interface. The family reports lamp hours, temperatures,
/// sync and errors through its dynamic status instead: those operations, and updateObservers,
/// throw NotImplementedException ("Not implemented") and send nothing.
///
/// Thread rule: any thread may call it; each answer is one or a few exchanges, serialised by
/// the shared interpreter. The resolution cache is guarded by a lock of its own and is filled
/// once, by the first call that gets an answer.
class OmbrinStatus : public StatusInterface {
public:
    OmbrinStatus(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    ~OmbrinStatus() override;

    void updateObservers() override;

    int getLampCounter() override;
    std::vector<int> getLampHours() override;
    int getProjectorHours() override;
    int getImageProcessorTemperature() override;
    int getPanelDriverTemperature() override;
    int getBackplaneTemperature() override;
    int getPostProcessingTemperature() override;
    int getPlyraFPGATemperature() override;
    /// The device's firmware version.
    std::wstring getSoftware() override;
    std::wstring getModel() override;
    /// Element 8 of the "FCT" answer; "" (after a warning) when the projector does not say.
    std::wstring getSerialNumber() override;
    /// [width, height] from "OTR+HRES" and "OTR+VRES", else from the status item 2 of "CONF";
    /// raises DeviceException when neither answers.
    std::vector<int> getNativeResolution() override;
    std::wstring getSampleRate() override;
    std::wstring getSyncType() override;
    int getLampIntakeTemperature() override;
    int getLampExhaustTemperature() override;
    int getDMDHeatsinkTemperature() override;
    bool getAllTemperatures(std::vector<std::wstring>& names, std::vector<int>& values) override;
    std::wstring getSync() override;
    int getLampOvertempIndicator() override;
    int getErrorList(std::list<ErrorStruct>& errors) override;
    std::wstring getErrorStatus(int& status) override;
    /// True.
    bool supportsWebUserInterface() const override;

private:
    /// The firmware version for the log, or "UNKNOWN".
    std::string versionForLog();

    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    std::unique_ptr<OmbrinDynamicStatus> m_dynamicStatus;
    std::mutex m_resolutionMutex;  // guards m_nativeResolution
    std::vector<int> m_nativeResolution;
};
