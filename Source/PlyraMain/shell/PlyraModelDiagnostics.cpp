// The application model's diagnostics export.

#include "PlyraMain/shell/PlyraModel.h"

#include "PlyraMain/dialogs/ExportDiagnosticsDialog.h"
#include "PlyraMain/shell/PlyraDiagnostics.h"
#include "PlyraControl/document/PlyraManager.h"
#include "Common/Diagnostics/HalvaneDiagnostics.h"

// Runs the diagnostics export as a modal dialog. The local shared pointer keeps the diagnostics
// object alive until exec returns, because the dialog is handed only the raw pointer.
void PlyraModel::launchExportDiagnosticsDlg(QWidget* parent) {
    const std::shared_ptr<HalvaneDiagnostics> diagnostics = PlyraDiagnostics::instance();
    ExportDiagnosticsDialog dialog(parent, L"Plyra", PlyraManager::getPlyraFilenameExtension(), diagnostics.get());
    dialog.exec();
}
