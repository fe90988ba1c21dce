#pragma once

#include "PlyraControl/Export.h"
#include "Common/Point.h"
#include <string>

namespace Halvane::DeviceFramework2::Device {
class AbstractDevice;
}

/// The marker that shows which projector is which: a text in block letters on a box in the
/// middle of the projector's own picture. The layout and colours are also offered alone, for
/// previews. Every function runs on the calling thread, blocks while the device commands run
/// and keeps no state.
namespace ProjectorIdentityMarker {

enum Mode { Plain = 0, DarkRedText = 1, Selected = 2, GreyFill = 3 };

/// The box centre and size, the text's origin and its box size (s, s) for that resolution.
PLYRACONTROL_EXPORT void getPositionDetails(Point<int, 2>& boxCentre, Point<int, 2>& boxSize,
                                            Point<int, 2>& textPosition, Point<int, 2>& textBoxSize,
                                            const std::wstring& text, const Point<int, 2>& resolution);
PLYRACONTROL_EXPORT Point<int, 3> getBackgroundBoxColor(int mode);
PLYRACONTROL_EXPORT Point<int, 3> getTextColor(int mode);
/// Reads the device's native resolution and draws the marker in that mode.
PLYRACONTROL_EXPORT void drawText(Halvane::DeviceFramework2::Device::AbstractDevice& device, const std::wstring& text,
                                  int mode);
/// A square of 0.4 of the picture height in the middle, without text.
PLYRACONTROL_EXPORT void drawColouredBox(Halvane::DeviceFramework2::Device::AbstractDevice& device,
                                         const Point<int, 3>& colour);
PLYRACONTROL_EXPORT void fill50Grey(Halvane::DeviceFramework2::Device::AbstractDevice& device);
/// "3." for 3, "-1." for -1.
PLYRACONTROL_EXPORT std::wstring identifyTextFromNumber(int number);

}  // namespace ProjectorIdentityMarker
