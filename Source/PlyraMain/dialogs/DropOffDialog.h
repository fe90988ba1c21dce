#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"

#include <memory>

class CriticalSectionLock;
class EdgeBlend;

namespace Ui {
class DropOffDialog;
}

/// The step, -10..10, of an edge blend's brightness: 10 ln(value) / ln(2.5), rounded half away
/// from zero. Not a number reads as step 0.
PLYRAMAIN_EXPORT int brightnessToStep(double brightness);
/// The step, -10..10, of an edge blend's sharpness: 10 (ln(value) / ln(2) - 1), rounded half
/// away from zero. Not a number reads as step 0.
PLYRAMAIN_EXPORT int sharpnessToStep(double sharpness);
/// 2.5 ^ (step / 10) and 2 ^ (step / 10 + 1).
PLYRAMAIN_EXPORT double brightnessOfStep(int step);
PLYRAMAIN_EXPORT double sharpnessOfStep(int step);

/// The frameless pop-up that shapes an edge blend's drop-off: its midpoint (brightness) and
/// shape (sharpness), each in logarithmic steps from -10 to +10, with a preview of the curve.
/// Every step is written to the edge blend at once and announced by newEdgeBlendValues, so the
/// canvas shows it live; these are no undo steps. Cancel writes the opening values back, OK and a
/// click into another window keep the values.
///
/// UI thread only. The edge blend is borrowed; other threads may read it while they hold the
/// passed lock (may be null), which the dialog holds for every write, so they see the
/// brightness and the sharpness of one state.
class PLYRAMAIN_EXPORT DropOffDialog : public HVLApplicationDialog {
    Q_OBJECT

public:
    DropOffDialog(EdgeBlend* edgeBlend, CriticalSectionLock* lock, QWidget* parent = nullptr);
    ~DropOffDialog() override;

    void done(int result) override;

Q_SIGNALS:
    /// The edge blend's drop-off parameters changed.
    void newEdgeBlendValues();

public Q_SLOTS:
    void on_btnIncreaseSharpness_clicked();
    void on_btnDecreaseSharpness_clicked();
    void on_btnIncreaseBrightness_clicked();
    void on_btnDecreaseBrightness_clicked();
    void on_btnOk_clicked();
    void on_btnCancel_clicked();
    void on_btnReset_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void stepBrightness(int delta);
    void stepSharpness(int delta);
    /// Writes both values under the lock.
    void write(double brightness, double sharpness);
    void updateValues();
    void updateCurve();
    /// Closes unless the dialog is closing already (its own hiding takes the focus too).
    void closeOnDeactivation();

    std::unique_ptr<Ui::DropOffDialog> m_ui;
    EdgeBlend* m_edgeBlend;       // borrowed
    CriticalSectionLock* m_lock;  // borrowed; may be null
    double m_openingBrightness;
    double m_openingSharpness;
    bool m_finishing = false;
};
