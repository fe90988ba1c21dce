#include "SettingsSandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace PlyraTest {

namespace {

QString userConfigFolder() {
    // What Qt takes for the user scope of INI files when no path was set.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

}  // namespace

SettingsSandbox::SettingsSandbox()
    : m_previousOrganization(QCoreApplication::organizationName()),
      m_previousApplication(QCoreApplication::applicationName()) {
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Halvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Halvane Plyra"));
}

SettingsSandbox::~SettingsSandbox() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, userConfigFolder());
    QCoreApplication::setOrganizationName(m_previousOrganization);
    QCoreApplication::setApplicationName(m_previousApplication);
}

QString SettingsSandbox::iniPath() const {
    return m_folder.path() + QStringLiteral("/Halvane/Halvane Plyra.ini");
}

QString SettingsSandbox::iniText() const {
    QFile file(iniPath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool SettingsSandbox::writeIniText(const QString& text) const {
    QDir().mkpath(m_folder.path() + QStringLiteral("/Halvane"));
    QFile file(iniPath());
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace PlyraTest
