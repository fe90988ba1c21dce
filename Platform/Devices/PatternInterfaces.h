#pragma once

#include "Devices/Export.h"
#include "Devices/Values.h"
#include "DeviceHub/BaseInterface.h"
#include "Common/Point.h"
#include <cstdint>
#include <string>
#include <vector>

// The interfaces through which test patterns are drawn on a device. Positions are device
// pixels, colours 0 to 255. Calls block the drawing thread until the device has taken them.

class PLATFORMDEVICES_EXPORT TestPatternInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit TestPatternInterface(Device* device);
    ~TestPatternInterface() override;
    const std::wstring& getInterfaceType() const override;

    enum TestPatternColour : int32_t {
        Blue = 1,
        Green = 2,
        Cyan = 3,
        Red = 4,
        Magenta = 5,
        Yellow = 6,
        White = 7,
        Black = 8,
        Alternating = 9
    };

    /// The built-in pattern shown, by number.
    virtual int getInternalTestPattern() = 0;
    virtual void setInternalTestPattern(unsigned number) = 0;
    /// The built-in patterns (number, name); valid until the next call.
    virtual const std::vector<TestPatternItem>& getInternalTestPatternList() = 0;
    virtual void clearPointTestPattern() = 0;
    virtual void setPointTestPatternColor(TestPatternColour colour) = 0;
    virtual void enablePointTestPattern(bool enabled) = 0;
    virtual void addPointTestPattern(const std::vector<Point<int, 2>>& points) = 0;
    virtual void setPointTestPattern(const std::vector<Point<int, 2>>& points) = 0;
    virtual void flushUserTestPattern() = 0;
    virtual void clearUserTestPattern() = 0;
    virtual void showUserTestPatternGrid(int a, int b, int c, int d, int e) = 0;
    virtual bool isInternalTestPatternShowing() = 0;
    virtual void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                           int blue) = 0;
    virtual void drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) = 0;

protected:
    /// What getInternalTestPatternList answers; the implementation fills it.
    std::vector<TestPatternItem> m_internalTestPatterns;
};

/// Boxes and lines drawn over the picture: cleared first, drawn, then flushed to show them.
class PLATFORMDEVICES_EXPORT UserTestPatternInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit UserTestPatternInterface(Device* device);
    ~UserTestPatternInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void flushUserTestPattern(bool wait) = 0;
    virtual void clearUserTestPattern(bool wait) = 0;
    virtual void showUserTestPatternGrid(int a, int b, int c, int d, int e) = 0;
    virtual void drawBoxes(const std::vector<Point<int, 2>>& centres, int width, int height, int red, int green,
                           int blue) = 0;
    virtual void drawLines(int x1, int y1, int x2, int y2, int red, int green, int blue) = 0;
    virtual bool isUserTestPatternDisplayed() = 0;
    /// How many boxes the device accepts in one pattern.
    virtual unsigned getBoxLimit() const = 0;
};

class PLATFORMDEVICES_EXPORT IdentifyProjectorTestPatternInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit IdentifyProjectorTestPatternInterface(Device* device);
    ~IdentifyProjectorTestPatternInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void identifyProjector(const std::vector<Point<int, 2>>& positions, int width, int height, int red,
                                   int green, int blue) = 0;
    virtual void flushIdentifyTestPattern() = 0;
    virtual void clearIdentifyTestPattern() = 0;
};

/// The operations of the two block-pattern interfaces, which have the same list; `Tag` makes
/// each its own class with its own Block.
template <class Tag>
class BlockPatternOperations : public BaseInterface {
public:
    /// A block: corner (left, top), extent (width - 1, height - 1) and a colour index 0 to 7.
    struct Block {
        Point<int, 2> corner;
        Point<int, 2> extent;
        int colour = 0;
    };

    virtual void setPatternMode(int mode) = 0;
    virtual int getPatternMode() = 0;
    virtual void setDisplayMode(int mode) = 0;
    virtual void setGapColor(int colour) = 0;
    virtual int getArbitraryBlockLimit() = 0;
    virtual void setArbitraryBlock(int index, const Point<int, 2>& corner, const Point<int, 2>& extent, int colour) = 0;
    virtual void setArbitraryBlocks(int start, const std::vector<Block>& blocks) = 0;
    virtual void setArbitraryBlocks(int start, const std::vector<Point<int, 2>>& corners, const Point<int, 2>& extent,
                                    int colour) = 0;
    virtual void clearArbitraryBlocks() = 0;
    virtual void setArbitraryBlockRange(int first, int last) = 0;
    virtual void setBinaryBlocksPerLine(int count) = 0;
    virtual void setBinaryNumBlockLines(int count) = 0;
    virtual void setBinaryBlockColor(int colour) = 0;
    virtual void setBinaryBlockExponent(int a, int b) = 0;
    virtual void setBinaryStartPosition(const Point<int, 2>& position) = 0;
    virtual void setBinaryStartBlockCount(int count) = 0;
    virtual void setBinaryBlockSize(const Point<int, 2>& size) = 0;
    virtual void setBinaryBlockSpacing(const Point<int, 2>& spacing) = 0;
    virtual void flushCommandQueue(bool wait) = 0;

protected:
    explicit BlockPatternOperations(Device* device) : BaseInterface(device) {}
};

