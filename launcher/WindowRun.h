#pragma once

#include <QString>
#include <QStringList>

class QApplication;

namespace PlyraLauncher {

/// The document a window run opens: the arguments after the program name joined by blanks (a
/// path with blanks reaches the program in parts); empty without any.
QString windowDocumentPath(const QStringList& arguments);

/// The window run, once the process-wide services are up: shows the splash screen, loads the
/// device plug-ins (a failure says "Unable to initialize plugin system." and answers 1), shows
/// the main window, opens the document of `arguments` when that file exists (a path naming no
/// file is ignored), runs the event loop and answers its result. The main window goes before the
/// splash screen, then the device manager shuts down. UI thread only.
int runWindow(QApplication& application, const QStringList& arguments);

}  // namespace PlyraLauncher
