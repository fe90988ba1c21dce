#include "DeviceManager/Ombrin/features/OmbrinLens.h"

#include "Common/JsonCompat.h"
#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinLens");

// The observer's four operations of one axis.
struct AxisCalls {
    void (LensObserver::*enabled)(bool);
    void (LensObserver::*minimum)(int);
    void (LensObserver::*maximum)(int);
    void (LensObserver::*value)(int);
};

const AxisCalls& callsOf(OmbrinLens::LENS_COMMAND command) {
    static const AxisCalls focus{&LensObserver::focusEnabled, &LensObserver::focusMinimum, &LensObserver::focusMaximum,
                                 &LensObserver::focusValue};
    static const AxisCalls zoom{&LensObserver::zoomEnabled, &LensObserver::zoomMinimum, &LensObserver::zoomMaximum,
                                &LensObserver::zoomValue};
    static const AxisCalls horizontal{&LensObserver::horizontalOffsetEnabled, &LensObserver::horizontalOffsetMinimum,
                                      &LensObserver::horizontalOffsetMaximum, &LensObserver::horizontalOffsetValue};
    static const AxisCalls vertical{&LensObserver::verticalOffsetEnabled, &LensObserver::verticalOffsetMinimum,
                                    &LensObserver::verticalOffsetMaximum, &LensObserver::verticalOffsetValue};
    switch (command) {
    case OmbrinLens::Focus: return focus;
    case OmbrinLens::Zoom: return zoom;
    case OmbrinLens::HorizontalOffset: return horizontal;
    default: return vertical;
    }
}

const OmbrinLens::LENS_COMMAND kAxes[] = {OmbrinLens::Focus, OmbrinLens::Zoom, OmbrinLens::HorizontalOffset,
                                          OmbrinLens::VerticalOffset};
}  // namespace

OmbrinLens::OmbrinLens(Device* device) : OmbrinLens(device, Ombrin::makeInterpreterFor(device)) {}

