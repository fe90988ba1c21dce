#pragma once

#include "devflags/DeveloperSettings.h"

#include <map>
#include <mutex>
#include <string>

namespace OmbrinTest {

/// Answers the integer, boolean and text settings it was given while it lives; every other key
/// reads as its default. Values may change while devices read them from other threads.
class TestSettings : public DeveloperSettings::Provider {
public:
    TestSettings() { setInstance(this); }
    ~TestSettings() override { setInstance(nullptr); }
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

    void set(const std::string& key, int value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values[key] = value;
    }
    void set(const std::string& key, const std::string& value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_texts[key] = value;
    }
    /// Forgets the value of `key`, which reads as its default again.
    void clear(const char* key) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.erase(key);
        m_texts.erase(key);
    }
    std::string getValue(const char* key, const std::string& fallback) const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_texts.find(key);
        return it == m_texts.end() ? fallback : it->second;
    }
    int getValue(const char* key, int fallback) const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_values.find(key);
        return it == m_values.end() ? fallback : it->second;
    }
    bool getValue(const char* key, bool fallback) const override { return getValue(key, fallback ? 1 : 0) != 0; }
    bool exists(const char* key) const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values.count(key) != 0 || m_texts.count(key) != 0;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_values;
    std::map<std::string, std::string> m_texts;
};

}  // namespace OmbrinTest
