#include "DeviceManager/Ombrin/features/OmbrinStatus.h"

#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "DeviceManager/Ombrin/features/OmbrinDynamicStatus.h"
#include "Common/Utf.h"
#include "Communicator/DeviceException.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "DeviceHub/Device.h"
#include <log4cxx/logger.h>
#include <climits>
#include <cwctype>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinStatus");

// A decimal number at the start of `text`: leading white space and a sign allowed, digits up
// to the first other character, 0 when there are none; saturated to the int range.
int leadingNumber(const std::wstring& text) {
    std::size_t at = 0;
    while (at < text.size() && std::iswspace(static_cast<wint_t>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
        negative = text[at++] == L'-';
    long long value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        value = value * 10 + (text[at] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value < INT_MIN ? INT_MIN : value);
}

[[noreturn]] void notImplemented(const char* file, int line) {
    throw NotImplementedException(file, line);
}
#define OMBRIN_NOT_IMPLEMENTED() notImplemented(__FILE__, __LINE__)
}  // namespace

OmbrinStatus::OmbrinStatus(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : StatusInterface(device), m_interpreter(std::move(interpreter)),
      m_dynamicStatus(std::make_unique<OmbrinDynamicStatus>(device, m_interpreter)) {}

OmbrinStatus::~OmbrinStatus() = default;

void OmbrinStatus::updateObservers() {
    OMBRIN_NOT_IMPLEMENTED();
}

int OmbrinStatus::getLampCounter() {
    OMBRIN_NOT_IMPLEMENTED();
}
std::vector<int> OmbrinStatus::getLampHours() {
    OMBRIN_NOT_IMPLEMENTED();
}
int OmbrinStatus::getProjectorHours() {
    OMBRIN_NOT_IMPLEMENTED();
}
int OmbrinStatus::getImageProcessorTemperature() {
    OMBRIN_NOT_IMPLEMENTED();
}
int OmbrinStatus::getPanelDriverTemperature() {
    OMBRIN_NOT_IMPLEMENTED();
}
int OmbrinStatus::getBackplaneTemperature() {
    OMBRIN_NOT_IMPLEMENTED();
}
int OmbrinStatus::getPostProcessingTemperature() {
    OMBRIN_NOT_IMPLEMENTED();
}
int OmbrinStatus::getPlyraFPGATemperature() {
    OMBRIN_NOT_IMPLEMENTED();
}

std::wstring OmbrinStatus::getSoftware() {
    Device* device = getDevice();
    if (!device)
        return std::wstring();
    return device->getVersion();
}

std::wstring OmbrinStatus::getModel() {
    OMBRIN_NOT_IMPLEMENTED();
}

std::string OmbrinStatus::versionForLog() {
    Device* device = getDevice();
    if (!device)
        return "UNKNOWN";
    try {
        return Common::wideToUtf8(device->getVersion());
    } catch (const DeviceException&) {
        return "UNKNOWN";  // the serial number's own failure is what the warning reports
    }
}

std::wstring OmbrinStatus::getSerialNumber() {
    Json::Value params(Json::arrayValue);
    params.append("FCT");
    params.append(0);
    const Jaydev::DeviceMessage reply = m_interpreter->sendMethodMsg("get", params);
    if (reply.isResultNullOrError()) {
        LOG4CXX_WARN(logger, "Unable to read serial number from Ombrin firmware version " << versionForLog());
        return std::wstring();
    }
    const Json::Value result = reply.getParams();
    if (result.isArray() && result.size() > 8 && result[8u].isString())
        return Common::utf8ToWide(result[8u].asString());
    LOG4CXX_WARN(logger, "Unable to find serial number from returned from Ombrin firmware version " << versionForLog());
    return std::wstring();
}

std::vector<int> OmbrinStatus::getNativeResolution() {
    {
        std::lock_guard<std::mutex> lock(m_resolutionMutex);
        if (!m_nativeResolution.empty())
            return m_nativeResolution;
    }
    std::vector<int> resolution;
    const Jaydev::DeviceMessage width = m_interpreter->sendMsg("get", "OTR+HRES");
    const Jaydev::DeviceMessage height = m_interpreter->sendMsg("get", "OTR+VRES");
    if (!width.isResultNullOrError() && !height.isResultNullOrError()) {
        resolution.push_back(Ombrin::readInt(width.getParams()));
        resolution.push_back(Ombrin::readInt(height.getParams()));
    } else {
        std::unique_ptr<StatusItem> item(m_dynamicStatus->getStatusItem("CONF", 2));
        if (!item) {
            Device* device = getDevice();
            HALVANE_THROW(DeviceException, L"Unable to obtain a resolution for a Ombrin Device with a uid of " +
                                               (device ? device->getUID() : std::wstring()));
        }
        const std::wstring& text = item->value;
        const std::size_t x = text.find(L'x');
        if (x == std::wstring::npos) {
            resolution.push_back(leadingNumber(text));
            resolution.push_back(leadingNumber(text));
        } else {
            resolution.push_back(leadingNumber(text.substr(0, x)));
            resolution.push_back(leadingNumber(text.substr(x + 1)));
        }
    }
    std::lock_guard<std::mutex> lock(m_resolutionMutex);
    if (m_nativeResolution.empty())
        m_nativeResolution = resolution;
    return m_nativeResolution;
}

std::wstring OmbrinStatus::getSampleRate() {
    OMBRIN_NOT_IMPLEMENTED();
}
std::wstring OmbrinStatus::getSyncType() {
    OMBRIN_NOT_IMPLEMENTED();
}
int OmbrinStatus::getLampIntakeTemperature() {
    OMBRIN_NOT_IMPLEMENTED();
}
int OmbrinStatus::getLampExhaustTemperature() {
    OMBRIN_NOT_IMPLEMENTED();
}
int OmbrinStatus::getDMDHeatsinkTemperature() {
    OMBRIN_NOT_IMPLEMENTED();
}
bool OmbrinStatus::getAllTemperatures(std::vector<std::wstring>&, std::vector<int>&) {
    OMBRIN_NOT_IMPLEMENTED();
}
std::wstring OmbrinStatus::getSync() {
    OMBRIN_NOT_IMPLEMENTED();
}
int OmbrinStatus::getLampOvertempIndicator() {
    OMBRIN_NOT_IMPLEMENTED();
}
int OmbrinStatus::getErrorList(std::list<ErrorStruct>&) {
    OMBRIN_NOT_IMPLEMENTED();
}
std::wstring OmbrinStatus::getErrorStatus(int&) {
    OMBRIN_NOT_IMPLEMENTED();
}

bool OmbrinStatus::supportsWebUserInterface() const {
    return true;
}
