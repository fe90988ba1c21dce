#pragma once

#include "devflags/Export.h"
#include <atomic>
#include <functional>
#include <string>
#include <utility>

// Developer settings: named switches and values that libraries read at run time,
// declared at file scope with an ASCII key and a default. Values come from the one
// process-wide Provider; while none is installed every setting reads as its default.
namespace DeveloperSettings {

/// The process-wide source of setting values. The base stores nothing and answers defaults.
class DEVFLAGS_EXPORT Provider {
public:
    Provider(const Provider&) {}
    Provider& operator=(const Provider&) { return *this; }

    virtual std::wstring getValue(const char* key, const std::wstring& defaultValue) const;
    virtual std::string getValue(const char* key, const std::string& defaultValue) const;
    virtual double getValue(const char* key, double defaultValue) const;
    virtual int getValue(const char* key, int defaultValue) const;
    virtual bool getValue(const char* key, bool defaultValue) const;
    virtual bool exists(const char* key) const;
    virtual void setValue(const char* key, const std::wstring& value);
    virtual void setValue(const char* key, const std::string& value);
    virtual void setValue(const char* key, double value);
    virtual void setValue(const char* key, int value);
    virtual void setValue(const char* key, bool value);
    virtual void clear(const char* key);

    /// The installed provider, or null.
    static Provider* instance();

protected:
    Provider() = default;
    virtual ~Provider();

    /// Replaces the installed provider (null: none). The previous one is neither deleted nor told.
    static void setInstance(Provider* provider);

private:
    static std::atomic<Provider*> s_instance;  // read from every thread
};

namespace Detail {

/// One setting of value type T: a key (not copied; a string literal) and a default
/// function evaluated at every read.
template <typename T>
class Setting {
public:
    using ValueType = T;
    using DefaultFunction = std::function<T()>;

    explicit Setting(const char* key) : m_key(key), m_default([] { return T{}; }) {}
    Setting(const char* key, const T& defaultValue) : m_key(key), m_default([defaultValue] { return defaultValue; }) {}
    Setting(const char* key, DefaultFunction defaultFunction) : m_key(key), m_default(std::move(defaultFunction)) {}

    /// The provider's value for the key, else the default. The default function runs at
    /// every read; an empty one raises std::bad_function_call.
    T value() const {
        Provider* provider = Provider::instance();
        T fallback = m_default();
        if (!provider)
            return fallback;
        return provider->getValue(m_key, fallback);
    }
    T operator()() const { return value(); }

    /// Whether a provider is installed and stores a value under the key.
    bool hasValue() const {
        Provider* provider = Provider::instance();
        return provider && provider->exists(m_key);
    }

    const char* key() const { return m_key; }

protected:
    const char* m_key;
    DefaultFunction m_default;
};

template <typename Base>
class Writable : public Base {
public:
    using Base::Base;
    using T = typename Base::ValueType;

    /// Stores the value through the installed provider; does nothing without one.
    void set(const T& value) {
        if (Provider* provider = Provider::instance())
            provider->setValue(this->m_key, value);
    }
    /// Removes the stored value through the installed provider; does nothing without one.
    void clear() {
        if (Provider* provider = Provider::instance())
            provider->clear(this->m_key);
    }
};

}  // namespace Detail

/// A switch (default false).
class Boolean : public Detail::Setting<bool> {
public:
    using Setting::Setting;
};
/// A 32-bit integer (default 0).
class Integer : public Detail::Setting<int> {
public:
    using Setting::Setting;
};
/// A floating-point value (default 0.0).
class Double : public Detail::Setting<double> {
public:
    using Setting::Setting;
};
/// A narrow text (default empty).
class String : public Detail::Setting<std::string> {
public:
    using Setting::Setting;
};
/// A wide text (default empty).
class WString : public Detail::Setting<std::wstring> {
public:
    using Setting::Setting;
};

// Settings declared with the interface: every library that includes it holds its own
// instances, and all instances of one key read the same stored value.
static const Boolean developerMode("developerMode");
static const Boolean enableTimingProfileLogging("enableTimingProfileLogging");
static const String loggingImageDirectory("logging.ImageDirectory");
static const WString loggingImageDirectoryW("logging.ImageDirectory");

}  // namespace DeveloperSettings

// Developer settings that can also be written and removed again.
namespace DeveloperConfig {

class Boolean : public DeveloperSettings::Detail::Writable<DeveloperSettings::Boolean> {
public:
    using Writable::Writable;
};
class Integer : public DeveloperSettings::Detail::Writable<DeveloperSettings::Integer> {
public:
    using Writable::Writable;
};
class Double : public DeveloperSettings::Detail::Writable<DeveloperSettings::Double> {
public:
    using Writable::Writable;
};
class String : public DeveloperSettings::Detail::Writable<DeveloperSettings::String> {
public:
    using Writable::Writable;
};
class WString : public DeveloperSettings::Detail::Writable<DeveloperSettings::WString> {
public:
    using Writable::Writable;
};

}  // namespace DeveloperConfig
