/*
 * Declares abstract contracts for reading and moving a projector's lens, running its lamp and
 * aligning the lamp by motor. A caller typically reads whether a setting is enabled and what its
 * limits are, then sets a value. Results come back as return values, through reference parameters
 * or as references to lists, so their lifetimes differ. Each class is bound to a device at
 * construction and reports its type as text. The operations are pure virtual, so a concrete class
 * must implement them all before it can be created.
 */
#pragma once

#include "Devices/Export.h"
#include "Devices/Values.h"
#include "DeviceHub/BaseInterface.h"
#include <string>
#include <vector>

// The lens and lamp interfaces of projectors. Each operation blocks until the device answered.

/// The four lens axes as absolute positions, their ranges and whether each can be moved.
class PLATFORMDEVICES_EXPORT LensInterface : public BaseInterface {
public:
    // Holds the class name as text, so renaming the class would also change the name that peers
    // see.
    static const std::wstring interfaceTypeName;
    // Explicit, so a Device pointer never turns into an interface by accident; the pointer is
    // handed on to BaseInterface.
    explicit LensInterface(Device* device);
    ~LensInterface() override;
    // Answers a reference to the static name, so the string outlives any single interface object.
    const std::wstring& getInterfaceType() const override;

    // Positions are absolute, not steps: to move by 10 from 200, pass 210.
    virtual void setFocus(int value) = 0;
    virtual int getFocus() = 0;
    virtual int getFocusMax() = 0;
    virtual int getFocusMin() = 0;
    // Minimum comes first in the range calls; both parameters are int, so swapped arguments would
    // compile unnoticed.
    virtual void getFocusRange(int& min, int& max) = 0;
    virtual bool isFocusEnabled() = 0;
    virtual void setZoom(int value) = 0;
    virtual int getZoom() = 0;
    virtual int getZoomMax() = 0;
    virtual int getZoomMin() = 0;
    virtual void getZoomRange(int& min, int& max) = 0;
    virtual bool isZoomEnabled() = 0;
    // The offsets: getter before setter, minimum and maximum written into a reference.
    virtual int getHorizontalOffset() = 0;
    virtual void setHorizontalOffset(int value) = 0;
    virtual void getHorizontalOffsetRange(int& min, int& max) = 0;
    // Unlike getFocusMin and getZoomMin, the offset limits are written into the argument and
    // nothing is returned.
    virtual void getHorizontalOffsetMin(int& min) = 0;
    virtual void getHorizontalOffsetMax(int& max) = 0;
    virtual bool isHorizontalOffsetEnabled() = 0;
    virtual int getVerticalOffset() = 0;
    virtual void setVerticalOffset(int value) = 0;
    virtual void getVerticalOffsetRange(int& min, int& max) = 0;
    virtual void getVerticalOffsetMin(int& min) = 0;
    virtual void getVerticalOffsetMax(int& max) = 0;
    virtual bool isVerticalOffsetEnabled() = 0;
    /// Value, minimum and maximum of focus, zoom, horizontal and vertical offset, and whether
    /// each can be moved.
    virtual bool getLensValues(int& focus, int& focusMin, int& focusMax, int& zoom, int& zoomMin, int& zoomMax,
                               int& horizontal, int& horizontalMin, int& horizontalMax, int& vertical, int& verticalMin,
                               int& verticalMax, bool& focusEnabled, bool& zoomEnabled, bool& horizontalEnabled,
                               bool& verticalEnabled) = 0;
};

