#pragma once

#include "PlyraMain/Export.h"
#include "Qt/HVLQtGui/HVLApplicationDialog.h"

/// The dialog decorations of the application, installed by the main window: every dialog is
/// fixed in size and has no minimise, maximise or context-help button.
class PLYRAMAIN_EXPORT PlyraDefaultDialogFlags : public IApplicationDialogFlags {
public:
    /// Qt::MSWindowsFixedSizeDialogHint.
    Qt::WindowFlags addedFlags() const override;
    /// The minimise, maximise and context-help button hints.
    Qt::WindowFlags removedFlags() const override;
};
