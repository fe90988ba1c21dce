/*
 * Maps between screen points and projector pixels by casting rays from the eye of the projection
 * model's viewport at the screen geometry. Screen UVs are first lifted to a world point, then take
 * the 3-D mapping, which applies the optional occlusion test and asks the model for the pixel. The
 * reverse direction turns a channel position into a heading and takes the first hit on the screen.
 */
#include "PlyraControl/channels/ProjectorCentricScreenToChannelMap.h"

#include "PlyraScreen/IScreenGeometry.h"
#include "Common/HalvaneException.h"
#include <cmath>

using PlyraScreen::IntersectionSet;

log4cxx::LoggerPtr ProjectorCentricScreenToChannelMap::log =
    log4cxx::Logger::getLogger("Plyra.PlyraControl.ProjectorCentricScreenToChannelMap");

ProjectorCentricScreenToChannelMap::ProjectorCentricScreenToChannelMap(
    std::shared_ptr<PlyraScreen::IScreenGeometry> screen, std::shared_ptr<ProjectionModel> projectionModel,
    bool checkOcclusions)
    : m_screen(std::move(screen)), m_projectionModel(std::move(projectionModel)), m_checkOcclusions(checkOcclusions) {
    // The checks read the members, since the parameters were moved from and are empty by now.
    if (!m_screen)
        HALVANE_THROW(HalvaneException, L"screen geometry cannot be null");
    if (!m_projectionModel)
        HALVANE_THROW(HalvaneException, L"projection model cannot be null");
}

ProjectorCentricScreenToChannelMap::~ProjectorCentricScreenToChannelMap() = default;

bool ProjectorCentricScreenToChannelMap::isHidden(const Point<double, 3>& world) const {
    // The eye is fetched on each call, so the test follows the viewport's current position.
    const Point<double, 3> eye = m_projectionModel->getViewport().getPosition();
    const IntersectionSet hits = m_screen->intersect(eye, world);
    // A ray that meets no surface has nothing in the way, so the point counts as visible.
    if (hits.empty())
        return false;
    const Point<double, 3> d = hits.first().point - world;
    // The tolerance absorbs rounding when the ray hits the point's own surface: a hit 0.0000001
    // away leaves it visible, while one 0.5 away hides it.
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 0.001;
}

bool ProjectorCentricScreenToChannelMap::mapScreen3DToChannel2D(const Point<double, 3>& world,
                                                                Point<double, 2>& channel) const {
    if (m_checkOcclusions && isHidden(world))
        return false;
    Point<int, 2> pixel;
    if (!m_projectionModel->mapGlobalToChannel(world, pixel))
        return false;
    // The model answers whole pixels, so the doubles carry no fraction. On either false return
    // above, the caller's channel keeps its old value.
    channel = {static_cast<double>(pixel.x), static_cast<double>(pixel.y)};
    return true;
}

bool ProjectorCentricScreenToChannelMap::mapScreen2DToChannel2D(const Point<double, 2>& screen,
                                                                Point<double, 2>& channel) const {
    Point<double, 3> world;
    if (!m_screen->mapInto3D(screen, world, false))
        return false;
    // The test runs again inside the 3-D mapping; kept so that a derived 3-D mapping cannot
    // let a hidden point through.
    if (m_checkOcclusions && isHidden(world))
        return false;
    return mapScreen3DToChannel2D(world, channel);
}

// Appends to channel without clearing it and skips points that fail, so results need not line up
// with the input by index. Returns true once at least one point was mapped.
bool ProjectorCentricScreenToChannelMap::mapScreen2DToChannel2D(const Points2& screen, Points2& channel) const {
    if (!m_screen->hasParameterization())
        return false;
    bool any = false;
    for (const Point<double, 2>& uv : screen) {
        Point<double, 3> world;
        if (!m_screen->mapInto3D(uv, world, false))
            continue;
        Point<double, 2> mapped;
        // Occlusion is tested inside this call, so the loop has no test of its own.
        if (mapScreen3DToChannel2D(world, mapped)) {
            channel.push_back(mapped);
            any = true;
        }
    }
    return any;
}

bool ProjectorCentricScreenToChannelMap::mapChannel2DToScreen2D(const Point<double, 2>& channel,
                                                                Point<double, 2>& screen) const {
    Point<double, 3> heading;
    if (!m_projectionModel->mapChannelToHeading(channel, heading))
        return false;
    const Point<double, 3> eye = m_projectionModel->getViewport().getPosition();
    // The second argument is a point to aim at, not a direction, hence the sum: eye (0, 0, 2) with
    // heading (0, 1, 0) aims at (0, 1, 2).
    const IntersectionSet hits = m_screen->intersect(eye, eye + heading);
    if (hits.empty())
        return false;
    const auto& first = hits.first();
    // The UV stored with the hit is preferred; the inverse mapping runs only when the hit has
    // none.
    screen = first.hasUV ? first.uv : m_screen->mapInto2D(first.point, false);
    return true;
}

bool ProjectorCentricScreenToChannelMap::mapChannel2DToScreen3D(const Point<double, 2>&, Point<double, 3>&) const {
    return false;
}
