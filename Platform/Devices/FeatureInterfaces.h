#pragma once

#include "Devices/Export.h"
#include "Devices/Values.h"
#include "DeviceHub/BaseInterface.h"
#include "Common/Point.h"
#include <cstdint>
#include <string>
#include <vector>

// The feature interfaces of projectors: colour, gamma, dynamic status, menus and the on-screen
// display, remote keys, network settings, firmware, the interrogator and the relative lens.
// Each operation blocks until the device answered; failures are exceptions of the
// communicator's or the system's family.

/// The colour matrix, primaries, temperature and gamuts of a device.
class PLATFORMDEVICES_EXPORT ColorInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit ColorInterface(Device* device);
    ~ColorInterface() override;
    const std::wstring& getInterfaceType() const override;

    /// Travels as an int.
    enum ColorAdjustmentType : int32_t {};

    virtual bool isColorMatcherEnabled() = 0;
    virtual int getSelectedColorAdjustment() = 0;
    /// The matrix: each first primary of each second primary, as value, minimum and maximum.
    virtual int getRedOfRed() = 0;
    virtual int getRedOfRedMin() = 0;
    virtual int getRedOfRedMax() = 0;
    virtual int getGreenOfRed() = 0;
    virtual int getGreenOfRedMin() = 0;
    virtual int getGreenOfRedMax() = 0;
    virtual int getBlueOfRed() = 0;
    virtual int getBlueOfRedMin() = 0;
    virtual int getBlueOfRedMax() = 0;
    virtual int getRedOfGreen() = 0;
    virtual int getRedOfGreenMin() = 0;
    virtual int getRedOfGreenMax() = 0;
    virtual int getGreenOfGreen() = 0;
    virtual int getGreenOfGreenMin() = 0;
    virtual int getGreenOfGreenMax() = 0;
    virtual int getBlueOfGreen() = 0;
    virtual int getBlueOfGreenMin() = 0;
    virtual int getBlueOfGreenMax() = 0;
    virtual int getRedOfBlue() = 0;
    virtual int getRedOfBlueMin() = 0;
    virtual int getRedOfBlueMax() = 0;
    virtual int getGreenOfBlue() = 0;
    virtual int getGreenOfBlueMin() = 0;
    virtual int getGreenOfBlueMax() = 0;
    virtual int getBlueOfBlue() = 0;
    virtual int getBlueOfBlueMin() = 0;
    virtual int getBlueOfBlueMax() = 0;
    virtual void setSelectedColorAdjustment(int adjustment) = 0;
    virtual void setRedOfRed(int value) = 0;
    virtual void setGreenOfRed(int value) = 0;
    virtual void setBlueOfRed(int value) = 0;
    virtual void setRedOfGreen(int value) = 0;
    virtual void setGreenOfGreen(int value) = 0;
    virtual void setBlueOfGreen(int value) = 0;
    virtual void setRedOfBlue(int value) = 0;
    virtual void setGreenOfBlue(int value) = 0;
    virtual void setBlueOfBlue(int value) = 0;
    /// Exactly 18 values make a valid answer.
    virtual bool getSaturationValueRanges(std::vector<int>& values) = 0;
    /// Exactly 9 values make a valid answer.
    virtual bool getSaturationValues(std::vector<int>& values) = 0;
    virtual void setColorXY(std::vector<int>& values, int which) = 0;
    virtual unsigned getRedX() = 0;
    virtual unsigned getRedY() = 0;
    virtual unsigned getGreenX() = 0;
    virtual unsigned getGreenY() = 0;
    virtual unsigned getBlueX() = 0;
    virtual unsigned getBlueY() = 0;
    virtual unsigned getWhiteX() = 0;
    virtual unsigned getWhiteY() = 0;
    virtual void setRedX(int value) = 0;
    virtual void setRedY(int value) = 0;
    virtual void setGreenX(int value) = 0;
    virtual void setGreenY(int value) = 0;
    virtual void setBlueX(int value) = 0;
    virtual void setBlueY(int value) = 0;
    virtual void setWhiteX(int value) = 0;
    virtual void setWhiteY(int value) = 0;
    virtual unsigned getColorXYMin() = 0;
    virtual unsigned getColorXYMax() = 0;
    /// Exactly 8 values make a valid answer.
    virtual bool getXYValues(std::vector<int>& values, std::wstring name) = 0;
    virtual unsigned getColorTemperature() = 0;
    virtual void setColorTemperature(unsigned kelvin) = 0;
    virtual unsigned getColorTemperatureMin() = 0;
    virtual unsigned getColorTemperatureMax() = 0;
    virtual void getColorTemperatureRange(unsigned& min, unsigned& max) = 0;
    virtual unsigned getColorEnable() = 0;
    virtual void setColorEnable(unsigned enable) = 0;
    virtual bool recalcColorXY() = 0;
    virtual bool recalcColorSat() = 0;
    virtual Gamut getGamut(std::wstring name) = 0;
    virtual void setGamut(std::wstring name, Gamut gamut) = 0;
    virtual void overwriteMaxDrives(Gamut gamut) = 0;
    /// The colour adjustments (number, name); valid until the next call.
    virtual const std::vector<TestPatternItem>& getColorAdjustmentList() = 0;
    virtual std::vector<ColorAdjustmentType> getColorAdjustmentTypes() = 0;

