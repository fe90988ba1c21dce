/*
 * Steps, shows and hands over an intensity from a pop-up. Button presses, bracket keys and timer
 * ticks all end in applyStep, which changes m_value and restarts the single-shot timer with a
 * shorter wait until stopRepeating ends the run. The sign of m_value picks the mode there: zero or
 * more is an intensity shown in the field, a negative value is a mixed-state code that is emitted
 * at each step. The grid learns of a change through brightnessChanged and reads m_value back, so
 * m_value must be set before the signal goes out.
 */
#include "PlyraMain/canvas/GainControlWidget.h"

#include "PlyraMain/canvas/BrightnessGrid.h"
#include "PlyraMain/canvas/CanvasGuard.h"
#include "PlyraControl/blend/BrightnessUniformity.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "ui_GainControlWidget.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

// 0 to 99 with up to two decimals, 100 to 124 with one, and 125, "125." and 125.0.
const char* const kPercentPattern =
    "^((125\\.?)|(125\\.0)|((1(0|1)[0-9])|12[0-4])(\\.\\d)?)|((\\d?\\d)(\\.\\d?\\d?)?)$";
// In milliseconds. applyStep shortens the interval before it starts the timer, so the first repeat
// comes after 650, the next ones after 422, 274, 178 and so on down to 5.
const int kFirstInterval = 1000;
const int kShortestInterval = 5;
const double kIntervalFactor = 0.65;
const double kSmallStep = 0.001;
const double kLargeStep = 0.01;
// The mixed state's values: a raise and a lowering of every selected point.
const double kRaise = -1.0;
const double kLower = -2.0;

}  // namespace

GainControlWidget::GainControlWidget(double intensity, BrightnessGrid* grid)
    : QWidget(nullptr), m_ui(std::make_unique<Ui::GainControlWidget>()), m_openingValue(intensity), m_value(intensity),
      m_grid(grid) {
    m_accelerateTimer = new HVLTimer(this);
    m_accelerateTimer->setSingleShot(true);
    connect(m_accelerateTimer, &HVLTimer::timeout, this, &GainControlWidget::accelerateChange);

    // The on_..._pressed, _released and _returnPressed slots have no connect call here: setupUi
    // connects them by name, so renaming a slot or its widget in the form silently cuts the link.
    m_ui->setupUi(this);
    m_ui->btnIncreaseIntensity->setToolTip(QCoreApplication::translate("GainControlWidget", "Increase (Ctrl+])"));
    m_ui->btnDecreaseIntensity->setToolTip(QCoreApplication::translate("GainControlWidget", "Decrease (Ctrl+[)"));
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    // Leaves the area round the frame see-through, so that the shadow drawn there shows.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(m_ui->frameWithShadow);  // owned by the frame
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 1.5);
    m_ui->frameWithShadow->setGraphicsEffect(shadow);

    // isMixed looks at the opening value, which does not change later, and not at m_value. The
    // field stays empty in the mixed state, which changeBrightness and the Enter handling rely on
    // to recognise that no value was typed.
    if (isMixed()) {
        m_ui->valueLabel->clear();
        m_value = kRaise;
    } else {
        setBrightness(intensity);
    }
    if (m_grid)
        connect(this, &GainControlWidget::brightnessChanged, m_grid, &BrightnessGrid::updateBrightness);

    m_ui->valueLabel->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(kPercentPattern)), m_ui->valueLabel));
    m_ui->valueLabel->installEventFilter(this);
}

// Defined here because the header only forward-declares the form class, and the unique_ptr needs
// the complete type to delete it.
GainControlWidget::~GainControlWidget() = default;

void GainControlWidget::setBrightness(double intensity) {
    // The mixed-state codes must not come through here: the clamp would turn -1 into 0.
    m_value = std::clamp(intensity, 0.0, double(BrightnessUniformity::kIntensityMax));
    m_ui->valueLabel->setText(QString::number(m_value * 100.0, 'f', 1));
}

void GainControlWidget::changeBrightness(double step) {
    // A value typed meanwhile is where the steps start.
    const QString text = m_ui->valueLabel->text();
    // While a run lasts the text is not read back, because it is rounded to one decimal. A typed
    // 80 gives 0.8, and a step of 0.001 then shows 80.1.
    if (!m_repeating && !text.isEmpty())
        m_value = text.toDouble() / 100.0;
    m_step = step;
    m_interval = kFirstInterval;
    m_repeating = true;
    applyStep();
}

