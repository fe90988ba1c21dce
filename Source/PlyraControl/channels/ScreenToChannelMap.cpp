/*
 * Supplies the list forms of the four mappings by running the matching single-point virtual on
 * each element, so a derived class gets them by overriding the single-point forms.
 */
#include "PlyraControl/channels/ScreenToChannelMap.h"

namespace {

// Appends successes in input order and drops failures: three points of which the second fails add
// two entries and give true. Empty input gives false.
template <typename In, typename Out, typename Single>
bool mapEach(const std::vector<In>& input, std::vector<Out>& output, Single single) {
    bool any = false;
    for (const In& point : input) {
        // Fresh for each point, so nothing carries over from the one before.
        Out mapped{};
        if (single(point, mapped)) {
            output.push_back(mapped);
            any = true;
        }
    }
    return any;
}

}  // namespace

ScreenToChannelMap::~ScreenToChannelMap() = default;

bool ScreenToChannelMap::mapScreen2DToChannel2D(const Points2& screen, Points2& channel) const {
    return mapEach(screen, channel, [this](const Point<double, 2>& in, Point<double, 2>& out) {
        // The point arguments select the single-point overload, so this does not recurse.
        return mapScreen2DToChannel2D(in, out);
    });
}

bool ScreenToChannelMap::mapChannel2DToScreen2D(const Points2& channel, Points2& screen) const {
    return mapEach(channel, screen, [this](const Point<double, 2>& in, Point<double, 2>& out) {
        return mapChannel2DToScreen2D(in, out);
    });
}

bool ScreenToChannelMap::mapScreen3DToChannel2D(const Points3& world, Points2& channel) const {
    return mapEach(world, channel, [this](const Point<double, 3>& in, Point<double, 2>& out) {
        return mapScreen3DToChannel2D(in, out);
    });
}

bool ScreenToChannelMap::mapChannel2DToScreen3D(const Points2& channel, Points3& world) const {
    return mapEach(channel, world, [this](const Point<double, 2>& in, Point<double, 3>& out) {
        return mapChannel2DToScreen3D(in, out);
    });
}
