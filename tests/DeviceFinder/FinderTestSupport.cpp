#include "FinderTestSupport.h"

#include "CoreApplication.h"

namespace FinderTest {

bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    return PlyraTest::runEventsUntil(done, timeoutMs);
}

namespace {

// The searches run Qt event loops.
const bool application = PlyraTest::addCoreApplication("DeviceFinderTests");

}  // namespace

}  // namespace FinderTest
