/*
 * Gives settings a neutral default: the base provider returns the caller's own default value, says
 * that no key exists and drops what is set. A derived provider overrides what it supports and is
 * installed through setInstance; until then instance returns null.
 */
#include "devflags/DeveloperSettings.h"

namespace DeveloperSettings {

std::atomic<Provider*> Provider::s_instance{nullptr};

Provider::~Provider() = default;

std::wstring Provider::getValue(const char*, const std::wstring& defaultValue) const {
    return defaultValue;
}
std::string Provider::getValue(const char*, const std::string& defaultValue) const {
    return defaultValue;
}
double Provider::getValue(const char*, double defaultValue) const {
    return defaultValue;
}
int Provider::getValue(const char*, int defaultValue) const {
    return defaultValue;
}
bool Provider::getValue(const char*, bool defaultValue) const {
    return defaultValue;
}
bool Provider::exists(const char*) const {
    return false;
}
void Provider::setValue(const char*, const std::wstring&) {}
void Provider::setValue(const char*, const std::string&) {}
void Provider::setValue(const char*, double) {}
void Provider::setValue(const char*, int) {}
void Provider::setValue(const char*, bool) {}
void Provider::clear(const char*) {}

Provider* Provider::instance() {
    return s_instance.load(std::memory_order_acquire);
}

void Provider::setInstance(Provider* provider) {
    // Release pairs with the acquire in instance, so a thread that sees the pointer also sees the
    // provider fully built. The previous provider is not deleted.
    s_instance.store(provider, std::memory_order_release);
}

}  // namespace DeveloperSettings
