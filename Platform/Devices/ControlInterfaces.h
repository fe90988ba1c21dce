#pragma once

#include "Devices/Export.h"
#include "Devices/Values.h"
#include "Common/Point.h"
#include "DeviceHub/BaseInterface.h"
#include <list>
#include <string>
#include <vector>

// The interfaces that read a device's status, control its power, shutter and inputs, tell a
// modelled device where it stands and hand content to an image generator.

class IGContentProxy;

class PLATFORMDEVICES_EXPORT StatusInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit StatusInterface(Device* device);
    ~StatusInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual int getLampCounter() = 0;
    virtual std::vector<int> getLampHours() = 0;
    virtual int getProjectorHours() = 0;
    virtual int getImageProcessorTemperature() = 0;
    virtual int getPanelDriverTemperature() = 0;
    virtual int getBackplaneTemperature() = 0;
    virtual int getPostProcessingTemperature() = 0;
    virtual int getPlyraFPGATemperature() = 0;
    virtual std::wstring getSoftware() = 0;
    virtual std::wstring getModel() = 0;
    virtual std::wstring getSerialNumber() = 0;
    /// (width, height); fewer than two values mean the device does not know.
    virtual std::vector<int> getNativeResolution() = 0;
    virtual std::wstring getSampleRate() = 0;
    virtual std::wstring getSyncType() = 0;
    virtual int getLampIntakeTemperature() = 0;
    virtual int getLampExhaustTemperature() = 0;
    virtual int getDMDHeatsinkTemperature() = 0;
    virtual bool getAllTemperatures(std::vector<std::wstring>& names, std::vector<int>& values) = 0;
    virtual std::wstring getSync() = 0;
    virtual int getLampOvertempIndicator() = 0;
    /// The base reports no errors: it clears the list and answers 0.
    virtual int getErrorList(std::list<ErrorStruct>& errors);
    /// The base sets `status` to 0 and answers "".
    virtual std::wstring getErrorStatus(int& status);
    virtual bool supportsWebUserInterface() const;
};

class PLATFORMDEVICES_EXPORT ControlInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit ControlInterface(Device* device);
    ~ControlInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void setFactoryDefault(unsigned what) = 0;
    virtual int getInputSignal() = 0;
    /// The inputs (number, name); valid until the next call.
    virtual const std::vector<TestPatternItem>& getInputSignalList() = 0;
    virtual void setInputSignal(unsigned input) = 0;
    virtual std::wstring getSignalStatus() = 0;
    virtual std::wstring getOptionalInputSignalDescription(unsigned input) = 0;
    /// Non-zero: the shutter is closed.
    virtual int getShutter() = 0;
    virtual void setShutter(unsigned closed) = 0;
    /// 0 off, 1 on, 10 cooling down, 11 warming up.
    virtual int getPower() = 0;
    virtual bool setPower(unsigned on) = 0;
    virtual bool requestAutoSetup() = 0;
    virtual int isAutoSetupEnabled() = 0;
    virtual int isSourceLocked() = 0;
    virtual void setSourceLocked(int locked) = 0;
    virtual unsigned getAutomaticInputCycling() = 0;
    virtual void setAutomaticInputCycling(unsigned cycling) = 0;
    /// Kept for implementations that declare one more operation; does nothing.
    virtual void reservedControlOperation();

protected:
    /// What getInputSignalList answers; the implementation fills it.
    std::vector<TestPatternItem> m_inputSignals;
};

/// Tells a device that has a model of itself its position and orientation.
class PLATFORMDEVICES_EXPORT ModelInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit ModelInterface(Device* device);
    ~ModelInterface() override;
    const std::wstring& getInterfaceType() const override;

    /// True when the device took the new pose.
    virtual bool updatePositionOrientation(Point<double, 3> position, Point<double, 3> orientation) = 0;
    /// The same with the perspective (its numbers as the device reads them) sent first.
    virtual bool updatePerspectivePositionOrientation(std::vector<float> perspective, Point<double, 3> position,
                                                      Point<double, 3> orientation) = 0;
};

/// The content store of an image generator: named content items, one of them shown.
class PLATFORMDEVICES_EXPORT IGInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit IGInterface(Device* device);
    ~IGInterface() override;
    const std::wstring& getInterfaceType() const override;

    /// Stores `content` (borrowed; may be null) under `name`; true when the device took it.
    virtual bool addContent(const std::wstring& name, IGContentProxy* content) = 0;
    /// Shows the item stored under `name`; true when the device has it.
    virtual bool selectContent(const std::wstring& name) = 0;
};
