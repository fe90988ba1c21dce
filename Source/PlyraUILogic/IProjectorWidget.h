#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/IFocusObject.h"

/// One projector on the canvas.
class PLYRAUILOGIC_EXPORT IProjectorWidget : public IFocusObject {
public:
    virtual void setGlobalBrightness(double value) = 0;
    /// Mirrors the projector's geometry (and its blend with `includeBlend`); the same call
    /// undoes itself.
    virtual void flipConfiguration(bool vertical, bool horizontal, bool includeBlend) = 0;

    IProjectorWidget() = default;
    IProjectorWidget(const IProjectorWidget&) = default;
    IProjectorWidget(IProjectorWidget&&) = default;
    IProjectorWidget& operator=(const IProjectorWidget&) = default;
    IProjectorWidget& operator=(IProjectorWidget&&) = default;
};
