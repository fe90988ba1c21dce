#include "DeviceManager/Ombrin/features/OmbrinLampLOC.h"

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <json/json.h>
#include <log4cxx/logger.h>
#include <vector>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinLampLOC");

// Listener and handler order.
const OmbrinLampLOC::LampLocCommand kOrder[] = {OmbrinLampLOC::MotorX,   OmbrinLampLOC::MotorY, OmbrinLampLOC::MotorZ,
                                                OmbrinLampLOC::Progress, OmbrinLampLOC::Auto,   OmbrinLampLOC::Light};

// The observer's three operations of one motor.
struct MotorCalls {
    void (LampLOCObserver::*position)(int);
    void (LampLOCObserver::*minimum)(int);
    void (LampLOCObserver::*maximum)(int);
};

const MotorCalls& callsOf(OmbrinLampLOC::LampLocCommand motor) {
    static const MotorCalls x{&LampLOCObserver::xPositionChanged, &LampLOCObserver::xMinimumChanged,
                              &LampLOCObserver::xMaximumChanged};
    static const MotorCalls y{&LampLOCObserver::yPositionChanged, &LampLOCObserver::yMinimumChanged,
                              &LampLOCObserver::yMaximumChanged};
    static const MotorCalls z{&LampLOCObserver::zPositionChanged, &LampLOCObserver::zMinimumChanged,
                              &LampLOCObserver::zMaximumChanged};
    switch (motor) {
    case OmbrinLampLOC::MotorX: return x;
    case OmbrinLampLOC::MotorY: return y;
    default: return z;
    }
}
}  // namespace

OmbrinLampLOC::OmbrinLampLOC(Device* device) : OmbrinLampLOC(device, Ombrin::makeInterpreterFor(device)) {
    m_limitWindow = true;
}

