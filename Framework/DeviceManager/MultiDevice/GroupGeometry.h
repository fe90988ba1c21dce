#pragma once

#include "DeviceManager/MultiDevice/Export.h"
#include "Devices/GeometryInterfaces.h"

// The group's geometry interfaces. Each operation either reaches every member that has the
// same interface (all at once, returning when every member is done; members' answers and
// failures are discarded, but for the previews and saves of the warp interface) or answers a
// fixed value: nothing set through a group can be read back from it. Any thread may call them;
// calls through one group are serialised.

class MULTIDEVICE_EXPORT MultiDeviceWarp : public WarpInterface {
public:
    explicit MultiDeviceWarp(Device* group);
    ~MultiDeviceWarp() override;

    /// The previews and saves answer 0 when every member with a warp interface answered 0, else
    /// the refusal of the first refusing member in address order (its code, or -1 when it threw);
    /// every member is asked in any case.
    int previewWarp(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                    BlendProxy* uniformity) override;
    /// Every member stores for good (true), whatever `flag` says.
    int saveWarp(int location, MeshProxy* mesh, bool flag) override;
    int flushWarp() override;
    /// A group computes no warp: neither callback is called.
    void evaluateWarp(MeshProxy* mesh, SegmentsCallback segments, MessageCallback message, int job,
                      const std::atomic<int>* currentJob) override;
    void showWarp() override;
    void nameWarp(int location, const std::wstring& name) override;
    void deleteWarp(int location) override;
    int previewAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                   int uniformityLocation, int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask,
                   BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity,
                   BlackLevelProxy* blackLevel) override;
    int saveAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation, int uniformityLocation,
                int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                BlendProxy* uniformity, BlackLevelProxy* blackLevel) override;
    int getHorizontalPreFilter() override;
    void setHorizontalPreFilter(unsigned value) override;
    int getVerticalPreFilter() override;
    void setVerticalPreFilter(unsigned value) override;
    int getLatency() override;
    void setLatency(unsigned value) override;
    int getWarpLocation() override;
    void selectWarp(unsigned location) override;
    int getMapControl() override;
    void setMapControl(unsigned value) override;
    int getSharpness() override;
    void setSharpness(unsigned value) override;
    bool doesPlyraSupportCurrentWarpFormat() override;
    std::wstring getWarpXmlFromProjector(int location) override;
    std::wstring getBlendXmlFromProjector(int location) override;
    /// (0, 0).
    std::pair<int, int> getWarpMemLocRange() override;
    /// One shared empty list, never filled.
    const std::vector<TestPatternItem>& getWarpNamesAndLocations() override;
    const std::vector<TestPatternItem>& getBlendNamesAndLocations() override;
};

class MULTIDEVICE_EXPORT MultiDeviceBlending : public BlendingInterface {
public:
    explicit MultiDeviceBlending(Device* group);
    ~MultiDeviceBlending() override;

    void nameBlend(int location, const std::wstring& name) override;
    void nameUniformity(int location, std::wstring name) override;
    void saveBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                   BlendProxy* uniformity) override;
    void saveUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                        BlendProxy* uniformity) override;
    void deleteBlend(int location) override;
    void deleteUniformity(int location) override;
    void previewBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                      BlendProxy* uniformity) override;
    void previewUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                           BlendProxy* uniformity) override;
    void showBlend() override;
    void showUniformity() override;
    void selectBlend(int location) override;
    void selectUniformity(int location) override;
    /// -1.
    int getBlendLocation() override;
    int getUniformityLocation() override;
};

class MULTIDEVICE_EXPORT MultiDeviceBlackLevel : public BlackLevelInterface {
public:
    explicit MultiDeviceBlackLevel(Device* group);
    ~MultiDeviceBlackLevel() override;

    /// A group neither previews nor stores black levels: nothing happens.
    void previewBlacklevel(int location, BlackLevelProxy* blackLevel) override;
    void saveBlacklevel(int location, BlackLevelProxy* blackLevel) override;
    void deleteBlackLevel(int location) override;
    void selectBlackLevel(int location) override;
    float getMaxBlackLevelGainValue() override;
    std::vector<TestPatternItem> getBlackLevelBlendNamesAndLocations() override;
    /// -1.
    int getBlackLevelLocation() override;
    std::wstring getBlackLevelXmlFromProjector(int location) override;
};
