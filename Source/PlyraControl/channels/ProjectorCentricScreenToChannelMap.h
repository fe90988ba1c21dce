#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/channels/ProjectionModel.h"
#include "PlyraControl/channels/ScreenToChannelMap.h"
#include <log4cxx/logger.h>
#include <memory>

/// The screen-to-channel map of a projector given by its projection model: screen points are
/// found by casting rays from the projector's eye at the screen. With occlusion checks on, a
/// screen point counts only when it is the first surface point on its line of sight (within
/// 0.001). It gives no world points for channel positions.
/// Thread rule: holds no mutable state; the mappings may run on many threads at once as far
/// as the screen and the projection model allow (both allow it for the classes of this library).
class PLYRACONTROL_EXPORT ProjectorCentricScreenToChannelMap : public ScreenToChannelMap {
public:
    /// HalvaneException "screen geometry cannot be null" for an empty screen, then
    /// "projection model cannot be null" for an empty model. Both are shared, also by copies.
    ProjectorCentricScreenToChannelMap(std::shared_ptr<PlyraScreen::IScreenGeometry> screen,
                                       std::shared_ptr<ProjectionModel> projectionModel, bool checkOcclusions);
    ProjectorCentricScreenToChannelMap(const ProjectorCentricScreenToChannelMap&) = default;
    ProjectorCentricScreenToChannelMap& operator=(const ProjectorCentricScreenToChannelMap&) = default;
    ~ProjectorCentricScreenToChannelMap() override;

    std::shared_ptr<PlyraScreen::IScreenGeometry> getScreenGeometry() const override { return m_screen; }
    using ScreenToChannelMap::mapChannel2DToScreen2D;
    using ScreenToChannelMap::mapChannel2DToScreen3D;
    using ScreenToChannelMap::mapScreen3DToChannel2D;
    /// False on a screen without parameterisation; UVs without a world point are skipped.
    bool mapScreen2DToChannel2D(const Points2& screen, Points2& channel) const override;
    bool mapScreen2DToChannel2D(const Point<double, 2>& screen, Point<double, 2>& channel) const override;
    bool mapChannel2DToScreen2D(const Point<double, 2>& channel, Point<double, 2>& screen) const override;
    bool mapScreen3DToChannel2D(const Point<double, 3>& world, Point<double, 2>& channel) const override;

    static log4cxx::LoggerPtr log;

private:
    /// Always false.
    bool mapChannel2DToScreen3D(const Point<double, 2>& channel, Point<double, 3>& world) const override;
    bool isHidden(const Point<double, 3>& world) const;

    std::shared_ptr<PlyraScreen::IScreenGeometry> m_screen;
    std::shared_ptr<ProjectionModel> m_projectionModel;
    bool m_checkOcclusions;
};
