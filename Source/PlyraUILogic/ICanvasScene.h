#pragma once

#include "PlyraUILogic/Export.h"

/// The canvas-wide editing modes, as the point commands pin them while they edit.
class PLYRAUILOGIC_EXPORT ICanvasScene {
public:
    /// Whether keystone editing is on.
    virtual bool getKeystoneMode() const = 0;
    /// Switches keystone editing; setting the mode already in force changes nothing.
    virtual void setKeystoneMode(bool on) = 0;

    ICanvasScene() = default;
    ICanvasScene(const ICanvasScene&) = default;
    ICanvasScene(ICanvasScene&&) = default;
    ICanvasScene& operator=(const ICanvasScene&) = default;
    ICanvasScene& operator=(ICanvasScene&&) = default;
};
