/*
 * Defines the defaulted destructor once, out of line, in this source.
 */
#include "PlyraControl/IBlendOwner.h"

PlyraControl::IBlendOwner::~IBlendOwner() = default;
