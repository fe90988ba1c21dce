/*
 * Edits the brightness and sharpness of a borrowed edge blend in whole steps from -10 to 10,
 * writing each change at once so that the blend itself is the working state. Each button handler
 * writes under the lock, if there is one, and emits newEdgeBlendValues; the labels and curve are
 * then drawn from what the blend returns. Cancel puts back the values read at construction. The
 * dialog also closes itself when its window loses activation, and a flag keeps that from running
 * again while it is already finishing.
 */
#include "PlyraMain/dialogs/DropOffDialog.h"
#include "PlyraMain/dialogs/PopUpFlags.h"
#include "PlyraControl/blend/EdgeBlend.h"
#include "Common/CriticalSectionLock.h"

#include "ui_DropOffDialog.h"

#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int kMaximumStep = 10;
constexpr double kResetBrightness = 1.0;
constexpr double kResetSharpness = 2.0;

// Halves away from zero. The value is limited before it becomes an int, so that an infinite
// logarithm (a sharpness of 0 read from a file) cannot overflow the conversion.
int roundedStep(double scaled) {
    // The logarithm of a negative value is NaN, which clamp would let through and which has no
    // defined conversion to int.
    if (std::isnan(scaled))
        return 0;
    scaled = std::clamp(scaled, -double(kMaximumStep), double(kMaximumStep));
    // The cast drops the fraction, so half a step is added away from zero first: 2.5 becomes 3 and
    // -2.5 becomes -3.
    return static_cast<int>(scaled > 0 ? scaled + 0.5 : scaled - 0.5);
}

int limitedStep(int step) {
    return std::clamp(step, -kMaximumStep, kMaximumStep);
}

QString stepText(int step) {
    return step > 0 ? QStringLiteral("+%1").arg(step) : QString::number(step);
}

}  // namespace

int brightnessToStep(double brightness) {
    // Brightness 1.0 is step 0, 2.5 is step 10 and 0.4 is step -10, so equal steps are equal
    // ratios.
    return roundedStep(10.0 * std::log(brightness) / std::log(2.5));
}

int sharpnessToStep(double sharpness) {
    // The subtracted 1 puts step 0 at sharpness 2.0; 4.0 gives step 10 and 1.0 gives step -10.
    return roundedStep(10.0 * (std::log(sharpness) / std::log(2.0) - 1.0));
}

double brightnessOfStep(int step) {
    return std::pow(2.5, step / 10.0);
}

double sharpnessOfStep(int step) {
    return std::pow(2.0, step / 10.0 + 1.0);
}

DropOffDialog::DropOffDialog(EdgeBlend* edgeBlend, CriticalSectionLock* lock, QWidget* parent)
    : HVLApplicationDialog(parent, popUpAddedFlags(), popUpRemovedFlags()), m_ui(std::make_unique<Ui::DropOffDialog>()),
      m_edgeBlend(edgeBlend), m_lock(lock), m_openingBrightness(edgeBlend->getBrightness()),
      m_openingSharpness(edgeBlend->getSharpness()) {
    m_ui->setupUi(this);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(m_ui->frameWithShadow);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 1.5);
    m_ui->frameWithShadow->setGraphicsEffect(shadow);
    // Focus usually sits on a child, whose focus loss never reaches the dialog's own
    // focusOutEvent, so these buttons are watched through the filter.
    for (QWidget* button : {m_ui->btnOk, m_ui->btnCancel, m_ui->btnReset})
        button->installEventFilter(this);
    updateValues();
}

DropOffDialog::~DropOffDialog() = default;

void DropOffDialog::on_btnDecreaseBrightness_clicked() {
    stepBrightness(-1);
}

void DropOffDialog::on_btnIncreaseBrightness_clicked() {
    stepBrightness(1);
}

void DropOffDialog::on_btnDecreaseSharpness_clicked() {
    stepSharpness(-1);
}

void DropOffDialog::on_btnIncreaseSharpness_clicked() {
    stepSharpness(1);
}

void DropOffDialog::on_btnReset_clicked() {
    // Both reset values map to step 0; the dialog stays open, and Cancel can still bring back the
    // opening values.
    write(kResetBrightness, kResetSharpness);
    updateValues();
    Q_EMIT newEdgeBlendValues();
}

