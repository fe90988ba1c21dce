#include "DeviceManager/Ombrin/features/OmbrinControl.h"

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinControl");

const char* const kPower = "PWR";
const char* const kShutter = "SHU";
const char* const kInput = "CHA";
const char* const kAutoSetup = "ASU";

// Refills `names` from a notification's [number, text] pairs; a number seen twice keeps its
// first name.
void refillNames(std::map<int, std::wstring>& names, const Json::Value& list) {
    std::map<int, std::wstring> filled;
    for (const TestPatternItem& item : Ombrin::readPairList(list))
        filled.emplace(item.first, item.second);
    names.swap(filled);
}
}  // namespace

OmbrinControl::OmbrinControl(Device* device) : OmbrinControl(device, Ombrin::makeInterpreterFor(device)) {}

OmbrinControl::OmbrinControl(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : ControlInterface(device), m_interpreter(std::move(interpreter)), m_handlers(m_interpreter) {}

OmbrinControl::OmbrinControl(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : ControlInterface(nullptr), m_interpreter(std::move(interpreter)), m_constructionFlag(constructionFlag),
      m_handlers(m_interpreter) {}

OmbrinControl::~OmbrinControl() {
    LOG4CXX_DEBUG(logger, "OmbrinControl::~OmbrinControl()");
    m_handlers.removeAll();
}

// ---- observers and listeners ----------------------------------------------------------------

void OmbrinControl::registerObserver2(Observer* observer) {
    auto* control = dynamic_cast<ControlObserver*>(observer);
    if (!control)
        return;
    m_observer.set(control);
    ControlInterface::registerObserver2(observer);
    m_handlers.installOnce({{kPower, [this](const Jaydev::DeviceMessage& m) { onPower(m); }},
                            {kShutter, [this](const Jaydev::DeviceMessage& m) { onShutter(m); }},
                            {kInput, [this](const Jaydev::DeviceMessage& m) { onInput(m); }},
                            {kAutoSetup, [this](const Jaydev::DeviceMessage& m) { onAutoSetup(m); }}});
    registerListeners();
}

void OmbrinControl::onObserverDeregistered(Observer* observer) {
    m_observer.forget(observer);
}

void OmbrinControl::registerListeners() {
    LOG4CXX_DEBUG(logger, "OmbrinControl::registerListeners()");
    Ombrin::sendListenerMessages(*m_interpreter, {kPower, kShutter, kInput, kAutoSetup}, "addListener");
}

void OmbrinControl::updateObservers() {
    LOG4CXX_WARN(logger, "OmbrinControl::updateObservers() : Should not reach this point.");
    registerListeners();
    Ombrin::sendListenerMessages(*m_interpreter, {kPower, kShutter, kInput}, "removeListener");
    Ombrin::sendListenerMessages(*m_interpreter, {kAutoSetup}, "addListener");
}

// ---- operations -----------------------------------------------------------------------------

void OmbrinControl::setFactoryDefault(unsigned what) {
    LOG4CXX_DEBUG(logger, "setFactoryDefault() : " << what << " ");
}

int OmbrinControl::getInputSignal() {
    LOG4CXX_DEBUG(logger, "OmbrinControl::getInputSignal()");
    return Ombrin::readInt(Ombrin::getResult(*m_interpreter, kInput));
}

const std::vector<TestPatternItem>& OmbrinControl::getInputSignalList() {
    LOG4CXX_DEBUG(logger, "OmbrinControl::getInputSignalList() ");
    // The exchange runs outside the observer lock: a handler holds the interpreter's locks
    // while it waits for that one.
    Jaydev::DeviceMessage reply = m_interpreter->sendMsg("getProperties", kInput);
    if (reply.isResultNullOrError()) {
        Ombrin::warnNullOrError(logger, reply);
        return m_inputSignals;
    }
    if (reply.paramExists("list")) {
        std::vector<TestPatternItem> list = Ombrin::readPairList(reply["list"]);
        auto lock = m_observer.lock();
        m_inputSignals.swap(list);
    } else {
        LOG4CXX_DEBUG(logger, "Input List is Empty and won't be initialized");
    }
    return m_inputSignals;
}

void OmbrinControl::setInputSignal(unsigned input) {
    m_interpreter->sendMsgAndCatchExceptions(Jaydev::DeviceMessage(kInput, Json::Value(input)));
}

std::wstring OmbrinControl::getSignalStatus() {
    return std::wstring();
}

std::wstring OmbrinControl::getOptionalInputSignalDescription(unsigned) {
    return std::wstring();
}

int OmbrinControl::getShutter() {
    LOG4CXX_DEBUG(logger, "OmbrinControl::getShutter()");
    return Ombrin::readInt(Ombrin::getResult(*m_interpreter, kShutter));
}

void OmbrinControl::setShutter(unsigned state) {
    LOG4CXX_DEBUG(logger, "OmbrinControl::setShutter()");
    m_interpreter->setValue(kShutter, Json::Value(state));
}

int OmbrinControl::getPower() {
    LOG4CXX_DEBUG(logger, "OmbrinControl::getPower()");
    Jaydev::DeviceMessage reply = sendControlGet(kPower, 0);
    if (reply.isResultNullOrError())
        return -1;
    return Ombrin::readInt(reply["value"]);
}

bool OmbrinControl::setPower(unsigned state) {
    LOG4CXX_DEBUG(logger, "OmbrinControl::setPower()");
    sendControlSet(kPower, Json::Value(state), 0);
    return true;
}

bool OmbrinControl::requestAutoSetup() {
    m_interpreter->setValue(kAutoSetup, Json::Value(""));
    LOG4CXX_DEBUG(logger, "OmbrinControl::requestAutoSetup()");
    return true;
}

int OmbrinControl::isAutoSetupEnabled() {
    return -1;
}

int OmbrinControl::isSourceLocked() {
    return -1;
}

void OmbrinControl::setSourceLocked(int) {}

unsigned OmbrinControl::getAutomaticInputCycling() {
    return 0;
}

void OmbrinControl::setAutomaticInputCycling(unsigned) {}

Jaydev::DeviceMessage OmbrinControl::sendControlGet(const std::string& code, unsigned timeoutMs) {
    Json::Value params(Json::objectValue);
    params["code"] = code;
    if (timeoutMs == 0)
        return m_interpreter->sendMethodMsg("control:get", params);
    return m_interpreter->sendMethodMsgWithTimeout("control:get", params, timeoutMs);
}

Jaydev::DeviceMessage OmbrinControl::sendControlSet(const std::string& code, const Json::Value& value,
                                                    unsigned timeoutMs) {
    Json::Value params(Json::objectValue);
    params["code"] = code;
    params["value"] = value;
    if (timeoutMs == 0)
        return m_interpreter->sendMethodMsg("control:set", params);
    return m_interpreter->sendMethodMsgWithTimeout("control:set", params, timeoutMs);
}

// ---- notifications --------------------------------------------------------------------------

void OmbrinControl::onPower(Jaydev::DeviceMessage message) {
    auto lock = m_observer.lock();
    bool hasValue = false;
    int value = 0;
    Ombrin::runHandlerStep(logger, "OmbrinControl power value", [&] {
        if (!message.paramExists("value"))
            return;
        value = Ombrin::readInt(message["value"]);
        hasValue = true;
        if (ControlObserver* observer = m_observer.current())
            observer->powerChanged(static_cast<unsigned>(value));
    });
    Ombrin::runHandlerStep(logger, "OmbrinControl power names", [&] {
        if (message.paramExists("list"))
            refillNames(m_powerNames, message["list"]);
    });
    Ombrin::runHandlerStep(logger, "OmbrinControl power name", [&] {
        const auto found = m_powerNames.find(value);
        ControlObserver* observer = m_observer.current();
        if (hasValue && observer && found != m_powerNames.end())
            observer->powerNameChanged(found->second);
    });
}

void OmbrinControl::onShutter(Jaydev::DeviceMessage message) {
    auto lock = m_observer.lock();
    bool hasValue = false;
    int value = 0;
    Ombrin::runHandlerStep(logger, "OmbrinControl shutter value", [&] {
        if (!message.paramExists("value"))
            return;
        value = Ombrin::readInt(message["value"]);
        hasValue = true;
        if (ControlObserver* observer = m_observer.current())
            observer->shutterChanged(static_cast<unsigned>(value));
    });
    Ombrin::runHandlerStep(logger, "OmbrinControl shutter names", [&] {
        if (message.paramExists("list"))
            refillNames(m_shutterNames, message["list"]);
    });
    Ombrin::runHandlerStep(logger, "OmbrinControl shutter name", [&] {
        const auto found = m_shutterNames.find(value);
        ControlObserver* observer = m_observer.current();
        if (hasValue && observer && found != m_shutterNames.end())
            observer->shutterNameChanged(found->second);
    });
}

void OmbrinControl::onInput(Jaydev::DeviceMessage message) {
    auto lock = m_observer.lock();
    Ombrin::runHandlerStep(logger, "OmbrinControl input list", [&] {
        if (!message.paramExists("list"))
            return;
        std::vector<TestPatternItem> list = Ombrin::readPairList(message["list"]);
        m_inputSignals.swap(list);
        if (ControlObserver* observer = m_observer.current())
            observer->inputListChanged(m_inputSignals);
    });
    Ombrin::runHandlerStep(logger, "OmbrinControl input value", [&] {
        if (!message.paramExists("value"))
            return;
        const int value = Ombrin::readInt(message["value"]);
        unsigned index = 0;
        bool found = false;
        for (std::size_t i = 0; i < m_inputSignals.size() && !found; ++i) {
            if (m_inputSignals[i].first == value) {
                index = static_cast<unsigned>(i);
                found = true;
            }
        }
        if (!found)
            LOG4CXX_WARN(logger, "Input " << value << " is not in the input list; the first input is selected");
        if (ControlObserver* observer = m_observer.current())
            observer->inputChanged(index);
    });
    Ombrin::runHandlerStep(logger, "OmbrinControl input enabled", [&] {
        if (!message.paramExists("enabled"))
            return;
        const bool enabled = Ombrin::readBool(message["enabled"]);
        if (ControlObserver* observer = m_observer.current())
            observer->inputEnabledChanged(enabled);
    });
}

void OmbrinControl::onAutoSetup(Jaydev::DeviceMessage message) {
    auto lock = m_observer.lock();
    Ombrin::runHandlerStep(logger, "OmbrinControl auto setup", [&] {
        if (!message.paramExists("enabled"))
            return;
        const bool enabled = Ombrin::readBool(message["enabled"]);
        if (ControlObserver* observer = m_observer.current())
            observer->autoSetupEnabledChanged(enabled);
    });
}
