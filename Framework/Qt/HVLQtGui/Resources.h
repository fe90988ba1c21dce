#pragma once

#include "Qt/HVLQtGui/Export.h"

/// Registers the toolkit's pictures (":/HVLQtGui/", ":/TreeIcons/", ":/Keyboard/") and the
/// projector search's model list (":/KnownProjectorTypes.cfg") with the resource system. They register already when the library loads; the launcher calls this once
/// more at start-up, which changes nothing when they are in place. UI thread only.
HVLQTGUI_EXPORT void initHVLQtGuiResources();
