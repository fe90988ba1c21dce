#pragma once

#include "PlyraMain/Export.h"

#include <QWidget>

#include <memory>

class BrightnessGrid;
class HVLTimer;

namespace Ui {
class GainControlWidget;
}

/// The small frameless pop-up beside the active point of the brightness-uniformity editor that
/// changes the intensity of the selected points. With one point it shows that point's intensity
/// in percent, steps it with two arrow buttons and keys and hands the value over once, when it
/// closes by Enter or by losing activation. With several points (the mixed state) it shows no
/// value and hands every step over at once, as a raise (-1) or a lowering (-2) of all of them.
/// Held buttons and keys step faster the longer they are held, on the toolkit's time source.
/// UI thread only.
class PLYRAMAIN_EXPORT GainControlWidget : public QWidget {
    Q_OBJECT
public:
    /// `intensity` is the point's (a fraction of full output), or -1 for the mixed state;
    /// `grid` receives every hand-over (`brightnessChanged` reaches its `updateBrightness`).
    GainControlWidget(double intensity, BrightnessGrid* grid);
    ~GainControlWidget() override;

    /// The intensity to apply, or in the mixed state -1 (raise) or -2 (lower).
    double getBrightness() const { return m_value; }
    /// Sets the value limited to 0..1.25 and shows it in percent; hands nothing over.
    void setBrightness(double intensity);
    /// One step of `step` (±0.001 or ±0.01): shown with one point, handed over in the mixed
    /// state; starts the accelerating repeats, which the release of the button or key ends.
    void changeBrightness(double step);

Q_SIGNALS:
    /// The grid is to read getBrightness and apply it.
    void brightnessChanged();
    /// The pop-up closes by Enter or by losing activation.
    void widgetAboutToClose();

public Q_SLOTS:
    void on_btnIncreaseIntensity_pressed();
    void on_btnDecreaseIntensity_pressed();
    void on_btnIncreaseIntensity_released();
    void on_btnDecreaseIntensity_released();
    void on_valueLabel_returnPressed();

private Q_SLOTS:
    void accelerateChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isMixed() const { return m_openingValue < 0.0; }
    /// Steps 3 and 4 of a step: hand over or show, then the next repeat.
    void applyStep();
    void stopRepeating();
    /// The step of a "[" or "]" key with Ctrl (0.001) or Alt (0.01); 0 for any other key.
    static double keyStep(const QKeyEvent* event, Qt::KeyboardModifier modifier, double size);

    std::unique_ptr<Ui::GainControlWidget> m_ui;
    double m_openingValue;
    double m_value;
    BrightnessGrid* m_grid;  // borrowed; the grid owns the pop-up
    bool m_repeating = false;
    HVLTimer* m_accelerateTimer;  // child
    int m_interval = 1000;
    double m_step = 0.0;
};
