/*
 * Forwards to ControlPoint::CreateUID(), so both draw identifiers from one source.
 */
#include "PlyraControl/blend/PointUIDCreator.h"

#include "Transforms/ControlPoint.h"

std::wstring PointUIDCreator::CreateUID() {
    return Halvane::Transforms::ControlPoint::CreateUID();
}
