#pragma once

#include "Qt/HVLQtGui/Export.h"

/// Shows the wait cursor for its lifetime (one level of the application's override cursor).
/// Scopes nest: each one takes its own level away again. UI thread only.
class HVLQTGUI_EXPORT WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

/// Inside a WaitCursor scope, while a dialog is shown: takes the wait cursor away for its
/// lifetime and brings it back at its end.
class HVLQTGUI_EXPORT NormalCursorScope {
public:
    NormalCursorScope();
    ~NormalCursorScope();
    NormalCursorScope(const NormalCursorScope&) = delete;
    NormalCursorScope& operator=(const NormalCursorScope&) = delete;
};

/// Removes one level of the application's override cursor, before an error is shown from
/// inside a wait-cursor scope.
HVLQTGUI_EXPORT void restoreNormalCursor();
