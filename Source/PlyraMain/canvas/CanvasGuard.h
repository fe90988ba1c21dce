#pragma once

#include "PlyraMain/Export.h"
#include <functional>
#include <utility>

/// Where the canvas's slots, event handlers and timers stop an exception: an exception that left
/// a slot would end the event loop running it, and the main window with it. UI thread only.
namespace CanvasGuard {

/// To be called inside a catch-all handler: the exception in flight goes to RunCatch (which
/// logs its full text), `cleanUp` runs when given, then an error box (title "Error", the
/// exception's message, Close) opens over the active window.
PLYRAMAIN_EXPORT void reportCurrentException(const std::function<void()>& cleanUp = {});

/// Runs `body` under the guard; answers whether it ran to its end. `cleanUp` runs after a
/// failure, before the box (an editor closes its open "Undo Movement" macro there).
template <typename Body>
bool run(Body&& body, const std::function<void()>& cleanUp = {}) {
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        reportCurrentException(cleanUp);
        return false;
    }
}

}  // namespace CanvasGuard
