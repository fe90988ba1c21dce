#pragma once

#include <functional>
#include <string>

namespace PlyraTest {

/// Processes the UI thread's events until `condition` holds and answers true. A condition
/// that has not come after `boundMs` of real time fails the test (naming `what`) and answers
/// false, so a fault shows as a failure instead of a hang; passing tests never reach the
/// bound. UI thread only.
[[nodiscard]] bool waitUntil(const std::function<bool()>& condition, const std::string& what, int boundMs = 10000);

}  // namespace PlyraTest
