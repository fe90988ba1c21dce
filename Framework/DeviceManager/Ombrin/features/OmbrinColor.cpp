#include "DeviceManager/Ombrin/features/OmbrinColor.h"

#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <log4cxx/logger.h>

namespace {
const char* const kColorEnable = "CLE";
}

OmbrinColor::OmbrinColor(Device* device) : OmbrinColor(device, Ombrin::makeInterpreterFor(device)) {}

OmbrinColor::OmbrinColor(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : ColorInterface(device), m_interpreter(std::move(interpreter)) {}

OmbrinColor::OmbrinColor(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : ColorInterface(nullptr), m_constructionFlag(constructionFlag), m_interpreter(std::move(interpreter)) {}

OmbrinColor::~OmbrinColor() = default;

bool OmbrinColor::isColorMatcherEnabled() {
    return false;
}
int OmbrinColor::getSelectedColorAdjustment() {
    return 0;
}
int OmbrinColor::getRedOfRed() {
    return 0;
}
int OmbrinColor::getRedOfRedMin() {
    return 0;
}
int OmbrinColor::getRedOfRedMax() {
    return 0;
}
int OmbrinColor::getGreenOfRed() {
    return 0;
}
int OmbrinColor::getGreenOfRedMin() {
    return 0;
}
int OmbrinColor::getGreenOfRedMax() {
    return 0;
}
int OmbrinColor::getBlueOfRed() {
    return 0;
}
int OmbrinColor::getBlueOfRedMin() {
    return 0;
}
int OmbrinColor::getBlueOfRedMax() {
    return 0;
}
int OmbrinColor::getRedOfGreen() {
    return 0;
}
int OmbrinColor::getRedOfGreenMin() {
    return 0;
}
int OmbrinColor::getRedOfGreenMax() {
    return 0;
}
int OmbrinColor::getGreenOfGreen() {
    return 0;
}
int OmbrinColor::getGreenOfGreenMin() {
    return 0;
}
int OmbrinColor::getGreenOfGreenMax() {
    return 0;
}
int OmbrinColor::getBlueOfGreen() {
    return 0;
}
int OmbrinColor::getBlueOfGreenMin() {
    return 0;
}
int OmbrinColor::getBlueOfGreenMax() {
    return 0;
}
int OmbrinColor::getRedOfBlue() {
    return 0;
}
int OmbrinColor::getRedOfBlueMin() {
    return 0;
}
int OmbrinColor::getRedOfBlueMax() {
    return 0;
}
int OmbrinColor::getGreenOfBlue() {
    return 0;
}
int OmbrinColor::getGreenOfBlueMin() {
    return 0;
}
int OmbrinColor::getGreenOfBlueMax() {
    return 0;
}
int OmbrinColor::getBlueOfBlue() {
    return 0;
}
int OmbrinColor::getBlueOfBlueMin() {
    return 0;
}
int OmbrinColor::getBlueOfBlueMax() {
    return 0;
}
void OmbrinColor::setSelectedColorAdjustment(int) {}
void OmbrinColor::setRedOfRed(int) {}
void OmbrinColor::setGreenOfRed(int) {}
void OmbrinColor::setBlueOfRed(int) {}
void OmbrinColor::setRedOfGreen(int) {}
void OmbrinColor::setGreenOfGreen(int) {}
void OmbrinColor::setBlueOfGreen(int) {}
void OmbrinColor::setRedOfBlue(int) {}
void OmbrinColor::setGreenOfBlue(int) {}
void OmbrinColor::setBlueOfBlue(int) {}
bool OmbrinColor::getSaturationValueRanges(std::vector<int>&) {
    return false;
}
bool OmbrinColor::getSaturationValues(std::vector<int>&) {
    return false;
}
void OmbrinColor::setColorXY(std::vector<int>&, int) {}
unsigned OmbrinColor::getRedX() {
    return 0;
}
unsigned OmbrinColor::getRedY() {
    return 0;
}
unsigned OmbrinColor::getGreenX() {
    return 0;
}
unsigned OmbrinColor::getGreenY() {
    return 0;
}
unsigned OmbrinColor::getBlueX() {
    return 0;
}
unsigned OmbrinColor::getBlueY() {
    return 0;
}
unsigned OmbrinColor::getWhiteX() {
    return 0;
}
unsigned OmbrinColor::getWhiteY() {
    return 0;
}
void OmbrinColor::setRedX(int) {}
void OmbrinColor::setRedY(int) {}
void OmbrinColor::setGreenX(int) {}
void OmbrinColor::setGreenY(int) {}
void OmbrinColor::setBlueX(int) {}
void OmbrinColor::setBlueY(int) {}
void OmbrinColor::setWhiteX(int) {}
void OmbrinColor::setWhiteY(int) {}
unsigned OmbrinColor::getColorXYMin() {
    return 0;
}
unsigned OmbrinColor::getColorXYMax() {
    return 0;
}
bool OmbrinColor::getXYValues(std::vector<int>&, std::wstring) {
    return false;
}
unsigned OmbrinColor::getColorTemperature() {
    return 0;
}
void OmbrinColor::setColorTemperature(unsigned) {}
unsigned OmbrinColor::getColorTemperatureMin() {
    return 0;
}
unsigned OmbrinColor::getColorTemperatureMax() {
    return 0;
}
void OmbrinColor::getColorTemperatureRange(unsigned&, unsigned&) {}

unsigned OmbrinColor::getColorEnable() {
    return Ombrin::readUnsigned(Ombrin::getResult(*m_interpreter, kColorEnable));
}

void OmbrinColor::setColorEnable(unsigned enable) {
    m_interpreter->setValue(kColorEnable, Json::Value(enable));
}

bool OmbrinColor::recalcColorXY() {
    return false;
}
bool OmbrinColor::recalcColorSat() {
    return false;
}
Gamut OmbrinColor::getGamut(std::wstring) {
    return Gamut();
}
void OmbrinColor::setGamut(std::wstring, Gamut) {}
void OmbrinColor::overwriteMaxDrives(Gamut) {}

const std::vector<TestPatternItem>& OmbrinColor::getColorAdjustmentList() {
    return m_colorAdjustments;
}

std::vector<ColorInterface::ColorAdjustmentType> OmbrinColor::getColorAdjustmentTypes() {
    return m_adjustmentTypes;
}
