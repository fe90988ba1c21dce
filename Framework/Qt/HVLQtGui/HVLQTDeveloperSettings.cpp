/*
 * Serves developer settings from Qt's settings store and is the installed provider for as long as
 * it lives. Typed reads pass through read() and lookUp(), where an override wins over the stored
 * value; typed writes pass through store(). Reads, writes and removals are announced by the news
 * signal, emitted after the store's lock is released.
 */
#include "Qt/HVLQtGui/HVLQTDeveloperSettings.h"

#include <QSettings>
#include <mutex>

namespace {

// Qt's settings store serialises its file; one lock of ours around every use of it from here
// also orders the store's inner caches for callers on different threads.
std::mutex& storeMutex() {
    // Made at first use, so it is ready even for a setting read during static initialisation.
    static std::mutex mutex;
    return mutex;
}

QString keyText(const char* key) {
    // A null key becomes the empty name, since a null pointer cannot be told from an empty text
    // later on.
    return QString::fromUtf8(key ? key : "");
}

// A type used with read() needs its own specialisation here and of metaType below; the general
// templates have no body, so a forgotten one does not build.
template <class T>
T convert(const QVariant& value);
template <>
std::wstring convert(const QVariant& value) {
    return value.toString().toStdWString();
}
template <>
std::string convert(const QVariant& value) {
    return value.toString().toUtf8().toStdString();
}
template <>
double convert(const QVariant& value) {
    return value.toDouble();
}
template <>
int convert(const QVariant& value) {
    return value.toInt();
}
template <>
bool convert(const QVariant& value) {
    return value.toBool();
}

// The type that read() checks for before it calls convert; the two must agree, which is why both
// text types, converted by way of QString, name QString.
template <class T>
int metaType();
template <>
int metaType<std::wstring>() {
    return QMetaType::QString;
}
template <>
int metaType<std::string>() {
    return QMetaType::QString;
}
template <>
int metaType<double>() {
    return QMetaType::Double;
}
template <>
int metaType<int>() {
    return QMetaType::Int;
}
template <>
int metaType<bool>() {
    return QMetaType::Bool;
}

}  // namespace

HVLQTDeveloperSettings::HVLQTDeveloperSettings() {
    DeveloperSettings::Provider::setInstance(this);
}

HVLQTDeveloperSettings::~HVLQTDeveloperSettings() {
    DeveloperSettings::Provider::setInstance(nullptr);
}

QStringList HVLQTDeveloperSettings::overrideKeys() const {
    return {};
}

// An invalid QVariant means "no override" and sends lookUp on to the store.
QVariant HVLQTDeveloperSettings::overrideValue(const QString&) const {
    return {};
}

QVariant HVLQTDeveloperSettings::lookUp(const char* key) const {
    const QString name = keyText(key);
    QVariant value = overrideValue(name);
    if (value.isValid())
        return value;
    // Taken only after the override was asked, so overrideValue runs without the lock.
    std::lock_guard<std::mutex> lock(storeMutex());
    // A default-made QSettings finds its place by the application's organisation and application
    // names, so these must be set before the first read. A missing key gives an invalid QVariant.
    return QSettings().value(name);
}

template <class T>
T HVLQTDeveloperSettings::read(const char* key, const T& defaultValue, const QVariant& fallback) const {
    const QVariant found = lookUp(key);
    // Sent also when nothing was found; `found` is then invalid and `fallback` shows the default.
    // It serves the signal alone, while the return value comes from `defaultValue`.
    Q_EMIT news(keyText(key), fallback, found);
    // A stored text "42" read as an int passes, as text can convert to int, and gives 42; a
    // missing key fails the first test and gives the default.
    if (found.isValid() && found.canConvert(metaType<T>()))
        return convert<T>(found);
    return defaultValue;
}

std::wstring HVLQTDeveloperSettings::getValue(const char* key, const std::wstring& defaultValue) const {
    return read(key, defaultValue, QVariant(QString::fromStdWString(defaultValue)));
}

std::string HVLQTDeveloperSettings::getValue(const char* key, const std::string& defaultValue) const {
    // The size is passed along, so a text holding a zero character is not cut there.
    return read(key, defaultValue, QVariant(QString::fromUtf8(defaultValue.data(), int(defaultValue.size()))));
}

double HVLQTDeveloperSettings::getValue(const char* key, double defaultValue) const {
    return read(key, defaultValue, QVariant(defaultValue));
}

int HVLQTDeveloperSettings::getValue(const char* key, int defaultValue) const {
    return read(key, defaultValue, QVariant(defaultValue));
}

bool HVLQTDeveloperSettings::getValue(const char* key, bool defaultValue) const {
    return read(key, defaultValue, QVariant(defaultValue));
}

bool HVLQTDeveloperSettings::exists(const char* key) const {
    // True for an override too, even when the store lacks the key; unlike read(), it emits
    // nothing.
    return lookUp(key).isValid();
}

void HVLQTDeveloperSettings::store(const char* key, const QVariant& value) {
    {
        std::lock_guard<std::mutex> lock(storeMutex());
        QSettings().setValue(keyText(key), value);
    }
    // Outside the block on purpose: the mutex is not recursive, so a directly connected slot that
    // reads a setting would otherwise block on it.
    Q_EMIT news(keyText(key), QVariant(), value);
}

void HVLQTDeveloperSettings::setValue(const char* key, const std::wstring& value) {
    store(key, QString::fromStdWString(value));
}

void HVLQTDeveloperSettings::setValue(const char* key, const std::string& value) {
    store(key, QString::fromUtf8(value.data(), int(value.size())));
}

void HVLQTDeveloperSettings::setValue(const char* key, double value) {
    store(key, value);
}

void HVLQTDeveloperSettings::setValue(const char* key, int value) {
    store(key, value);
}

void HVLQTDeveloperSettings::setValue(const char* key, bool value) {
    store(key, value);
}

void HVLQTDeveloperSettings::clear(const char* key) {
    {
        std::lock_guard<std::mutex> lock(storeMutex());
        QSettings().remove(keyText(key));
    }
    // Two invalid values tell a removal from a write, which carries the new value. An override
    // stays in force after either.
    Q_EMIT news(keyText(key), QVariant(), QVariant());
}
