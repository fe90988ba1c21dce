/*
 * Keeps one value in thousandths and mirrors it in the text and the slider. Buttons, keys, presses
 * on the groove and typed text all end in `setBrightness`, which stores and shows the value but
 * emits nothing itself. The owner hears of a change when the caller emits `brightnessChanged` or
 * when a key or mouse release passes through the event filter. Accepting the text or losing the
 * active window runs `acceptAndClose` once per showing.
 */
#include "PlyraMain/canvas/BrightnessSlider.h"

#include "PlyraMain/canvas/CanvasGuard.h"
#include "Qt/HVLQtGui/TimeSource.h"
#include "ui_BrightnessSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace {

// 10 to 99 with at most one decimal, or 100, "100." and 100.0; a single digit never.
const char* const kPercentPattern = "^(100|100\\.|100\\.0|(([1-9]\\d)(\\.\\d?)?))$";
// The range in thousandths, 10.0 % to 100.0 %, agrees with what the text pattern accepts.
const double kMinimum = 100.0;
const double kMaximum = 1000.0;
const int kFirstInterval = 1000;
const int kShortestInterval = 100;

// One decimal shows the value to the thousandth: 755 becomes "75.5".
QString percentText(double thousandths) {
    return QString::number(thousandths / 10.0, 'f', 1);
}

}  // namespace

BrightnessSlider::BrightnessSlider(double intensity, QObject* owner)
    : QWidget(nullptr), m_ui(std::make_unique<Ui::BrightnessSlider>()), m_value(intensity * 1000.0) {
    setFocusPolicy(Qt::StrongFocus);
    m_ui->setupUi(this);
    setWindowFlags(Qt::ToolTip);
    m_accelerateTimer = new HVLTimer(this);

    // While the text does not fully match, the line edit holds back its returnPressed signal, so
    // Return on a lone "5" does not close the pop-up.
    m_ui->textBrightness->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(kPercentPattern)), m_ui->textBrightness));
    m_ui->textBrightness->installEventFilter(this);
    m_ui->sliderBrightness->installEventFilter(this);

    // Shown as given: the slider's own clamp to its range must not reach the value.
    m_ui->textBrightness->setText(percentText(m_value));
    {
        const QSignalBlocker blocker(m_ui->sliderBrightness);
        m_ui->sliderBrightness->setValue(int(m_value));
    }

    connect(m_accelerateTimer, &HVLTimer::timeout, this, &BrightnessSlider::accelerateChange);
    if (owner) {
        // Connected by name and looked up at run time: an owner lacking one of these slots gets a
        // warning from Qt and no connection, not a compile error.
        connect(this, SIGNAL(brightnessChanged()), owner, SLOT(updateGlobalBrightness()));
        connect(this, SIGNAL(closed()), owner, SLOT(handleBrightnessSliderClosed()));
    }
}

// Defined here because the header only declares the Ui class, and the unique_ptr needs its full
// type to delete it.
BrightnessSlider::~BrightnessSlider() = default;

double BrightnessSlider::setBrightness(double thousandths, bool moveSlider) {
    const double previous = m_value;
    if (thousandths == m_value)
        return previous;
    // Out-of-range input is pulled to the nearer end: 1200 becomes 1000 and 50 becomes 100. The
    // value is stored before the slider moves, because the slider's signal re-enters this method.
    m_value = std::min(std::max(thousandths / 1000.0, kMinimum / 1000.0), kMaximum / 1000.0) * 1000.0;
    // The small addition keeps a product such as 755.9999 from being cut to 755. When the slider
    // moves, its valueChanged calls back with the whole position, so 640.4 ends up as 640.
    if (moveSlider)
        m_ui->sliderBrightness->setValue(int(m_value + 0.001));
    m_ui->textBrightness->setText(percentText(m_value));
    // With all text selected, the next typed digit replaces the value.
    m_ui->textBrightness->selectAll();
    return previous;
}

// "75.5" gives 755. Text that is no number gives 0, which the clamp in `setBrightness` raises to
// 100.
double BrightnessSlider::textValue() const {
    return m_ui->textBrightness->text().toDouble() * 10.0;
}

void BrightnessSlider::on_sliderBrightness_sliderMoved(int position) {
    setBrightness(position, false);
}

// The slider already stands at the position, so it is not moved again. Nothing is emitted here;
// the owner is told when the mouse button is released. A call caused by `setBrightness` itself
// finds whole values already in place and returns.
void BrightnessSlider::on_sliderBrightness_valueChanged(int position) {
    setBrightness(position, false);
}

void BrightnessSlider::on_textBrightness_returnPressed() {
    CanvasGuard::run([&] { acceptAndClose(); });
}