OmbrinLampLOC::OmbrinLampLOC(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : LampLOCInterface(device), m_interpreter(std::move(interpreter)), m_handlers(m_interpreter) {
    initializeCommandMap();
}

OmbrinLampLOC::OmbrinLampLOC(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : LampLOCInterface(nullptr), m_constructionFlag(constructionFlag), m_interpreter(std::move(interpreter)),
      m_handlers(m_interpreter) {
    initializeCommandMap();
}

OmbrinLampLOC::~OmbrinLampLOC() {
    m_handlers.removeAll();
}

void OmbrinLampLOC::initializeCommandMap() {
    if (!m_commands.empty())
        return;
    m_commands = {{Auto, "LLM+AUTO"},   {MotorX, "LLM+MTRX"}, {MotorY, "LLM+MTRY"},
                  {MotorZ, "LLM+MTRZ"}, {Light, "LLM+LGHT"},  {Progress, "LLM+STAT"}};
}

std::string OmbrinLampLOC::getStrCommand(LampLocCommand command) const {
    return Ombrin::lookupCode(m_commands, command);
}

// ---- helpers --------------------------------------------------------------------------------

int OmbrinLampLOC::getValue(LampLocCommand command) {
    return Ombrin::readInt(Ombrin::getResult(*m_interpreter, getStrCommand(command)));
}

int OmbrinLampLOC::getLimit(LampLocCommand command, const char* member) {
    const Json::Value result = Ombrin::getPropertiesResult(*m_interpreter, getStrCommand(command));
    if (result.isNull())
        return -1;
    return result.isObject() && result.isMember(member) ? Ombrin::readInt(result[member]) : 0;
}

int OmbrinLampLOC::getMin(LampLocCommand command) {
    return getLimit(command, "min");
}

int OmbrinLampLOC::getMax(LampLocCommand command) {
    return getLimit(command, "max");
}

void OmbrinLampLOC::setValue(LampLocCommand command, int value) {
    m_interpreter->setValue(getStrCommand(command), Json::Value(value));
}

// ---- operations -----------------------------------------------------------------------------

void OmbrinLampLOC::startAutomaticLampLOC() {
    setValue(Auto, 1);
}
void OmbrinLampLOC::stopAutomaticLampLOC() {
    setValue(Auto, 0);
}
bool OmbrinLampLOC::isAutomaticLampLOCRunning() {
    return getValue(Auto) == 1;
}
int OmbrinLampLOC::getXMotorPosition() {
    return getValue(MotorX);
}
int OmbrinLampLOC::getXMotorPositionMin() {
    return getMin(MotorX);
}
int OmbrinLampLOC::getXMotorPositionMax() {
    return getMax(MotorX);
}
void OmbrinLampLOC::setXMotorPosition(int position) {
    setValue(MotorX, position);
}
int OmbrinLampLOC::getYMotorPosition() {
    return getValue(MotorY);
}
int OmbrinLampLOC::getYMotorPositionMin() {
    return getMin(MotorY);
}
int OmbrinLampLOC::getYMotorPositionMax() {
    return getMax(MotorY);
}
void OmbrinLampLOC::setYMotorPosition(int position) {
    setValue(MotorY, position);
}
int OmbrinLampLOC::getZMotorPosition() {
    return getValue(MotorZ);
}
int OmbrinLampLOC::getZMotorPositionMin() {
    return getMin(MotorZ);
}
int OmbrinLampLOC::getZMotorPositionMax() {
    return getMax(MotorZ);
}
void OmbrinLampLOC::setZMotorPosition(int position) {
    setValue(MotorZ, position);
}
int OmbrinLampLOC::getAutomaticLampLOCProgress() {
    return getValue(Progress);
}
int OmbrinLampLOC::getCurrentIntensity() {
    return getValue(Light);
}
int OmbrinLampLOC::getIntensityMinimum() {
    return getMin(Light);
}
int OmbrinLampLOC::getIntensityMaximum() {
    return getMax(Light);
}

// ---- observers and notifications ------------------------------------------------------------

void OmbrinLampLOC::registerObserver2(Observer* observer) {
    auto* loc = dynamic_cast<LampLOCObserver*>(observer);
    if (!loc)
        return;
    m_observer.set(loc);
    LampLOCInterface::registerObserver2(observer);
    std::vector<std::pair<std::string, Ombrin::HandlerSet::Handler>> handlers;
    for (LampLocCommand command : kOrder) {
        if (command == MotorX || command == MotorY || command == MotorZ)
            handlers.emplace_back(getStrCommand(command),
                                  [this, command](const Jaydev::DeviceMessage& m) { onMotor(command, m); });
        else
            handlers.emplace_back(getStrCommand(command),
                                  [this, command](const Jaydev::DeviceMessage& m) { onValue(command, m); });
    }
    m_handlers.installOnce(handlers);
    registerListeners();
}

void OmbrinLampLOC::onObserverDeregistered(Observer* observer) {
    m_observer.forget(observer);
}

void OmbrinLampLOC::registerListeners() {
    LOG4CXX_DEBUG(logger, "OmbrinLampLOC::registerListeners()");
    m_limitWindow = true;
    std::vector<std::string> codes;
    for (LampLocCommand command : kOrder)
        codes.push_back(getStrCommand(command));
    Ombrin::sendListenerMessages(*m_interpreter, codes, "addListener");
}

void OmbrinLampLOC::updateObservers() {
    LOG4CXX_WARN(logger, "OmbrinLampLOC::updateObservers() : Should not reach this point.");
    registerListeners();
    std::vector<std::string> codes;
    for (LampLocCommand command : kOrder)
        codes.push_back(getStrCommand(command));
    Ombrin::sendListenerMessages(*m_interpreter, codes, "removeListener");
}

void OmbrinLampLOC::onMotor(LampLocCommand motor, Jaydev::DeviceMessage message) {
    const MotorCalls& calls = callsOf(motor);
    auto lock = m_observer.lock();
    if (m_limitWindow) {
        Ombrin::runHandlerStep(logger, "OmbrinLampLOC limits", [&] {
            const int min = message.paramExists("min") ? Ombrin::readInt(message["min"]) : 0;
            if (LampLOCObserver* observer = m_observer.current())
                (observer->*calls.minimum)(min);
            const int max = message.paramExists("max") ? Ombrin::readInt(message["max"]) : 0;
            if (LampLOCObserver* observer = m_observer.current())
                (observer->*calls.maximum)(max);
        });
        if (motor == MotorZ)
            m_limitWindow = false;
    }
    Ombrin::runHandlerStep(logger, "OmbrinLampLOC position", [&] {
        if (!message.paramExists("value"))
            return;
        const int value = Ombrin::readInt(message["value"]);
        if (LampLOCObserver* observer = m_observer.current())
            (observer->*calls.position)(value);
    });
}

void OmbrinLampLOC::onValue(LampLocCommand command, Jaydev::DeviceMessage message) {
    auto lock = m_observer.lock();
    Ombrin::runHandlerStep(logger, "OmbrinLampLOC value", [&] {
        const int value = message.paramExists("value") ? Ombrin::readInt(message["value"]) : 0;
        LampLOCObserver* observer = m_observer.current();
        if (!observer)
            return;
        if (command == Light)
            observer->intensityChanged(value);
        else if (command == Progress)
            observer->autoAlignmentProgress(value);
        else
            observer->autoAlignmentRunning(value == 1);
    });
}
