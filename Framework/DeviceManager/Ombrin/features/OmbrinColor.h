#pragma once

#include "Devices/FeatureInterfaces.h"
#include <memory>
#include <string>
#include <vector>

namespace Jaydev {
class JsonInterpreter;
}

/// The colour interface of the family, which has one colour setting: the colour enable value
/// ("CLE"). Everything else answers fixed values (0, false, all-zero gamuts, empty lists) and
/// sends nothing. It has no observer.
///
/// Thread rule: any thread may call it; the colour enable calls are one exchange each,
/// serialised by the shared interpreter; the lists are never filled, so reading them is safe
/// from any thread.
class OmbrinColor : public ColorInterface {
public:
    explicit OmbrinColor(Device* device);
    OmbrinColor(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinColor(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    ~OmbrinColor() override;

    bool isColorMatcherEnabled() override;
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
    void setSelectedColorAdjustment(int value) override;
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
    /// "CLE" read as unsigned; 0 when the projector does not answer; a negative number raises
    /// "Negative integer can not be converted to unsigned integer".
    unsigned getColorEnable() override;
    void setColorEnable(unsigned enable) override;
    bool recalcColorXY() override;
    bool recalcColorSat() override;
    Gamut getGamut(std::wstring name) override;
    void setGamut(std::wstring name, Gamut gamut) override;
    void overwriteMaxDrives(Gamut gamut) override;
    const std::vector<TestPatternItem>& getColorAdjustmentList() override;
    std::vector<ColorAdjustmentType> getColorAdjustmentTypes() override;

private:
    const bool m_constructionFlag = false;
    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    const std::vector<ColorAdjustmentType> m_adjustmentTypes;  // never filled
};
