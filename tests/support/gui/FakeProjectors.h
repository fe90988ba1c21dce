#pragma once

#include "Testing/FakeCallLog.h"
#include "Testing/FakeDevice.h"
#include "Testing/FakeDeviceManager.h"
#include "Common/Point.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Communicator;

namespace PlyraTest {

/// The configuration of a fake projector (warp, status and test-pattern interfaces) under the
/// identifier and address `uid`, named `name`, whose calls land in `log`; for tests that script
/// more of it before the manager makes the device.
PlatformTesting::FakeDevice::Config fakeProjectorConfig(const std::wstring& uid, const std::wstring& name,
                                                        const std::shared_ptr<PlatformTesting::FakeCallLog>& log);

/// A fake projector (warp, status and test-pattern interfaces, 1920 x 1200) that `manager`
/// holds once under the identifier `uid`, named `name`, whose calls land in `log`.
/// `communicator` (may be null) is owned by the device: an offline one marks it as offline.
PlatformTesting::FakeDevice& makeFakeProjectorDevice(PlatformTesting::FakeDeviceManager& manager,
                                                     const std::shared_ptr<PlatformTesting::FakeCallLog>& log,
                                                     const std::wstring& uid, const std::wstring& name,
                                                     Communicator* communicator = nullptr);

/// One identity marker as a projector received it: the text its boxes spell and the mode its
/// colours tell (0 plain box, 1 dark red text, 2 highlighted box; -1 for colours of none).
struct DrawnMarker {
    std::wstring text;
    int mode = -1;
    bool operator==(const DrawnMarker& other) const { return text == other.text && mode == other.mode; }
};

/// The drawings one fake projector's user test pattern received, read back as identity
/// markers: between a clear and a flush, the first group of boxes is the text (spelled back
/// in the canvas's block letters, digits and "." up to three characters; "?" for other
/// boxes) and the next groups the box behind it. Its operations take one mutex: safe from any
/// thread, and a drawing reads back right while one thread at a time draws, as devices do.
class MarkerDrawingLog {
public:
    /// The markers in the order they were flushed.
    std::vector<DrawnMarker> markers() const;
    /// How often the pattern was cleared (a marker of empty text only clears it).
    int clears() const;
    void clear();

    // Called by the device's pattern operations.
    void cleared();
    void drew(const std::vector<Point<int, 2>>& centres, int size, const Point<int, 3>& colour);
    void flushed();

private:
    mutable std::mutex m_mutex;  // guards everything below
    std::vector<Point<int, 2>> m_textBoxes;
    int m_textSize = 0;
    Point<int, 3> m_textColour;
    Point<int, 3> m_boxColour;
    int m_groups = 0;
    int m_clears = 0;
    std::vector<DrawnMarker> m_markers;
};

/// A fake projector as above that also has a blending interface and a user test pattern,
/// whose identity markers are read back into the returned drawing log.
struct IdentifiableProjector {
    PlatformTesting::FakeDevice& device;
    std::shared_ptr<MarkerDrawingLog> drawings;
};
IdentifiableProjector makeIdentifiableProjectorDevice(PlatformTesting::FakeDeviceManager& manager,
                                                      const std::shared_ptr<PlatformTesting::FakeCallLog>& log,
                                                      const std::wstring& uid, const std::wstring& name);

}  // namespace PlyraTest
