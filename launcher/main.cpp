// The program Plyra: prepares the process-wide services in a fixed order, reads the command
// line and runs the command-line PGM export; a window run checks that its display opens, then
// shows the main window (WindowRun.cpp).

#include "LauncherResources.h"
#include "WindowRun.h"

#include "PlyraMain/shell/CrashReporting.h"
#include "PlyraMain/shell/DisplayProbe.h"
#include "PlyraMain/shell/ExportPGM.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/PlyraDiagnostics.h"
#include "PlyraControl/document/EventRecorderLib.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/Resources.h"
#include "Common/Diagnostics/ComputerInfo.h"
#include "Common/EventRecorder.h"
#include "Common/ParallelFor.h"
#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QStringList>
#include <QtGlobal>
#include <xercesc/util/PlatformUtils.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const char* const kCrashDumpTypeKey = "CrashDumpType";

void printUsage() {
    std::fputs("\n\nUsage:\n\n", stdout);
    std::fputs("Plyra [plyrafile.plyrax] [-export [warp] [blend] [mask]]\n", stdout);
    std::fputs("  [plyrafile.plyrax] - launch Plyra with specified .plyrax file\n", stdout);
    std::fputs(
        "  [-export [warp] [blend] [mask]] - export PGM files from specified .plyrax file, including warp and/or "
        "blend and/or mask information\n\n",
        stdout);
    std::fputs("Examples:\n\n", stdout);
    std::fputs("  \"Plyra myfile.plyrax\"\n", stdout);
    std::fputs("  -Launches Plyra and automatically loads myfile.plyrax\n\n", stdout);
    std::fputs("  \"Plyra myfile.plyrax -export blend\"\n", stdout);
    std::fputs(
        "  -Exports blend data for all projectors contained inside myfile.plyrax into individually named PGM "
        "files\n\n",
        stdout);
    std::fputs("  \"Plyra myfile.plyrax -export blend mask\"\n", stdout);
    std::fputs(
        "  -Exports blend and mask data for all projectors contained inside myfile.plyrax into individually "
        "named PGM files\n\n",
        stdout);
    std::fflush(stdout);
}

const char* const kExportUsageLine = "  Plyra <file.plyrax> -export [warp] [blend] [mask]\n";

bool isExportRun(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (strcasecmp(argv[i], "-export") == 0)
            return true;
    return false;
}

const char* processEnvironment(const char* name) {
    return std::getenv(name);
}

/// Held while the widget application of a window run is made. Qt ends the program (qFatal,
/// then abort) when none of its platform plug-ins starts: one that the check of the X display
/// beforehand leaves to Qt (a platform named in QT_QPA_PLATFORM that is not installed or finds
/// no display of its own). Such an end says so and exits as a window run without a display
/// does, with 1. Every other message goes to the handler before. Made and dropped on the main
/// thread before any other thread runs.
class PlatformStartGuard {
public:
    PlatformStartGuard() { s_previous = qInstallMessageHandler(&handle); }
    ~PlatformStartGuard() { qInstallMessageHandler(s_previous); }
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtFatalMsg) {
            if (s_previous)
                s_previous(type, context, message);
            return;
        }
        std::string tried;
        for (const std::string& platform : qtWindowPlatforms(&processEnvironment))
            tried += (tried.empty() ? "" : ";") + platform;
        std::fflush(stdout);
        std::fputs(("Plyra cannot open its window: none of the toolkit's platforms started (tried: " + tried +
                    "; the lines above say why); the command-line export needs none:\n")
                       .c_str(),
                   stderr);
        std::fputs(kExportUsageLine, stderr);
        std::_Exit(1);  // Qt would abort when this returns
    }

    static inline QtMessageHandler s_previous = nullptr;
};

void showCriticalBox(const QString& text) {
    showCriticalMessage(QApplication::activeWindow(), QCoreApplication::applicationName(), text, QMessageBox::Close,
                        QMessageBox::NoButton);
}

}  // namespace

