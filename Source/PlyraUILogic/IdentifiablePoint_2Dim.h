#pragma once

#include "PlyraUILogic/Export.h"
#include "PlyraUILogic/IdentifiableObject.h"
#include "PlyraControl/PlyraException.h"
#include "Common/Point.h"

#include <string>

/// An identity tied to a point that a model owns (a curve point of an edge blend or a mask).
/// Instantiated for int, float and double.
template <typename T>
class PLYRAUILOGIC_EXPORT IdentifiablePoint_2Dim : public IdentifiableObject {
public:
    static constexpr int INVALID_INDEX = -1;   // on no curve
    static constexpr double INVALID_T = -1.0;  // without a parameter

    /// A null `point` raises PlyraException (InvalidArgument) "Point cannot be null".
    IdentifiablePoint_2Dim(const std::wstring& uid, Point<T, 2>* point, int index, double t)
        : IdentifiableObject(uid), point(checked(point)), index(index), t(t) {}
    /// With a fresh UID.
    IdentifiablePoint_2Dim(Point<T, 2>* point, int index, double t) : point(checked(point)), index(index), t(t) {}
    IdentifiablePoint_2Dim(const IdentifiablePoint_2Dim&) = default;
    IdentifiablePoint_2Dim& operator=(const IdentifiablePoint_2Dim&) = default;
    ~IdentifiablePoint_2Dim() override { point = nullptr; }

    Point<T, 2>* point;  // inside the owning model; borrowed
    int index;           // the curve the point lies on
    double t;            // the point's parameter along that curve

private:
    static Point<T, 2>* checked(Point<T, 2>* point) {
        if (!point)
            PLYRA_THROW(PlyraException::InvalidArgument, L"Point cannot be null");
        return point;
    }
};

extern template class IdentifiablePoint_2Dim<int>;
extern template class IdentifiablePoint_2Dim<float>;
extern template class IdentifiablePoint_2Dim<double>;
