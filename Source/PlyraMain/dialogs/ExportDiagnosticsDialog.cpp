/*
 * Packs recorded diagnostics sessions into one zip file. The constructor finds the diagnostics
 * folder once and reads its sessions into the table's model; the export button follows the row
 * selection. An export suggests a name, asks for the path, collects the session folders and runs
 * the zip job under a progress dialog. Once a path is chosen the dialog closes whatever the
 * outcome; without one it stays open.
 */
#include "PlyraMain/dialogs/ExportDiagnosticsDialog.h"

#include "PlyraMain/shell/DiagnosticSessionsModel.h"
#include "Qt/HVLQtGui/AdvProgressDialog.h"
#include "Qt/HVLQtGui/MessageBoxes.h"
#include "Qt/HVLQtGui/ZipArchiveWriter.h"
#include "Devices/IDiagnostics.h"
#include "ui_ExportDiagnosticsDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QSettings>
#include <log4cxx/logger.h>

#include <atomic>
#include <stdexcept>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.ExportDiagnosticsDialog");
const char kExportPathKey[] = "exportDiagnosticsPath";

// Runs in the constructor's initialiser list, where an escaping exception would abort the dialog.
// Each failure is therefore logged and becomes an empty folder, which the constructor takes as no
// sessions to read.
std::wstring diagnosticsFolderOf(const Halvane::IDiagnostics* diagnostics) {
    if (!diagnostics)
        return {};
    try {
        return diagnostics->getDiagnosticsDirectory();
    } catch (const std::exception& e) {
        LOG4CXX_WARN(logger, "No diagnostics folder: " << e.what());
    } catch (...) {
        LOG4CXX_WARN(logger, "No diagnostics folder");
    }
    return {};
}

}  // namespace

ExportDiagnosticsDialog::ExportDiagnosticsDialog(QWidget* parent, const std::wstring& applicationName,
                                                 const std::wstring& documentExtension,
                                                 const Halvane::IDiagnostics* diagnostics)
    : HVLApplicationDialog(parent), m_ui(std::make_unique<Ui::ExportDiagnosticsDialog>()),
      m_applicationName(applicationName), m_diagnosticsFolder(diagnosticsFolderOf(diagnostics)) {
    m_ui->setupUi(this);
    m_ui->lblDescription->setText(
        m_ui->lblDescription->text().replace("%ApplicationName%", QString::fromStdWString(applicationName)));
    m_model = std::make_unique<DiagnosticSessionsModel>(
        m_diagnosticsFolder.empty() ? std::vector<DiagnosticSessionInfo>{}
                                    : readDiagnosticSessions(m_diagnosticsFolder, documentExtension));
    m_ui->tableSessions->setModel(m_model.get());
    QHeaderView* header = m_ui->tableSessions->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    m_ui->tableSessions->resizeColumnsToContents();
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must come after setModel(), which creates the selection model connected here.
    connect(m_ui->tableSessions->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ExportDiagnosticsDialog::selectionChanged);
    m_ui->btnExport->setEnabled(false);
}

// The model is destroyed before the table view, a child widget that the base class deletes later.
ExportDiagnosticsDialog::~ExportDiagnosticsDialog() = default;

void ExportDiagnosticsDialog::selectionChanged(const QItemSelection&, const QItemSelection&) {
    // The signal's arguments tell only what changed, so the whole selection is asked.
    // selectedRows() counts a row only if all its columns are selected.
    m_ui->btnExport->setEnabled(!m_ui->tableSessions->selectionModel()->selectedRows().isEmpty());
}

// With the application "Plyra", a session "S1" and no document the name is
// "PlyraDiagnostics_None_S1.zip"; with the document "Hall" it is "PlyraDiagnostics_Hall_S1.zip".
// The session is the first one the selection model returns, which need not be the topmost. Empty
// without a selected row.
QString ExportDiagnosticsDialog::suggestedBundleName() const {
    const QModelIndexList rows = m_ui->tableSessions->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    const DiagnosticSessionInfo& first = m_model->sessions()[static_cast<size_t>(rows.first().row())];
    const QString document =
        first.document.empty() ? QStringLiteral("None_") : QString::fromStdWString(first.document) + "_";
    return QString::fromStdWString(m_applicationName) + "Diagnostics_" + document +
           QString::fromStdWString(first.name) + ".zip";
}

QString ExportDiagnosticsDialog::askBundlePath(const QString& startPath) {
    return QFileDialog::getSaveFileName(this, tr("Save Diagnostic Bundle"), startPath, tr("Zip Files (*.zip)"));
}

void ExportDiagnosticsDialog::on_btnExport_clicked() {
    const QString folder = QSettings().value(kExportPathKey, QDir::homePath()).toString();
    const QString suggested = suggestedBundleName();
    if (suggested.isEmpty())
        return;
    const QString path = askBundlePath(folder + "/" + suggested);
    if (path.isEmpty())
        return;

    // The job reads these while this dialog waits in the progress dialog's modal loop.
    const QModelIndexList rows = m_ui->tableSessions->selectionModel()->selectedRows();
    // The folders are copied into plain strings, so the job needs neither the model nor the
    // selection.
    const QString base = QString::fromStdWString(m_diagnosticsFolder);
    std::vector<QString> sessionFolders;
    for (const QModelIndex& row : rows)
        sessionFolders.push_back(base + "/" +
                                 QString::fromStdWString(m_model->sessions()[static_cast<size_t>(row.row())].folder));
    // Tells a failure from a cancellation, since both make exec() return 0.
    std::atomic<bool> failed{false};
    // Captures the locals by reference, so it must have ended before this function returns.
    const auto job = [&] {
        try {
            // The writer lives inside the try block, so it is already destroyed when the catch
            // block sets the flag.
            std::unique_ptr<ZipArchiveWriter> writer = ZipArchiveWriter::create(base, path);
            for (const QString& session : sessionFolders)
                if (!writer->addFolder(session, {"*"}, true))
                    throw std::runtime_error("could not add " + session.toStdString());
        } catch (...) {
            failed = true;
            // Thrown on for the progress dialog, whose error text is logged below.
            throw;
        }
    };
    BaseUILib::AdvProgressDialog progress(QApplication::activeWindow(), job, tr("Exporting. Please wait..."),
                                          Qt::WindowFlags(0x1100), 1000);
    if (progress.exec() == 0) {
        QFile::remove(path);
        if (failed) {
            LOG4CXX_ERROR(logger, "Exporting the diagnostic bundle failed: " << progress.errorText().toStdString());
            showCriticalMessage(this, QString::fromStdWString(m_applicationName),
                                tr("The diagnostic bundle could not be exported."), QMessageBox::Close);
        }
    }
    accept();
    // Remembers the folder without the file name, "/a" for "/a/b.zip", even after a failed or
    // cancelled export.
    QSettings().setValue(kExportPathKey, QFileInfo(path).absolutePath());
}
