#pragma once

#include "PlyraUILogic/Export.h"

/// Something on the canvas that an undo or redo can bring into editing focus. The canvas
/// implements it; the commands hold borrowed pointers and never delete through them.
class PLYRAUILOGIC_EXPORT IFocusObject {
public:
    /// Brings `object` into focus: its projector is selected and its layer becomes the active
    /// one, so that the user sees what the step changes. Commands pass their target itself.
    virtual void focusObject(IFocusObject* object) = 0;

    IFocusObject() = default;
    IFocusObject(const IFocusObject&) = default;
    IFocusObject(IFocusObject&&) = default;
    IFocusObject& operator=(const IFocusObject&) = default;
    IFocusObject& operator=(IFocusObject&&) = default;
};
