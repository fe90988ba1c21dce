#pragma once

#include "Devices/Export.h"
#include "Devices/Values.h"
#include "DeviceHub/BaseInterface.h"
#include "Common/Point.h"
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class BlackLevelProxy;
class BlendProxy;
class MeshProxy;

// The interfaces through which geometry reaches a device: warps, blends, black levels,
// masks and tiling. Every call blocks until the device has answered; failures are thrown
// (the HalvaneException family). Memory slot -2 is the disabled slot, -1 an invalid one.
// Proxies stay the caller's.

class PLATFORMDEVICES_EXPORT WarpInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit WarpInterface(Device* device);
    ~WarpInterface() override;
    const std::wstring& getInterfaceType() const override;

    using SegmentsCallback = std::function<void(WarpLineSegmentList)>;
    using MessageCallback = std::function<void(std::wstring)>;

    /// Shows the warp without storing it; answers the device's code.
    virtual int previewWarp(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                            BlendProxy* uniformity) = 0;
    /// Stores the warp in a slot; 0 is success.
    virtual int saveWarp(int location, MeshProxy* mesh, bool flag) = 0;
    virtual int flushWarp() = 0;
    /// Computes the warp's line segments on the calling thread and reports them (possibly an
    /// empty list) or an error text before it returns; gives up, calling neither, as soon as
    /// `*currentJob` differs from `job`.
    virtual void evaluateWarp(MeshProxy* mesh, SegmentsCallback segments, MessageCallback message, int job,
                              const std::atomic<int>* currentJob) = 0;
    virtual void showWarp() = 0;
    virtual void nameWarp(int location, const std::wstring& name) = 0;
    virtual void deleteWarp(int location) = 0;
    /// Shows all geometry; the slots are warp, blend, mask, screen mask, uniformity, black level.
    virtual int previewAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                           int uniformityLocation, int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask,
                           BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity,
                           BlackLevelProxy* blackLevel = nullptr) = 0;
    /// Stores all geometry; 0 is success.
    virtual int saveAll(int warpLocation, int blendLocation, int maskLocation, int screenMaskLocation,
                        int uniformityLocation, int blackLevelLocation, MeshProxy* mesh, BlendProxy* mask,
                        BlendProxy* screenMask, BlendProxy* blend, BlendProxy* uniformity,
                        BlackLevelProxy* blackLevel = nullptr) = 0;
    virtual int getHorizontalPreFilter() = 0;
    virtual void setHorizontalPreFilter(unsigned value) = 0;
    virtual int getVerticalPreFilter() = 0;
    virtual void setVerticalPreFilter(unsigned value) = 0;
    virtual int getLatency() = 0;
    virtual void setLatency(unsigned value) = 0;
    virtual int getWarpLocation() = 0;
    virtual void selectWarp(unsigned location) = 0;
    virtual int getMapControl() = 0;
    virtual void setMapControl(unsigned value) = 0;
    virtual int getSharpness() = 0;
    virtual void setSharpness(unsigned value) = 0;
    virtual bool doesPlyraSupportCurrentWarpFormat() = 0;
    /// The warp stored in a slot as XML; "" when the slot is empty.
    virtual std::wstring getWarpXmlFromProjector(int location) = 0;
    /// The blend stored in a slot as XML; "<whiteblend></whiteblend>" when the slot is empty.
    virtual std::wstring getBlendXmlFromProjector(int location) = 0;
    /// The (first, last) warp slot.
    virtual std::pair<int, int> getWarpMemLocRange() = 0;
    /// Valid until the next call of the same operation.
    virtual const std::vector<TestPatternItem>& getWarpNamesAndLocations() = 0;
    virtual const std::vector<TestPatternItem>& getBlendNamesAndLocations() = 0;
};

class PLATFORMDEVICES_EXPORT BlendingInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit BlendingInterface(Device* device);
    ~BlendingInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void nameBlend(int location, const std::wstring& name) = 0;
    virtual void nameUniformity(int location, std::wstring name) = 0;
    virtual void saveBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                           BlendProxy* uniformity) = 0;
    virtual void saveUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                BlendProxy* blend, BlendProxy* uniformity) = 0;
    virtual void deleteBlend(int location) = 0;
    virtual void deleteUniformity(int location) = 0;
    virtual void previewBlend(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                              BlendProxy* blend, BlendProxy* uniformity) = 0;
    virtual void previewUniformity(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask,
                                   BlendProxy* blend, BlendProxy* uniformity) = 0;
    virtual void showBlend() = 0;
    virtual void showUniformity() = 0;
    virtual void selectBlend(int location) = 0;
    virtual void selectUniformity(int location) = 0;
    virtual int getBlendLocation() = 0;
    virtual int getUniformityLocation() = 0;
};

class PLATFORMDEVICES_EXPORT BlackLevelInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit BlackLevelInterface(Device* device);
    ~BlackLevelInterface() override;
    const std::wstring& getInterfaceType() const override;

    /// The proxy's image may be null.
    virtual void previewBlacklevel(int location, BlackLevelProxy* blackLevel) = 0;
    virtual void saveBlacklevel(int location, BlackLevelProxy* blackLevel) = 0;
    virtual void deleteBlackLevel(int location) = 0;
    virtual void selectBlackLevel(int location) = 0;
    virtual float getMaxBlackLevelGainValue() = 0;
    virtual std::vector<TestPatternItem> getBlackLevelBlendNamesAndLocations() = 0;
    virtual int getBlackLevelLocation() = 0;
    virtual std::wstring getBlackLevelXmlFromProjector(int location) = 0;
};

class PLATFORMDEVICES_EXPORT MaskingInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit MaskingInterface(Device* device);
    ~MaskingInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void nameMask(int location, const std::wstring& name) = 0;
    virtual void saveMask(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                          BlendProxy* uniformity) = 0;
    virtual void deleteMask(int location) = 0;
    virtual void previewMask(int location, MeshProxy* mesh, BlendProxy* mask, BlendProxy* screenMask, BlendProxy* blend,
                             BlendProxy* uniformity) = 0;
    virtual void showMask() = 0;
    virtual void selectMask(int location) = 0;
    virtual int getMaskLocation() = 0;
};

class PLATFORMDEVICES_EXPORT TilingInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit TilingInterface(Device* device);
    ~TilingInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual bool getEnabled() = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual int getNumberOfRows() = 0;
    virtual void setNumberOfRows(int rows) = 0;
    virtual int getNumberOfColumns() = 0;
    virtual void setNumberOfColumns(int columns) = 0;
    virtual int getRowNumber() = 0;
    virtual void setRowNumber(int row) = 0;
    virtual int getColumnNumber() = 0;
    virtual void setColumnNumber(int column) = 0;
};

/// A preview of warp points drawn over the picture in one colour.
class PLATFORMDEVICES_EXPORT WarpPreviewInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit WarpPreviewInterface(Device* device);
    ~WarpPreviewInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void showPreview(const std::vector<Point<int, 2>>& points, int red, int green, int blue) = 0;
    virtual void hidePreview() = 0;
    virtual void flushPreview() = 0;
    virtual bool isPreviewDisplayed() const = 0;
};
