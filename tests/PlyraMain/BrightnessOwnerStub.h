#pragma once

#include "PlyraMain/canvas/BrightnessSlider.h"

#include <QObject>

namespace BrightnessTest {

// The projector widget as the pop-up sees it: the two slots it reaches by name.
class StubOwner : public QObject {
    Q_OBJECT
public:
    int changes = 0;
    int closings = 0;
    double lastSeen = -1;
    const BrightnessSlider* slider = nullptr;

public Q_SLOTS:
    void updateGlobalBrightness() {
        ++changes;
        lastSeen = slider ? slider->getBrightness() : -1;
    }
    void handleBrightnessSliderClosed() { ++closings; }
};

}  // namespace BrightnessTest
