#include "DeviceManager/Ombrin/features/OmbrinLanguage.h"

#include "DeviceManager/Jaydev/DeviceMessage.h"
#include "DeviceManager/Jaydev/JsonInterpreter.h"
#include <log4cxx/logger.h>

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("DeviceManager.Ombrin.OmbrinLanguage");

const char* const kLanguage = "LOC+LANG";
}  // namespace

OmbrinLanguage::OmbrinLanguage(Device* device) : OmbrinLanguage(device, Ombrin::makeInterpreterFor(device)) {}

OmbrinLanguage::OmbrinLanguage(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter)
    : LanguageInterface(device), m_interpreter(std::move(interpreter)), m_handlers(m_interpreter) {}

OmbrinLanguage::OmbrinLanguage(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag)
    : LanguageInterface(nullptr), m_interpreter(std::move(interpreter)), m_constructionFlag(constructionFlag),
      m_handlers(m_interpreter) {}

OmbrinLanguage::~OmbrinLanguage() {
    LOG4CXX_DEBUG(logger, "OmbrinLanguage::~OmbrinLanguage()");
    m_handlers.removeAll();
}

LanguageInterface::Language OmbrinLanguage::languageFromInt(int number) {
    switch (number) {
    case 0: return Language0;
    case 1: return Language1;
    case 2:
    case 3: return Language2;  // the projector's 3 is the same menu language as its 2
    case 4: return Language4;
    case 5: return Language5;
    case 6: return Language6;
    case 7: return Language7;
    default: return NoLanguage;
    }
}

void OmbrinLanguage::setFactoryDefault(unsigned what) {
    LOG4CXX_DEBUG(logger, "setFactoryDefault() : " << what << " ");
}

LanguageInterface::Language OmbrinLanguage::getLanguage() {
    LOG4CXX_DEBUG(logger, "OmbrinLanguage::getLanguage()");
    return languageFromInt(Ombrin::readInt(Ombrin::getResult(*m_interpreter, kLanguage)));
}

void OmbrinLanguage::setLanguage(Language language) {
    m_interpreter->setValue(kLanguage, Json::Value(static_cast<int>(language)));
    LOG4CXX_DEBUG(logger, "OmbrinLanguage::setLanguage()");
}

void OmbrinLanguage::registerObserver2(Observer* observer) {
    auto* language = dynamic_cast<LanguageObserver*>(observer);
    if (!language)
        return;
    m_observer.set(language);
    LanguageInterface::registerObserver2(observer);
    m_handlers.installOnce({{kLanguage, [this](const Jaydev::DeviceMessage& m) { onLanguage(m); }}});
    registerListeners();
}

void OmbrinLanguage::onObserverDeregistered(Observer* observer) {
    m_observer.forget(observer);
}

void OmbrinLanguage::registerListeners() {
    LOG4CXX_DEBUG(logger, "OmbrinLanguage::registerListeners()");
    Ombrin::sendListenerMessages(*m_interpreter, {kLanguage}, "addListener");
}

void OmbrinLanguage::updateObservers() {
    LOG4CXX_WARN(logger, "OmbrinLanguage::updateObservers() : Should not reach this point.");
    registerListeners();
    Ombrin::sendListenerMessages(*m_interpreter, {kLanguage}, "removeListener");
}

void OmbrinLanguage::onLanguage(Jaydev::DeviceMessage message) {
    auto lock = m_observer.lock();
    Ombrin::runHandlerStep(logger, "OmbrinLanguage language", [&] {
        const Language language = languageFromInt(Ombrin::readInt(message["value"]));
        if (LanguageObserver* observer = m_observer.current())
            observer->languageChanged(language);
    });
}
