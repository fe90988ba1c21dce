#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/IFocusObject.h"
#include "Common/Point.h"

#include <set>
#include <string>
#include <utility>

class ICanvasScene;

/// An editor whose content is a collection of identified points: warp control points, mask and
/// edge-blend curve points, brightness-uniformity points.
class PLYRAUILOGIC_EXPORT IProjectorGraphic : public IFocusObject {
public:
    /// Everything needed to remove a point and later put it back exactly.
    struct PLYRAUILOGIC_EXPORT PointInfo_2Dim {
        PointInfo_2Dim(double x, double y, double sourceX, double sourceY, int index, double t, std::wstring uid);

        /// Ordered by `uid` alone: a set holds one point per UID, and all points without a UID
        /// collapse into one entry.
        bool operator<(const PointInfo_2Dim& other) const { return uid < other.uid; }

        Point<double, 2> position;        // where the point lies, in the graphic's coordinates
        Point<double, 2> sourcePosition;  // the warp's input grid position; else `position` again
        int index;                        // the curve the point lies on; -1 for none
        double t;                         // parameter along the curve, or the intensity; -1.0 for none
        std::wstring uid;                 // empty for a point that has none yet
    };

    enum Direction { Left = 0, Right = 1, Up = 2, Down = 3 };

    using UIDSet = std::set<std::wstring>;
    using PointInfoSet = std::set<PointInfo_2Dim>;
    /// (UID, offset) pairs, ordered by UID, then by the offset's x, then its y.
    using MoveSet = std::set<std::pair<std::wstring, Point<double, 2>>>;

    /// Adds the points and answers the UIDs they now carry (a point keeps a UID it brings; one
    /// without gets a new one). With `restorePositions` every point ends exactly at `position`;
    /// otherwise the editor may place it (onto its curve, for instance).
    virtual UIDSet addControlPoints(const PointInfoSet& points, bool restorePositions) = 0;
    virtual void deleteControlPoints(const UIDSet& uids) = 0;
    /// Moves each named point by its offset; the opposite offsets undo the move.
    virtual void moveControlPoints(const MoveSet& moves) = 0;
    /// A UID that names no point raises PlyraException (GeneralError) "A point with a matching
    /// UID could not be found".
    virtual PointInfo_2Dim getPointInformation(const std::wstring& uid) const = 0;
    /// The scene the graphic belongs to; null when it belongs to none.
    virtual ICanvasScene* getCanvasScene() = 0;

    IProjectorGraphic() = default;
    IProjectorGraphic(const IProjectorGraphic&) = default;
    IProjectorGraphic(IProjectorGraphic&&) = default;
    IProjectorGraphic& operator=(const IProjectorGraphic&) = default;
    IProjectorGraphic& operator=(IProjectorGraphic&&) = default;
};
