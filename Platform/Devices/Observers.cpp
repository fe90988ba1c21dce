/*
 * Defines the observers' destructors out of line, so their code is built in this library and not
 * in each including source.
 */
#include "Devices/Observers.h"

ControlObserver::~ControlObserver() = default;
TestPatternObserver::~TestPatternObserver() = default;
DynamicStatusObserver::~DynamicStatusObserver() = default;
LampObserver::~LampObserver() = default;
LampLOCObserver::~LampLOCObserver() = default;
LanguageObserver::~LanguageObserver() = default;
LensObserver::~LensObserver() = default;
MenuObserver::~MenuObserver() = default;
NetworkObserver::~NetworkObserver() = default;
