#include "PlyraUILogic/IProjectorGraphic.h"

IProjectorGraphic::PointInfo_2Dim::PointInfo_2Dim(double x, double y, double sourceX, double sourceY, int index,
                                                  double t, std::wstring uid)
    : position(x, y), sourcePosition(sourceX, sourceY), index(index), t(t), uid(std::move(uid)) {}
