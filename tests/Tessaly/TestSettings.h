#pragma once

#include "devflags/DeveloperSettings.h"

#include <map>
#include <mutex>
#include <string>

namespace TessalyTest {

/// Answers the settings it was given while it lives, in each value type; every other key reads
/// as its default. Values may be read from other threads while the test sets them.
class TestSettings : public DeveloperSettings::Provider {
public:
    TestSettings() { setInstance(this); }
    ~TestSettings() override { setInstance(nullptr); }
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

    void setValue(const char* key, const std::wstring& value) override { put(m_wide, key, value); }
    void setValue(const char* key, const std::string& value) override { put(m_narrow, key, value); }
    void setValue(const char* key, double value) override { put(m_doubles, key, value); }
    void setValue(const char* key, int value) override { put(m_integers, key, value); }
    void setValue(const char* key, bool value) override { put(m_integers, key, value ? 1 : 0); }
    void clear(const char* key) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wide.erase(key);
        m_narrow.erase(key);
        m_doubles.erase(key);
        m_integers.erase(key);
    }

    std::wstring getValue(const char* key, const std::wstring& fallback) const override {
        return get(m_wide, key, fallback);
    }
    std::string getValue(const char* key, const std::string& fallback) const override {
        return get(m_narrow, key, fallback);
    }
    double getValue(const char* key, double fallback) const override { return get(m_doubles, key, fallback); }
    int getValue(const char* key, int fallback) const override { return get(m_integers, key, fallback); }
    bool getValue(const char* key, bool fallback) const override { return get(m_integers, key, fallback ? 1 : 0) != 0; }
    bool exists(const char* key) const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_wide.count(key) || m_narrow.count(key) || m_doubles.count(key) || m_integers.count(key);
    }

private:
    template <typename T>
    void put(std::map<std::string, T>& values, const char* key, const T& value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        values[key] = value;
    }
    template <typename T>
    T get(const std::map<std::string, T>& values, const char* key, const T& fallback) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = values.find(key);
        return it == values.end() ? fallback : it->second;
    }

    mutable std::mutex m_mutex;
    std::map<std::string, std::wstring> m_wide;
    std::map<std::string, std::string> m_narrow;
    std::map<std::string, double> m_doubles;
    std::map<std::string, int> m_integers;
};

}  // namespace TessalyTest
