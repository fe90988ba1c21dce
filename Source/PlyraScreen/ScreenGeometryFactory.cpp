/*
 * Turns a stored type string into a newly made screen by comparing it with the type() of each
 * known class in turn, and throws when none matches.
 */
#include "PlyraScreen/ScreenGeometryFactory.h"

#include "PlyraScreen/CylinderScreen.h"
#include "PlyraScreen/FlatScreen.h"
#include "PlyraScreen/OBJScreen.h"
#include "PlyraScreen/RuledSurfaceScreen.h"
#include "PlyraScreen/STLScreen.h"
#include "PlyraScreen/SphericalScreen.h"
#include "Common/HalvaneException.h"
#include "Common/Utf.h"

namespace PlyraScreen {

// The match is exact, including case and any prefix in the string, so "class SphericalScreen" is
// found and "SphericalScreen" is not. A new screen class needs a branch here, or documents that
// contain it fail with the exception at the end.
std::shared_ptr<IScreenGeometry> ScreenGeometryFactory::createScreenGeometry(const std::string& type) {
    if (type == OBJScreen::type())
        return std::make_shared<OBJScreen>(L"Y", L"Z", 1.0f);
    if (type == FlatScreen::type())
        return std::make_shared<FlatScreen>();
    if (type == CylinderScreen::type())
        return std::make_shared<CylinderScreen>();
    if (type == RuledSurfaceScreen::type())
        return std::make_shared<RuledSurfaceScreen>();
    if (type == SphericalScreen::type())
        return std::make_shared<SphericalScreen>();
    if (type == STLScreen::type())
        return std::make_shared<STLScreen>();
    // The source the document reader's messages have always named, without a line.
    throw HalvaneExceptionRuntime("Source/PlyraScreen/ScreenGeometryFactory", -1,
                                  L"Screen type [ " + Common::utf8ToWide(type) + L" ] not implemented");
}

}  // namespace PlyraScreen
