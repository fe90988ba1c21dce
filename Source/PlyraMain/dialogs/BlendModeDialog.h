#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"
#include "Common/Point.h"

#include <functional>
#include <memory>

class AdvancedPlanarModel;
class CustomPlanarBlendModeModel;
class PlyraNumericalTableView;
class ProjectorCentricBlendModeModel;
class QAbstractButton;
class SphericalBlendModeModel;

namespace PlyraControl {
class Configuration;
}

namespace Ui {
class BlendModeDialog;
}

/// The modal "Blend Mode Editor": the operator picks one of the seven blend modes and edits
/// its parameters (simple overlaps and undershoot, advanced channel cells, spherical extents,
/// projector poses, custom planar layout files) with live previews. Nothing reaches the
/// configuration before OK; then the mode and its parameters are written into the
/// configuration and the sets' blends (the table pushes on a worker thread behind a progress
/// dialog). Cancel writes nothing. The change is no undo step; the opener announces it.
///
/// UI thread only; the configuration is borrowed and outlives the dialog. While a push runs the
/// UI thread waits in the progress dialog, and the push holds the configuration's blend lock
/// for each set's write.
class PLYRAMAIN_EXPORT BlendModeDialog : public HVLApplicationDialog {
    Q_OBJECT

public:
    /// The reference resolution without sets and the planar layout until the first preview.
    static constexpr int kDefaultReferenceWidth = 1400;
    static constexpr int kDefaultReferenceHeight = 1050;
    /// The size of the dialog for the modes without a table page.
    static constexpr int kWidth = 690;
    static constexpr int kHeight = 572;

    /// `undershootMaximum` is the largest undershoot the spin box takes.
    BlendModeDialog(PlyraControl::Configuration* configuration, int undershootMaximum, QWidget* parent = nullptr);
    ~BlendModeDialog() override;

    /// Checks the button of a mode 0 to 6 (-1 does nothing at all) and shows its page.
    void selectBlendMode(int mode);
    /// The mode of the checked button; 0 when none is.
    int getSelectedBlendMode() const;

    /// The resolution the overlap spin boxes count in: the first set's, else 1400 x 1050.
    Point<int, 2> referenceResolution() const { return m_referenceResolution; }
    /// (columns, rows) of the last simple preview; 0 x 0 without sets.
    Point<int, 2> planarLayout() const { return m_planarLayout; }
    /// The last simple preview found more than one stack.
    bool isStacked() const { return m_stacked; }

    AdvancedPlanarModel* advancedPlanarModel() const { return m_advancedModel; }
    SphericalBlendModeModel* sphericalModel() const { return m_sphericalModel; }
    ProjectorCentricBlendModeModel* projectorCentricModel() const { return m_projectorCentricModel; }
    CustomPlanarBlendModeModel* customPlanarModel() const { return m_customPlanarModel; }

public Q_SLOTS:
    void on_btnNone_clicked();
    void on_btnManual_clicked();
    void on_btnSpherical_clicked();
    void on_btnWallpaperSimple_clicked();
    void on_btnWallpaper_clicked();
    void on_btnProjectorCentric_clicked();
    void on_btnCustomPlanar_clicked();
    /// The write-back of the checked mode; runs after accept().
    void on_buttonBox_accepted();
    void on_spinBoxWallpaperHorizontalOverlap_valueChanged(double d);
    void on_spinBoxWallpaperVerticalOverlap_valueChanged(double d);
    /// Draws every row's cell of the advanced table, scaled to the cells' bounds.
    void drawAdvancedBlendingPreview();
    void on_chkUndershoot_stateChanged(int value);

protected:
    /// Redraws a preview whenever the layout resizes it: the previews follow the layout and
    /// never drive it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateModePage();
    void adjustSizeToMode(int mode);
    /// Draws the sets' canvas positions as overlapping 4:3 cells and recomputes the planar
    /// layout and the stacked flag.
    void drawSimpleBlendingPreview();
    void loadUndershoot();
    QAbstractButton* buttonOfMode(int mode) const;
    PlyraNumericalTableView* tableOfMode(int mode) const;
    /// Runs a push behind the progress dialog; a push that throws is named in a critical box
    /// once the progress dialog has closed, and the write-back goes on.
    void runPush(const std::function<void()>& push);

    std::unique_ptr<Ui::BlendModeDialog> m_ui;
    PlyraControl::Configuration* m_configuration;  // borrowed
    Point<int, 2> m_referenceResolution{kDefaultReferenceWidth, kDefaultReferenceHeight};
    Point<int, 2> m_planarLayout{1, 1};
    bool m_stacked = false;
    // Children of the dialog.
    SphericalBlendModeModel* m_sphericalModel = nullptr;
    AdvancedPlanarModel* m_advancedModel = nullptr;
    ProjectorCentricBlendModeModel* m_projectorCentricModel = nullptr;
    CustomPlanarBlendModeModel* m_customPlanarModel = nullptr;
};
