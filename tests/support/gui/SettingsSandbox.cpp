#include "SettingsSandbox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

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
    const QDateTime before = QFileInfo(iniPath()).lastModified();
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    // QSettings keeps a parsed copy of the file and reads it again only when its size or
    // modification time changed: a text of the same length written within the same tick
    // would go unseen, so the time is moved on by a second past the old one.
    if (!file.flush())
        return false;  // the bytes reach the file first: a later write would set the time again
    if (before.isValid())
        file.setFileTime(std::max(QDateTime::currentDateTime(), before.addSecs(1)), QFileDevice::FileModificationTime);
    file.close();
    return true;
}

}  // namespace PlyraTest
