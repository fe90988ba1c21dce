#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"

#include <QString>

#include <memory>

class IWarpGraphic;
class QFrame;
class QLineEdit;
class QUndoCommand;

namespace PlyraControl {
class Set;
}

namespace Ui {
class WarpResolutionDialog;
}

/// Whether a control-point grid of `oldResolution` along one axis can become `newResolution`
/// and keep every old point where it is: the new spacing divides the old one (within 0.001), or
/// is half-way between two such divisions. A smaller grid never can.
PLYRAMAIN_EXPORT bool isResolutionChangeCompatible(int oldResolution, int newResolution);

/// The frameless pop-up that gives a radial-basis warp a new control-point grid: X (columns)
/// and Y (rows), each 2..99 and at most 1500 points together. It warns about slow performance
/// above 700 points and about a change that will move the points of an edited warp. An accepted
/// grid leaves as one ChangeWarpResolutionCommand through addUndoCommand, for the receiver to
/// push; the dialog changes nothing itself. Clicking into another window closes it. UI thread
/// only; the set and the editor are borrowed and outlive the dialog.
class PLYRAMAIN_EXPORT WarpResolutionDialog : public HVLApplicationDialog {
    Q_OBJECT

public:
    static constexpr int kMaximumResolution = 99;
    static constexpr int kMinimumResolution = 2;
    static constexpr int kMaximumPoints = 1500;
    static constexpr int kPerformancePoints = 700;

    /// `warpGraphic` may be null: an accepted grid then makes no command (a warning is logged).
    WarpResolutionDialog(PlyraControl::Set* set, IWarpGraphic* warpGraphic);
    ~WarpResolutionDialog() override;

Q_SIGNALS:
    /// The receiver takes the command over.
    void addUndoCommand(QUndoCommand* command);
    void beginUndoMacro(const QString& text);
    void endUndoMacro();

public Q_SLOTS:
    void accept() override;
    void done(int result) override;
    void on_btnIncreaseWarpResX_pressed();
    void on_btnDecreaseWarpResX_pressed();
    void on_btnIncreaseWarpResY_pressed();
    void on_btnDecreaseWarpResY_pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateMessages();
    /// Only frameResX and frameResY; any other widget raises PlyraException (InvalidArgument).
    void selectFrame(QFrame* frame);
    void increaseValue(QLineEdit* field);
    void decreaseValue(QLineEdit* field);
    QLineEdit* selectedField() const;
    /// Another window became active: the dialog closes, unless it is closing already (its own
    /// hiding takes the focus away too).
    void closeOnDeactivation();

    std::unique_ptr<Ui::WarpResolutionDialog> m_ui;
    PlyraControl::Set* m_set;  // borrowed
    int m_referenceX = kMinimumResolution;
    int m_referenceY = kMinimumResolution;
    IWarpGraphic* m_warpGraphic;  // borrowed; may be null
    QFrame* m_selectedFrame = nullptr;
    bool m_finishing = false;
};
