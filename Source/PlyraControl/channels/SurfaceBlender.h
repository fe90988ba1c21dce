#pragma once

/// Marks the blenders whose canvas is a surface of directions rather than a plane.
class SurfaceBlender {};
