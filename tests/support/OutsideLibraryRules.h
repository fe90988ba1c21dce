#pragma once

namespace PlyraTest {

/// The leak checker's rule for programs with a Qt application on the offscreen platform: the
/// platform keeps its screen, cursor and their objects after the application is gone. All of
/// them are made while Qt sets its platform up, which no code of ours runs inside.
inline constexpr char kQtOffscreenLeakRule[] = "leak:QGuiApplicationPrivate::createPlatformIntegration\n";

/// The leak checker's rule for a worker thread that is still starting when the program ends:
/// the sanitizer's own set-up of a new thread asks glibc for the thread's attributes
/// (pthread_getattr_np allocates their CPU set) and frees them once it has read the stack; a
/// pool worker that is inside that step when the check runs at exit leaves them behind. No code
/// of ours runs there.
inline constexpr char kThreadStartLeakRule[] = "leak:__pthread_getattr_np\n";

/// The leak checker's rule for programs whose only use of OpenSSL is Qt's TLS: now and then a
/// handshake that the client refuses leaves some of OpenSSL's blocks of that handshake behind (seen
/// once under a loaded test run: three blocks and what they hold, every one allocated inside
/// libcrypto and none of Qt's objects or ours with them). Such a program calls OpenSSL only
/// through Qt, so a socket of ours that is never deleted is still reported by its Qt objects.
inline constexpr char kQtTlsLeakRule[] = "leak:libcrypto.so\n";

/// The address sanitizer's options for programs that configure logging from the generated
/// configuration or run a Qt application:
/// - log4cxx 1.0's size-limited file appender ("org.apache.log4j.RollingFileAppender") frees its
///   private part with the size of its base class's part when it is destroyed (on
///   reconfiguration and at exit). Our own code is held to matching deletes by the compiler
///   (-Wdelete-non-virtual-dtor in -Wall, an error with -Werror).
/// - Qt's libraries have no frame pointers: only a full unwind of each allocation shows the
///   leak checker the Qt frame that kQtOffscreenLeakRule names.
inline constexpr char kOutsideLibraryAsanOptions[] = "new_delete_type_mismatch=0:fast_unwind_on_malloc=0";

}  // namespace PlyraTest
