/*
 * Supplies two sets of window flags, one to add to a dialog and one to take away.
 */
#include "PlyraMain/shell/PlyraDefaultDialogFlags.h"

Qt::WindowFlags PlyraDefaultDialogFlags::addedFlags() const {
    return Qt::MSWindowsFixedSizeDialogHint;
}

Qt::WindowFlags PlyraDefaultDialogFlags::removedFlags() const {
    return Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint;
}
