/*
 * Makes fake projectors for GUI tests and reads back the identity markers drawn on them. Scripted
 * pattern calls feed a drawing log: a clear starts a drawing, box groups fill it, and a flush
 * turns it into a marker. The text is recovered by drawing candidate texts with the same
 * block-letter routine and comparing boxes, the mode by matching colours.
 */
#include "FakeProjectors.h"

#include "PlyraControl/patterns/AlignmentTestPattern.h"

#include <algorithm>
#include <any>
#include <initializer_list>

namespace PlyraTest {
namespace {

// The creation is scripted before the device is requested, under the same description string. The
// manager holds the device and the caller gets a reference; the cast throws std::bad_cast if the
// manager returns another kind of device.
PlatformTesting::FakeDevice& makeDevice(PlatformTesting::FakeDeviceManager& manager,
                                        const std::shared_ptr<PlatformTesting::FakeCallLog>& log,
                                        const std::wstring& uid, const std::wstring& name, Communicator* communicator,
                                        std::initializer_list<PlatformTesting::FakeInterface> extra) {
    PlatformTesting::FakeDevice::Config config = fakeProjectorConfig(uid, name, log);
    config.communicator = communicator;
    config.with(extra);
    const std::wstring description = L"<device UID=\"" + uid + L"\"/>";
    manager.scriptCreate(description, std::make_unique<PlatformTesting::FakeDevice>(config));
    return dynamic_cast<PlatformTesting::FakeDevice&>(*manager.createDevice(description, true, L""));
}

/// The boxes moved so that the smallest coordinates are 0, in order.
std::vector<Point<int, 2>> normalised(std::vector<Point<int, 2>> boxes) {
    if (boxes.empty())
        return boxes;
    // The two minima may come from different boxes: (5,7) and (3,9) give left 3 and top 7, so the
    // boxes become (2,0) and (0,2) and are sorted to (0,2), (2,0).
    int left = boxes.front().x, top = boxes.front().y;
    for (const auto& box : boxes) {
        left = std::min(left, box.x);
        top = std::min(top, box.y);
    }
    for (auto& box : boxes)
        box = Point<int, 2>(box.x - left, box.y - top);
    std::sort(boxes.begin(), boxes.end(),
              [](const Point<int, 2>& a, const Point<int, 2>& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return boxes;
}

/// The text whose block letters of `size` are these boxes, wherever they stand.
std::wstring spell(const std::vector<Point<int, 2>>& boxes, int size) {
    // Both sides of the comparison are normalised, so neither the marker's position nor the order
    // of its boxes matters.
    const std::vector<Point<int, 2>> drawn = normalised(boxes);
    const std::wstring alphabet = L"0123456789.";
    std::vector<std::wstring> candidates{L""};
    // Each round appends the 11 characters to every text of the round before, starting from the
    // empty one: 11, 121, then 1331 texts, at most 1463 drawings. Shorter texts are tried first
    // and win if two look alike.
    for (int length = 1; length <= 3; ++length) {
        std::vector<std::wstring> longer;
        for (const auto& stem : candidates)
            for (wchar_t c : alphabet) {
                const std::wstring text = stem + c;
                if (normalised(AlignmentTestPattern::convertTextToBoxes({0, 0}, text, size)) == drawn)
                    return text;
                longer.push_back(text);
            }
        candidates.swap(longer);
    }
    return L"?";
}

// Colours must match exactly. A text without a box group arrives with box colour (-1,-1,-1), which
// fits no mode and gives -1.
int modeOf(const Point<int, 3>& text, const Point<int, 3>& box) {
    const Point<int, 3> white(255, 255, 255), black(0, 0, 0), darkRed(32, 0, 0), highlight(111, 154, 211);
    if (text == white && box == black)
        return 0;
    if (text == darkRed && box == black)
        return 1;
    if (text == white && box == highlight)
        return 2;
    return -1;
}

}  // namespace

PlatformTesting::FakeDevice::Config fakeProjectorConfig(const std::wstring& uid, const std::wstring& name,
                                                        const std::shared_ptr<PlatformTesting::FakeCallLog>& log) {
    PlatformTesting::FakeDevice::Config config;
    config.uid = uid;
    config.name = name;
    config.mac = uid;
    config.log = log;
    config.with({PlatformTesting::FakeInterface::Warp, PlatformTesting::FakeInterface::Status,
                 PlatformTesting::FakeInterface::TestPattern});
    return config;
}

PlatformTesting::FakeDevice& makeFakeProjectorDevice(PlatformTesting::FakeDeviceManager& manager,
                                                     const std::shared_ptr<PlatformTesting::FakeCallLog>& log,
                                                     const std::wstring& uid, const std::wstring& name,
                                                     Communicator* communicator) {
    return makeDevice(manager, log, uid, name, communicator, {});
}

std::vector<DrawnMarker> MarkerDrawingLog::markers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_markers;
}

int MarkerDrawingLog::clears() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clears;
}

// Resetting the group count also drops a half-drawn marker: a flush right after this records
// nothing.
void MarkerDrawingLog::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_markers.clear();
    m_clears = 0;
    m_groups = 0;
}

