#pragma once

#include "devflags/DeveloperSettings.h"

#include <map>
#include <mutex>
#include <string>

namespace PlyraTest {

/// The developer settings of a test: installed as the process-wide provider while it lives, it
/// answers the values it was given, in each value type (booleans are kept as integers); every
/// other key reads as its default. Values may be set on the test's thread while devices read
/// them from other threads (every member locks).
class TestSettings : public DeveloperSettings::Provider {
public:
    TestSettings();
    ~TestSettings() override;
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

    /// Shorter forms of `setValue` for integer (and boolean) and text values.
    void set(const std::string& key, int value) { setValue(key.c_str(), value); }
    void set(const std::string& key, const std::string& value) { setValue(key.c_str(), value); }

    void setValue(const char* key, const std::wstring& value) override;
    void setValue(const char* key, const std::string& value) override;
    void setValue(const char* key, double value) override;
    void setValue(const char* key, int value) override;
    void setValue(const char* key, bool value) override;
    /// Forgets every value of `key`, which reads as its default again.
    void clear(const char* key) override;

    std::wstring getValue(const char* key, const std::wstring& fallback) const override;
    std::string getValue(const char* key, const std::string& fallback) const override;
    double getValue(const char* key, double fallback) const override;
    int getValue(const char* key, int fallback) const override;
    bool getValue(const char* key, bool fallback) const override;
    bool exists(const char* key) const override;

private:
    template <typename T>
    void put(std::map<std::string, T>& values, const char* key, const T& value);
    template <typename T>
    T get(const std::map<std::string, T>& values, const char* key, const T& fallback) const;

    mutable std::mutex m_mutex;  // guards the four maps
    std::map<std::string, std::wstring> m_wide;
    std::map<std::string, std::string> m_narrow;
    std::map<std::string, double> m_doubles;
    std::map<std::string, int> m_integers;
};

}  // namespace PlyraTest
