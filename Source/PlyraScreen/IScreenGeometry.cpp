/*
 * Defines the interfaces' virtual destructors out of line, giving their vtables one home.
 */
#include "PlyraScreen/IScreenGeometry.h"

namespace PlyraScreen {

ITypeid::~ITypeid() = default;
IXmlSerializable::~IXmlSerializable() = default;
IScreenConfig::~IScreenConfig() = default;
IScreenGeometry::~IScreenGeometry() = default;

}  // namespace PlyraScreen
