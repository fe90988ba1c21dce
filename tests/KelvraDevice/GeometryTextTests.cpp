// The texts behind the geometry commands, without a projector: warp slot names, the convergence
// measurements and the screen mask.

#include "DeviceManager/Kelvra/clientapi/data/ScreenFileSetup.h"
#include "DeviceManager/Kelvra/geometry/ConvergenceXml.h"
#include "DeviceManager/Kelvra/geometry/ScreenMaskXml.h"
#include "DeviceManager/Kelvra/geometry/WarpSlotNames.h"
#include "Device/Exceptions.h"
#include "Transforms/ControlPoint.h"
#include <gtest/gtest.h>
#include <QString>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Halvane::KelvraDevice;
using Halvane::Transforms::ControlPoint;
namespace D2 = Halvane::DeviceFramework2::Device;

namespace {

// ---- warp slot names

TEST(KelvraWarpSlotNames, OnlyNamespaceNumberNameParses) {
    struct Case {
        const char* base;
        const char* warpNamespace;
        std::optional<std::pair<int, std::string>> slot;
    };
    const Case cases[] = {
        {"Quillon.1.Front", "Quillon", std::pair{1, std::string("Front")}},
        {"Quillon.12.Side.Left", "Quillon", std::pair{12, std::string("Side.Left")}},
        {"Quillon.5.", "Quillon", std::pair{5, std::string()}},
        {"Quillon.-3.Neg", "Quillon", std::pair{-3, std::string("Neg")}},
        {".4.Grid", "", std::pair{4, std::string("Grid")}},
        {"Other.2.X", "Quillon", std::nullopt},
        {"Quillon..", "Quillon", std::nullopt},
        {"Quillon.x.Y", "Quillon", std::nullopt},
        {"Quillon.5", "Quillon", std::nullopt},
        {"Quillon.5x.Y", "Quillon", std::nullopt},
        {"Quillon", "Quillon", std::nullopt},
        {"Quillon.", "Quillon", std::nullopt},
        {"QuillonX.1.A", "Quillon", std::nullopt},
        {"Bypass", "Quillon", std::nullopt},
        {"XQuillon.1.A", "Quillon", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const auto slot = parseWarpSlotFileName(c.base, c.warpNamespace);
        ASSERT_EQ(slot.has_value(), c.slot.has_value());
        if (slot) {
            EXPECT_EQ(slot->number, c.slot->first);
            EXPECT_EQ(slot->name, c.slot->second);
        }
    }
}

TEST(KelvraWarpSlotNames, NamesAreMadeAndCutAtTheLastExtension) {
    EXPECT_EQ(makeWarpSlotFileName("Quillon", 3, "Dome"), "Quillon.3.Dome");
    EXPECT_EQ(makeWarpSlotFileName("Quillon", -2, "Bypass"), "Quillon.-2.Bypass");
    EXPECT_EQ(makeWarpSlotFileName("", 4, "Grid"), ".4.Grid");
    EXPECT_EQ(warpFileBaseName("Quillon.1.Front.K7VW", ".K7VW"), "Quillon.1.Front");
    EXPECT_EQ(warpFileBaseName("A.K7VW.B.K7VW", ".K7VW"), "A.K7VW.B");
    EXPECT_EQ(warpFileBaseName("Quillon.1.Front.K7VW", ".json"), "Quillon.1.Front.K7VW");
    EXPECT_EQ(warpFileBaseName("Bypass", ""), "Bypass");
}

// ---- convergence measurements

// Four points at the centres of the corner pixels, moved by (dx, dy).
std::vector<ControlPoint> corners(int width, int height, float dx = 0, float dy = 0) {
    const float w = float(width), h = float(height);
    const float at[4][2] = {{0.5f, 0.5f}, {w - 0.5f, 0.5f}, {0.5f, h - 0.5f}, {w - 0.5f, h - 0.5f}};
    std::vector<ControlPoint> points;
    for (const auto& p : at)
        points.emplace_back(p[0] + dx, p[1] + dy, p[0], p[1], L"");
    return points;
}

D2::Geometry::ConvergenceWarpParameters convergence(int width, int height) {
    D2::Geometry::ConvergenceWarpParameters parameters;
    parameters.width = width;
    parameters.height = height;
    parameters.red = parameters.green = parameters.blue = corners(width, height);
    return parameters;
}

TEST(KelvraConvergenceXml, WritesEachCornerMinusHalfAPixel) {
    auto parameters = convergence(1920, 1080);
    const std::string xml = generateXmlConvergenceWarp(parameters);
    EXPECT_EQ(
        xml.rfind("<?xml version=\"1.0\"?>\n<ElectronicColorConvergenceMeasurements>\n<ScreenSize>2K</ScreenSize>\n"
                  "<ScreenFormat>Full</ScreenFormat>\n<Validity>true</Validity>\n<Measurements>\n"
                  "<topleft><Input><X>0.000000</X><Y>0.000000</Y></Input><Red>",
                  0),
        0u);
    EXPECT_NE(xml.find("<topright><Input><X>1919.000000</X><Y>0.000000</Y></Input>"
                       "<Red><X>1919.000000</X><Y>0.000000</Y></Red><Green><X>1919.000000</X><Y>0.000000</Y></Green>"
                       "<Blue><X>1919.000000</X><Y>0.000000</Y></Blue></topright>"),
              std::string::npos);
    EXPECT_NE(xml.find("<bottomleft><Input><X>0.000000</X><Y>1079.000000</Y></Input>"), std::string::npos);
    const std::string end = " </Measurements></ElectronicColorConvergenceMeasurements >";
    ASSERT_GE(xml.size(), end.size());
    EXPECT_EQ(xml.substr(xml.size() - end.size()), end);
    EXPECT_EQ(std::count(xml.begin(), xml.end(), '\n'), 6) << "line breaks only in the header";

    parameters.red[0].setX(100.25f);
    EXPECT_NE(generateXmlConvergenceWarp(parameters).find("<Red><X>99.750000</X>"), std::string::npos);
}

TEST(KelvraConvergenceXml, TheWidthChoosesTheScreenSize) {
    for (const auto& [width, size] : {std::pair{3000, "2K"}, std::pair{3001, "4K"}, std::pair{4096, "4K"}}) {
        SCOPED_TRACE(width);
        EXPECT_NE(generateXmlConvergenceWarp(convergence(width, 2160)).find(std::string("<ScreenSize>") + size),
                  std::string::npos);
    }
}

TEST(KelvraConvergenceXml, OtherWarpsAreRefused) {
    auto threeRed = convergence(1920, 1080);
    threeRed.red.pop_back();
    auto shiftedBlue = convergence(1920, 1080);
    shiftedBlue.blue[2].setOriginalY(1079.5f + 0.001f);
    auto fiveGreen = convergence(1920, 1080);
    fiveGreen.green.push_back(fiveGreen.green[0]);
    const auto messageOf = [](const D2::Geometry::ConvergenceWarpParameters& parameters) -> std::string {
        try {
            generateXmlConvergenceWarp(parameters);
        } catch (const D2::Exceptions::DeviceException& e) {
            return e.what();
        }
        return "(nothing thrown)";
    };
    EXPECT_EQ(messageOf(threeRed), "Expected the warps to have exactly 4 control points.");
    EXPECT_EQ(messageOf(fiveGreen), "Expected the warps to have exactly 4 control points.");
    EXPECT_EQ(messageOf(shiftedBlue), "Expected the control points to me in the center of the corner pixels");
}

// ---- the screen mask

LibClientApi::CScreenFileSetup setup(int right, int bottom, int top = 0, int left = 0, int rightOffset = 0,
                                     int bottomOffset = 0) {
    LibClientApi::CScreenFileSetup s;
    const QString xml = QStringLiteral(
                            "<ScreenFileSetup><CroppingTopLeft><x>0</x><y>0</y></CroppingTopLeft>"
                            "<CroppingTopRight><x>%1</x><y>0</y></CroppingTopRight>"
                            "<CroppingBottomLeft><x>0</x><y>%2</y></CroppingBottomLeft>"
                            "<CroppingBottomRight><x>%1</x><y>%2</y></CroppingBottomRight>"
                            "<CroppingTopMiddle>%3</CroppingTopMiddle>"
                            "<CroppingLeftMiddle>%4</CroppingLeftMiddle>"
                            "<CroppingRightMiddle>%5</CroppingRightMiddle>"
                            "<CroppingBottomMiddle>%6</CroppingBottomMiddle></ScreenFileSetup>")
                            .arg(right)
                            .arg(bottom)
                            .arg(top)
                            .arg(left)
                            .arg(rightOffset)
                            .arg(bottomOffset);
    EXPECT_TRUE(s.fromXml(xml));
    return s;
}

struct Line {
    double t, x, y;
};

// The point lines of the curve `name` in `xml`.
std::vector<Line> curveLines(const std::string& xml, const std::string& name) {
    const std::string open = "\t<Curve name=\"" + name + "\">\n";
    const auto begin = xml.find(open);
    EXPECT_NE(begin, std::string::npos) << name;
    const auto end = xml.find("\t</Curve>\n", begin);
    std::istringstream in(xml.substr(begin + open.size(), end - begin - open.size()));
    std::vector<Line> lines;
    Line line{};
    while (in >> line.t >> line.x >> line.y)
        lines.push_back(line);
    return lines;
}

TEST(KelvraScreenMask, AStraightMaskIsTwoLinesPerEdgeClockwise) {
    ScreenMask mask;
    CScreenFileSetupToScreenMask(setup(1919, 1079), mask);
    const std::vector<std::pair<double, double>> points = {
        {mask.topLeft.x, mask.topLeft.y},         {mask.topMiddle.x, mask.topMiddle.y},
        {mask.topRight.x, mask.topRight.y},       {mask.bottomLeft.x, mask.bottomLeft.y},
        {mask.bottomRight.x, mask.bottomRight.y}, {mask.bottomMiddle.x, mask.bottomMiddle.y},
        {mask.leftMiddle.x, mask.leftMiddle.y},   {mask.rightMiddle.x, mask.rightMiddle.y}};
    EXPECT_EQ(points, (std::vector<std::pair<double, double>>{
                          {0, 0}, {960, 0}, {1920, 0}, {0, 1080}, {1920, 1080}, {960, 1080}, {0, 540}, {1920, 540}}));
    EXPECT_EQ(getStoredMaskXml(setup(1919, 1079)),
              "<Mask>\n"
              "\t<Curve name=\"top\">\n\t\t0 0 0\n\t\t0.5 960 0\n\t</Curve>\n"
              "\t<Curve name=\"right\">\n\t\t0 1920 0\n\t\t0.5 1920 540\n\t</Curve>\n"
              "\t<Curve name=\"bottom\">\n\t\t0 1920 1080\n\t\t0.5 960 1080\n\t</Curve>\n"
              "\t<Curve name=\"left\">\n\t\t0 0 1080\n\t\t0.5 0 540\n\t</Curve>\n"
              "</Mask>\n");
}

TEST(KelvraScreenMask, AnEdgeOffsetBendsItsEdgeThroughTheMovedMiddle) {
    // The top edge: y over x through (0, 0), (960, 20), (1920, 0), left to right.
    const auto top = curveLines(getStoredMaskXml(setup(1919, 1079, 20)), "top");
    ASSERT_EQ(top.size(), 19u) << "20 points, the last one left to the next edge";
    for (std::size_t k = 0; k < top.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(top[k].t, double(k) / 19, 1e-6);
        EXPECT_NEAR(top[k].x, k * 1920.0 / 19, 0.01);
        const double u = (top[k].x - 960) / 960;
        EXPECT_NEAR(top[k].y, 20 * (1 - u * u), 0.01);
    }
    EXPECT_EQ(curveLines(getStoredMaskXml(setup(1919, 1079, 20)), "right").size(), 2u) << "the others stay straight";

    // The left edge: x over y through (0, 0), (-10, 540), (0, 1080), written bottom up.
    const auto left = curveLines(getStoredMaskXml(setup(1919, 1079, 0, -10)), "left");
    ASSERT_EQ(left.size(), 19u);
    EXPECT_EQ(left[0].y, 1080);
    EXPECT_EQ(left[0].x, 0);
    for (std::size_t k = 0; k < left.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(left[k].y, 1080 - k * 1080.0 / 19, 0.01);
        const double u = (left[k].y - 540) / 540;
        EXPECT_NEAR(left[k].x, -10 * (1 - u * u), 0.01);
    }
}

TEST(KelvraScreenMask, ThreePointsWithoutAQuadraticStayThePolyline) {
    std::array<double, 3> c{7, 8, 9};
    EXPECT_FALSE(fitQuadratic({0, 0}, {0, 5}, {10, 10}, c));
    EXPECT_EQ(c, (std::array<double, 3>{7, 8, 9})) << "untouched";
    EXPECT_EQ(augmentQuadraticCurve({0, 0}, {0, 5}, {10, 10}, true), (MaskCurve{{0, 0}, {0, 5}, {10, 10}}));
    // The same by y: the points are swapped back.
    EXPECT_EQ(augmentQuadraticCurve({0, 0}, {5, 0}, {10, 10}, false), (MaskCurve{{0, 0}, {5, 0}, {10, 10}}));
    ASSERT_TRUE(fitQuadratic({0, 1}, {1, 2}, {2, 5}, c));
    EXPECT_NEAR(c[0], 1, 1e-9);
    EXPECT_NEAR(c[1], 0, 1e-9);
    EXPECT_NEAR(c[2], 1, 1e-9);
}

}  // namespace
