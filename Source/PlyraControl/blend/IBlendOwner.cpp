/*
 * Gives the interface's virtual destructor its one out-of-line definition.
 */
#include "PlyraControl/blend/IBlendOwner.h"

PlyraControl::IBlendOwner::~IBlendOwner() = default;
