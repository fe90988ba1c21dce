/*
 * Converts between world points and picture positions through the viewport's frustum, adding only
 * a bounds test and rounding on the way to a pixel.
 */
#include "PlyraControl/channels/ProjectionModel.h"

ProjectionModel::~ProjectionModel() = default;

PlanarProjectionModel::PlanarProjectionModel(const Viewport& viewport) : m_frustum(viewport) {}

PlanarProjectionModel::~PlanarProjectionModel() = default;

bool PlanarProjectionModel::mapGlobalToChannel(const Point<double, 3>& point, Point<int, 2>& channel) {
    Point<double, 2> fraction;
    if (!m_frustum.projectPoint(point, fraction))
        return false;
    // Written as a negated conjunction so that a NaN fraction fails too and never reaches the
    // integer conversion.
    if (!(fraction.x >= -1e-6 && fraction.x <= 1.0 + 1e-6 && fraction.y >= -1e-6 && fraction.y <= 1.0 + 1e-6))
        return false;
    // Both edges are inclusive: at width 1920, fraction 1.0 gives 1920, not 1919.
    channel = {doubleToInt(fraction.x * m_frustum.getWidth()), doubleToInt(fraction.y * m_frustum.getHeight())};
    return true;
}

bool PlanarProjectionModel::mapChannelToHeading(const Point<double, 2>& channel, Point<double, 3>& heading) {
    heading = m_frustum.pixelToDirection(channel.x, channel.y);
    return true;
}