protected:
    /// What getColorAdjustmentList answers; the implementation fills it.
    std::vector<TestPatternItem> m_colorAdjustments;
};

/// The gamma curve of a device.
class PLATFORMDEVICES_EXPORT GammaInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit GammaInterface(Device* device);
    ~GammaInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual int getType() = 0;
    virtual void setType(int type) = 0;
    virtual int getGamma() = 0;
    virtual void setGamma(int gamma) = 0;
    virtual int getGammaCorrection() = 0;
    virtual void setGammaCorrection(int correction) = 0;
    virtual void getGammaCorrectionRange(int& first, int& second) = 0;
    virtual int getSlope() = 0;
    virtual void setSlope(int slope) = 0;
};

/// Status values in groups the device defines. Everything returned is new and owned by the caller.
class PLATFORMDEVICES_EXPORT DynamicStatusInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit DynamicStatusInterface(Device* device);
    ~DynamicStatusInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual std::vector<StatusGroup*>* getStatusGroups() = 0;
    virtual std::vector<StatusItem*>* getStatusItems(const std::string& group) = 0;
    virtual StatusItem* getStatusItem(const std::string& group, int index) = 0;
    virtual StatusSystem* getStatusSystem() = 0;
};

/// The device's own on-screen menu.
class PLATFORMDEVICES_EXPORT OSDInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit OSDInterface(Device* device);
    ~OSDInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual bool isMenuDisplayed() = 0;
    virtual void enableMenu(bool enable) = 0;
};

/// Keys of the device's remote control.
class PLATFORMDEVICES_EXPORT RemoteInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit RemoteInterface(Device* device);
    ~RemoteInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void sendKeyCode(int code) = 0;
    virtual void sendOSD(int code) = 0;
};

/// The language of the device's menus.
class PLATFORMDEVICES_EXPORT LanguageInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit LanguageInterface(Device* device);
    ~LanguageInterface() override;
    const std::wstring& getInterfaceType() const override;

    /// The languages 0 to 7 as the device numbers them; 99 for a number with no language.
    enum Language : int32_t {
        Language0 = 0,
        Language1 = 1,
        Language2 = 2,
        Language3 = 3,
        Language4 = 4,
        Language5 = 5,
        Language6 = 6,
        Language7 = 7,
        NoLanguage = 99
    };

protected:
    virtual Language getLanguage() = 0;
    virtual void setLanguage(Language language) = 0;
};

/// Lens moves that run until stopped, or by one step.
class PLATFORMDEVICES_EXPORT RelativeLensInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit RelativeLensInterface(Device* device);
    ~RelativeLensInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void startFocusMove(bool forward) = 0;
    virtual void stopFocusMove() = 0;
    virtual void stepFocusMove(int steps) = 0;
    virtual void startZoomMove(bool forward) = 0;
    virtual void stopZoomMove() = 0;
    virtual void stepZoomMove(int steps) = 0;
    virtual void startHorizontalOffsetMove(bool forward) = 0;
    virtual void stopHorizontalOffsetMove() = 0;
    virtual void stepHorizontalOffsetMove(int steps) = 0;
    virtual void startVerticalOffsetMove(bool forward) = 0;
    virtual void stopVerticalOffsetMove() = 0;
    virtual void stepVerticalOffsetMove(int steps) = 0;
};

/// The device's menus by code, and setting their items.
class PLATFORMDEVICES_EXPORT MenuInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit MenuInterface(Device* device);
    ~MenuInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual Menu getMenu(const std::string& code) = 0;
    virtual void set(const std::string& code, int value) = 0;
    virtual void set(const std::string& code, const std::wstring& value) = 0;
    virtual void deregisterNotifications() = 0;
};

/// The device's own network settings (dotted decimal texts).
class PLATFORMDEVICES_EXPORT NetworkInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit NetworkInterface(Device* device);
    ~NetworkInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual bool setAddress(bool dhcp, std::string ip, std::string mask, std::string gateway) = 0;
    virtual std::string getIpAddress() = 0;
    virtual std::string getNetMask() = 0;
    virtual std::string getGateway() = 0;
    virtual bool getDHCP() = 0;
};

/// Firmware updates; progress goes to the caller's EventStatus.
class PLATFORMDEVICES_EXPORT FirmwareInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit FirmwareInterface(Device* device);
    ~FirmwareInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void updateFirmware(const std::wstring& path, EventStatus* status) = 0;
    virtual void updateFirmware(const std::wstring& path) = 0;
    virtual void cancelUpdate() = 0;
    virtual void verifyFirmware(bool& valid, std::wstring& message) = 0;
    virtual void updateStatus(EventStatus* status) = 0;
    virtual int getPercentComplete() = 0;
    virtual void restart() = 0;
};

/// The device's self-check.
class PLATFORMDEVICES_EXPORT InterrogatorInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit InterrogatorInterface(Device* device);
    ~InterrogatorInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void startInterrogator() = 0;
    /// New, owned by the caller.
    virtual InterrogatorStatus* getStatus() = 0;
    virtual std::wstring getUrl() = 0;
};
