#include "DeviceManager/Ombrin/features/OmbrinLamp.h"

#include "Common/JsonCompat.h"
#include "Communicator/DeviceException.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include <json/json.h>
#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinLamp");

// Thrown by value, so that the catcher owns nothing.
[[noreturn]] void notImplemented(const char* file, int line) {
    throw NotImplementedException(file, line);
}
#define OMBRIN_LAMP_NOT_IMPLEMENTED() notImplemented(__FILE__, __LINE__)

// Text members are widened character by character; a missing member is "".
std::wstring widened(const Json::Value& element, const char* name) {
    if (!element.isMember(name))
        return std::wstring();
    const std::string text = Common::JsonCompat::asStringOrRuntimeError(element[name]);
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

int number(const Json::Value& element, const char* name) {
    return element.isMember(name) ? Ombrin::readInt(element[name]) : 0;
}
}  // namespace

OmbrinLamp::OmbrinLamp(Device* device) : OmbrinLamp(device, Ombrin::makeInterpreterFor(device)) {
    m_listenersRegistered = true;
}

OmbrinLamp::OmbrinLamp(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : LampInterface(device), m_interpreter(std::move(interpreter)) {
    initializeCommandMap();
}

OmbrinLamp::OmbrinLamp(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : LampInterface(nullptr), m_interpreter(std::move(interpreter)), m_constructionFlag(constructionFlag) {
    initializeCommandMap();
}

OmbrinLamp::~OmbrinLamp() = default;

void OmbrinLamp::initializeCommandMap() {
    if (m_commands.empty())
        m_commands = {{History, "HIS"}};
}

std::string OmbrinLamp::getStrCommand(LampCommand command) const {
    return Ombrin::lookupCode(m_commands, command);
}

void OmbrinLamp::registerObserver2(Observer* observer) {
    auto* lamp = dynamic_cast<LampObserver*>(observer);
    if (!lamp)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_observer = lamp;
        m_handlersInstalled = true;
    }
    registerListeners();
}

void OmbrinLamp::onObserverDeregistered(Observer* observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_observer && static_cast<Observer*>(m_observer) == observer)
        m_observer = nullptr;
}

void OmbrinLamp::registerListeners() {
    LOG4CXX_DEBUG(logger, "OmbrinLamp::registerListeners()");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listenersRegistered = true;
}

void OmbrinLamp::updateObservers() {
    LOG4CXX_WARN(logger, "OmbrinLamp::updateObservers() : Should not reach this point.");
    registerListeners();
}

void OmbrinLamp::getLampHistory(std::vector<LampHistoryBean>& history) {
    LOG4CXX_DEBUG(logger, "OmbrinLamp::getLampHistory()");
    const Json::Value result = Ombrin::resultOf(m_interpreter->sendMsg("system:getLampHistory"));
    if (!result.isArray())
        return;
    for (const Json::Value& element : result) {
        LampHistoryBean bean;
        if (element.isObject()) {
            bean.setHours(static_cast<int>(static_cast<unsigned>(number(element, "totalHours"))));
            bean.setSerialNumber(widened(element, "sn"));
            bean.setStrikes(static_cast<int>(static_cast<unsigned>(number(element, "strikes"))));
            bean.setInstallTime(widened(element, "installDate"));
            bean.failedRestrikes = number(element, "failedReStrikes");
            bean.failedStrikes = number(element, "failedStrikes");
            bean.preInstalledHours = number(element, "preInstalledHours");
            bean.setType(widened(element, "type"));
            bean.unexpectedOffs = number(element, "unexpectedOffs");
        }
        history.push_back(bean);
    }
}

// ---- what the family does not offer ---------------------------------------------------------

enum LampCommand : int { History = 13 };

bool OmbrinLamp::isLampPowerEnabled() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getLampPower() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getLampPowerMin() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getLampPowerMax() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::getLampPowerRange(int&, int&) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

std::wstring OmbrinLamp::getLampPowerRange() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::setLampPower(unsigned) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

bool OmbrinLamp::isIntensityEnabled() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getIntensity() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getIntensityMin() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getIntensityMax() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::getIntensityRange(int&, int&) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::setIntensity(unsigned) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

bool OmbrinLamp::isApertureEnabled() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getAperture() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getApertureMin() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getApertureMax() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getApertureControlType() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::getApertureRange(int&, int&) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

const std::vector<TestPatternItem>& OmbrinLamp::getApertureModeList() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::setAperture(unsigned) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::adjustAperture(unsigned) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::setApertureControlType(int) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

bool OmbrinLamp::isDynamicIrisAvailable() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

bool OmbrinLamp::isDynamicIrisModeEnabled() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getDynamicIrisMode() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::setDynamicIrisMode(unsigned) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getLampMode() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getLampLimit() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getConditioning() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getMessageEnable() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getSize() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

int OmbrinLamp::getStatus() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

const std::vector<TestPatternItem>& OmbrinLamp::getLampModeList() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::setLampMode(unsigned) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::setConditioning(unsigned) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::setMessageEnable(unsigned) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::setSize(unsigned) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

std::wstring OmbrinLamp::getLampChanged() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

std::wstring OmbrinLamp::getLOCModule() {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::setLampChanged(const std::wstring&) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

void OmbrinLamp::setLOCModule(const std::wstring&) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

bool OmbrinLamp::getSettings(int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, int&, unsigned&,
                             int&, int&) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}

bool OmbrinLamp::getEnabledSettings(bool&, bool&, bool&, bool&, bool&) {
    OMBRIN_LAMP_NOT_IMPLEMENTED();
}
