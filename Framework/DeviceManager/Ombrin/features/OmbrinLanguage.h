#pragma once

#include "DeviceManager/Ombrin/features/FeatureFrame.h"
#include "Devices/FeatureInterfaces.h"
#include "Devices/Observers.h"
#include <memory>

namespace Jaydev {
class DeviceMessage;
class JsonInterpreter;
}  // namespace Jaydev

/// The language of the projector's own menus ("LOC+LANG"); its changes reach the current
/// LanguageObserver.
///
/// Thread rule: any thread may call it; each call is one exchange, serialised by the shared
/// interpreter. The handler runs on the thread that read the notification and holds the
/// observer lock while it calls the observer.
class OmbrinLanguage : public LanguageInterface {
public:
    explicit OmbrinLanguage(Device* device);
    OmbrinLanguage(Device* device, std::shared_ptr<Jaydev::JsonInterpreter> interpreter);
    OmbrinLanguage(std::shared_ptr<Jaydev::JsonInterpreter> interpreter, bool constructionFlag);
    /// Removes its notification handler first, waiting for one in flight.
    ~OmbrinLanguage() override;

    void updateObservers() override;

    /// The projector's number as a language: 0 to 7 as they are but 3, which reads 2; any
    /// other number NoLanguage (99).
    static Language languageFromInt(int number);
    /// Sends nothing.
    void setFactoryDefault(unsigned what);

protected:
    /// Language 0 when the projector does not answer.
    Language getLanguage() override;
    /// Sends the value unchanged.
    void setLanguage(Language language) override;
    void registerObserver2(Observer* observer) override;
    void onObserverDeregistered(Observer* observer) override;
    void registerListeners();

    std::shared_ptr<Jaydev::JsonInterpreter> m_interpreter;
    const bool m_constructionFlag = false;

private:
    void onLanguage(Jaydev::DeviceMessage message);

    Ombrin::ObserverSlot<LanguageObserver> m_observer;
    Ombrin::HandlerSet m_handlers;
};
