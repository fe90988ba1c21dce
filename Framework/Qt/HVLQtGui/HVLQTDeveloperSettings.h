#pragma once

#include "Qt/HVLQtGui/Export.h"
#include "devflags/DeveloperSettings.h"
#include <QObject>
#include <QStringList>
#include <QVariant>

// Asked for the interface name "DeveloperSettings::Provider", the provider answers its provider part.
Q_DECLARE_INTERFACE(DeveloperSettings::Provider, "DeveloperSettings::Provider")

/// The developer-settings provider of the GUI: every setting is the key of the same name in
/// the application's settings store, so developer switches live in the user's INI file.
/// Constructing it installs it as the process-wide provider; destroying it clears that.
/// Thread rule: may be asked from any thread; it holds no state (each call opens its own
/// settings object under one process-wide lock) and `news` is emitted on the calling thread.
class HVLQTGUI_EXPORT HVLQTDeveloperSettings : public QObject, public DeveloperSettings::Provider {
    Q_OBJECT
    Q_INTERFACES(DeveloperSettings::Provider)
public:
    HVLQTDeveloperSettings();
    ~HVLQTDeveloperSettings() override;

    std::wstring getValue(const char* key, const std::wstring& defaultValue) const override;
    std::string getValue(const char* key, const std::string& defaultValue) const override;
    double getValue(const char* key, double defaultValue) const override;
    int getValue(const char* key, int defaultValue) const override;
    bool getValue(const char* key, bool defaultValue) const override;
    bool exists(const char* key) const override;
    void setValue(const char* key, const std::wstring& value) override;
    void setValue(const char* key, const std::string& value) override;
    void setValue(const char* key, double value) override;
    void setValue(const char* key, int value) override;
    void setValue(const char* key, bool value) override;
    void clear(const char* key) override;

    /// Keys whose values come from overrideValue rather than the store; none here.
    virtual QStringList overrideKeys() const;
    /// A value that wins over the store when valid; an invalid variant here.
    virtual QVariant overrideValue(const QString& key) const;

Q_SIGNALS:
    /// Every read (key, the default, the value found) and write (key, invalid, the value).
    void news(const QString& key, const QVariant& fallback, const QVariant& value) const;

private:
    QVariant lookUp(const char* key) const;
    template <class T>
    T read(const char* key, const T& defaultValue, const QVariant& fallback) const;
    void store(const char* key, const QVariant& value);
};