struct PreWarpBlockPatternTag;
struct ProjectorBlockPatternTag;

/// Blocks drawn before the warp.
class PLATFORMDEVICES_EXPORT PreWarpBlockPatternInterface : public BlockPatternOperations<PreWarpBlockPatternTag> {
public:
    static const std::wstring interfaceTypeName;
    explicit PreWarpBlockPatternInterface(Device* device);
    ~PreWarpBlockPatternInterface() override;
    const std::wstring& getInterfaceType() const override;
};

/// Blocks drawn on the projector's own raster.
class PLATFORMDEVICES_EXPORT ProjectorBlockPatternInterface : public BlockPatternOperations<ProjectorBlockPatternTag> {
public:
    static const std::wstring interfaceTypeName;
    explicit ProjectorBlockPatternInterface(Device* device);
    ~ProjectorBlockPatternInterface() override;
    const std::wstring& getInterfaceType() const override;
};

class PLATFORMDEVICES_EXPORT GridTestPatternInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit GridTestPatternInterface(Device* device);
    ~GridTestPatternInterface() override;
    const std::wstring& getInterfaceType() const override;

    enum Mode : int32_t { ModeOff = 0, ModeReserved = 1, ModeShow = 2 };

    virtual void setLineColor(int red, int green, int blue) = 0;
    virtual void setBackgroundColor(int red, int green, int blue) = 0;
    virtual void setRange(int a, int b, int c, int d) = 0;
    virtual void setLines(int first, const std::vector<int>& positions) = 0;
    virtual void setMode(Mode mode) = 0;
    virtual void flushCommandQueue() = 0;
};

class image_t;

namespace Halvane::DeviceFramework2::Device {
class AbstractDevice;
}

/// Test-pattern images stored on the device in numbered upload slots.
class PLATFORMDEVICES_EXPORT UploadTestPatternInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit UploadTestPatternInterface(Device* device);
    ~UploadTestPatternInterface() override;
    const std::wstring& getInterfaceType() const override;

    /// Stores `image` in `slot` under `name`; 0 on success.
    virtual int uploadTestPattern(const image_t& image, const std::wstring& fileName, const std::wstring& name,
                                  int slot) = 0;
    virtual std::vector<TestPatternItem> getAvailableUploadSlots() = 0;
    virtual void removeUploadedTestPattern(int slot) = 0;
};

/// A checkerboard of xSize x ySize fields shifted by (xShift, yShift), optionally subliminal
/// or sine-shaped.
class PLATFORMDEVICES_EXPORT CheckPatternInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit CheckPatternInterface(Device* device);
    ~CheckPatternInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void displayCheckPattern(int xSize, int ySize, int xShift, int yShift, bool sync, bool subliminal,
                                     bool sine) = 0;
    virtual void clearCheckPattern(bool sync) = 0;
};

/// Shows that the device is busy (e.g. while geometry is stored).
class PLATFORMDEVICES_EXPORT ProjectorBusyInterface : public BaseInterface {
public:
    static const std::wstring interfaceTypeName;
    explicit ProjectorBusyInterface(Device* device);
    ~ProjectorBusyInterface() override;
    const std::wstring& getInterfaceType() const override;

    virtual void showProjectorBusy() = 0;
    virtual void hideProjectorBusy() = 0;
};

/// The busy pattern drawn through the device's user test pattern: one box at the centre of
/// the native resolution (960, 540 when the device has no status interface). The interfaces
/// are looked up at construction; a device without a user test pattern shows nothing.
class PLATFORMDEVICES_EXPORT ProjectorBusyPatternGenerator : public ProjectorBusyInterface {
public:
    explicit ProjectorBusyPatternGenerator(Halvane::DeviceFramework2::Device::AbstractDevice* device);
    ~ProjectorBusyPatternGenerator() override;

    /// Computes the points and draws them with drawProjectorBusyPattern.
    void showProjectorBusy() override;
    /// clearUserTestPattern(false), then flushUserTestPattern(false).
    void hideProjectorBusy() override;
    /// Where the boxes go: the centre of the native resolution.
    std::vector<Point<int, 2>> busyPoints() const;

protected:
    virtual void drawProjectorBusyPattern(const std::vector<Point<int, 2>>& points) = 0;

    UserTestPatternInterface* m_userTestPattern;  // borrowed from the device; may be null
    uint32_t m_boxSize = 64;
};

namespace InternalTestPattern {
/// The first upload slot, above every built-in pattern number: 1000.
PLATFORMDEVICES_EXPORT int getDefaultFirstUploadSlot();
}  // namespace InternalTestPattern