void GainControlWidget::applyStep() {
    // In the mixed state a step against the current direction flips the code, and a step along it
    // emits the same code again. From -1 a negative step gives -2; the next negative step reaches
    // the third branch and emits -2 once more.
    if (m_value == kRaise && m_step < 0.0) {
        m_value = kLower;
        Q_EMIT brightnessChanged();
        m_repeating = false;
    } else if (m_value == kLower && m_step > 0.0) {
        m_value = kRaise;
        Q_EMIT brightnessChanged();
        m_repeating = false;
    } else if (m_value < 0.0) {
        Q_EMIT brightnessChanged();
        m_repeating = false;
    } else {
        setBrightness(m_value + m_step);
    }
    if (m_interval > kShortestInterval)
        m_interval = int(m_interval * kIntervalFactor);
    m_accelerateTimer->start(m_interval);
}

void GainControlWidget::accelerateChange() {
    CanvasGuard::run([&] {
        // The mixed branches of applyStep clear the flag after their step, so each repeat sets it
        // again.
        m_repeating = true;
        applyStep();
    });
}

void GainControlWidget::stopRepeating() {
    m_accelerateTimer->stop();
    m_repeating = false;
}

void GainControlWidget::on_btnIncreaseIntensity_pressed() {
    CanvasGuard::run([&] { changeBrightness(kSmallStep); });
}

void GainControlWidget::on_btnDecreaseIntensity_pressed() {
    CanvasGuard::run([&] { changeBrightness(-kSmallStep); });
}

void GainControlWidget::on_btnIncreaseIntensity_released() {
    stopRepeating();
}

void GainControlWidget::on_btnDecreaseIntensity_released() {
    stopRepeating();
}

void GainControlWidget::on_valueLabel_returnPressed() {
    CanvasGuard::run([&] {
        const QString text = m_ui->valueLabel->text();
        // With an empty field there is no value to hand over, and the pop-up stays open.
        if (text.isEmpty())
            return;
        m_value = text.toDouble() / 100.0;
        Q_EMIT brightnessChanged();
        close();
    });
}

double GainControlWidget::keyStep(const QKeyEvent* event, Qt::KeyboardModifier modifier, double size) {
    if (!event->modifiers().testFlag(modifier))
        return 0.0;
    if (event->key() == Qt::Key_BracketRight)
        return size;
    if (event->key() == Qt::Key_BracketLeft)
        return -size;
    return 0.0;
}

void GainControlWidget::keyPressEvent(QKeyEvent* event) {
    CanvasGuard::run([&] {
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        // Ctrl wins when both modifiers are held. Other Ctrl or Alt combinations end here too and
        // are not passed to the grid.
        if (modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::AltModifier)) {
            const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
            const double step =
                ctrl ? keyStep(event, Qt::ControlModifier, kSmallStep) : keyStep(event, Qt::AltModifier, kLargeStep);
            if (step != 0.0) {
                changeBrightness(step);
                event->accept();
            }
            return;
        }
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT widgetAboutToClose();
            on_valueLabel_returnPressed();
            return;
        case Qt::Key_Escape:
            // The grid gets the opening intensity back. In the mixed state the steps have already
            // been handed over one by one and there is no single value to return to, so the pop-up
            // just closes.
            if (!isMixed()) {
                setBrightness(m_openingValue);
                Q_EMIT brightnessChanged();
            }
            close();
            return;
        default:
            event->ignore();
            if (m_grid)
                m_grid->handleKeyPress(event);
        }
    });
}

void GainControlWidget::keyReleaseEvent(QKeyEvent* event) {
    // A held key also sends auto-repeat releases; stopping on them would end the acceleration
    // after the first one.
    if (event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    stopRepeating();
}

void GainControlWidget::focusOutEvent(QFocusEvent* event) {
    // Other focus changes, such as Tab or a click within the same window, leave the pop-up open.
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        Q_EMIT widgetAboutToClose();
        on_valueLabel_returnPressed();
    }
    QWidget::focusOutEvent(event);
}

// Sees the value field's events before the field does. Returning true keeps a step key from
// reaching the field, and a loss of activation is handled here as well, because the focus then
// leaves the field and not the pop-up itself.
bool GainControlWidget::eventFilter(QObject* watched, QEvent* event) {
    bool consumed = false;
    CanvasGuard::run([&] {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (const double step = keyStep(key, Qt::ControlModifier, kSmallStep); step != 0.0) {
                changeBrightness(step);
                consumed = true;
            } else if (!key->modifiers().testFlag(Qt::ControlModifier)) {
                // The large steps are for one point only; with several the key goes on.
                const double large = keyStep(key, Qt::AltModifier, kLargeStep);
                if (large != 0.0 && m_grid && m_grid->getSelectedPoints().size() == 1) {
                    changeBrightness(large);
                    consumed = true;
                }
            }
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) {
            Q_EMIT widgetAboutToClose();
            on_valueLabel_returnPressed();
        }
    });
    return consumed || QWidget::eventFilter(watched, event);
}
