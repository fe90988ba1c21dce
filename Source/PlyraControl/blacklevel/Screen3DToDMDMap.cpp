/*
 * Holds what projector maps have in common, resolution, pond and identifier, and leaves the
 * mapping to derived classes.
 */
#include "PlyraControl/blacklevel/Screen3DToDMDMap.h"

Screen3DToDMDMap::Screen3DToDMDMap() : projectorResolution(0, 0), projectorUID(L"not initialized") {}

Screen3DToDMDMap::Screen3DToDMDMap(const std::wstring& id, const Point<int, 2>& resolution,
                                   const BlackLevelBlending::PondOfMirrors& pond)
    : projectorResolution(resolution), pondOfMirrors(pond), projectorUID(id) {}

Screen3DToDMDMap::~Screen3DToDMDMap() = default;

// Assigns the three members one by one without a lock, so it must finish before other threads read
// them.
void Screen3DToDMDMap::initializeDMDProperties(const std::wstring& id, const Point<int, 2>& resolution,
                                               const BlackLevelBlending::PondOfMirrors& pond) {
    projectorUID = id;
    projectorResolution = resolution;
    pondOfMirrors = pond;
}
