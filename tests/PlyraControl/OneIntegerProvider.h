#pragma once

#include "devflags/DeveloperSettings.h"

#include <string>

namespace PlyraControlTest {

/// Answers one integer setting while it lives; every other key reads as its default.
class OneIntegerProvider : public DeveloperSettings::Provider {
public:
    OneIntegerProvider(const char* key, int value) : m_key(key), m_value(value) { setInstance(this); }
    ~OneIntegerProvider() override { setInstance(nullptr); }
    int getValue(const char* key, int fallback) const override {
        return std::string(key) == m_key ? m_value : fallback;
    }
    bool exists(const char* key) const override { return std::string(key) == m_key; }

private:
    std::string m_key;
    int m_value;
};

}  // namespace PlyraControlTest