OmbrinLens::OmbrinLens(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : LensInterface(device), m_interpreter(std::move(interpreter)), m_handlers(m_interpreter) {
    initializeCommandMap();
}

OmbrinLens::OmbrinLens(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : LensInterface(nullptr), m_constructionFlag(constructionFlag), m_interpreter(std::move(interpreter)),
      m_handlers(m_interpreter) {
    initializeCommandMap();
}

OmbrinLens::~OmbrinLens() {
    LOG4CXX_DEBUG(logger, "OmbrinLens::~OmbrinLens()");
    m_handlers.removeAll();
}

void OmbrinLens::initializeCommandMap() {
    if (!m_commands.empty())
        return;
    m_commands = {{Focus, "FCS"}, {Zoom, "ZOM"}, {HorizontalOffset, "LHO"}, {VerticalOffset, "LVO"}};
}

std::string OmbrinLens::getStringCommand(LENS_COMMAND command) const {
    return Ombrin::lookupCode(m_commands, command);
}

// ---- helpers --------------------------------------------------------------------------------

int OmbrinLens::getValue(LENS_COMMAND command) {
    return Ombrin::readInt(Ombrin::getResult(*m_interpreter, getStringCommand(command)));
}

void OmbrinLens::setValue(LENS_COMMAND command, int value) {
    m_interpreter->setValue(getStringCommand(command), Json::Value(value));
}

int OmbrinLens::getMaxValue(LENS_COMMAND command) {
    const Json::Value result = Ombrin::getPropertiesResult(*m_interpreter, getStringCommand(command));
    return Common::JsonCompat::hasMember(result, "max") ? Ombrin::readInt(result["max"]) : -1;
}

int OmbrinLens::getMinValue(LENS_COMMAND command) {
    const Json::Value result = Ombrin::getPropertiesResult(*m_interpreter, getStringCommand(command));
    return Common::JsonCompat::hasMember(result, "min") ? Ombrin::readInt(result["min"]) : -1;
}

void OmbrinLens::getRange(LENS_COMMAND command, int& min, int& max) {
    const Json::Value result = Ombrin::getPropertiesResult(*m_interpreter, getStringCommand(command));
    if (Common::JsonCompat::hasMember(result, "max"))
        max = Ombrin::readInt(result["max"]);
    if (Common::JsonCompat::hasMember(result, "min"))
        min = Ombrin::readInt(result["min"]);
}

bool OmbrinLens::isEnabled(LENS_COMMAND command) {
    const Json::Value result = Ombrin::getPropertiesResult(*m_interpreter, getStringCommand(command));
    return Common::JsonCompat::hasMember(result, "enabled") && Ombrin::readBool(result["enabled"]);
}

void OmbrinLens::getProperties(LENS_COMMAND command, int& value, int& min, int& max, bool& enabled) {
    const Json::Value result = Ombrin::getPropertiesResult(*m_interpreter, getStringCommand(command));
    if (Common::JsonCompat::hasMember(result, "value"))
        value = Ombrin::readInt(result["value"]);
    if (Common::JsonCompat::hasMember(result, "min"))
        min = Ombrin::readInt(result["min"]);
    if (Common::JsonCompat::hasMember(result, "max"))
        max = Ombrin::readInt(result["max"]);
    if (Common::JsonCompat::hasMember(result, "enabled"))
        enabled = Ombrin::readBool(result["enabled"]);
}

// ---- operations -----------------------------------------------------------------------------

void OmbrinLens::setFocus(int value) {
    setValue(Focus, value);
}
int OmbrinLens::getFocus() {
    return getValue(Focus);
}
int OmbrinLens::getFocusMax() {
    return getMaxValue(Focus);
}
int OmbrinLens::getFocusMin() {
    return getMinValue(Focus);
}
void OmbrinLens::getFocusRange(int& min, int& max) {
    getRange(Focus, min, max);
}
bool OmbrinLens::isFocusEnabled() {
    return isEnabled(Focus);
}

void OmbrinLens::setZoom(int value) {
    setValue(Zoom, value);
}
int OmbrinLens::getZoom() {
    return getValue(Zoom);
}
int OmbrinLens::getZoomMax() {
    return getMaxValue(Zoom);
}
int OmbrinLens::getZoomMin() {
    return getMinValue(Zoom);
}
void OmbrinLens::getZoomRange(int& min, int& max) {
    getRange(Zoom, min, max);
}
bool OmbrinLens::isZoomEnabled() {
    return isEnabled(Zoom);
}

int OmbrinLens::getHorizontalOffset() {
    return getValue(HorizontalOffset);
}
void OmbrinLens::setHorizontalOffset(int value) {
    setValue(HorizontalOffset, value);
}
void OmbrinLens::getHorizontalOffsetRange(int& min, int& max) {
    getRange(HorizontalOffset, min, max);
}
void OmbrinLens::getHorizontalOffsetMin(int& min) {
    min = getMinValue(HorizontalOffset);
}
void OmbrinLens::getHorizontalOffsetMax(int& max) {
    max = getMaxValue(HorizontalOffset);
}
bool OmbrinLens::isHorizontalOffsetEnabled() {
    return isEnabled(HorizontalOffset);
}

int OmbrinLens::getVerticalOffset() {
    return getValue(VerticalOffset);
}
void OmbrinLens::setVerticalOffset(int value) {
    setValue(VerticalOffset, value);
}
void OmbrinLens::getVerticalOffsetRange(int& min, int& max) {
    getRange(VerticalOffset, min, max);
}
void OmbrinLens::getVerticalOffsetMin(int& min) {
    min = getMinValue(VerticalOffset);
}
void OmbrinLens::getVerticalOffsetMax(int& max) {
    max = getMaxValue(VerticalOffset);
}
bool OmbrinLens::isVerticalOffsetEnabled() {
    return isEnabled(VerticalOffset);
}

bool OmbrinLens::getLensValues(int& focusMin, int& focusMax, int& focus, int& zoomMin, int& zoomMax, int& zoom,
                               int& horizontalMin, int& horizontalMax, int& horizontal, int& verticalMin,
                               int& verticalMax, int& vertical, bool& focusEnabled, bool& zoomEnabled,
                               bool& horizontalEnabled, bool& verticalEnabled) {
    getProperties(Focus, focus, focusMin, focusMax, focusEnabled);
    getProperties(Zoom, zoom, zoomMin, zoomMax, zoomEnabled);
    getProperties(HorizontalOffset, horizontal, horizontalMin, horizontalMax, horizontalEnabled);
    getProperties(VerticalOffset, vertical, verticalMin, verticalMax, verticalEnabled);
    return true;
}

// ---- observers and listeners ----------------------------------------------------------------

void OmbrinLens::registerObserver2(Observer* observer) {
    auto* lens = dynamic_cast<LensObserver*>(observer);
    if (!lens)
        return;
    m_observer.set(lens);
    LensInterface::registerObserver2(observer);
    std::vector<std::pair<std::string, Ombrin::HandlerSet::Handler>> handlers;
    for (LENS_COMMAND axis : kAxes)
        handlers.emplace_back(getStringCommand(axis),
                              [this, axis](const Jaydev::DeviceMessage& m) { onNotification(axis, m); });
    m_handlers.installOnce(handlers);
    registerListeners();
}

void OmbrinLens::onObserverDeregistered(Observer* observer) {
    m_observer.forget(observer);
}

void OmbrinLens::registerListeners() {
    LOG4CXX_DEBUG(logger, "OmbrinLens::registerListeners()");
    Ombrin::sendListenerMessages(*m_interpreter, {"FCS", "ZOM", "LHO", "LVO"}, "addListener");
}

void OmbrinLens::updateObservers() {
    LOG4CXX_WARN(logger, "OmbrinLens::updateObservers() : Should not reach this point.");
    registerListeners();
    Ombrin::sendListenerMessages(*m_interpreter, {"FCS", "ZOM", "LHO", "LVO"}, "removeListener");
}

void OmbrinLens::onNotification(LENS_COMMAND command, Jaydev::DeviceMessage message) {
    const AxisCalls& calls = callsOf(command);
    auto lock = m_observer.lock();
    Ombrin::runHandlerStep(logger, "OmbrinLens value", [&] {
        if (!message.paramExists("value"))
            return;
        const int value = Ombrin::readInt(message["value"]);
        if (LensObserver* observer = m_observer.current())
            (observer->*calls.value)(value);
    });
    Ombrin::runHandlerStep(logger, "OmbrinLens range", [&] {
        if (!message.paramExists("min") || !message.paramExists("max"))
            return;
        const int min = Ombrin::readInt(message["min"]);
        const int max = Ombrin::readInt(message["max"]);
        if (LensObserver* observer = m_observer.current())
            (observer->*calls.minimum)(min);
        if (LensObserver* observer = m_observer.current())
            (observer->*calls.maximum)(max);
    });
    Ombrin::runHandlerStep(logger, "OmbrinLens enabled", [&] {
        if (!message.paramExists("enabled"))
            return;
        const bool enabled = Ombrin::readBool(message["enabled"]);
        if (LensObserver* observer = m_observer.current())
            (observer->*calls.enabled)(enabled);
    });
}
