// Identity, liveness, power, shutter and lens: the device operations behind their commands.

#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraConstants.h"
#include "DeviceManager/Kelvra/device/KelvraDevice.h"
#include "DeviceManager/Kelvra/device/RequestRunner.h"
#include "Common/RunCatch.h"
#include "Device/Commands/DeviceCommands.h"

namespace Halvane::KelvraDevice {

namespace D2 = DeviceFramework2::Device;
using Communication::KelvraCommunicator;
using LibKelvra::CResultCode;

void KelvraDevice::getNativeResolution(const std::string&, ::Resolution& value) {
    // Each read runs on the device itself; a missing result raises before the next one.
    value.width = D2::execSync(*this, D2::GetNativeResolutionWidth())->getResult();
    value.height = D2::execSync(*this, D2::GetNativeResolutionHeight())->getResult();
}

void KelvraDevice::getAlive(const std::string& name, bool& value) {
    value = false;
    try {
        runClientRequest(name, client(name), [](const std::string&, KelvraCommunicator& c) { return c.request8060(); });
        value = true;
    } catch (...) {
        RunCatch::handleCurrentException(false);
    }
}

void KelvraDevice::getIpAddress(const std::string&, std::string& value) {
    const std::string address = m_communicator ? m_communicator->getPeerAddress().toStdString() : std::string();
    value = address.substr(0, address.find(':'));
}

void KelvraDevice::getEPowerState(const std::string&, D2::EPowerState& value) {
    value = D2::execSync(*this, D2::GetLampPowerState())->getResult();
}

void KelvraDevice::setEPowerState(const std::string&, D2::EPowerState value) {
    D2::execSync(*this, D2::SetLampPowerState(value));
}

void KelvraDevice::setLampPowerState(const std::string& name, D2::EPowerState value) {
    runClientRequest(name, client(name), [value](const std::string&, KelvraCommunicator& c) {
        return c.setLampPower(value == D2::EPowerState::On);
    });
}

void KelvraDevice::setShutter(const std::string& name, bool value) {
    // The command's flag is the reverse of the projector's.
    runClientRequest(name, client(name),
                     [value](const std::string&, KelvraCommunicator& c) { return c.setShutter(!value); });
}

void KelvraDevice::setLensFocus(const std::string& name, int value) {
    runClientRequest(name, client(name),
                     [value](const std::string&, KelvraCommunicator& c) { return c.request1063(value, true); });
}

void KelvraDevice::lensFileRequest(const std::string& name, const std::string& file, bool makeActive) {
    const QString fileName = QString::fromUtf8(file.data(), static_cast<int>(file.size()));
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) -> CResultCode {
        return makeActive ? c.selectFile(kLensFileType, fileName) : c.saveFile(kLensFileType, fileName);
    });
}

}  // namespace Halvane::KelvraDevice