/// Lamp power, intensity, aperture, iris, modes and history.
class PLATFORMDEVICES_EXPORT LampInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit LampInterface(Device* device);
    ~LampInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual bool isLampPowerEnabled() = 0;
    virtual int getLampPower() = 0;
    virtual int getLampPowerMin() = 0;
    virtual int getLampPowerMax() = 0;
    virtual void getLampPowerRange(int& min, int& max) = 0;
    // An overload that answers text. A derived class that declares just one of the two hides the
    // other for calls made through the derived type.
    virtual std::wstring getLampPowerRange() = 0;
    // Takes unsigned although the getter and limits are int, so a negative argument would silently
    // convert to a huge value; check the sign before calling.
    virtual void setLampPower(unsigned power) = 0;
    virtual bool isIntensityEnabled() = 0;
    virtual int getIntensity() = 0;
    virtual int getIntensityMin() = 0;
    virtual int getIntensityMax() = 0;
    virtual void getIntensityRange(int& min, int& max) = 0;
    virtual void setIntensity(unsigned intensity) = 0;
    virtual bool isApertureEnabled() = 0;
    virtual int getAperture() = 0;
    virtual int getApertureMin() = 0;
    virtual int getApertureMax() = 0;
    // The control type is int in both getter and setter, unlike the aperture value, whose setter
    // takes unsigned.
    virtual int getApertureControlType() = 0;
    virtual void getApertureRange(int& min, int& max) = 0;
    // Answers a reference, not a copy: the list belongs to the implementation, so copy it if it
    // must outlast the interface.
    virtual const std::vector<TestPatternItem>& getApertureModeList() = 0;
    virtual void setAperture(unsigned aperture) = 0;
    virtual void adjustAperture(unsigned step) = 0;
    virtual void setApertureControlType(int type) = 0;
    virtual bool isDynamicIrisAvailable() = 0;
    // Separate from isDynamicIrisAvailable, so an implementation must answer both questions.
    virtual bool isDynamicIrisModeEnabled() = 0;
    virtual int getDynamicIrisMode() = 0;
    virtual void setDynamicIrisMode(unsigned mode) = 0;
    virtual int getLampMode() = 0;
    virtual int getLampLimit() = 0;
    virtual int getConditioning() = 0;
    virtual int getMessageEnable() = 0;
    virtual int getSize() = 0;
    virtual int getStatus() = 0;
    // As with the aperture modes, the caller receives a reference to a list it does not own.
    virtual const std::vector<TestPatternItem>& getLampModeList() = 0;
    virtual void setLampMode(unsigned mode) = 0;
    virtual void setConditioning(unsigned conditioning) = 0;
    virtual void setMessageEnable(unsigned enable) = 0;
    virtual void setSize(unsigned size) = 0;
    // Read and written as text; this interface fixes no format for it.
    virtual std::wstring getLampChanged() = 0;
    virtual std::wstring getLOCModule() = 0;
    virtual void setLampChanged(const std::wstring& when) = 0;
    virtual void setLOCModule(const std::wstring& module) = 0;
    /// Thirteen int settings, one unsigned, two more ints.
    virtual bool getSettings(int& s0, int& s1, int& s2, int& s3, int& s4, int& s5, int& s6, int& s7, int& s8, int& s9,
                             int& s10, int& s11, int& s12, unsigned& u0, int& s13, int& s14) = 0;
    // The flags arrive through references and are told apart by position alone. The returned bool
    // is a separate result.
    virtual bool getEnabledSettings(bool& e0, bool& e1, bool& e2, bool& e3, bool& e4) = 0;
    // The caller supplies and keeps the vector, unlike the mode lists, which are answered by
    // reference.
    virtual void getLampHistory(std::vector<LampHistoryBean>& history) = 0;
};

/// The lamp's alignment motors and its automatic alignment.
class PLATFORMDEVICES_EXPORT LampLOCInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit LampLOCInterface(Device* device);
    ~LampLOCInterface() override;
    const std::wstring& getInterfaceType() const override;

    // Starting and watching are separate calls: progress and the running state are polled through
    // getAutomaticLampLOCProgress and isAutomaticLampLOCRunning.
    virtual void startAutomaticLampLOC() = 0;
    virtual void stopAutomaticLampLOC() = 0;
    virtual bool isAutomaticLampLOCRunning() = 0;
    virtual int getXMotorPosition() = 0;
    virtual int getXMotorPositionMin() = 0;
    virtual int getXMotorPositionMax() = 0;
    // Each motor has its own limits, so a position valid for X need not be valid for Y or Z.
    virtual void setXMotorPosition(int position) = 0;
    virtual int getYMotorPosition() = 0;
    virtual int getYMotorPositionMin() = 0;
    virtual int getYMotorPositionMax() = 0;
    virtual void setYMotorPosition(int position) = 0;
    virtual int getZMotorPosition() = 0;
    virtual int getZMotorPositionMin() = 0;
    virtual int getZMotorPositionMax() = 0;
    virtual void setZMotorPosition(int position) = 0;
    virtual int getAutomaticLampLOCProgress() = 0;
    // Read-only here: this interface declares no setter for the intensity or its limits.
    virtual int getCurrentIntensity() = 0;
    virtual int getIntensityMinimum() = 0;
    virtual int getIntensityMaximum() = 0;
};
