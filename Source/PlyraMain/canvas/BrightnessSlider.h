#pragma once

#include "PlyraMain/Export.h"
#include <QWidget>

#include <memory>

class HVLTimer;

namespace Ui {
class BrightnessSlider;
}

/// The pop-up that sets the global intensity of one projector's brightness-uniformity map: a
/// vertical slider, the value in percent and two step buttons. The value is kept in thousandths
/// (1000 is 100 %) and, once changed, lies within 100 to 1000. Every change is announced by
/// `brightnessChanged` for the owner to apply at once; `closed` ends the interaction with the
/// value accepted. The owner's slots `updateGlobalBrightness()` and
/// `handleBrightnessSliderClosed()` are connected by name. Ctrl+Up and Ctrl+Down on the pop-up
/// step faster the longer they are held, on the toolkit's time source. UI thread only.
class PLYRAMAIN_EXPORT BrightnessSlider : public QWidget {
    Q_OBJECT
public:
    /// Shows `intensity` (a fraction of full output) as it is; the first change clamps it.
    BrightnessSlider(double intensity, QObject* owner);
    ~BrightnessSlider() override;

    /// The intensity as a fraction of full output.
    double getBrightness() const { return m_value / 1000.0; }
    /// Sets the value to `thousandths` clamped to 100..1000 and shows it (in the slider too with
    /// `moveSlider`); answers the previous value. The value it already has changes nothing.
    double setBrightness(double thousandths, bool moveSlider);

Q_SIGNALS:
    void brightnessChanged();
    void closed();

public Q_SLOTS:
    void on_sliderBrightness_sliderMoved(int position);
    void on_sliderBrightness_valueChanged(int position);
    void on_textBrightness_returnPressed();
    void on_incrementGlobalIntensityBtn_pressed();
    void on_decrementGlobalIntensityBtn_pressed();

private Q_SLOTS:
    void accelerateChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The value the text shows, in thousandths.
    double textValue() const;
    /// Takes the text's value, announces it and closes.
    void acceptAndClose();
    /// Moves the value to the height of a press on the slider's groove.
    void jumpToPress(const QMouseEvent* press);
    /// Halves the repeat interval down to 62 ms and starts the next repeat.
    void scheduleNextStep();

    std::unique_ptr<Ui::BrightnessSlider> m_ui;
    double m_value;
    int m_interval = 1000;
    int m_step = 0;
    bool m_closing = false;       // from the accepted value to the next show
    HVLTimer* m_accelerateTimer;  // child
};
