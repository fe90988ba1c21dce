#pragma once

#include "PlyraScreen/ScreenGeometry.h"
#include "Common/XmlParse.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

namespace ScreenTest {

using namespace PlyraScreen;

inline std::string hex(const ScreenDataHash& digest) {
    std::string text;
    char buffer[3];
    for (const unsigned char byte : digest) {
        // The width of 2 keeps leading zeros, so 0x0a becomes "0a" and the text has two characters
        // per byte. The buffer holds those two and the terminator. Bytes are read as unsigned
        // char, because a negative char would print as more than two digits.
        std::snprintf(buffer, sizeof buffer, "%02x", byte);
        text += buffer;
    }
    return text;
}

/// Parses a screen element and keeps its document alive.
struct __attribute__((visibility("hidden"))) ParsedElement {
    explicit ParsedElement(const std::wstring& xml) : document(Common::Xml::parseText(std::wstring_view(xml))) {}
    // The element belongs to the document, so the pointer is valid only while this object lives
    // and the caller must not release it.
    xercesc::DOMElement* get() const { return document->getDocumentElement(); }
    Common::Xml::DocumentPtr document;
};

/// The screen's element as written at `indent`.
inline std::wstring written(IScreenGeometry& screen, int indent = 1) {
    std::wostringstream stream;
    screen.serialize(stream, indent);
    return stream.str();
}

/// Writes a screen and reads the text back into `target`.
inline void roundTrip(IScreenGeometry& source, IScreenGeometry& target) {
    // A named local keeps the document alive until deserialize returns. It is gone afterwards, so
    // the target must not hold on to nodes.
    ParsedElement element(written(source));
    target.deserialize(element.get());
}

// The tolerance applies to each coordinate separately, not to the distance. The checks do not stop
// the test, so one call can report several wrong coordinates.
inline void expectNear(const Point<double, 3>& actual, const Point<double, 3>& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void expectNear(const Point<double, 2>& actual, const Point<double, 2>& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

/// Screen parameters held by another object.
struct FakeConfig : IScreenConfig {
    Point<double, 3> center;
    double width = 0, height = 0, radius = 0, minTheta = 0, maxTheta = 0, minPhi = 0, maxPhi = 0;
    Point<double, 3> getCenter() const override { return center; }
    double getWidth() const override { return width; }
    double getHeight() const override { return height; }
    double getRadius() const override { return radius; }
    double getMinTheta() const override { return minTheta; }
    double getMaxTheta() const override { return maxTheta; }
    double getMinPhi() const override { return minPhi; }
    double getMaxPhi() const override { return maxPhi; }
};

/// A screen whose answers the test scripts, to drive the base class's algorithms.
class ScriptedScreen : public ScreenGeometry {
public:
    // An unset callable is empty and tests false, which selects the default answer in the override
    // that uses it.
    std::function<IntersectionSet(const Point<double, 3>&, const Point<double, 3>&)> onIntersect;
    std::function<IntersectionSet(const Point<double, 3>&, const Point<double, 3>&, int)> onExtrapolated;
    std::function<bool(const Point<double, 2>&, Point<double, 3>&, bool)> onMapInto3D;
    std::function<Point<double, 3>(const Point<double, 3>&)> onClosestPoint;
    bool parameterized = true;

    const std::string& getType() const override {
        // Static, because the caller receives a reference that must outlive the call.
        static const std::string name = "class ScriptedScreen";
        return name;
    }
    void serialize(std::wostream&, int) override {}
    void deserialize(xercesc::DOMNode*) override {}
    void updateGeometry(IScreenConfig*) override {}
    void sampleHorizontally(double, double, double, int, int, ScreenSampleMap&, bool) const override {}
    IntersectionSet intersect(const Point<double, 3>& from, const Point<double, 3>& through) const override {
        return onIntersect ? onIntersect(from, through) : IntersectionSet();
    }
    IntersectionSet intersectExtrapolatedWithSpecifiedNormal(const Point<double, 3>& from,
                                                             const Point<double, 3>& through, int side) const override {
        return onExtrapolated ? onExtrapolated(from, through, side) : IntersectionSet();
    }
    bool isOnScreenSection(const Point<double, 3>&) const override { return true; }
    Point<double, 3> getScreenNormal(const Point<double, 3>&) const override { return {0, -1, 0}; }
    Point<double, 3> getClosestPoint(const Point<double, 3>& p) const override {
        // Without a script the base class's own search runs. The qualified name matters: an
        // unqualified call would dispatch back here and recurse without end.
        return onClosestPoint ? onClosestPoint(p) : ScreenGeometry::getClosestPoint(p);
    }
    // Inverts the default mapInto3D: (0.25, 0.5) goes to (0.25, 0, -0.5) and back. It does not
    // follow a scripted onMapInto3D, so a test that scripts one cannot count on the pair agreeing.
    Point<double, 2> mapInto2D(const Point<double, 3>& p, bool) const override { return {p.x, -p.z}; }
    bool mapInto3D(const Point<double, 2>& uv, Point<double, 3>& out, bool extrapolate) const override {
        if (onMapInto3D)
            return onMapInto3D(uv, out, extrapolate);
        out = {uv.x, 0, -uv.y};
        return true;
    }
    std::vector<Point<double, 3>> getDefaultCalibrationPoints(int, int) const override { return {}; }
    void generateGeometry(Point<double, 3>&, std::vector<int>&, std::vector<Point<double, 3>>&,
                          std::vector<Point<double, 3>>&) const override {}
    bool isPlanar() const override { return false; }
    bool hasParameterization() const override { return parameterized; }
    Point<double, 3> getEyepoint() const override { return {}; }
    Point<double, 3> getCenterOfScreenHeading() const override { return {0, 1, 0}; }
    double getMaxAngleFromHeading() const override { return 0; }
    ScreenDataHash getUniqueDataHash() const override { return {}; }
    // Leaves both points as the caller set them.
    void getBounds(Point<double, 3>*, Point<double, 3>*) const override {}
};

}  // namespace ScreenTest
