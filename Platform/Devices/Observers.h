#pragma once

#include "Devices/Export.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/Values.h"
#include "DeviceHub/BaseInterface.h"
#include <string>
#include <vector>

// The observers of the feature interfaces. Every operation has an empty body, so an observer
// overrides only what it listens to; the leading operations that no interface calls are kept as
// such no-ops so that the called ones stand where the interfaces expect them. Interfaces call
// them on the thread that received the device's notification; the lists passed live only for
// the call unless the text says otherwise.

/// Power, shutter, inputs and auto set-up.
class PLATFORMDEVICES_EXPORT ControlObserver : public Observer {
public:
    ~ControlObserver() override;
    virtual void reserved0() {}
    virtual void reserved1() {}
    virtual void reserved2() {}
    virtual void autoSetupEnabledChanged(bool) {}
    virtual void powerChanged(unsigned) {}
    virtual void shutterChanged(unsigned) {}
    /// An index into the input list.
    virtual void inputChanged(unsigned) {}
    virtual void reserved3() {}
    /// The interface's own input list.
    virtual void inputListChanged(const std::vector<TestPatternItem>&) {}
    virtual void powerNameChanged(const std::wstring&) {}
    virtual void shutterNameChanged(const std::wstring&) {}
    virtual void inputEnabledChanged(bool) {}
};

/// The built-in test patterns.
class PLATFORMDEVICES_EXPORT TestPatternObserver : public Observer {
public:
    ~TestPatternObserver() override;
    virtual void reserved0() {}
    virtual void reserved1() {}
    virtual void reserved2() {}
    virtual void reserved3() {}
    /// An index into the pattern list.
    virtual void patternChanged(unsigned) {}
    /// The interface's own pattern list.
    virtual void patternListChanged(const std::vector<TestPatternItem>&) {}
    virtual void enabledChanged(bool) {}
};

class PLATFORMDEVICES_EXPORT DynamicStatusObserver : public Observer {
public:
    ~DynamicStatusObserver() override;
    virtual void reserved0() {}
    virtual void reserved1() {}
    virtual void reserved2() {}
    virtual void groupsChanged(const std::vector<StatusGroup>&) {}
    virtual void itemsChanged(const std::vector<StatusItem>&) {}
    virtual void alarms(const std::vector<StatusItem>&) {}
};

/// Stored by lamp interfaces; no interface calls it.
class PLATFORMDEVICES_EXPORT LampObserver : public Observer {
public:
    ~LampObserver() override;
};

/// The lamp's motors, intensity and automatic alignment.
class PLATFORMDEVICES_EXPORT LampLOCObserver : public Observer {
public:
    ~LampLOCObserver() override;
    virtual void reserved0() {}
    virtual void reserved1() {}
    virtual void reserved2() {}
    virtual void xPositionChanged(int) {}
    virtual void xMinimumChanged(int) {}
    virtual void xMaximumChanged(int) {}
    virtual void yPositionChanged(int) {}
    virtual void yMinimumChanged(int) {}
    virtual void yMaximumChanged(int) {}
    virtual void zPositionChanged(int) {}
    virtual void zMinimumChanged(int) {}
    virtual void zMaximumChanged(int) {}
    virtual void intensityChanged(int) {}
    virtual void autoAlignmentProgress(int) {}
    virtual void autoAlignmentRunning(bool) {}
};

class PLATFORMDEVICES_EXPORT LanguageObserver : public Observer {
public:
    ~LanguageObserver() override;
    virtual void reserved0() {}
    virtual void reserved1() {}
    virtual void reserved2() {}
    virtual void languageChanged(LanguageInterface::Language) {}
};

/// Each lens axis in turn (horizontal offset, vertical offset, focus, zoom): enabled, minimum,
/// maximum, value.
class PLATFORMDEVICES_EXPORT LensObserver : public Observer {
public:
    ~LensObserver() override;
    virtual void horizontalOffsetEnabled(bool) {}
    virtual void horizontalOffsetMinimum(int) {}
    virtual void horizontalOffsetMaximum(int) {}
    virtual void horizontalOffsetValue(int) {}
    virtual void verticalOffsetEnabled(bool) {}
    virtual void verticalOffsetMinimum(int) {}
    virtual void verticalOffsetMaximum(int) {}
    virtual void verticalOffsetValue(int) {}
    virtual void focusEnabled(bool) {}
    virtual void focusMinimum(int) {}
    virtual void focusMaximum(int) {}
    virtual void focusValue(int) {}
    virtual void zoomEnabled(bool) {}
    virtual void zoomMinimum(int) {}
    virtual void zoomMaximum(int) {}
    virtual void zoomValue(int) {}
};

class PLATFORMDEVICES_EXPORT MenuObserver : public Observer {
public:
    ~MenuObserver() override;
    virtual void menuChanged(Menu) {}
    virtual void menuItemChanged(MenuItem) {}
};

class PLATFORMDEVICES_EXPORT NetworkObserver : public Observer {
public:
    ~NetworkObserver() override;
    virtual void ipAddressChanged(const std::string&) {}
    virtual void netMaskChanged(const std::string&) {}
    virtual void gatewayChanged(const std::string&) {}
    virtual void dhcpChanged(bool) {}
    /// Whether an address change went through.
    virtual void addressChangeDone(bool) {}
};
