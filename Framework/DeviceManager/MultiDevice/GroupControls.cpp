#include "DeviceManager/MultiDevice/GroupControls.h"

#include "DeviceManager/MultiDevice/FanOut.h"
#include "DeviceManager/MultiDevice/MultiDevice.h"
#include "Communicator/DeviceException.h"

#include <utility>

using MultiDeviceFanOut::fanOut;
using MultiDeviceFanOut::memberInterface;

// ---- operations

SetGamut::SetGamut(std::wstring name, Gamut gamut) : m_name(std::move(name)), m_gamut(std::move(gamut)) {}

void SetGamut::apply(Device*& member) {
    if (ColorInterface* color = memberInterface<ColorInterface>(member))
        color->setGamut(m_name, m_gamut);  // copies made for this member
}

void CheckedControlOperation::apply(Device*& member) {
    ControlInterface* control = memberInterface<ControlInterface>(member);
    if (!control)
        return;
    bool succeeded = false;
    try {
        succeeded = call(*control);
    } catch (...) {
        ++m_failures;
        throw;
    }
    if (!succeeded)
        ++m_failures;
}

bool SetPower::call(ControlInterface& control) {
    return control.setPower(m_on ? 1 : 0);
}

bool RequestAutoSetup::call(ControlInterface& control) {
    return control.requestAutoSetup();
}

void ControlValueOperation::apply(Device*& member) {
    if (ControlInterface* control = memberInterface<ControlInterface>(member))
        (control->*m_setter)(m_value);
}

void RemoteKeyOperation::apply(Device*& member) {
    if (RemoteInterface* remote = memberInterface<RemoteInterface>(member))
        (remote->*m_sender)(m_code);
}

// ---- colour

MultiDeviceColor::MultiDeviceColor(MultiDevice* group) : ColorInterface(group) {}

MultiDeviceColor::~MultiDeviceColor() = default;

void MultiDeviceColor::unsupported() {
    HALVANE_THROW(DeviceException, L"Operation Not Supported");
}

bool MultiDeviceColor::isColorMatcherEnabled() {
    return false;
}

void MultiDeviceColor::setGamut(std::wstring name, Gamut gamut) {
    if (auto* group = dynamic_cast<MultiDevice*>(getDevice())) {
        SetGamut operation(std::move(name), std::move(gamut));
        group->applyOperation(operation);
    }
}

int MultiDeviceColor::getSelectedColorAdjustment() {
    unsupported();
}

int MultiDeviceColor::getRedOfRed() {
    unsupported();
}

int MultiDeviceColor::getRedOfRedMin() {
    unsupported();
}

int MultiDeviceColor::getRedOfRedMax() {
    unsupported();
}

int MultiDeviceColor::getGreenOfRed() {
    unsupported();
}

int MultiDeviceColor::getGreenOfRedMin() {
    unsupported();
}

int MultiDeviceColor::getGreenOfRedMax() {
    unsupported();
}

int MultiDeviceColor::getBlueOfRed() {
    unsupported();
}

int MultiDeviceColor::getBlueOfRedMin() {
    unsupported();
}

int MultiDeviceColor::getBlueOfRedMax() {
    unsupported();
}

int MultiDeviceColor::getRedOfGreen() {
    unsupported();
}

int MultiDeviceColor::getRedOfGreenMin() {
    unsupported();
}

int MultiDeviceColor::getRedOfGreenMax() {
    unsupported();
}

int MultiDeviceColor::getGreenOfGreen() {
    unsupported();
}

int MultiDeviceColor::getGreenOfGreenMin() {
    unsupported();
}

int MultiDeviceColor::getGreenOfGreenMax() {
    unsupported();
}

int MultiDeviceColor::getBlueOfGreen() {
    unsupported();
}

int MultiDeviceColor::getBlueOfGreenMin() {
    unsupported();
}

int MultiDeviceColor::getBlueOfGreenMax() {
    unsupported();
}

int MultiDeviceColor::getRedOfBlue() {
    unsupported();
}

int MultiDeviceColor::getRedOfBlueMin() {
    unsupported();
}

int MultiDeviceColor::getRedOfBlueMax() {
    unsupported();
}

int MultiDeviceColor::getGreenOfBlue() {
    unsupported();
}

int MultiDeviceColor::getGreenOfBlueMin() {
    unsupported();
}

int MultiDeviceColor::getGreenOfBlueMax() {
    unsupported();
}

int MultiDeviceColor::getBlueOfBlue() {
    unsupported();
}

int MultiDeviceColor::getBlueOfBlueMin() {
    unsupported();
}

