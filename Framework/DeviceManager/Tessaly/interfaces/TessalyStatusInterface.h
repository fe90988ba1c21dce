#pragma once

#include "DeviceManager/Tessaly/device/OutputNames.h"
#include "Devices/ControlInterfaces.h"

namespace Halvane {

/// The status of a media-server output: its native resolution, read from the device's
/// dimensions at each call, and "Tessaly Device" as model, software and serial number.
/// A media server has no lamp, temperatures or sync: those answer 0, "" or false after a
/// debug line saying so. Called on the device's callers' threads; it holds no state of its own.
class TessalyStatusInterface : public StatusInterface {
public:
    /// `dimensions` are the device's and outlive the interface.
    TessalyStatusInterface(Device* device, const OutputDimensions& dimensions);
    ~TessalyStatusInterface() override;

    int getLampCounter() override;
    std::vector<int> getLampHours() override;
    int getProjectorHours() override;
    int getImageProcessorTemperature() override;
    int getPanelDriverTemperature() override;
    int getBackplaneTemperature() override;
    int getPostProcessingTemperature() override;
    int getPlyraFPGATemperature() override;
    std::wstring getSoftware() override;
    std::wstring getModel() override;
    std::wstring getSerialNumber() override;
    /// (width, height), without a log line.
    std::vector<int> getNativeResolution() override;
    std::wstring getSampleRate() override;
    std::wstring getSyncType() override;
    int getLampIntakeTemperature() override;
    int getLampExhaustTemperature() override;
    int getDMDHeatsinkTemperature() override;
    /// False; the vectors stay as given.
    bool getAllTemperatures(std::vector<std::wstring>& names, std::vector<int>& values) override;
    std::wstring getSync() override;
    int getLampOvertempIndicator() override;

private:
    const OutputDimensions& m_dimensions;
};

}  // namespace Halvane
