#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"

#include <QItemSelection>

#include <memory>
#include <string>

namespace Halvane {
class IDiagnostics;
}
namespace Ui {
class ExportDiagnosticsDialog;
}
class DiagnosticSessionsModel;

/// Lists the recorded diagnostics sessions and packs the chosen ones into one zip file, each
/// file under its bare name. The zip is written by a progress dialog's job; an export that
/// fails removes the partial file and says so in a critical box, a cancelled one removes it
/// too. UI thread only (the job reads what the dialog holds while the dialog waits for it).
class PLYRAMAIN_EXPORT ExportDiagnosticsDialog : public HVLApplicationDialog {
    Q_OBJECT

public:
    /// `diagnostics` is borrowed; null, or one that cannot answer its folder, gives an empty
    /// list. `documentExtension` includes its dot.
    ExportDiagnosticsDialog(QWidget* parent, const std::wstring& applicationName, const std::wstring& documentExtension,
                            const Halvane::IDiagnostics* diagnostics);
    ~ExportDiagnosticsDialog() override;

    /// The bundle name offered for the first selected session.
    QString suggestedBundleName() const;

public Q_SLOTS:
    void on_btnExport_clicked();
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

protected:
    /// Asks where to save the bundle, starting at `startPath`; empty when the user cancelled.
    virtual QString askBundlePath(const QString& startPath);

private:
    std::unique_ptr<Ui::ExportDiagnosticsDialog> m_ui;
    std::unique_ptr<DiagnosticSessionsModel> m_model;
    std::wstring m_applicationName;
    std::wstring m_diagnosticsFolder;
};
