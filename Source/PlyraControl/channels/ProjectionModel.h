#pragma once

#include "PlyraControl/Export.h"
#include "PlyraControl/channels/Viewport.h"
#include "Common/Point.h"
#include <string>

/// One projector's lens for the projector-centric blend: which world direction a picture
/// position shows and at which picture pixel a world point is shown. Picture positions run from
/// 0 to the viewport's width and height.
class PLYRACONTROL_EXPORT ProjectionModel {
public:
    ProjectionModel() = default;
    ProjectionModel(const ProjectionModel&) = default;
    ProjectionModel& operator=(const ProjectionModel&) = default;
    virtual ~ProjectionModel();

    /// The picture pixel (rounded) showing the world point; false when it is not in the picture.
    virtual bool mapGlobalToChannel(const Point<double, 3>& point, Point<int, 2>& channel) = 0;
    /// The world direction (not normalised) through a picture position.
    virtual bool mapChannelToHeading(const Point<double, 2>& channel, Point<double, 3>& heading) = 0;
    /// The projector's pose.
    virtual const Viewport& getViewport() const = 0;
    virtual std::wstring getProjectionMapFilename() const { return {}; }
    virtual std::wstring getProjectionMapScript() const { return {}; }

protected:
    /// The value plus 0.5, truncated toward zero.
    static int doubleToInt(double value) { return static_cast<int>(value + 0.5); }
};

/// The pinhole model: the picture is the image plane of the projector's viewport. Immutable,
/// so its mappings may run on many threads at once.
class PLYRACONTROL_EXPORT PlanarProjectionModel : public ProjectionModel {
public:
    explicit PlanarProjectionModel(const Viewport& viewport);
    PlanarProjectionModel(const PlanarProjectionModel&) = default;
    PlanarProjectionModel& operator=(const PlanarProjectionModel&) = default;
    ~PlanarProjectionModel() override;

    bool mapGlobalToChannel(const Point<double, 3>& point, Point<int, 2>& channel) override;
    /// Always true, inside the picture or not.
    bool mapChannelToHeading(const Point<double, 2>& channel, Point<double, 3>& heading) override;
    const Viewport& getViewport() const override { return m_frustum; }

private:
    Frustum m_frustum;
};
