#pragma once

#include "PlyraMain/Export.h"
#include "PlyraMain/dialogs/SetupWizardDialog.h"
#include <memory>

class TestPatternGridDensityModel;

namespace Ui {
class OptionsDialog;
}

/// Step 2 of the new-file wizard, "Options": the options every new file starts with, read from
/// and written to the application's settings store (the option keys of PlyraUiConstants). OK
/// (Finish in the wizard) writes all eight; Cancel and Back write nothing. UI thread only.
class PLYRAMAIN_EXPORT OptionsDialog : public SetupWizardDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent = nullptr);
    ~OptionsDialog() override;

    /// OK becomes "Finish", Back and "Do not show this wizard again" show in place of
    /// "Show File Setup Wizard".
    int execAsWizardStep(const QString& title) override;

private Q_SLOTS:
    /// Writes the eight options and accepts the dialog.
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    /// The grid density is offered exactly while the test pattern is drawn automatically.
    void on_checkBoxTestPattern_clicked(bool checked);

private:
    std::unique_ptr<Ui::OptionsDialog> m_ui;
    std::unique_ptr<TestPatternGridDensityModel> m_densities;  // outlives the selector's use of it
};
