/*
 * Reports whether a screen has a parameterization, testing the pointer before the call.
 */
#include "PlyraControl/patterns/ScreenParameterization.h"

#include "PlyraScreen/IScreenGeometry.h"

namespace PlyraControl {

bool screenHasParameterization(const PlyraScreen::IScreenGeometry* screen) {
    return screen && screen->hasParameterization();
}

}  // namespace PlyraControl
