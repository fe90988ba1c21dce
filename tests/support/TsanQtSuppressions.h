#pragma once

namespace PlyraTest {

/// Thread-sanitizer rules for programs that run Qt event loops on threads of their own. Qt's
/// libraries (and GLib's event loop under them) are not instrumented: their futex-based locks
/// are invisible to the sanitizer, so it reports races between Qt's own bookkeeping on two
/// threads (posted-event lists, wait conditions, the event dispatcher's wake-up descriptor).
/// The rules drop only reports of the sanitizer's interceptors called from those libraries;
/// the project's own code is instrumented and still reported. Hand-overs between our threads
/// go through our own mutexes (communication/ThreadTasks.h) or are marked (Common/SanitizerHandoff.h).
///   extern "C" const char* __tsan_default_suppressions() { return PlyraTest::kTsanQtSuppressions; }
inline constexpr char kTsanQtSuppressions[] =
    "called_from_lib:libQt5Core.so.5\n"
    "called_from_lib:libQt5Network.so.5\n"
    "called_from_lib:libQt5WebSockets.so.5\n"
    "called_from_lib:libglib-2.0.so.0\n";

}  // namespace PlyraTest