int MultiDeviceColor::getBlueOfBlueMax() {
    unsupported();
}

void MultiDeviceColor::setSelectedColorAdjustment(int) {
    unsupported();
}

void MultiDeviceColor::setRedOfRed(int) {
    unsupported();
}

void MultiDeviceColor::setGreenOfRed(int) {
    unsupported();
}

void MultiDeviceColor::setBlueOfRed(int) {
    unsupported();
}

void MultiDeviceColor::setRedOfGreen(int) {
    unsupported();
}

void MultiDeviceColor::setGreenOfGreen(int) {
    unsupported();
}

void MultiDeviceColor::setBlueOfGreen(int) {
    unsupported();
}

void MultiDeviceColor::setRedOfBlue(int) {
    unsupported();
}

void MultiDeviceColor::setGreenOfBlue(int) {
    unsupported();
}

void MultiDeviceColor::setBlueOfBlue(int) {
    unsupported();
}

bool MultiDeviceColor::getSaturationValueRanges(std::vector<int>&) {
    unsupported();
}

bool MultiDeviceColor::getSaturationValues(std::vector<int>&) {
    unsupported();
}

void MultiDeviceColor::setColorXY(std::vector<int>&, int) {
    unsupported();
}

unsigned MultiDeviceColor::getRedX() {
    unsupported();
}

unsigned MultiDeviceColor::getRedY() {
    unsupported();
}

unsigned MultiDeviceColor::getGreenX() {
    unsupported();
}

unsigned MultiDeviceColor::getGreenY() {
    unsupported();
}

unsigned MultiDeviceColor::getBlueX() {
    unsupported();
}

unsigned MultiDeviceColor::getBlueY() {
    unsupported();
}

unsigned MultiDeviceColor::getWhiteX() {
    unsupported();
}

unsigned MultiDeviceColor::getWhiteY() {
    unsupported();
}

void MultiDeviceColor::setRedX(int) {
    unsupported();
}

void MultiDeviceColor::setRedY(int) {
    unsupported();
}

void MultiDeviceColor::setGreenX(int) {
    unsupported();
}

void MultiDeviceColor::setGreenY(int) {
    unsupported();
}

void MultiDeviceColor::setBlueX(int) {
    unsupported();
}

void MultiDeviceColor::setBlueY(int) {
    unsupported();
}

void MultiDeviceColor::setWhiteX(int) {
    unsupported();
}

void MultiDeviceColor::setWhiteY(int) {
    unsupported();
}

unsigned MultiDeviceColor::getColorXYMin() {
    unsupported();
}

unsigned MultiDeviceColor::getColorXYMax() {
    unsupported();
}

bool MultiDeviceColor::getXYValues(std::vector<int>&, std::wstring) {
    unsupported();
}

unsigned MultiDeviceColor::getColorTemperature() {
    unsupported();
}

void MultiDeviceColor::setColorTemperature(unsigned) {
    unsupported();
}

unsigned MultiDeviceColor::getColorTemperatureMin() {
    unsupported();
}

unsigned MultiDeviceColor::getColorTemperatureMax() {
    unsupported();
}

void MultiDeviceColor::getColorTemperatureRange(unsigned&, unsigned&) {
    unsupported();
}

unsigned MultiDeviceColor::getColorEnable() {
    unsupported();
}

void MultiDeviceColor::setColorEnable(unsigned) {
    unsupported();
}

bool MultiDeviceColor::recalcColorXY() {
    unsupported();
}

bool MultiDeviceColor::recalcColorSat() {
    unsupported();
}

Gamut MultiDeviceColor::getGamut(std::wstring) {
    unsupported();
}

void MultiDeviceColor::overwriteMaxDrives(Gamut) {
    unsupported();
}

const std::vector<TestPatternItem>& MultiDeviceColor::getColorAdjustmentList() {
    unsupported();
}

std::vector<ColorInterface::ColorAdjustmentType> MultiDeviceColor::getColorAdjustmentTypes() {
    unsupported();
}
// ---- control

MultiDeviceProjectorControl::MultiDeviceProjectorControl(MultiDevice* group) : ControlInterface(group) {}

MultiDeviceProjectorControl::~MultiDeviceProjectorControl() = default;

MultiDevice* MultiDeviceProjectorControl::group() const {
    return dynamic_cast<MultiDevice*>(getDevice());
}

void MultiDeviceProjectorControl::setFactoryDefault(unsigned) {}

int MultiDeviceProjectorControl::getInputSignal() {
    return 0;
}

