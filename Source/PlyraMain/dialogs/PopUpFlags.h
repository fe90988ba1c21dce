#pragma once

#include "Qt/HVLQtGui/HVLApplicationDialog.h"

#include <memory>

// The window flags of the canvas's small pop-ups: a frameless tool-tip window, with what the
// application's dialog policy adds and removes.
inline Qt::WindowFlags popUpAddedFlags() {
    const std::shared_ptr<IApplicationDialogFlags> policy = HVLApplicationDialog::dialogFlags;
    return Qt::ToolTip | Qt::FramelessWindowHint | (policy ? policy->addedFlags() : Qt::WindowFlags());
}

inline Qt::WindowFlags popUpRemovedFlags() {
    const std::shared_ptr<IApplicationDialogFlags> policy = HVLApplicationDialog::dialogFlags;
    return policy ? policy->removedFlags() : Qt::WindowFlags();
}
