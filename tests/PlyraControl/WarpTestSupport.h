#pragma once

#include "PlyraControl/warp/ForwardMap.h"
#include "PlyraControl/PlyraException.h"
#include "Common/HalvaneException.h"
#include "Common/Numbers.h"
#include "Common/XmlParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace WarpTest {

/// A parsed XML text whose document element a reader is given.
struct COMMON_LOCAL ParsedXml {
    explicit ParsedXml(const std::wstring& text) : document(Common::Xml::parseText(text)) {}
    const xercesc::DOMElement* root() const { return document->getDocumentElement(); }
    Common::Xml::DocumentPtr document;
};

/// What a warp's writer gives for these arguments.
inline std::wstring written(const ForwardMap& warp, int indent, bool inner, const std::wstring& version,
                            bool writeVersion) {
    Common::CWStringStream out;
    warp.toXml(out, indent, inner, version, writeVersion);
    return out.str();
}

/// The message of the HalvaneParseException (not a PlyraException) that `action` raises.
inline std::wstring parseErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PlyraException& e) {
        ADD_FAILURE() << "PlyraException of type " << e.getExceptionType() << ": " << e.fullMessageUtf8();
        return {};
    } catch (const HalvaneParseException& e) {
        return e.getMessage();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

/// The type and message of the PlyraException that `action` raises.
inline std::pair<int, std::wstring> plyraErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PlyraException& e) {
        return {e.getExceptionType(), e.getMessage()};
    }
    ADD_FAILURE() << "no PlyraException";
    return {-1, {}};
}

/// The settings every warp carries, for comparing two warps in one assertion.
struct Settings {
    bool gain, tiling, shift;
    Point2I windowSize, windowPosition, inputResolution;
    double hPercent, vPercent;
    int latency;

    static Settings of(const ForwardMap& w) {
        return {w.isGainCorrected(),    w.isTilingEnabled(),        w.isApplyWarpShift(),
                w.getInputWindowSize(), w.getInputWindowPosition(), w.getInputResolution(),
                w.gethBlendPercent(),   w.getvBlendPercent(),       w.getWarpLatencyOverride()};
    }
    bool operator==(const Settings& o) const {
        return gain == o.gain && tiling == o.tiling && shift == o.shift && windowSize == o.windowSize &&
               windowPosition == o.windowPosition && inputResolution == o.inputResolution && hPercent == o.hPercent &&
               vPercent == o.vPercent && latency == o.latency;
    }
};

/// Gives `warp` settings that differ from every default.
inline void setUnusualSettings(ForwardMap& warp) {
    warp.setGainCorrected(true);
    warp.setTilingEnabled(true);
    warp.setApplyWarpShift(true);
    warp.setInputWindowSize({800, 600});
    warp.setInputWindowPosition({12, 34});
    warp.setInputResolution({1600, 900});
    warp.sethBlendPercent(12.5);
    warp.setvBlendPercent(30.0);
    warp.setWarpLatencyOverride(7);
}

}  // namespace WarpTest

namespace WarpTest {

/// Fails when a and b lie farther apart than `tolerance` in x or y, or are not finite.
inline void expectNear(const Point<double, 2>& a, const Point<double, 2>& b, double tolerance) {
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << a.x << ", " << a.y;
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

}  // namespace WarpTest
