#include "PlyraScreen/IScreenGeometry.h"

ITypeid::~ITypeid() = default;
IXmlSerializable::~IXmlSerializable() = default;
IScreenConfig::~IScreenConfig() = default;
IScreenGeometry::~IScreenGeometry() = default;
