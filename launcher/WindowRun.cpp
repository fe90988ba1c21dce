/*
 * Carries a window session from first picture to exit code, with object lifetimes setting the
 * teardown order. The splash screen's owner sits outside the block that holds the main window, so
 * it outlives that window and is also freed on the early return. The device manager shuts down
 * last, once both are gone.
 */
#include "WindowRun.h"

#include "SplashScreen.h"

#include "PlyraMain/shell/Plyra.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "DeviceHub/DeviceManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QSplashScreen>

#include <memory>

namespace PlyraLauncher {

// The program name is dropped: "Plyra", "my", "show.plyrax" gives "my show.plyrax", and a list
// holding only the program name gives an empty string.
QString windowDocumentPath(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

int runWindow(QApplication& application, const QStringList& arguments) {
    std::unique_ptr<QSplashScreen> splash(
        createSplashScreen(PlyraConstants::splashScreenResourcePath(), PlyraConstants::engineeringBuild()));
    splash->show();
    DeviceManager& devices = DeviceManager::getInstance();
    if (!devices.loadDevicePlugins()) {
        showCriticalMessage(QApplication::activeWindow(), QCoreApplication::applicationName(),
                            QStringLiteral("Unable to initialize plugin system."), QMessageBox::Close,
                            QMessageBox::NoButton);
        return 1;
    }
    int exitCode = 0;
    {
        Plyra window;
        window.show();
        splash->finish(&window);
        const QString documentPath = windowDocumentPath(arguments);
        if (!documentPath.isEmpty() && QFileInfo(documentPath).isFile())
            window.openConfiguration(documentPath);
        exitCode = application.exec();
    }
    splash.reset();
    devices.shutdown();
    return exitCode;
}

}  // namespace PlyraLauncher
