#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/IFocusObject.h"

/// The mask editor.
class PLYRAUILOGIC_EXPORT IMaskGraphic : public IFocusObject {
public:
    /// Inverts the mask; a second call restores it.
    virtual void invertMask() = 0;

    IMaskGraphic() = default;
    IMaskGraphic(const IMaskGraphic&) = default;
    IMaskGraphic(IMaskGraphic&&) = default;
    IMaskGraphic& operator=(const IMaskGraphic&) = default;
    IMaskGraphic& operator=(IMaskGraphic&&) = default;
};
