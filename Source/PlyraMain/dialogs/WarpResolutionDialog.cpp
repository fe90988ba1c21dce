/*
 * Lets the user change the horizontal and vertical resolution of a set's warp in a pop-up and
 * hands the change on as an undo command. Buttons, arrow keys and typing all change the text of
 * two fields, which are the only store of the new values. updateMessages reads them back to choose
 * the warnings and enable OK, and accept reads them once more before closing. The selected frame
 * decides which field the up and down keys change. The pop-up closes itself when its window loses
 * activation.
 */
#include "PlyraMain/dialogs/WarpResolutionDialog.h"
#include "PlyraMain/dialogs/PopUpFlags.h"
#include "PlyraUILogic/ChangeWarpResolutionCommand.h"
#include "PlyraControl/PlyraException.h"
#include "PlyraControl/document/Set.h"
#include "PlyraControl/warp/ForwardMap.h"
#include "PlyraControl/warp/ForwardMapRBF.h"

#include "ui_WarpResolutionDialog.h"

#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QIntValidator>
#include <QKeyEvent>
#include <QStyle>
#include <log4cxx/logger.h>

#include <algorithm>
#include <cmath>

namespace {

log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraMain.WarpResolutionDialog");

int clampResolution(int value) {
    return std::clamp(value, WarpResolutionDialog::kMinimumResolution, WarpResolutionDialog::kMaximumResolution);
}

// Text that is no number reads 0.
int valueOf(const QLineEdit* field) {
    return field->text().toInt();
}

// Qt does not re-evaluate style sheet rules when a dynamic property changes, so the widget is
// unpolished and polished again to make the new "isSelected" value visible.
void restyle(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void markSelected(QFrame* frame, bool selected) {
    frame->setProperty("isSelected", selected);
    restyle(frame);
    // The search is recursive and also finds labels, since QLabel derives from QFrame; they are
    // marked along with the frame.
    for (QFrame* inner : frame->findChildren<QFrame*>()) {
        inner->setProperty("isSelected", selected);
        restyle(inner);
    }
}

}  // namespace

// Compares intervals, not points: n points span n - 1 intervals. The change is compatible when the
// interval count grows by a whole or half-whole factor. From 5 to 9 points gives 8/4 = 2 and
// passes, 5 to 7 gives 6/4 = 1.5 and passes, 5 to 8 gives 7/4 = 1.75 and fails. A smaller
// resolution always fails.
bool isResolutionChangeCompatible(int oldResolution, int newResolution) {
    if (newResolution == oldResolution)
        return true;
    if (newResolution < oldResolution)
        return false;
    const double ratio = static_cast<double>(newResolution - 1) / static_cast<double>(oldResolution - 1);
    // The distance to the nearest whole number, at most 0.5; the limits below leave room for
    // rounding in the division.
    const double distance = std::fabs(ratio - static_cast<int>(ratio + 0.5));
    return distance < 0.001 || distance >= 0.499;
}

WarpResolutionDialog::WarpResolutionDialog(PlyraControl::Set* set, IWarpGraphic* warpGraphic)
    : HVLApplicationDialog(nullptr, popUpAddedFlags(), popUpRemovedFlags()),
      m_ui(std::make_unique<Ui::WarpResolutionDialog>()), m_set(set), m_warpGraphic(warpGraphic) {
    m_ui->setupUi(this);
    setFocusPolicy(Qt::StrongFocus);
    // The window around the frame must be transparent for the drop shadow to show as a shadow.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(m_ui->frameWithShadow);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 1.5);
    m_ui->frameWithShadow->setGraphicsEffect(shadow);

    const Point<int, 2> resolution = m_set->getForwardMap()->getResolution();
    // The starting resolution, kept within the allowed range, is what updateMessages compares the
    // typed values with.
    m_referenceX = clampResolution(resolution.x);
    m_referenceY = clampResolution(resolution.y);
    m_ui->valueWarpResX->setText(QString::number(m_referenceX));
    m_ui->valueWarpResY->setText(QString::number(m_referenceY));

    connect(m_ui->pBtnOK, &QPushButton::clicked, this, &WarpResolutionDialog::accept);
    connect(m_ui->pBtnCancel, &QPushButton::clicked, this, &WarpResolutionDialog::reject);
    // The validator still lets an unfinished or empty entry stand while typing, so the other
    // methods check the minimum themselves.
    for (QLineEdit* field : {m_ui->valueWarpResX, m_ui->valueWarpResY})
        field->setValidator(new QIntValidator(kMinimumResolution, kMaximumResolution, field));

    // Done before the event filters are installed, so the focus change made here does not come
    // back through eventFilter.
    selectFrame(m_ui->frameResX);
    for (QObject* watched : std::initializer_list<QObject*>{m_ui->pBtnOK, m_ui->pBtnCancel, m_ui->valueWarpResX,
                                                            m_ui->valueWarpResY, this})
        watched->installEventFilter(this);
    updateMessages();
}

WarpResolutionDialog::~WarpResolutionDialog() = default;

void WarpResolutionDialog::on_btnIncreaseWarpResX_pressed() {
    selectFrame(m_ui->frameResX);
    increaseValue(m_ui->valueWarpResX);
}

void WarpResolutionDialog::on_btnDecreaseWarpResX_pressed() {
    selectFrame(m_ui->frameResX);
    decreaseValue(m_ui->valueWarpResX);
}

void WarpResolutionDialog::on_btnIncreaseWarpResY_pressed() {
    selectFrame(m_ui->frameResY);
    increaseValue(m_ui->valueWarpResY);
}

void WarpResolutionDialog::on_btnDecreaseWarpResY_pressed() {
    selectFrame(m_ui->frameResY);
    decreaseValue(m_ui->valueWarpResY);
}

void WarpResolutionDialog::increaseValue(QLineEdit* field) {
    const int value = valueOf(field);
    // At the maximum the text stays as it is.
    if (value + 1 <= kMaximumResolution)
        field->setText(QString::number(value + 1));
    updateMessages();
}

void WarpResolutionDialog::decreaseValue(QLineEdit* field) {
    const int value = valueOf(field);
    if (value - 1 >= kMinimumResolution)
        field->setText(QString::number(value - 1));
    updateMessages();
}

void WarpResolutionDialog::selectFrame(QFrame* frame) {
    QLineEdit* field = nullptr;
    QFrame* other = nullptr;
    if (frame && frame == m_ui->frameResX) {
        field = m_ui->valueWarpResX;
        other = m_ui->frameResY;
    } else if (frame && frame == m_ui->frameResY) {
        field = m_ui->valueWarpResY;
        other = m_ui->frameResX;
    } else {
        // Thrown before anything is changed, so the former selection stays in place.
        PLYRA_THROW(PlyraException::InvalidArgument,
                    L"Invalid frame indicated for selection in Warp Resolution Dialog");
    }
    m_selectedFrame = frame;
    markSelected(other, false);
    markSelected(frame, true);
    // Setting the focus can bring a FocusIn through eventFilter and so call this method again for
    // the same frame; the field then has the focus already, which ends the recursion.
    field->setFocus();
    field->selectAll();
}

QLineEdit* WarpResolutionDialog::selectedField() const {
    return m_selectedFrame == m_ui->frameResY ? m_ui->valueWarpResY : m_ui->valueWarpResX;
}

void WarpResolutionDialog::updateMessages() {
    const int x = valueOf(m_ui->valueWarpResX);
    const int y = valueOf(m_ui->valueWarpResY);
    const int points = x * y;
    // Exactly kMaximumPoints is still allowed. Above it OK is disabled and the performance warning
    // gives way to the stronger one, so the two are never shown together.
    if (points > kMaximumPoints) {
        m_ui->labelPointMaximumWarningImage->show();
        m_ui->labelPointMaximumWarningText->show();
        m_ui->labelPerformanceWarningImage->hide();
        m_ui->labelPerformanceWarningText->hide();
        m_ui->pBtnOK->setEnabled(false);
    } else {
        m_ui->labelPointMaximumWarningImage->hide();
        m_ui->labelPointMaximumWarningText->hide();
        m_ui->pBtnOK->setEnabled(true);
        const bool slow = points > kPerformancePoints;
        m_ui->labelPerformanceWarningImage->setVisible(slow);
        m_ui->labelPerformanceWarningText->setVisible(slow);
    }

    // A mesh warp leaves the grid-change warning as it is.
    if (const ForwardMapRBF* warp = m_set->getForwardMapRBF()) {
        // While no point has been moved, any new resolution counts as compatible; otherwise both
        // directions must pass on their own.
        const bool compatible = warp->numMovedPoints() < 1 || (isResolutionChangeCompatible(m_referenceX, x) &&
                                                               isResolutionChangeCompatible(m_referenceY, y));
        m_ui->labelGridChangeIncompatWarningImage->setVisible(!compatible);
        m_ui->labelGridChangeIncompatWarningText->setVisible(!compatible);
    }

    // The pop-up grows and shrinks with the messages shown.
    for (QLayout* layout : {m_ui->frameWithShadow->layout(), layout()}) {
        // Showing or hiding labels leaves the cached sizes stale. The inner layout is brought up
        // to date before the outer one, so that the size hint used below fits the labels now
        // visible.
        layout->invalidate();
        layout->activate();
    }
    resize(minimumSizeHint());
}

void WarpResolutionDialog::accept() {
    int x = valueOf(m_ui->valueWarpResX);
    int y = valueOf(m_ui->valueWarpResY);
    m_referenceX = x;
    m_referenceY = y;
    // Checked again here because a field can still hold an empty or too small entry, which reads
    // as less than the minimum.
    if (x >= kMinimumResolution && y >= kMinimumResolution && x * y <= kMaximumPoints) {
        HVLApplicationDialog::accept();
        ForwardMapRBF* warp = m_set->getForwardMapRBF();
        // A set without such a warp just closes the dialog; no command is sent.
        if (!warp)
            return;
        // The command needs an editor to rebuild; without one the change is not made.
        if (!m_warpGraphic) {
            LOG4CXX_WARN(logger, "The warp resolution was not changed: the dialog has no warp editor");
            return;
        }
        Q_EMIT addUndoCommand(new ChangeWarpResolutionCommand(m_warpGraphic, warp, x, y, nullptr));
        return;
    }
    // The dialog stays open on this path: a value that is too small is replaced by the minimum,
    // and the user has to confirm again.
    if (x < kMinimumResolution) {
        x = kMinimumResolution;
        m_referenceX = x;
        m_ui->valueWarpResX->setText(QString::number(x));
    }
    if (y < kMinimumResolution) {
        y = kMinimumResolution;
        m_referenceY = y;
        m_ui->valueWarpResY->setText(QString::number(y));
    }
    if (x * y >= kMaximumPoints)
        updateMessages();
}

bool WarpResolutionDialog::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // With only two frames, left and right do the same: both switch to the other one.
            selectFrame(m_selectedFrame == m_ui->frameResX ? m_ui->frameResY : m_ui->frameResX);
            return false;
        }
        if (key == Qt::Key_Up) {
            increaseValue(selectedField());
            return true;
        }
        if (key == Qt::Key_Down) {
            decreaseValue(selectedField());
            return true;
        }
        updateMessages();
        return false;
    }
    // The filter sees a key press before the field does, so the text is still the old one then; by
    // the release it holds the typed digit and the messages match it.
    case QEvent::KeyRelease: updateMessages(); return true;
    case QEvent::FocusIn:
        if (watched == m_ui->valueWarpResX)
            selectFrame(m_ui->frameResX);
        else if (watched == m_ui->valueWarpResY)
            selectFrame(m_ui->frameResY);
        return false;
    case QEvent::FocusOut: {
        // An emptied field reads 0 and is set to the minimum as soon as the focus leaves it.
        if (auto* field = qobject_cast<QLineEdit*>(watched);
            field && (field == m_ui->valueWarpResX || field == m_ui->valueWarpResY) &&
            valueOf(field) < kMinimumResolution)
            field->setText(QString::number(kMinimumResolution));
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
            closeOnDeactivation();
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: updateMessages(); return false;
    default: return HVLApplicationDialog::eventFilter(watched, event);
    }
}

void WarpResolutionDialog::focusOutEvent(QFocusEvent* event) {
    HVLApplicationDialog::focusOutEvent(event);
    // The filter on the dialog itself sees the same event first; if it has already closed the
    // window, the visibility test makes this second call do nothing.
    if (event->reason() == Qt::ActiveWindowFocusReason)
        closeOnDeactivation();
}

void WarpResolutionDialog::done(int result) {
    // Hiding the window can take its focus away; the flag keeps that loss from calling close()
    // while the dialog is already finishing.
    m_finishing = true;
    HVLApplicationDialog::done(result);
    m_finishing = false;
}

void WarpResolutionDialog::closeOnDeactivation() {
    if (!m_finishing && isVisible())
        close();
}
