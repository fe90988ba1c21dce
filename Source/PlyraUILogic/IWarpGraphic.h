#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/IFocusObject.h"

class IForwardMap;

/// The warp editor.
class PLYRAUILOGIC_EXPORT IWarpGraphic : public IFocusObject {
public:
    /// Rebuilds the editor's points and curves from its warp model; a non-null `map` replaces
    /// the model first. With `resolutionChanged` the canvas hears that the grid changed.
    virtual void setToFwdMap(bool resolutionChanged, IForwardMap* map) = 0;

    IWarpGraphic() = default;
    IWarpGraphic(const IWarpGraphic&) = default;
    IWarpGraphic(IWarpGraphic&&) = default;
    IWarpGraphic& operator=(const IWarpGraphic&) = default;
    IWarpGraphic& operator=(IWarpGraphic&&) = default;
};
