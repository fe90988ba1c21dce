/*
 * Computes the layout of an identification text on a centred box and sends it to a projector as
 * drawing commands. drawText asks the device for its native size, passes it through
 * getPositionDetails and hands the result to AlignmentTestPattern with the colours of the mode.
 * The size is read again for each drawing, so nothing has to be set up first, but each call costs
 * two extra device queries.
 */
#include "PlyraControl/patterns/ProjectorIdentityMarker.h"

#include "PlyraControl/patterns/AlignmentTestPattern.h"
#include "Device/BaseDevice.h"
#include "Device/Commands/DeviceCommands.h"
#include "Device/Commands/Drawing.h"

namespace D2 = Halvane::DeviceFramework2::Device;

namespace ProjectorIdentityMarker {
namespace {

const Point<int, 3> kWhite(255, 255, 255);

// Runs the get command and reads its result; a missing result raises the device library's
// CmdResultNotAvailableException.
template <class C>
int readInteger(D2::AbstractDevice& device) {
    // execSync hands back the finished command, and the result is read from that object, not from
    // the one passed in.
    const std::shared_ptr<C> done = D2::execSync(device, C());
    if (!done)
        D2::throwResultNotAvailable(C());
    return done->getResult();
}

Point<int, 2> nativeResolution(D2::AbstractDevice& device) {
    const int width = readInteger<D2::GetNativeResolutionWidth>(device);
    const int height = readInteger<D2::GetNativeResolutionHeight>(device);
    return {width, height};
}

void runFill50Grey(D2::AbstractDevice& device) {
    D2::Drawing::FillParameters parameters;
    parameters.layer = D2::Drawing::Layer5;
    D2::execSync(device, D2::Drawing::RunFill50GrayTo(parameters));
}

}  // namespace

void getPositionDetails(Point<int, 2>& boxCentre, Point<int, 2>& boxSize, Point<int, 2>& textPosition,
                        Point<int, 2>& textBoxSize, const std::wstring& text, const Point<int, 2>& resolution) {
    const int w = resolution.x;
    const int h = resolution.y;
    // The scale comes from the height of one digit at scale 1, so it depends on the picture height
    // and not on the text length.
    const int glyphHeight = AlignmentTestPattern::textBoundingRect(L"8", 1).height;
    boxCentre = {w / 2, h / 2};
    // Each step truncates to whole pixels. A 1920 x 1080 picture gives c = 432 and a box of 648 x
    // 432; 65 % of c is 280, and a glyph height of 10 would then give s = 280 / 14 = 20.
    const int c = static_cast<int>(h * 0.4);
    boxSize = {static_cast<int>(c * 1.5), c};
    const int s = static_cast<int>(static_cast<double>(static_cast<int>(c * 0.65)) / (glyphHeight * 1.4));
    const CSGRect bounds = AlignmentTestPattern::textBoundingRect(text, s);
    // Centres the measured text, then moves it left and up by half a scale unit. A text wider than
    // the picture gets a negative x.
    textPosition = {(w - bounds.width) / 2 - s / 2, (h - bounds.height) / 2 - s / 2};
    textBoxSize = {s, s};
}

Point<int, 3> getBackgroundBoxColor(int mode) {
    // Values other than Selected, also ones outside the enum, give black.
    return mode == Selected ? Point<int, 3>(111, 154, 211) : Point<int, 3>(0, 0, 0);
}

Point<int, 3> getTextColor(int mode) {
    return mode == DarkRedText ? Point<int, 3>(32, 0, 0) : kWhite;
}

void drawText(D2::AbstractDevice& device, const std::wstring& text, int mode) {
    const Point<int, 2> resolution = nativeResolution(device);
    Point<int, 2> boxCentre, boxSize, textPosition, textBoxSize;
    getPositionDetails(boxCentre, boxSize, textPosition, textBoxSize, text, resolution);
    // The grey fill takes the place of the box here, so boxCentre and boxSize stay unused.
    if (mode == GreyFill) {
        runFill50Grey(device);
        AlignmentTestPattern::drawText(&device, text, textPosition, textBoxSize.x, kWhite, true);
        return;
    }
    AlignmentTestPattern::drawTextAndBackground(&device, text, boxCentre, boxSize, textPosition, textBoxSize.x,
                                                getTextColor(mode), getBackgroundBoxColor(mode));
}

void drawColouredBox(D2::AbstractDevice& device, const Point<int, 3>& colour) {
    const Point<int, 2> resolution = nativeResolution(device);
    // The same height as the marker's box, but also used as the width: 432 x 432 on a picture 1080
    // high.
    const int c = static_cast<int>(resolution.y * 0.4);
    AlignmentTestPattern::drawBoxAsIdentify(&device, {resolution.x / 2, resolution.y / 2}, {c, c}, colour);
}

void fill50Grey(D2::AbstractDevice& device) {
    runFill50Grey(device);
}

std::wstring identifyTextFromNumber(int number) {
    return std::to_wstring(number) + L".";
}

}  // namespace ProjectorIdentityMarker