void BrightnessSlider::on_incrementGlobalIntensityBtn_pressed() {
    CanvasGuard::run([&] {
        // One step is a thousandth, so 75.5 % becomes 75.6 %.
        setBrightness(m_value + 1.0, true);
        Q_EMIT brightnessChanged();
    });
}

void BrightnessSlider::on_decrementGlobalIntensityBtn_pressed() {
    CanvasGuard::run([&] {
        setBrightness(m_value - 1.0, true);
        Q_EMIT brightnessChanged();
    });
}

void BrightnessSlider::acceptAndClose() {
    // Closing takes the activation away, which comes back here as a focus loss: one interaction
    // closes once, or the owner would record it twice.
    if (m_closing)
        return;
    m_closing = true;
    // The typed value has to be stored before the signals, as the owner may read it in its slots,
    // and `closed` follows the last change.
    setBrightness(textValue(), true);
    Q_EMIT brightnessChanged();
    Q_EMIT closed();
    close();
}

// The 1000 set by the key press is halved before its first use, so the waits run 500, 250, 125 and
// 62 ms and then stay at 62, which is no longer above the limit.
void BrightnessSlider::scheduleNextStep() {
    if (m_interval > kShortestInterval)
        m_interval = int(m_interval * 0.5);
    m_accelerateTimer->start(m_interval);
}

void BrightnessSlider::accelerateChange() {
    CanvasGuard::run([&] {
        setBrightness(m_value + m_step, true);
        scheduleNextStep();
    });
}

// Serves presses that reach the pop-up itself; those on the text or the slider are taken by the
// event filter. Without Ctrl the event is passed on.
void BrightnessSlider::keyPressEvent(QKeyEvent* event) {
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)
        return;
    m_step = event->key() == Qt::Key_Up ? 1 : -1;
    m_interval = kFirstInterval;
    CanvasGuard::run([&] {
        setBrightness(m_value + m_step, true);
        scheduleNextStep();
    });
}

// The timer's steps are not announced one by one; the release reports the value they reached.
void BrightnessSlider::keyReleaseEvent(QKeyEvent*) {
    m_accelerateTimer->stop();
    CanvasGuard::run([&] { Q_EMIT brightnessChanged(); });
}

void BrightnessSlider::showEvent(QShowEvent* event) {
    // Lets a pop-up that was closed before accept and close again.
    m_closing = false;
    m_ui->textBrightness->setFocus();
    m_ui->textBrightness->selectAll();
    event->accept();
}

// The top of the groove stands for the maximum. With `half` 10, a height of 200 and a slider range
// of 100 to 1000, a press at y 100 gives 1000 - 90 / 180 * 900 = 550. Presses nearer than `half`
// to an end are moved in, so they give an end value.
void BrightnessSlider::jumpToPress(const QMouseEvent* press) {
    QSlider* slider = m_ui->sliderBrightness;
    // The option as the slider paints itself, so that the handle is where the operator sees it.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider->orientation();
    option.maximum = slider->maximum();
    option.minimum = slider->minimum();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.upsideDown = (slider->orientation() == Qt::Horizontal)
                            ? (slider->invertedAppearance() != (option.direction == Qt::RightToLeft))
                            : !slider->invertedAppearance();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    // A press on the handle starts an ordinary drag and must not shift the value.
    if (handle.contains(press->pos()))
        return;
    const double half = handle.width() * 0.5 + 0.5;
    const int lowest = int(half);
    const int highest = int(slider->height() - half);
    const double y = std::min(std::max(press->pos().y(), lowest), highest);
    const double range = slider->maximum() - slider->minimum();
    const double value = slider->maximum() - (y - half) / (slider->height() - 2.0 * half) * range;
    setBrightness(value, true);
}

bool BrightnessSlider::eventFilter(QObject* watched, QEvent* event) {
    bool consumed = false;
    CanvasGuard::run([&] {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->modifiers().testFlag(Qt::ControlModifier))
                break;
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                // One step per key event and no timer here; a held key goes on through the
                // keyboard's own repeat.
                setBrightness(m_value + (key->key() == Qt::Key_Up ? 1.0 : -1.0), true);
                consumed = true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            // The slider still needs its release, or it would stay pressed and go on paging.
            Q_EMIT brightnessChanged();
            break;
        case QEvent::KeyRelease:
            Q_EMIT brightnessChanged();
            consumed = true;
            break;
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) {
                acceptAndClose();
            } else {
                // Focus that moves elsewhere without the window losing activation returns to the
                // text, so typing keeps working after a click on the slider.
                m_ui->textBrightness->setFocus();
            }
            break;
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            if (watched == m_ui->sliderBrightness && press->button() == Qt::LeftButton) {
                jumpToPress(press);
                press->accept();
                mousePressEvent(press);
            }
            break;
        }
        default: break;
        }
    });
    return consumed || QWidget::eventFilter(watched, event);
}