int main(int argc, char** argv) {
    const bool exportRun = isExportRun(argc, argv);
    // A window run first opens its X display in a child process: Qt would abort on a display
    // that is not there and wait for ever on one that does not answer. The check forks, so it
    // comes before anything starts a thread.
    const std::string displayProblem =
        exportRun ? std::string() : windowDisplayProblem(&processEnvironment, kXDisplayPatience);

    xercesc::XMLPlatformUtils::Initialize();
    PlyraControl::initEventRecorderLib(EventRecorderLib::EventRecorder::instance());
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    // An export run needs no display and draws offscreen, whatever the display variables say:
    // a display that is not there or a platform that cannot start would make Qt abort. A
    // window run whose display cannot be opened gets no widget application; it sets up its
    // diagnostics session and says why.
    if (exportRun)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const bool windowless = !displayProblem.empty();
    std::unique_ptr<QCoreApplication> application;
    if (windowless) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else if (exportRun) {
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        const PlatformStartGuard guard;
        application = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setOrganizationDomain(QStringLiteral("halvane.com"));
    QCoreApplication::setOrganizationName(QStringLiteral("Halvane"));
    QCoreApplication::setApplicationName(PlyraConstants::applicationName());
    QCoreApplication::setApplicationVersion(PlyraConstants::applicationVersion());
    if (!windowless)
        QApplication::setWindowIcon(QIcon(PlyraConstants::iconResourcePath()));
    QSettings::setDefaultFormat(QSettings::IniFormat);

    const QStringList arguments = QCoreApplication::arguments();
    const bool diagnostics = PlyraDiagnostics::initialize();
    if (windowless) {
        std::fputs((displayProblem + "; the command-line export needs none:\n").c_str(), stderr);
        std::fputs(kExportUsageLine, stderr);
        return 1;
    }
    if (!diagnostics && arguments.size() <= 2) {
        showCriticalBox(
            QStringLiteral("Unable to initialize diagnostics system.\nIf the problem persists, please "
                           "reinstall Plyra and try again"));
        return 0;
    }

    int exitCode = 0;
    {
        QSettings settings;
        const unsigned crashDumpType = settings.value(QLatin1String(kCrashDumpTypeKey), 0u).toUInt();
        CrashReporting crashReporting(PlyraConstants::applicationName().toStdString(),
                                      PlyraConstants::applicationVersion().toStdString(), crashDumpType != 0, 0);

        Halvane::logComputerInfo();
        // Every thread of the parallel loops now, while there is room: one that failed to start
        // later, in the middle of a load or a save, would end the program.
        Common::startParallelWorkers();
        if (Halvane::isConflictingBackupUtilityInstalled())
            showWarningMessage(QApplication::activeWindow(), QCoreApplication::applicationName(),
                               QString::fromStdWString(Halvane::conflictingBackupUtilityWarning()), QMessageBox::Close,
                               QMessageBox::NoButton);
        // The toolkit's pictures registered when its library loaded; registering them again
        // here changes nothing and keeps them in place for everything started from now on.
        initHVLQtGuiResources();
        // The launcher's own licence text (the about box) and pictures.
        PlyraLauncher::initLauncherResources();

        // The command line: a document path (parts split at blanks are joined again), then
        // optionally the export option with its layer words.
        QString documentPath;
        ExportPGMOptions exportOptions;
        bool exportSeen = false;
        for (int i = 1; i < arguments.size();) {
            const int consumed = parseExportPGMCommandLineArguments(exportOptions, arguments, i);
            if (consumed < 0) {
                printUsage();
                return -1;
            }
            if (consumed > 0) {
                exportSeen = true;
                i += consumed;
                continue;
            }
            if (!exportSeen) {
                if (!documentPath.isEmpty())
                    documentPath += QLatin1Char(' ');
                documentPath += arguments.at(i);
            }
            ++i;
        }

        if (exportOptions.any()) {
            exitCode = exportPGMFilesFromPlyraFile(exportOptions, documentPath.toStdWString());
        } else {
            // The window run: the splash screen, the device plug-ins, the main window and its
            // event loop.
            exitCode = PlyraLauncher::runWindow(static_cast<QApplication&>(*application), arguments);
        }
    }
    return exitCode;
}
