/*
 * Keeps settings in one map per stored type and registers itself as the provider for as long as it
 * lives. The typed setters and getters go through put and get, which hold the mutex for the map
 * access. Nothing is converted between maps: a key set as the integer 3 still gives the fallback
 * when read as a double.
 */
#include "TestSettingsProvider.h"

namespace PlyraTest {

TestSettings::TestSettings() {
    setInstance(this);
}

TestSettings::~TestSettings() {
    // Leaves no provider installed, whatever was there before, so the lifetimes of two such
    // objects must not overlap.
    setInstance(nullptr);
}

template <typename T>
void TestSettings::put(std::map<std::string, T>& values, const char* key, const T& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    values[key] = value;
}

template <typename T>
T TestSettings::get(const std::map<std::string, T>& values, const char* key, const T& fallback) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = values.find(key);
    // The result is copied while the lock is held, so a later change to the map cannot affect it.
    return it == values.end() ? fallback : it->second;
}

void TestSettings::setValue(const char* key, const std::wstring& value) {
    put(m_wide, key, value);
}

void TestSettings::setValue(const char* key, const std::string& value) {
    put(m_narrow, key, value);
}

void TestSettings::setValue(const char* key, double value) {
    put(m_doubles, key, value);
}

void TestSettings::setValue(const char* key, int value) {
    put(m_integers, key, value);
}

void TestSettings::setValue(const char* key, bool value) {
    put(m_integers, key, value ? 1 : 0);
}

void TestSettings::clear(const char* key) {
    // One lock covers all four erasures, so exists never sees a key half cleared.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wide.erase(key);
    m_narrow.erase(key);
    m_doubles.erase(key);
    m_integers.erase(key);
}

std::wstring TestSettings::getValue(const char* key, const std::wstring& fallback) const {
    return get(m_wide, key, fallback);
}

std::string TestSettings::getValue(const char* key, const std::string& fallback) const {
    return get(m_narrow, key, fallback);
}

double TestSettings::getValue(const char* key, double fallback) const {
    return get(m_doubles, key, fallback);
}

int TestSettings::getValue(const char* key, int fallback) const {
    return get(m_integers, key, fallback);
}

bool TestSettings::getValue(const char* key, bool fallback) const {
    // The fallback travels as 0 or 1, and a stored integer such as 2 reads as true.
    return get(m_integers, key, fallback ? 1 : 0) != 0;
}

bool TestSettings::exists(const char* key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wide.count(key) || m_narrow.count(key) || m_doubles.count(key) || m_integers.count(key);
}

}  // namespace PlyraTest
