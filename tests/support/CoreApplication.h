#pragma once

#include <functional>

namespace PlyraTest {

/// Gives the test program one QCoreApplication, made before its first test and deleted after its
/// last, for the transports and searches that run Qt event loops. Call once, at file scope:
///   const bool application = PlyraTest::addCoreApplication("DeviceLinkTests");
/// Answers true.
bool addCoreApplication(const char* programName);

/// Processes Qt events until `done` holds or `boundMs` passed; answers `done()`.
bool runEventsUntil(const std::function<bool()>& done, int boundMs);

}  // namespace PlyraTest
