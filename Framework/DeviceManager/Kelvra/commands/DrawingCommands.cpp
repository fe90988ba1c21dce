// Boxes drawn by the projector over its test patterns, and the fills made of internal test
// patterns.

#include "DeviceManager/Kelvra/commands/KelvraCommands.h"
#include "DeviceManager/Kelvra/device/KelvraCommunicator.h"
#include "DeviceManager/Kelvra/device/KelvraConstants.h"
#include "DeviceManager/Kelvra/device/KelvraDevice.h"
#include "DeviceManager/Kelvra/device/RequestRunner.h"
#include <QList>
#include <QPoint>
#include <algorithm>

namespace Halvane::KelvraDevice {

namespace D2 = DeviceFramework2::Device;
using Communication::KelvraCommunicator;
using LibKelvra::CResultCode;

namespace {

// The result code of a refused request ("The command requested is not supported.").
constexpr int kNotSupported = 4;
// Sent by clearBoxes along with an empty list of points, so no box is drawn at this size.
constexpr quint16 kClearedBoxSize = 5;
constexpr quint32 kOpaque = 0xFF000000u;

// Packs the channels as 0xAARRGGBB with full alpha. Out-of-range values are clamped: colour(300,
// 128, -5) becomes 255, 128, 0 and gives 0xFFFF8000.
quint32 colour(int red, int green, int blue) {
    // Clamping precedes the cast, since a negative value cast to unsigned would set bits in the
    // other channels.
    const auto channel = [](int value) { return static_cast<quint32>(std::clamp(value, 0, 255)); };
    return kOpaque | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

}  // namespace

// Returns an empty string when drawing may go ahead, otherwise the refusal text.
std::string KelvraDevice::prepareForDrawingOnLayer(const std::string& name, D2::Drawing::Layer layer) {
    if (layer == D2::Drawing::PreWarp)
        return {};
    if (layer == D2::Drawing::Layer3 || layer == D2::Drawing::Layer5) {
        // The boxes land behind the warp: the warp goes off.
        const std::string wanted = D2::execSync(*this, GetWarpDisabledFile())->getResult() + kCodecWarpFileExtension;
        // Both sides carry the file extension, and the warp is switched only when another file is
        // active.
        if (D2::execSync(*this, GetWarpFile())->getResult() != wanted)
            D2::execSync(*this, SetWarpFile(wanted));
        return {};
    }
    return "Only Warped, SimulatedNative, and PreferNative layers are supported for " + name;
}

void KelvraDevice::drawBoxes(const std::string& name, const D2::Drawing::TestPatternDrawBoxesParameters& boxes) {
    std::string refusal;  // outlives the runner, which reads the refusal's text
    QList<QPoint> points;
    for (const auto& point : boxes.points)
        points.append(QPoint(point[0], point[1]));
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) {
        refusal = prepareForDrawingOnLayer(name, boxes.layer);
        if (!refusal.empty())
            return CResultCode(kNotSupported, refusal.c_str());
        // The display settings go out before the boxes; the three nullopt arguments carry no
        // value.
        applyTestPatternDisplaySettings(true, true, std::nullopt, std::nullopt, std::nullopt);
        // The projector takes 16-bit sizes.
        const CResultCode result =
            c.drawTestPatternBoxes(points, static_cast<quint16>(boxes.w), static_cast<quint16>(boxes.h),
                                   colour(boxes.r, boxes.g, boxes.b), true);
        // Holds the request open for boxesPause whether or not the drawing succeeded, which delays
        // the return to the caller.
        m_timing.pause(m_timing.boxesPause);
        return result;
    });
}

void KelvraDevice::clearBoxes(const std::string& name) {
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator& c) {
        return c.drawTestPatternBoxes({}, kClearedBoxSize, kClearedBoxSize, colour(0, 0, 0), true);
    });
}

void KelvraDevice::clearBoxesAndShow(const std::string& name, const std::string& pattern) {
    runClientRequest(name, client(name), [&](const std::string&, KelvraCommunicator&) {
        // clearBoxes opens its own client request inside this one, so runClientRequest must allow
        // nesting.
        D2::execSync(*this, D2::Drawing::RunTestPatternClearBoxes());
        std::vector<std::string> names;
        {
            // The names are copied and the lock released before any command runs: std::mutex is
            // not recursive, and a handler may need it.
            std::lock_guard<std::mutex> lock(m_mutex);
            names = m_internalTestPatternNames;
        }
        if (names.empty())
            names = D2::execSync(*this, GetInternalTestPatternList())->getResult();
        // The empty case is handled apart because find with an empty text matches every name and
        // would pick the first pattern.
        if (pattern.empty()) {
            D2::execSync(*this, SetInternalTestPattern(std::string()));
        } else {
            const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& file) {
                return file.find(pattern) != std::string::npos;
            });
            // With no match the current pattern stays, and the request still reports success.
            if (found != names.end())
                D2::execSync(*this, SetInternalTestPattern(*found));
        }
        return CResultCode(0, "Success");
    });
}

}  // namespace Halvane::KelvraDevice
