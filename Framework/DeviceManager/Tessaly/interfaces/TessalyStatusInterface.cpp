/*
 * Answers status queries for an output from very little data: the size comes from the dimensions
 * given at construction, three text queries return a fixed label, and the rest log a debug line
 * and return a neutral value. No method changes the object or depends on another having run, so
 * they can be called in any order.
 */
#include "DeviceManager/Tessaly/interfaces/TessalyStatusInterface.h"

#include "DeviceManager/Tessaly/plugin/TessalyLoggers.h"

namespace Halvane {

namespace {

// Logged at debug level, so a caller that polls these values does not fill a log kept at a higher
// level.
void notImplemented(const char* operation) {
    LOG4CXX_DEBUG(TessalyLoggers::statusInterface, "TessalyStatusInterface::" << operation << " not implemented");
}

const wchar_t* const kDeviceText = L"Tessaly Device";

}  // namespace

// Keeps a reference, not a copy: passing a temporary would leave getNativeResolution reading a
// destroyed object.
TessalyStatusInterface::TessalyStatusInterface(Device* device, const OutputDimensions& dimensions)
    : StatusInterface(device), m_dimensions(dimensions) {}

TessalyStatusInterface::~TessalyStatusInterface() = default;

int TessalyStatusInterface::getLampCounter() {
    notImplemented("getLampCounter");
    return 0;
}
std::vector<int> TessalyStatusInterface::getLampHours() {
    notImplemented("getLampHours");
    // One entry rather than an empty vector, so a caller that reads the first lamp finds a value.
    return {0};
}
int TessalyStatusInterface::getProjectorHours() {
    notImplemented("getProjectorHours");
    return 0;
}
int TessalyStatusInterface::getImageProcessorTemperature() {
    notImplemented("getImageProcessorTemperature");
    return 0;
}
int TessalyStatusInterface::getPanelDriverTemperature() {
    notImplemented("getPanelDriverTemperature");
    return 0;
}
int TessalyStatusInterface::getBackplaneTemperature() {
    notImplemented("getBackplaneTemperature");
    return 0;
}
int TessalyStatusInterface::getPostProcessingTemperature() {
    notImplemented("getPostProcessingTemperature");
    return 0;
}
int TessalyStatusInterface::getPlyraFPGATemperature() {
    notImplemented("getPlyraFPGATemperature");
    return 0;
}
std::wstring TessalyStatusInterface::getSoftware() {
    notImplemented("getSoftware");
    return kDeviceText;
}
std::wstring TessalyStatusInterface::getModel() {
    notImplemented("getModel");
    return kDeviceText;
}
std::wstring TessalyStatusInterface::getSerialNumber() {
    notImplemented("getSerialNumber");
    return kDeviceText;
}
std::vector<int> TessalyStatusInterface::getNativeResolution() {
    // A 1920 x 1080 output gives {1920, 1080}; a change to the referenced dimensions shows in the
    // next call.
    return {m_dimensions.width, m_dimensions.height};
}
std::wstring TessalyStatusInterface::getSampleRate() {
    notImplemented("getSampleRate");
    // An empty string, where the model and software queries return the fixed label.
    return {};
}
std::wstring TessalyStatusInterface::getSyncType() {
    notImplemented("getSyncType");
    return {};
}
int TessalyStatusInterface::getLampIntakeTemperature() {
    notImplemented("getLampIntakeTemperature");
    return 0;
}
int TessalyStatusInterface::getLampExhaustTemperature() {
    notImplemented("getLampExhaustTemperature");
    return 0;
}
int TessalyStatusInterface::getDMDHeatsinkTemperature() {
    notImplemented("getDMDHeatsinkTemperature");
    return 0;
}
bool TessalyStatusInterface::getAllTemperatures(std::vector<std::wstring>&, std::vector<int>&) {
    notImplemented("getAllTemperatures");
    // The caller has to test this result: vectors passed in with old entries come back still
    // holding them.
    return false;
}
std::wstring TessalyStatusInterface::getSync() {
    notImplemented("getSync");
    return {};
}
int TessalyStatusInterface::getLampOvertempIndicator() {
    notImplemented("getLampOvertempIndicator");
    return 0;
}

}  // namespace Halvane