// Starts a new drawing and discards boxes not yet flushed; markers already recorded stay.
void MarkerDrawingLog::cleared() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_clears;
    m_groups = 0;
    m_textBoxes.clear();
}

void MarkerDrawingLog::drew(const std::vector<Point<int, 2>>& centres, int size, const Point<int, 3>& colour) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first group since the last clear or flush is taken as the text, later ones only set the
    // box colour. With three groups, the third one's colour is what counts.
    if (m_groups++ == 0) {
        m_textBoxes = centres;
        m_textSize = size;
        m_textColour = colour;
        // An impossible colour, so that the box of an earlier marker cannot be mistaken for this
        // one's.
        m_boxColour = Point<int, 3>(-1, -1, -1);
    } else {
        m_boxColour = colour;
    }
}

void MarkerDrawingLog::flushed() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A flush with nothing drawn adds no marker, so clearing and flushing for an empty text shows
    // up only in the clear count.
    if (m_groups == 0)
        return;
    m_markers.push_back(DrawnMarker{spell(m_textBoxes, m_textSize), modeOf(m_textColour, m_boxColour)});
    // A second flush without new boxes must not record the same marker again.
    m_groups = 0;
}

IdentifiableProjector makeIdentifiableProjectorDevice(PlatformTesting::FakeDeviceManager& manager,
                                                      const std::shared_ptr<PlatformTesting::FakeCallLog>& log,
                                                      const std::wstring& uid, const std::wstring& name) {
    PlatformTesting::FakeDevice& device =
        makeDevice(manager, log, uid, name, nullptr,
                   {PlatformTesting::FakeInterface::Blending, PlatformTesting::FakeInterface::UserTestPattern});
    // The three handlers share ownership of the log with the returned struct, so it stays valid
    // for the device's calls even after the test lets go of its copy.
    auto drawings = std::make_shared<MarkerDrawingLog>();
    const std::wstring patterns = L"UserTestPatternInterface";
    device.script(patterns, L"clearUserTestPattern").onCall([drawings](const PlatformTesting::FakeArgs&) {
        drawings->cleared();
    });
    device.script(patterns, L"drawBoxes").onCall([drawings](const PlatformTesting::FakeArgs& args) {
        // any_cast needs the exact stored type and throws std::bad_any_cast otherwise, so these
        // casts must follow the argument types of drawBoxes. The argument at index 2 is not read.
        const auto& centres = std::any_cast<const std::vector<Point<int, 2>>&>(args.at(0));
        const int width = std::any_cast<int>(args.at(1));
        drawings->drew(centres, width,
                       Point<int, 3>(std::any_cast<int>(args.at(3)), std::any_cast<int>(args.at(4)),
                                     std::any_cast<int>(args.at(5))));
    });
    device.script(patterns, L"flushUserTestPattern").onCall([drawings](const PlatformTesting::FakeArgs&) {
        drawings->flushed();
    });
    return {device, drawings};
}

}  // namespace PlyraTest
