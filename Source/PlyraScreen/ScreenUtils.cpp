/*
 * Estimates a screen's width to height ratio by taking small steps in u and v at sample points,
 * mapping them into space and comparing the summed step lengths.
 */
#include "PlyraScreen/ScreenUtils.h"

#include "Common/Numbers.h"
#include <log4cxx/logger.h>

namespace PlyraScreen {

namespace {
log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Plyra.PlyraControl.ScreenUtils");
}  // namespace

namespace ScreenUtils {

double estimateAspectRatioUV(const IScreenGeometry& screen) {
    double sumU = 0.0;
    double sumV = 0.0;
    int counted = 0;
    // Samples lie at 0, 0.2, 0.4, 0.6 and 0.8, so the small forward steps stay inside [0, 1].
    for (int j = 0; j < 5; ++j) {
        for (int k = 0; k < 5; ++k) {
            Point<double, 3> a, b, c;
            if (!screen.mapInto3D(Point<double, 2>(j / 5.0, k / 5.0), a, false) ||
                !screen.mapInto3D(Point<double, 2>((j + 0.002) / 5.0, k / 5.0), b, false) ||
                !screen.mapInto3D(Point<double, 2>(j / 5.0, (k + 0.002) / 5.0), c, false))
                continue;
            const double du = (b - a).length();
            const double dv = (c - a).length();
            // A zero step means the mapping collapses there, as at a pole; the sample is dropped
            // from both sums.
            if (du == 0.0 || dv == 0.0)
                continue;
            sumU += du;
            sumV += dv;
            ++counted;
        }
    }
    if (counted >= 5) {
        // The u and v steps are equal (0.0004), so they cancel. A flat screen 4 wide and 2 high
        // gives steps of 0.0016 and 0.0008, hence 2. sumV is above zero because counted samples
        // have dv above zero.
        const double ratio = sumU / sumV;
        LOG4CXX_INFO(logger, "calculateAspectRatio estimated width/height of screen at "
                                 << Common::numberToString(ratio)
                                 << ". This doesn't have to be exact, 50-200% of the true value is fine.");
        return ratio;
    }
    LOG4CXX_WARN(logger, "calculateAspectRatio failed; using aspect ratio of 1:1 - you probably have a bad UV map!");
    return 1.0;
}

}  // namespace ScreenUtils

}  // namespace PlyraScreen
