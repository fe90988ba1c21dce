#include "DeviceManager/MultiDevice/GroupGeometry.h"

#include "DeviceManager/MultiDevice/FanOut.h"

using MultiDeviceFanOut::fanOut;
using MultiDeviceFanOut::fanOutAnswer;

namespace {

const std::vector<TestPatternItem>& sharedEmptyWarpList() {
    static const std::vector<TestPatternItem> list;
    return list;
}

const std::vector<TestPatternItem>& sharedEmptyBlendList() {
    static const std::vector<TestPatternItem> list;
    return list;
}

}  // namespace

// ---- warp

MultiDeviceWarp::MultiDeviceWarp(Device* group) : WarpInterface(group) {}

MultiDeviceWarp::~MultiDeviceWarp() = default;

int MultiDeviceWarp::previewWarp(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                 BlendProxy* blend, BlendProxy* uniformity) {
    return fanOutAnswer<WarpInterface>(*this, [&](WarpInterface& member) {
        return member.previewWarp(location, mesh, mask, screenMask, blend, uniformity);
    });
}

int MultiDeviceWarp::saveWarp(int location, MeshProxy* mesh, bool) {
    return fanOutAnswer<WarpInterface>(*this,
                                       [&](WarpInterface& member) { return member.saveWarp(location, mesh, true); });
}

int MultiDeviceWarp::flushWarp() {
    return 0;
}

void MultiDeviceWarp::evaluateWarp(MeshProxy*, SegmentsCallback, MessageCallback, int, const std::atomic<int>*) {}

void MultiDeviceWarp::showWarp() {
    fanOut<WarpInterface>(*this, [](WarpInterface& member) { member.showWarp(); });
}

void MultiDeviceWarp::nameWarp(int location, const std::wstring& name) {
    fanOut<WarpInterface>(*this, [&](WarpInterface& member) { member.nameWarp(location, name); });
}

void MultiDeviceWarp::deleteWarp(int location) {
    fanOut<WarpInterface>(*this, [&](WarpInterface& member) { member.deleteWarp(location); });
}

int MultiDeviceWarp::previewAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                                int uniformityLocation, int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask,
                                BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity,
                                BlackLevelProxy* blackLevel) {
    return fanOutAnswer<WarpInterface>(*this, [&](WarpInterface& member) {
        return member.previewAll(warpLocation, blendLocation, maskLocation, screenMaskLocation, uniformityLocation,
                                 blackLevelLocation, mesh, mask, screenMask, blend, uniformity, blackLevel);
    });
}

int MultiDeviceWarp::saveAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                             int uniformityLocation, int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask,
                             BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity,
                             BlackLevelProxy* blackLevel) {
    return fanOutAnswer<WarpInterface>(*this, [&](WarpInterface& member) {
        return member.saveAll(warpLocation, blendLocation, maskLocation, screenMaskLocation, uniformityLocation,
                              blackLevelLocation, mesh, mask, screenMask, blend, uniformity, blackLevel);
    });
}

int MultiDeviceWarp::getHorizontalPreFilter() {
    return 0;
}

void MultiDeviceWarp::setHorizontalPreFilter(unsigned value) {
    fanOut<WarpInterface>(*this, [&](WarpInterface& member) { member.setHorizontalPreFilter(value); });
}

int MultiDeviceWarp::getVerticalPreFilter() {
    return 0;
}

void MultiDeviceWarp::setVerticalPreFilter(unsigned value) {
    fanOut<WarpInterface>(*this, [&](WarpInterface& member) { member.setVerticalPreFilter(value); });
}

int MultiDeviceWarp::getLatency() {
    return 0;
}

void MultiDeviceWarp::setLatency(unsigned value) {
    fanOut<WarpInterface>(*this, [&](WarpInterface& member) { member.setLatency(value); });
}

int MultiDeviceWarp::getWarpLocation() {
    return 0;
}

void MultiDeviceWarp::selectWarp(unsigned location) {
    fanOut<WarpInterface>(*this, [&](WarpInterface& member) { member.selectWarp(location); });
}

int MultiDeviceWarp::getMapControl() {
    return 0;
}

void MultiDeviceWarp::setMapControl(unsigned value) {
    fanOut<WarpInterface>(*this, [&](WarpInterface& member) { member.setMapControl(value); });
}

int MultiDeviceWarp::getSharpness() {
    return 0;
}

void MultiDeviceWarp::setSharpness(unsigned value) {
    fanOut<WarpInterface>(*this, [&](WarpInterface& member) { member.setSharpness(value); });
}

bool MultiDeviceWarp::doesPlyraSupportCurrentWarpFormat() {
    return false;
}

std::wstring MultiDeviceWarp::getWarpXmlFromProjector(int) {
    return std::wstring();
}

