#pragma once

namespace PlyraTest {

/// Thread-sanitizer rules for Qt event loops on threads of their own. Qt's libraries (and
/// GLib's event loop under them) are not instrumented: their futex-based locks are invisible to
/// the sanitizer, so it would report races between Qt's own bookkeeping on two threads. The
/// rules drop only the sanitizer's interceptors called from those libraries; the project's own
/// code is instrumented and still reported. Hand-overs between our threads go through our own
/// mutexes (communication/ThreadTasks.h) or are marked (Common/SanitizerHandoff.h). Part of the
/// one rule set (TsanRules.h).
inline constexpr char kTsanQtSuppressions[] =
    "called_from_lib:libQt5Core.so.5\n"        // posted-event lists and wait conditions
    "called_from_lib:libQt5Gui.so.5\n"         // the image and font caches, freed at exit
    "called_from_lib:libQt5Widgets.so.5\n"     // the file dialog's own file-system thread
    "called_from_lib:libQt5Network.so.5\n"     // the network classes' own state, likewise
    "called_from_lib:libQt5WebSockets.so.5\n"  // the WebSocket classes' own state, likewise
    "called_from_lib:libQt5DBus.so.5\n"        // the network manager's D-Bus service watchers
    "called_from_lib:libglib-2.0.so.0\n";      // the event dispatcher's wake-up descriptor

}  // namespace PlyraTest
