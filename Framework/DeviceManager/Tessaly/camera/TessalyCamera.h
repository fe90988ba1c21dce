#pragma once

#include "DeviceManager/Tessaly/Export.h"
#include "Communicator/TessalyCommunicator.h"
#include "Common/Point.h"
#include <string>
#include <vector>

namespace Halvane {

using Degrees = double;
using Radians = double;

/// A camera placement in the media server's parameters: viewpoint, target, field of view
/// (degrees), aspect, offsets and roll (degrees), in the media server's pixel-oriented units
/// when `pixelOrientedValues` is set.
struct TESSALY_EXPORT TessalyPose {
    double xViewpoint = 0, yViewpoint = 0, zViewpoint = 0;
    double xTarget = 0, yTarget = 0, zTarget = 0;
    double fovAngle = 0;
    double aspect = 0;
    double xOffset = 0, yOffset = 0;
    double zRoll = 0;
    bool pixelOrientedValues = false;
};

/// A camera device of the media server, by its tag. Stateless: every getter asks the media
/// server and every setter writes to it, each call under the automation lock for itself; a
/// failed read gives what the wrapper answers for it (0.0 for a parameter).
class TESSALY_EXPORT TessalyCamera {
public:
    /// Switches the media server to pixel-oriented values.
    explicit TessalyCamera(const TessalyDmxTag& tag);
    TessalyCamera(const TessalyCamera& other);
    TessalyCamera(TessalyCamera&& other) noexcept;

    /// The cameras named `name` (UTF-8), an output standing for its camera; each once, in the
    /// media server's order.
    static std::vector<TessalyCamera> find(const std::string& name);

    const TessalyDmxTag& tag() const { return m_tag; }
    /// "<site>.<device> <device name>".
    std::string taggedName() const;
    /// The compositing pass's render-target size; (0, 0) when it cannot be read.
    Point<int, 2> resolution() const;
    /// The "camera_aspect_ratio" attribute when it is a double, else 0.0.
    double aspectRatio() const;
    /// Whether the camera is on a 3-D site (not a player's).
    bool is3D() const;

    bool xViewpoint(double value);
    bool yViewpoint(double value);
    /// On a player's site: pixels per unit x -25, without asking for the parameter.
    double zViewpoint() const;
    bool zViewpoint(double value);
    bool xTarget(double value);
    bool yTarget(double value);
    /// On a player's site: 0.0, without asking for the parameter.
    double zTarget() const;
    bool zTarget(double value);
    double xOffset() const;
    bool xOffset(double value);
    double yOffset() const;
    bool yOffset(double value);
    Degrees zRoll() const;
    bool zRoll(Degrees value);
    Degrees fovAngle() const;
    bool fovAngle(Degrees value);
    double aspectMod() const;
    bool aspectMod(double value);
    double nearPlane() const;

    /// Writes the eleven parameters of the pose, each even after one failed; true when all
    /// were written. Non-pixel-oriented values are written with pixel orientation off, which
    /// is switched back on afterwards in any case.
    bool sendPose(const TessalyPose& pose);

    /// Read their parameters and answer true; the value is not written anywhere.
    bool arWidth(double value);
    bool arHeight(double value);

private:
    bool isShown(const TessalyDmxTag& output) const;
    double get(const char* parameter) const;
    bool set(const char* parameter, double value);
    bool onPlayerSite() const;

    TessalyDmxTag m_tag;
};

}  // namespace Halvane
