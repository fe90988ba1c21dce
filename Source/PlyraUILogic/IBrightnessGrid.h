#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/IFocusObject.h"
#include "PlyraUILogic/IProjectorGraphic.h"

#include <set>
#include <string>
#include <utility>

/// The brightness-uniformity editor.
class PLYRAUILOGIC_EXPORT IBrightnessGrid : public IFocusObject {
public:
    /// (UID, intensity) pairs, ordered by UID, then by value.
    using IntensitySet = std::set<std::pair<std::wstring, double>>;

    /// Sets the intensity of each named point to its paired value.
    virtual void changePointIntensities(const IntensitySet& intensities) = 0;
    /// As IProjectorGraphic's; `t` holds the point's present intensity.
    virtual IProjectorGraphic::PointInfo_2Dim getPointInformation(const std::wstring& uid) const = 0;

    IBrightnessGrid() = default;
    IBrightnessGrid(const IBrightnessGrid&) = default;
    IBrightnessGrid(IBrightnessGrid&&) = default;
    IBrightnessGrid& operator=(const IBrightnessGrid&) = default;
    IBrightnessGrid& operator=(IBrightnessGrid&&) = default;
};
