#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/IFocusObject.h"

#include <functional>

class IForwardMap;

/// The warp editor.
class PLYRAUILOGIC_EXPORT IWarpGraphic : public IFocusObject {
public:
    /// Rebuilds the editor's points and curves from its warp model; a non-null `map` replaces
    /// the model first. With `resolutionChanged` the canvas hears that the grid changed.
    virtual void setToFwdMap(bool resolutionChanged, IForwardMap* map) = 0;
    /// Runs `change`, which changes the points of the editor's warp model, under the locks that
    /// readers of the model on other threads take (an editor without them runs it as it is).
    virtual void changeWarpModel(const std::function<void()>& change) { change(); }

    IWarpGraphic() = default;
    IWarpGraphic(const IWarpGraphic&) = default;
    IWarpGraphic(IWarpGraphic&&) = default;
    IWarpGraphic& operator=(const IWarpGraphic&) = default;
    IWarpGraphic& operator=(IWarpGraphic&&) = default;
};
