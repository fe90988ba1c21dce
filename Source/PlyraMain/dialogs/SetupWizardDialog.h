#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include <QString>
#include <cstdint>

/// A step of the "File Setup Wizard". Each step takes its number from the count of steps alive
/// when it is made, so a step made while the previous one still lives shows the next number;
/// steps are destroyed in the reverse order of their making, as the wizard and the ribbon use
/// them. UI thread only (the counters included).
class PLYRAMAIN_EXPORT SetupWizardDialog : public HVLApplicationDialog {
    Q_OBJECT
public:
    /// The result after Back.
    static constexpr int kBack = -1;

    explicit SetupWizardDialog(QWidget* parent = nullptr);
    ~SetupWizardDialog() override;

    /// "Step n of m", fixed at construction.
    const QString& stepText() const { return m_stepText; }
    /// Runs the dialog as a wizard step titled `title`: 1 accepted (Next, Finish), 0 rejected
    /// (Cancel, Escape, closed), kBack after Back.
    virtual int execAsWizardStep(const QString& title) = 0;

    /// The number the next step takes; starts at 1.
    static uint64_t m_nextStepNumber;
    /// The number of steps of the wizard; 0 until the main window sets it.
    static uint64_t m_stepCount;

    /// Closes the dialog with kBack. A step with a Back button connects it here itself: a
    /// step without one would otherwise have its form report a slot without a button.
    void on_previousStepButton_clicked();

private:
    QString m_stepText;
};
