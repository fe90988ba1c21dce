#include "DeviceManager/Kelvra/geometry/ConvergenceXml.h"

#include "Device/Exceptions.h"
#include "Transforms/ControlPoint.h"
#include <charconv>
#include <vector>

namespace Halvane::KelvraDevice {

namespace {

using Halvane::Transforms::ControlPoint;

constexpr const char* kCorners[] = {"topleft", "topright", "bottomleft", "bottomright"};

// value − 0.5 as "%f" writes it, in any locale.
void appendCoordinate(std::string& out, float value) {
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, double(value) - 0.5, std::chars_format::fixed, 6);
    out.append(text, written.ptr);
}

void appendXY(std::string& out, const char* element, float x, float y) {
    out += '<';
    out += element;
    out += "><X>";
    appendCoordinate(out, x);
    out += "</X><Y>";
    appendCoordinate(out, y);
    out += "</Y></";
    out += element;
    out += '>';
}

void check(const std::vector<ControlPoint>& warp, int width, int height) {
    if (warp.size() != 4)
        throw DeviceFramework2::Device::Exceptions::DeviceException(
            "Expected the warps to have exactly 4 control points.");
    const float w = float(width), h = float(height);
    const float corners[4][2] = {{0.5f, 0.5f}, {w - 0.5f, 0.5f}, {0.5f, h - 0.5f}, {w - 0.5f, h - 0.5f}};
    for (std::size_t i = 0; i < 4; ++i)
        if (warp[i].getOriginalX() != corners[i][0] || warp[i].getOriginalY() != corners[i][1])
            throw DeviceFramework2::Device::Exceptions::DeviceException(
                "Expected the control points to me in the center of the corner pixels");
}

}  // namespace

std::string generateXmlConvergenceWarp(
    const DeviceFramework2::Device::Geometry::ConvergenceWarpParameters& parameters) {
    for (const auto* warp : {&parameters.red, &parameters.green, &parameters.blue})
        check(*warp, parameters.width, parameters.height);
    std::string xml = "<?xml version=\"1.0\"?>\n<ElectronicColorConvergenceMeasurements>\n<ScreenSize>";
    xml += parameters.width > 3000 ? "4K" : "2K";
    xml += "</ScreenSize>\n<ScreenFormat>Full</ScreenFormat>\n<Validity>true</Validity>\n<Measurements>\n";
    for (std::size_t i = 0; i < 4; ++i) {
        const ControlPoint& red = parameters.red[i];
        const ControlPoint& green = parameters.green[i];
        const ControlPoint& blue = parameters.blue[i];
        xml += '<';
        xml += kCorners[i];
        xml += '>';
        appendXY(xml, "Input", red.getOriginalX(), red.getOriginalY());
        appendXY(xml, "Red", red.getX(), red.getY());
        appendXY(xml, "Green", green.getX(), green.getY());
        appendXY(xml, "Blue", blue.getX(), blue.getY());
        xml += "</";
        xml += kCorners[i];
        xml += '>';
    }
    xml += " </Measurements></ElectronicColorConvergenceMeasurements >";
    return xml;
}

}  // namespace Halvane::KelvraDevice
