#pragma once

#include "PlyraMain/Export.h"
#include <QString>

class QWidget;

// The open and save dialogs of the window, and the folder they start in. UI thread only.

/// "defaultPlyraPath" when the settings hold it; else the desktop folder, else the home folder.
PLYRAMAIN_EXPORT QString getDefaultFolder();
/// Stores the folder itself, or the folder that holds the file, as "defaultPlyraPath"; a null
/// path does nothing.
PLYRAMAIN_EXPORT void rememberDefaultFolder(const QString& path);
/// The platform's open dialog in the default folder; a null text when cancelled.
PLYRAMAIN_EXPORT QString chooseFileToOpen(QWidget* parent, const QString& caption, const QString& filter);
/// The platform's save dialog at the default folder and `fileName`; the name gets `suffix`
/// unless it ends with it (letter case counts). A null text when cancelled.
PLYRAMAIN_EXPORT QString chooseFileToSave(QWidget* parent, const QString& caption, const QString& fileName,
                                          const QString& filter, const QString& suffix);
/// `path` with `suffix` appended unless it is empty or the path ends with it (letter case counts).
PLYRAMAIN_EXPORT QString withSuffix(const QString& path, const QString& suffix);
