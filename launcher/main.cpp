// The program Plyra: prepares the process-wide services in a fixed order, reads the command
// line and runs the command-line PGM export (the main window comes later).

#include "PlyraMain/shell/CrashReporting.h"
#include "PlyraMain/shell/ExportPGM.h"
#include "PlyraMain/shell/PlyraConstants.h"
#include "PlyraMain/shell/PlyraDiagnostics.h"
#include "PlyraControl/document/EventRecorderLib.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Common/Diagnostics/ComputerInfo.h"
#include "Common/EventRecorder.h"
#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QStringList>
#include <xercesc/util/PlatformUtils.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kCrashDumpTypeKey = "CrashDumpType";

void printUsage() {
    std::fputs("\n\nUsage:\n\n", stdout);
    std::fputs("Plyra.exe [plyrafile.plyrax] [-export [warp] [blend] [mask]]\n", stdout);
    std::fputs("  [plyrafile.plyrax] - launch Plyra with specified .plyrax file\n", stdout);
    std::fputs(
        "  [-export [warp] [blend] [mask]] - export PGM files from specified .plyrax file, including warp and/or "
        "blend and/or mask information\n\n",
        stdout);
    std::fputs("Examples:\n\n", stdout);
    std::fputs("  \"Plyra.exe myfile.plyrax\"\n", stdout);
    std::fputs("  -Launches Plyra and automatically loads myfile.plyrax\n\n", stdout);
    std::fputs("  \"Plyra.exe myfile.plyrax -export blend\"\n", stdout);
    std::fputs(
        "  -Exports blend data for all projectors contained inside myfile.plyrax into individually named PGM "
        "files\n\n",
        stdout);
    std::fputs("  \"Plyra.exe myfile.plyrax -export blend mask\"\n", stdout);
    std::fputs(
        "  -Exports blend and mask data for all projectors contained inside myfile.plyrax into individually "
        "named PGM files\n\n",
        stdout);
    std::fflush(stdout);
}

/// An export run needs no display: without one, Qt draws offscreen.
void chooseOffscreenForHeadlessExport(int argc, char** argv) {
    bool exportRun = false;
    for (int i = 1; i < argc; ++i)
        exportRun = exportRun || strcasecmp(argv[i], "-export") == 0;
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return !value || !*value;
    };
    if (exportRun && unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void showCriticalBox(const QString& text) {
    showCriticalMessage(QApplication::activeWindow(), QCoreApplication::applicationName(), text, QMessageBox::Close,
                        QMessageBox::NoButton);
}

}  // namespace

int main(int argc, char** argv) {
    xercesc::XMLPlatformUtils::Initialize();
    PlyraControl::initEventRecorderLib(EventRecorderLib::EventRecorder::instance());
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    chooseOffscreenForHeadlessExport(argc, argv);

    QApplication application(argc, argv);
    QCoreApplication::setOrganizationDomain(QStringLiteral("halvane.com"));
    QCoreApplication::setOrganizationName(QStringLiteral("Halvane"));
    QCoreApplication::setApplicationName(PlyraConstants::applicationName());
    QCoreApplication::setApplicationVersion(PlyraConstants::applicationVersion());
    QApplication::setWindowIcon(QIcon(PlyraConstants::iconResourcePath()));
    QSettings::setDefaultFormat(QSettings::IniFormat);

    const QStringList arguments = QCoreApplication::arguments();
    if (!PlyraDiagnostics::initialize() && arguments.size() <= 2) {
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
        if (Halvane::isConflictingBackupUtilityInstalled())
            showWarningMessage(QApplication::activeWindow(), QCoreApplication::applicationName(),
                               QString::fromStdWString(Halvane::conflictingBackupUtilityWarning()), QMessageBox::Close,
                               QMessageBox::NoButton);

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
            std::fputs(
                "\nThe main window is not part of this build yet; only the command-line export runs:\n"
                "  Plyra <file.plyrax> -export [warp] [blend] [mask]\n",
                stderr);
            exitCode = 2;
        }
    }
    return exitCode;
}
