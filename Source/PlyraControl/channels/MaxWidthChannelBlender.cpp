/*
 * Passes its region test and its count of blended pixels straight to ChannelBlender, and adds only
 * a borrowed configuration pointer that it keeps for callers.
 */
#include "PlyraControl/channels/MaxWidthChannelBlender.h"

MaxWidthChannelBlender::MaxWidthChannelBlender(PlyraControl::Configuration* configuration)
    : ChannelBlender(configuration), m_configuration(configuration) {}

MaxWidthChannelBlender::~MaxWidthChannelBlender() = default;

bool MaxWidthChannelBlender::isInRegion(int pixelIndex, int region) const {
    return ChannelBlender::isInRegion(pixelIndex, region);
}

int MaxWidthChannelBlender::getNumBlendedBlendPixels() {
    return ChannelBlender::getNumBlendedBlendPixels();
}
