#pragma once

#include "DeviceManager/MultiDevice/Export.h"
#include "DeviceManager/MultiDevice/Operation.h"
#include "Devices/ControlInterfaces.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/GeometryInterfaces.h"
#include <atomic>
#include <cstdint>
#include <string>

class MultiDevice;

// The group's control, colour, menu, remote and tiling interfaces: each operation reaches every
// member that has the same interface, or answers a fixed value. Any thread may call them; calls
// through one group are serialised.

/// Colour cannot be set for a group, apart from a gamut: every other operation throws
/// DeviceException "Operation Not Supported".
class MULTIDEVICE_EXPORT MultiDeviceColor : public ColorInterface {
public:
    explicit MultiDeviceColor(MultiDevice* group);
    ~MultiDeviceColor() override;

    /// false.
    bool isColorMatcherEnabled() override;
    /// Reaches every colour member, each with its own copies of the name and the gamut.
    void setGamut(std::wstring name, Gamut gamut) override;

    int getSelectedColorAdjustment() override;
    int getRedOfRed() override;
    int getRedOfRedMin() override;
    int getRedOfRedMax() override;
    int getGreenOfRed() override;
    int getGreenOfRedMin() override;
    int getGreenOfRedMax() override;
    int getBlueOfRed() override;
    int getBlueOfRedMin() override;
    int getBlueOfRedMax() override;
    int getRedOfGreen() override;
    int getRedOfGreenMin() override;
    int getRedOfGreenMax() override;
    int getGreenOfGreen() override;
    int getGreenOfGreenMin() override;
    int getGreenOfGreenMax() override;
    int getBlueOfGreen() override;
    int getBlueOfGreenMin() override;
    int getBlueOfGreenMax() override;
    int getRedOfBlue() override;
    int getRedOfBlueMin() override;
    int getRedOfBlueMax() override;
    int getGreenOfBlue() override;
    int getGreenOfBlueMin() override;
    int getGreenOfBlueMax() override;
    int getBlueOfBlue() override;
    int getBlueOfBlueMin() override;
    int getBlueOfBlueMax() override;
    void setSelectedColorAdjustment(int adjustment) override;
    void setRedOfRed(int value) override;
    void setGreenOfRed(int value) override;
    void setBlueOfRed(int value) override;
    void setRedOfGreen(int value) override;
    void setGreenOfGreen(int value) override;
    void setBlueOfGreen(int value) override;
    void setRedOfBlue(int value) override;
    void setGreenOfBlue(int value) override;
    void setBlueOfBlue(int value) override;
    bool getSaturationValueRanges(std::vector<int>& values) override;
    bool getSaturationValues(std::vector<int>& values) override;
    void setColorXY(std::vector<int>& values, int which) override;
    unsigned getRedX() override;
    unsigned getRedY() override;
    unsigned getGreenX() override;
    unsigned getGreenY() override;
    unsigned getBlueX() override;
    unsigned getBlueY() override;
    unsigned getWhiteX() override;
    unsigned getWhiteY() override;
    void setRedX(int value) override;
    void setRedY(int value) override;
    void setGreenX(int value) override;
    void setGreenY(int value) override;
    void setBlueX(int value) override;
    void setBlueY(int value) override;
    void setWhiteX(int value) override;
    void setWhiteY(int value) override;
    unsigned getColorXYMin() override;
    unsigned getColorXYMax() override;
    bool getXYValues(std::vector<int>& values, std::wstring name) override;
    unsigned getColorTemperature() override;
    void setColorTemperature(unsigned kelvin) override;
    unsigned getColorTemperatureMin() override;
    unsigned getColorTemperatureMax() override;
    void getColorTemperatureRange(unsigned& min, unsigned& max) override;
    unsigned getColorEnable() override;
    void setColorEnable(unsigned enable) override;
    bool recalcColorXY() override;
    bool recalcColorSat() override;
    Gamut getGamut(std::wstring name) override;
    void overwriteMaxDrives(Gamut gamut) override;
    const std::vector<TestPatternItem>& getColorAdjustmentList() override;
    std::vector<ColorAdjustmentType> getColorAdjustmentTypes() override;

private:
    [[noreturn]] static void unsupported();
};

class MULTIDEVICE_EXPORT MultiDeviceProjectorControl : public ControlInterface {
public:
    explicit MultiDeviceProjectorControl(MultiDevice* group);
    ~MultiDeviceProjectorControl() override;

    void setFactoryDefault(unsigned what) override;
    int getInputSignal() override;
    /// The base's list, which a group never fills.
    const std::vector<TestPatternItem>& getInputSignalList() override;
    void setInputSignal(unsigned input) override;
    std::wstring getSignalStatus() override;
    /// "Error".
    std::wstring getOptionalInputSignalDescription(unsigned input) override;
    int getShutter() override;
    void setShutter(unsigned closed) override;
    int getPower() override;
    /// Each member gets 1 for any value but 0, else 0. False when a member answered false or
    /// failed; every member is still asked.
    bool setPower(unsigned on) override;
    /// False when a member answered false or failed; every member is still asked.
    bool requestAutoSetup() override;
    int isAutoSetupEnabled() override;
    /// 1.
    int isSourceLocked() override;
    void setSourceLocked(int locked) override;
    unsigned getAutomaticInputCycling() override;
    void setAutomaticInputCycling(unsigned cycling) override;

private:
    friend struct MultiDeviceTestAccess;

