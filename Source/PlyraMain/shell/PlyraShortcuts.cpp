// The window's keyboard shortcuts and the ribbon buttons that share their slots.
#include "PlyraMain/shell/Plyra.h"

#include "ui_Plyra.h"

#include <QKeySequence>
#include <QShortcut>

// Needs m_ui filled in, since some ribbon buttons are connected here as well. Run it once per
// window: a second set of the same keys would make them ambiguous, and Qt then emits
// activatedAmbiguously instead of activated. The keys call the slots directly rather than through
// the buttons, so disabling a button does not stop its key.
void Plyra::initializeShortcuts() {
    auto make = [this](const QKeySequence& keys) {
        // The window is the parent and deletes the shortcut with itself, so the local pointers
        // below need no cleanup.
        auto* shortcut = new QShortcut(keys, this);
        // The keys work wherever the focus is inside this window, but not while another top-level
        // window is active.
        shortcut->setContext(Qt::WindowShortcut);
        return shortcut;
    };
    QShortcut* saveAs = make(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QShortcut* save = make(QKeySequence(Qt::CTRL | Qt::Key_S));
    QShortcut* open = make(QKeySequence(Qt::CTRL | Qt::Key_O));
    QShortcut* newFile = make(QKeySequence(Qt::CTRL | Qt::Key_N));
    QShortcut* selectAll = make(QKeySequence(Qt::CTRL | Qt::Key_A));
    QShortcut* escape = make(QKeySequence(Qt::Key_Escape));
    QShortcut* zoomInPlus = make(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // On layouts where plus is Shift with the equals key, this lets Ctrl and that key zoom in
    // without Shift.
    QShortcut* zoomInEqual = make(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    QShortcut* zoomOut = make(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QShortcut* zoomFit = make(QKeySequence(Qt::CTRL | Qt::Key_0));
    QShortcut* logs = make(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    QShortcut* diagnostics = make(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    QShortcut* exportDiagnostics = make(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    QShortcut* control = make(QKeySequence(Qt::CTRL | Qt::Key_P));
    QShortcut* warpResolution = make(QKeySequence(Qt::CTRL | Qt::Key_G));
    QShortcut* intensity = make(QKeySequence(Qt::CTRL | Qt::Key_I));
    // A standard key turned into a sequence yields only the platform's first binding for it, which
    // is why Redo gets an extra check below.
    QShortcut* undoKey = make(QKeySequence(QKeySequence::Undo));
    QShortcut* redoKey = make(QKeySequence(QKeySequence::Redo));
    QShortcut* offsetLabels = make(QKeySequence(Qt::CTRL | Qt::Key_L));
    QShortcut* identify = make(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    // The Redo button's tooltip promises Ctrl+Y, which not every platform's Redo holds first
    // (X11's is Ctrl+Shift+Z alone).
    const QKeySequence ctrlY(Qt::CTRL | Qt::Key_Y);
    // A second shortcut on the same keys would make both ambiguous and neither would redo. Where
    // Redo already starts with Ctrl+Y, as on Windows, this stays null; where it is Ctrl+Shift+Z,
    // both keys work.
    QShortcut* redoCtrlY = QKeySequence(QKeySequence::Redo) == ctrlY ? nullptr : make(ctrlY);

    connect(saveAs, &QShortcut::activated, this, &Plyra::on_btnFileFileSaveAs_clicked);
    connect(save, &QShortcut::activated, this, &Plyra::on_btnFileFileSave_clicked);
    connect(open, &QShortcut::activated, this, &Plyra::on_btnFileFileOpen_clicked);
    connect(newFile, &QShortcut::activated, this, &Plyra::on_btnFileFileNew_clicked);
    connect(selectAll, &QShortcut::activated, this, &Plyra::on_btnHomeProjectorSelectAll_clicked);
    // Both zoom-in keys end in one slot. Shortcuts repeat by default, so holding a key down keeps
    // zooming.
    connect(zoomInPlus, &QShortcut::activated, this, &Plyra::on_btnViewZoomIn_clicked);
    connect(zoomInEqual, &QShortcut::activated, this, &Plyra::on_btnViewZoomIn_clicked);
    connect(zoomOut, &QShortcut::activated, this, &Plyra::on_btnViewZoomOut_clicked);
    connect(zoomFit, &QShortcut::activated, this, &Plyra::on_btnViewZoomFit_clicked);
    connect(logs, &QShortcut::activated, this, &Plyra::launchLogsDir);
    connect(diagnostics, &QShortcut::activated, this, &Plyra::launchDiagnosticsDir);
    // This slot's name does not follow Qt's on_object_signal pattern, so the button has to be
    // connected by hand to do the same as the key.
    connect(m_ui->btnHelpDiagnosticsView, &QToolButton::clicked, this, &Plyra::launchDiagnosticsDir);
    connect(exportDiagnostics, &QShortcut::activated, this, &Plyra::launchExportDiagnosticsDlg);
    connect(m_ui->btnHelpDiagnosticsExport, &QToolButton::clicked, this, &Plyra::launchExportDiagnosticsDlg);
    connect(escape, &QShortcut::activated, this, &Plyra::escapePressed);
    connect(control, &QShortcut::activated, this, &Plyra::openProjectorControlDialog);
    connect(warpResolution, &QShortcut::activated, this, &Plyra::openProjectorWarpResolutionDialog);
    connect(intensity, &QShortcut::activated, this, &Plyra::openProjectorGlobalIntensityDialog);
    connect(undoKey, &QShortcut::activated, this, &Plyra::undo);
    connect(redoKey, &QShortcut::activated, this, &Plyra::redo);
    // Null means redoKey already covers Ctrl+Y, so there is nothing to connect.
    if (redoCtrlY)
        connect(redoCtrlY, &QShortcut::activated, this, &Plyra::redo);
    connect(offsetLabels, &QShortcut::activated, this, &Plyra::offsetLabelsToggled);
    connect(identify, &QShortcut::activated, this, &Plyra::toggleIdentifyProjectors);
    // Key and button share one toggle, so identifying can be started with either and stopped with
    // the other.
    connect(m_ui->btnHomeProjectorIdentify, &QToolButton::clicked, this, &Plyra::toggleIdentifyProjectors);
    // The slot is named after a different object than this button, so Qt's connection by name
    // would not join them.
    connect(m_ui->btnHelpHelpDocumentation, &QToolButton::clicked, this, &Plyra::on_btnDocumentation_clicked);
}
