#pragma once

/// Where a viewer or camera stands and where it looks: position, orientation in degrees and
/// the extents of its view.
struct PointOfView {
    double x = 0, y = 0, z = 0;
    double yaw = 0, pitch = 0, roll = 0;
    double left = 0, right = 0, top = 0, bottom = 0;
};