    MultiDevice* group() const;
    /// A group has no slots of its own to describe: empty text, whatever the kind and name.
    std::wstring getSlotString(char kind, std::wstring name);
};

class MULTIDEVICE_EXPORT MultiDeviceOSD : public OSDInterface {
public:
    explicit MultiDeviceOSD(Device* group);
    ~MultiDeviceOSD() override;
    bool isMenuDisplayed() override;
    void enableMenu(bool enable) override;
};

class MULTIDEVICE_EXPORT MultiDeviceRemote : public RemoteInterface {
public:
    explicit MultiDeviceRemote(Device* group);
    ~MultiDeviceRemote() override;
    void sendKeyCode(int code) override;
    void sendOSD(int code) override;
};

class MULTIDEVICE_EXPORT MultiDeviceTiling : public TilingInterface {
public:
    explicit MultiDeviceTiling(Device* group);
    ~MultiDeviceTiling() override;
    bool getEnabled() override;
    void setEnabled(bool enabled) override;
    int getNumberOfRows() override;
    void setNumberOfRows(int rows) override;
    int getNumberOfColumns() override;
    void setNumberOfColumns(int columns) override;
    int getRowNumber() override;
    void setRowNumber(int row) override;
    int getColumnNumber() override;
    void setColumnNumber(int column) override;
};

// The operations of the control, colour and remote fan-outs. Each is made on the caller's
// stack and applied to every member that has the interface; members without it are skipped.

/// The member's setGamut, given fresh copies of the name and the gamut.
class MULTIDEVICE_EXPORT SetGamut : public Operation<Device*> {
public:
    SetGamut(std::wstring name, Gamut gamut);
    void apply(Device*& member) override;

private:
    const std::wstring m_name;
    const Gamut m_gamut;
};

/// Counts the members that answered false or failed, so the group can tell.
class MULTIDEVICE_EXPORT CheckedControlOperation : public Operation<Device*> {
public:
    /// No member answered false or failed.
    bool allSucceeded() const { return m_failures.load() == 0; }
    void apply(Device*& member) override;

protected:
    virtual bool call(ControlInterface& control) = 0;

private:
    std::atomic<int> m_failures{0};
};

class MULTIDEVICE_EXPORT SetPower : public CheckedControlOperation {
public:
    explicit SetPower(bool on) : m_on(on) {}

protected:
    bool call(ControlInterface& control) override;

private:
    const bool m_on;
};

class MULTIDEVICE_EXPORT RequestAutoSetup : public CheckedControlOperation {
protected:
    bool call(ControlInterface& control) override;
};

/// A control operation that takes one unsigned value.
class MULTIDEVICE_EXPORT ControlValueOperation : public Operation<Device*> {
public:
    using Setter = void (ControlInterface::*)(unsigned);
    ControlValueOperation(Setter setter, uint32_t value) : m_setter(setter), m_value(value) {}
    void apply(Device*& member) override;

private:
    const Setter m_setter;
    const uint32_t m_value;
};

class MULTIDEVICE_EXPORT SetShutter : public ControlValueOperation {
public:
    explicit SetShutter(uint32_t value) : ControlValueOperation(&ControlInterface::setShutter, value) {}
};

class MULTIDEVICE_EXPORT SetInputSignal : public ControlValueOperation {
public:
    explicit SetInputSignal(uint32_t value) : ControlValueOperation(&ControlInterface::setInputSignal, value) {}
};

class MULTIDEVICE_EXPORT SetAutomaticInputCycling : public ControlValueOperation {
public:
    explicit SetAutomaticInputCycling(uint32_t value)
        : ControlValueOperation(&ControlInterface::setAutomaticInputCycling, value) {}
};

/// A remote operation that takes one key code.
class MULTIDEVICE_EXPORT RemoteKeyOperation : public Operation<Device*> {
public:
    using Sender = void (RemoteInterface::*)(int);
    RemoteKeyOperation(Sender sender, int32_t code) : m_sender(sender), m_code(code) {}
    void apply(Device*& member) override;

private:
    const Sender m_sender;
    const int32_t m_code;
};

class MULTIDEVICE_EXPORT SendKeyCode : public RemoteKeyOperation {
public:
    explicit SendKeyCode(int32_t code) : RemoteKeyOperation(&RemoteInterface::sendKeyCode, code) {}
};

class MULTIDEVICE_EXPORT SendOSD : public RemoteKeyOperation {
public:
    explicit SendOSD(int32_t code) : RemoteKeyOperation(&RemoteInterface::sendOSD, code) {}
};
