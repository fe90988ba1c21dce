#pragma once

#include <QString>
#include <QTemporaryDir>

namespace PlyraTest {

/// The application's settings store in a folder of its own for its lifetime: INI format (as
/// the launcher sets it), the user scope under a temporary folder, organisation "Halvane" and
/// application "Halvane Plyra". The names and paths in force before come back at its end.
/// UI thread only; one at a time.
class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    bool isValid() const { return m_folder.isValid(); }
    /// The folder that stands for the user's settings folder.
    QString folder() const { return m_folder.path(); }
    /// ".../Halvane/Halvane Plyra.ini", where the application's settings land.
    QString iniPath() const;
    /// The file's text; empty when nothing was written yet.
    QString iniText() const;
    /// Writes `text` as the whole file, as a user or another program would have left it.
    bool writeIniText(const QString& text) const;

private:
    QTemporaryDir m_folder;
    QString m_previousOrganization;
    QString m_previousApplication;
};

}  // namespace PlyraTest