void DropOffDialog::on_btnOk_clicked() {
    accept();
}

void DropOffDialog::on_btnCancel_clicked() {
    // Restores the exact opening numbers rather than their rounded steps, so a value lying between
    // two steps survives a cancelled edit.
    write(m_openingBrightness, m_openingSharpness);
    Q_EMIT newEdgeBlendValues();
    reject();
}

void DropOffDialog::stepBrightness(int delta) {
    // Works from the nearest whole step: brightness 1.3 computes to about 2.86, counts as 3, and
    // one increase writes step 4, about 1.44. At step 10 a further increase writes step 10 again.
    const int step = limitedStep(brightnessToStep(m_edgeBlend->getBrightness()) + delta);
    write(brightnessOfStep(step), m_edgeBlend->getSharpness());
    updateValues();
    Q_EMIT newEdgeBlendValues();
}

void DropOffDialog::stepSharpness(int delta) {
    const int step = limitedStep(sharpnessToStep(m_edgeBlend->getSharpness()) + delta);
    write(m_edgeBlend->getBrightness(), sharpnessOfStep(step));
    updateValues();
    Q_EMIT newEdgeBlendValues();
}

void DropOffDialog::write(double brightness, double sharpness) {
    // Starts out owning nothing, so a null lock means an unlocked write. Both values are set under
    // one hold, so a reader using the same lock never sees a new brightness with an old sharpness.
    std::unique_lock<CriticalSectionLock> held;
    if (m_lock)
        held = std::unique_lock<CriticalSectionLock>(*m_lock);
    m_edgeBlend->setBrightness(brightness);
    m_edgeBlend->setSharpness(sharpness);
}

void DropOffDialog::updateValues() {
    m_ui->valueBrightness->setText(stepText(brightnessToStep(m_edgeBlend->getBrightness())));
    m_ui->valueSharpness->setText(stepText(sharpnessToStep(m_edgeBlend->getSharpness())));
    updateCurve();
}

void DropOffDialog::updateCurve() {
    const int width = m_ui->labelCurve->width();
    const int height = m_ui->labelCurve->height();
    QPixmap picture(width, height);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QPolygonF curve;
        for (int i = 0; i <= 100; ++i) {
            const double v = m_edgeBlend->getDropOffForDisplay(i / 100.0);
            // Pixel rows count downwards, so a value of 1 lands on the top edge and 0 on the
            // bottom.
            curve << QPointF(width * i / 100.0, height - height * v);
            // Each sample fills the strip half a sample to either side; at width 200, sample 50
            // covers pixels 99 and 100. One strip's right edge is the next one's left, so no gaps
            // or double tinting appear. The tint is opaque at value 0 and fully transparent at 1.
            const int left = static_cast<int>(width * (i - 0.5) / 100.0);
            const int right = static_cast<int>(width * (i + 0.5) / 100.0);
            painter.fillRect(QRect(left, 0, right - left, height),
                             QColor(111, 154, 211, static_cast<int>((1.0 - v) * 255.0)));
        }
        painter.setPen(QColor(67, 67, 67));
        painter.drawPolyline(curve);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(QPointF(0, 0), QPointF(width - 1, height - 1)));
    }
    m_ui->labelCurve->setPixmap(picture);
}

void DropOffDialog::done(int result) {
    // Hiding the dialog can itself cause a focus loss; without the flag closeOnDeactivation would
    // call close() in the middle of finishing.
    m_finishing = true;
    HVLApplicationDialog::done(result);
    m_finishing = false;
}

void DropOffDialog::closeOnDeactivation() {
    if (!m_finishing && isVisible())
        close();
}

bool DropOffDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only a change of the active window counts; moving between the buttons by key or mouse has
    // another reason and leaves the dialog open.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
        closeOnDeactivation();
    return HVLApplicationDialog::eventFilter(watched, event);
}

void DropOffDialog::focusOutEvent(QFocusEvent* event) {
    HVLApplicationDialog::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason)
        closeOnDeactivation();
}