const std::vector<TestPatternItem>& MultiDeviceProjectorControl::getInputSignalList() {
    return m_inputSignals;
}

void MultiDeviceProjectorControl::setInputSignal(unsigned input) {
    if (MultiDevice* devices = group()) {
        SetInputSignal operation(input);
        devices->applyOperation(operation);
    }
}

std::wstring MultiDeviceProjectorControl::getSignalStatus() {
    return std::wstring();
}

std::wstring MultiDeviceProjectorControl::getOptionalInputSignalDescription(unsigned) {
    return L"Error";
}

int MultiDeviceProjectorControl::getShutter() {
    return 0;
}

void MultiDeviceProjectorControl::setShutter(unsigned closed) {
    if (MultiDevice* devices = group()) {
        SetShutter operation(closed);
        devices->applyOperation(operation);
    }
}

int MultiDeviceProjectorControl::getPower() {
    return 0;
}

std::wstring MultiDeviceProjectorControl::getSlotString(char, std::wstring) {
    return std::wstring();
}

bool MultiDeviceProjectorControl::setPower(unsigned on) {
    SetPower operation(on != 0);
    if (MultiDevice* devices = group())
        devices->applyOperation(operation);
    return operation.allSucceeded();
}

bool MultiDeviceProjectorControl::requestAutoSetup() {
    RequestAutoSetup operation;
    if (MultiDevice* devices = group())
        devices->applyOperation(operation);
    return operation.allSucceeded();
}

int MultiDeviceProjectorControl::isAutoSetupEnabled() {
    return 0;
}

int MultiDeviceProjectorControl::isSourceLocked() {
    return 1;
}

void MultiDeviceProjectorControl::setSourceLocked(int) {}

unsigned MultiDeviceProjectorControl::getAutomaticInputCycling() {
    return 0;
}

void MultiDeviceProjectorControl::setAutomaticInputCycling(unsigned cycling) {
    if (MultiDevice* devices = group()) {
        SetAutomaticInputCycling operation(cycling);
        devices->applyOperation(operation);
    }
}

// ---- on-screen menu

MultiDeviceOSD::MultiDeviceOSD(Device* group) : OSDInterface(group) {}

MultiDeviceOSD::~MultiDeviceOSD() = default;

bool MultiDeviceOSD::isMenuDisplayed() {
    return false;
}

void MultiDeviceOSD::enableMenu(bool enable) {
    fanOut<OSDInterface>(*this, [&](OSDInterface& member) { member.enableMenu(enable); });
}

// ---- remote

MultiDeviceRemote::MultiDeviceRemote(Device* group) : RemoteInterface(group) {}

MultiDeviceRemote::~MultiDeviceRemote() = default;

void MultiDeviceRemote::sendKeyCode(int code) {
    if (auto* group = dynamic_cast<MultiDevice*>(getDevice())) {
        SendKeyCode operation(code);
        group->applyOperation(operation);
    }
}

void MultiDeviceRemote::sendOSD(int code) {
    if (auto* group = dynamic_cast<MultiDevice*>(getDevice())) {
        SendOSD operation(code);
        group->applyOperation(operation);
    }
}

// ---- tiling

MultiDeviceTiling::MultiDeviceTiling(Device* group) : TilingInterface(group) {}

MultiDeviceTiling::~MultiDeviceTiling() = default;

bool MultiDeviceTiling::getEnabled() {
    return false;
}

void MultiDeviceTiling::setEnabled(bool enabled) {
    fanOut<TilingInterface>(*this, [&](TilingInterface& member) { member.setEnabled(enabled); });
}

int MultiDeviceTiling::getNumberOfRows() {
    return 0;
}

void MultiDeviceTiling::setNumberOfRows(int rows) {
    fanOut<TilingInterface>(*this, [&](TilingInterface& member) { member.setNumberOfRows(rows); });
}

int MultiDeviceTiling::getNumberOfColumns() {
    return 0;
}

void MultiDeviceTiling::setNumberOfColumns(int columns) {
    fanOut<TilingInterface>(*this, [&](TilingInterface& member) { member.setNumberOfColumns(columns); });
}

int MultiDeviceTiling::getRowNumber() {
    return 0;
}

void MultiDeviceTiling::setRowNumber(int row) {
    fanOut<TilingInterface>(*this, [&](TilingInterface& member) { member.setRowNumber(row); });
}

int MultiDeviceTiling::getColumnNumber() {
    return 0;
}

void MultiDeviceTiling::setColumnNumber(int column) {
    fanOut<TilingInterface>(*this, [&](TilingInterface& member) { member.setColumnNumber(column); });
}