std::wstring MultiDeviceWarp::getBlendXmlFromProjector(int) {
    return std::wstring();
}

std::pair<int, int> MultiDeviceWarp::getWarpMemLocRange() {
    return {0, 0};
}

const std::vector<TestPatternItem>& MultiDeviceWarp::getWarpNamesAndLocations() {
    return sharedEmptyWarpList();
}

const std::vector<TestPatternItem>& MultiDeviceWarp::getBlendNamesAndLocations() {
    return sharedEmptyBlendList();
}

// ---- blending

MultiDeviceBlending::MultiDeviceBlending(Device* group) : BlendingInterface(group) {}

MultiDeviceBlending::~MultiDeviceBlending() = default;

void MultiDeviceBlending::nameBlend(int location, const std::wstring& name) {
    fanOut<BlendingInterface>(*this, [&](BlendingInterface& member) { member.nameBlend(location, name); });
}

void MultiDeviceBlending::nameUniformity(int location, std::wstring name) {
    // Each member gets its own copy of the name.
    fanOut<BlendingInterface>(*this, [&](BlendingInterface& member) { member.nameUniformity(location, name); });
}

void MultiDeviceBlending::saveBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                    BlendProxy* blend, BlendProxy* uniformity) {
    fanOut<BlendingInterface>(*this, [&](BlendingInterface& member) {
        member.saveBlend(location, mesh, mask, screenMask, blend, uniformity);
    });
}

void MultiDeviceBlending::saveUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                         BlendProxy* blend, BlendProxy* uniformity) {
    fanOut<BlendingInterface>(*this, [&](BlendingInterface& member) {
        member.saveUniformity(location, mesh, mask, screenMask, blend, uniformity);
    });
}

void MultiDeviceBlending::deleteBlend(int location) {
    fanOut<BlendingInterface>(*this, [&](BlendingInterface& member) { member.deleteBlend(location); });
}

void MultiDeviceBlending::deleteUniformity(int location) {
    fanOut<BlendingInterface>(*this, [&](BlendingInterface& member) { member.deleteUniformity(location); });
}

void MultiDeviceBlending::previewBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                       BlendProxy* blend, BlendProxy* uniformity) {
    fanOut<BlendingInterface>(*this, [&](BlendingInterface& member) {
        member.previewBlend(location, mesh, mask, screenMask, blend, uniformity);
    });
}

void MultiDeviceBlending::previewUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                            BlendProxy* blend, BlendProxy* uniformity) {
    fanOut<BlendingInterface>(*this, [&](BlendingInterface& member) {
        member.previewUniformity(location, mesh, mask, screenMask, blend, uniformity);
    });
}

void MultiDeviceBlending::showBlend() {
    fanOut<BlendingInterface>(*this, [](BlendingInterface& member) { member.showBlend(); });
}

void MultiDeviceBlending::showUniformity() {
    fanOut<BlendingInterface>(*this, [](BlendingInterface& member) { member.showUniformity(); });
}

void MultiDeviceBlending::selectBlend(int location) {
    fanOut<BlendingInterface>(*this, [&](BlendingInterface& member) { member.selectBlend(location); });
}

void MultiDeviceBlending::selectUniformity(int location) {
    fanOut<BlendingInterface>(*this, [&](BlendingInterface& member) { member.selectUniformity(location); });
}

int MultiDeviceBlending::getBlendLocation() {
    return -1;
}

int MultiDeviceBlending::getUniformityLocation() {
    return -1;
}

// ---- black level

MultiDeviceBlackLevel::MultiDeviceBlackLevel(Device* group) : BlackLevelInterface(group) {}

MultiDeviceBlackLevel::~MultiDeviceBlackLevel() = default;

void MultiDeviceBlackLevel::previewBlacklevel(int, BlackLevelProxy*) {}

void MultiDeviceBlackLevel::saveBlacklevel(int, BlackLevelProxy*) {}

void MultiDeviceBlackLevel::deleteBlackLevel(int location) {
    fanOut<BlackLevelInterface>(*this, [&](BlackLevelInterface& member) { member.deleteBlackLevel(location); });
}

void MultiDeviceBlackLevel::selectBlackLevel(int location) {
    fanOut<BlackLevelInterface>(*this, [&](BlackLevelInterface& member) { member.selectBlackLevel(location); });
}

float MultiDeviceBlackLevel::getMaxBlackLevelGainValue() {
    return 0.0f;
}

std::vector<TestPatternItem> MultiDeviceBlackLevel::getBlackLevelBlendNamesAndLocations() {
    return {};
}

int MultiDeviceBlackLevel::getBlackLevelLocation() {
    return -1;
}

std::wstring MultiDeviceBlackLevel::getBlackLevelXmlFromProjector(int) {
    return std::wstring();
}
